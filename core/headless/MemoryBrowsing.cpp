// The in-memory machine's browsing: drives, listings and whole-file reads.
#include <algorithm>

#include "core/files/Ascii.h"
#include "core/files/Text.h"
#include "core/files/Wildcard.h"
#include "core/headless/MemoryFiles.h"

namespace headless {

using files::Error;
using files::Result;
using files::Status;

namespace {

using files::ascii::Upper;

// Answers browsing calls from the in-memory drives and node tree instead of a disk. Apart from the
// code-page conversion, the calls ask Dead first: reads and listings then fail, and drive and
// folder queries come back empty or false. Paths are normalised by Find or Key before the lookup.
// The two file listings share Listed and differ only in the predicate they hand it.
std::string LastPart(const std::string& path) {
  auto pos = path.find_last_of('\\');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace

Result<std::string> MemoryFiles::ReadBytes(const std::string& path, std::size_t limit) {
  if (Dead()) return Result<std::string>::Fail(Killed());
  // Logged before the fault and lookup checks, so a read that fails is in ops too.
  ops.push_back("read " + path);
  if (auto f = Fault(path)) return Result<std::string>::Fail(*f);
  const Node* n = Find(path);
  if (!n || n->folder) return Result<std::string>::Fail(MakeError(files::codes::kFileNotFound, "CreateFileW"));
  // The limit is inclusive: a file of exactly limit bytes is read.
  if (n->data.size() > limit) return Result<std::string>::Fail(MakeError(files::codes::kFileTooLarge, "ReadFile"));
  return {n->data, {}};
}

std::string MemoryFiles::AnsiToUtf8(const std::string& bytes) {
  return files::Windows1252ToUtf8(bytes);
}

std::vector<files::DriveInfo> MemoryFiles::Drives() {
  std::vector<files::DriveInfo> out;
  if (Dead()) return out;
  // A drive that is not ready is still listed, but without its label.
  for (const auto& [letter, d] : drives_) out.push_back({letter, d.kind, d.ready ? d.label : ""});
  return out;
}

bool MemoryFiles::IsDriveReady(const std::string& driveText) {
  if (Dead()) return false;
  ++driveChecks;
  // Only the first character counts, so "c" and "C:" ask about the same drive.
  if (driveText.empty() || !files::ascii::IsLetter(driveText[0])) return false;
  auto it = drives_.find(Upper(driveText[0]));
  return it != drives_.end() && it->second.ready;
}

std::optional<std::string> MemoryFiles::ResolveFolder(const std::string& text) {
  if (Dead()) return std::nullopt;
  ++folderLookups;
  std::string path = text;
  if (path.size() >= 2 && path[1] == ':' && path.size() == 2) path += "\\";
  const Node* n = Find(path);
  if (!n || !n->folder) return std::nullopt;
  // The stored spelling is returned, so "c:\setup" gives "C:\Setup".
  return n->path;
}

Result<std::vector<std::string>> MemoryFiles::ListFolders(const std::string& folder) {
  using R = Result<std::vector<std::string>>;
  if (Dead()) return R::Fail(Killed());
  if (auto f = Fault(folder)) return R::Fail(*f);
  // A link in the last place is followed, so the listing shows the folder it points to.
  auto key = Key(folder, true);
  if (!key || !nodes_.count(*key)) return R::Fail(MakeError(files::codes::kPathNotFound, "FindFirstFileW"));
  std::vector<std::string> out;
  for (const auto& [k, n] : nodes_)
    if (n.folder && k != *key && Parent(k) == *key) out.push_back(LastPart(n.path));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return {out, {}};
}

// As the system's lists, hidden files stay out.
Result<std::vector<std::string>> MemoryFiles::ListFiles(const std::string& folder,
                                                        const std::string& pattern) {
  return Listed(folder, [&](const Node& n) {
    // The temporary string from LastPart lives until the whole expression ends, which covers the
    // match that views it.
    return !n.hidden && files::WildcardMatch(std::string_view(pattern), std::string_view(LastPart(n.path)),
                                           files::ascii::SameLetterNoCase);
  });
}

Result<std::vector<std::string>> MemoryFiles::ListEveryFile(const std::string& folder) {
  return Listed(folder, [](const Node&) { return true; });
}

Result<std::vector<std::string>> MemoryFiles::Listed(const std::string& folder,
                                                     const std::function<bool(const Node&)>& wanted) const {
  using R = Result<std::vector<std::string>>;
  if (Dead()) return R::Fail(Killed());
  auto key = Key(folder, true);
  // A malformed path, a drive that is not ready, too many links and an absent folder all give this
  // same error.
  if (!key || !nodes_.count(*key)) return R::Fail(MakeError(files::codes::kPathNotFound, "FindFirstFileW"));
  std::vector<std::string> out;
  for (const auto& [k, n] : nodes_)
    if (!n.folder && Parent(k) == *key && wanted(n)) out.push_back(LastPart(n.path));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return {out, {}};
}
}  // namespace headless
