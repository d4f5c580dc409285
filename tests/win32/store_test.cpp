// The install record's store on a real machine: folder keys, the store's folder and its rights,
// the list of installed programs, and Setup.exe's checked copy of itself.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "Disk.h"
#include "core/files/Ascii.h"
#include "core/files/Sha256.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Win32Files.h"
#include "install/Store.h"

namespace {

using files::Status;
using ondisk::Raw;
using ondisk::TempFolder;
using win32::Narrow;
using win32::Widen;
using Names = std::vector<std::string>;

// Runs Win32Files, and the install store built on it, against real folders, registry keys and
// child processes, and checks the outcome with direct Win32 calls and the ondisk helpers. Some
// helpers find out what the system can do, such as links, explicit rights or named streams; where
// it cannot, a test skips, drops a case or prints a note. A status is empty on success, so
// EXPECT_FALSE on one means that the call worked. The self-copy tests start copies of this very
// program and steer them by command line and environment variables.
std::string Env(const char* name) {
  wchar_t value[4096];
  DWORD n = GetEnvironmentVariableW(Widen(name).c_str(), value, 4096);
  // n is 0 for a variable that is missing or empty, and the size needed when the value does not
  // fit in 4096 characters. Both come back as an empty string.
  return n == 0 || n >= 4096 ? std::string() : Narrow(std::wstring(value, n));
}

// Takes the text by value, so the caller's path stays as it was: C:\a\b with a backslash turned
// into a slash comes back as C:/a/b.
std::string Replaced(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

using files::ascii::Upper;

// ---- folder keys ----

// The same folder through Wine's drive Z:, which maps the Unix root; nullopt
// where there is no such drive (not under Wine).
std::optional<std::string> ThroughDriveZ(const std::string& path) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  // Looked up at run time because only Wine exports it; linking to it would keep the program from
  // starting on Windows. The step through void* is there because compilers warn about casts
  // between unlike function types.
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return std::nullopt;
  char* unix = toUnix(Widen(path).c_str());
  if (!unix) return std::nullopt;
  // A Unix path such as /home/x becomes Z:\home\x.
  std::string z = "Z:" + Replaced(unix, '/', '\\');
  // The name was allocated on the process heap and belongs to the caller. It is freed only after z
  // has its copy.
  HeapFree(GetProcessHeap(), 0, unix);
  DWORD attrs = GetFileAttributesW(Widen(z).c_str());
  // The drive may be missing or lead elsewhere, so the path counts only if a folder is really
  // found there.
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return z;
}

// A junction (a mount point reparse point) at `link` to `target`, or why not.
std::string MakeJunction(const std::string& link, const std::string& target) {
  // A junction starts as an ordinary empty folder that is then given a reparse point. If a later
  // step fails, the plain folder stays behind, which UnixLink removes before it tries the same
  // name.
  if (!CreateDirectoryW(Raw(link).c_str(), nullptr)) return "CreateDirectoryW: " + std::to_string(GetLastError());
  // A folder can be opened only with backup semantics. The reparse flag opens the folder itself
  // and not whatever it may lead to.
  win32::UniqueHandle folder(CreateFileW(Raw(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.IsValid()) return "CreateFileW: " + std::to_string(GetLastError());
  std::wstring substitute = L"\\??\\" + Widen(target), print = Widen(target);
  // The mount point layout of REPARSE_DATA_BUFFER, which only the driver kit's headers declare.
  std::vector<WCHAR> names;
  // Each name is followed by a null in the buffer, though the lengths in the header leave the
  // nulls out.
  names.insert(names.end(), substitute.begin(), substitute.end());
  names.push_back(0);
  names.insert(names.end(), print.begin(), print.end());
  names.push_back(0);
  // Sixteen bytes, with offsets and lengths in bytes counted from the start of the names. For the
  // target C:\t the substitute name has 8 characters, so its length is 16, the print name starts
  // at 18, past the null, and its length is 8.
  struct Header {
    DWORD tag;
    WORD dataLength, reserved, substituteOffset, substituteLength, printOffset, printLength;
  } header = {IO_REPARSE_TAG_MOUNT_POINT, 0, 0, 0, static_cast<WORD>(substitute.size() * 2),
              static_cast<WORD>((substitute.size() + 1) * 2), static_cast<WORD>(print.size() * 2)};
  // Counts what follows the first 8 bytes: the four offset and length fields, 8 bytes in all, and
  // the names. For C:\t the names take 14 characters with their nulls, which gives 8 + 28 = 36.
  header.dataLength = static_cast<WORD>(8 + names.size() * 2);
  std::string buffer(reinterpret_cast<const char*>(&header), sizeof header);
  buffer.append(reinterpret_cast<const char*>(names.data()), names.size() * 2);
  DWORD returned = 0;
  // The input size is the whole buffer, header included: 44 bytes for C:\t, 8 more than dataLength
  // says.
  if (!DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                       nullptr, 0, &returned, nullptr))
    return "FSCTL_SET_REPARSE_POINT: " + std::to_string(GetLastError());
  return "";
}

TEST(Store, FolderKeyIsOneForEveryWayToNameTheFolder) {
  TempFolder temp("store-key");
  const std::string folder = temp.Path() + "\\Long Folder Name ñ straße";
  // The inner folder must exist because one of the forms below goes through it and back with
  // \inner\.. .
  ASSERT_TRUE(ondisk::MakeFolders(folder + "\\inner"));
  win32::Win32Files fs;

  auto key = fs.FolderKey(folder);
  ASSERT_TRUE(key.ok()) << key.error.api << " " << key.error.code;
  // Upper case by the file system's rules: letters map one to one, "ß" has no
  // capital of its own and stays, and no language's rules apply.
  EXPECT_EQ(*key.value, Upper(temp.Path()) + "\\LONG FOLDER NAME Ñ STRAßE");
  // The key is the same for plain and extended spellings, so it must not begin with the extended
  // prefix.
  EXPECT_NE(key.value->rfind("\\\\?\\", 0), 0u) << *key.value;

  std::vector<std::string> forms = {
      folder + "\\",
      Replaced(folder, '\\', '/'),
      folder + "\\inner\\..",
      folder + "\\.\\",
      Upper(folder),
      "\\\\?\\" + folder,
      "\\\\?\\" + folder + "\\",
  };
  forms.push_back(files::ascii::Lower(folder));

  // The system writes into the string's own storage, and n then gives the part in use, without the
  // null.
  std::wstring shortName(MAX_PATH, L'\0');
  DWORD n = GetShortPathNameW(Widen(folder).c_str(), shortName.data(), MAX_PATH);
  // Where the volume keeps no short names the call gives the long one back, which would add
  // nothing to the forms already listed.
  if (n > 0 && n < MAX_PATH && Narrow(shortName.substr(0, n)) != folder) {
    forms.push_back(Narrow(shortName.substr(0, n)));
  } else {
    std::printf("[ note     ] no 8.3 name for %s (error %lu)\n", folder.c_str(), GetLastError());
  }
  if (auto z = ThroughDriveZ(folder)) {
    forms.push_back(*z);
  } else {
    std::printf("[ note     ] no second drive letter leads to the folder here\n");
  }
  const std::string junction = temp.Path() + "\\junction";
  // An empty text means the junction was made; otherwise it says which call failed, and the test
  // goes on without this form.
  if (std::string why = MakeJunction(junction, folder); why.empty()) {
    forms.push_back(junction);
  } else {
    std::printf("[ note     ] no junction: %s\n", why.c_str());
  }

  // Every form gathered so far must resolve and give exactly the first key.
  for (const std::string& form : forms) {
    auto same = fs.FolderKey(form);
    ASSERT_TRUE(same.ok()) << form << ": " << same.error.api << " " << same.error.code;
    EXPECT_EQ(*same.value, *key.value) << form;
  }
}

TEST(Store, FolderKeyOfARootAndOfNoFolder) {
  TempFolder temp("store-key-none");
  ASSERT_TRUE(ondisk::WriteRaw(temp.Path() + "\\file.txt", "x"));
  win32::Win32Files fs;

  // To Windows a drive letter with no backslash means the current folder of that drive. FolderKey
  // takes it as the root, with the letter in upper case.
  auto root = fs.FolderKey("c:");
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(*root.value, "C:\\");

  struct Case {
    std::string path;
    DWORD code;
  };
  // Three ways to be no folder, each with its own code: the last part is missing, a part before it
  // is missing, or a file stands there.
  for (const Case& c : {Case{temp.Path() + "\\missing", ERROR_FILE_NOT_FOUND},
                        Case{temp.Path() + "\\missing\\deeper", ERROR_PATH_NOT_FOUND},
                        Case{temp.Path() + "\\file.txt", ERROR_DIRECTORY}}) {
    auto key = fs.FolderKey(c.path);
    EXPECT_FALSE(key.ok()) << c.path;
    EXPECT_EQ(key.error.code, c.code) << c.path;
    EXPECT_FALSE(key.error.api.empty()) << c.path;
    EXPECT_FALSE(key.error.reason.empty()) << c.path;
  }
}

// ---- the store's folder ----

std::string SecurityText(const std::string& path, SECURITY_INFORMATION what) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The descriptor comes back as one block for the caller to free. The four null arguments are
  // pointers into that block, which are not needed here.
  DWORD code = GetNamedSecurityInfoW(Widen(path).c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr,
                                     nullptr, &sd);
  // The failure is returned as text, so a failed comparison prints the reason and not just an
  // empty string.
  if (code != ERROR_SUCCESS) return "GetNamedSecurityInfoW failed: " + std::to_string(code);
  wchar_t* text = nullptr;
  std::string out;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, what, &text, nullptr)) {
    out = Narrow(text);
    LocalFree(text);
  }
  // Descriptor and text are separate allocations of the system, and each needs its own LocalFree.
  LocalFree(sd);
  return out;
}

