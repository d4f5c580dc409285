// Writing the install record and journal as text, and reading them back, refusing a file at its first bad line.
#include "install/Record.h"

#include "core/files/Digits.h"

#include <algorithm>
#include <vector>

#include "core/files/Text.h"

namespace install {

namespace {

constexpr std::string_view kRecordFormat = "setup-record";
constexpr std::string_view kJournalFormat = "setup-journal";
constexpr std::size_t kRows = kPackFiles.size();

// ---- values as text ----

// The length of the well-formed UTF-8 sequence that `s` starts with, 0 when it
// starts with none: shortest forms only, no surrogate, nothing past U+10FFFF.
std::size_t Utf8Length(std::string_view s) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  // The second byte's range is what rules out overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if ((at(i) & 0xC0) != 0x80) return 0;
  return n;
}

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// C1 controls, U+2028 and U+2029: characters that some editors break a line at.
bool BreaksALine(std::string_view sequence) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 2) return at(0) == 0xC2 && at(1) < 0xA0;
  if (sequence.size() == 3) return at(0) == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9);
  return false;
}

std::string Escape(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t n = Utf8Length(bytes);
    auto lead = static_cast<unsigned char>(bytes.front());
    bool plain = n != 0 && lead != '%' && !IsControlByte(lead) && !BreaksALine(bytes.substr(0, n));
    // An ill-formed sequence is escaped a byte at a time: the next byte may start a good one.
    std::size_t take = std::max<std::size_t>(n, 1);
    if (plain) {
      out.append(bytes.substr(0, take));
    } else {
      for (std::size_t i = 0; i < take; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        out += '%';
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
      }
    }
    bytes.remove_prefix(take);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
    if (text.size() - i < 3) return std::nullopt;
    int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return out;
}

// Decimal digits, no sign, no leading zero, no more than fits.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string TimeText(std::chrono::sys_seconds time) {
  using namespace std::chrono;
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

