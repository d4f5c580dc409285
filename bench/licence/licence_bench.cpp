// Times the licence screen's load of large licence files against reading the same
// file and setting its text once, and shows what a line-by-line append would cost.
//
// Native: headless backend over in-memory files. Cross-built: the Win32 backend's
// real EDIT control over real files beside the exe (the figure that matters).
// Usage: licence_bench [seconds allowed for the line-by-line append, default 60]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "core/files/Text.h"
#include "core/toolkit/Application.h"
#include "wizard/Wizard.h"

#ifdef LICENCE_BENCH_WIN32
#include <windows.h>

#include "core/win32/Handles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"
#include "core/win32/files/Win32Files.h"
#else
#include "core/headless/HeadlessBackend.h"
#include "core/headless/MemoryFiles.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using bench::Median;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A licence of about `bytes` bytes in Windows-1252: lines of 30 to 90 characters
// with accents, blank lines between clauses, CR LF throughout.
std::string MakeLicence(std::size_t bytes) {
  static const char* const kWords[] = {"licencia", "acuerdo", "instalaci\xF3n", "aplicaci\xF3n", "p\xFA" "blico",
                                       "v\xED" "deo", "est\xE1", "qui\xE9n", "ma\xF1" "ana", "objetos", "ruta",
                                       "archivos", "condiciones", "el", "la", "de", "y", "que", "se", "uso"};
  std::string out;
  out.reserve(bytes + 128);
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  int line = 0;
  while (out.size() < bytes) {
    if (++line % 12 == 0) {
      out += "\r\n";
      continue;
    }
    std::size_t target = 30 + next() % 61;
    std::size_t start = out.size();
    while (out.size() - start < target) {
      if (out.size() > start) out += ' ';
      out += kWords[next() % (sizeof kWords / sizeof *kWords)];
    }
    out += "\r\n";
  }
  return out;
}

// A form with one box laid out and set up as the licence box, for the reference timings.
class Probe : public tk::Form {
 public:
  explicit Probe(tk::Application& app) : Form(app, "Probe") {}
  tk::TextBox box{*this, "box"};

 private:
  void Design() override {
    Form::Design({.caption = "Probe", .clientWidth = 6915, .clientHeight = 3795});
    box.Design({.rect = {120, 240, 6615, 1935}, .tabIndex = 0, .multiLine = true, .vScroll = true,
                .locked = true});
  }
};

struct Rig {
#ifdef LICENCE_BENCH_WIN32
  win32::Backend backend;
  win32::Win32Files files;
#else
  headless::HeadlessBackend backend;
  headless::MemoryFiles files;
#endif
  tk::Application app{backend, files};
  wiz::Wizard w{app, files};
  Probe probe{app};

  Rig() { backend.Attach(app); }

  std::string LicencePath() { return files.AppFolder() + "\\Licence_es.lic"; }

  void PutLicence(const std::string& bytes) {
#ifdef LICENCE_BENCH_WIN32
    win32::UniqueHandle file(CreateFileW(win32::Widen(LicencePath()).c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    if (!file.IsValid() || !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put != bytes.size()) {
      std::fprintf(stderr, "licence_bench: cannot write %s (error %lu)\n", LicencePath().c_str(), GetLastError());
      std::exit(1);
    }
#else
    files.AddFile(LicencePath(), bytes);
#endif
  }

  void RemoveLicence() {
#ifdef LICENCE_BENCH_WIN32
    DeleteFileW(win32::Widen(LicencePath()).c_str());
#endif
  }

  // Lets the backend finish what the last step left (windows waiting to go, paints).
  void Settle() {
#ifdef LICENCE_BENCH_WIN32
    backend.ProcessPendingMessages();
#endif
  }

  // How many UTF-16 units the native box holds, or -1 where there is none.
  long NativeLength(tk::Control& box) {
#ifdef LICENCE_BENCH_WIN32
    HWND edit = backend.WindowOf(box);
    return edit ? static_cast<long>(GetWindowTextLengthW(edit)) : -1;
#else
    (void)box;
    return -1;
#endif
  }

  // The native box's limit in UTF-16 units, or nullopt where there is no native box.
  std::optional<unsigned long> NativeLimit(tk::Control& box) {
#ifdef LICENCE_BENCH_WIN32
    HWND edit = backend.WindowOf(box);
    if (!edit) return std::nullopt;
    return static_cast<unsigned long>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0));
#else
    (void)box;
    return std::nullopt;
#endif
  }

  static long Utf16Length(const std::string& utf8) {
#ifdef LICENCE_BENCH_WIN32
    return static_cast<long>(win32::Widen(utf8).size());
#else
    (void)utf8;
    return -1;
#endif
  }
};

struct Figures {
  double screen = 0, reference = 0;
  bool textMatches = true, nativeHoldsAll = true;
  std::optional<unsigned long> nativeLimit;
};

