// The pack's SHA256SUMS: the digest of each file it lists, in the usual sha256sum format.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/Sha256.h"
#include "core/flow/Language.h"

namespace install {

// Where a pack may carry its digests, relative to the application folder.
inline constexpr char kSumsFile[] = "Archivos\\SHA256SUMS";
// The most it is read. The four files' lines take about 400 bytes; a list of a whole folder that
// holds them has a line a file, a 64-digit hash, two characters and a path (seldom past 300 bytes),
// so 1 MiB holds some three thousand files of the longest such. It is read at once, far short of
// what a machine holds.
inline constexpr std::size_t kSumsLimit = std::size_t{1} << 20;

enum class SumsProblem {
  BadHash,       // not 64 hex digits
  NoBlank,       // the hash runs straight into the path
  MissingPath,   // a hash and no path after it
  ParentFolder,  // a ".." component would leave Archivos
  AbsolutePath,  // "\...", "/...", "\\server\...", "X:..."
  Conflict,      // a path listed before with another hash
};

// What the problem is, in the words of a language.
const char* SumsProblemText(SumsProblem problem, flow::Language language);

struct ParsedSums;

struct SumsRefusal {
  std::size_t line = 0;  // from 1
  SumsProblem problem = SumsProblem::BadHash;
};

// Paths relative to Archivos, held with "\" separators and compared without
// regard to the case of ASCII letters, as Windows compares the pack's names.
class PackSums {
 public:
  // The digest listed for `relative` ("Shapes\\Sorvane6y.s", "/" works too),
  // nullopt when the file lists none for it.
  std::optional<files::Digest> Find(std::string_view relative) const;
  std::size_t Size() const { return listed_.size(); }
  // The first of `relatives` the file gives no digest for, or nullopt when it lists them all: an
  // integrity check holds only when every file is checked.
  template <class Paths>
  std::optional<std::string_view> FirstUnlisted(const Paths& relatives) const {
    for (std::string_view relative : relatives)
      if (!Find(relative)) return relative;
    return std::nullopt;
  }

 private:
  friend ParsedSums ParseSums(std::string_view text);
  struct Listed {
    std::string path;
    files::Digest digest;
  };
  // One row a path, in the order of the paths without regard to case.
  std::vector<Listed> listed_;
};

struct ParsedSums {
  PackSums sums;                       // what the file lists, when not refused
  std::optional<SumsRefusal> refusal;  // the first line that refuses the whole file
};

// Lines end in LF, CR LF or CR; blank lines are skipped; a UTF-8 byte-order mark
// is allowed. Lines for files outside the pack are kept but only ever looked up
// by the pack's own paths, so they never matter once they pass the checks.
ParsedSums ParseSums(std::string_view text);

}  // namespace install
