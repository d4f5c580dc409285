// A run handed to a child: the starter has the child's code as soon as the child signals it, or
// when the child ends without signalling; the child inherits only what it is given, and sees its
// starter end, after which it can remove the starter's file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Disk.h"
#include "core/files/Digits.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/files/Process.h"
#include "core/win32/files/Win32Files.h"

namespace {

using ondisk::TempFolder;
using win32::Narrow;
using win32::Widen;

constexpr wchar_t kAct[] = L"HANDOFF_CHILD";  // what the child below is to do, '|'-separated
constexpr char kChildArguments[] = "--gtest_filter=HandOffChild.DISABLED_Act --gtest_also_run_disabled_tests";

std::vector<std::string> Act() {
  wchar_t value[4096];
  DWORD n = GetEnvironmentVariableW(kAct, value, 4096);
  std::vector<std::string> parts;
  if (n == 0 || n >= 4096) return parts;
  std::string text = Narrow(std::wstring(value, n));
  for (std::size_t from = 0;;) {
    std::size_t bar = text.find('|', from);
    parts.push_back(text.substr(from, bar - from));
    if (bar == std::string::npos) return parts;
    from = bar + 1;
  }
}

// Started with what to do in the environment, as a hand-off's child (or its starter) would be.
files::Result<win32::HandOff> StartChild(const std::string& exe, const std::string& act) {
  SetEnvironmentVariableW(kAct, Widen(act).c_str());
  files::Result<win32::HandOff> started = win32::HandOff::Start(exe, kChildArguments);
  SetEnvironmentVariableW(kAct, nullptr);
  return started;
}

// Runs only as the child (or starter) that the tests below start.
//   signal|<code>|<event>: signals the code, then waits for the event and ends with 9;
//   end|<code>: ends with the code, signalling nothing;
//   starter|<child exe>|<marker>: hands off to the child, "follow", and ends with its code;
//   follow|<marker>: signals 33, waits for its starter's end, removes the starter's file and
//   writes to the marker whether it saw the end, whether the file went, and the starter's file.
TEST(HandOffChild, DISABLED_Act) {
  const std::vector<std::string> act = Act();
  if (act.empty()) GTEST_SKIP() << "started by the HandOff tests only";
  std::optional<win32::Starter> starter = win32::Starter::Take();
  if (act[0] == "signal") {
    ASSERT_TRUE(starter);
    starter->Signal(std::atoi(act[1].c_str()));
    win32::UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, Widen(act[2]).c_str()));
    WaitForSingleObject(go.Get(), 60000);
    ExitProcess(9);
  } else if (act[0] == "end") {
    ExitProcess(static_cast<UINT>(std::strtoul(act[1].c_str(), nullptr, 10)));
  } else if (act[0] == "starter") {
    files::Result<win32::HandOff> started = StartChild(act[1], "follow|" + act[2]);
    ASSERT_TRUE(started.ok()) << started.error.api << " " << started.error.code;
    files::Result<int> code = started.value->Wait();
    ExitProcess(code.ok() ? static_cast<UINT>(*code.value) : 99);
  } else if (act[0] == "follow") {
    ASSERT_TRUE(starter);
    starter->Signal(33);
    const bool ended = starter->WaitForEnd(60000);
    bool removed = false;
    for (int i = 0; i < 50 && !(removed = DeleteFileW(Widen(starter->Image()).c_str())); ++i) Sleep(100);
    ondisk::WriteRaw(act[1], std::string(ended ? "1" : "0") + (removed ? "1" : "0") + starter->Image());
  }
}

// The child's own copy of the test program, which it runs from.
std::string ChildCopy(const TempFolder& temp, const std::string& name) {
  win32::Win32Files fs;
  const std::string copy = temp.Path() + "\\" + name;
  files::Status copied = fs.CopySelf(copy);
  EXPECT_FALSE(copied) << copied->api << " " << copied->code;
  return copy;
}