// The DACL's flags ("P", "AI"...) and its entries, sorted, from an SDDL text.
struct Dacl {
  std::string flags;
  // Kept sorted, so two lists with the same entries in another order compare equal.
  Names aces;
  bool operator==(const Dacl&) const = default;
};

// Cuts the text at its parentheses: D:P(A;;FA;;;SY)(A;;FA;;;BA) gives the flags P and the entries
// A;;FA;;;BA and A;;FA;;;SY. A text with no D: part gives an empty Dacl.
Dacl ParseDacl(const std::string& sddl) {
  Dacl dacl;
  std::size_t at = sddl.find("D:");
  if (at == std::string::npos) return dacl;
  at += 2;
  std::size_t open = sddl.find('(', at);
  // With no entry at all, whatever follows D: is taken as the flags.
  dacl.flags = sddl.substr(at, open == std::string::npos ? std::string::npos : open - at);
  while (open != std::string::npos) {
    std::size_t close = sddl.find(')', open);
    dacl.aces.push_back(sddl.substr(open + 1, close - open - 1));
    // The search goes on from the closing parenthesis and ends the loop when no further entry
    // opens.
    open = sddl.find('(', close);
  }
  std::sort(dacl.aces.begin(), dacl.aces.end());
  return dacl;
}

// An SDDL text as the system writes it back (rights in its own words), so both sides compare alike.
std::string Canonical(const std::wstring& sddl) {
  // The text goes to a binary descriptor and back, which puts a right such as FRFX into whatever
  // form the system uses when it reads a file's rights.
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return "bad SDDL";
  wchar_t* text = nullptr;
  std::string out;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &text, nullptr)) {
    out = Narrow(text);
    LocalFree(text);
  }
  LocalFree(sd);
  return out;
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = Narrow(path);
  // The buffer must be released whether or not the call succeeded; a null pointer is accepted.
  CoTaskMemFree(path);
  return out;
}

// Whether the file system keeps the rights a folder is given: Wine's derives
// them from the Unix mode (owner, Everyone) and keeps no other entry.
bool KeepsRights(const std::string& scratch) {
  // Protected, and with entries for the system and the administrators alone. A file system that
  // knows just an owner and Everyone cannot give that back.
  const std::wstring sddl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, sd, FALSE};
  // The rights are given at creation, as the store gives its own. The name must be new:
  // CreateDirectoryW fails on an existing folder and the answer would be false.
  bool made = CreateDirectoryW(Raw(scratch).c_str(), &attributes);
  LocalFree(sd);
  // Both sides go through the system's own SDDL writer and the same parser, so spelling and order
  // do not count.
  return made && ParseDacl(SecurityText(scratch, DACL_SECURITY_INFORMATION)) == ParseDacl(Canonical(sddl));
}

