// Parsing SHA256SUMS line by line, refusing the whole file at its first bad line.
#include "install/Sums.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/files/Ascii.h"
#include "core/files/Hex.h"
#include "core/files/Text.h"

namespace install {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The result is a view into the caller's text, not a copy. Text of blanks alone comes back empty.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct NormalPath {
  std::string path;  // "Shapes\Sorvane6y.s"; empty when refused
  std::optional<SumsProblem> problem;
};

// The path with "\" separators, "." and empty components dropped, so that
// "./Shapes//Sorvane6y.s" names what "Shapes\Sorvane6y.s" names.
NormalPath Normalise(std::string_view path) {
  // Tested before anything else, since front() on an empty view is undefined.
  if (path.empty()) return {{}, SumsProblem::MissingPath};
  if (IsSeparator(path.front())) return {{}, SumsProblem::AbsolutePath};
  // Only the letter and the colon are looked at, so "X:a.s" is refused as "X:\a.s" is.
  if (path.size() >= 2 && path[1] == ':' && files::ascii::IsLetter(path[0]))
    return {{}, SumsProblem::AbsolutePath};
  std::string out;
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view part = path.substr(0, end);
    // Steps over the separator too, if there is one; after the last component there is none, and
    // end + 1 would pass the end of the view.
    path.remove_prefix(end < path.size() ? end + 1 : end);
    if (part.empty() || part == ".") continue;
    // Refused wherever it stands, even in "Shapes/../a.s", which would stay inside.
    if (part == "..") return {{}, SumsProblem::ParentFolder};
    // Written only before a further component that is kept, so "Shapes//a.s/" gives "Shapes\a.s"
    // with no separator at its end.
    if (!out.empty()) out += '\\';
    out.append(part);
  }
  // A path such as "./." is not empty but has no component left.
  if (out.empty()) return {{}, SumsProblem::MissingPath};
  return {std::move(out), std::nullopt};
}

}  // namespace

namespace {

// One row per problem, in the enum's order: what it is in words.
struct SumsProblemRow {
  SumsProblem problem;
  const char* spanish;
  const char* english;
};

constexpr SumsProblemRow kSumsProblems[] = {
    {SumsProblem::BadHash, "no empieza por un SHA-256 de 64 cifras hexadecimales",
     "it does not start with a SHA-256 of 64 hex digits"},
    {SumsProblem::NoBlank, "no hay un espacio entre el SHA-256 y la ruta",
     "there is no blank between the SHA-256 and the path"},
    {SumsProblem::MissingPath, "falta la ruta tras el SHA-256",
     "the path after the SHA-256 is missing"},
    {SumsProblem::ParentFolder, "la ruta sale de Archivos por \"..\"",
     "the path leaves Archivos through \"..\""},
    {SumsProblem::AbsolutePath, "la ruta no es relativa a Archivos",
     "the path is not relative to Archivos"},
    {SumsProblem::Conflict, "da otro SHA-256 a un archivo que ya tenía uno",
     "it gives another SHA-256 to a file listed before"},
};

constexpr bool InOrder() {
  for (std::size_t i = 0; i < std::size(kSumsProblems); ++i)
    if (static_cast<std::size_t>(kSumsProblems[i].problem) != i) return false;
  return true;
}
static_assert(InOrder(), "row i of kSumsProblems is problem i");

// Indexes by the enum's value with no bounds check, so a problem added to the enum needs its row
// at the same position in the table.
const SumsProblemRow& RowOf(SumsProblem problem) { return kSumsProblems[static_cast<std::size_t>(problem)]; }

}  // namespace

const char* SumsProblemText(SumsProblem problem, flow::Language language) {
  return language == flow::Language::English ? RowOf(problem).english : RowOf(problem).spanish;
}

