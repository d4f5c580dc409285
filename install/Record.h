// The install record and the install journal of a route: what they hold, and their text files, written and read back.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/Sha256.h"
#include "core/flow/Language.h"
#include "install/Checked.h"
#include "install/Pack.h"

namespace install {

inline constexpr int kRecordVersion = 2;
inline constexpr int kJournalVersion = 3;  // 2 named its kept folder by its path: still read, where it is the entry's

// The most a record and a journal are read. A record names its route three times (its key, its
// final path and the route as given), each at most 32,767 UTF-16 units, and a unit takes at most
// 9 bytes once escaped (a lone surrogate's three bytes as %XX): under 900,000 bytes with its
// other lines, so 1 MiB. A journal holds the key and a record's text escaped once more (a byte
// at most 3), under 3 MB: 4 MiB. Either is read at once and far short of what the machine holds.
inline constexpr std::size_t kRecordLimit = std::size_t{1} << 20;
inline constexpr std::size_t kJournalLimit = std::size_t{4} << 20;

struct Content {
  std::uint64_t size = 0;
  files::Digest sha256{};
  bool operator==(const Content&) const = default;
};

// One pack row as an install left it.
struct RowFiles {
  Content installed;            // the pack file this install put in place
  std::optional<Content> kept;  // what the file held before, in the store; nullopt: nothing was there
  bool operator==(const RowFiles&) const = default;
};

// The committed state of a route: written as the last step of an install,
// removed as the last step of an uninstall.
struct Record {
  std::string key;    // the route's upper-case final path: the entry it belongs to (any bytes but NUL)
  std::string path;   // the route's final path, as the system spells it
  std::string route;  // the route as the user gave it
  std::chrono::sys_seconds installedAt{};  // UTC, whole seconds, years 0000 to 9999
  std::string localDate;                   // the same moment's local date, YYYYMMDD
  flow::Language language = flow::Language::Spanish;  // Spanish or English, written "es" or "en"
  std::array<std::optional<RowFiles>, kPackFiles.size()> rows;  // nullopt: not installed by this record
  bool operator==(const Record&) const = default;
};

enum class JournalKind { Install, Uninstall };  // "install", "uninstall"

// The name of a folder of old contents set aside for the user, under the entry's kept folder: the
// local time it was made, with " (2)", " (3)"... where that name was taken. Only these parts are
// stored, so the folder is rebuilt from them and can be nowhere else.
struct KeptName {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // a real date and time, years 0000 to 9999
  std::uint32_t copy = 1;  // 1: the time alone; 2 and on: " (n)" after it
  std::string Text() const;  // "YYYY-MM-DD HH-MM-SS", or "YYYY-MM-DD HH-MM-SS (n)"
  bool operator==(const KeptName&) const = default;
};
// The name `text` spells exactly as Text() writes it, nullopt for anything else.
std::optional<KeptName> ParseKeptName(std::string_view text);

// A route file a run changes: from one content to another (nullopt: no file).
struct Change {
  std::size_t row = 0;
  std::optional<Content> before, after;
  bool operator==(const Change&) const = default;
};

// A stored content that the run copies out of the store for the user, to the
// row's file under the journal's kept folder.
struct Aside {
  std::size_t row = 0;
  Content content;
  bool operator==(const Aside&) const = default;
};

// The intent of a run in progress, written whole and flushed before the route
// changes: what each route file goes from and to, what is set aside, and the
// record the run commits (nullopt: none, the route uninstalled).
struct Journal {
  std::string key;
  JournalKind kind = JournalKind::Install;
  std::optional<KeptName> kept;  // where the asides go; nullopt when there are none
  std::vector<Change> changes;
  std::vector<Aside> asides;
  std::optional<std::string> record;  // the new record's text, as Write gives it
  bool operator==(const Journal&) const = default;
};

// The text file: UTF-8, one field a line, its name and its values apart by tabs,
// each line ended by LF, the last line "sha256" and the SHA-256 of every line
// before it. In a value, "%", control characters (C0, DEL, C1), U+2028, U+2029
// and every byte outside a well-formed UTF-8 sequence (the bytes of a lone
// surrogate among them) are written as %XX, so any key or route reads back exactly.
std::string Write(const Record& record);
std::string Write(const Journal& journal);

// store-damaged: the record or journal at `path` cannot be read, `why` for the log.
Problem Unreadable(std::string path, std::string why);

// The record or journal that `text` holds, or store-damaged when it is malformed (a bad
// line, a field missing or given twice, a row outside 0 to 3, a version not
// known, a checksum that is not the text's) or belongs to another route than
// `expectedKey` (compared byte for byte; empty: any route's): the problem's `detail` says what was
// wrong, for a log, and its path is the caller's to name. Line ends may be LF, CR LF or CR; the last
// line must have one, so a file cut short at a line end is refused too. A journal of version 2 is
// read only where the folder it names is `keptUnder` and a kept name in it, and nothing else.
Checked<Record> ReadRecord(std::string_view text, std::string_view expectedKey);
Checked<Journal> ReadJournal(std::string_view text, std::string_view expectedKey, std::string_view keptUnder);

}  // namespace install
