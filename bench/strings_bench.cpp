// Times Widen and Narrow against the system's converters on 20 MB of licence-like text.
// Run by hand under Wine: strings_bench [megabytes, default 20]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/win32/Clock.h"
#include "core/win32/Strings.h"

namespace {

// The first call, with no buffer, only counts the UTF-16 units; the second fills a string of
// exactly that size. With the length passed, no terminator is counted. The length is an int, so
// the text must stay below 2 GiB.
std::wstring SystemWiden(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// The same two steps the other way. The last two arguments must be null for CP_UTF8.
std::string SystemNarrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The fastest of five runs, in milliseconds.
double Best(const std::function<std::size_t()>& run) {
  double best = 1e30;
  std::size_t keep = 0;
  for (int round = 0; round < 5; ++round) {
    double start = win32::Seconds();
    keep += run();
    best = std::min(best, (win32::Seconds() - start) * 1000);
  }
  // Using the summed sizes after the loop keeps the conversions from being optimised away as
  // unused.
  if (keep == 0) std::puts("");
  return best;
}

void Measure(const char* name, const std::string& utf8) {
  // Converted once outside the timing, so both Narrow runs start from the same UTF-16 text.
  std::wstring utf16 = win32::Widen(utf8);
  double widenOld = Best([&] { return SystemWiden(utf8).size(); });
  double widenNew = Best([&] { return win32::Widen(utf8).size(); });
  double narrowOld = Best([&] { return SystemNarrow(utf16).size(); });
  double narrowNew = Best([&] { return win32::Narrow(utf16).size(); });
  std::printf("%-18s Widen  system %7.1f ms  ours %7.1f ms\n", name, widenOld, widenNew);
  std::printf("%-18s Narrow system %7.1f ms  ours %7.1f ms\n", name, narrowOld, narrowNew);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
  // Mixes ASCII with two-byte sequences (C3 A1 becomes the one unit 00E1), while the English text
  // is one byte per unit throughout.
  const std::string spanish =
      "El usuario podr\xC3\xA1 instalar la ruta en cualquier equipo del que sea "
      "propietario; la reproducci\xC3\xB3n, cesi\xC3\xB3n o venta est\xC3\xA1n prohibidas "
      "sin autorizaci\xC3\xB3n expresa del autor. \xC2\xA9 A\xC3\xB1o 2024.\r\n";
  const std::string english =
      "The user may install the route on any computer they own; copying, lending or "
      "selling it is forbidden without the author's written permission.\r\n";
  // Whole sentences are appended until the size is reached, so no sequence is cut and each text
  // runs over by less than one sentence.
  std::string es, en;
  while (es.size() < megabytes << 20) es += spanish;
  while (en.size() < megabytes << 20) en += english;
  std::printf("%zu MB each\n", megabytes);
  Measure("Spanish (accents)", es);
  Measure("English (ASCII)", en);
  return 0;
}
