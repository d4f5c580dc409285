// The licence screen over real files under Wine: code page, byte-order mark and a file
// that cannot be read, through Win32Files with the headless backend.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "core/headless/HeadlessBackend.h"
#include "core/headless/User.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/SystemError.h"
#include "core/win32/files/Win32Files.h"
#include "wizard/Wizard.h"

namespace {

using tk::peek;
using win32::Narrow;
using win32::Widen;

// The real file services, with the application folder moved to a folder of the
// test's own, so that tests running side by side never share a licence file.
class FilesInFolder : public win32::Win32Files {
 public:
  explicit FilesInFolder(std::string folder) : folder_(std::move(folder)) {}
  std::string AppFolder() override { return folder_; }
  files::Result<std::string> ReadBytes(const std::string& path, std::size_t limit) override {
    reads.push_back(path);
    return Win32Files::ReadBytes(path, limit);
  }

  std::vector<std::string> reads;

 private:
  std::string folder_;
};

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L'\\'));
}

std::string ReadWhole(const std::wstring& path) {
  win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.IsValid()) return {};
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// Windows-1252 named outright, apart from the system's code page the screen uses.
std::string From1252(const std::string& bytes) {
  int n = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return Narrow(wide);
}

class LicenceOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    static std::atomic<int> serial{0};
    // Accented on purpose: the path reaches the message and the system in UTF-16.
    folder_ = std::wstring(temp) + L"licencia ñ " + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(serial++);
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << "error " << GetLastError();
    files_ = std::make_unique<FilesInFolder>(Narrow(folder_));
    app_ = std::make_unique<tk::Application>(backend_, *files_);
    w_ = std::make_unique<wiz::Wizard>(*app_, *files_);
    user_ = std::make_unique<headless::User>(*app_);
    backend_.Attach(*app_);
  }
  void TearDown() override {
    w_.reset();
    for (const wchar_t* name : {L"\\Licence_es.lic", L"\\Licence_en.lic"}) DeleteFileW((folder_ + name).c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  std::string PathOf(const char* name) const { return Narrow(folder_) + "\\" + name; }

  void Write(const char* name, const std::string& bytes) {
    win32::UniqueHandle file(CreateFileW((folder_ + L"\\" + Widen(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid()) << name << ": error " << GetLastError();
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    ASSERT_EQ(put, bytes.size());
  }

  // From the welcome screen to the licence, as a person would.
  void ToLicence(bool english) {
    wiz::StartRun(*w_);
    ASSERT_TRUE(user_->Click(w_->FrmInicio.Cmssiguiente)) << user_->Refusal();
    if (english) {
      ASSERT_TRUE(user_->Select(w_->Frmidioma.O2)) << user_->Refusal();
    }
    backend_.Advance(50);
    ASSERT_TRUE(user_->Click(w_->Frmidioma.cmdsiguiente)) << user_->Refusal();
  }

  bool NextEnabledAfterAgreeing() {
    EXPECT_TRUE(user_->Select(w_->FrmLicencia.Op1)) << user_->Refusal();
    backend_.Advance(100);
    return peek(w_->FrmLicencia.cmdsiguiente).enabled;
  }

  const std::string& Shown() const { return peek(w_->FrmLicencia.txtlicencia).text; }

  std::wstring folder_;
  headless::HeadlessBackend backend_;
  std::unique_ptr<FilesInFolder> files_;
  std::unique_ptr<tk::Application> app_;
  std::unique_ptr<wiz::Wizard> w_;
  std::unique_ptr<headless::User> user_;
};

TEST_F(LicenceOnDisk, SpanishSampleInWindows1252ShowsItsAccents) {
  // scripts/wine-emu pins LC_ALL=C.UTF-8, which Wine maps to code page 1252.
  ASSERT_EQ(GetACP(), 1252u) << "run under scripts/wine-emu (LC_ALL=C.UTF-8)";
  std::string sample = ReadWhole(ExeFolder() + L"\\sample\\Licence_es.lic");
  ASSERT_FALSE(sample.empty()) << "the build copies sample\\Licence_es.lic beside the tests";
  ASSERT_EQ(sample.find("\xEF\xBB\xBF"), std::string::npos) << "the sample has no byte-order mark";
  Write("Licence_es.lic", sample);

  ToLicence(/*english=*/false);
  EXPECT_EQ(files_->reads, (std::vector<std::string>{PathOf("Licence_es.lic")}));
  const std::string& text = Shown();
  EXPECT_EQ(text.rfind("ACUERDO DE LICENCIA - PACK MARUVEL SORVANE 6\r\n\r\n", 0), 0u) << text;
  for (const char* expected : {"Lea con atención este acuerdo antes de instalar el pack. Al aceptar\r\n",
                               "usted declara que está de acuerdo\r\n", "1. Quién puede usarlo\r\n",
                               "de la aplicación anfitriona", "sesiones públicas", "vídeo"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The sample's lines all end with CR LF, so the box holds the whole file, decoded.
  EXPECT_EQ(text, From1252(sample));
  EXPECT_TRUE(NextEnabledAfterAgreeing());
}

TEST_F(LicenceOnDisk, Utf8FileWithItsMarkShowsEveryCharacter) {
  Write("Licence_en.lic", "\xEF\xBB\xBF" "Licence – ñ, €, “quoted”, 😀\r\n\r\nLast line");
  ToLicence(/*english=*/true);
  EXPECT_EQ(Shown(), "Licence – ñ, €, “quoted”, 😀\r\n\r\nLast line\r\n");
  EXPECT_TRUE(NextEnabledAfterAgreeing());
}

TEST_F(LicenceOnDisk, MissingFileShowsThePathAndTheSystemsReason) {
  ToLicence(/*english=*/false);
  const std::string reason = win32::SystemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(peek(w_->FrmLicencia).caption, "Quillmere Beta 0.1 - Licencia");
  EXPECT_EQ(Shown().rfind("No se ha podido leer el archivo de licencia:\r\n" + PathOf("Licence_es.lic") +
                              "\r\n\r\nMotivo: " + reason + "\r\n",
                          0),
            0u)
      << Shown();
  EXPECT_FALSE(NextEnabledAfterAgreeing());
  ASSERT_TRUE(user_->Click(w_->FrmLicencia.Cmdatras)) << user_->Refusal();
  EXPECT_TRUE(w_->Frmidioma.IsVisible());
  EXPECT_FALSE(w_->FrmLicencia.IsLoaded());
}

TEST_F(LicenceOnDisk, FileLockedByAnotherProgramShowsTheSharingViolation) {
  Write("Licence_en.lic", "Licence\r\n");
  win32::UniqueHandle lock(CreateFileW((folder_ + L"\\Licence_en.lic").c_str(), GENERIC_READ | GENERIC_WRITE,
                                       0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.IsValid()) << "error " << GetLastError();
  ToLicence(/*english=*/true);
  EXPECT_NE(Shown().find(PathOf("Licence_en.lic")), std::string::npos) << Shown();
  EXPECT_NE(Shown().find("Reason: " + win32::SystemMessage(ERROR_SHARING_VIOLATION)), std::string::npos)
      << Shown();
  EXPECT_FALSE(NextEnabledAfterAgreeing());
}

// The process's peak working set so far, in bytes.
std::size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// A licence of 64 MB, twice the limit: not read, the screen says why in its language, and the run's
// memory does not grow by anything like the file's size (it took 6 GB when read whole).
TEST_F(LicenceOnDisk, ALicenceOfSixtyFourMegabytesIsRefusedWithoutReadingIt) {
  {
    // Written a megabyte at a time, so that the test itself never holds the file's size.
    win32::UniqueHandle file(CreateFileW((folder_ + L"\\Licence_en.lic").c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid()) << "error " << GetLastError();
    std::string line = std::string(62, 'l') + "\r\n", block;
    while (block.size() < (1u << 20)) block += line;
    for (int i = 0; i < 64; ++i) {
      DWORD put = 0;
      ASSERT_TRUE(WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr));
    }
  }
  const std::size_t before = PeakWorkingSet();
  ASSERT_GT(before, 0u);
  ToLicence(/*english=*/true);
  const std::size_t after = PeakWorkingSet();
  std::printf("[ figure   ] peak working set %.1f MB before the licence screen, %.1f MB with it\n", before / 1048576.0,
              after / 1048576.0);
  EXPECT_EQ(Shown().rfind("The licence file could not be read:\r\n" + PathOf("Licence_en.lic") + "\r\n\r\nReason: \"" +
                              PathOf("Licence_en.lic") + "\" is larger than 32.0 MB, more than such a file can be",
                          0),
            0u)
      << Shown().substr(0, 400);
  EXPECT_FALSE(NextEnabledAfterAgreeing());
  EXPECT_LT(after - before, std::size_t{16} << 20) << "grew by more than a quarter of the file";
}

}  // namespace
