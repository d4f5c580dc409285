// The store's rights as one security descriptor, for folders (inherited by what they hold) and files.
#include "core/win32/files/Rights.h"

#include <sddl.h>

#include <initializer_list>
#include <string>

#include "core/win32/SystemError.h"

namespace win32 {

namespace {

// Full control for SYSTEM and Administrators, read and execute for Users; protected, so that
// %ProgramData%'s own entries (which let Users create files) do not reach it. Owned by
// Administrators. A folder's entries are inherited by what is made inside.
std::wstring AdministratorsChange(bool folder) {
  const std::wstring inherit = folder ? L"OICI" : L"";
  std::wstring sddl = L"O:BAD:P";
  for (const wchar_t* entry : {L";FA;;;SY)", L";FA;;;BA)", L";FRFX;;;BU)"}) sddl += L"(A;" + inherit + entry;
  return sddl;
}

}  // namespace

Rights::~Rights() {
  if (sd_) LocalFree(sd_);
}

files::Status Rights::Make(files::FolderRights rights, bool folder) {
  if (rights == files::FolderRights::Inherited) return std::nullopt;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(AdministratorsChange(folder).c_str(), SDDL_REVISION_1,
                                                            &sd_, nullptr))
    return LastError("ConvertStringSecurityDescriptorToSecurityDescriptorW");
  attributes_.lpSecurityDescriptor = sd_;
  return std::nullopt;
}

}  // namespace win32
