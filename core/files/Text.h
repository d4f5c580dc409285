// Portable decoding and line splitting of text files such as the licences.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// Decodes a file's bytes to UTF-8: a UTF-8, UTF-16 LE or UTF-16 BE byte-order
// mark selects that encoding (the mark is dropped); otherwise `ansi` decodes
// the bytes in the system's code page. What cannot be decoded (ill-formed
// UTF-8, an unpaired surrogate, an odd last byte of UTF-16) becomes U+FFFD.
std::string DecodeText(std::string_view bytes,
                       const std::function<std::string(const std::string&)>& ansi);

// Splits text into lines. CR LF, a lone LF and a lone CR each end a line; a
// last line without a line end is still a line; a line end at the very end
// yields no further empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Windows-1252 bytes as UTF-8 (the headless code page; also a fallback).
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-16 code units (in host order) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace files
