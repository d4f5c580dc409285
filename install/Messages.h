// The words of every outcome, in whole sentences with named placeholders: one row per code,
// outcome, step, undo outcome and file state, each row in both languages.
#pragma once

#include <span>
#include <string>

#include "core/flow/Language.h"
#include "install/Outcome.h"
#include "install/UndoResult.h"

namespace install {

// One text in both languages (both null where a row has no such text).
struct Words {
  const char* es = nullptr;
  const char* en = nullptr;
};
// Neither speaks Spanish, the wizard's own design language.
constexpr const char* In(const Words& words, flow::Language language) {
  return language == flow::Language::English ? words.en : words.es;
}

// What a problem says, then what to do about it (the advice may be absent).
struct CodeCase {
  Words sentence;
  Words advice;
};
struct CodeRow {
  Code value;
  const char* name;      // the stable name the log and the result file carry
  const char* supplies;  // the placeholders its problems fill, blank-separated
  CodeCase first;
  CodeCase second;  // the code's other case, where it has one (its sentence null otherwise)
};
struct StepRow {
  Step value;
  const char* name;
};
struct OutcomeRow {
  Outcome value;
  const char* name;
  Words text;  // {path}: the route
};
struct UndoOutcomeRow {
  UndoOutcome value;
  const char* name;
  Words text;    // {path}: the route
  Words second;  // uninstalled: the route was gone; verified: not all intact
};
struct FileStateRow {
  FileState value;
  const char* name;
  Words text;      // {path}: the file
  Words withKept;  // and {kept}, where its old content was moved, for the states that keep one
};

// The rows, for the tests that walk them.
std::span<const CodeRow> CodeRows();
std::span<const OutcomeRow> OutcomeRows();
std::span<const UndoOutcomeRow> UndoOutcomeRows();
std::span<const FileStateRow> FileStateRows();

// One problem as one or more whole sentences (the log and the result file carry these).
std::string Describe(const Problem& problem, flow::Language language);

// The whole message a person reads: what happened, each problem, and the state
// of the route. Paths stand whole between double quotes.
std::string Message(const InstallResult& result, flow::Language language);

// A size as people read it: "512 bytes", "1.5 KB", "2,0 MB" in Spanish.
std::string SizeText(std::uint64_t bytes, flow::Language language);

// The buttons of a message box, in the run's language ("&" marks the access key).
enum class Button { Ok, Yes, No };
const char* ButtonCaption(Button button, flow::Language language);

// Why a run stops at its start, with exit 1 and nothing opened: a `usage` problem's words.
enum class Usage {
  UnknownSwitch,         // {token}: the switch as the line has it
  MalformedSwitch,       // {token}
  ConflictingSwitch,     // {token} clashes with {other}
  IncompleteSwitch,      // {token} needs {other}
  VerifyNeedsRoute,
  UnattendedNeedsRoute,
  LogNotCreated,         // {reason}
  ResultNotCreated,      // {path}, the file, and {reason}
  LinkRefused,           // a {reason}: a link at the name the sentence has given
  LinkRefusedAt,         // a {reason}: a link at {path}
};
struct UsageRow {
  Usage value;
  const char* supplies;  // the placeholders it fills, blank-separated
  Words text;
};
std::span<const UsageRow> UsageRows();  // for the row test
struct UsageValues {
  std::string token, other;  // a switch as the line has it, and the one it clashes with or needs
  std::string path;          // a file
  std::string reason;        // why that file cannot be made
};
std::string UsageText(Usage usage, flow::Language language, const UsageValues& values = {});

}  // namespace install
