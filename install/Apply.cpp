// The transaction's apply: the journal and the record made from the plan and the copied rows,
// every file put in place and read back, then the commit; on a failure, all given back.
#include "install/Apply.h"

#include <chrono>
#include <utility>
#include <vector>

#include "core/files/Digits.h"
#include "install/Record.h"
#include "install/Store.h"

namespace install {

namespace {

class Placement {
 public:
  Placement(System fs, Plan& plan, Copied copied, flow::Language language, Log* log, InstallResult& result)
      : fs_(fs), plan_(plan), rows_(std::move(copied.rows)), slowSource_(copied.slowSource), language_(language),
        log_(log), result_(result) {}
  Checked<> PlaceAll(const Progress& progress);

 private:
  void Note(const std::string& text) {
    if (log_) log_->Line(text);
  }
  Checked<> ReadBack(const CopiedRow& row);
  void Prepare(Journal& journal, Record& record);
  Problem Undo(const Journal& journal, Problem problem, std::size_t begun = SIZE_MAX,
               const std::vector<std::size_t>& misread = {});
  Problem Failed(Problem problem);
  void RemoveTemporaries(bool inPlace = false);

  System fs_;
  Plan& plan_;
  std::vector<CopiedRow> rows_;
  const bool slowSource_;
  const flow::Language language_;
  Log* log_;
  InstallResult& result_;
  bool entryWritten_ = false;  // the uninstaller and the programs-list entry were written
};

Checked<> Placement::PlaceAll(const Progress& progress) {
  // A copy made beside a look that found the pack's content there goes, and that file stays.
  RemoveTemporaries(true);
  if (progress.placing) progress.placing();
  if (Checked<> made = plan_.store->MakeEntry(); !made) return Failed(std::move(made).problem());
  Journal journal;
  Record record;
  Prepare(journal, record);
  // Only now does anything change for good: the journal first, whole and flushed.
  if (Checked<> begun = plan_.store->Begin(journal); !begun) {
    Problem problem = Failed(std::move(begun).problem());
    plan_.store->CleanUp(plan_.previous);
    return problem;
  }
  for (const Aside& a : journal.asides)
    if (Checked<> set = plan_.store->SetAside(*journal.kept, a); !set) {
      // A damaged one goes to the user as such, and the install goes on: the record names it no more.
      if (set.problem().code == Code::StoreDamaged) {
        InstalledFile& f = result_.files[a.row];
        Checked<std::string> keptAt = plan_.store->SetDamagedAside(journal, a.row, a.content);
        f.keptDamaged = keptAt.ok();
        if (keptAt) {
          f.keptAt = std::move(*keptAt);
          continue;
        }
        set = std::move(keptAt).problem();
      }
      return Undo(journal, std::move(set).problem(), 0);
    }
  // One file at a time, each whole.
  for (std::size_t i = 0; i < journal.changes.size(); ++i) {
    const Change& change = journal.changes[i];
    CopiedRow& row = rows_[change.row];
    if (Checked<> applied = plan_.store->Apply(change, row.temporary); !applied) {
      applied.problem().source = row.source;
      applied.problem().destination = row.destination;
      // A move that failed changed nothing; one that was made left no temporary.
      const bool moved = fs_.files.Inspect(row.temporary).kind == files::PathKind::None;
      return Undo(journal, std::move(applied).problem(), moved ? i + 1 : i);
    }
    row.copied = false;
    Note("put in place \"" + row.destination + "\" (" + std::to_string(row.size) + " bytes)");
  }
  // Then each read back past the cache and flushed, all at once; the lowest row that fails is told.
  std::vector<Checked<>> readBack(journal.changes.size());
  std::vector<files::Task> tasks;
  for (std::size_t i = 0; i < journal.changes.size(); ++i)
    tasks.push_back([this, &journal, &readBack, i] {
      readBack[i] = ReadBack(rows_[journal.changes[i].row]);
      return false;
    });
  fs_.files.RunAll(std::move(tasks));
  for (CopiedRow& r : rows_) r.copy.reset();  // the sources close
  // A row read back wrong holds what this run wrote, whatever the disk made of it: it goes back too.
  std::vector<std::size_t> misread;
  for (std::size_t i = 0; i < readBack.size(); ++i)
    if (!readBack[i] && readBack[i].problem().code == Code::ReadBackDiffers) misread.push_back(journal.changes[i].row);
  for (Checked<>& read : readBack)
    if (!read) return Undo(journal, std::move(read).problem(), SIZE_MAX, misread);
  // The uninstaller and the programs-list entry, then the commit: only a
  // record written and flushed makes the install whole.
  entryWritten_ = true;
  if (Checked<> listed = plan_.store->SyncListing(record); !listed) return Undo(journal, std::move(listed).problem());
  if (Checked<> committed = plan_.store->Commit(record); !committed)
    return Undo(journal, std::move(committed).problem());
  // Committed: what cannot be cleaned up now is said, and the next run's recovery removes it.
  plan_.store->CleanUp(record);
  return {};
}

// On a worker: the placed file as the disk holds it, past the cache, must be what was copied:
// compared byte for byte with its source, read again through the handle its copy kept open,
// or, from a removable, optical or network source, hashed. Then its new name is flushed.
Checked<> Placement::ReadBack(const CopiedRow& row) {
  auto failure = [&row](const files::Error& e) {
    return OfRow(FromError(e, Step::Place, row.destination), row.source, row.destination);
  };
  bool same = false;
  if (slowSource_) {
    files::Result<files::Digest> back = fs_.files.HashFile(row.destination);
    if (!back.ok()) return failure(back.error);
    same = *back.value == row.digest;
  } else if (files::Status failed = row.copy->CompareBack(row.destination, same)) {
    return failure(*failed);
  }
  if (!same) return OfRow(Simple(Code::ReadBackDiffers, row.destination, Step::Place), row.source, row.destination);
  if (files::Status failed = fs_.files.FlushFile(row.destination)) return failure(*failed);
  return {};
}

// What each row goes from and to, the old contents kept in the store, and the
// record this install commits. A row that holds the pack's content already is left
// as it is, out of the journal.
void Placement::Prepare(Journal& journal, Record& record) {
  const EntryPlace& entry = plan_.store->Entry();
  journal.key = entry.key;
  journal.kind = JournalKind::Install;
  record.key = entry.key;
  record.path = plan_.finalPath;
  record.route = plan_.store->Route();
  const files::Moment now = fs_.machine.Now();
  record.installedAt = std::chrono::sys_seconds(std::chrono::seconds(now.utcSeconds));
  record.localDate = files::Padded(static_cast<std::uint64_t>(now.year), 4) +
                     files::Padded(static_cast<std::uint64_t>(now.month), 2) +
                     files::Padded(static_cast<std::uint64_t>(now.day), 2);
  record.language = language_ == flow::Language::English ? flow::Language::English : flow::Language::Spanish;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    CopiedRow& row = rows_[i];
    const Content installed{row.size, row.digest};
    const std::optional<Content> there = row.inPlace ? std::optional<Content>(installed) : row.there;
    // Only what a file held just before this pack last wrote it is kept: over
    // the pack's own content, what that install kept stays kept. A file another
    // pack changed in between keeps its new content, and what the record kept
    // for it goes to the user's kept folder (unless that was the pack's own
    // content, which was never stored a second time). A file that held the pack's
    // content already keeps that content, named by its SHA-256 and not stored again.
    const std::optional<RowFiles>& before = plan_.previous ? plan_.previous->rows[i] : std::nullopt;
    std::optional<Content> kept = there;
    if (before && there == before->installed) kept = before->kept;
    else if (before && before->kept && before->kept != before->installed)
      journal.asides.push_back(Aside{i, *before->kept});
    record.rows[i] = RowFiles{installed, kept};
    if (row.inPlace) continue;
    journal.changes.push_back(Change{i, there, installed});
  }
  if (!journal.asides.empty()) {
    journal.kept = plan_.store->NewKeptName();
    for (const Aside& a : journal.asides) result_.files[a.row].keptAt = plan_.store->AsidePath(*journal.kept, a.row);
  }
  journal.record = Write(record);
}

// A failure once the journal is written: the route gets back what it held, the
// entry what the record on disk says, so that all is exactly as it was.
Problem Placement::Undo(const Journal& journal, Problem problem, std::size_t begun,
                        const std::vector<std::size_t>& misread) {
  std::vector<UndoneFile> undone;
  std::vector<Problem> stuck = plan_.store->Undo(journal, &undone, begun, misread);
  if (stuck.empty() && entryWritten_)
    if (Checked<> listed = plan_.store->SyncListing(plan_.previous); !listed) stuck.push_back(std::move(listed).problem());
  if (stuck.empty()) plan_.store->CleanUp(plan_.previous);  // its leftovers reach the outcome as the step ends
  for (Problem& p : stuck) {
    std::string kept;
    for (const Change& c : journal.changes)
      if (rows_[c.row].destination == p.path && c.before) kept = plan_.store->Entry().Stored(*c.before);
    Note("could not give back \"" + p.path + "\": " + CodeName(p.code));
    result_.leftChanged.push_back({std::move(p), std::move(kept)});
  }
  // A row whose old content was damaged keeps the pack's file; what is left of that content is named.
  for (const UndoneFile& u : undone)
    if (u.state == FileState::OldContentDamaged)
      result_.leftChanged.push_back({Simple(Code::StoreDamaged, u.destination, Step::Place), u.keptAt});
  // Only the old contents of rows another program changed meanwhile are where the user finds them now.
  for (InstalledFile& f : result_.files) {
    if (f.keptDamaged) continue;  // moved out of the store for good
    f.keptAt.clear();
    for (const UndoneFile& u : undone)
      if (u.destination == f.destination && u.state != FileState::OldContentDamaged) f.keptAt = u.keptAt;
  }
  return Failed(std::move(problem));
}

// What this run left under a temporary name goes before the failure is told.
Problem Placement::Failed(Problem problem) {
  RemoveTemporaries();
  return problem;
}

// Removes what this run left under a temporary name; with `inPlace`, only of the rows whose
// destination proved to hold the pack's content.
void Placement::RemoveTemporaries(bool inPlace) {
  for (CopiedRow& r : rows_)
    if (!inPlace || r.inPlace)
      if (Checked<> removed = RemoveTemporary(fs_, r); !removed) result_.stuck.push_back(std::move(removed).problem());
}

}  // namespace

Checked<> Apply(System fs, Plan& plan, Copied copied, const Progress& progress, flow::Language language, Log* log,
                InstallResult& result) {
  return Placement(fs, plan, std::move(copied), language, log, result).PlaceAll(progress);
}

}  // namespace install
