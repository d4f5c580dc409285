// Writing the install record and journal as text, and reading them back, refusing a file at its first bad line.
#include "install/Record.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Digits.h"
#include "core/files/Hex.h"
#include "core/files/Text.h"
#include "core/files/Utf8.h"

namespace install {

namespace {

// Turns Record and Journal values into lines of tab-separated fields and back. Write puts out a
// header with format and version, a line per field and, through Sealed, a closing checksum. For
// reading, Lines checks header, checksum and characters and splits the fields, ParseRecord or
// ParseJournal takes each line by its name with a Reader, and ForKey compares the route key. The
// first refusal ends the reading, and its reason passes through one `problem` string up to
// Unreadable. Keys, paths and nested text go through Escape and Unescape, so no value holds a raw
// tab or line end.
constexpr std::string_view kRecordFormat = "setup-record";
constexpr std::string_view kJournalFormat = "setup-journal";
constexpr std::size_t kRows = kPackFiles.size();

// ---- values as text ----

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// C1 controls, U+2028 and U+2029: characters that some editors break a line at.
bool BreaksALine(std::string_view sequence) {
  // Expects one well-formed UTF-8 sequence. U+0085 is C2 85 and counts; U+00A0 is C2 A0, past the
  // C1 range, and does not.
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 2) return at(0) == 0xC2 && at(1) < 0xA0;
  if (sequence.size() == 3) return at(0) == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9);
  return false;
}

// Keeps readable text as it is and writes other bytes as "%XX". "%" is escaped too, or Unescape
// could not tell it from an escape: "A%", a tab and "B" become "A%25%09B".
std::string Escape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    files::utf8::Sequence next = files::utf8::Next(bytes, files::utf8::Form::Strict);
    auto lead = static_cast<unsigned char>(bytes.front());
    bool plain = next.valid && lead != '%' && !IsControlByte(lead) && !BreaksALine(bytes.substr(0, next.length));
    // An ill-formed sequence is escaped a byte at a time: the next byte may start a good one.
    std::size_t take = next.valid ? next.length : 1;
    if (plain) {
      out.append(bytes.substr(0, take));
    } else {
      // A sequence that breaks a line is escaped whole, byte by byte: U+2028 becomes "%E2%80%A8".
      for (std::size_t i = 0; i < take; ++i) {
        out += '%';
        files::AppendHex(out, static_cast<unsigned char>(bytes[i]), 2, files::HexCase::Upper);
      }
    }
    bytes.remove_prefix(take);
  }
  return out;
}

// Every "%" must start two hex digits (either case); nullopt when one does not.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The count includes the "%" itself. In "ab%4" two characters are left at i = 2, one short of
    // an escape, so the text is refused.
    if (text.size() - i < 3) return std::nullopt;
    int byte = files::HexByte(text[i + 1], text[i + 2]);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
    // Skips the two digits; the loop's own step passes the "%".
    i += 2;
  }
  return out;
}

// Decimal digits, no sign, no leading zero, no more than fits.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  // Each number has one spelling: "0" is read, "007" and an empty text are not.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since the unsigned product would wrap silently. After
    // 1844674407370955161 a digit 5 still fits, giving exactly UINT64_MAX, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string TimeText(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  // Splits the time into a calendar day and the seconds since its midnight. 3661 seconds give 3661
  // / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1, so "01:01:01". ParseTime reads the same layout
  // back.
  sys_days day = floor<days>(time);
  year_month_day date(day);
  long long second = (time - day).count();
  using files::Padded;
  return Padded(static_cast<std::uint64_t>(static_cast<int>(date.year())), 4) + "-" +
         Padded(static_cast<unsigned>(date.month()), 2) + "-" + Padded(static_cast<unsigned>(date.day()), 2) +
         "T" + Padded(static_cast<std::uint64_t>(second / 3600), 2) + ":" +
         Padded(static_cast<std::uint64_t>(second / 60 % 60), 2) + ":" +
         Padded(static_cast<std::uint64_t>(second % 60), 2) + "Z";
}

