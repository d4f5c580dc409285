// Verify writes nothing. It takes no path from the record: the files are the route plus the pack's
// rows, and kept contents are named by row.
#include "install/Verify.h"

#include <array>
#include <optional>
#include <vector>

#include "install/Engine.h"
#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"

namespace install {

using files::PathKind;

UndoResult Verify(System fs, const std::string& route, Log* log) {
  Undoing run(fs, route, log);
  UndoResult& r = run.result_;
  run.Note("verify \"" + route + "\"");
  // The route's own problem, as install tells it: there is nothing to compare then.
  if (Checked<> reachable = RouteReachable(fs, route); !reachable)
    return run.Stop(UndoOutcome::Unreachable, std::move(reachable).problem());
  if (!fs.files.FolderExists(route)) return run.Stop(UndoOutcome::Unreachable, Simple(Code::MissingFolder, route));
  files::Result<EntryPlace> located = LocateEntry(fs, route);
  if (!located.ok()) return run.Stop(UndoOutcome::Unreachable, FromError(located.error, Step::Check, route));
  std::unique_ptr<files::Lock> lock = run.Hold(*located.value, UndoOutcome::Busy);
  if (!lock) return r;
  Transaction store(fs, *located.value, route, log);
  // Verify writes nothing: a place that is not the run's own is only reported.
  if (Checked<> secured = store.Secure(true); !secured) return run.Stop(UndoOutcome::Failed, std::move(secured).problem());
  if (fs.files.Inspect(located.value->Journal()).kind == PathKind::File) {
    r.outcome = UndoOutcome::Interrupted;
    run.Note("a run on this route was interrupted: verify changes nothing");
    return r;
  }
  std::optional<Record> record;
  // A record that cannot be read is told, and the route is compared with the pack, as with none.
  if (Checked<std::optional<Record>> read = store.ReadRecord(true); read) {
    record = std::move(*read);
  } else {
    run.Note("the record cannot be read, and is compared as none: " + LogText(read.problem()));
    r.problems.push_back(std::move(read).problem());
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
        if (Checked<> whole = store.CheckStored(*rf->kept, false); !whole && whole.problem().code == Code::StoreDamaged) {
          whole.problem().destination = f.destination;
          damaged[row] = std::move(whole).problem();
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
