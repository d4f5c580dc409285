// Fuzzes the SHA256SUMS parser: any bytes give a table or a refusal at a real line,
// never a crash, and neither CR LF line ends nor upper-case letters change the outcome.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/Text.h"
#include "core/files/Ascii.h"
#include "install/Sums.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view bytes) {
  std::fprintf(stderr, "sums_fuzz: %s (input of %zu bytes)\n", what, bytes.size());
  std::abort();
}

bool SameOutcome(const install::ParsedSums& a, const install::ParsedSums& b) {
  if (a.refusal.has_value() != b.refusal.has_value()) return false;
  if (a.refusal) return a.refusal->line == b.refusal->line && a.refusal->problem == b.refusal->problem;
  return a.sums.Size() == b.sums.Size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  install::ParsedSums parsed = install::ParseSums(text);
  if (parsed.refusal) {
    std::size_t lines = files::SplitLines(text).size();
    if (parsed.refusal->line < 1 || parsed.refusal->line > lines) Fail("a refusal names no line of the text", text);
    if (parsed.sums.Size() != 0) Fail("a refused file still lists digests", text);
  }

  if (text.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (!SameOutcome(parsed, install::ParseSums(crlf))) Fail("CR LF line ends change the outcome", text);
  }

  if (!SameOutcome(parsed, install::ParseSums(files::ascii::Upper(std::string(text))))) Fail("upper-case letters change the outcome", text);
  return 0;
}
