// Uninstall. It takes no path from the record: the files are the route plus the pack's rows, and
// kept contents are named by row.
#include "install/Uninstall.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"

namespace install {

namespace {

using files::PathKind;

// The uninstall of what `record` installed, through its own journal: every old
// content it puts back is checked in the store first, and once the journal is
// written the uninstall is carried forward to its end, by this run or the next.
UndoResult& UninstallRecorded(Undoing& run, Transaction& store, const Record& record, bool routeThere) {
  UndoResult& r = run.result_;
  Journal journal;
  journal.key = store.Entry().key;
  journal.kind = JournalKind::Uninstall;
  // Each row's file hashed, and its stored content copied to the route file's temporary as it is
  // checked, each on a worker of its own, all at once: a temporary made before the journal is a
  // leftover that the next run's recovery removes.
  struct Looked {
    Checked<std::optional<Content>> now = std::optional<Content>();  // what the row's file holds
    Checked<> kept;  // its old content, fetched (or checked) from the store
    // Whether the row's file was read, and holds `content`.
    bool Holds(const Content& content) const { return now && *now == content; }
  };
  std::array<Looked, kPackFiles.size()> looked;
  Transaction::Fetched fetched;
  std::vector<files::Task> tasks;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    if (!record.rows[row]) continue;
    const RowFiles& rf = *record.rows[row];
    Looked& l = looked[row];
    if (routeThere)
      tasks.push_back([&, row] {
        l.now = store.ContentOf(store.Destination(row));
        return false;
      });
    // An old content that was the pack's own was never stored a second time.
    if (rf.kept && rf.kept != rf.installed)
      tasks.push_back([&, row] {
        l.kept = routeThere ? store.Fetch(row, *rf.kept, fetched[row]) : store.CheckStored(*rf.kept, false);
        return false;
      });
  }
  run.fs_.files.RunAll(std::move(tasks));
  // A fetched content that is not put back goes, with its temporary.
  auto drop = [&](std::size_t row) {
    fetched[row].reset();
    store.Discard(TemporaryPath(store.Destination(row)), Step::Place);
  };
  auto dropAll = [&] {
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      if (fetched[row]) drop(row);
  };
  // Where the row's file is no longer the pack's, nothing is put back: a content that could not be
  // copied to the route is checked where it is.
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    if (!routeThere || !record.rows[row] || looked[row].Holds(record.rows[row]->installed)) continue;
    if (fetched[row]) drop(row);
    Checked<>& kept = looked[row].kept;
    if (!kept && kept.problem().code != Code::StoreDamaged) kept = store.CheckStored(*record.rows[row]->kept, false);
  }
  std::vector<Problem> problems;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    if (!record.rows[row]) continue;
    const RowFiles& rf = *record.rows[row];
    Looked& l = looked[row];
    if (!l.now) problems.push_back(std::move(l.now).problem());
    // Holding what the pack installed, or already its old content again: either way it ends with that.
    // A read-only file is not changed, as an install would not change it, whether it is to be
    // removed or to get its old content back.
    else if (l.Holds(rf.installed) && rf.kept != rf.installed && run.fs_.files.Inspect(store.Destination(row)).readOnly)
      problems.push_back(Simple(Code::ReadOnly, store.Destination(row)));
    else if (l.Holds(rf.installed) || (rf.kept && l.Holds(*rf.kept))) journal.changes.push_back(Change{row, rf.installed, rf.kept});
    // Changed or gone: its old content to the user, unless it was the pack's own.
    else if (rf.kept && rf.kept != rf.installed) journal.asides.push_back(Aside{row, *rf.kept});
    // A damaged one is set aside as such as the uninstall goes; one that cannot be read stops it here.
    if (!l.kept && l.kept.problem().code != Code::StoreDamaged) problems.push_back(std::move(l.kept).problem());
  }
  if (!problems.empty()) {
    dropAll();
    return run.Stop(UndoOutcome::Failed, std::move(problems));
  }
  if (!journal.asides.empty()) journal.kept = store.NewKeptName();
  if (Checked<> begun = store.Begin(journal); !begun) {
    dropAll();
    return run.Stop(UndoOutcome::Failed, std::move(begun).problem());
  }
  // Just read under this run's lock (each read, or the run stopped above): not read again.
  Transaction::Looked now;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) now[row] = *looked[row].now;
  Transaction::Finished done = store.Forward(journal, record, &now, &fetched);
  r.files.insert(r.files.end(), done.files.begin(), done.files.end());
  if (!done.problems.empty()) return run.Stop(UndoOutcome::Failed, std::move(done.problems));
  run.Note("uninstalled");
  r.outcome = UndoOutcome::Uninstalled;
  return r;
}

