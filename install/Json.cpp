// JSON text by hand: WTF-8 strings checked byte by byte, members placed with commas and indentation.
#include "install/Json.h"

#include <cassert>

#include "core/files/Hex.h"
#include "core/files/Utf8.h"

namespace json {

namespace {

void AppendEscape(std::string& out, char32_t unit) {
  out += "\\u";
  files::AppendHex(out, unit, 4, files::HexCase::Upper);
}

}  // namespace

std::string Quote(std::string_view wtf8) {
  std::string out;
  // Enough for text with nothing to escape and its two quotes; escapes make the string grow past
  // it.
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
    // A surrogate cannot stand in JSON's UTF-8, and each ill-formed byte is one U+FFFD:
    // both go as escapes.
    files::utf8::Sequence next = files::utf8::Next(wtf8.substr(i), files::utf8::Form::Wtf8);
    if (next.valid && !files::utf8::IsSurrogate(next.codePoint))
      out.append(wtf8, i, next.length);
    else
      AppendEscape(out, next.codePoint);
    // A bad byte is passed alone, so that the byte after it is tried as the start of a sequence of
    // its own and a good character behind a bad byte is kept.
    i += next.valid ? next.length : 1;
  }
  out += '"';
  return out;
}

// The depth is the number of levels open at the time of the call, so callers push or pop first: a
// member of the outermost object gets two blanks, its closing bracket none.
void Writer::NewLine() {
  if (style_ != Style::Indented) return;
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

// In an object the comma and the new line were written by Key, so the value uses up the pending
// key and follows on the same line; in an array the value itself is counted and writes them.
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
  // Popped before the line is begun, so the bracket stands at its parent's indentation; a level
  // with no members skips the line and reads {} or [].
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