// "YYYY-MM-DDTHH:MM:SSZ", a real date and time of day (no leap second).
std::optional<std::chrono::sys_seconds> ParseTime(std::string_view text) {
  using namespace std::chrono;
  static constexpr std::string_view kPattern = "0000-00-00T00:00:00Z";
  if (text.size() != kPattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] == '0' ? !digit : text[i] != kPattern[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                      day{static_cast<unsigned>(number(8, 2))}};
  int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

const char* LanguageCode(RecordLanguage language) {
  return language == RecordLanguage::English ? "en" : "es";
}

std::string ContentText(const Content& content) {
  return std::to_string(content.size) + "\t" + files::ToHex(content.sha256);
}

std::string RowLine(std::size_t row, const std::optional<RowFiles>& files) {
  std::string line = "row\t" + std::to_string(row);
  if (!files) return line + "\tabsent\n";
  return line + "\tinstalled\t" + ContentText(files->installed) + "\tkept\t" +
         (files->kept ? ContentText(*files->kept) : "none") + "\n";
}

// ---- reading ----

enum class Kind { Record, Journal };

// What a file holds once every line has passed; a field not given stays nullopt.
struct Fields {
  std::optional<std::string> key, route;
  std::optional<std::chrono::sys_seconds> installedAt;
  std::optional<RecordLanguage> language;
  std::array<std::optional<std::optional<RowFiles>>, kRows> rows;  // inner nullopt: "absent"
};

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::string Quoted(std::string_view bytes) { return "\"" + Escape(bytes) + "\""; }

// Reads one file's lines into `fields`; returns what is wrong, empty when nothing is.
class Parser {
 public:
  Parser(Kind kind, Fields& fields) : kind_(kind), fields_(fields) {}

  std::string Parse(std::string_view text) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    if (text.empty()) return "the file is empty";
    if (text.back() != '\n' && text.back() != '\r') return "the last line has no line end: the file is cut short";

    std::vector<std::string_view> lines = files::SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string problem = i == 0 ? Header(lines[i]) : Line(lines[i]);
      if (!problem.empty()) return "line " + std::to_string(i + 1) + ": " + problem;
    }
    return Missing();
  }

 private:
  std::string_view Format() const { return kind_ == Kind::Record ? kRecordFormat : kJournalFormat; }
  int Version() const { return kind_ == Kind::Record ? kRecordVersion : kJournalVersion; }

  std::string Header(std::string_view line) {
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields[0] != Format()) return "not a " + std::string(Format()) + " file";
    std::optional<std::uint64_t> version = fields.size() == 2 ? ParseNumber(fields[1]) : std::nullopt;
    if (!version) return "the version is not a number";
    if (*version != static_cast<std::uint64_t>(Version()))
      return "version " + std::to_string(*version) + " is not known";
    return {};
  }

  std::string Line(std::string_view line) {
    for (char c : line)
      if (c != '\t' && IsControlByte(static_cast<unsigned char>(c))) return "a control character not escaped";
    std::vector<std::string_view> fields = SplitFields(line);
    std::string_view name = fields[0];
    std::vector<std::string_view> values(fields.begin() + 1, fields.end());
    if (name == "row") return Row(values);
    if (name == "key") return Text(name, values, fields_.key, "a key");
    if (kind_ == Kind::Record) {
      if (name == "route") return Text(name, values, fields_.route, "a route");
      if (name == "time") return Time(values);
      if (name == "language") return Language(values);
    }
    return line.empty() ? "a blank line" : "unknown field " + Quoted(name);
  }

  template <class T>
  std::string Once(std::string_view name, const std::vector<std::string_view>& values,
                   const std::optional<T>& field) {
    if (field) return Quoted(name) + " is given twice";
    if (values.size() != 1) return Quoted(name) + " takes one value";
    return {};
  }

  std::string Text(std::string_view name, const std::vector<std::string_view>& values,
                   std::optional<std::string>& field, const char* what) {
    if (std::string problem = Once(name, values, field); !problem.empty()) return problem;
    std::optional<std::string> text = Unescape(values[0]);
    if (!text) return "a \"%\" that does not start two hex digits";
    if (text->empty()) return std::string(what) + " that is empty";
    if (text->find('\0') != std::string::npos) return std::string(what) + " that holds NUL";
    field = std::move(text);
    return {};
  }

  std::string Time(const std::vector<std::string_view>& values) {
    if (std::string problem = Once("time", values, fields_.installedAt); !problem.empty()) return problem;
    fields_.installedAt = ParseTime(values[0]);
    if (!fields_.installedAt) return "the time " + Quoted(values[0]) + " is not YYYY-MM-DDTHH:MM:SSZ";
    return {};
  }

  std::string Language(const std::vector<std::string_view>& values) {
    if (std::string problem = Once("language", values, fields_.language); !problem.empty()) return problem;
    if (values[0] == "es") fields_.language = RecordLanguage::Spanish;
    else if (values[0] == "en") fields_.language = RecordLanguage::English;
    else return "the language " + Quoted(values[0]) + " is neither \"es\" nor \"en\"";
    return {};
  }

  // SIZE SHA-256 at values[at], values[at + 1].
  static std::optional<Content> ContentAt(const std::vector<std::string_view>& values, std::size_t at,
                                          std::string& problem) {
    std::optional<std::uint64_t> size = ParseNumber(values[at]);
    if (!size) {
      problem = "the size " + Quoted(values[at]) + " is not a number";
      return std::nullopt;
    }
    std::optional<files::Digest> digest = files::DigestFromHex(values[at + 1]);
    if (!digest) {
      problem = "the SHA-256 " + Quoted(values[at + 1]) + " is not 64 hex digits";
      return std::nullopt;
    }
    return Content{*size, *digest};
  }

  // "row N installed SIZE SHA kept none", "... kept SIZE SHA", or in a record "row N absent".
  std::string Row(const std::vector<std::string_view>& values) {
    if (values.empty()) return "a row without its number";
    std::optional<std::uint64_t> row = ParseNumber(values[0]);
    if (!row) return "the row " + Quoted(values[0]) + " is not a number";
    if (*row >= kRows) return "row " + std::to_string(*row) + " is not 0 to " + std::to_string(kRows - 1);
    auto& slot = fields_.rows[*row];
    if (slot) return "row " + std::to_string(*row) + " is given twice";

    if (kind_ == Kind::Record && values.size() == 2 && values[1] == "absent") {
      slot.emplace(std::nullopt);
      return {};
    }
    bool none = values.size() == 6 && values[5] == "none";
    if (!(none || values.size() == 7) || values[1] != "installed" || values[4] != "kept")
      return kind_ == Kind::Record
                 ? "a row is \"row N installed SIZE SHA-256 kept none|SIZE SHA-256\" or \"row N absent\""
                 : "a row is \"row N installed SIZE SHA-256 kept none|SIZE SHA-256\"";
    std::string problem;
    RowFiles files;
    std::optional<Content> installed = ContentAt(values, 2, problem);
    if (!installed) return problem;
    files.installed = *installed;
    if (!none) {
      files.kept = ContentAt(values, 5, problem);
      if (!files.kept) return problem;
    }
    slot.emplace(files);
    return {};
  }

  std::string Missing() const {
    auto missing = [](const char* name) { return "the field \"" + std::string(name) + "\" is missing"; };
    if (!fields_.key) return missing("key");
    if (kind_ == Kind::Record) {
      if (!fields_.route) return missing("route");
      if (!fields_.installedAt) return missing("time");
      if (!fields_.language) return missing("language");
    }
    for (std::size_t row = 0; row < kRows; ++row)
      if (!fields_.rows[row]) return "row " + std::to_string(row) + " is missing";
    return {};
  }

  Kind kind_;
  Fields& fields_;
};

