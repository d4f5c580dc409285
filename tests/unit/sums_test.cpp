// The SHA256SUMS parser: what a file lists, and every way a file is refused as a whole.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/Ascii.h"
#include "install/Sums.h"

namespace {

using install::ParseSums;
using install::SumsProblem;

// Runs ParseSums over a table of small files and checks either the paths it lists or the line and
// problem it refuses. Each row gives a text, an optional refusal and some look-ups, and one loop
// at the end handles both kinds. The two hashes only have to be valid and different: different, so
// that a look-up shows which line it came from and a repeated path can conflict.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

using files::ascii::Upper;

struct Refused {
  std::size_t line;
  SumsProblem problem;
};

// A path looked up, and the hash expected for it (nullopt: not listed).
// A problem in words, for a failure's message.
std::string Words(SumsProblem problem) { return install::SumsProblemText(problem, flow::Language::English); }

using Find = std::pair<std::string, std::optional<std::string>>;

struct Case {
  const char* name;
  std::string text;
  // Empty means the file must be accepted; otherwise both the line and the problem must match.
  std::optional<Refused> refused;
  // Checked for refused files as well: a row can name a path from a good line before the bad one,
  // to show that it was not kept.
  std::vector<Find> finds;
};

// Paths match whatever their case or separators, so SHAPES\sorvane6y.s repeats Shapes/Sorvane6y.s.
// A repeat with the same hash is accepted, but one with another hash is a conflict. A path that is
// only ./ counts as missing, and d:Sorvane6y.s counts as absolute although no separator follows
// the drive.
TEST(Sums, ParsesTheUsualFormatAndRefusesAWholeFileAtItsFirstBadLine) {
  const Case cases[] = {
      {"two spaces, / separators", kAbc + "  Shapes/Sorvane6y.s\n" + kEmpty + "  Shapes/Sorvane6y.sd\n", {},
       {{"Shapes\\Sorvane6y.s", kAbc}, {"Shapes\\Sorvane6y.sd", kEmpty}, {"Textures\\Sorvane6y.ace", {}}}},
      {"binary mark", kAbc + " *Textures/Sorvane6y.ace\n", {}, {{"Textures\\Sorvane6y.ace", kAbc}}},
      {"\\ separators", kAbc + "  Textures\\Night\\Sorvane6y.ace\n", {},
       {{"Textures\\Night\\Sorvane6y.ace", kAbc}, {"Textures\\Sorvane6y.ace", {}}}},
      {"any case, either separator in the look-up", kAbc + "  textures/NIGHT\\sorvane6y.ACE\n", {},
       {{"Textures\\Night\\Sorvane6y.ace", kAbc}, {"TEXTURES/night/SORVANE6Y.ace", kAbc}}},
      {"tabs and runs of blanks", kAbc + "\t \t Shapes/Sorvane6y.s \t\n", {}, {{"Shapes\\Sorvane6y.s", kAbc}}},
      {"CR LF, blank lines, no final line end",
       "\r\n" + kAbc + "  Shapes/Sorvane6y.s\r\n \t\r\n\r\n" + kEmpty + " *Shapes/Sorvane6y.sd", {},
       {{"Shapes\\Sorvane6y.s", kAbc}, {"Shapes\\Sorvane6y.sd", kEmpty}}},
      {"upper-case hex", Upper(kAbc) + "  Shapes/Sorvane6y.s\n", {}, {{"Shapes\\Sorvane6y.s", kAbc}}},
      {"./ and doubled separators as find prints them", kAbc + "  ./Shapes//Sorvane6y.s\n", {},
       {{"Shapes\\Sorvane6y.s", kAbc}}},
      {"a byte-order mark", "\xEF\xBB\xBF" + kAbc + "  Shapes/Sorvane6y.s\n", {}, {{"Shapes\\Sorvane6y.s", kAbc}}},
      {"a file outside the pack, then the pack's", kAbc + "  Readme.txt\n" + kEmpty + "  Shapes/Sorvane6y.s\n", {},
       {{"Shapes\\Sorvane6y.s", kEmpty}}},
      {"a name with blanks inside", kAbc + "  Shapes/My shape.s\n", {}, {{"Shapes\\My shape.s", kAbc}}},
      {"the same file twice, one hash", kAbc + "  Shapes/Sorvane6y.s\n" + Upper(kAbc) + " *shapes\\SORVANE6Y.S\n",
       {}, {{"Shapes\\Sorvane6y.s", kAbc}}},
      {"nothing at all", "", {}, {{"Shapes\\Sorvane6y.s", {}}}},

      {"63 digits", kAbc.substr(1) + "  Shapes/Sorvane6y.s\n", Refused{1, SumsProblem::BadHash}, {}},
      {"65 digits", kAbc + "0  Shapes/Sorvane6y.s\n", Refused{1, SumsProblem::BadHash}, {}},
      {"not hex, after a good line", kEmpty + "  Shapes/Sorvane6y.sd\n" + "g" + kAbc.substr(1) + "  Shapes/Sorvane6y.s\n",
       Refused{2, SumsProblem::BadHash}, {{"Shapes\\Sorvane6y.sd", {}}}},
      {"another format", "SHA256 (Shapes/Sorvane6y.s) = " + kAbc + "\n", Refused{1, SumsProblem::BadHash}, {}},
      {"a comment", "# made by hand\n", Refused{1, SumsProblem::BadHash}, {}},
      {"no blank before the mark", kAbc + "*Shapes/Sorvane6y.s\n", Refused{1, SumsProblem::NoBlank}, {}},
      {"a hash alone", kAbc + "\n", Refused{1, SumsProblem::MissingPath}, {}},
      {"a hash and blanks", "\n\n" + kAbc + "  \t\n", Refused{3, SumsProblem::MissingPath}, {}},
      {"a hash and a mark", kAbc + " *\r\n", Refused{1, SumsProblem::MissingPath}, {}},
      {"only a current folder", kAbc + "  ./\n", Refused{1, SumsProblem::MissingPath}, {}},
      {"..", kAbc + "  Shapes/../../Setup.exe\n", Refused{1, SumsProblem::ParentFolder}, {}},
      {".. first, with \\", kAbc + "  ..\\Licence_es.lic\n", Refused{1, SumsProblem::ParentFolder}, {}},
      {"leading \\", kAbc + "  \\Windows\\win.ini\n", Refused{1, SumsProblem::AbsolutePath}, {}},
      {"leading /", kAbc + " */etc/passwd\n", Refused{1, SumsProblem::AbsolutePath}, {}},
      {"a drive", kAbc + "  C:\\Windows\\win.ini\n", Refused{1, SumsProblem::AbsolutePath}, {}},
      {"a drive-relative path", kAbc + "  d:Sorvane6y.s\n", Refused{1, SumsProblem::AbsolutePath}, {}},
      {"a server share", kAbc + "  \\\\server\\share\\Sorvane6y.s\n", Refused{1, SumsProblem::AbsolutePath}, {}},
      {"a device path", kAbc + "  \\\\?\\C:\\Sorvane6y.s\n", Refused{1, SumsProblem::AbsolutePath}, {}},
      {"one path, two hashes", kAbc + "  Shapes/Sorvane6y.s\r\n\r\n" + kEmpty + "  SHAPES\\sorvane6y.s\r\n",
       Refused{3, SumsProblem::Conflict}, {{"Shapes\\Sorvane6y.s", {}}}},
      {"the same hash twice, then another", kAbc + "  A.s\n" + kAbc + "  a.s\n" + kEmpty + "  A.S\n",
       Refused{3, SumsProblem::Conflict}, {}},
      {"two paths given another hash: the earlier line refuses",
       kAbc + "  A.s\n" + kAbc + "  Z.s\n" + kEmpty + "  z.s\n" + kEmpty + "  a.s\n",
       Refused{3, SumsProblem::Conflict}, {}},
      {"another hash, then a bad line", kAbc + "  A.s\n" + kEmpty + "  a.s\n# by hand\n",
       Refused{2, SumsProblem::Conflict}, {}},
      {"a bad line, then another hash", kAbc + "  A.s\n# by hand\n" + kEmpty + "  a.s\n",
       Refused{2, SumsProblem::BadHash}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install::ParsedSums parsed = ParseSums(c.text);
    if (c.refused) {
      // ASSERT and not EXPECT, because the next lines read the refusal and must not do so when
      // there is none. It ends the whole test, so later rows are not run.
      ASSERT_TRUE(parsed.refusal.has_value());
      EXPECT_EQ(parsed.refusal->line, c.refused->line);
      EXPECT_EQ(parsed.refusal->problem, c.refused->problem) << Words(parsed.refusal->problem);
      EXPECT_EQ(parsed.sums.Size(), 0u) << "a refused file lists nothing";
    } else {
      // The message may read the refusal: it is only built when this check fails, and then there
      // is one.
      EXPECT_FALSE(parsed.refusal.has_value())
          << "line " << parsed.refusal->line << ": " << Words(parsed.refusal->problem);
    }
    for (const auto& [path, hex] : c.finds) {
      std::optional<files::Digest> found = parsed.sums.Find(path);
      // ToHex writes lower-case digits, so a sum given in upper case still compares equal to kAbc.
      // A path that is not found becomes nullopt, which matches a row expecting it not to be
      // listed.
      EXPECT_EQ(found ? std::optional(files::ToHex(*found)) : std::nullopt, hex) << path;
    }
  }
}

}  // namespace
