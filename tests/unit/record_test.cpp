// The install record and journal files: their exact text, round trips of awkward keys and routes, and every refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/files/Sha256.h"
#include "core/files/Text.h"
#include "install/Record.h"

namespace {

// A read as an optional, its refusal's reason in `why` (when given), so that each case compares what was read.
std::optional<install::Record> ReadRecord(std::string_view text, std::string_view key, std::string* why) {
  // The local helper shares its name with the reader it wraps, so the call must stay qualified;
  // without `install::` it would call itself. `why` is written only on a refusal, so a caller that
  // reuses one string sees the last refusal in it, even after a read that succeeded.
  install::Checked<install::Record> read = install::ReadRecord(text, key);
  if (read) return std::move(*read);
  if (why) *why = read.problem().detail;
  return std::nullopt;
}
std::optional<install::Journal> ReadJournal(std::string_view text, std::string_view key, std::string_view keptUnder,
                                            std::string* why) {
  // `keptUnder` goes to the reader unchanged. A journal of version 3 reads the same whatever is
  // given, unless it breaks its own rules, while one of version 2 is accepted or refused by it.
  install::Checked<install::Journal> read = install::ReadJournal(text, key, keptUnder);
  if (read) return std::move(*read);
  if (why) *why = read.problem().detail;
  return std::nullopt;
}

using install::Content;
using install::Journal;
using install::Record;
using flow::Language;
using install::RowFiles;
using namespace std::chrono;

// Two digests of 64 hex digits to tell contents apart. They are paired freely with sizes below:
// row 3 of the sample gives kEmpty a size of 1048576 and still reads back, so the reader checks
// the form of a size and a hash and not whether they belong together.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The digest is dereferenced with no check, so `hex` has to be 64 valid hex digits, as the two
// constants above are.
Content Of(std::uint64_t size, const std::string& hex) { return {size, *files::DigestFromHex(hex)}; }

// The upper-case form of the sample's path and route. Readers compare it byte for byte with the
// key in the file, so a test that changes the key in a body must pass the same key to the reader,
// or expect a refusal.
const std::string kKey = "C:\\JUEGOS\\HOST\\ROUTES\\MI RUTA";

Record Sample() {
  Record record;
  record.key = kKey;
  record.path = "C:\\Juegos\\Host\\Routes\\Mi Ruta";
  record.route = "C:\\Juegos\\Host\\Routes\\Mi ruta";
  record.installedAt = sys_days{year{2024} / 5 / 1} + hours{10} + minutes{20} + seconds{30};
  // The date is a field of its own and is not worked out from the time. The test of the edges
  // keeps 20240501 beside a time in 1970 and expects both back.
  record.localDate = "20240501";
  record.language = Language::Spanish;
  // The first content is the installed one and the second the kept one. The rows cover each form a
  // line can take: installed with nothing kept, installed over a kept file, and row 2, left unset
  // here, which is written as absent.
  record.rows[0] = RowFiles{Of(3, kAbc), std::nullopt};
  record.rows[1] = RowFiles{Of(0, kEmpty), Of(3, kAbc)};
  record.rows[3] = RowFiles{Of(1048576, kEmpty), Of(0, kEmpty)};
  return record;
}

// The checksum line that must end the text.
std::string Seal(const std::string& body) {
  // The digest is taken over the body with its LF line ends, and the checksum's own line is not
  // part of it. The body must end in a line end, or the checksum would be joined to the last
  // field.
  return body + "sha256\t" + files::ToHex(*files::Sha256::Of(body).value) + "\n";
}

const std::string kSampleBody =
    "setup-record\t2\n"
    "key\tC:\\JUEGOS\\HOST\\ROUTES\\MI RUTA\n"
    "path\tC:\\Juegos\\Host\\Routes\\Mi Ruta\n"
    "route\tC:\\Juegos\\Host\\Routes\\Mi ruta\n"
    "time\t2024-05-01T10:20:30Z\n"
    "date\t20240501\n"
    "language\tes\n"
    "row\t0\tinstalled\t3\t" + kAbc + "\tkept\tnone\n"
    "row\t1\tinstalled\t0\t" + kEmpty + "\tkept\t3\t" + kAbc + "\n"
    "row\t2\tabsent\n"
    "row\t3\tinstalled\t1048576\t" + kEmpty + "\tkept\t0\t" + kEmpty + "\n";
// These constants are built when the program starts, in the order they stand in this file. The
// text needs the body, and the journal below needs this text, so none may be moved above what it
// uses.
const std::string kSampleText = Seal(kSampleBody);

// The entry's kept folder, where a journal of version 2 named its folder by its path.
const std::string kKeptUnder = "C:\\ProgramData\\Store\\kept\\0123456789abcdef";

// The three changes cover a file that appears (none to 3 bytes), one that is replaced (0 to 3
// bytes) and one that goes (7 bytes to none). The aside names row 3, the one row with no change.
Journal SampleJournal() {
  Journal journal;
  journal.key = kKey;
  journal.kind = install::JournalKind::Install;
  // The last number is the copy number. A 2 is written as " (2)" after the time stamp, while a 1
  // is written as nothing.
  journal.kept = install::KeptName{2024, 5, 1, 10, 20, 30, 2};
  journal.changes = {install::Change{0, std::nullopt, Of(3, kAbc)}, install::Change{1, Of(0, kEmpty), Of(3, kAbc)},
                     install::Change{2, Of(7, kAbc), std::nullopt}};
  journal.asides = {install::Aside{3, Of(0, kEmpty)}};
  journal.record = kSampleText;
  return journal;
}

const std::string kJournalBody =
    "setup-journal\t3\n"
    "key\tC:\\JUEGOS\\HOST\\ROUTES\\MI RUTA\n"
    "kind\tinstall\n"
    "kept\t2024-05-01 10-20-30 (2)\n"
    "change\t0\tnone\t3\t" + kAbc + "\n"
    "change\t1\t0\t" + kEmpty + "\t3\t" + kAbc + "\n"
    "change\t2\t7\t" + kAbc + "\tnone\n"
    "aside\t3\t0\t" + kEmpty + "\n"
    "record\ttext\t" + [] {
      // The carried record must stay one field on one line, so its tabs and line ends are escaped.
      // Only those two are handled here because the sample has no percent sign and no other
      // control character; a sample that gained one would need the rest of the writer's rules
      // here.
      std::string escaped;
      for (char c : kSampleText) escaped += c == '\n' ? std::string("%0A") : c == '\t' ? std::string("%09") : std::string(1, c);
      return escaped;
    }() + "\n";
const std::string kJournalText = Seal(kJournalBody);

// The text with its one occurrence of `from` replaced.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // An edit that matched nothing, or the wrong one of two places, would let a case test something
  // else, so both are reported. When nothing is found, `at + 1` wraps round to 0 and the second
  // search also finds nothing, so only the first expectation fails and the text comes back
  // unchanged.
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Record, IsWrittenAsOneFieldALine) {
  // The exact text is pinned here, with the order of the fields. The round trips below could not
  // notice a change of format made in the writer and the reader together.
  EXPECT_EQ(install::Write(Sample()), kSampleText);
  EXPECT_EQ(install::Write(SampleJournal()), kJournalText);
}