// The fields of a well-formed file for the route `expectedKey`; nullopt, and why, otherwise.
std::optional<Fields> ReadFields(std::string_view text, Kind kind, std::string_view expectedKey,
                                 std::string* why) {
  Fields fields;
  std::string problem = Parser(kind, fields).Parse(text);
  if (problem.empty() && *fields.key != expectedKey)
    problem = std::string("the ") + (kind == Kind::Record ? "record" : "journal") + " is for the route key " +
              Quoted(*fields.key) + ", not " + Quoted(expectedKey);
  if (problem.empty()) return fields;
  if (why) *why = std::move(problem);
  return std::nullopt;
}

}  // namespace

std::string KeptName(std::size_t row) { return "kept-" + std::to_string(row); }

std::string Write(const Record& record) {
  std::string text = std::string(kRecordFormat) + "\t" + std::to_string(kRecordVersion) + "\n";
  text += "key\t" + Escape(record.key) + "\n";
  text += "route\t" + Escape(record.route) + "\n";
  text += "time\t" + TimeText(record.installedAt) + "\n";
  text += std::string("language\t") + LanguageCode(record.language) + "\n";
  for (std::size_t row = 0; row < kRows; ++row) text += RowLine(row, record.rows[row]);
  return text;
}

std::string Write(const Journal& journal) {
  std::string text = std::string(kJournalFormat) + "\t" + std::to_string(kJournalVersion) + "\n";
  text += "key\t" + Escape(journal.key) + "\n";
  for (std::size_t row = 0; row < kRows; ++row) text += RowLine(row, journal.rows[row]);
  return text;
}

std::optional<Record> ReadRecord(std::string_view text, std::string_view expectedKey, std::string* why) {
  std::optional<Fields> fields = ReadFields(text, Kind::Record, expectedKey, why);
  if (!fields) return std::nullopt;
  Record record;
  record.key = std::move(*fields->key);
  record.route = std::move(*fields->route);
  record.installedAt = *fields->installedAt;
  record.language = *fields->language;
  for (std::size_t row = 0; row < kRows; ++row) record.rows[row] = *fields->rows[row];
  return record;
}

std::optional<Journal> ReadJournal(std::string_view text, std::string_view expectedKey, std::string* why) {
  std::optional<Fields> fields = ReadFields(text, Kind::Journal, expectedKey, why);
  if (!fields) return std::nullopt;
  Journal journal;
  journal.key = std::move(*fields->key);
  for (std::size_t row = 0; row < kRows; ++row) journal.rows[row] = **fields->rows[row];
  return journal;
}

}  // namespace install
