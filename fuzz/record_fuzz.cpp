// Fuzzes the install record's and journal's reader: any bytes, as they are and sealed with their
// own checksum, give a record (or journal) or a refusal with its reason, never a crash; what is
// read names no place but the pack's rows and a kept stamp, and is written back to a text that
// reads back the same, for its own key and for any.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/files/Sha256.h"
#include "install/Record.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view bytes) {
  std::fprintf(stderr, "record_fuzz: %s (input of %zu bytes)\n", what, bytes.size());
  std::abort();
}

// The text with the checksum line a writer would end it with.
std::string Sealed(std::string_view body) {
  std::string text(body);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text + "sha256\t" + files::ToHex(*files::Sha256::Of(text).value) + "\n";
}

template <class Read>
void Check(std::string_view text, Read read) {
  auto got = read(text, "");
  if (!got) {
    if (got.problem().detail.empty()) Fail("a refusal without its reason", text);
    return;
  }
  // Nothing read names a place: rows are the pack's, and a kept folder is a stamp alone.
  if constexpr (std::is_same_v<std::decay_t<decltype(*got)>, install::Journal>) {
    for (const install::Change& c : got->changes)
      if (c.row >= install::kPackFiles.size()) Fail("a change of a row past the pack's", text);
    for (const install::Aside& a : got->asides)
      if (a.row >= install::kPackFiles.size()) Fail("an aside of a row past the pack's", text);
    if (got->kept && got->kept->Text().find_first_not_of("0123456789- ()") != std::string::npos)
      Fail("a kept folder that is more than a stamp", text);
  }
  const std::string again = install::Write(*got);
  auto back = read(again, got->key);
  if (!back || !(*back == *got)) Fail("what was read does not read back the same once written", text);
  if (read(again, got->key + "x")) Fail("a text is taken for another route's", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string sealed = Sealed(text);
  for (std::string_view t : {text, std::string_view(sealed)}) {
    Check(t, [](std::string_view s, std::string_view key) { return install::ReadRecord(s, key); });
    Check(t, [](std::string_view s, std::string_view key) {
      return install::ReadJournal(s, key, "C:\\Store\\kept\\0123456789abcdef");
    });
  }
  return 0;
}