// Gives the folder the DACL of `sddl`: protected, or open to its parent's entries.
Status SetRights(const std::string& folder, const wchar_t* sddl, bool protect) {
  PSECURITY_DESCRIPTOR loose = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &loose, nullptr))
    return win32::LastError("ConvertStringSecurityDescriptorToSecurityDescriptorW");
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  // This gives a pointer into the descriptor and not a copy, so loose must live until the rights
  // are set.
  GetSecurityDescriptorDacl(loose, &present, &dacl, &defaulted);
  // The function returns its error code instead of leaving it for GetLastError, which is why the
  // code is kept before the descriptor is freed.
  DWORD code = SetNamedSecurityInfoW(
      Widen(folder).data(), SE_FILE_OBJECT,
      DACL_SECURITY_INFORMATION | (protect ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION),
      nullptr, nullptr, dacl, nullptr);
  LocalFree(loose);
  if (code != ERROR_SUCCESS) return win32::ErrorFromCode("SetNamedSecurityInfoW", code);
  return std::nullopt;
}

TEST(Store, StoreFolderOfAnElevatedRunIsUnderProgramData) {
  win32::Win32Files fs;
  // The expected path belongs to an elevated run, so any other run skips.
  if (!fs.Elevated()) GTEST_SKIP() << "this run is not elevated (Wine's always is)";
  auto store = install::StoreFolder(fs, false);
  ASSERT_TRUE(store.ok()) << store.error.api << " " << store.error.code << " " << store.error.reason;
  EXPECT_EQ(*store.value, KnownFolder(FOLDERID_ProgramData) + "\\Pack Maruvel Sorvane 6");
}

