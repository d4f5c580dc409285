// The language code that the language screen keeps and later screens read.
#pragma once

#include <string_view>

namespace flow {

enum class Language { Spanish, English, Neither };

// "0" is Spanish and "1" English, compared exactly; anything else (an empty
// code before the language screen's first tick) is neither, and a screen then
// keeps its built-in texts.
constexpr Language ParseLanguageCode(std::string_view code) {
  if (code == "0") return Language::Spanish;
  if (code == "1") return Language::English;
  return Language::Neither;
}

}  // namespace flow
