// A small JSON writer for the result file: always valid JSON in valid UTF-8, whatever the strings hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// The string as a JSON string literal, quotes included. The text is WTF-8 (UTF-8
// that may also hold lone surrogates, from unpaired UTF-16 in Windows paths):
// valid UTF-8 passes through, `"`, `\` and control characters are escaped, an
// encoded surrogate becomes \uXXXX (an encoded pair reads back as the character
// the two UTF-16 units make), and a byte that belongs to no valid sequence
// becomes \uFFFD.
std::string Quote(std::string_view wtf8);

enum class Style {
  Compact,   // no blank at all
  Indented,  // two blanks per level, one member or element a line, a final line end
};

// Writes one value, built member by member:
//   json::Writer w;
//   w.BeginObject().Key("outcome").String("installed").Key("code").Int(0).EndObject();
//   std::string text = w.Text();
// Calls out of order (a value with no key in an object, an unclosed object) are
// the caller's mistake; they are checked only by assertions.
class Writer {
 public:
  explicit Writer(Style style = Style::Indented) : style_(style) {}

  Writer& BeginObject();
  Writer& EndObject();
  Writer& BeginArray();
  Writer& EndArray();
  Writer& Key(std::string_view wtf8);
  Writer& String(std::string_view wtf8);
  Writer& Int(std::int64_t value);
  Writer& UInt(std::uint64_t value);
  Writer& Bool(bool value);
  Writer& Null();

  // The text so far; whole once the outermost value is complete.
  const std::string& Text() const { return out_; }

 private:
  struct Level {
    bool object;
    int members = 0;
    bool keyPending = false;
  };
  void BeforeValue();
  Writer& Scalar(std::string_view text);
  void NewLine();
  void Close(char bracket);

  Style style_;
  std::string out_;
  std::vector<Level> levels_;
};

}  // namespace json