// Each folder and file the store is made of is made with the store's rights given explicitly, in a
// folder of this test's own (never the prefix's store, which earlier runs made): the run's own
// then, and no longer once loosened, which making it again does not undo.
TEST(Store, WhatTheStoreMakesHasItsRightsAndLoosenedIsNotItsOwn) {
  win32::Win32Files fs;
  if (!fs.Elevated()) GTEST_SKIP() << "this run is not elevated (Wine's always is)";
  TempFolder temp("store-rights");
  // The probe decides once for all rows whether the exact rights can be compared, or just the
  // change that RunsOwn sees.
  const bool keeps = KeepsRights(temp.Path() + "\\probe");
  constexpr auto kStore = files::FolderRights::AdministratorsChange;
  // The bytes that the content row below copies; it must exist before the loop runs.
  ASSERT_TRUE(fs.WriteWhole(temp.Path() + "\\source", "the bytes of a content") == std::nullopt);
  // Each row makes one thing in its own way and gives the DACL it must have. System and
  // administrators get full control, users read and execute. The folder's entries carry OICI, so
  // that what is made inside inherits them; the files have nothing to pass on.
  const struct {
    const char* what;
    std::string path;
    std::function<Status(const std::string&)> make;
    const wchar_t* dacl;
  } cases[] = {
      {"a folder", temp.Path() + "\\routes", [&](const std::string& p) { return fs.MakeFolderWithRights(p, kStore); },
       L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)"},
      {"a record", temp.Path() + "\\record", [&](const std::string& p) { return fs.WriteWhole(p, "record", kStore); },
       L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)"},
      {"a content", temp.Path() + "\\content",
       [&](const std::string& p) { return fs.CopyToTemporary(temp.Path() + "\\source", p, kStore); },
       L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)"},
      {"the entry's Setup.exe", temp.Path() + "\\Setup.exe",
       [&](const std::string& p) { return fs.CopySelf(p, kStore); }, L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Status made = c.make(c.path);
    ASSERT_FALSE(made) << made->api << " " << made->code;
    const std::string rights = SecurityText(c.path, DACL_SECURITY_INFORMATION);
    // Where the probe's rights did not survive, the exact entries and the owner would be the file
    // system's choice and not the code's.
    if (keeps) {
      EXPECT_EQ(ParseDacl(rights), ParseDacl(Canonical(c.dacl))) << rights;
      // The owner matters beside the DACL, since an owner can change the rights. It must be the
      // administrators group and not the user who runs.
      EXPECT_EQ(SecurityText(c.path, OWNER_SECURITY_INFORMATION), "O:BA");
    }
    auto own = fs.RunsOwn(c.path);
    ASSERT_TRUE(own.ok()) << own.error.api << " " << own.error.code;
    EXPECT_TRUE(*own.value) << rights;
    // Gives Everyone full control and opens the folder or file to its parent's entries again.
    ASSERT_FALSE(SetRights(c.path, L"D:(A;OICI;FA;;;WD)", false));
    const std::string loose = SecurityText(c.path, DACL_SECURITY_INFORMATION);
    // If the text had not changed, the file system ignored the loosening and the next answer of
    // RunsOwn would prove nothing.
    ASSERT_NE(loose, rights);
    own = fs.RunsOwn(c.path);
    ASSERT_TRUE(own.ok());
    EXPECT_FALSE(*own.value) << loose;
  }
  if (!keeps)
    std::printf("[ note     ] this file system keeps no rights of its own: only their change is seen\n");
  // A folder found with looser rights (made by someone else, or changed) is not taken over.
  ASSERT_FALSE(fs.MakeFolderWithRights(cases[0].path, kStore));
  auto own = fs.RunsOwn(cases[0].path);
  ASSERT_TRUE(own.ok());
  EXPECT_FALSE(*own.value) << SecurityText(cases[0].path, DACL_SECURITY_INFORMATION);
}

// Under Wine, a Unix symbolic link at `link` to the file or folder `target`, made by the system's own ln (Wine starts a
// Unix program as it would a Windows one); false elsewhere.
bool UnixLink(const std::string& link, const std::string& target) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return false;
  // Works on an empty folder alone, so nothing with content can be lost here.
  RemoveDirectoryW(Raw(link).c_str());  // what a failed junction left
  char* from = toUnix(Widen(target).c_str());
  char* to = toUnix(Widen(link).c_str());
  // The first word is the program's own name, then the target comes before the link. The quotes
  // keep paths with spaces in one piece.
  std::wstring line = L"Z:\\bin\\ln -s \"" + Widen(from ? from : "") + L"\" \"" + Widen(to ? to : "") + L"\"";
  // Freed only now that the command line has its copies. A null from a failed lookup may be passed
  // as well.
  HeapFree(GetProcessHeap(), 0, from);
  HeapFree(GetProcessHeap(), 0, to);
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process;
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine cannot wait for a Unix process: the link is looked for until it is there.
  for (int tries = 0; tries < 200; ++tries, Sleep(25)) {
    // At 200 tries, 25 ms apart, ln has about five seconds to make the link before the answer is
    // false.
    DWORD attrs = GetFileAttributesW(Raw(link).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

// A Unix symbolic link, which Wine shows as a plain folder, is still found to lead elsewhere; and
// a second name of a file is counted.
TEST(Store, ExamineFindsALinkByItsFinalPathAndCountsAFilesNames) {
  TempFolder temp("store-examine");
  win32::Win32Files fs;
  const std::string target = temp.Path() + "\\target", link = temp.Path() + "\\link";
  ASSERT_TRUE(ondisk::MakeFolders(target));
  std::string why = MakeJunction(link, target);
  // The junction is tried first and the Unix link takes its place where that fails. With neither,
  // there is nothing to examine.
  if (!why.empty() && !UnixLink(link, target)) GTEST_SKIP() << "no folder link can be made here: " << why;
  auto placed = fs.Examine(link);
  ASSERT_TRUE(placed.ok()) << placed.error.api << " " << placed.error.code;
  EXPECT_TRUE(placed.value->link);
  // The same folder by its real path is no link, so the answer depends on the path asked about and
  // not on the folder reached.
  auto real = fs.Examine(target);
  ASSERT_TRUE(real.ok());
  EXPECT_FALSE(real.value->link);
  EXPECT_EQ(real.value->kind, files::PathKind::Folder);
  ASSERT_FALSE(fs.WriteWhole(target + "\\a", "a"));
  // Where hard links cannot be made this part is left out without failing.
  if (CreateHardLinkW(Raw(target + "\\b").c_str(), Raw(target + "\\a").c_str(), nullptr)) {
    auto named = fs.Examine(target + "\\a");
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(named.value->hardLinks, 2u);
  }
  // A missing name is an answer, with the kind None, and not an error.
  auto none = fs.Examine(target + "\\none");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value->kind, files::PathKind::None);
}

// A copy that opens its source itself reads only a file of one name whose final path is the path
// given, judged on the handle it reads through; a copy that follows reads what the path leads to.
TEST(Store, ACopyOfTheFileItselfRefusesALinkAndASecondName) {
  TempFolder temp("store-itself");
  win32::Win32Files fs;
  const std::string secret = temp.Path() + "\\secret", named = temp.Path() + "\\named";
  const std::string linked = temp.Path() + "\\linked", plain = temp.Path() + "\\plain";
  ASSERT_FALSE(fs.WriteWhole(secret, "another's secret"));
  ASSERT_FALSE(fs.WriteWhole(plain, "the route's own"));
  // From here on secret has two names itself, so named and secret are equal in every way and both
  // have a count of two.
  const bool hardLinks = CreateHardLinkW(Raw(named).c_str(), Raw(secret).c_str(), nullptr);
  const bool links = UnixLink(linked, secret);
  // Rows whose link could not be made are passed over below, so the note tells which refusals were
  // really seen.
  if (!hardLinks || !links) std::printf("[ note     ] hard links %d, file links %d can be made here\n", hardLinks, links);
  // The linked file appears twice: refused when the file itself is asked for, copied when the link
  // may be followed. The followed copy works although secret then has a second name, so the name
  // count is no bar there.
  const struct {
    std::string source;
    bool made;
    files::Opening opening;
    std::uint32_t refusal;  // 0: copied
  } cases[] = {
      {plain, true, files::Opening::Itself, 0},
      {named, hardLinks, files::Opening::Itself, files::codes::kManyNames},
      {linked, links, files::Opening::Itself, files::codes::kLinkRefused},
      {linked, links, files::Opening::Followed, 0},
  };
  for (const auto& c : cases) {
    if (!c.made) continue;
    SCOPED_TRACE(c.source + (c.opening == files::Opening::Itself ? " itself" : " followed"));
    const std::string temporary = temp.Path() + "\\copy.tmp";
    auto copy = fs.StartCopy(c.source, temporary, files::FolderRights::Inherited, c.opening);
    if (c.refusal) {
      ASSERT_FALSE(copy.ok());
      EXPECT_EQ(copy.error.code, c.refusal);
      EXPECT_EQ(copy.error.path, c.source);
      // The refusal has to come before the destination is created, or each refused source would
      // leave an empty file behind.
      EXPECT_EQ(GetFileAttributesW(Raw(temporary).c_str()), INVALID_FILE_ATTRIBUTES) << "no temporary is made";
      continue;
    }
    ASSERT_TRUE(copy.ok()) << copy.error.api << " " << copy.error.code;
    // Next copies a piece at a time and sets done at the end; the loop stops at the first piece
    // that fails.
    for (bool done = false; !done;) ASSERT_FALSE((*copy.value)->Next(nullptr, done));
    ASSERT_FALSE((*copy.value)->Finish());
    // The copy object is let go first, so that no handle it holds can get in the way of reading
    // and deleting the file.
    copy.value->reset();
    EXPECT_EQ(ondisk::ReadRaw(temporary), c.source == plain ? "the route's own" : "another's secret");
    // All rows use the same temporary name, so it must be gone before the next one; a refused row
    // checks that it is absent.
    ASSERT_TRUE(DeleteFileW(Raw(temporary).c_str()));
  }
}

// A held folder cannot be renamed away (to put a link in its place) until the hold goes, where
// the system keeps a folder's sharing (Wine 8 lets a held folder be renamed: there the rule is
// proven in memory, Trust.NoFolderOfARowBecomesALinkWhileItChanges); a link is not held.
TEST(Store, AHeldFolderCannotBeRenamedAndALinkIsNotHeld) {
  TempFolder temp("store-hold");
  win32::Win32Files fs;
  const std::string folder = temp.Path() + "\\Shapes", away = temp.Path() + "\\away", link = temp.Path() + "\\link";
  ASSERT_TRUE(ondisk::MakeFolders(folder));
  // Wine's ntdll has this export and Windows' has not, which tells the two apart at run time.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  {
    // The hold lasts until the end of this block; the rename after it needs it gone.
    auto held = fs.HoldFolder(folder);
    ASSERT_TRUE(held.ok()) << held.error.api << " " << held.error.code;
    // Holding a folder keeps its name in place but must not stop the run from making files inside.
    ASSERT_FALSE(fs.WriteWhole(folder + "\\a", "what it holds may change"));
    if (wine) {
      std::printf("[ note     ] Wine keeps no sharing for a folder's rename: only the link is seen here\n");
    } else {
      EXPECT_FALSE(MoveFileExW(Raw(folder).c_str(), Raw(away).c_str(), 0));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
  }
  // The same rename now succeeds, which shows that the hold alone stood in its way. It also makes
  // the folder that the link below leads to.
  EXPECT_TRUE(MoveFileExW(Raw(folder).c_str(), Raw(away).c_str(), 0)) << GetLastError();
  if (!MakeJunction(link, away).empty() && !UnixLink(link, away)) GTEST_SKIP() << "no folder link can be made here";
  auto refused = fs.HoldFolder(link);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error.code, files::codes::kLinkRefused);
  // The error names the link as it was given and not the folder it leads to.
  EXPECT_EQ(refused.error.path, link);
}

TEST(Store, MakeFolderAndRemoveFolder) {
  TempFolder temp("store-folders");
  ASSERT_TRUE(ondisk::WriteRaw(temp.Path() + "\\file", "x"));
  win32::Win32Files fs;
  const std::string made = temp.Path() + "\\made";
  struct Case {
    const char* what;
    // A pointer to the member function, so that one table can mix making and removing.
    files::Status (win32::Win32Files::*call)(const std::string&);
    std::string path;
    DWORD code;  // 0: success
  };
  // The rows run in order and build on each other. The inner folder makes the first removal fail
  // with a full folder, and once it is gone the same call succeeds. Making what exists and
  // removing what is missing both count as success, even when the parent is missing too.
  const Case cases[] = {
      {"make", &win32::Win32Files::MakeFolder, made, 0},
      {"make again", &win32::Win32Files::MakeFolder, made, 0},
      {"make where a file is", &win32::Win32Files::MakeFolder, temp.Path() + "\\file", ERROR_ALREADY_EXISTS},
      {"make two levels", &win32::Win32Files::MakeFolder, temp.Path() + "\\a\\b", ERROR_PATH_NOT_FOUND},
      {"make inside", &win32::Win32Files::MakeFolder, made + "\\inner", 0},
      {"remove a full one", &win32::Win32Files::RemoveFolder, made, ERROR_DIR_NOT_EMPTY},
      {"remove inside", &win32::Win32Files::RemoveFolder, made + "\\inner", 0},
      {"remove", &win32::Win32Files::RemoveFolder, made, 0},
      {"remove a missing one", &win32::Win32Files::RemoveFolder, made, 0},
      {"remove in a missing one", &win32::Win32Files::RemoveFolder, made + "\\inner", 0},
  };
  for (const Case& c : cases) {
    files::Status status = (fs.*c.call)(c.path);
    // An empty status is read as 0, so successes and failures share one comparison.
    EXPECT_EQ(status ? status->code : 0u, c.code) << c.what << ": " << (status ? status->reason : "");
  }
  EXPECT_FALSE(ondisk::Exists(made));
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{"file"});
}

