// The two files an unattended run writes: the log, line by line, and the result, whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "core/files/FileOperations.h"
#include "core/files/FileServices.h"
#include "core/win32/Handles.h"

namespace win32 {

// An open log, UTF-8 without a byte order mark. Others may read it while it is written.
class LogFile {
 public:
  LogFile(UniqueHandle file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
  LogFile(LogFile&&) = default;
  LogFile& operator=(LogFile&&) = default;

  // Writes one finished line (logline::LogLine) at once and flushes it, so a
  // run that is killed keeps its log up to that line.
  files::Status Append(std::string_view line);
  // The file's full path, for the run's messages and the result file.
  const std::string& Path() const { return path_; }

 private:
  UniqueHandle file_;
  std::string path_;
};

// Whether CreateLog could open the named file, asked before anything is written: a file already
// there is opened for writing and left exactly as it was; a new one is tried at the name and
// removed. A link at the name (a reparse point, a second hard link, a name that leads to
// another) is refused with files::codes::kLinkRefused and left as it is, its target untouched.
files::Status CheckLog(const std::string& path);
// Creates the named file, or empties it if it is a plain file of its own; never through a link.
files::Result<LogFile> CreateLog(const std::string& path);
// A new "Setup Log YYYY-MM-DD #NNN.txt" in the temporary folder, with today's local date and the
// first number from 001 that no file (or link) has yet; past #999, a random number in hex, which no
// one can take in advance.
files::Result<LogFile> CreateDefaultLog();

// Whether WriteResultFile can put a file there, asked before anything is
// installed; leaves nothing behind and does not touch a file already there. A link at the name
// is refused as for the log.
files::Status CheckResultFile(const std::string& path);
// Writes the text to a hidden temporary file beside `path`, flushes it and
// moves it over `path` (a plain file, or a free name: never a link): the file is the old one or
// the new one, whole. The temporary file is removed on any failure.
files::Status WriteResultFile(const std::string& path, std::string_view text,
                              files::FolderRights rights = files::FolderRights::Inherited);

}  // namespace win32
