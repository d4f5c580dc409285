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
  if (path.empty()) return {{}, SumsProblem::MissingPath};
  if (IsSeparator(path.front())) return {{}, SumsProblem::AbsolutePath};
  if (path.size() >= 2 && path[1] == ':' && files::ascii::IsLetter(path[0]))
    return {{}, SumsProblem::AbsolutePath};
  std::string out;
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view part = path.substr(0, end);
    path.remove_prefix(end < path.size() ? end + 1 : end);
    if (part.empty() || part == ".") continue;
    if (part == "..") return {{}, SumsProblem::ParentFolder};
    if (!out.empty()) out += '\\';
    out.append(part);
  }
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

const SumsProblemRow& RowOf(SumsProblem problem) { return kSumsProblems[static_cast<std::size_t>(problem)]; }

}  // namespace

const char* SumsProblemText(SumsProblem problem, flow::Language language) {
  return language == flow::Language::English ? RowOf(problem).english : RowOf(problem).spanish;
}

bool PackSums::NoCase::operator()(const std::string& a, const std::string& b) const {
  return files::ascii::LessNoCase(a, b);
}

std::optional<files::Digest> PackSums::Find(std::string_view relative) const {
  NormalPath key = Normalise(relative);
  if (key.problem) return std::nullopt;
  auto found = digests_.find(key.path);
  if (found == digests_.end()) return std::nullopt;
  return found->second;
}

ParsedSums ParseSums(std::string_view text) {
  text = files::ascii::WithoutByteOrderMark(text);
  constexpr std::size_t kHexDigits = 64;

  ParsedSums parsed;
  std::vector<std::string_view> lines = files::SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto refuse = [&](SumsProblem problem) {
      parsed.sums.digests_.clear();
      parsed.refusal = SumsRefusal{i + 1, problem};
      return std::move(parsed);
    };
    std::string_view line = TrimBlanks(lines[i]);
    if (line.empty()) continue;

    std::size_t hashEnd = 0;
    while (hashEnd < line.size() && !IsBlank(line[hashEnd])) ++hashEnd;
    std::optional<files::Digest> digest = files::DigestFromHex(line.substr(0, std::min(hashEnd, kHexDigits)));
    if (!digest) return refuse(SumsProblem::BadHash);
    // 64 hex digits and more of them is a longer hash; anything else runs on without a blank.
    if (hashEnd > kHexDigits)
      return refuse(files::IsHex(line.substr(kHexDigits, hashEnd - kHexDigits)) ? SumsProblem::BadHash
                                                                         : SumsProblem::NoBlank);
    std::string_view rest = TrimBlanks(line.substr(hashEnd));
    if (!rest.empty() && rest.front() == '*') rest.remove_prefix(1);

    NormalPath path = Normalise(rest);
    if (path.problem) return refuse(*path.problem);
    auto [at, added] = parsed.sums.digests_.emplace(std::move(path.path), *digest);
    if (!added && at->second != *digest) return refuse(SumsProblem::Conflict);
  }
  return parsed;
}

}  // namespace install
