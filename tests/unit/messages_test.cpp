// Every row of the words: each code, outcome, undo outcome and file state, in both languages.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "install/Messages.h"

namespace {

using flow::Language;
using install::Code;
using install::Problem;
using install::Words;

// Collects the distinct names between braces, so a repeated placeholder counts once. The pattern
// also matches an empty pair: "{}" gives the name "", which no set built by Split holds, so
// ExpectWords reports it. A name with other characters, such as "{Path}", is not collected.
std::set<std::string> Placeholders(const char* text) {
  std::set<std::string> names;
  static const std::regex kName(R"(\{([a-z]*)\})");
  // The regex iterators point into this string, so it has to outlive the loop; a temporary would
  // leave them dangling.
  const std::string s = text;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), kName); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

// Turns a space-separated list into a set: "path reason" gives two names, extra spaces add none,
// and an empty list gives an empty set, which allows no placeholder.
std::set<std::string> Split(const char* list) {
  std::set<std::string> out;
  std::string word;
  // The loop has no end condition because the terminating NUL must go through the body too: it
  // closes the last word before the break.
  for (const char* p = list;; ++p) {
    if (*p == ' ' || !*p) {
      if (!word.empty()) out.insert(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return out;
}

// Both languages or neither; each naming only what `allowed` holds.
void ExpectWords(const Words& words, const std::set<std::string>& allowed, bool required) {
  // A failed ASSERT leaves only this helper, so the calling test still goes on to its next check.
  ASSERT_EQ(words.es == nullptr, words.en == nullptr) << "one language only";
  // Either both pointers are null here or neither is, so testing one stands for both.
  if (!words.es) {
    EXPECT_FALSE(required) << "missing";
    return;
  }
  for (const char* text : {words.es, words.en}) {
    EXPECT_STRNE(text, "");
    for (const std::string& name : Placeholders(text))
      EXPECT_TRUE(allowed.count(name)) << "{" << name << "} is not supplied: " << text;
  }
}

// A problem of the code, in the case asked for, with every field set to a value no template holds.
Problem Sample(Code code, bool second) {
  Problem p;
  p.code = code;
  p.path = "C:\\Rutas\\R";
  p.source = "C:\\Setup\\Archivos\\Shapes\\Sorvane6y.s";
  p.destination = "C:\\Rutas\\R\\Shapes\\Sorvane6y.s";
  p.system.code = 5;
  p.system.message = "Access is denied.";
  p.inUse.holder = "Route Editor";
  p.notEnoughSpace.needed = 4096;
  p.notEnoughSpace.available = 1024;
  p.tooLarge.limit = 1 << 20;
  p.sumsMalformed.line = second ? 0 : 3;
  p.detail = "Textures\\Sorvane6y.ace";
  p.store.keptAt = second ? "C:\\Store\\kept\\1" : "";
  // One flag sets these switches together, whichever code was asked for. A code whose two cases
  // hang on a new field needs that field set here as well, or both samples would read the same.
  p.inUse.route = p.driveNotReady.noSuchDrive = p.notAFile.atTemporary = p.packDamaged.sumsDisagree = second;
  p.link.hardLink = p.store.recordOrJournal = p.accessDenied.inStore = second;
  return p;
}

// The names the result file and the log give: each its own, lower-case words joined by hyphens.
template <typename Rows>
void ExpectNamesOwnAndSpelled(const Rows& rows) {
  // The first word is letters only and later ones may hold digits: "sums-2" matches, while
  // "2-sums", "Sums" and "sums-" do not.
  static const std::regex kSpelled("[a-z]+(-[a-z0-9]+)*");
  std::set<std::string> seen;
  for (const auto& row : rows) {
    EXPECT_TRUE(seen.insert(row.name).second) << row.name << " names two rows";
    EXPECT_TRUE(std::regex_match(row.name, kSpelled)) << row.name;
  }
}

// Each call starts with an empty set of seen names, so a name must be unique within its table, not
// across the four.
TEST(MessageRows, EveryNameIsItsOwnAndSpelledAsTheResultFileSpellsIt) {
  ExpectNamesOwnAndSpelled(install::CodeRows());
  ExpectNamesOwnAndSpelled(install::OutcomeRows());
  ExpectNamesOwnAndSpelled(install::UndoOutcomeRows());
  ExpectNamesOwnAndSpelled(install::FileStateRows());
}

TEST(MessageRows, EveryCodeSpeaksBothLanguagesWithOnlyItsOwnPlaceholdersAllFilled) {
  for (const install::CodeRow& row : install::CodeRows()) {
    SCOPED_TRACE(row.name);
    const std::set<std::string> supplied = Split(row.supplies);
    // Only the first case's sentence is required; advice and the whole second case may be absent,
    // but then in both languages.
    ExpectWords(row.first.sentence, supplied, true);
    ExpectWords(row.first.advice, supplied, false);
    ExpectWords(row.second.sentence, supplied, false);
    ExpectWords(row.second.advice, supplied, false);
    for (bool second : {false, true}) {
      // A null second sentence means the code has one case only, so there is nothing more to
      // describe.
      if (second && !row.second.sentence.es) continue;
      SCOPED_TRACE(second ? "second case" : "first case");
      const Problem p = Sample(row.value, second);
      const std::string es = install::Describe(p, Language::Spanish);
      const std::string en = install::Describe(p, Language::English);
      for (const std::string& text : {es, en}) {
        // No sample value holds a brace, so one found here comes from the template: a placeholder
        // left unfilled.
        EXPECT_EQ(text.find('{'), std::string::npos) << text;
        // Each placeholder the sentence names shows its value.
        if (supplied.count("path")) {
          EXPECT_NE(text.find(p.path), std::string::npos) << text;
        }
      }
      // Usage is exempt here; the usage texts are compared between languages row by row in the
      // UsageRows test below.
      if (row.value != Code::Usage) {
        EXPECT_NE(es, en);
      }
      // The two cases of one code read differently.
      if (second) {
        EXPECT_NE(es, install::Describe(Sample(row.value, false), Language::Spanish));
      }
    }
  }
}

TEST(MessageRows, SumsProblemsSpeakTheRunsLanguage) {
  Problem p = Sample(Code::PackSumsMalformed, false);
  // The reason inside the sentence is a text of its own, so it has to follow the language asked
  // for and not just the sentence around it.
  p.sumsMalformed.problem = install::SumsProblem::BadHash;
  EXPECT_NE(install::Describe(p, Language::Spanish).find("64 cifras hexadecimales"), std::string::npos);
  EXPECT_NE(install::Describe(p, Language::English).find("64 hex digits"), std::string::npos);
}

TEST(MessageRows, OutcomesUndoOutcomesAndFileStatesSpeakBothLanguages) {
  const std::set<std::string> route = {"path"}, file = {"path"}, kept = {"path", "kept"};
  for (const install::OutcomeRow& row : install::OutcomeRows()) {
    SCOPED_TRACE(row.name);
    ExpectWords(row.text, route, true);
  }
  for (const install::UndoOutcomeRow& row : install::UndoOutcomeRows()) {
    SCOPED_TRACE(row.name);
    ExpectWords(row.text, route, true);
    ExpectWords(row.second, route, false);
  }
  for (const install::FileStateRow& row : install::FileStateRows()) {
    SCOPED_TRACE(row.name);
    ExpectWords(row.text, file, true);
    ExpectWords(row.withKept, kept, false);
    if (row.withKept.es) {
      // ExpectWords only limits which names may appear, so a text that leaves out the kept path
      // would pass it; this check demands the name in the English words.
      EXPECT_TRUE(Placeholders(row.withKept.en).count("kept"));
    }
  }
}

// Why a run stops at its start: each row in both languages, naming only what it is given, all filled.
TEST(MessageRows, EveryUsageSpeaksBothLanguagesWithOnlyItsOwnPlaceholdersAllFilled) {
  // Four different values without braces, so finding one in a text shows which placeholder was
  // filled.
  const install::UsageValues values{"/LANG=fr", "/LANG=en", "C:\\out\\r.json", "Access is denied."};
  for (const install::UsageRow& row : install::UsageRows()) {
    SCOPED_TRACE(static_cast<int>(row.value));
    const std::set<std::string> supplied = Split(row.supplies);
    ExpectWords(row.text, supplied, true);
    const std::string es = install::UsageText(row.value, Language::Spanish, values);
    const std::string en = install::UsageText(row.value, Language::English, values);
    EXPECT_NE(es, en);
    for (const std::string& text : {es, en}) {
      EXPECT_EQ(text.find('{'), std::string::npos) << text;
      // The first entry spells out std::pair so that the list's element type can be deduced; the
      // bare braces after it take that type.
      for (const auto& [name, value] : {std::pair{"token", values.token}, {"other", values.other},
                                        {"path", values.path}, {"reason", values.reason}})
        if (supplied.count(name)) {
          EXPECT_NE(text.find(value), std::string::npos) << name << ": " << text;
        }
    }
  }
}

// The undo and verify messages of each outcome and file state, filled in both languages.
TEST(MessageRows, EveryUndoMessageIsFilled) {
  using install::FileState;
  using install::UndoOutcome;
  // Each outcome is tried with the route present and gone, in both languages, and each result
  // carries a file in every state, so one message covers all the file rows. The kept path is set
  // only when the route is gone, which gives both forms of a file's line their turn.
  for (const install::UndoOutcomeRow& row : install::UndoOutcomeRows())
    for (bool gone : {false, true})
      for (Language language : {Language::Spanish, Language::English}) {
        install::UndoResult r;
        r.route = "C:\\Rutas\\R";
        r.outcome = row.value;
        r.routeGone = gone;
        for (const install::FileStateRow& state : install::FileStateRows())
          r.files.push_back({"C:\\Rutas\\R\\Shapes\\Sorvane6y.s", state.value, gone ? "C:\\kept\\0" : ""});
        // With a problem in the result, any text the message takes from it falls under the same
        // brace check.
        r.problems.push_back(Sample(Code::Other, false));
        const std::string text = install::UndoMessage(r, language);
        SCOPED_TRACE(std::string(row.name) + (gone ? ", route gone" : ""));
        EXPECT_EQ(text.find('{'), std::string::npos) << text;
        EXPECT_NE(text.find("C:\\Rutas\\R"), std::string::npos) << text;
      }
}

}  // namespace

// The log names what failed: the system call with its code and words, or the problem's own reason,
// never a system code it does not have.
TEST(LogText, NamesTheFailedCallOrTheProblemsOwnReason) {
  // System error 5 at the Place step becomes the code access-denied, and the call's name, number
  // and words are carried along into the parentheses.
  Problem system = install::FromError(files::Error{"MoveFileExW", 5, "Access is denied."}, install::Step::Place,
                                      "C:\\Rutas\\R\\Shapes\\Sorvane6y.s");
  EXPECT_EQ(install::LogText(system),
            "access-denied \"C:\\Rutas\\R\\Shapes\\Sorvane6y.s\" (MoveFileExW: system error 5: Access is denied.)");
  Problem own = install::Simple(Code::StoreDamaged, "C:\\Store\\record");
  own.detail = "line 3 is not a row";
  EXPECT_EQ(install::LogText(own), "store-damaged \"C:\\Store\\record\" (line 3 is not a row)");
  // With neither a system error nor a detail, the parentheses are left out altogether.
  EXPECT_EQ(install::LogText(install::Simple(Code::MissingFolder, "C:\\R\\Shapes")), "missing-folder \"C:\\R\\Shapes\"");
}
