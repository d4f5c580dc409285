// The machine's drives and whether one is ready, the latter through the
// scripting runtime's FileSystemObject by late binding; and the kind of the drive a path is on.
#include <windows.h>

#include "core/win32/Com.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Paths.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

namespace {

// Scripting.FileSystemObject and its IFileSystem3 interface.
constexpr CLSID kFileSystemObject = {
    0x0D43FE01, 0xF093, 0x11CF, {0x89, 0x40, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x28}};
constexpr IID kFileSystem3 = {
    0x2A0B9D10, 0x4B87, 0x11D3, {0xA9, 0x7A, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};

files::DriveKind KindOf(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE: return files::DriveKind::Removable;
    case DRIVE_FIXED: return files::DriveKind::Fixed;
    case DRIVE_REMOTE: return files::DriveKind::Network;
    case DRIVE_CDROM: return files::DriveKind::CdRom;
    case DRIVE_RAMDISK: return files::DriveKind::Ram;
    default: return files::DriveKind::Unknown;
  }
}

// A floppy-like drive would spin up, or wait for a medium, just to be named.
bool MayAskLabel(files::DriveKind kind) {
  return kind == files::DriveKind::Fixed || kind == files::DriveKind::Ram ||
         kind == files::DriveKind::Network || kind == files::DriveKind::CdRom;
}

std::string Label(const wchar_t* root) {
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
    return {};
  return Narrow(label);
}

// Calls a member by name; a script error's texts are freed, its code returned.
HRESULT Call(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args, UINT count,
             VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params = {args, nullptr, count, 0};
  EXCEPINFO exception = {};
  UINT badArgument = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception,
                      &badArgument);
  if (hr == DISP_E_EXCEPTION) {
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    com::FreeString(exception.bstrSource);
    com::FreeString(exception.bstrDescription);
    com::FreeString(exception.bstrHelpFile);
  }
  return hr;
}

}  // namespace

std::vector<files::DriveInfo> Win32Browsing::Drives() {
  paths::QuietErrors quiet;
  std::vector<files::DriveInfo> out;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
    files::DriveInfo drive;
    drive.letter = static_cast<char>('A' + i);
    drive.kind = KindOf(GetDriveTypeW(root));
    if (MayAskLabel(drive.kind)) drive.label = Label(root);
    out.push_back(std::move(drive));
  }
  return out;
}

// The FileSystemObject's IsReady is what a ready drive means to the folder browser.
// A new object on each call, released before returning: the answer is always
// the system's of the moment, and nothing of the runtime stays loaded in use.
bool Win32Browsing::IsDriveReady(const std::string& driveText) {
  ComPtr<IDispatch> fileSystem;
  if (FAILED(com::CreateInstance(kFileSystemObject, kFileSystem3, &fileSystem))) return false;

  com::Variant text;
  text->vt = VT_BSTR;
  text->bstrVal = com::AllocString(Widen(driveText));
  if (!text->bstrVal) return false;
  com::Variant found;
  if (FAILED(Call(fileSystem.Get(), L"GetDrive", DISPATCH_METHOD, text.Get(), 1, found.Get())) ||
      found->vt != VT_DISPATCH || !found->pdispVal)
    return false;
  ComPtr<IDispatch> drive;
  drive.Attach(std::exchange(found->pdispVal, nullptr));
  found->vt = VT_EMPTY;

  com::Variant ready;
  if (FAILED(Call(drive.Get(), L"IsReady", DISPATCH_PROPERTYGET, nullptr, 0, ready.Get())))
    return false;
  if (ready->vt != VT_BOOL && !ready.ChangeType(VT_BOOL)) return false;
  return ready->boolVal != VARIANT_FALSE;
}

files::DriveKind Win32FileOperations::KindOfDrive(const std::string& path) {
  std::wstring api = paths::ApiPath(path);
  // "\\?\X:\..." or "X:\...": the drive's root; anything else is a share.
  std::size_t at = api.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
  if (api.rfind(L"\\\\?\\UNC\\", 0) == 0 || api.size() < at + 2 || api[at + 1] != L':')
    return files::DriveKind::Network;
  const std::wstring root = api.substr(at, 2) + L"\\";
  return KindOf(GetDriveTypeW(root.c_str()));
}

}  // namespace win32