TEST(Store, WriteWholeReplacesAFileAndHashFileReadsItFromTheDisk) {
  TempFolder temp("store-write");
  const std::string path = temp.Path() + "\\record";
  // Much longer than what replaces it, so any bytes left from the old file would show.
  ASSERT_TRUE(ondisk::WriteRaw(path, std::string(300000, 'o')));
  win32::Win32Files fs;

  EXPECT_FALSE(fs.WriteWhole(path, "abc"));
  EXPECT_EQ(ondisk::ReadRaw(path), "abc");
  // Nothing else is in the folder, so a temporary file used on the way has not been left behind.
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{"record"});
  EXPECT_FALSE(ondisk::Attributes(path) & FILE_ATTRIBUTE_HIDDEN);
  auto digest = fs.HashFile(path);
  ASSERT_TRUE(digest.ok()) << digest.error.api << " " << digest.error.code;
  // The well-known SHA-256 of the three bytes abc.
  EXPECT_EQ(files::ToHex(*digest.value), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  // Empty text makes an empty file and not a missing one.
  EXPECT_FALSE(fs.WriteWhole(temp.Path() + "\\new", ""));
  EXPECT_EQ(ondisk::ReadRaw(temp.Path() + "\\new"), "");
  auto missing = fs.HashFile(temp.Path() + "\\missing");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error.code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// ---- the list of installed programs ----

constexpr wchar_t kUninstall[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A registry id of this test's own, so parallel runs never share a key.
std::string UniqueId() {
  // Sets apart the ids made within one tick of the clock, which would otherwise be equal.
  static DWORD counter = 0;
  char hex[17];
  // Two numbers of eight digits and the null fill the 17 characters. Process 1A4 at tick 1000
  // (both hexadecimal) with the counter at 1 gives 000001A400100001: the shift frees the low two
  // digits for the counter.
  wsprintfA(hex, "%08lX%08lX", GetCurrentProcessId(), (GetTickCount() << 8) + ++counter);
  return std::string("PackMaruvelSorvane6-") + hex;
}

struct RawValue {
  DWORD type = REG_NONE;
  // Holds the stored characters exactly, with the closing null if the value has one.
  std::wstring text;
  DWORD number = 0;
};

std::optional<RawValue> ReadValue(HKEY root, const std::string& id, const wchar_t* name) {
  HKEY key = nullptr;
  // Asks for the 64-bit view of the registry, so a 32-bit build of the tests looks at the same key
  // as a 64-bit one.
  if (RegOpenKeyExW(root, (kUninstall + Widen(id)).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  BYTE data[4096];
  DWORD size = sizeof data - 2;
  RawValue value;
  LSTATUS code = RegQueryValueExW(key, name, nullptr, &value.type, data, &size);
  RegCloseKey(key);
  // The key is closed before this point on either path. A value that is missing or larger than the
  // buffer gives nullopt.
  if (code != ERROR_SUCCESS) return std::nullopt;
  if (value.type == REG_DWORD && size == 4) std::memcpy(&value.number, data, 4);
  // The size is in bytes and each character takes two, so half of it is the length. The null is
  // counted if it was stored.
  if (value.type == REG_SZ) value.text.assign(reinterpret_cast<const wchar_t*>(data), size / 2);
  return value;
}

// Looks for the bare key, so one left behind without values is seen even where FindListed finds no
// entry.
bool KeyExists(HKEY root, const std::string& id) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, (kUninstall + Widen(id)).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Compares field by field. A field added to ListedProgram must be added here as well, or the round
// trip below would no longer notice its loss.
bool operator==(const files::ListedProgram& a, const files::ListedProgram& b) {
  return a.id == b.id && a.displayName == b.displayName && a.installLocation == b.installLocation &&
         a.displayVersion == b.displayVersion && a.publisher == b.publisher && a.installDate == b.installDate &&
         a.displayIcon == b.displayIcon && a.uninstallString == b.uninstallString &&
         a.quietUninstallString == b.quietUninstallString && a.estimatedSizeKiB == b.estimatedSizeKiB;
}

TEST(Store, RegisterFindAndUnregisterAnEntry) {
  win32::Win32Files fs;
  // Where the entry is expected depends on the run: the machine's list for an elevated one, the
  // user's own list otherwise.
  const HKEY root = fs.Elevated() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  files::ListedProgram entry;
  entry.id = UniqueId();
  entry.displayName = "Pack Maruvel Sorvane 6 — ñ";
  entry.installLocation = "C:\\Program Files\\Host\\Route";
  entry.displayVersion = "6.0.1";
  entry.publisher = "Maruvel";
  entry.installDate = "20240506";
  entry.displayIcon = "C:\\ProgramData\\Pack Maruvel Sorvane 6\\x\\Setup.exe,0";
  entry.uninstallString = "\"C:\\ProgramData\\Pack Maruvel Sorvane 6\\x\\Setup.exe\" /UNINSTALL";
  entry.quietUninstallString = entry.uninstallString + " /VERYSILENT";
  entry.estimatedSizeKiB = 123456;

  // The id must start out unused, or the lookup after Register could find something older.
  ASSERT_FALSE(fs.FindListed(entry.id));
  ASSERT_FALSE(fs.Register(entry));
  auto found = fs.FindListed(entry.id);
  ASSERT_TRUE(found);
  // EXPECT_EQ would not find the operator, which lives in this file's unnamed namespace and not
  // beside ListedProgram, so the comparison is made here.
  EXPECT_TRUE(*found == entry);

  struct Expected {
    const wchar_t* name;
    DWORD type;
    std::wstring text;
    DWORD number;
  };
  // Reads the registry directly, since a wrong value name used alike for writing and reading would
  // pass the round trip. NoModify and NoRepair are not fields of the entry; Register adds them
  // itself.
  const Expected values[] = {
      {L"DisplayName", REG_SZ, Widen(entry.displayName), 0},
      {L"InstallLocation", REG_SZ, Widen(entry.installLocation), 0},
      {L"DisplayVersion", REG_SZ, L"6.0.1", 0},
      {L"Publisher", REG_SZ, L"Maruvel", 0},
      {L"InstallDate", REG_SZ, L"20240506", 0},
      {L"DisplayIcon", REG_SZ, Widen(entry.displayIcon), 0},
      {L"UninstallString", REG_SZ, Widen(entry.uninstallString), 0},
      {L"QuietUninstallString", REG_SZ, Widen(entry.quietUninstallString), 0},
      {L"EstimatedSize", REG_DWORD, L"", 123456},
      {L"NoModify", REG_DWORD, L"", 1},
      {L"NoRepair", REG_DWORD, L"", 1},
  };
  for (const Expected& v : values) {
    auto value = ReadValue(root, entry.id, v.name);
    ASSERT_TRUE(value) << Narrow(v.name);
    EXPECT_EQ(value->type, v.type) << Narrow(v.name);
    if (v.type == REG_SZ) {
      // A string value's size takes in the closing null, so the text read back is one character
      // longer than the text given.
      EXPECT_EQ(value->text, v.text + L'\0') << Narrow(v.name) << ": stored with its null";
    } else {
      EXPECT_EQ(value->number, v.number) << Narrow(v.name);
    }
  }

  // Written again whole: what the new entry leaves empty does not stay behind.
  files::ListedProgram smaller = entry;
  smaller.quietUninstallString.clear();
  smaller.displayIcon.clear();
  smaller.estimatedSizeKiB = 7;
  ASSERT_FALSE(fs.Register(smaller));
  found = fs.FindListed(entry.id);
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found == smaller);
  // An emptied field has to remove its value, not store an empty string, so the raw read finds
  // none.
  EXPECT_FALSE(ReadValue(root, entry.id, L"QuietUninstallString"));
  EXPECT_FALSE(ReadValue(root, entry.id, L"DisplayIcon"));
  EXPECT_EQ(ReadValue(root, entry.id, L"EstimatedSize")->number, 7u);

  EXPECT_FALSE(fs.Unregister(entry.id));
  EXPECT_FALSE(fs.FindListed(entry.id));
  // The key itself must be gone, and not just the values that FindListed looks at.
  EXPECT_FALSE(KeyExists(root, entry.id));
  EXPECT_FALSE(fs.Unregister(entry.id)) << "a missing entry is fine";
}

TEST(Store, AnIdThatWouldNameAnotherKeyIsRefused) {
  win32::Win32Files fs;
  const HKEY root = fs.Elevated() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::string parent = UniqueId();
  // The empty id would name the list's own key, the second a key inside another, and the third a
  // key beside the list.
  for (const std::string& id : {std::string(), parent + "\\inner", std::string("..\\") + parent}) {
    files::ListedProgram entry;
    entry.id = id;
    entry.displayName = "x";
    files::Status registered = fs.Register(entry);
    ASSERT_TRUE(registered) << id;
    EXPECT_EQ(registered->code, static_cast<DWORD>(ERROR_INVALID_NAME)) << id;
    // Here true means an error. Removal has to refuse these ids too, since with an empty one it
    // would be aimed at the whole list.
    EXPECT_TRUE(fs.Unregister(id)) << id;
    EXPECT_FALSE(fs.FindListed(id)) << id;
  }
  // Refusing the nested id must not have created the first part of its path on the way.
  EXPECT_FALSE(KeyExists(root, parent));
}

// ---- Setup.exe itself ----

std::string SystemFolder() {
  wchar_t path[MAX_PATH];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  // n leaves out the null, so the string ends with the path's last character.
  return Narrow(std::wstring(path, n));
}

TEST(Store, SelfPathAndTemporaryFolder) {
  win32::Win32Files fs;
  const std::string self = fs.SelfPath();
  EXPECT_EQ(fs.Inspect(self).kind, files::PathKind::File) << self;
  // Ties SelfPath to AppFolder. It also means that the test program must keep this file name.
  EXPECT_EQ(fs.AppFolder() + "\\win32_tests.exe", self);

  const std::string temp = fs.TemporaryFolder();
  EXPECT_TRUE(fs.FolderExists(temp)) << temp;
  // GetTempPathW ends its path with a backslash and TemporaryFolder must not, so the two are
  // compared by their folder keys below.
  EXPECT_NE(temp.back(), '\\') << temp;
  wchar_t system[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, system);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(fs.FolderKey(temp).value, fs.FolderKey(Narrow(system)).value);
}

TEST(Store, CopySelfGivesTheRunningImageAndTheCopyRunsAndGoes) {
  TempFolder temp("store-self");
  win32::Win32Files fs;
  const std::string copy = temp.Path() + "\\Setup copy ñ.exe";
  const auto image = ondisk::ReadRaw(fs.SelfPath());
  ASSERT_TRUE(image && !image->empty());

  // An older, hidden file at the destination makes the copy prove that it replaces the bytes and
  // the attribute alike.
  ASSERT_TRUE(ondisk::WriteRaw(copy, "an older copy"));
  ASSERT_TRUE(SetFileAttributesW(Raw(copy).c_str(), FILE_ATTRIBUTE_HIDDEN));
  files::Status copied = fs.CopySelf(copy);
  ASSERT_FALSE(copied) << copied->api << " " << copied->code << " " << copied->reason;
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole programs.
  EXPECT_TRUE(ondisk::ReadRaw(copy) == image) << "the copy is the running image, byte for byte";
  EXPECT_FALSE(ondisk::Attributes(copy) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{"Setup copy ñ.exe"}) << "no temporary file is left";

  // The copy runs (it lists this very test), and once it has ended it can go at once.
  auto listed = fs.RunAndWait(copy, "--gtest_filter=Store.CopySelf* --gtest_list_tests");
  // Listing the tests runs none of them, so the copy does not start further copies in its turn.
  ASSERT_TRUE(listed.ok()) << listed.error.api << " " << listed.error.code;
  EXPECT_EQ(*listed.value, 0);
  // Windows does not delete a program that is still running, so success here also shows that
  // RunAndWait waited for the end.
  EXPECT_FALSE(fs.Remove(copy));
  EXPECT_FALSE(ondisk::Exists(copy));
}

TEST(Store, CopySelfIntoAMissingFolderFailsAndLeavesNothing) {
  TempFolder temp("store-self-missing");
  win32::Win32Files fs;
  files::Status copied = fs.CopySelf(temp.Path() + "\\gone\\Setup.exe");
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->code, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The missing folder is not created for the copy, and no partial file is put anywhere else under
  // the test's folder.
  EXPECT_EQ(ondisk::FilesUnder(temp.Path()), Names{});
}

// Runs only as the child that the tests below start: it does what its
// environment asks, as a copy of Setup.exe would, from its own image.
TEST(StoreChild, DISABLED_Act) {
  const std::string copyTo = Env("STORE_CHILD_COPY_TO"), waitFor = Env("STORE_CHILD_WAIT_FOR");
  // With neither variable set there is nothing to do, so a run that includes the disabled tests
  // passes over it.
  if (copyTo.empty() && waitFor.empty()) GTEST_SKIP() << "started by the Store tests only";
  win32::Win32Files fs;
  if (!copyTo.empty()) {
    files::Status copied = fs.CopySelf(copyTo);
    ASSERT_FALSE(copied) << copied->reason;
  }
  if (!waitFor.empty()) {
    // Waiting needs no more than SYNCHRONIZE. The event must already exist, since this opens it
    // and does not create it.
    win32::UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, Widen(waitFor).c_str()));
    ASSERT_TRUE(go.IsValid());
    // The limit of one minute ends a child whose parent never signals.
    ASSERT_EQ(WaitForSingleObject(go.Get(), 60000), WAIT_OBJECT_0);
  }
}

// The filter alone would not run a test whose name starts with DISABLED_; the second switch is
// needed too.
constexpr char kChildArguments[] = "--gtest_filter=StoreChild.DISABLED_Act --gtest_also_run_disabled_tests";

bool NamedStreamsOn(const std::string& folder) {
  DWORD flags = 0;
  wchar_t root[MAX_PATH];
  // The volume call wants the root of the volume and not a folder on it, so that root is looked up
  // first.
  if (!GetVolumePathNameW(Widen(folder).c_str(), root, MAX_PATH)) return false;
  return GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_NAMED_STREAMS);
}

