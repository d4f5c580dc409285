// Uninstall and verify. Neither takes a path from the record: the files are the
// route plus the pack's rows, and kept contents are named by row.
#include "install/Undo.h"

#include <cctype>
#include <optional>

#include "install/Messages.h"
#include "install/Pack.h"
#include "install/Record.h"
#include "install/Store.h"

namespace install {

namespace {

using files::PathKind;

class Run {
 public:
  Run(files::FileServices& fs, const std::string& route, Log* log) : fs_(fs), log_(log) {
    result_.route = route;
  }
  void Note(const std::string& text) {
    if (log_) log_->Line(text);
  }
  // Stops with one problem about `path`.
  UndoResult& Stop(UndoOutcome outcome, Code code, const std::string& path,
                   const files::Error* error = nullptr) {
    Problem p;
    p.code = code;
    p.path = path;
    if (error) {
      p.systemCode = error->code;
      p.systemMessage = error->reason;
    }
    Note(std::string("stopped: ") + CodeName(code) + " \"" + path + "\"" +
         (error ? " (" + error->reason + ")" : ""));
    result_.problems.push_back(std::move(p));
    result_.outcome = outcome;
    return result_;
  }

  // The route held against every other run for as long as the lock lives; nullptr
  // (the outcome says why) while another holds it.
  std::unique_ptr<files::Lock> Hold(const EntryPlace& entry) {
    std::unique_ptr<files::Lock> lock = fs_.TryLock(entry.RegistryId());
    if (!lock) {
      Stop(UndoOutcome::Failed, Code::InUse, result_.route);
      result_.problems.back().routeInUse = true;
    }
    return lock;
  }

  files::FileServices& fs_;
  Log* log_;
  UndoResult result_;
};

std::string Destination(const std::string& route, std::size_t row) {
  return route + kPackFiles[row].destination;
}

// A kept old file that cannot go back to the route is moved where the user
// finds it, out of the entry that is about to go: nothing the user had is lost.
std::optional<std::string> SaveKept(files::FileServices& fs, const EntryPlace& entry, std::size_t row) {
  const std::string folder = entry.store + "\\kept\\" + entry.id;
  if (fs.MakeFolder(entry.store + "\\kept") || fs.MakeFolder(folder)) return std::nullopt;
  const std::string to = folder + "\\" + std::to_string(row) + "-" + kPackFiles[row].caption;
  if (RemoveIfThere(fs, to)) return std::nullopt;
  if (fs.PutInPlace(entry.Kept(row), to)) return std::nullopt;
  return to;
}

}  // namespace

int ExitCode(const UndoResult& r) {
  switch (r.outcome) {
    case UndoOutcome::Uninstalled: return exit_codes::kInstalled;
    case UndoOutcome::Declined: return exit_codes::kCancelledBefore;
    case UndoOutcome::NotInstalled: return exit_codes::kRefused;
    case UndoOutcome::Failed:
    case UndoOutcome::Interrupted:
    case UndoOutcome::Busy: return exit_codes::kFailed;
    case UndoOutcome::Verified:
      for (const UndoneFile& f : r.files)
        if (f.state != FileState::Intact) return exit_codes::kFailed;
      return exit_codes::kInstalled;
  }
  return exit_codes::kFailed;
}

files::Result<std::string> RouteOfEntry(files::FileServices& fs, const std::string& id) {
  using R = files::Result<std::string>;
  std::optional<files::Entry> entry = fs.FindEntry("PackMaruvelSorvane6-" + id);
  if (!entry) return R::Fail(files::Error{"FindEntry", 2, "The pack is not in the list of installed programs."});
  // The route is checked against the entry it claims: its key must give this id.
  files::Result<EntryPlace> place = LocateEntry(fs, entry->installLocation, false);
  if (!place.ok()) return R::Fail(place.error);
  std::string lower = id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (place.value->id != lower)
    return R::Fail(files::Error{"FindEntry", 13, "The entry's route is not the route it was made for."});
  return {entry->installLocation, {}};
}

UndoResult Uninstall(files::FileServices& fs, const std::string& route, Log* log,
                     const std::function<bool(flow::Language)>& confirm) {
  Run run(fs, route, log);
  UndoResult& r = run.result_;
  run.Note("uninstall from \"" + route + "\"");
  files::Result<EntryPlace> located = LocateEntry(fs, route, false);
  if (!located.ok()) return run.Stop(UndoOutcome::NotInstalled, Code::MissingFolder, route, &located.error);
  const EntryPlace entry = *located.value;
  std::unique_ptr<files::Lock> lock = run.Hold(entry);
  if (!lock) return r;
  if (fs.Inspect(entry.Journal()).kind == PathKind::File) {
    run.Note("an install into this route was interrupted: its old files are put back first");
    files::Result<std::string> text = fs.ReadBytes(entry.Journal());
    std::optional<Journal> journal = text.ok() ? ReadJournal(*text.value, entry.key, nullptr) : std::nullopt;
    if (!journal || !UndoJournal(fs, entry, route, *journal).empty())
      return run.Stop(UndoOutcome::Failed, Code::Other, entry.Journal());
  }
  // What a killed run left under a temporary name goes too: the route is the user's again.
  for (const PackFile& row : kPackFiles) {
    const std::string temporary = TemporaryPath(route + row.destination);
    if (files::Status failed = RemoveIfThere(fs, temporary))
      return run.Stop(UndoOutcome::Failed, Code::LeftoverTemporary, temporary, &*failed);
  }
  files::Result<std::optional<Record>> loaded = LoadRecord(fs, entry);
  if (!loaded.ok()) return run.Stop(UndoOutcome::Failed, Code::Other, entry.Record(), &loaded.error);
  if (!*loaded.value) {
    run.Note("no install record for this route: nothing to uninstall");
    r.outcome = UndoOutcome::NotInstalled;
    return r;
  }
  Record record = std::move(**loaded.value);
  r.language = record.language == RecordLanguage::English ? flow::Language::English : flow::Language::Spanish;
  if (confirm && !confirm(*r.language)) {
    run.Note("declined");
    r.outcome = UndoOutcome::Declined;
    return r;
  }

  Record left = record;  // the rows that could not be undone stay recorded
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    if (!record.rows[row]) continue;
    const RowFiles& rf = *record.rows[row];
    UndoneFile f{Destination(route, row)};
    files::Status failed;
    if (fs.Inspect(f.destination).kind != PathKind::File) {
      f.state = FileState::Missing;
    } else if (files::Result<files::Digest> now = fs.HashFile(f.destination); !now.ok()) {
      failed = now.error;
    } else if (*now.value != rf.installed.sha256) {
      f.state = FileState::LeftChanged;  // another pack's now: left alone
    } else if (rf.kept) {
      failed = PutBack(fs, entry.Kept(row), f.destination);
      f.state = FileState::Restored;
    } else {
      failed = fs.Remove(f.destination);
      f.state = FileState::Removed;
    }
    if (failed) {
      Problem p;
      p.code = Code::Other;
      p.path = f.destination;
      p.systemCode = failed->code;
      p.systemMessage = failed->reason;
      r.problems.push_back(std::move(p));
      run.Note("could not undo \"" + f.destination + "\": " + failed->reason);
      continue;
    }
    if (rf.kept && (f.state == FileState::LeftChanged || f.state == FileState::Missing)) {
      std::optional<std::string> saved = SaveKept(fs, entry, row);
      if (!saved) {
        r.problems.push_back(Problem{Code::Other, Step::Check, entry.Kept(row)});
        continue;
      }
      f.keptAt = *saved;
    } else if (rf.kept) {
      fs.Remove(entry.Kept(row));
    }
    run.Note(std::string(FileStateName(f.state)) + " \"" + f.destination + "\"" +
             (f.keptAt.empty() ? "" : ", its old content kept as \"" + f.keptAt + "\""));
    left.rows[row].reset();
    r.files.push_back(std::move(f));
  }
  if (!r.problems.empty()) {
    fs.WriteWhole(entry.Record(), Write(left));
    r.outcome = UndoOutcome::Failed;
    return r;
  }
  fs.Remove(entry.Record());
  // The running uninstaller may be this very file: it goes once no one runs it.
  if (fs.Inspect(entry.Setup()).kind == PathKind::File) fs.RemoveOnceUnused(entry.Setup());
  if (fs.RemoveFolder(entry.folder)) fs.RemoveOnceUnused(entry.folder);
  fs.Unregister(entry.RegistryId());
  run.Note("uninstalled");
  r.outcome = UndoOutcome::Uninstalled;
  return r;
}