TEST(Record, ReadsBackWhatIsWritten) {
  std::string why;
  EXPECT_EQ(ReadRecord(kSampleText, kKey, &why), Sample()) << why;
  EXPECT_EQ(ReadJournal(kJournalText, kKey, kKeptUnder, &why), SampleJournal()) << why;
  // The same journal with its optional parts left out. The asides have to go together with the
  // kept folder, since a journal with asides and no "kept" field is refused; the changes may stay
  // without it.
  Journal uninstall = SampleJournal();
  uninstall.kind = install::JournalKind::Uninstall;
  uninstall.record.reset();
  uninstall.kept.reset();
  uninstall.asides.clear();
  EXPECT_EQ(ReadJournal(install::Write(uninstall), kKey, kKeptUnder, &why), uninstall) << why;
  // An entry found by its id reads its record whatever its key.
  EXPECT_EQ(ReadRecord(kSampleText, "", &why), Sample()) << why;
}

TEST(Record, ReadsAFileAnEditorSavedAgain) {
  // CR LF line ends and a byte-order mark: the checksum is of the lines, not of their ends.
  std::string edited = "\xEF\xBB\xBF";
  // SplitLines gives the twelve lines without their ends, so each gets a CR LF in place of its LF.
  // The checksum line is still the one computed over the LF text, and the read succeeds only if
  // the reader leaves out both the carriage returns and the leading mark.
  for (std::string_view line : files::SplitLines(kSampleText)) edited += std::string(line) + "\r\n";
  std::string why;
  EXPECT_EQ(ReadRecord(edited, kKey, &why), Sample()) << why;
}

