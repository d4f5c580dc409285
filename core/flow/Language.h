// The language code that the language screen keeps and later screens read, and the names a run writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/files/Ascii.h"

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

// The name the log, the result file and the record write: "es" or "en" (Neither is written as Spanish,
// the wizard's own design language).
constexpr const char* LanguageName(Language language) { return language == Language::English ? "en" : "es"; }

// The language a name gives: "es" or "en", or "spanish" or "english", in any case; nullopt for any other.
constexpr std::optional<Language> ReadLanguageName(std::string_view name) {
  using files::ascii::EqualsNoCase;
  if (EqualsNoCase(name, "es") || EqualsNoCase(name, "spanish")) return Language::Spanish;
  if (EqualsNoCase(name, "en") || EqualsNoCase(name, "english")) return Language::English;
  return std::nullopt;
}

}  // namespace flow
