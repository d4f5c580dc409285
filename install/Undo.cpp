// Uninstall and verify. Neither takes a path from the record: the files are the
// route plus the pack's rows, and kept contents are named by row.
#include "install/Undo.h"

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

// One uninstall or verify under way: its log, its result, and how it stops.
class Undoing {
 public:
  Undoing(System fs, const std::string& route, Log* log) : fs_(fs), log_(log) {
    result_.route = route;
  }
  void Note(const std::string& text) {
    if (log_) log_->Line(text);
  }
  // Stops with these problems.
  UndoResult& Stop(UndoOutcome outcome, std::vector<Problem> problems) {
    MarkStorePlaces(fs_, problems);
    for (const Problem& p : problems)
      Note("stopped: " + LogText(p));
    result_.problems = std::move(problems);
    result_.outcome = outcome;
    return result_;
  }
  UndoResult& Stop(UndoOutcome outcome, Problem problem) { return Stop(outcome, std::vector<Problem>{std::move(problem)}); }

  // The route held against every other run for as long as the lock lives; nullptr
  // (the outcome says why) while another holds it. A verify (`busy`) makes no store to lock in.
  std::unique_ptr<files::Lock> Hold(const EntryPlace& entry, UndoOutcome busy) {
    RouteLock held = LockRoute(fs_, entry.id, busy == UndoOutcome::Busy, log_);
    if (held.refused) {
      const UndoOutcome outcome = busy == UndoOutcome::Busy ? UndoOutcome::Failed : OutcomeOf(*held.refused);
      Stop(outcome, std::move(*held.refused));
      return nullptr;
    }
    std::unique_ptr<files::Lock> lock = std::move(held.held);
    if (!lock) {
      Problem p = Simple(Code::InUse, result_.route);
      p.routeInUse = true;
      Stop(busy, std::move(p));
    }
    return lock;
  }

  // An unreadable record or journal, or an untrusted store place, moved aside stops the run as a
  // refusal.
  static UndoOutcome OutcomeOf(const Problem& p) {
    const bool movedAside = (p.code == Code::StoreDamaged || p.code == Code::StoreUntrusted) && !p.keptAt.empty();
    return movedAside ? UndoOutcome::NotInstalled : UndoOutcome::Failed;
  }
  // Stops with these problems, as a refusal where one is: the outcome is taken before they are moved.
  UndoResult& StopOn(std::vector<Problem> problems) {
    UndoOutcome outcome = UndoOutcome::Failed;
    for (const Problem& p : problems)
      if (OutcomeOf(p) == UndoOutcome::NotInstalled) outcome = UndoOutcome::NotInstalled;
    return Stop(outcome, std::move(problems));
  }

  System fs_;
  Log* log_;
  UndoResult result_;
};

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
    std::optional<Content> now;
    std::optional<Problem> unreadable, damaged;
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
        l.now = store.ContentOf(store.Destination(row), l.unreadable);
        return false;
      });
    // An old content that was the pack's own was never stored a second time.
    if (rf.kept && rf.kept != rf.installed)
      tasks.push_back([&, row] {
        l.damaged = routeThere ? store.Fetch(row, *rf.kept, fetched[row]) : store.CheckStored(*rf.kept, false);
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
    if (!routeThere || !record.rows[row] || looked[row].now == record.rows[row]->installed) continue;
    if (fetched[row]) drop(row);
    std::optional<Problem>& damaged = looked[row].damaged;
    if (damaged && damaged->code != Code::StoreDamaged) damaged = store.CheckStored(*record.rows[row]->kept, false);
  }
  std::vector<Problem> problems;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    if (!record.rows[row]) continue;
    const RowFiles& rf = *record.rows[row];
    Looked& l = looked[row];
    if (l.unreadable) problems.push_back(std::move(*l.unreadable));
    // Holding what the pack installed, or already its old content again: either way it ends with that.
    // A read-only file is not changed, as an install would not change it, whether it is to be
    // removed or to get its old content back.
    else if (l.now == rf.installed && rf.kept != rf.installed && run.fs_.files.Inspect(store.Destination(row)).readOnly)
      problems.push_back(Simple(Code::ReadOnly, store.Destination(row)));
    else if (l.now == rf.installed || (l.now && l.now == rf.kept)) journal.changes.push_back(Change{row, rf.installed, rf.kept});
    // Changed or gone: its old content to the user, unless it was the pack's own.
    else if (rf.kept && rf.kept != rf.installed) journal.asides.push_back(Aside{row, *rf.kept});
    // A damaged one is set aside as such as the uninstall goes; one that cannot be read stops it here.
    if (l.damaged && l.damaged->code != Code::StoreDamaged) problems.push_back(std::move(*l.damaged));
  }
  if (!problems.empty()) {
    dropAll();
    return run.Stop(UndoOutcome::Failed, std::move(problems));
  }
  if (!journal.asides.empty()) journal.kept = store.NewKeptName();
  if (std::optional<Problem> failed = store.Begin(journal)) {
    dropAll();
    return run.Stop(UndoOutcome::Failed, std::move(*failed));
  }
  // Just read under this run's lock: not read again.
  Transaction::Looked now;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) now[row] = looked[row].now;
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
  std::optional<Record> record;
  if (std::optional<Problem> failed = store.ReadRecord(record))
    return run.StopOn({std::move(*failed)});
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