TEST(Record, AwkwardKeysAndRoutesComeBackExactly) {
  struct Case {
    const char* name;
    // A literal is split in two where a hex escape is followed by a letter from a to f: in "\x85"
    // "b" the b would otherwise be taken as a further digit of the escape.
    std::string text;
    std::string escaped;  // as it appears on its line
  };
  // What is escaped is the percent sign, control characters, the two Unicode separators, and each
  // byte that is not part of well-formed UTF-8, surrogates included. Other text stays as it is,
  // even a byte-order mark inside a field. The percent must be among them for an exact return:
  // "%41" is written "%2541" and comes back as "%41", where an unescaped one would come back as
  // "A".
  const std::vector<Case> cases = {
      {"quotes and blanks", "C:\\Mis \"rutas\" 'x' \\ ", "C:\\Mis \"rutas\" 'x' \\ "},
      {"percent", "C:\\100%\\%41%", "C:\\100%25\\%2541%25"},
      {"tab, CR, LF", "C:\\a\tb\rc\nd\r\n", "C:\\a%09b%0Dc%0Ad%0D%0A"},
      {"other controls", std::string("C:\\\x01\x1F\x7F", 6), "C:\\%01%1F%7F"},
      {"non-ASCII", "C:\\Ruta Ñandú\\線路\\🚂", "C:\\Ruta Ñandú\\線路\\🚂"},
      {"a lone surrogate's bytes", "C:\\R\xED\xA0\x80uta", "C:\\R%ED%A0%80uta"},
      {"a pair of surrogates, each alone", "C:\\\xED\xA0\xBD\xED\xBA\x82", "C:\\%ED%A0%BD%ED%BA%82"},
      {"bytes of no sequence", "C:\\\xFF\xC0\xAF\xE2\x82", "C:\\%FF%C0%AF%E2%82"},
      {"C1 control, line and paragraph separators", "C:\\a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9",
       "C:\\a%C2%85b%E2%80%A8c%E2%80%A9"},
      {"a byte-order mark inside", "\xEF\xBB\xBF" "C:\\R", "\xEF\xBB\xBF" "C:\\R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record record = Sample();
    record.key = c.text;
    // The route carries the same awkward text with a tail, so that two fields of one file are
    // escaped and neither can be mistaken for the other.
    record.route = c.text + "\\route";
    std::string text = install::Write(record);
    // The line ends on both sides of the search make it match the whole line, so nothing extra
    // before or after the escaped key passes.
    EXPECT_NE(text.find("\nkey\t" + c.escaped + "\n"), std::string::npos) << text;
    // Eleven fields and the checksum. A line break that SplitLines honours and the writer left raw
    // would raise the count.
    EXPECT_EQ(files::SplitLines(text).size(), 12u) << text;
    std::string why;
    EXPECT_EQ(ReadRecord(text, c.text, &why), record) << why;

    // Only the journal's own key changes here; the record it carries still names kKey. The journal
    // reads back all the same, so reading it does not compare the two keys.
    Journal journal = SampleJournal();
    journal.key = c.text;
    EXPECT_EQ(ReadJournal(install::Write(journal), c.text, kKeptUnder, &why), journal) << why;
  }
}

TEST(Record, TimesLanguagesAndSizesAtTheirEdgesComeBack) {
  struct Case {
    sys_seconds time;
    const char* text;
  };
  // The year has four digits, so the range runs from 0000 to 9999. The first row is a count of
  // zero seconds, and the year 0 gives a negative count, which has to come back as well as a
  // positive one.
  const Case times[] = {
      {sys_days{year{1970} / 1 / 1}, "1970-01-01T00:00:00Z"},
      {sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{59}, "2024-02-29T23:59:59Z"},
      {sys_days{year{0} / 1 / 1}, "0000-01-01T00:00:00Z"},
      {sys_days{year{9999} / 12 / 31} + hours{23} + minutes{59} + seconds{59}, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : times) {
    Record record = Sample();
    record.installedAt = c.time;
    record.language = Language::English;
    // Rows 0 to 2 are absent and row 3 holds the two largest sizes, 2^64 - 1 and 2^64 - 2. The
    // next size up, 18446744073709551616, is among the refused ones below.
    record.rows = {std::nullopt, std::nullopt, std::nullopt,
                   RowFiles{Of(UINT64_MAX, kAbc), Of(UINT64_MAX - 1, kEmpty)}};
    std::string text = install::Write(record);
    EXPECT_NE(text.find(std::string("\ntime\t") + c.text + "\ndate\t20240501\nlanguage\ten\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t18446744073709551615\t"), std::string::npos) << text;
    std::string why;
    EXPECT_EQ(ReadRecord(text, kKey, &why), record) << why;
  }
}

TEST(Record, IsRefusedForAnotherRoute) {
  std::string why;
  EXPECT_EQ(ReadRecord(kSampleText, "C:\\JUEGOS\\HOST\\ROUTES\\OTRA", &why), std::nullopt);
  EXPECT_EQ(why, "the record is for the route key \"C:\\JUEGOS\\HOST\\ROUTES\\MI RUTA\", not "
                 "\"C:\\JUEGOS\\HOST\\ROUTES\\OTRA\"");
  // Keys are compared byte for byte: the caller makes them upper-case.
  EXPECT_EQ(ReadRecord(kSampleText, "c:\\juegos\\host\\routes\\mi ruta", nullptr), std::nullopt);
  // A trailing backslash makes another key, since the reader does not trim or tidy what it is
  // given.
  EXPECT_EQ(ReadRecord(kSampleText, kKey + "\\", nullptr), std::nullopt);
  // The key asked for ends in a line feed, and the reason shows it as "%0A": keys are escaped in
  // messages too, which keeps a message on one line.
  EXPECT_EQ(ReadJournal(kJournalText, "C:\\X\n", kKeptUnder, &why), std::nullopt);
  EXPECT_EQ(why, "the journal is for the route key \"C:\\JUEGOS\\HOST\\ROUTES\\MI RUTA\", not \"C:\\X%0A\"");
}

struct Malformed {
  const char* name;
  std::string text;  // sealed with its checksum before it is read, unless `raw`
  std::string why;
  // Set for the cases about the checksum or the last line end, which a fresh seal would cover up.
  bool raw = false;
};

void ExpectRefused(const std::vector<Malformed>& cases, bool journal) {
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    // A fresh seal makes the checksum match the altered body, so the read gets as far as the fault
    // the case is about. Unsealed, each of them would be refused for its checksum alone.
    const std::string text = c.raw ? c.text : Seal(c.text);
    // One flag picks the reader, and both get kKey. A case that was wrongly read fails twice,
    // since `why` is new for each case and stays empty when nothing is refused.
    bool read = journal ? ReadJournal(text, kKey, kKeptUnder, &why).has_value()
                        : ReadRecord(text, kKey, &why).has_value();
    EXPECT_FALSE(read);
    EXPECT_EQ(why, c.why);
  }
}

TEST(Record, MalformedRecordsAreRefusedWithAReason) {
  const std::string& t = kSampleBody;
  // This line and the next must match the sample body to the byte, because Replace() looks them up
  // in it. Row 1 is used for the row cases since it has both an installed and a kept content.
  const std::string row1 = "row\t1\tinstalled\t0\t" + kEmpty + "\tkept\t3\t" + kAbc + "\n";
  const std::string time = "time\t2024-05-01T10:20:30Z\n";
  auto withTime = [&](const std::string& value) { return Replace(t, time, "time\t" + value + "\n"); };
  auto withKey = [&](const std::string& value) { return Replace(t, "key\t" + kKey + "\n", "key\t" + value + "\n"); };
  auto withRow1 = [&](const std::string& line) { return Replace(t, row1, line + "\n"); };
  // The reason for a row whose parts are wrong in number or order. A row of the right shape with a
  // bad value gets a reason of its own that quotes the value.
  const std::string notARow =
      "line 9: a row is \"row N installed SIZE SHA-256 kept none|SIZE SHA-256\" or \"row N absent\"";
  ExpectRefused({
      {"empty", "", "the file is empty", true},
      {"only a byte-order mark", "\xEF\xBB\xBF", "the file is empty", true},
      {"cut short inside a line", kSampleText.substr(0, kSampleText.size() - 10),
       "the last line has no line end: the file is cut short", true},
      {"cut short at a line end", t, "line 11: the file does not end with its checksum: it is cut short", true},
      {"cut short, then sealed", t.substr(0, t.rfind('\n', t.size() - 2) + 1), "row 3 is missing"},
      {"one byte changed", Replace(kSampleText, "\t1048576\t", "\t1048577\t"),
       "line 12: the checksum is not the file's: it was changed", true},
      {"a journal", kJournalText, "line 1: not a setup-record file"},
      {"another file", "hello\n", "line 1: not a setup-record file"},
      {"a later version", Replace(t, "setup-record\t2\n", "setup-record\t3\n"), "line 1: version 3 is not known"},
      {"version 0", Replace(t, "setup-record\t2\n", "setup-record\t0\n"), "line 1: version 0 is not known"},
      {"a version with a zero before it", Replace(t, "setup-record\t2\n", "setup-record\t01\n"),
       "line 1: the version is not a number"},
      {"no version", Replace(t, "setup-record\t2\n", "setup-record\n"), "line 1: the version is not a number"},
      {"a blank line", Replace(t, time, time + "\n"), "line 6: a blank line"},
      {"an unknown field", Replace(t, time, time + "colour\tred\n"), "line 6: unknown field \"colour\""},
      {"a field with a blank after its name", Replace(t, "language\tes", "language \tes"),
       "line 7: unknown field \"language \""},
      {"a raw control character", Replace(t, "Mi ruta", "Mi\x01ruta"), "line 4: a control character not escaped"},
      {"a raw NUL", Replace(t, "Mi ruta", std::string("Mi\0ruta", 7)), "line 4: a control character not escaped"},
      {"a bad escape", Replace(t, "Mi ruta", "Mi%G0ruta"), "line 4: a \"%\" that does not start two hex digits"},
      {"an escape cut short", Replace(t, "Mi ruta", "Mi ruta%4"), "line 4: a \"%\" that does not start two hex digits"},
      {"a bare percent", Replace(t, "Mi ruta", "Mi ruta%"), "line 4: a \"%\" that does not start two hex digits"},
      {"a key holding NUL", withKey("C:\\A%00B"), "line 2: a key that holds NUL"},
      {"an empty key", withKey(""), "line 2: a key that is empty"},
      {"an empty route", Replace(t, "route\tC:\\Juegos\\Host\\Routes\\Mi ruta\n", "route\t\n"),
       "line 4: a route that is empty"},
      {"a key with two values", withKey(kKey + "\tB"), "line 2: \"key\" takes one value"},
      {"a key given twice", Replace(t, time, time + "key\t" + kKey + "\n"), "line 6: \"key\" is given twice"},
      {"a language given twice", Replace(t, time, "language\ten\n" + time), "line 8: \"language\" is given twice"},
      {"no key", Replace(t, "key\t" + kKey + "\n", ""), "the field \"key\" is missing"},
      {"no route", Replace(t, "route\tC:\\Juegos\\Host\\Routes\\Mi ruta\n", ""), "the field \"route\" is missing"},
      {"no path", Replace(t, "path\tC:\\Juegos\\Host\\Routes\\Mi Ruta\n", ""), "the field \"path\" is missing"},
      {"no date", Replace(t, "date\t20240501\n", ""), "the field \"date\" is missing"},
      {"a date with a dash", Replace(t, "date\t20240501\n", "date\t2024-05-01\n"), "line 6: the date \"2024-05-01\" is not YYYYMMDD"},
      {"no time", Replace(t, time, ""), "the field \"time\" is missing"},
      {"no language", Replace(t, "language\tes\n", ""), "the field \"language\" is missing"},
      {"no 30 February", withTime("2024-02-30T10:20:30Z"), "line 5: the time \"2024-02-30T10:20:30Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"no 29 February in 2023", withTime("2023-02-29T10:20:30Z"), "line 5: the time \"2023-02-29T10:20:30Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"no month 13", withTime("2024-13-01T10:20:30Z"), "line 5: the time \"2024-13-01T10:20:30Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"no hour 24", withTime("2024-05-01T24:00:00Z"), "line 5: the time \"2024-05-01T24:00:00Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"no leap second", withTime("2016-12-31T23:59:60Z"), "line 5: the time \"2016-12-31T23:59:60Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"no zone but Z", withTime("2024-05-01T10:20:30+01"), "line 5: the time \"2024-05-01T10:20:30+01\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"a blank for the T", withTime("2024-05-01 10:20:30Z"), "line 5: the time \"2024-05-01 10:20:30Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"a sign in the year", withTime("+024-05-01T10:20:30Z"), "line 5: the time \"+024-05-01T10:20:30Z\" is not YYYY-MM-DDTHH:MM:SSZ"},
      {"a language not offered", Replace(t, "language\tes", "language\tfr"),
       "line 7: the language \"fr\" is neither \"es\" nor \"en\""},
      {"a language in capitals", Replace(t, "language\tes", "language\tES"),
       "line 7: the language \"ES\" is neither \"es\" nor \"en\""},
      {"row 4", withRow1("row\t4\tabsent"), "line 9: row 4 is not 0 to 3"},
      {"a huge row", withRow1("row\t99999999999999999999\tabsent"), "line 9: the row \"99999999999999999999\" is not a number"},
      {"a negative row", withRow1("row\t-1\tabsent"), "line 9: the row \"-1\" is not a number"},
      {"a row with a zero before it", withRow1("row\t01\tabsent"), "line 9: the row \"01\" is not a number"},
      {"a row without its number", withRow1("row"), "line 9: a row without its number"},
      {"a row given twice", withRow1("row\t0\tabsent"), "line 9: row 0 is given twice"},
      {"a row missing", Replace(t, row1, ""), "row 1 is missing"},
      {"a row with no kept part", withRow1("row\t1\tinstalled\t0\t" + kEmpty), notARow},
      {"a row with its parts swapped", withRow1("row\t1\tkept\tnone\tinstalled\t0\t" + kEmpty), notARow},
      {"a kept part with only a size", withRow1("row\t1\tinstalled\t0\t" + kEmpty + "\tkept\t3"), notARow},
      {"an absent row with more", withRow1("row\t1\tabsent\tnone"), notARow},
      {"a row ending in a tab", withRow1("row\t2\tabsent\t"), notARow},
      {"a size with a letter", withRow1("row\t1\tinstalled\t1a\t" + kEmpty + "\tkept\tnone"),
       "line 9: the size \"1a\" is not a number"},
      {"a size past 64 bits", withRow1("row\t1\tinstalled\t18446744073709551616\t" + kEmpty + "\tkept\tnone"),
       "line 9: the size \"18446744073709551616\" is not a number"},
      {"a kept size with a sign", withRow1("row\t1\tinstalled\t0\t" + kEmpty + "\tkept\t+3\t" + kAbc),
       "line 9: the size \"+3\" is not a number"},
      {"a short hash", withRow1("row\t1\tinstalled\t0\t" + kEmpty.substr(1) + "\tkept\tnone"),
       "line 9: the SHA-256 \"" + kEmpty.substr(1) + "\" is not 64 hex digits"},
      {"a hash with a letter past f", withRow1("row\t1\tinstalled\t0\t" + kEmpty + "\tkept\t3\tg" + kAbc.substr(1)),
       "line 9: the SHA-256 \"g" + kAbc.substr(1) + "\" is not 64 hex digits"},
      {"an escaped hash", withRow1("row\t1\tinstalled\t0\t%65" + kEmpty.substr(1) + "\tkept\tnone"),
       "line 9: the SHA-256 \"%2565" + kEmpty.substr(1) + "\" is not 64 hex digits"},
  }, false);
}

TEST(Record, MalformedJournalsAreRefusedWithAReason) {
  const std::string& t = kJournalBody;
  const std::string change2 = "change\t2\t7\t" + kAbc + "\tnone\n";
  // Cutting one byte from the sealed text takes only the final line end, and that is enough to be
  // refused. The cases without a record cut the body at the first "record" followed by a tab; the
  // record carried inside cannot match earlier or by mistake, as its tabs are escaped.
  ExpectRefused({
      {"a record", kSampleBody, "line 1: not a setup-journal file"},
      {"a later version", Replace(t, "setup-journal\t3\n", "setup-journal\t4\n"), "line 1: version 4 is not known"},
      {"cut short inside a line", kJournalText.substr(0, kJournalText.size() - 1),
       "the last line has no line end: the file is cut short", true},
      {"cut short at a line end", t, "line 9: the file does not end with its checksum: it is cut short", true},
      {"a change with one content", Replace(t, change2, "change\t2\tnone\n"),
       "line 7: a content is \"SIZE SHA-256\" or \"none\""},
      {"a change with a content too many", Replace(t, change2, "change\t2\tnone\tnone\tnone\n"),
       "line 7: a change is \"change N BEFORE AFTER\""},
      {"a row that changes twice", Replace(t, change2, change2 + change2), "line 8: row 2 changes twice"},
      {"an aside with a path", Replace(t, "aside\t3\t0\t" + kEmpty + "\n", "aside\t3\t0\t" + kEmpty + "\tC:\\x\n"),
       "line 8: an aside is \"aside N SIZE SHA-256\""},
      {"asides without their kept folder", Replace(t, "kept\t2024-05-01 10-20-30 (2)\n", ""),
       "the field \"kept\" is missing"},
      {"a record's field", Replace(t, change2, change2 + "language\tes\n"), "line 8: unknown field \"language\""},
      {"no key", Replace(t, "key\t" + kKey + "\n", ""), "the field \"key\" is missing"},
      {"no kind", Replace(t, "kind\tinstall\n", ""), "the field \"kind\" is missing"},
      {"a kind not known", Replace(t, "kind\tinstall\n", "kind\trepair\n"),
       "line 3: the kind \"repair\" is neither \"install\" nor \"uninstall\""},
      {"no record", t.substr(0, t.find("record\t")), "the field \"record\" is missing"},
      {"a record that is neither", t.substr(0, t.find("record\t")) + "record\tmaybe\n",
       "line 9: the record is \"none\" or \"text\" and the record's text"},
  }, true);
}

// A journal's kept folder is a time stamp alone, written and read back exactly, and nothing else:
// no path, no other spelling of a time, no copy number that Text() would not write.
TEST(Record, AKeptFolderIsATimeStampAndNothingElse) {
  // The largest value of each part: the last second of the year 9999 and the copy number 2^32 - 1.
  const install::KeptName kLast{9999, 12, 31, 23, 59, 59, UINT32_MAX};
  const std::vector<std::pair<install::KeptName, std::string>> good = {
      {{2024, 5, 1, 10, 20, 30, 1}, "2024-05-01 10-20-30"},
      {{2024, 2, 29, 0, 0, 0, 2}, "2024-02-29 00-00-00 (2)"},
      {{0, 1, 1, 0, 0, 0, 1}, "0000-01-01 00-00-00"},
      {kLast, "9999-12-31 23-59-59 (4294967295)"},
  };
  // Each name is checked three ways: written, parsed alone, and carried through a whole journal.
  for (const auto& [name, text] : good) {
    SCOPED_TRACE(text);
    EXPECT_EQ(name.Text(), text);
    EXPECT_EQ(install::ParseKeptName(text), name);
    Journal journal = SampleJournal();
    journal.kept = name;
    std::string why;
    EXPECT_EQ(ReadJournal(install::Write(journal), kKey, kKeptUnder, &why), journal) << why;
  }
  // Paths, kept names with a path before or after them, and near misses. "(1)" is refused because
  // the first copy is written with no number, "(02)" because 2 is written without a zero, and
  // "(4294967296)" because it is 2^32, one past what a copy number holds. One spelling for each
  // name means that what is read is what would be written.
  const char* const bad[] = {
      "..\\..\\Windows",
      "C:\\Windows\\System32",
      "\\\\server\\share\\kept",
      "2024-05-01 10-20-30\\..\\..\\x",
      "..\\2024-05-01 10-20-30",
      "2024-05-01 10-20-30 (2)\\x",
      "2024-05-01 10-20-30 ",
      "2024-05-01 10-20-30 (1)",
      "2024-05-01 10-20-30 (02)",
      "2024-05-01 10-20-30 (0)",
      "2024-05-01 10-20-30 (4294967296)",
      "2024-05-01 10-20-30 (2",
      "2024-05-01 10-20-30 ()",
      "2024-05-01 10-20-30(2)",
      "2023-02-29 10-20-30",
      "2024-13-01 10-20-30",
      "2024-05-01 24-00-00",
      "2024-05-01 10-60-00",
      "2024-05-01 10-20-60",
      "2024-05-01T10:20:30",
      "2024-5-1 10-20-30",
      "+024-05-01 10-20-30",
      "",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(install::ParseKeptName(text), std::nullopt);
    std::string why;
    EXPECT_EQ(ReadJournal(Seal(Replace(kJournalBody, "kept\t2024-05-01 10-20-30 (2)\n", std::string("kept\t") + text + "\n")),
                                   kKey, kKeptUnder, &why),
              std::nullopt);
    // The text is quoted as it stands, since none of these has a percent sign or a control
    // character to escape.
    EXPECT_EQ(why, "line 4: the kept folder \"" + std::string(text) + "\" is not YYYY-MM-DD HH-MM-SS, or that and \" (N)\"");
  }
}

// A journal of version 2 named its kept folder by its path: it is read only where that path is the
// entry's kept folder and a kept name in it, and its folder is then the name alone.
TEST(Record, AnEarlierJournalIsReadOnlyWhereItsFolderIsTheEntrysOwn) {
  auto version2 = [](const std::string& folder) {
    return Seal(Replace(Replace(kJournalBody, "setup-journal\t3\n", "setup-journal\t2\n"), "kept\t2024-05-01 10-20-30 (2)\n",
                        "folder\t" + folder + "\n"));
  };
  std::string why;
  // The result equals the sample of version 3: a Journal does not hold the version it was read
  // from.
  EXPECT_EQ(ReadJournal(version2(kKeptUnder + "\\2024-05-01 10-20-30 (2)"), kKey, kKeptUnder, &why), SampleJournal())
      << why;
  const std::string kNotOurs = " is not a kept folder of this entry's";
  // Both halves of the rule are tried apart: a good kept name under another folder, and a bad name
  // directly under the right one. Paths that climb with "..", that go one level deeper, or that
  // are a bare name are refused as well.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"C:\\Windows\\System32\\planted", "line 4: the folder \"C:\\Windows\\System32\\planted\"" + kNotOurs},
      {"C:\\Windows\\System32\\2024-05-01 10-20-30", "line 4: the folder \"C:\\Windows\\System32\\2024-05-01 10-20-30\"" + kNotOurs},
      {kKeptUnder + "\\..\\..\\2024-05-01 10-20-30", "line 4: the folder \"" + kKeptUnder + "\\..\\..\\2024-05-01 10-20-30\"" + kNotOurs},
      {kKeptUnder + "\\2024-05-01 10-20-30\\..\\..", "line 4: the folder \"" + kKeptUnder + "\\2024-05-01 10-20-30\\..\\..\"" + kNotOurs},
      {kKeptUnder + "\\2024-05-01 10-20-30\\Shapes", "line 4: the folder \"" + kKeptUnder + "\\2024-05-01 10-20-30\\Shapes\"" + kNotOurs},
      {kKeptUnder + "\\Windows", "line 4: the folder \"" + kKeptUnder + "\\Windows\"" + kNotOurs},
      {"2024-05-01 10-20-30", "line 4: the folder \"2024-05-01 10-20-30\"" + kNotOurs},
  };
  for (const auto& [folder, reason] : refused) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ReadJournal(version2(folder), kKey, kKeptUnder, &why), std::nullopt);
    EXPECT_EQ(why, reason);
  }
  // Each version has its own field: neither takes the other's.
  EXPECT_EQ(ReadJournal(version2(kKeptUnder + "\\2024-05-01 10-20-30"), kKey, kKeptUnder + "\\x", &why), std::nullopt);
  // Version 2 with the newer "kept" field. The name in it is a good one, so the refusal comes from
  // the version alone.
  EXPECT_EQ(ReadJournal(Seal(Replace(kJournalBody, "setup-journal\t3\n", "setup-journal\t2\n")), kKey, kKeptUnder, &why),
            std::nullopt);
  EXPECT_EQ(why, "line 4: unknown field \"kept\"");
  // The opposite: version 3 with a "folder" whose path version 2 would accept.
  EXPECT_EQ(ReadJournal(Seal(Replace(kJournalBody, "kept\t2024-05-01 10-20-30 (2)\n",
                                              "folder\t" + kKeptUnder + "\\2024-05-01 10-20-30 (2)\n")),
                                 kKey, kKeptUnder, &why),
            std::nullopt);
  EXPECT_EQ(why, "line 4: unknown field \"folder\"");
}