Figures Measure(Rig& rig, std::size_t bytes, int repetitions) {
  std::string licence = MakeLicence(bytes);
  rig.PutLicence(licence);
  std::string expected = files::Windows1252ToUtf8(licence);  // every line already ends with CR LF
  std::vector<double> screen, reference;
  Figures f;
  for (int i = 0; i < repetitions; ++i) {
    // The screen's own load: captions, the file read by lines, the text built and set.
    Clock::time_point start = Clock::now();
    rig.w.FrmLicencia.EnsureLoaded();
    screen.push_back(MillisecondsSince(start));
    const std::string& shown = rig.w.FrmLicencia.txtlicencia.Peek().text;
    if (shown.size() != expected.size()) f.textMatches = false;
    if (i == 0) {
      f.textMatches = f.textMatches && shown == expected;
      long units = Rig::Utf16Length(expected);
      f.nativeHoldsAll = units < 0 || rig.NativeLength(rig.w.FrmLicencia.txtlicencia) == units;
      f.nativeLimit = rig.NativeLimit(rig.w.FrmLicencia.txtlicencia);
    }
    rig.w.FrmLicencia.Unload();
    rig.Settle();

    // The floor: the same file read, decoded and set once into a box of the same kind.
    rig.probe.EnsureLoaded();
    rig.Settle();
    start = Clock::now();
    files::Result<std::string> read = rig.files.ReadBytes(rig.LicencePath(), wiz::FrmLicencia::kLicenceLimit);
    if (!read.ok()) {
      std::fprintf(stderr, "licence_bench: %s: %s\n", rig.LicencePath().c_str(), read.error.reason.c_str());
      std::exit(1);
    }
    std::string text = files::DecodeText(*read.value, [&](const std::string& b) { return rig.files.AnsiToUtf8(b); });
    rig.probe.box.SetText(text);
    reference.push_back(MillisecondsSince(start));
    rig.probe.Unload();
    rig.Settle();
  }
  rig.RemoveLicence();
  f.screen = Median(screen);
  f.reference = Median(reference);
  return f;
}

// What the screen avoids: the text box's whole text set again for every line.
void MeasureAppend(Rig& rig, std::size_t bytes, double budgetSeconds) {
  std::string text = files::Windows1252ToUtf8(MakeLicence(bytes));
  auto lines = files::SplitLines(text);
  rig.probe.EnsureLoaded();
  rig.Settle();
  Clock::time_point start = Clock::now();
  std::size_t done = 0;
  for (std::string_view line : lines) {
    rig.probe.box.SetText(rig.probe.box.Text() + std::string(line) + "\r\n");
    ++done;
    if (std::chrono::duration<double>(Clock::now() - start).count() > budgetSeconds) break;
  }
  double ms = MillisecondsSince(start);
  if (done == lines.size()) {
    std::printf("line-by-line append, %zu MB (%zu lines): %.0f ms\n", bytes >> 20, lines.size(), ms);
  } else {
    // The cost grows with the square of the lines appended so far.
    double whole = ms / 1000 * (static_cast<double>(lines.size()) / done) * (static_cast<double>(lines.size()) / done);
    std::printf("line-by-line append, %zu MB: stopped after %.0f s at %zu of %zu lines (%.1f%%); "
                "the whole file would take about %.0f s\n",
                bytes >> 20, ms / 1000, done, lines.size(), 100.0 * done / lines.size(), whole);
  }
  rig.probe.Unload();
  rig.Settle();
}

}  // namespace

int main(int argc, char** argv) {
  double appendBudget = argc > 1 ? std::atof(argv[1]) : 60;
  Rig rig;
  // The language screen as Next leaves it, hidden, with the Spanish code.
  rig.w.Frmidioma.Label1.SetCaption("0");

#ifdef LICENCE_BENCH_WIN32
  const char* backendName = "Win32 backend (EDIT control), Win32Files";
#else
  const char* backendName = "headless backend, in-memory files";
#endif
  std::printf("licence_bench: %s\n", backendName);
  std::printf("%-6s %14s %16s %7s  %s\n", "size", "screen load", "read + set once", "ratio", "checks");
  bool allWithin = true, allCorrect = true;
  struct Size {
    std::size_t megabytes;
    int repetitions;
  };
  for (Size s : {Size{1, 5}, Size{5, 3}, Size{20, 3}}) {
    Figures f = Measure(rig, s.megabytes << 20, s.repetitions);
    double ratio = f.screen / f.reference;
    allWithin = allWithin && ratio <= 1.5;
    allCorrect = allCorrect && f.textMatches && f.nativeHoldsAll;
    std::string checks = f.textMatches ? "text ok" : "TEXT DIFFERS";
    if (f.nativeLimit) {
      char limit[32];
      std::snprintf(limit, sizeof limit, "0x%lX", *f.nativeLimit);
      checks += f.nativeHoldsAll ? ", EDIT holds it all" : ", EDIT CUT SHORT";
      checks += std::string(" (limit ") + limit + ")";
    }
    std::printf("%3zu MB %11.1f ms %13.1f ms %7.2f  %s\n", s.megabytes, f.screen, f.reference, ratio,
                checks.c_str());
    std::fflush(stdout);
  }
  std::printf("ratio <= 1.5 at every size: %s\n", allWithin ? "yes" : "NO");
  std::fflush(stdout);
  MeasureAppend(rig, 1 << 20, appendBudget);
  return allCorrect ? 0 : 1;
}