// The year, month, day, hour, minute and second of `text` laid out as `pattern` is ("0" a digit,
// any other character itself, the numbers where "0000-00-00T00:00:00" has them): a real date and
// time of day (no leap second); nullopt otherwise.
std::optional<std::array<int, 6>> DateAndTime(std::string_view text, std::string_view pattern) {
  using namespace std::chrono;
  // Equal length comes first: the loop and the fixed offsets below index both texts without
  // further checks.
  if (text.size() != pattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    // A "0" in the pattern asks for a digit, anything else for that very character. The separators
    // are thus the caller's choice, and ParseTime and ParseKeptName share this function.
    if (pattern[i] == '0' ? !digit : text[i] != pattern[i]) return std::nullopt;
  }
  // Needs no checks of its own, since the loop above has proved that these places hold digits.
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::array<int, 6> f{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  // The shape alone would let through 2023-02-30 or month 13; ok() refuses dates that are not in
  // the calendar.
  if (!year_month_day{year{f[0]}, month{static_cast<unsigned>(f[1])}, day{static_cast<unsigned>(f[2])}}.ok() ||
      f[3] > 23 || f[4] > 59 || f[5] > 59)
    return std::nullopt;
  return f;
}

// "YYYY-MM-DDTHH:MM:SSZ".
std::optional<std::chrono::sys_seconds> ParseTime(std::string_view text) {
  using namespace std::chrono;
  std::optional<std::array<int, 6>> f = DateAndTime(text, "0000-00-00T00:00:00Z");
  if (!f) return std::nullopt;
  return sys_days(year_month_day{year{(*f)[0]}, month{static_cast<unsigned>((*f)[1])}, day{static_cast<unsigned>((*f)[2])}}) +
         hours((*f)[3]) + minutes((*f)[4]) + seconds((*f)[5]);
}

// Takes one field for "none" and two for a content. Reader::ContentOrNone counts the same way, so
// both must change together.
std::string ContentText(const std::optional<Content>& content) {
  if (!content) return "none";
  return std::to_string(content->size) + "\t" + files::ToHex(content->sha256);
}

// A row without files is written as "absent" and not left out, because ParseRecord refuses a
// record in which a row is missing.
std::string RowLine(std::size_t row, const std::optional<RowFiles>& files) {
  std::string line = "row\t" + std::to_string(row);
  if (!files) return line + "\tabsent\n";
  return line + "\tinstalled\t" + ContentText(files->installed) + "\tkept\t" + ContentText(files->kept) + "\n";
}

// The checksum line that ends every file: the SHA-256 of the lines before it,
// each ended by LF, so that a file an editor saved again with other line ends still reads.
std::string Sealed(const std::string& text) {
  // Must be the last step of writing: Lines takes the last line as the checksum and hashes
  // everything before it.
  files::Result<files::Digest> digest = files::Sha256::Of(text);
  return text + "sha256\t" + (digest.ok() ? files::ToHex(*digest.value) : std::string()) + "\n";
}

// ---- reading ----

std::vector<std::string_view> SplitFields(std::string_view line) {
  // Returns at least one field, even for an empty line, so callers may read the first without a
  // check. Empty fields are kept: "key" and a tab give "key" and "". The fields are views into the
  // line, not copies.
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Escapes what it quotes, so that a damaged value cannot break up the reason it is shown in.
std::string Quoted(std::string_view bytes) { return "\"" + Escape(bytes) + "\""; }

using Values = std::vector<std::string_view>;

// A file's lines past its header and checksum, each as its name and values.
struct Line {
  std::size_t number;  // 1-based, for the reason
  // `name` and `values` are views into the text being read, which must outlive the Line.
  std::string_view name;
  Values values;
};

// The lines of a well-formed, intact file of that format in one of `versions`, which `version`
// receives; the reason otherwise.
std::optional<std::vector<Line>> Lines(std::string_view text, std::string_view format,
                                       std::initializer_list<int> versions, int& version, std::string& problem) {
  text = files::ascii::WithoutByteOrderMark(text);
  if (text.empty()) {
    problem = "the file is empty";
    return std::nullopt;
  }
  // Each line is written with its end, so a last line without one shows a file that was not fully
  // written, before the checksum is even looked at.
  if (text.back() != '\n' && text.back() != '\r') {
    problem = "the last line has no line end: the file is cut short";
    return std::nullopt;
  }
  std::vector<std::string_view> lines = files::SplitLines(text);
  // Takes a zero-based index and reports it one-based. It returns nullopt so that a refusal is a
  // single return statement.
  auto at = [&](std::size_t i, std::string what) {
    problem = "line " + std::to_string(i + 1) + ": " + std::move(what);
    return std::nullopt;
  };
  Values header = SplitFields(lines[0]);
  if (header[0] != format) return at(0, "not a " + std::string(format) + " file");
  std::optional<std::uint64_t> known = header.size() == 2 ? ParseNumber(header[1]) : std::nullopt;
  if (!known) return at(0, "the version is not a number");
  if (std::find(versions.begin(), versions.end(), *known) == versions.end())
    return at(0, "version " + std::to_string(*known) + " is not known");
  // Set only once the version is known to be one the caller accepts; ParseJournal chooses its
  // field names by it.
  version = static_cast<int>(*known);

  const std::size_t last = lines.size() - 1;
  Values seal = SplitFields(lines[last]);
  std::optional<files::Digest> sum =
      seal.size() == 2 && seal[0] == "sha256" ? files::DigestFromHex(seal[1]) : std::nullopt;
  // With `last` at 0 the only line would have to be header and checksum at once, so it is refused
  // as cut short.
  if (last == 0 || !sum) return at(last, "the file does not end with its checksum: it is cut short");
  std::string body;
  // Joins the lines with LF whatever ends the file has, which matches the text that Sealed hashed.
  // A file saved again with CR LF gives the same digest.
  for (std::size_t i = 0; i < last; ++i) (body += lines[i]) += '\n';
  files::Result<files::Digest> digest = files::Sha256::Of(body);
  if (!digest.ok() || *digest.value != *sum) return at(last, "the checksum is not the file's: it was changed");

  std::vector<Line> out;
  for (std::size_t i = 1; i < last; ++i) {
    // A matching checksum does not prove that the lines are well formed, so they are still
    // checked. The tab is exempt as the separator; Write never leaves other control bytes in
    // escaped text.
    for (char c : lines[i])
      if (c != '\t' && IsControlByte(static_cast<unsigned char>(c))) return at(i, "a control character not escaped");
    if (lines[i].empty()) return at(i, "a blank line");
    Values fields = SplitFields(lines[i]);
    out.push_back(Line{i + 1, fields[0], Values(fields.begin() + 1, fields.end())});
  }
  return out;
}

// Reads the fields of one file, refusing it at its first bad line.
class Reader {
 public:
  explicit Reader(std::string& problem) : problem_(problem) {}

  // Returns false in every case, so a caller can record the reason and refuse in one expression.
  bool Fail(const Line& line, std::string what) {
    problem_ = "line " + std::to_string(line.number) + ": " + std::move(what);
    return false;
  }

  // The field being set already is what marks a repeat, so it must be called before the field is
  // assigned. After it returns true, the line has exactly `values` values and they can be indexed.
  template <class T>
  bool Once(const Line& line, const std::optional<T>& field, std::size_t values = 1) {
    if (field) return Fail(line, Quoted(line.name) + " is given twice");
    if (line.values.size() != values)
      return Fail(line, Quoted(line.name) + (values == 1 ? " takes one value" : " takes " + std::to_string(values) + " values"));
    return true;
  }

  bool Text(const Line& line, std::optional<std::string>& field, const char* what) {
    if (!Once(line, field)) return false;
    return Unescaped(line, line.values[0], field, what);
  }

  // Checks the text after unescaping, since "%00" would otherwise bring in a NUL unseen. `what`
  // carries its article for the reason, as in "a path that is empty". The field is assigned only
  // when all checks pass.
  bool Unescaped(const Line& line, std::string_view value, std::optional<std::string>& field, const char* what) {
    std::optional<std::string> text = Unescape(value);
    if (!text) return Fail(line, "a \"%\" that does not start two hex digits");
    if (text->empty()) return Fail(line, std::string(what) + " that is empty");
    if (text->find('\0') != std::string::npos) return Fail(line, std::string(what) + " that holds NUL");
    field = std::move(text);
    return true;
  }

  // SIZE SHA-256 at values[at], values[at + 1], or "none" at values[at] where `none` allows it.
  bool ContentAt(const Line& line, std::size_t at, std::optional<Content>& content) {
    // The caller must have made sure that values[at + 1] exists: ContentOrNone tests it, and the
    // row and aside branches check the number of values first.
    std::optional<std::uint64_t> size = ParseNumber(line.values[at]);
    if (!size) return Fail(line, "the size " + Quoted(line.values[at]) + " is not a number");
    std::optional<files::Digest> digest = files::DigestFromHex(line.values[at + 1]);
    if (!digest) return Fail(line, "the SHA-256 " + Quoted(line.values[at + 1]) + " is not 64 hex digits");
    content = Content{*size, *digest};
    return true;
  }

  // A content, or "none": how many values it took, 0 when refused.
  std::size_t ContentOrNone(const Line& line, std::size_t at, std::optional<Content>& content) {
    if (at < line.values.size() && line.values[at] == "none") {
      content.reset();
      return 1;
    }
    // A content needs two values; this also refuses a line that ends before the content starts.
    if (at + 1 >= line.values.size()) {
      Fail(line, "a content is \"SIZE SHA-256\" or \"none\"");
      return 0;
    }
    // A 0 means that the reason is already recorded, so callers stop without calling Fail again.
    return ContentAt(line, at, content) ? 2 : 0;
  }

  std::optional<std::size_t> Row(const Line& line) {
    if (line.values.empty()) {
      Fail(line, "a row without its number");
      return std::nullopt;
    }
    std::optional<std::uint64_t> row = ParseNumber(line.values[0]);
    if (!row) {
      Fail(line, "the row " + Quoted(line.values[0]) + " is not a number");
      return std::nullopt;
    }
    // The bound lets callers index arrays of kRows with the result. With four pack files, rows 0
    // to 3 pass and "4" is refused.
    if (*row >= kRows) {
      Fail(line, "row " + std::to_string(*row) + " is not 0 to " + std::to_string(kRows - 1));
      return std::nullopt;
    }
    return static_cast<std::size_t>(*row);
  }

 private:
  std::string& problem_;
};

// Collects the fields in optionals, so that a repeated or a missing one can be told, and fills the
// Record only when all are there. The lines may come in any order.
std::optional<Record> ParseRecord(std::string_view text, std::string& problem) {
  int version = 0;
  std::optional<std::vector<Line>> lines = Lines(text, kRecordFormat, {kRecordVersion}, version, problem);
  if (!lines) return std::nullopt;
  Reader read(problem);
  std::optional<std::string> key, path, route, date;
  std::optional<std::chrono::sys_seconds> time;
  std::optional<flow::Language> language;
  // The outer optional tells whether the row was given at all, the inner one whether it has files.
  std::array<std::optional<std::optional<RowFiles>>, kRows> rows;  // inner nullopt: "absent"
  for (const Line& line : *lines) {
    bool ok = true;
    if (line.name == "key") ok = read.Text(line, key, "a key");
    else if (line.name == "path") ok = read.Text(line, path, "a path");
    else if (line.name == "route") ok = read.Text(line, route, "a route");
    else if (line.name == "time") {
      ok = read.Once(line, time);
      // A failed parse leaves `time` empty again, but the refusal ends the reading at this line
      // anyway.
      if (ok && !(time = ParseTime(line.values[0])))
        ok = read.Fail(line, "the time " + Quoted(line.values[0]) + " is not YYYY-MM-DDTHH:MM:SSZ");
    } else if (line.name == "date") {
      ok = read.Once(line, date);
      if (ok) {
        std::string_view d = line.values[0];
        bool digits = d.size() == 8 && d.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits) date = std::string(d);
        else ok = read.Fail(line, "the date " + Quoted(d) + " is not YYYYMMDD");
      }
    } else if (line.name == "language") {
      ok = read.Once(line, language);
      if (ok) {
        // Exactly as written: "es" or "en".
        for (flow::Language known : {flow::Language::Spanish, flow::Language::English})
          if (line.values[0] == flow::LanguageName(known)) language = known;
        if (!language) ok = read.Fail(line, "the language " + Quoted(line.values[0]) + " is neither \"es\" nor \"en\"");
      }
    } else if (line.name == "row") {
      std::optional<std::size_t> row = read.Row(line);
      ok = row.has_value();
      if (ok && rows[*row]) ok = read.Fail(line, "row " + std::to_string(*row) + " is given twice");
      if (ok) {
        const Values& v = line.values;
        if (v.size() == 2 && v[1] == "absent") {
          // emplace builds an engaged outer optional around an empty inner one. Assigning
          // std::nullopt would clear the outer one, and the row would count as missing.
          rows[*row].emplace(std::nullopt);
        } else if (((v.size() == 6 && v[5] == "none") || v.size() == 7) && v[1] == "installed" && v[4] == "kept") {
          std::optional<Content> installed, kept;
          ok = read.ContentAt(line, 2, installed);
          std::size_t took = ok ? read.ContentOrNone(line, 5, kept) : 0;
          // The kept content must use up what follows the first five values. Six values leave one
          // for "none", seven leave two for a size and digest; "none" followed by something more
          // takes 1 of 2 and is refused.
          ok = took != 0 && (took == v.size() - 5 || read.Fail(line, "a row has a value too many"));
          if (ok) rows[*row].emplace(RowFiles{*installed, kept});
        } else {
          ok = read.Fail(line, "a row is \"row N installed SIZE SHA-256 kept none|SIZE SHA-256\" or \"row N absent\"");
        }
      }
    } else {
      // Unknown names refuse the file instead of being skipped, so a new field needs a new version
      // number.
      ok = read.Fail(line, "unknown field " + Quoted(line.name));
    }
    if (!ok) return std::nullopt;
  }
  // A missing field belongs to no line, so this reason carries no line number.
  auto missing = [&](const char* name) {
    problem = "the field \"" + std::string(name) + "\" is missing";
    return std::nullopt;
  };
  if (!key) return missing("key");
  if (!path) return missing("path");
  if (!route) return missing("route");
  if (!time) return missing("time");
  if (!date) return missing("date");
  if (!language) return missing("language");
  Record record;
  record.key = std::move(*key);
  record.path = std::move(*path);
  record.route = std::move(*route);
  record.installedAt = *time;
  record.localDate = std::move(*date);
  record.language = *language;
  // Every row must have had its line, if only as "absent"; the dereference then copies the inner
  // optional.
  for (std::size_t row = 0; row < kRows; ++row) {
    if (!rows[row]) {
      problem = "row " + std::to_string(row) + " is missing";
      return std::nullopt;
    }
    record.rows[row] = *rows[row];
  }
  return record;
}

std::optional<Journal> ParseJournal(std::string_view text, std::string_view keptUnder, std::string& problem) {
  int version = 0;
  // Version 2 is still read beside the version that Write puts out. The two differ in how the kept
  // folder is given: "folder" with a path in version 2, "kept" with a bare name from 3 on.
  std::optional<std::vector<Line>> lines = Lines(text, kJournalFormat, {2, kJournalVersion}, version, problem);
  if (!lines) return std::nullopt;
  Reader read(problem);
  std::optional<std::string> key, record, folder;
  std::optional<KeptName> kept;
  std::optional<JournalKind> kind;
  // A flag of its own, because "none" is a valid answer that leaves `record` empty and would look
  // like a missing line.
  bool recordGiven = false;
  Journal journal;
  std::array<bool, kRows> changed{};
  for (const Line& line : *lines) {
    bool ok = true;
    const Values& v = line.values;
    if (line.name == "key") {
      ok = read.Text(line, key, "a key");
    } else if (line.name == "kind") {
      ok = read.Once(line, kind);
      if (ok) {
        if (v[0] == "install") kind = JournalKind::Install;
        else if (v[0] == "uninstall") kind = JournalKind::Uninstall;
        else ok = read.Fail(line, "the kind " + Quoted(v[0]) + " is neither \"install\" nor \"uninstall\"");
      }
    } else if (line.name == "record") {
      if (recordGiven) ok = read.Fail(line, "\"record\" is given twice");
      else if (v.size() == 1 && v[0] == "none") recordGiven = true;
      else if (v.size() == 2 && v[0] == "text") ok = recordGiven = read.Unescaped(line, v[1], record, "a record");
      else ok = read.Fail(line, "the record is \"none\" or \"text\" and the record's text");
    } else if (line.name == "change") {
      std::optional<std::size_t> row = read.Row(line);
      ok = row.has_value();
      if (ok && changed[*row]) ok = read.Fail(line, "row " + std::to_string(*row) + " changes twice");
      Change change;
      std::size_t took = 0;
      if (ok) {
        change.row = *row;
        // Marked as soon as the number is read, so a second change of the same row is refused.
        changed[*row] = true;
        ok = (took = read.ContentOrNone(line, 1, change.before)) != 0;
      }
      if (ok) {
        // The second content starts where the first ended. For "change 2 none SIZE SHA-256" the
        // first takes 1, the second starts at value 2 and takes 2, and 1 + 1 + 2 matches the four
        // values.
        std::size_t more = read.ContentOrNone(line, 1 + took, change.after);
        ok = more != 0;
        if (ok && 1 + took + more != v.size()) ok = read.Fail(line, "a change is \"change N BEFORE AFTER\"");
      }
      if (ok) journal.changes.push_back(std::move(change));
    } else if (line.name == "kept" && version >= 3) {
      ok = read.Once(line, kept);
      if (ok && !(kept = ParseKeptName(v[0])))
        ok = read.Fail(line, "the kept folder " + Quoted(v[0]) + " is not YYYY-MM-DD HH-MM-SS, or that and \" (N)\"");
    } else if (line.name == "folder" && version == 2) {
      // Its path, taken only where it is the entry's kept folder and a kept name in it.
      ok = read.Text(line, folder, "a folder");
      // Splits at the last backslash: the part before it must equal `keptUnder` byte for byte, and
      // the part after it must be a kept name. Only the name is taken over, so a path elsewhere
      // never gets into the Journal.
      const std::size_t slash = ok ? folder->rfind('\\') : std::string::npos;
      if (slash != std::string::npos && std::string_view(*folder).substr(0, slash) == keptUnder)
        kept = ParseKeptName(std::string_view(*folder).substr(slash + 1));
      if (ok && !kept) ok = read.Fail(line, "the folder " + Quoted(*folder) + " is not a kept folder of this entry's");
    } else if (line.name == "aside") {
      std::optional<std::size_t> row = read.Row(line);
      ok = row.has_value();
      // An aside is always a real content, so "none" is not accepted here and the count is fixed
      // at three.
      if (ok && v.size() != 3) ok = read.Fail(line, "an aside is \"aside N SIZE SHA-256\"");
      std::optional<Content> content;
      if (ok) ok = read.ContentAt(line, 1, content);
      if (ok) journal.asides.push_back(Aside{*row, *content});
    } else {
      ok = read.Fail(line, "unknown field " + Quoted(line.name));
    }
    if (!ok) return std::nullopt;
  }
  if (!key) {
    problem = "the field \"key\" is missing";
    return std::nullopt;
  }
  if (!kind || !recordGiven) {
    problem = std::string("the field \"") + (kind ? "record" : "kind") + "\" is missing";
    return std::nullopt;
  }
  // Asides are contents moved to the kept folder, so they mean nothing without its name. A journal
  // without asides may do without it. The reason names the field as the file's own version spells
  // it.
  if (!journal.asides.empty() && !kept) {
    problem = std::string("the field \"") + (version == 2 ? "folder" : "kept") + "\" is missing";
    return std::nullopt;
  }
  journal.key = std::move(*key);
  journal.kind = *kind;
  journal.kept = kept;
  // Stays empty for "record none"; otherwise it holds the record's whole text, unescaped but not
  // parsed here.
  journal.record = std::move(record);
  return journal;
}

// Hands a failed read through with its reason untouched. An empty `expectedKey` skips the
// comparison, for callers that do not know the key beforehand.
template <class T>
std::optional<T> ForKey(std::optional<T> read, const char* what, std::string_view expectedKey,
                        std::string& problem) {
  if (read && !expectedKey.empty() && read->key != expectedKey) {
    problem = std::string("the ") + what + " is for the route key " + Quoted(read->key) + ", not " +
              Quoted(expectedKey);
    return std::nullopt;
  }
  return read;
}

}  // namespace