TEST(Store, CopySelfLeavesTheDownloadMarkBehind) {
  TempFolder temp("store-self-stream");
  if (!NamedStreamsOn(temp.Path()))
    GTEST_SKIP() << "the temporary folder's file system has no named streams (Wine keeps none)";
  win32::Win32Files fs;
  const std::string marked = temp.Path() + "\\Downloaded.exe", copy = temp.Path() + "\\Copy.exe";
  // A copy is marked and not the test program itself, whose own streams stay as they are.
  ASSERT_FALSE(fs.CopySelf(marked));
  // The part after the colon names a stream of the file; the main bytes do not change, so the copy
  // can still run.
  ASSERT_TRUE(ondisk::WriteRaw(marked + ":Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n"));
  ASSERT_TRUE(ondisk::Exists(marked + ":Zone.Identifier"));

  // The child inherits the environment at its start, so the variable must be set before the call.
  SetEnvironmentVariableW(L"STORE_CHILD_COPY_TO", Widen(copy).c_str());
  auto ran = fs.RunAndWait(marked, kChildArguments);
  // Removed before any check can leave the test, so that no later child picks it up.
  SetEnvironmentVariableW(L"STORE_CHILD_COPY_TO", nullptr);
  ASSERT_TRUE(ran.ok()) << ran.error.api << " " << ran.error.code;
  // The child gives 0 unless one of its checks failed. Whether it really copied is seen from the
  // file below.
  ASSERT_EQ(*ran.value, 0);
  EXPECT_TRUE(ondisk::ReadRaw(copy) == ondisk::ReadRaw(marked));
  EXPECT_FALSE(ondisk::Exists(copy + ":Zone.Identifier"));
}