// The largest record the system's paths allow, and the journal that carries it, fit their limits.
TEST(Record, TheLargestRecordAndJournalFitTheirLimits) {
  // 32,767 UTF-16 units, each a lone surrogate: the longest path, and the most bytes once escaped.
  std::string longest;
  // Each surrogate is 3 bytes and is written as 9, such as "%ED%A0%80", so one path takes 32,767 x
  // 9 = 294,903 bytes, and the three fields of the record 884,709.
  for (int i = 0; i < 32767; ++i) longest += "\xED\xA0\x80";
  Record record = Sample();
  record.key = record.path = record.route = longest;
  // Every row is installed and kept with a size of 20 digits, the longest line a row can have.
  for (auto& row : record.rows) row = RowFiles{Of(UINT64_MAX, kAbc), Of(UINT64_MAX, kEmpty)};
  const std::string text = install::Write(record);
  EXPECT_LE(text.size(), install::kRecordLimit);
  std::string why;
  EXPECT_EQ(ReadRecord(text, longest, &why), record) << why;

  Journal journal;
  journal.key = longest;
  journal.kind = install::JournalKind::Uninstall;
  journal.kept = install::KeptName{9999, 12, 31, 23, 59, 59, UINT32_MAX};
  for (std::size_t row = 0; row < install::kPackFiles.size(); ++row) {
    // Each row of the pack both changes and has an aside, with the largest sizes. The mix is
    // chosen for its length and not as something an uninstall would write.
    journal.changes.push_back(install::Change{row, Of(UINT64_MAX, kAbc), Of(UINT64_MAX, kEmpty)});
    journal.asides.push_back(install::Aside{row, Of(UINT64_MAX, kAbc)});
  }
  // The record is escaped a second time inside the journal: "%ED" becomes "%25ED", so the 9 bytes
  // of a surrogate become 15. This field is the bulk of the journal, and the journal's limit has
  // to leave room for that growth.
  journal.record = text;
  const std::string journalText = install::Write(journal);
  EXPECT_LE(journalText.size(), install::kJournalLimit);
  // Reading back matters as much as the size: both layers of escapes must come off to give the
  // same record text and key.
  EXPECT_EQ(ReadJournal(journalText, longest, kKeptUnder, &why), journal) << why;
}

}  // namespace