TEST(HandOff, TheStarterHasTheSignalledCodeWhileTheChildStillRunsAndNoOtherHandleGoesToIt) {
  TempFolder temp("handoff-signal");
  const std::string child = ChildCopy(temp, "child ñ.exe");
  // 259 is the code a process still running reports: only the pipe can carry it.
  for (int code : {0, 4, 259}) {
    SCOPED_TRACE(code);
    const std::wstring event = L"handoff-go-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(code);
    win32::UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
    // A handle this process holds inheritable, as a launcher's redirected output would be.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inheritable, 0));
    win32::UniqueHandle launcherRead(read), launcherWrite(write);

    files::Result<win32::HandOff> started =
        StartChild(child, "signal|" + std::to_string(code) + "|" + Narrow(event));
    ASSERT_TRUE(started.ok()) << started.error.api << " " << started.error.code;
    EXPECT_EQ(GetEnvironmentVariableW(win32::kHandOffVariable, nullptr, 0), 0u)
        << "the handles are named to the child only";
    files::Result<int> got = started.value->Wait();
    ASSERT_TRUE(got.ok()) << got.error.api << " " << got.error.code;
    EXPECT_EQ(*got.value, code);
    EXPECT_EQ(WaitForSingleObject(started.value->Child(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the code came before the child ended";
    launcherWrite.Reset();
    DWORD available = 0;
    EXPECT_FALSE(PeekNamedPipe(launcherRead.Get(), nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE)) << "the child holds the launcher's pipe";

    SetEvent(go.Get());
    ASSERT_EQ(WaitForSingleObject(started.value->Child(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exit = 0;
    GetExitCodeProcess(started.value->Child(), &exit);
    EXPECT_EQ(exit, 9u) << "the child ran on to its end";
  }
}

TEST(HandOff, AChildThatEndsWithoutSignallingGivesItsExitCode) {
  TempFolder temp("handoff-end");
  const std::string child = ChildCopy(temp, "child.exe");
  for (DWORD code : {7ul, 0ul, 0xC0000005ul}) {
    SCOPED_TRACE(code);
    files::Result<win32::HandOff> started = StartChild(child, "end|" + std::to_string(code));
    ASSERT_TRUE(started.ok()) << started.error.api << " " << started.error.code;
    files::Result<int> got = started.value->Wait();
    ASSERT_TRUE(got.ok()) << got.error.api << " " << got.error.code;
    EXPECT_EQ(*got.value, static_cast<int>(code));
  }
  EXPECT_FALSE(win32::HandOff::Start(temp.Path() + "\\none.exe", "").ok());
}

TEST(HandOff, TheChildSeesItsStarterEndAndThenRemovesItsFile) {
  TempFolder temp("handoff-follow");
  const std::string starter = ChildCopy(temp, "starter.exe"), child = ChildCopy(temp, "child.exe");
  const std::string marker = temp.Path() + "\\marker";
  win32::Win32Files fs;
  SetEnvironmentVariableW(kAct, Widen("starter|" + child + "|" + marker).c_str());
  files::Result<int> ran = fs.RunAndWait(starter, kChildArguments);
  SetEnvironmentVariableW(kAct, nullptr);
  ASSERT_TRUE(ran.ok()) << ran.error.api << " " << ran.error.code;
  EXPECT_EQ(*ran.value, 33) << "the starter ends with the code its child signalled";

  std::optional<std::string> seen;
  for (int i = 0; i < 600 && !(seen = ondisk::ReadRaw(marker)); ++i) Sleep(100);
  ASSERT_TRUE(seen) << "the child never wrote what it saw";
  EXPECT_EQ(seen->substr(0, 2), "11") << "the child saw its starter end (1) and then removed its file (1)";
  const std::wstring image = Widen(seen->substr(2)), wanted = Widen(starter);
  EXPECT_EQ(CompareStringOrdinal(image.c_str(), -1, wanted.c_str(), -1, TRUE), CSTR_EQUAL)
      << "the starter's file, as the child knows it: " << seen->substr(2);
  EXPECT_FALSE(ondisk::Exists(starter));
}

TEST(HandOff, NoStarterIsTakenFromAVariableThatNamesOtherHandles) {
  win32::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  win32::UniqueHandle pipeRead(read), pipeWrite(write);
  auto hex = [](HANDLE h) { return files::Hex(reinterpret_cast<std::uintptr_t>(h), 16); };
  for (const std::string& value :
       {std::string("zz"), hex(write), hex(write) + ";", hex(event.Get()) + ";" + hex(event.Get()),
        hex(write) + ";" + hex(GetCurrentProcess()), hex(write) + ";" + hex(event.Get()) + "0"}) {
    SCOPED_TRACE(value);
    SetEnvironmentVariableW(win32::kHandOffVariable, Widen(value).c_str());
    EXPECT_FALSE(win32::Starter::Take());
    EXPECT_EQ(GetEnvironmentVariableW(win32::kHandOffVariable, nullptr, 0), 0u) << "the variable is taken";
  }
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(write, &flags) && GetHandleInformation(event.Get(), &flags))
      << "handles not taken are not closed";
}

}  // namespace