TEST(Store, RunAndWaitGivesTheExitCodeOfAChildStartedInItsOwnFolder) {
  win32::Win32Files fs;
  const std::string cmd = SystemFolder() + "\\cmd.exe";
  struct Case {
    std::string arguments;
    int code;
  };
  // The last row looks for cmd.exe by its bare name, which is found just when the child starts in
  // the program's own folder: 5 if so, 6 if not.
  for (const Case& c : {Case{"/c exit 42", 42}, Case{"/c \"exit 7\"", 7}, Case{"/c exit 0", 0},
                        Case{"/c if exist cmd.exe (exit 5) else (exit 6)", 5}}) {
    auto ran = fs.RunAndWait(cmd, c.arguments);
    ASSERT_TRUE(ran.ok()) << c.arguments << ": " << ran.error.api << " " << ran.error.code;
    EXPECT_EQ(*ran.value, c.code) << c.arguments;
  }

  TempFolder temp("store-run");
  auto missing = fs.RunAndWait(temp.Path() + "\\none.exe", "");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error.api, "CreateProcessW");
  EXPECT_EQ(missing.error.code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A quote can be in no Windows file name, and inside a quoted command line it would end the path
  // early. The error is about the name and not about a missing file.
  auto quoted = fs.RunAndWait(temp.Path() + "\\a\" b.exe", "");
  EXPECT_FALSE(quoted.ok());
  EXPECT_EQ(quoted.error.code, static_cast<DWORD>(ERROR_INVALID_NAME));
}

