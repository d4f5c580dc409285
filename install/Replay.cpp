// The journal carried out: recovery after a run cut short, then the forward that finishes a
// committed run and the undo that gives the route back what it held.
#include "install/Store.h"

#include <algorithm>

#include "install/Pack.h"

namespace install {

using files::PathKind;

Recovery Transaction::Recover() {
  Recovery r;
  if (Checked<> secured = Secure(); !secured) {
    r.problems.push_back(std::move(secured).problem());
    return r;
  }
  for (std::size_t row = 0; row < kPackFiles.size(); ++row)
    if (Checked<> checked = CheckRow(row); !checked) r.problems.push_back(std::move(checked).problem());
  if (!r.problems.empty()) return r;
  // What a killed run left under a temporary name in the route.
  for (std::size_t row = 0; row < kPackFiles.size(); ++row)
    if (Checked<> cleared = ClearLeftTemporary(fs_, TemporaryPath(Destination(row)), log_); !cleared)
      r.problems.push_back(std::move(cleared).problem());
  if (!r.problems.empty() || fs_.files.Inspect(entry_.folder).kind != PathKind::Folder) return r;

  std::string why;
  Checked<std::optional<std::string>> text = ReadText(entry_.Journal(), kJournalLimit, why);
  if (!text) {
    r.problems.push_back(std::move(text).problem());
    return r;
  }
  std::optional<Journal> journal;
  if (*text || !why.empty()) {
    r.found = true;
    if (*text) {
      Checked<Journal> read = ReadJournal(**text, entry_.key, entry_.Kept());
      if (read) journal = std::move(*read);
      else why = std::move(read.problem().detail);
    }
    if (!journal) {
      r.problems.push_back(MoveAside(entry_.Journal(), why));
      return r;
    }
    r.kind = journal->kind;
    // One past its limit is no record of this journal's: ReadRecord refuses it below.
    std::string pastLimit;
    Checked<std::optional<std::string>> recordText = ReadText(entry_.Record(), kRecordLimit, pastLimit);
    if (!recordText) {
      r.problems.push_back(std::move(recordText).problem());
      return r;
    }
    const bool committed = *recordText == journal->record;
    if (!committed && journal->kind == JournalKind::Install) {
      Note("an install into this route was interrupted: its old files are put back first");
      r.problems = Undo(*journal, &r.files);
      for (const UndoneFile& f : r.files)
        if (!f.keptAt.empty()) r.keptAt.push_back(f.keptAt);
      if (!r.problems.empty()) return r;
      r.undone = true;
    } else if (!committed) {
      Note("an uninstall of this route was interrupted: it is finished first");
      Checked<std::optional<Record>> record = ReadRecord();
      if (!record) {
        r.problems.push_back(std::move(record).problem());
        return r;
      }
      if (*record) {
        Finished done = Forward(*journal, **record);
        r.files = std::move(done.files);
        r.problems = std::move(done.problems);
        for (const UndoneFile& f : r.files)
          if (!f.keptAt.empty()) r.keptAt.push_back(f.keptAt);
        return r;
      }
    } else {
      Note("a run into this route was cut short after its commit: its clean-up is finished");
      TellCommitted(*journal, r);
    }
  }
  Checked<std::optional<Record>> record = ReadRecord();
  if (!record) {
    r.problems.push_back(std::move(record).problem());
    return r;
  }
  if (journal) {
    // The entry as the record on disk says, whichever way the journal went.
    if (Checked<> synced = SyncListing(*record); !synced) {
      r.problems.push_back(std::move(synced).problem());
      return r;
    }
  }
  CleanUp(*record);
  return r;
}

// What a run cut short after its commit did, as its journal and the route tell it: the old
// contents it set aside, and for an uninstall, which commits once the record is gone, every row.
void Transaction::TellCommitted(const Journal& journal, Recovery& r) {
  for (const Aside& a : journal.asides) {
    const std::string path = AsidePath(*journal.kept, a.row);
    r.keptAt.push_back(fs_.files.Inspect(path + ".damaged").kind == PathKind::File ? path + ".damaged" : path);
  }
  if (journal.kind != JournalKind::Uninstall) return;
  for (const Change& c : journal.changes) {
    Checked<std::optional<Content>> now = ContentOf(Destination(c.row));
    const bool reached = now && *now == c.after;
    r.files.push_back(UndoneFile{Destination(c.row), !reached              ? FileState::LeftChanged
                                                     : c.before == c.after ? FileState::LeftAsBefore
                                                     : c.after             ? FileState::Restored
                                                                           : FileState::Removed});
  }
  for (const Aside& a : journal.asides) r.files.push_back(LeftAsFound(a.row, AsidePath(*journal.kept, a.row)));
}

std::vector<Problem> Transaction::Undo(const Journal& planned, std::vector<UndoneFile>* files, std::size_t begun,
                                       const std::vector<std::size_t>& misread) {
  if (Checked<> reached = Unreachable(); !reached) return {std::move(reached).problem()};
  Journal journal = planned;
  std::vector<std::size_t> setAside;  // rows whose old content this undo moved to the kept folder
  std::vector<Problem> problems;
  const std::size_t first = journal.changes.size() - std::min(begun, journal.changes.size());
  for (auto it = journal.changes.rbegin() + static_cast<std::ptrdiff_t>(first); it != journal.changes.rend(); ++it) {
    const std::string destination = Destination(it->row);
    Checked<std::optional<Content>> looked = ContentOf(destination);
    if (!looked) {
      problems.push_back(std::move(looked).problem());
      continue;
    }
    const std::optional<Content>& now = *looked;
    if (now == it->before) {
      // Never changed, or already back by a run that may have died before its flush.
      if (Checked<> durable = MakeDurable(destination, now); !durable) problems.push_back(std::move(durable).problem());
      continue;
    }
    const bool ours = std::find(misread.begin(), misread.end(), it->row) != misread.end();
    if (now != it->after && !ours) {
      // Changed by someone else since: theirs now, and left so; its old content goes to the user.
      Note("\"" + destination + "\" was changed by another program: it is left as it is");
      UndoneFile left{destination, FileState::LeftChanged};
      if (it->before) {
        Checked<> kept = KeptFolderOf(journal);
        if (kept) kept = SetAside(*journal.kept, Aside{it->row, *it->before});
        if (!kept) {
          problems.push_back(std::move(kept).problem());
          continue;
        }
        left.keptAt = AsidePath(*journal.kept, it->row);
        setAside.push_back(it->row);
      }
      if (files) files->push_back(std::move(left));
      continue;
    }
    Checked<> applied = Apply(Change{it->row, it->after, it->before});
    // A damaged old content is never put back: the file stays as it is, and the content goes to the user.
    if (!applied && applied.problem().code == Code::StoreDamaged && it->before) {
      Checked<std::string> keptAt = SetDamagedAside(journal, it->row, *it->before);
      if (keptAt) {
        if (files) files->push_back(UndoneFile{destination, FileState::OldContentDamaged, *keptAt});
        continue;
      }
      applied = std::move(keptAt).problem();
    }
    if (!applied) {
      Note("could not give back \"" + destination + "\": " + CodeName(applied.problem().code));
      problems.push_back(std::move(applied).problem());
      continue;
    }
    if (files) files->push_back(UndoneFile{destination, it->before ? FileState::Restored : FileState::Removed});
  }
  if (!problems.empty()) return problems;
  // The copies set aside for the user go: the record still names their contents.
  for (const Aside& a : journal.asides) {
    if (std::find(setAside.begin(), setAside.end(), a.row) != setAside.end()) continue;
    const std::string path = AsidePath(*journal.kept, a.row);
    // A damaged content this run moved out of the store stays where it went, and is named.
    if (files && fs_.files.Inspect(path + ".damaged").kind == PathKind::File)
      files->push_back(UndoneFile{Destination(a.row), FileState::OldContentDamaged, path + ".damaged"});
    for (const std::string& file : {path + ".tmp", path})
      if (fs_.files.Inspect(file).kind == PathKind::File) Discard(file, Step::Place);
    // Gone for good before the journal goes, this run's removals or a dead one's: a copy back after a
    // power loss would be named by no run.
    if (fs_.files.Inspect(FolderOf(path)).kind == PathKind::Folder) static_cast<void>(fs_.files.FlushFile(FolderOf(path)));
  }
  if (!journal.asides.empty() && setAside.empty()) RemoveEmptyAsideFolders(KeptFolder(*journal.kept));
  Note("the files already in place have their old content back: the route is as it was");
  return problems;
}

// On a worker: one row of the journal carried forward. The route file as it is now (as `looked`
// found it, or read now) tells what is left to do: the change, a flush of a change already made,
// or nothing for a file another program changed since the plan.
Transaction::RowForward Transaction::ForwardRow(const Change& c, const std::optional<Content>* looked,
                                                files::Copy* copy) {
  RowForward o;
  Checked<std::optional<Content>> there = looked ? *looked : ContentOf(Destination(c.row));
  if (!there) o.step = std::move(there).problem();
  const std::optional<Content> now = there ? *there : std::nullopt;
  o.state = c.after ? FileState::Restored : FileState::Removed;
  // A row whose old content was the pack's own holds it already, and is left so.
  if (c.before == c.after) o.state = FileState::LeftAsBefore;
  if (o.step && now == c.before && c.before != c.after) o.step = copy ? PlaceFetched(c, *copy) : Apply(c);
  // Already at its end, by a run that may have died before its flush.
  else if (o.step && now == c.after && c.before != c.after) o.step = MakeDurable(Destination(c.row), now);
  else if (o.step && now != c.after) o.state = FileState::LeftChanged;  // another's since the plan
  return o;
}

Transaction::Finished Transaction::Forward(const Journal& planned, const Record& record, const Looked* looked,
                                           Fetched* fetched) {
  Finished done;
  done.left = record;
  if (Checked<> reached = Unreachable(); !reached) {
    done.problems.push_back(std::move(reached).problem());
    return done;
  }
  Journal journal = planned;
  std::array<bool, kPackFiles.size()> failed{};
  std::array<std::optional<UndoneFile>, kPackFiles.size()> states;
  // A damaged old content is never put back: its file stays as it is, and the content goes to the user.
  auto damaged = [&](Checked<>& step, std::size_t row, const Content& content) {
    if (step || step.problem().code != Code::StoreDamaged) return false;
    Checked<std::string> keptAt = SetDamagedAside(journal, row, content);
    if (!keptAt) {
      step = std::move(keptAt).problem();
      return false;
    }
    states[row] = UndoneFile{Destination(row), FileState::OldContentDamaged, *keptAt};
    return true;
  };
  for (const Aside& a : journal.asides)
    if (Checked<> set = SetAside(*journal.kept, a); !set && !damaged(set, a.row, a.content)) {
      done.problems.push_back(std::move(set).problem());
      failed[a.row] = true;
    }
  // Each row's change on a worker of its own: the rows' files and their temporaries are apart.
  std::vector<RowForward> outcomes(journal.changes.size());
  std::vector<files::Task> tasks;
  for (std::size_t i = 0; i < journal.changes.size(); ++i)
    tasks.push_back([this, &journal, &outcomes, looked, fetched, i] {
      const Change& c = journal.changes[i];
      outcomes[i] = ForwardRow(c, looked ? &(*looked)[c.row] : nullptr, fetched ? (*fetched)[c.row].get() : nullptr);
      return false;
    });
  fs_.files.RunAll(std::move(tasks));
  // The store's contents close: those the record no longer names go below.
  if (fetched)
    for (std::unique_ptr<files::Copy>& copy : *fetched) copy.reset();
  for (std::size_t i = 0; i < journal.changes.size(); ++i) {
    const Change& c = journal.changes[i];
    // Changed by another program since the plan (by a run cut short): its old content to the user.
    if (outcomes[i].step && outcomes[i].state == FileState::LeftChanged && c.after && c.after != c.before) {
      outcomes[i].step = KeptFolderOf(journal);
      if (outcomes[i].step) outcomes[i].step = SetAside(*journal.kept, Aside{c.row, *c.after});
      if (outcomes[i].step) {
        states[c.row] = UndoneFile{Destination(c.row), FileState::LeftChanged, AsidePath(*journal.kept, c.row)};
        continue;
      }
    }
    if (c.after && damaged(outcomes[i].step, c.row, *c.after)) continue;
    if (!outcomes[i].step) {
      done.problems.push_back(std::move(outcomes[i].step).problem());
      failed[c.row] = true;
      continue;
    }
    states[c.row] = UndoneFile{Destination(c.row), outcomes[i].state};
  }
  for (const Aside& a : journal.asides)
    if (!failed[a.row] && !states[a.row]) states[a.row] = LeftAsFound(a.row, AsidePath(*journal.kept, a.row));
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    if (!record.rows[row]) continue;
    if (!states[row] && !failed[row]) {
      // A row with nothing to put back and nothing kept: missing or another's.
      states[row] = LeftAsFound(row);
    }
    if (states[row]) {
      Note(std::string(FileStateName(states[row]->state)) + " \"" + states[row]->destination + "\"" +
           (states[row]->keptAt.empty() ? "" : ", its old content kept as \"" + states[row]->keptAt + "\""));
      done.files.push_back(*states[row]);
      done.left->rows[row].reset();
    }
  }
  if (std::all_of(done.left->rows.begin(), done.left->rows.end(), [](const auto& r) { return !r; }))
    done.left.reset();
  // What is left stays recorded; with nothing left, the record and the entry go.
  if (Checked<> committed = Commit(done.left); !committed) {
    done.problems.push_back(std::move(committed).problem());
    return done;
  }
  // The entry's Setup.exe stays as the install wrote it: it may be the copy this run was handed
  // from, which still runs.
  if (Checked<> synced = SyncListing(done.left, true); !synced) {
    done.problems.push_back(std::move(synced).problem());
    return done;
  }
  CleanUp(done.left);
  return done;
}

}  // namespace install
