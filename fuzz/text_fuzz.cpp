// Fuzzes the licence reading path: any bytes decode to valid UTF-8 and split into
// lines that, each followed by CR LF, give back the text with its line ends made CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/Text.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view bytes) {
  std::fprintf(stderr, "text_fuzz: %s (input of %zu bytes)\n", what, bytes.size());
  std::abort();
}

// The reference, written apart from SplitLines: every CR LF, LF or CR becomes
// CR LF, and a text that does not end with a line end gets one.
std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && !(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0))
    out += "\r\n";
  return out;
}

// A plain well-formedness check: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = files::DecodeText(
      bytes, [](const std::string& b) { return files::Windows1252ToUtf8(b); });
  if (!IsValidUtf8(text)) Fail("decoded text is not valid UTF-8", bytes);

  auto lines = files::SplitLines(text);
  if (text.empty() != lines.empty()) Fail("an empty text must give no line, and only it", bytes);
  std::string joined;
  for (std::string_view line : lines) {
    if (line.find_first_of("\r\n") != std::string_view::npos) Fail("a line holds a line end", bytes);
    joined.append(line);
    joined += "\r\n";
  }
  if (joined != NormaliseLineEnds(text)) Fail("lines joined by CR LF differ from the text", bytes);
  return 0;
}
