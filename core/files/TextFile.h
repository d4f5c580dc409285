// Sequential reading of a text file by lines, opened and closed within one scope.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/Browsing.h"

namespace files {

// The file is read and decoded whole when it opens, so nothing stays open
// after Open returns; the lines are then handed out in file order. A file of more than `limit`
// bytes is not read (codes::kFileTooLarge).
class TextFile {
 public:
  static Result<TextFile> Open(Browsing& fs, const std::string& path, std::size_t limit);

  bool AtEnd() const { return next_ >= lines_.size(); }
  std::size_t LineCount() const { return lines_.size(); }
  std::size_t TextLength() const { return text_ ? text_->size() : 0; }  // bytes, decoded
  std::string_view ReadLine() { return lines_[next_++]; }  // only while !AtEnd()

 private:
  std::unique_ptr<std::string> text_;  // on the heap, so the views survive a move
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

}  // namespace files
