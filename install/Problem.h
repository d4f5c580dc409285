// What went wrong, as one typed value: its stable code, the step it stopped, the place it concerns,
// the system's cause, and what its code alone tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/files/FileServices.h"
#include "install/Sums.h"

namespace install {

// Stable codes: the log and the result file carry them as these names.
enum class Code {
  MissingFolder,      // "missing-folder"
  NotFullPath,        // "not-full-path"
  DriveNotReady,      // "drive-not-ready"
  NotAFile,           // "not-a-file"
  PackFileMissing,    // "pack-file-missing"
  PackFileUnreadable, // "pack-file-unreadable"
  TooLarge,           // "too-large"
  NotEnoughSpace,     // "not-enough-space"
  ReadOnly,           // "read-only"
  InUse,              // "in-use"
  AccessDenied,       // "access-denied"
  DiskFull,           // "disk-full"
  LeftoverTemporary,  // "leftover-temporary"
  PackDamaged,        // "pack-damaged"
  PackSumsMalformed,  // "pack-sums-malformed"
  ReadBackDiffers,    // "read-back-differs"
  StoreDamaged,       // "store-damaged"
  Link,               // "link": a link, or a file of more than one name, where the run would write
  StoreUntrusted,     // "store-untrusted": a place in the store that another could have made
  Other,              // "other"
  Usage,              // "usage": the command line, or a log or result file that cannot be created
  NotAFolder,         // "not-a-folder": a file stands at the route's name
};
const char* CodeName(Code code);

enum class Step { Check, Copy, Place };
const char* StepName(Step step);

// The system's own account of a call that failed, as the file services carried it up.
struct SystemCause {
  std::optional<std::uint32_t> code;
  std::string message;  // the system's own words, in its language
  std::string call;     // the system call that failed, as the log names it
};

struct Problem {
  Code code = Code::Other;
  Step step = Step::Check;
  std::string path;    // the file or folder concerned
  std::string source, destination;  // copy and place: the row being installed
  SystemCause system;  // with a system code (FromError)
  // The problem's own reason in words. usage: the whole reason, in the run's language;
  // store-damaged: why a record or journal cannot be read; pack-damaged: the file the SHA256SUMS
  // beside gives another digest; pack-sums-malformed (line 0): the first pack file the list lacks.
  std::string detail;

  // What one code alone tells, in a group named after it: set only on a problem of that code.
  struct InUse {
    std::string holder;  // the program holding the file, when the system names it
    bool route = false;  // another run holds the route itself
  } inUse;
  struct DriveNotReady {
    bool noSuchDrive = false;  // no drive has that letter at all
  } driveNotReady;
  struct NotAFile {
    bool atTemporary = false;  // the folder stands at the name of a temporary file
  } notAFile;
  struct PackDamaged {
    bool sumsDisagree = false;  // the SHA256SUMS beside gives `detail` another digest than the program's
  } packDamaged;
  struct NotEnoughSpace {
    std::uint64_t needed = 0, available = 0;  // in bytes
  } notEnoughSpace;
  struct TooLarge {
    std::uint64_t limit = 0;  // the most bytes the file may hold
  } tooLarge;
  struct PackSumsMalformed {
    std::size_t line = 0;  // the first line refused, and what is wrong with it; 0: a file lacking (`detail`)
    SumsProblem problem = SumsProblem::BadHash;
  } sumsMalformed;
  // store-damaged and store-untrusted: where what could not be trusted went.
  struct Store {
    std::string keptAt;  // store-damaged: the folder an unreadable record or journal was moved to;
                         // store-untrusted: where the place was moved aside
    // store-damaged: the record or the journal cannot be read (`keptAt` empty: not moved yet)
    bool recordOrJournal = false;
  } store;
  struct Link {
    bool hardLink = false;  // a file with more than one name, not a reparse point
  } link;
  struct AccessDenied {
    bool inStore = false;  // the place refusing is the install store, not the route
  } accessDenied;
};

// A problem from a failed call of the file services: its code from the system's.
Problem FromError(const files::Error& error, Step step, std::string path);
// A problem of the code's own, about `path`.
Problem Simple(Code code, std::string path, Step step = Step::Check);
// The file at `path` holds more than the `limit` bytes it may: too-large, never read.
Problem PastLimit(std::string path, std::uint64_t limit);
// A problem as the log gives it, in English whatever the run's language: its code and path, then
// the system call that failed with the system's code and words, or the problem's own reason.
std::string LogText(const Problem& problem);

}  // namespace install