// The inverse of ParseKeptName. Times are written with hyphens, as Windows file names cannot hold
// a colon.
std::string KeptName::Text() const {
  using files::Padded;
  auto two = [](int n) { return Padded(static_cast<std::uint64_t>(n), 2); };
  std::string text = Padded(static_cast<std::uint64_t>(year), 4) + "-" + two(month) + "-" + two(day) + " " +
                     two(hour) + "-" + two(minute) + "-" + two(second);
  // The first copy has no suffix; copy 2 gives "2024-01-31 10-20-30 (2)".
  return copy > 1 ? text + " (" + std::to_string(copy) + ")" : text;
}

// "YYYY-MM-DD HH-MM-SS", then " (N)" for N from 2 with no zero before it.
std::optional<KeptName> ParseKeptName(std::string_view text) {
  static constexpr std::string_view kPattern = "0000-00-00 00-00-00";
  // A text shorter than the pattern comes out of substr shortened and fails the length test, so
  // the substr at that offset further down cannot throw.
  std::optional<std::array<int, 6>> f = DateAndTime(text.substr(0, kPattern.size()), kPattern);
  if (!f) return std::nullopt;
  KeptName name{(*f)[0], (*f)[1], (*f)[2], (*f)[3], (*f)[4], (*f)[5], 1};
  std::string_view rest = text.substr(kPattern.size());
  if (rest.empty()) return name;
  if (rest.size() < 4 || rest.substr(0, 2) != " (" || rest.back() != ')') return std::nullopt;
  // Drops " (" and ")", three characters in all: " (12)" has five and leaves "12".
  std::optional<std::uint64_t> copy = ParseNumber(rest.substr(2, rest.size() - 3));
  // " (1)" is refused because Text never writes it, so every name has just one spelling. The upper
  // bound keeps the cast to 32 bits exact.
  if (!copy || *copy < 2 || *copy > UINT32_MAX) return std::nullopt;
  name.copy = static_cast<std::uint32_t>(*copy);
  return name;
}

