// Times the pack copy (Install on a headless wizard over the real file services) and Setup.exe
// against the checked floor (checked_floor.exe: the least work each checked run must do) and
// CopyFileW of the same four files followed by a flush of each, in one run: into an empty route,
// again over the same files, over the user's files, and the uninstall against the floor and
// copying the old files back. The pack carries its SHA256SUMS, as the dist does.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "core/files/Sha256.h"
#include "core/win32/Clock.h"
#include "core/win32/Strings.h"
#include "tests/win32/PackRun.h"

namespace {

using namespace packrun;
using bench::Median;
using win32::Seconds;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pack_copy_bench: %s (error %lu)\n", what.c_str(), GetLastError());
  std::exit(1);
}

// The pack copy as the user runs it: walk to the destination screen, then time Install alone.
double PackCopy(const PackFolder& pack, const std::string& route) {
  RealWizard run(pack.app);
  std::string why;
  if (!run.ToDestination(route, false, why)) Fail("walk to the destination screen: " + why);
  double start = Seconds();
  if (!run.PressInstall(why)) Fail("Install: " + why);
  double took = Seconds() - start;
  if (!run.Finished())
    Fail("Install did not finish: " + (run.backend.messages.empty() ? "" : run.backend.messages[0].text));
  return took;
}

// CopyFileW of each row, with or without a flush of each copy to disk.
double CopyFiles(const PackFolder& pack, const std::string& route, bool flush) {
  double start = Seconds();
  for (const install::PackFile& row : install::kPackFiles) {
    std::wstring to = Raw(route + row.destination);
    if (!CopyFileW(Raw(pack.app + "\\" + row.source).c_str(), to.c_str(), FALSE)) Fail("CopyFileW");
    if (flush) {
      win32::UniqueHandle file(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!file.IsValid() || !FlushFileBuffers(file.Get())) Fail("FlushFileBuffers");
    }
  }
  return Seconds() - start;
}

// Writes out what a copy without a flush left in the cache, so that the next
// method timed does not pay for it.
void FlushAfterwards(const std::string& route) {
  for (const install::PackFile& row : install::kPackFiles) {
    win32::UniqueHandle file(
        CreateFileW(Raw(route + row.destination).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid() || !FlushFileBuffers(file.Get())) Fail("FlushFileBuffers");
  }
}

// A program started as a deployment script starts it, timed from start to exit.
double Started(std::wstring line, const std::string& program) {
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  double start = Seconds();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    Fail("start " + program);
  WaitForSingleObject(pi.hProcess, INFINITE);
  double took = Seconds() - start;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (code != 0) Fail(program + " exited with " + std::to_string(code));
  return took;
}

double Unattended(const std::string& setup, const std::string& route, const wchar_t* mode = L"") {
  return Started(L"\"" + Raw(setup) + L"\" " + mode + L"/VERYSILENT \"/DIR=" + Raw(route) + L"\"", setup);
}

// The checked floor: "install" (with the pack), "again" or "uninstall", its kept files in `store`.
double Floor(const std::string& floor, const wchar_t* mode, const std::string& route, const std::string& store,
             const std::string& pack = {}) {
  std::wstring line = L"\"" + Raw(floor) + L"\" " + mode;
  if (!pack.empty()) line += L" \"" + Raw(pack) + L"\"";
  return Started(line + L" \"" + Raw(route) + L"\" \"" + Raw(store) + L"\"", floor);
}

std::string BesideThisProgram(const char* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L'\\') + 1);
  return win32::Narrow(folder) + name;
}

// A figure beside its floor and the plain copy, with the target against the floor (none: 0).
void Against(const char* what, double setup, double floor, double copy, const char* copyName, double target) {
  std::printf("  %-44s median %7.3f s\n", what, setup);
  std::printf("  %-44s median %7.3f s: ratio %.2f ", "checked floor (checked_floor.exe)", floor, setup / floor);
  if (target > 0) std::printf("(target <= %.1f: %s)\n", target, setup / floor <= target ? "met" : "NOT met");
  else std::printf("(for information)\n");
  std::printf("  %-44s median %7.3f s: ratio %.2f (for information)\n", copyName, copy, setup / copy);
}

// Setup.exe of the build, copied beside the benchmark's pack so that it installs that pack.
std::string PlaceSetup(const PackFolder& pack) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L'\\'));
  std::wstring built = folder.substr(0, folder.find_last_of(L'\\')) + L"\\dist\\Setup.exe";
  std::string setup = pack.app + "\\Setup.exe";
  if (!CopyFileW(built.c_str(), Raw(setup).c_str(), FALSE)) Fail("copy dist\\Setup.exe beside the pack");
  return setup;
}

