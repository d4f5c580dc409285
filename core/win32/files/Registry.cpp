// The pack's entry in the system's list of installed programs, under the Uninstall key.
#include <windows.h>

#include <algorithm>

#include "core/win32/Buffer.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

using files::ListedProgram;
using files::Status;

namespace {

constexpr wchar_t kUninstall[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct TextValue {
  const wchar_t* name;
  std::string ListedProgram::*field;
};
constexpr TextValue kTexts[] = {
    {L"DisplayName", &ListedProgram::displayName},
    {L"InstallLocation", &ListedProgram::installLocation},
    {L"DisplayVersion", &ListedProgram::displayVersion},
    {L"Publisher", &ListedProgram::publisher},
    {L"InstallDate", &ListedProgram::installDate},
    {L"DisplayIcon", &ListedProgram::displayIcon},
    {L"UninstallString", &ListedProgram::uninstallString},
    {L"QuietUninstallString", &ListedProgram::quietUninstallString},
};

// The entry's key below the list, or empty when the id would name another key
// (a "\" reaches into a subkey) or none.
std::wstring KeyPath(const std::string& id) {
  std::wstring name = Widen(id);
  if (name.empty() || name.find_first_of(std::wstring_view(L"\\\0", 2)) != std::wstring::npos)
    return {};
  return kUninstall + name;
}

Status SetDword(HKEY key, const wchar_t* name, DWORD value) {
  LSTATUS code =
      RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (code != ERROR_SUCCESS) return ErrorFromCode("RegSetValueExW", static_cast<DWORD>(code));
  return std::nullopt;
}

// An empty text leaves no value behind, so an older entry's value does not outlive it.
Status SetText(HKEY key, const wchar_t* name, const std::string& text) {
  if (text.empty()) {
    LSTATUS code = RegDeleteValueW(key, name);
    if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND)
      return ErrorFromCode("RegDeleteValueW", static_cast<DWORD>(code));
    return std::nullopt;
  }
  std::wstring wide = Widen(text);
  LSTATUS code = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                                static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  if (code != ERROR_SUCCESS) return ErrorFromCode("RegSetValueExW", static_cast<DWORD>(code));
  return std::nullopt;
}

// A REG_SZ value, or empty when it is missing or of another type.
std::string GetText(HKEY key, const wchar_t* name) {
  // The size is in bytes here, the terminating nulls counted.
  std::optional<std::wstring> text = FillBuffer(
      [&](wchar_t* out, DWORD size) -> DWORD {
        DWORD bytes = size * sizeof(wchar_t);
        LSTATUS code = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, out, &bytes);
        if (code == ERROR_MORE_DATA) return std::max<DWORD>(bytes / sizeof(wchar_t), size);
        if (code != ERROR_SUCCESS) return 0;
        DWORD length = bytes / sizeof(wchar_t);
        while (length > 0 && out[length - 1] == L'\0') --length;
        return length;  // an empty value reads as a missing one
      },
      64);
  return text ? Narrow(*text) : std::string();
}

DWORD GetDword(HKEY key, const wchar_t* name) {
  DWORD value = 0;
  DWORD bytes = sizeof value;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) != ERROR_SUCCESS)
    return 0;
  return value;
}

// The machine's list for an elevated run, the user's own otherwise.
HKEY ListRoot(Win32Machine& files) {
  return files.Elevated() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

Status Win32Machine::Register(const ListedProgram& entry) {
  std::wstring path = KeyPath(entry.id);
  if (path.empty()) return ErrorFromCode("RegCreateKeyExW", ERROR_INVALID_NAME);
  RegistryKey key;
  LSTATUS code = RegCreateKeyExW(ListRoot(*this), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr);
  if (code != ERROR_SUCCESS) return ErrorFromCode("RegCreateKeyExW", static_cast<DWORD>(code));
  for (const TextValue& value : kTexts)
    if (Status set = SetText(key.Get(), value.name, entry.*value.field)) return set;
  if (Status set = SetDword(key.Get(), L"EstimatedSize", entry.estimatedSizeKiB)) return set;
  if (Status set = SetDword(key.Get(), L"NoModify", 1)) return set;
  if (Status set = SetDword(key.Get(), L"NoRepair", 1)) return set;
  code = RegFlushKey(key.Get());
  if (code != ERROR_SUCCESS) return ErrorFromCode("RegFlushKey", static_cast<DWORD>(code));
  return std::nullopt;
}

Status Win32Machine::Unregister(const std::string& id) {
  std::wstring path = KeyPath(id);
  if (path.empty()) return ErrorFromCode("RegDeleteKeyExW", ERROR_INVALID_NAME);
  LSTATUS code = RegDeleteKeyExW(ListRoot(*this), path.c_str(), KEY_WOW64_64KEY, 0);
  if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND)
    return ErrorFromCode("RegDeleteKeyExW", static_cast<DWORD>(code));
  // The list's key, which held the entry, carries the removal to disk: this run's, or one a
  // run that died before its flush had made.
  RegistryKey list;
  code = RegOpenKeyExW(ListRoot(*this), std::wstring(kUninstall, std::size(kUninstall) - 2).c_str(), 0,
                       KEY_QUERY_VALUE | KEY_WOW64_64KEY, list.Put());
  if (code == ERROR_SUCCESS) code = RegFlushKey(list.Get());
  if (code != ERROR_SUCCESS) return ErrorFromCode("RegFlushKey", static_cast<DWORD>(code));
  return std::nullopt;
}

std::optional<ListedProgram> Win32Machine::FindListed(const std::string& id) {
  std::wstring path = KeyPath(id);
  if (path.empty()) return std::nullopt;
  RegistryKey key;
  if (RegOpenKeyExW(ListRoot(*this), path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                    key.Put()) != ERROR_SUCCESS)
    return std::nullopt;
  ListedProgram entry;
  entry.id = id;
  for (const TextValue& value : kTexts) entry.*value.field = GetText(key.Get(), value.name);
  entry.estimatedSizeKiB = GetDword(key.Get(), L"EstimatedSize");
  return entry;
}

}  // namespace win32