int ExitCode(const UndoResult& r) {
  switch (r.outcome) {
    case UndoOutcome::Uninstalled: return exit_codes::kInstalled;
    case UndoOutcome::Declined: return exit_codes::kCancelledBefore;
    case UndoOutcome::NotInstalled:
    case UndoOutcome::Unreachable: return exit_codes::kRefused;
    case UndoOutcome::Failed:
    case UndoOutcome::Interrupted:
    case UndoOutcome::Busy: return exit_codes::kFailed;
    case UndoOutcome::Verified:
      if (!r.problems.empty()) return exit_codes::kFailed;
      for (const UndoneFile& f : r.files)
        if (f.state != FileState::Intact) return exit_codes::kFailed;
      return r.problems.empty() ? exit_codes::kInstalled : exit_codes::kFailed;  // a damaged stored content
  }
  return exit_codes::kFailed;
}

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
  if (std::optional<Problem> untrusted = probe.Secure())
    return run.StopOn({std::move(*untrusted)});
  std::optional<Record> record;
  if (std::optional<Problem> failed = probe.ReadRecord(record))
    return run.StopOn({std::move(*failed)});
  if (!record) {
    // No record: the entry alone is left, and goes.
    if (std::optional<Problem> failed = probe.SyncListing(std::nullopt)) return run.Stop(UndoOutcome::Failed, std::move(*failed));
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

UndoResult Verify(System fs, const std::string& route, Log* log) {
  Undoing run(fs, route, log);
  UndoResult& r = run.result_;
  run.Note("verify \"" + route + "\"");
  // The route's own problem, as install tells it: there is nothing to compare then.
  if (Checked<> reachable = RouteReachable(fs, route); !reachable) return run.Stop(UndoOutcome::Unreachable, std::move(reachable).problem());
  if (!fs.files.FolderExists(route)) return run.Stop(UndoOutcome::Unreachable, Simple(Code::MissingFolder, route));
  files::Result<EntryPlace> located = LocateEntry(fs, route);
  if (!located.ok()) return run.Stop(UndoOutcome::Unreachable, FromError(located.error, Step::Check, route));
  std::unique_ptr<files::Lock> lock = run.Hold(*located.value, UndoOutcome::Busy);
  if (!lock) return r;
  Transaction store(fs, *located.value, route, log);
  // Verify writes nothing: a place that is not the run's own is only reported.
  if (std::optional<Problem> untrusted = store.Secure(true)) return run.Stop(UndoOutcome::Failed, std::move(*untrusted));
  if (fs.files.Inspect(located.value->Journal()).kind == PathKind::File) {
    r.outcome = UndoOutcome::Interrupted;
    run.Note("a run on this route was interrupted: verify changes nothing");
    return r;
  }
  std::optional<Record> record;
  // A record that cannot be read is told, and the route is compared with the pack, as with none.
  if (std::optional<Problem> failed = store.ReadRecord(record, true)) {
    run.Note("the record cannot be read, and is compared as none: " + LogText(*failed));
    r.problems.push_back(std::move(*failed));
  }
  // With a record that cannot be read, no content can be told as unnamed.
  if (r.problems.empty() && store.CutShort(record)) {
    r.outcome = UndoOutcome::Interrupted;
    run.Note("a run on this route was cut short and left its temporaries: verify changes nothing");
    return r;
  }
  if (record) r.language = record->language;
  const std::string app = fs.browsing.AppFolder();
  std::array<UndoneFile, kPackFiles.size()> rows;
  std::array<std::optional<Problem>, kPackFiles.size()> damaged;
  std::vector<files::Task> tasks;
  // Each row on a worker of its own.
  for (std::size_t row = 0; row < kPackFiles.size(); ++row)
    tasks.push_back([&, row] {
      std::optional<files::Digest> wanted;
      if (record) {
        if (record->rows[row]) wanted = record->rows[row]->installed.sha256;
      } else {
        // No record: the pack beside Setup.exe says what the route should hold.
        files::Result<files::Digest> pack = fs.files.HashFile(app + "\\" + kPackFiles[row].source);
        if (pack.ok()) wanted = *pack.value;
      }
      UndoneFile& f = rows[row];
      f.destination = store.Destination(row);
      // An old content the uninstall would put back must be whole in the store.
      const RowFiles* rf = record && record->rows[row] ? &*record->rows[row] : nullptr;
      if (rf && rf->kept && rf->kept != rf->installed)
        if (std::optional<Problem> p = store.CheckStored(*rf->kept, false); p && p->code == Code::StoreDamaged) {
          p->destination = f.destination;
          damaged[row] = std::move(*p);
        }
      if (fs.files.Inspect(f.destination).kind != PathKind::File) {
        f.state = FileState::Missing;
      } else {
        files::Result<files::Digest> now = fs.files.HashFile(f.destination);
        f.state = now.ok() && wanted && *now.value == *wanted ? FileState::Intact : FileState::Changed;
      }
      return false;
    });
  fs.files.RunAll(std::move(tasks));
  for (UndoneFile& f : rows) {
    run.Note(std::string(FileStateName(f.state)) + " \"" + f.destination + "\"");
    r.files.push_back(std::move(f));
  }
  for (std::optional<Problem>& p : damaged)
    if (p) {
      run.Note("the stored content \"" + p->path + "\" is not what was stored");
      r.problems.push_back(std::move(*p));
    }
  r.outcome = UndoOutcome::Verified;
  return r;
}

}  // namespace install
