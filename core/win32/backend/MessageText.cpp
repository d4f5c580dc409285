// Line breaking for message boxes: a path longer than the screen is broken at its separators.
#include "core/win32/backend/MessageText.h"

#include <algorithm>

namespace win32 {

namespace {

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Where the first line of `line` ends, given that its first `fit` characters fit.
std::size_t BreakAt(std::wstring_view line, std::size_t fit) {
  // A path breaks after a separator; a space does only where no separator fits.
  std::size_t cut = std::wstring_view::npos;
  if (fit > 0) cut = line.find_last_of(L"\\/", fit - 1);
  if (fit > 0 && cut == std::wstring_view::npos) cut = line.find_last_of(L' ', fit - 1);
  cut = cut == std::wstring_view::npos ? std::max<std::size_t>(fit, 1) : cut + 1;
  if (cut < line.size() && IsLowSurrogate(line[cut])) cut = cut > 1 ? cut - 1 : cut + 1;
  return std::min(cut, line.size());
}

}  // namespace

std::wstring BreakLongLines(std::wstring_view text, const FitCount& fits) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 32 + 1);
  for (;;) {
    std::size_t end = std::min(text.find(L'\n'), text.size());
    std::wstring_view line = text.substr(0, end);
    // A CR before the LF belongs to the line's end, not to what is measured.
    const bool cr = !line.empty() && line.back() == L'\r';
    if (cr) line.remove_suffix(1);
    while (!line.empty()) {
      std::size_t fit = fits(line);
      if (fit >= line.size()) {
        out.append(line);
        break;
      }
      std::size_t cut = BreakAt(line, fit);
      out.append(line.substr(0, cut));
      line.remove_prefix(cut);
      if (!line.empty()) out += L'\n';
    }
    if (cr) out += L'\r';
    if (end == text.size()) return out;
    out += L'\n';
    text.remove_prefix(end + 1);
  }
}

}  // namespace win32
