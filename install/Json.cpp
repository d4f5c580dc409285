// JSON text by hand: WTF-8 strings checked byte by byte, members placed with commas and indentation.
#include "install/Json.h"

#include <cassert>

namespace json {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, unsigned unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid (W)UTF-8 sequence of two or more bytes that starts
// at `at`, or 0 when the lead byte starts none. `surrogate` tells an encoded
// U+D800..U+DFFF apart.
std::size_t SequenceLength(std::string_view text, std::size_t at, bool& surrogate) {
  auto byte = [&](std::size_t i) -> unsigned char {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  unsigned char lead = byte(0);
  unsigned char second = byte(1);
  surrogate = false;
  // The ranges that the second byte may take keep out overlong forms and
  // code points above U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return IsContinuation(second) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    if (second < low || second > 0xBF || !IsContinuation(byte(2))) return 0;
    surrogate = lead == 0xED && second >= 0xA0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high || !IsContinuation(byte(2)) || !IsContinuation(byte(3)))
      return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string Quote(std::string_view wtf8) {
  std::string out;
  out.reserve(wtf8.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < wtf8.size();) {
    unsigned char c = static_cast<unsigned char>(wtf8[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20)
            AppendEscape(out, c);
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    bool surrogate = false;
    std::size_t length = SequenceLength(wtf8, i, surrogate);
    if (length == 0) {
      AppendEscape(out, 0xFFFD);
      ++i;
    } else if (surrogate) {
      AppendEscape(out, 0xD000 | (static_cast<unsigned>(wtf8[i + 1]) & 0x3F) << 6 |
                            (static_cast<unsigned>(wtf8[i + 2]) & 0x3F));
      i += 3;
    } else {
      out.append(wtf8, i, length);
      i += length;
    }
  }
  out += '"';
  return out;
}

void Writer::NewLine() {
  if (style_ != Style::Indented) return;
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void Writer::BeforeValue() {
  if (levels_.empty()) {
    assert(out_.empty() && "one value per writer");
    return;
  }
  Level& level = levels_.back();
  if (level.object) {
    assert(level.keyPending && "a member needs its key first");
    level.keyPending = false;
    return;
  }
  if (level.members++ > 0) out_ += ',';
  NewLine();
}

Writer& Writer::Key(std::string_view wtf8) {
  assert(!levels_.empty() && levels_.back().object && !levels_.back().keyPending);
  Level& level = levels_.back();
  if (level.members++ > 0) out_ += ',';
  level.keyPending = true;
  NewLine();
  out_ += Quote(wtf8);
  out_ += style_ == Style::Indented ? ": " : ":";
  return *this;
}

Writer& Writer::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({true});
  return *this;
}

Writer& Writer::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({false});
  return *this;
}

void Writer::Close(char bracket) {
  assert(!levels_.empty() && !levels_.back().keyPending);
  bool empty = levels_.back().members == 0;
  levels_.pop_back();
  if (!empty) NewLine();
  out_ += bracket;
  if (levels_.empty() && style_ == Style::Indented) out_ += '\n';
}

Writer& Writer::EndObject() {
  assert(!levels_.empty() && levels_.back().object);
  Close('}');
  return *this;
}

Writer& Writer::EndArray() {
  assert(!levels_.empty() && !levels_.back().object);
  Close(']');
  return *this;
}

// A value with nothing inside it, written as it stands.
Writer& Writer::Scalar(std::string_view text) {
  BeforeValue();
  out_ += text;
  if (levels_.empty() && style_ == Style::Indented) out_ += '\n';
  return *this;
}

Writer& Writer::String(std::string_view wtf8) { return Scalar(Quote(wtf8)); }
Writer& Writer::Int(std::int64_t value) { return Scalar(std::to_string(value)); }
Writer& Writer::UInt(std::uint64_t value) { return Scalar(std::to_string(value)); }
Writer& Writer::Bool(bool value) { return Scalar(value ? "true" : "false"); }
Writer& Writer::Null() { return Scalar("null"); }

}  // namespace json