// The store's own folders hold hidden files (every temporary and stored content starts hidden):
// its clean-up sees them, where the file list of the screens does not.
TEST(Store, CleanUpSeesTheHiddenFilesTheScreensListsLeaveOut) {
  TempFolder temp("store-hidden");
  win32::Win32Files fs;
  const std::string folder = temp.Path() + "\\routes\\0123456789abcdef";
  ondisk::MakeFolders(folder);
  // Sixty-four characters, the length of a SHA-256 in hexadecimal, stand for a stored content that
  // no record names.
  const std::string unnamed = folder + "\\" + std::string(64, 'a');
  for (const std::string& f : {folder + "\\record.396-1.tmp", unnamed, folder + "\\Setup.exe"}) {
    ASSERT_TRUE(ondisk::WriteRaw(f, "x"));
    ASSERT_TRUE(SetFileAttributesW(Raw(f).c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  // The files are all there but hidden, so an empty list shows that the difference lies in the
  // clean-up and not in the files.
  EXPECT_EQ(fs.ListFiles(folder, "*").value->size(), 0u) << "the screens' list leaves hidden files out";
  install::EntryPlace entry{"C:\\ROUTE", "0123456789abcdef", folder, temp.Path()};
  // With no record passed, nothing in the folder is named as worth keeping, so the clean-up may
  // take all three files.
  install::Transaction(fs, entry, temp.Path() + "\\route", nullptr).CleanUp(std::nullopt);
  EXPECT_EQ(ondisk::FilesUnder(folder), Names{}) << "the temporary, the unnamed content and, with no record, the uninstaller go";
}

// ---- the route's lock ----

// Held on a thread of its own, as another program would hold it: a mutex is its owning thread's
// again and again.
class HeldMutex {
 public:
  explicit HeldMutex(const std::wstring& name) {
    // The thread uses members of this object through this. It starts in the constructor's body,
    // when the events already exist.
    thread_ = std::thread([this, name] {
      // TRUE asks for ownership at creation, so a new mutex belongs to this thread from the start.
      HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
      held_ = mutex != nullptr;
      // Set after held_ is written. The constructor waits for it, so Held may be read from the
      // other thread without a lock.
      SetEvent(ready_.Get());
      // Keeps the thread alive, and with it the ownership of the mutex, until the destructor
      // signals.
      WaitForSingleObject(release_.Get(), INFINITE);
      if (mutex) CloseHandle(mutex);
    });
    WaitForSingleObject(ready_.Get(), INFINITE);
  }
  ~HeldMutex() {
    // The signal must come before the join: the other way round, the join would wait for a thread
    // that still waits for the signal.
    SetEvent(release_.Get());
    thread_.join();
  }
  bool Held() const { return held_; }

 private:
  // Both are manual-reset events that start unset, so a signal given before the other side waits
  // is not lost.
  win32::UniqueHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)}, release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  bool held_ = false;
  std::thread thread_;
};

TEST(Store, TheRoutesLockIsAFileInTheStoreThatAnObjectNameTakenFirstDoesNotHold) {
  win32::Win32Files fs;
  const std::string id = "00c0ffee00c0ffee";
  // The name every run's lock had, taken first and held, as any user could.
  HeldMutex squatter(L"Global\\" + Widen(std::string(PRODUCT_REGISTRY_PREFIX) + "-" + id));
  ASSERT_TRUE(squatter.Held());
  // The outer value says whether the attempt itself worked; the pointer inside is null when
  // someone else holds the lock.
  std::unique_ptr<files::Lock> lock = *install::LockRoute(fs, id);
  ASSERT_TRUE(lock) << "the old name no longer stands in the way";
  // Even the same process gets no second lock while the first is held, unlike a mutex taken twice
  // by one thread.
  EXPECT_FALSE(*install::LockRoute(fs, id)) << "a second holder is kept out";
  const std::string store = *install::StoreFolder(fs, false).value;
  EXPECT_EQ(ondisk::Attributes(store + "\\locks\\" + id) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Lets the lock go while the test still runs, so that the next call can take it.
  lock.reset();
  EXPECT_TRUE(*install::LockRoute(fs, id)) << "free again once the holder lets go";
}

// What stands at a lock's name decides whether it can be a lock: a link, a second hard link or a
// folder never is, and what it leads to is left as it was; a plain file left there is taken.
TEST(Store, ALockIsNeverTakenThroughALink) {
  TempFolder temp("store-lock");
  win32::Win32Files fs;
  const std::string locks = temp.Path() + "\\locks", other = temp.Path() + "\\theirs.txt";
  ASSERT_TRUE(ondisk::WriteRaw(other, "theirs"));
  // Must come first: it makes the locks folder in which the link, the folder and the file below
  // are put. The lock it gives is let go at the end of the statement.
  EXPECT_TRUE(fs.TryLock(locks + "\\new")) << "its folder is made where missing";
  ASSERT_TRUE(CreateHardLinkW(Raw(locks + "\\hard link").c_str(), Raw(other).c_str(), nullptr));
  ASSERT_TRUE(ondisk::MakeFolders(locks + "\\folder"));
  ASSERT_TRUE(ondisk::WriteRaw(locks + "\\left", "from an earlier run"));
  struct Case {
    const char* name;
    bool taken;
  };
  for (const Case& c : {Case{"hard link", false}, Case{"folder", false}, Case{"left", true}}) {
    SCOPED_TRACE(c.name);
    // Null means refused. A lock that was taken is let go at once, so the rows do not affect each
    // other.
    EXPECT_EQ(fs.TryLock(locks + "\\" + c.name) != nullptr, c.taken);
  }
  EXPECT_EQ(ondisk::ReadRaw(other), "theirs");
  // Taking the lock opens the file that was left and does not empty it.
  EXPECT_EQ(ondisk::ReadRaw(locks + "\\left"), "from an earlier run");
}

}  // namespace
