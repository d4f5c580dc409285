// Measures a Win32 program from a second process under Wine: start-up to a visible window, peak memory, CPU.
//
//   probe.exe startup REPS SETTLE_MS TITLE COMMAND [TITLE COMMAND]...
//       starts each command line in turn (its program's folder the current one), REPS times each
//       after one unmeasured warm-up of all, and prints one line per run:
//       "run N startup_ms=... peak_ws=..." (N counts the commands from 0; peak read SETTLE_MS after the window showed)
//   probe.exe cpu PID MS      CPU time the process uses over MS of wall time: "cpu_ms=... wall_ms=..."
//   probe.exe memory PID      "peak_ws=... ws=..." in bytes
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/win32/Clock.h"
#include "core/win32/Handles.h"
#include "core/win32/Strings.h"

namespace {

using win32::Narrow;
using win32::UniqueHandle;

// Milliseconds, the unit every figure of the probe is in.
double Now() { return win32::Seconds() * 1000.0; }

int Fail(const std::string& why) {
  std::fprintf(stderr, "probe: %s (error %lu)\n", why.c_str(), GetLastError());
  return 1;
}

// The first visible top-level window of this title that belongs to the process.
HWND VisibleWindowOf(DWORD pid, const wchar_t* title) {
  HWND h = nullptr;
  while ((h = FindWindowExW(nullptr, h, nullptr, title)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == pid && IsWindowVisible(h)) return h;
  }
  return nullptr;
}

struct Run {
  double startupMs = -1;
  SIZE_T peakWorkingSet = 0;
};

// One start of the program, from CreateProcessW to its window being visible, then a clean close.
bool StartOnce(const std::wstring& command, const std::wstring& title, DWORD settleMs, Run& run) {
  // The program is the first field, quoted or not; its folder becomes the current one.
  std::wstring exe = command[0] == L'"' ? command.substr(1, command.find(L'"', 1) - 1)
                                        : command.substr(0, command.find(L' '));
  std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/"));
  std::wstring cmd = command;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  double start = Now();
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
    Fail("CreateProcessW " + Narrow(command));
    return false;
  }
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  HWND window = nullptr;
  // Polling without sleeping keeps the launcher's own latency below a millisecond.
  const double deadline = start + 60000;
  while ((window = VisibleWindowOf(pi.dwProcessId, title.c_str())) == nullptr) {
    if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "probe: %s ended before showing \"%s\"\n", Narrow(command).c_str(),
                   Narrow(title).c_str());
      return false;
    }
    if (Now() > deadline) {
      std::fprintf(stderr, "probe: no window \"%s\" within 60 s\n", Narrow(title).c_str());
      TerminateProcess(process.Get(), 1);
      return false;
    }
    Sleep(0);
  }
  run.startupMs = Now() - start;
  Sleep(settleMs);
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(process.Get(), &pmc, sizeof pmc)) run.peakWorkingSet = pmc.PeakWorkingSetSize;
  // The close box, as a person would end it; a program that ignores it is ended by force.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "probe: %s did not close; terminated\n", Narrow(command).c_str());
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), 5000);
  }
  return true;
}

struct Program {
  std::wstring title, command;
};

int Startup(int reps, DWORD settleMs, const std::vector<Program>& programs) {
  // The first start of each fills Wine's caches; it is not counted.
  for (const Program& p : programs) {
    Run ignored;
    if (!StartOnce(p.command, p.title, settleMs, ignored)) return 1;
  }
  const size_t n = programs.size();
  for (int i = 0; i < reps; ++i) {
    // Rotating the order spreads any drift of the machine over all of them.
    for (size_t k = 0; k < n; ++k) {
      size_t which = (k + static_cast<size_t>(i)) % n;
      Run run;
      if (!StartOnce(programs[which].command, programs[which].title, settleMs, run)) return 1;
      std::printf("run %zu startup_ms=%.2f peak_ws=%llu\n", which, run.startupMs,
                  static_cast<unsigned long long>(run.peakWorkingSet));
      std::fflush(stdout);
    }
  }
  return 0;
}

UINT64 CpuTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](FILETIME f) { return (static_cast<UINT64>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return ticks(kernel) + ticks(user);
}

int Cpu(DWORD pid, DWORD ms) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.IsValid()) return Fail("OpenProcess " + std::to_string(pid));
  UINT64 before = CpuTime(process.Get());
  double start = Now();
  Sleep(ms);
  UINT64 after = CpuTime(process.Get());
  double wall = Now() - start;
  if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) return Fail("the process ended");
  std::printf("cpu_ms=%.3f wall_ms=%.1f\n", static_cast<double>(after - before) / 10000.0, wall);
  return 0;
}

int Memory(DWORD pid) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process.IsValid()) return Fail("OpenProcess " + std::to_string(pid));
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(process.Get(), &pmc, sizeof pmc)) return Fail("GetProcessMemoryInfo");
  std::printf("peak_ws=%llu ws=%llu\n", static_cast<unsigned long long>(pmc.PeakWorkingSetSize),
              static_cast<unsigned long long>(pmc.WorkingSetSize));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> a(argv + 1, argv + argc);
  if (a.size() >= 5 && a.size() % 2 == 1 && a[0] == L"startup") {
    std::vector<Program> programs;
    for (size_t i = 3; i + 1 < a.size(); i += 2) programs.push_back({a[i], a[i + 1]});
    return Startup(_wtoi(a[1].c_str()), static_cast<DWORD>(_wtoi(a[2].c_str())), programs);
  }
  if (a.size() == 3 && a[0] == L"cpu")
    return Cpu(static_cast<DWORD>(_wtoi(a[1].c_str())), static_cast<DWORD>(_wtoi(a[2].c_str())));
  if (a.size() == 2 && a[0] == L"memory") return Memory(static_cast<DWORD>(_wtoi(a[1].c_str())));
  std::fprintf(stderr,
               "usage: probe startup REPS SETTLE_MS TITLE COMMAND [TITLE COMMAND]...\n"
               "       probe cpu PID MS\n"
               "       probe memory PID\n");
  return 2;
}
