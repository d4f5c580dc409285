// The install record and the install journal of a route: what they hold, and their text files, written and read back.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/Sha256.h"
#include "install/Pack.h"

namespace install {

inline constexpr int kRecordVersion = 1;
inline constexpr int kJournalVersion = 1;

// The name of the file, in the route's entry folder, that holds the old content
// of a pack row's destination: "kept-0" ... "kept-3". It depends on the row alone.
std::string KeptName(std::size_t row);

struct Content {
  std::uint64_t size = 0;
  files::Digest sha256{};
  bool operator==(const Content&) const = default;
};

// One pack row as an install changes it.
struct RowFiles {
  Content installed;              // the pack file this install puts in place
  std::optional<Content> kept;    // the file it replaces, kept as KeptName(row); nullopt: none was there
  bool operator==(const RowFiles&) const = default;
};

enum class RecordLanguage { Spanish, English };  // "es", "en"

// Written once an install is complete; uninstall reads it to give the old files back.
struct Record {
  std::string key;    // the route's upper-case final path: the entry it belongs to (any bytes but NUL)
  std::string route;  // the route as the user gave it
  std::chrono::sys_seconds installedAt{};  // UTC, whole seconds, years 0000 to 9999
  RecordLanguage language = RecordLanguage::Spanish;
  std::array<std::optional<RowFiles>, kPackFiles.size()> rows;  // nullopt: not installed by this record
  bool operator==(const Record&) const = default;
};

// Written and flushed before the first file is put in place, removed once the
// record is written: what an interrupted install must undo.
struct Journal {
  std::string key;
  std::array<RowFiles, kPackFiles.size()> rows;
  bool operator==(const Journal&) const = default;
};

// The text file: UTF-8, one field a line, its name and its values apart by tabs,
// each line ended by LF. In a value, "%", control characters (C0, DEL, C1),
// U+2028, U+2029 and every byte outside a well-formed UTF-8 sequence (the bytes
// of a lone surrogate among them) are written as %XX, so any key or route
// reads back exactly.
std::string Write(const Record& record);
std::string Write(const Journal& journal);

// The record or journal that `text` holds, nullopt when it is malformed (a bad
// line, a field missing or given twice, a row outside 0 to 3, a version not
// known) or belongs to another route than `expectedKey` (compared byte for
// byte). On nullopt, `why` (when given) says what was wrong, for a log.
// Line ends may be LF, CR LF or CR; the last line must have one, so a file cut
// short at a line end is refused too.
std::optional<Record> ReadRecord(std::string_view text, std::string_view expectedKey, std::string* why);
std::optional<Journal> ReadJournal(std::string_view text, std::string_view expectedKey, std::string* why);

}  // namespace install
