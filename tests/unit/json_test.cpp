// The result file's JSON, read back by real parsers: awkward path strings and the writer's layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "install/Json.h"

namespace {

using CodePoints = std::vector<std::uint32_t>;

// The code points of valid UTF-8 (the parser has checked it).
CodePoints Decode(const std::string& utf8) {
  CodePoints out;
  // The loop header has no step: each pass moves i past one whole character at the bottom, so the
  // input must be valid UTF-8 or the lengths and reads go wrong.
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone gives the number of bytes that follow it. A continuation byte (0x80 to
    // 0xBF) would pass here as a two-byte lead.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes, each of which then adds six bits. E6 97 A5 starts as 6, becomes 0x197, then 0x65E5.
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

// Python's json module reads lone surrogates in \u escapes, which nlohmann's refuses;
// the bytes are decoded as strict UTF-8 first, so raw surrogate bytes would fail.
std::vector<CodePoints> ReadWithPython(const std::string& document) {
  // mkstemp writes the real name over the X's, so this must be a writable array; the command and
  // the unlink use the changed name.
  char path[] = "/tmp/json_test_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, document.data(), document.size()), static_cast<ssize_t>(document.size()));
  close(fd);
  // The script stands in single quotes for the shell, so the Python inside uses double quotes
  // throughout. It prints one line per string, its code points in hex.
  std::string command = std::string(PYTHON) +
                        " -c 'import json,sys\n"
                        "for s in json.loads(open(sys.argv[1], \"rb\").read().decode(\"utf-8\")):\n"
                        "  print(\" \".join(\"%X\" % ord(c) for c in s))' " +
                        path;
  std::vector<CodePoints> out;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // A printed line has to fit in 4095 characters, or fgets would return it in pieces and each
  // piece would count as a string.
  char line[4096];
  while (pipe && fgets(line, sizeof line, pipe)) {
    CodePoints cps;
    std::istringstream s(line);
    std::string hex;
    while (s >> hex) cps.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
    // A blank line holds no numbers and still adds an entry, so an empty string keeps its place in
    // the result.
    out.push_back(cps);
  }
  // Python exits with a nonzero status when the decoding or the JSON parsing raises, and that
  // status reaches this check through pclose.
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << "Python could not read:\n" << document;
  unlink(path);
  return out;
}

// Tells which expected results the strict parser cannot be asked to read.
bool HasSurrogate(const CodePoints& cps) {
  for (std::uint32_t cp : cps)
    if (cp >= 0xD800 && cp <= 0xDFFF) return true;
  return false;
}

// Expected once for each byte that cannot be used, not once per broken sequence: E2 82 before "A"
// gives two of these and then the letter.
constexpr std::uint32_t kBad = 0xFFFD;

// All the cases go into one array, so Python runs once and its line i answers case i. The strict
// parser then takes them one at a time.
TEST(Json, AwkwardStringsReadBackAsTheirCodePoints) {
  struct Case {
    const char* name;
    std::string text;
    CodePoints expected;
  };
  // The encoded pair holds D83D and DE00, which join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  // Some literals are split, as in "\x80" "b", because a hex escape would otherwise take the
  // following letter as another digit.
  const std::vector<Case> cases = {
      {"plain path", R"(C:\Route)", {'C', ':', '\\', 'R', 'o', 'u', 't', 'e'}},
      {"quotes and backslashes", R"(\"a\\"\)", {'\\', '"', 'a', '\\', '\\', '"', '\\'}},
      {"control characters", "\x01\x1f\n\t\r\b\f\x7f", {1, 0x1F, '\n', '\t', '\r', '\b', '\f', 0x7F}},
      {"a NUL inside", std::string("a\0b", 3), {'a', 0, 'b'}},
      {"empty", "", {}},
      {"Spanish letters", "Ruta ñandú", {'R', 'u', 't', 'a', ' ', 0xF1, 'a', 'n', 'd', 0xFA}},
      {"three-byte letters", "日本", {0x65E5, 0x672C}},
      {"beyond the BMP", "\xF0\x9F\x98\x80", {0x1F600}},
      {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"lone high surrogate", "C:\\\xED\xA0\x80x", {'C', ':', '\\', 0xD800, 'x'}},
      {"lone low surrogate", "\xED\xBF\xBF", {0xDFFF}},
      {"high surrogate before a letter", "\xED\xAF\xBF\xE2\x82\xAC", {0xDBFF, 0x20AC}},
      {"low before high stays two", "\xED\xB0\x80\xED\xA0\x80", {0xDC00, 0xD800}},
      {"an encoded pair reads as its character", "\xED\xA0\xBD\xED\xB8\x80", {0x1F600}},
      {"last code point before the surrogates", "\xED\x9F\xBF", {0xD7FF}},
      {"lone continuation byte", "a\x80" "b", {'a', kBad, 'b'}},
      {"overlong NUL", "\xC0\x80", {kBad, kBad}},
      {"overlong three bytes", "\xE0\x80\x80", {kBad, kBad, kBad}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
      {"lead byte F5", "\xF5\x80", {kBad, kBad}},
      {"byte FF", "\xFF", {kBad}},
      {"cut short at the end", "\xE2\x82", {kBad, kBad}},
      {"cut short before a letter", "\xE2\x82" "A", {kBad, kBad, 'A'}},
      {"two-byte lead at the end", "x\xC3", {'x', kBad}},
      {"cut-short surrogate", "\xED\xA0", {kBad, kBad}},
  };

  json::Writer array(json::Style::Compact);
  array.BeginArray();
  for (const Case& c : cases) array.String(c.text);
  array.EndArray();
  std::vector<CodePoints> read = ReadWithPython(array.Text());
  // The loop below indexes both vectors together, so a missing or extra line must stop the test
  // here.
  ASSERT_EQ(read.size(), cases.size()) << array.Text();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read[i], c.expected) << json::Quote(c.text);
    if (HasSurrogate(c.expected)) continue;
    // The strict reader too, as a string and as a key.
    json::Writer object(json::Style::Indented);
    object.BeginObject().Key(c.text).String(c.text).EndObject();
    // The false argument makes a parse error come back as a discarded value instead of an
    // exception, so the failure can show the document.
    nlohmann::json parsed = nlohmann::json::parse(object.Text(), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << object.Text();
    // begin() is dereferenced next, which needs an entry to be there.
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(Decode(parsed.begin().key()), c.expected);
    EXPECT_EQ(Decode(parsed.begin().value().get<std::string>()), c.expected);
  }
}

TEST(Json, EscapesAreTheShortOnesWhereJsonHasThem) {
  EXPECT_EQ(json::Quote("\"\\\b\f\n\r\t\x01\x1f/"), R"("\"\\\b\f\n\r\t\u0001\u001F/")");
  EXPECT_EQ(json::Quote("\xED\xA0\x80"), R"("\uD800")");
  // Valid UTF-8 passes through as its own bytes, while the stray 0x80 becomes a written escape.
  EXPECT_EQ(json::Quote("\xC3\xB1\x80"), "\"\xC3\xB1\\uFFFD\"");
}

TEST(Json, CompactAndIndentedLayouts) {
  // One builder feeds both writers, so the two texts can differ in layout alone. The numbers
  // include a negative one and 2^64 - 1, which no signed 64-bit type holds.
  auto build = [](json::Writer& w) {
    w.BeginObject()
        .Key("outcome").String("installed")
        .Key("code").Int(-4)
        .Key("size").UInt(18446744073709551615ull)
        .Key("flags").BeginArray().Bool(true).Bool(false).Null().EndArray()
        .Key("empty object").BeginObject().EndObject()
        .Key("empty array").BeginArray().EndArray()
        .Key("nested").BeginArray().BeginObject().Key("a").Int(1).EndObject().EndArray()
        .EndObject();
  };
  json::Writer compact(json::Style::Compact);
  build(compact);
  EXPECT_EQ(compact.Text(),
            R"({"outcome":"installed","code":-4,"size":18446744073709551615,"flags":[true,false,null],)"
            R"("empty object":{},"empty array":[],"nested":[{"a":1}]})");
  json::Writer indented(json::Style::Indented);
  build(indented);
  // Each level indents by two spaces, empty containers stay on one line, and the text ends with a
  // line feed, which the compact form does not have.
  EXPECT_EQ(indented.Text(),
            "{\n"
            "  \"outcome\": \"installed\",\n"
            "  \"code\": -4,\n"
            "  \"size\": 18446744073709551615,\n"
            "  \"flags\": [\n"
            "    true,\n"
            "    false,\n"
            "    null\n"
            "  ],\n"
            "  \"empty object\": {},\n"
            "  \"empty array\": [],\n"
            "  \"nested\": [\n"
            "    {\n"
            "      \"a\": 1\n"
            "    }\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(nlohmann::json::parse(compact.Text()), nlohmann::json::parse(indented.Text()));
}

}  // namespace