// Under the route's lock: what an earlier run left is finished or undone, then
// the record is uninstalled once the user agrees.
UndoResult& RecoverThenUninstall(Undoing& run, Transaction& store, const std::function<bool(flow::Language)>& confirm,
                                 bool routeThere) {
  UndoResult& r = run.result_;
  Recovery recovered = store.Recover();
  // An uninstall cut short and finished now is this run's: its files are what this run did.
  const bool finished = recovered.found && recovered.kind == JournalKind::Uninstall;
  if (finished) r.files = recovered.files;
  for (std::string& kept : recovered.keptAt)
    if (std::none_of(r.files.begin(), r.files.end(), [&](const UndoneFile& f) { return f.keptAt == kept; }))
      r.keptEarlier.push_back(std::move(kept));
  if (!recovered.problems.empty()) return run.StopOn(std::move(recovered.problems));
  Checked<std::optional<Record>> read = store.ReadRecord();
  if (!read) return run.StopOn({std::move(read).problem()});
  const std::optional<Record>& record = *read;
  if (!record) {
    if (recovered.undone || finished) {
      // What an interrupted install had changed, or an interrupted uninstall had still to give back,
      // is what this uninstall gave back.
      run.Note(finished ? "the interrupted uninstall is finished: nothing else was installed"
                        : "the interrupted install is undone: nothing else was installed");
      r.files = std::move(recovered.files);
      r.outcome = UndoOutcome::Uninstalled;
      return r;
    }
    run.Note("no install record for this route: nothing to uninstall");
    r.outcome = UndoOutcome::NotInstalled;
    return r;
  }
  r.language = record->language;
  if (confirm && !confirm(*r.language)) {
    run.Note("declined");
    r.outcome = UndoOutcome::Declined;
    return r;
  }
  return UninstallRecorded(run, store, *record, routeThere);
}

}  // namespace

std::optional<std::string> RouteOfEntry(System fs, const std::string& id) {
  std::optional<files::ListedProgram> entry = fs.machine.FindListed(EntryPlace::RegistryIdOf(id));
  if (!entry) return std::nullopt;
  return entry->installLocation;
}

UndoResult Uninstall(System fs, const std::string& route, Log* log,
                     const std::function<bool(flow::Language)>& confirm) {
  Undoing run(fs, route, log);
  UndoResult& r = run.result_;
  run.Note("uninstall from \"" + route + "\"");
  files::Result<EntryPlace> located = LocateEntry(fs, route);
  if (!located.ok()) return run.Stop(UndoOutcome::NotInstalled, FromError(located.error, Step::Check, route));
  std::unique_ptr<files::Lock> lock = run.Hold(*located.value, UndoOutcome::Failed);
  if (!lock) return r;
  Transaction store(fs, *located.value, route, log);
  RecoverThenUninstall(run, store, confirm, true);
  r.stuck = store.TakeLeftovers();
  return r;
}

UndoResult UninstallEntry(System fs, const std::string& id, Log* log,
                          const std::function<bool(flow::Language)>& confirm) {
  std::optional<files::ListedProgram> listed = fs.machine.FindListed(EntryPlace::RegistryIdOf(id));
  // A route that is there is uninstalled as /DIR would, once it proves to be this entry's.
  if (listed && fs.files.FolderExists(listed->installLocation)) {
    files::Result<EntryPlace> place = LocateEntry(fs, listed->installLocation);
    if (place.ok() && place.value->id == id) return Uninstall(fs, listed->installLocation, log, confirm);
  }
  Undoing run(fs, listed ? listed->installLocation : std::string(), log);
  UndoResult& r = run.result_;
  run.Note("uninstall of entry " + id + ": the route its listing names is not there");
  files::Result<EntryPlace> located = EntryById(fs, id);
  if (!located.ok()) return run.Stop(UndoOutcome::NotInstalled, FromError(located.error, Step::Check, id));
  std::unique_ptr<files::Lock> lock = run.Hold(*located.value, UndoOutcome::Failed);
  if (!lock) return r;
  Transaction probe(fs, *located.value, std::string(), log);
  if (Checked<> secured = probe.Secure(); !secured) return run.StopOn({std::move(secured).problem()});
  Checked<std::optional<Record>> read = probe.ReadRecord();
  if (!read) return run.StopOn({std::move(read).problem()});
  const std::optional<Record>& record = *read;
  if (!record) {
    // No record: the entry alone is left, and goes.
    if (Checked<> synced = probe.SyncListing(std::nullopt); !synced)
      return run.Stop(UndoOutcome::Failed, std::move(synced).problem());
    probe.CleanUp(std::nullopt);
    r.stuck = probe.TakeLeftovers();
    r.outcome = UndoOutcome::NotInstalled;
    return r;
  }
  // A route the record names that is there is this entry's (its read checked that): uninstalled as /DIR would.
  for (const std::string& named : {record->route, record->path})
    if (fs.files.FolderExists(named)) {
      lock.reset();
      return Uninstall(fs, named, log, confirm);
    }
  r.route = record->route;
  r.routeGone = true;
  Transaction store(fs, probe.Entry(), record->route, log);
  store.RouteGone();
  RecoverThenUninstall(run, store, confirm, false);
  r.stuck = store.TakeLeftovers();
  return r;
}

}  // namespace install