namespace {

// The one order behind the sort, the grouping and the binary search in Find: they must all use it.
// Two paths are the same when neither is less.
bool PathLess(std::string_view a, std::string_view b) { return files::ascii::LessNoCase(a, b); }

// A line that passes the checks.
struct Row {
  std::string path;
  files::Digest digest;
  std::size_t line;  // from 1
};

// The line's path and digest, or what refuses it.
std::optional<SumsProblem> ReadLine(std::string_view line, std::size_t number, std::vector<Row>& rows) {
  constexpr std::size_t kHexDigits = 64;
  std::size_t hashEnd = 0;
  while (hashEnd < line.size() && !IsBlank(line[hashEnd])) ++hashEnd;
  // At most 64 characters are decoded, so that a hash with more behind it still reaches the test
  // below: 64 digits and then "ab" is BadHash, 64 digits and then "*a.s" is NoBlank.
  std::optional<files::Digest> digest = files::DigestFromHex(line.substr(0, std::min(hashEnd, kHexDigits)));
  if (!digest) return SumsProblem::BadHash;
  // 64 hex digits and more of them is a longer hash; anything else runs on without a blank.
  if (hashEnd > kHexDigits)
    return files::IsHex(line.substr(kHexDigits, hashEnd - kHexDigits)) ? SumsProblem::BadHash : SumsProblem::NoBlank;
  // With a hash alone on the line this is empty, and Normalise answers MissingPath.
  std::string_view rest = TrimBlanks(line.substr(hashEnd));
  // sha256sum puts "*" before a name read in binary mode; it is not part of the path.
  if (!rest.empty() && rest.front() == '*') rest.remove_prefix(1);

  NormalPath path = Normalise(rest);
  if (path.problem) return path.problem;
  rows.push_back({std::move(path.path), *digest, number});
  return std::nullopt;
}

}  // namespace

std::optional<files::Digest> PackSums::Find(std::string_view relative) const {
  // Brought to the form the rows were stored in; a path that Normalise refuses is answered like
  // one not listed.
  NormalPath key = Normalise(relative);
  if (key.problem) return std::nullopt;
  auto found = std::lower_bound(listed_.begin(), listed_.end(), key.path,
                                [](const Listed& row, const std::string& path) { return PathLess(row.path, path); });
  // lower_bound stops at the first row not less than the key, which may be a later path: "b.s"
  // sought among "a.s" and "c.s" lands on "c.s".
  if (found == listed_.end() || PathLess(key.path, found->path)) return std::nullopt;
  return found->digest;
}

ParsedSums ParseSums(std::string_view text) {
  // Left in, the mark would count as part of the first line's hash.
  text = files::ascii::WithoutByteOrderMark(text);
  ParsedSums parsed;
  std::vector<Row> rows;
  std::vector<std::string_view> lines = files::SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = TrimBlanks(lines[i]);
    // Skipped but still counted, so the line numbers reported are those of the file.
    if (line.empty()) continue;
    if (std::optional<SumsProblem> problem = ReadLine(line, i + 1, rows)) {
      parsed.refusal = SumsRefusal{i + 1, *problem};
      // The rows read so far still go through the conflict search below, as a conflict among them
      // comes earlier in the file.
      break;
    }
  }
  // A path's first line gives its digest; a later one with another digest refuses the file at
  // that line, unless a line before it was refused already.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return PathLess(a.path, b.path) || (!PathLess(b.path, a.path) && a.line < b.line);
  });
  for (std::size_t first = 0, i = 0; i < rows.size(); ++i) {
    if (PathLess(rows[first].path, rows[i].path)) first = i;
    if (rows[i].digest != rows[first].digest && (!parsed.refusal || rows[i].line < parsed.refusal->line))
      parsed.refusal = SumsRefusal{rows[i].line, SumsProblem::Conflict};
  }
  // Returns before listed_ is filled, so a refused file lists nothing.
  if (parsed.refusal) return parsed;
  std::vector<PackSums::Listed>& listed = parsed.sums.listed_;
  // Rows of one path are neighbours, so comparing with the last one kept is enough to drop
  // repeats, and listed_ ends up sorted as Find needs it.
  for (Row& row : rows)
    if (listed.empty() || PathLess(listed.back().path, row.path)) listed.push_back({std::move(row.path), row.digest});
  return parsed;
}

}  // namespace install