UndoResult Verify(files::FileServices& fs, const std::string& route, Log* log) {
  Run run(fs, route, log);
  UndoResult& r = run.result_;
  run.Note("verify \"" + route + "\"");
  files::Result<EntryPlace> located = LocateEntry(fs, route, false);
  if (!located.ok()) {
    // No route folder: none of the four files is there.
    for (std::size_t row = 0; row < kPackFiles.size(); ++row)
      r.files.push_back(UndoneFile{Destination(route, row), FileState::Missing});
    r.outcome = UndoOutcome::Verified;
    run.Note("the route folder is not there: " + located.error.reason);
    return r;
  }
  const EntryPlace entry = *located.value;
  std::unique_ptr<files::Lock> lock = run.Hold(entry);
  if (!lock) return r;
  if (fs.Inspect(entry.Journal()).kind == PathKind::File) {
    r.outcome = UndoOutcome::Interrupted;
    run.Note("an install into this route was interrupted: verify changes nothing");
    return r;
  }
  files::Result<std::optional<Record>> loaded = LoadRecord(fs, entry);
  if (!loaded.ok()) return run.Stop(UndoOutcome::Failed, Code::Other, entry.Record(), &loaded.error);
  if (*loaded.value)
    r.language = (*loaded.value)->language == RecordLanguage::English ? flow::Language::English : flow::Language::Spanish;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    std::optional<files::Digest> wanted;
    if (*loaded.value) {
      if ((*loaded.value)->rows[row]) wanted = (*loaded.value)->rows[row]->installed.sha256;
    } else {
      // No record: the pack beside Setup.exe says what the route should hold.
      files::Result<files::Digest> pack = fs.HashFile(fs.AppFolder() + "\\" + kPackFiles[row].source);
      if (pack.ok()) wanted = *pack.value;
    }
    UndoneFile f{Destination(route, row)};
    if (fs.Inspect(f.destination).kind != PathKind::File) {
      f.state = FileState::Missing;
    } else {
      files::Result<files::Digest> now = fs.HashFile(f.destination);
      f.state = now.ok() && wanted && *now.value == *wanted ? FileState::Intact : FileState::Changed;
    }
    run.Note(std::string(FileStateName(f.state)) + " \"" + f.destination + "\"");
    r.files.push_back(std::move(f));
  }
  r.outcome = UndoOutcome::Verified;
  return r;
}

}  // namespace install