// Writes every field that ParseRecord requires. `localDate` goes out unescaped and must be eight
// digits, or the record cannot be read back.
std::string Write(const Record& record) {
  std::string text = std::string(kRecordFormat) + "\t" + std::to_string(kRecordVersion) + "\n";
  text += "key\t" + Escape(record.key) + "\n";
  text += "path\t" + Escape(record.path) + "\n";
  text += "route\t" + Escape(record.route) + "\n";
  text += "time\t" + TimeText(record.installedAt) + "\n";
  text += "date\t" + record.localDate + "\n";
  text += std::string("language\t") + flow::LanguageName(record.language) + "\n";
  for (std::size_t row = 0; row < kRows; ++row) text += RowLine(row, record.rows[row]);
  return Sealed(text);
}

// Uses the field names of kJournalVersion only; a journal read as version 2 is thus written again
// in the current form.
std::string Write(const Journal& journal) {
  std::string text = std::string(kJournalFormat) + "\t" + std::to_string(kJournalVersion) + "\n";
  text += "key\t" + Escape(journal.key) + "\n";
  text += std::string("kind\t") + (journal.kind == JournalKind::Install ? "install" : "uninstall") + "\n";
  if (journal.kept) text += "kept\t" + journal.kept->Text() + "\n";
  for (const Change& c : journal.changes)
    text += "change\t" + std::to_string(c.row) + "\t" + ContentText(c.before) + "\t" + ContentText(c.after) + "\n";
  for (const Aside& a : journal.asides) text += "aside\t" + std::to_string(a.row) + "\t" + ContentText(a.content) + "\n";
  // The record's whole text becomes one field: its tabs turn into "%09", its line ends into "%0A"
  // and its own "%" into "%25", so one Unescape restores it with its checksum intact.
  text += journal.record ? "record\ttext\t" + Escape(*journal.record) + "\n" : std::string("record\tnone\n");
  return Sealed(text);
}

// Both readers pass an empty path, as they see only the text; whoever knows the file can fill it
// in.
Problem Unreadable(std::string path, std::string why) {
  Problem p = Simple(Code::StoreDamaged, std::move(path));
  p.detail = std::move(why);
  p.store.recordOrJournal = true;
  return p;
}

Checked<Record> ReadRecord(std::string_view text, std::string_view expectedKey) {
  std::string why;
  std::optional<Record> record = ForKey(ParseRecord(text, why), "record", expectedKey, why);
  if (!record) return Unreadable({}, std::move(why));
  return std::move(*record);
}

// `keptUnder` matters only for version 2 journals, whose kept folder is given as a path. `why` is
// written by the parser or by ForKey and becomes the problem's detail.
Checked<Journal> ReadJournal(std::string_view text, std::string_view expectedKey, std::string_view keptUnder) {
  std::string why;
  std::optional<Journal> journal = ForKey(ParseJournal(text, keptUnder, why), "journal", expectedKey, why);
  if (!journal) return Unreadable({}, std::move(why));
  return std::move(*journal);
}

}  // namespace install