// The route's four files as the user had them before the pack: what uninstall gives back.
void LayOldFiles(const std::string& route, std::size_t megabytes) {
  for (std::size_t row = 0; row < install::kPackFiles.size(); ++row)
    if (!WriteRaw(route + install::kPackFiles[row].destination, Pattern(megabytes << 20, 77 + unsigned(row))))
      Fail("lay the old files");
}

// Copying the old files back with CopyFileW and a flush: the yardstick of uninstall.
double CopyBack(const std::string& from, const std::string& route) {
  double start = Seconds();
  for (const install::PackFile& row : install::kPackFiles) {
    std::wstring to = Raw(route + row.destination);
    if (!CopyFileW(Raw(from + row.destination).c_str(), to.c_str(), FALSE)) Fail("CopyFileW back");
    win32::UniqueHandle file(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid() || !FlushFileBuffers(file.Get())) Fail("FlushFileBuffers");
  }
  return Seconds() - start;
}

void Empty(const std::string& route) {
  for (const install::PackFile& row : install::kPackFiles) DeleteFileW(Raw(route + row.destination).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 64;

  TempFolder root("pack-copy-bench");
  PackFolder pack;
  if (!pack.Lay(root.Path() + "\\Setup", std::vector<std::size_t>(4, megabytes << 20))) Fail("lay out the pack");
  std::string sums;
  for (std::size_t row = 0; row < install::kPackFiles.size(); ++row)
    sums += files::ToHex(*files::Sha256::Of(pack.data[row]).value) + " *" +
            std::string(install::kPackFiles[row].source).substr(9) + "\n";
  if (!WriteRaw(pack.app + "\\Archivos\\SHA256SUMS", sums)) Fail("write SHA256SUMS");
  const std::string setup = PlaceSetup(pack);
  const std::string floor = BesideThisProgram("checked_floor.exe");
  const std::string routes[5] = {root.Path() + "\\Pack copy", root.Path() + "\\Copy and flush",
                                 root.Path() + "\\Copy only", root.Path() + "\\Unattended",
                                 root.Path() + "\\Checked floor"};
  const std::string floorStore = root.Path() + "\\Checked floor's store";
  for (const std::string& r : routes)
    if (!MakeRoute(r)) Fail("make " + r);
  if (!CreateDirectoryW(Raw(floorStore).c_str(), nullptr)) Fail("make " + floorStore);

  std::printf("pack copy benchmark: 4 files of %zu MB, %d repetitions, folder %s\n", megabytes, repetitions,
              root.Path().c_str());
  for (bool over : {false, true}) {
    // One untimed round first: the sources in the cache, and for the second
    // scenario the files of an earlier install in place.
    PackCopy(pack, routes[0]);
    CopyFiles(pack, routes[1], true);
    CopyFiles(pack, routes[2], false);
    FlushAfterwards(routes[2]);
    Unattended(setup, routes[3]);
    Floor(floor, L"install", routes[4], floorStore, pack.app);
    std::vector<double> pack_s, flushed_s, plain_s, unattended_s, floor_s;
    for (int i = 0; i < repetitions; ++i) {
      if (!over)
        for (const std::string& r : routes) Empty(r);
      // The order turns each time so no method always follows the same one.
      for (int k = 0; k < 5; ++k) {
        switch ((i + k) % 5) {
          case 0: pack_s.push_back(PackCopy(pack, routes[0])); break;
          case 1: flushed_s.push_back(CopyFiles(pack, routes[1], true)); break;
          case 2:
            plain_s.push_back(CopyFiles(pack, routes[2], false));
            FlushAfterwards(routes[2]);
            break;
          case 3: unattended_s.push_back(Unattended(setup, routes[3])); break;
          case 4:
            floor_s.push_back(over ? Floor(floor, L"again", routes[4], floorStore)
                                   : Floor(floor, L"install", routes[4], floorStore, pack.app));
            break;
        }
      }
    }
    double p = Median(pack_s), f = Median(flushed_s), c = Median(plain_s);
    std::printf("\n%s\n", over ? "again over the same files (an earlier install's)" : "into an empty route");
    std::printf("  pack copy (temporary, flush, put in place)  median %7.3f s  min %7.3f s\n", p,
                *std::min_element(pack_s.begin(), pack_s.end()));
    std::printf("  CopyFileW + FlushFileBuffers                median %7.3f s  min %7.3f s\n", f,
                *std::min_element(flushed_s.begin(), flushed_s.end()));
    std::printf("  CopyFileW alone (no flush)                  median %7.3f s  min %7.3f s\n", c,
                *std::min_element(plain_s.begin(), plain_s.end()));
    std::printf("  ratio pack copy / CopyFileW + flush: %.2f (for information)\n", p / f);
    std::printf("  ratio pack copy / CopyFileW alone:   %.2f (for information)\n", p / c);
    // Into an empty route the floor hashes each pack file as it copies it and compares it read
    // back; over the same files it hashes each in place.
    Against("Setup.exe /VERYSILENT, start to exit", Median(unattended_s), Median(floor_s), f,
            "CopyFileW + FlushFileBuffers", over ? 1.1 : 0);
    // Each repetition times the methods back to back, so its own ratio is the
    // least disturbed by what else the machine does meanwhile.
    std::vector<double> paired;
    for (std::size_t i = 0; i < pack_s.size(); ++i) paired.push_back(pack_s[i] / flushed_s[i]);
    std::printf("  median of the repetitions' own ratios (pack copy / CopyFileW + flush): %.2f\n", Median(paired));
  }
  // The read-back of the four placed files, all at once: each compared byte for byte with its
  // source through the copy's open handle, against each hashed (as from a removable, optical or
  // network source).
  {
    PackFolderFiles fs(pack.app);
    std::vector<double> compare_s, hash_s;
    for (int i = 0; i < repetitions; ++i) {
      std::vector<std::unique_ptr<files::Copy>> copies;
      for (const install::PackFile& row : install::kPackFiles) {
        const std::string temporary = root.Path() + "\\read-back-" + std::to_string(copies.size());
        DeleteFileW(Raw(temporary).c_str());
        files::Result<std::unique_ptr<files::Copy>> copy = fs.StartCopy(pack.app + "\\" + row.source, temporary);
        if (!copy.ok()) Fail("start a copy");
        for (bool done = false; !done;)
          if ((*copy.value)->Next({}, done)) Fail("copy");
        if ((*copy.value)->Finish()) Fail("finish a copy");
        copies.push_back(std::move(*copy.value));
      }
      std::vector<files::Task> compare, hash;
      for (std::size_t row = 0; row < copies.size(); ++row) {
        const std::string temporary = root.Path() + "\\read-back-" + std::to_string(row);
        compare.push_back([&copies, row, temporary] {
          bool same = false;
          if (copies[row]->CompareBack(temporary, same) || !same) Fail("compare back");
          return false;
        });
        hash.push_back([&fs, temporary] {
          if (!fs.HashFile(temporary).ok()) Fail("hash back");
          return false;
        });
      }
      for (int k = 0; k < 2; ++k) {
        const double start = Seconds();
        fs.RunAll((i + k) % 2 ? std::move(hash) : std::move(compare));
        ((i + k) % 2 ? hash_s : compare_s).push_back(Seconds() - start);
      }
    }
    std::printf("\nread-back of the four placed files, all at once\n");
    std::printf("  compared with the source through its open handle  median %7.3f s\n", Median(compare_s));
    std::printf("  hashed (SHA-256)                                  median %7.3f s\n", Median(hash_s));
    std::printf("  ratio compare / hash: %.2f (for information)\n", Median(compare_s) / Median(hash_s));
  }

  // An install over the user's files and its uninstall, against the floor doing the same and
  // against copying the pack over those files, then the old files back.
  const std::string kept = root.Path() + "\\Old files", undone = root.Path() + "\\Uninstalled",
                    back = root.Path() + "\\Copied back", floored = root.Path() + "\\Floor uninstalled";
  for (const std::string& r : {kept, undone, back, floored})
    if (!MakeRoute(r)) Fail("make " + r);
  LayOldFiles(kept, megabytes);
  std::vector<double> over_s, floor_over_s, copy_over_s, uninstall_s, floor_un_s, back_s;
  for (int i = 0; i < repetitions; ++i) {
    LayOldFiles(undone, megabytes);
    LayOldFiles(floored, megabytes);
    LayOldFiles(back, megabytes);
    // The order turns each time so no method always follows the same one.
    for (int k = 0; k < 3; ++k) {
      switch ((i + k) % 3) {
        case 0: over_s.push_back(Unattended(setup, undone)); break;
        case 1: floor_over_s.push_back(Floor(floor, L"install", floored, floorStore, pack.app)); break;
        case 2: copy_over_s.push_back(CopyFiles(pack, back, true)); break;
      }
    }
    for (int k = 0; k < 3; ++k) {
      switch ((i + k) % 3) {
        case 0: uninstall_s.push_back(Unattended(setup, undone, L"/UNINSTALL ")); break;
        case 1: floor_un_s.push_back(Floor(floor, L"uninstall", floored, floorStore)); break;
        case 2: back_s.push_back(CopyBack(kept, back)); break;
      }
    }
  }
  std::printf("\nover the user's files (the pack's size)\n");
  Against("Setup.exe /VERYSILENT, start to exit", Median(over_s), Median(floor_over_s), Median(copy_over_s),
          "CopyFileW + flush of the pack over them", 1.1);
  std::printf("\nuninstall, after an install over the user's files\n");
  Against("Setup.exe /UNINSTALL /VERYSILENT", Median(uninstall_s), Median(floor_un_s), Median(back_s),
          "CopyFileW + flush of the old files back", 1.1);
  return 0;
}
