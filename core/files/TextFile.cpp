// Opens a text file through file services and splits it into lines.
#include "core/files/TextFile.h"

#include "core/files/Text.h"

namespace files {

Result<TextFile> TextFile::Open(Browsing& fs, const std::string& path, std::size_t limit) {
  Result<std::string> bytes = fs.ReadBytes(path, limit);
  if (!bytes.ok()) return Result<TextFile>::Fail(bytes.error);
  Result<TextFile> result;
  result.value.emplace();
  TextFile& file = *result.value;
  file.text_ = std::make_unique<std::string>(
      DecodeText(*bytes.value, [&](const std::string& b) { return fs.AnsiToUtf8(b); }));
  file.lines_ = SplitLines(*file.text_);
  return result;
}

}  // namespace files
