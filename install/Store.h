// The route's entry in the record store: where its record, journal, stored
// contents and uninstaller live, and the one transaction that install and
// uninstall change a route and its entry through.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "install/Checked.h"
#include "install/Outcome.h"
#include "install/Record.h"
#include "install/System.h"
#include "product/Product.h"

namespace install {

class Log;

// One route's place in the store, "<store>\routes\<id>", found from the route's key.
struct EntryPlace {
  std::string key;     // the route's upper-case final path
  std::string id;      // the first 16 hex digits of the key's SHA-256
  std::string folder;  // the entry's folder
  std::string store;   // the store's own folder
  std::string Record() const { return folder + "\\record"; }
  std::string Journal() const { return folder + "\\journal"; }
  std::string Setup() const { return folder + "\\Setup.exe"; }
  // A stored content is named by its SHA-256 and never overwritten.
  std::string Stored(const Content& content) const { return folder + "\\" + files::ToHex(content.sha256); }
  // Where old contents are moved for the user: "<store>\kept\<id>".
  std::string Kept() const { return store + "\\kept\\" + id; }
  // The system's list of installed programs knows the entry by this name.
  std::string RegistryId() const { return RegistryIdOf(id); }

  // The id of the entry whose key is `key`: the first 16 hex digits of its SHA-256.
  static std::string IdOf(const std::string& key);
  // The id (lower-case) of the entry in `store` whose Setup() is `exe`; empty for any other path.
  static std::string IdOfSetup(const std::string& store, const std::string& exe);
  static std::string RegistryIdOf(const std::string& id) { return PRODUCT_REGISTRY_PREFIX "-" + id; }
};

// The store's folder: "<%ProgramData%>\<store folder>" for an elevated run, with rights that let
// only the administrators change it, "<%LOCALAPPDATA%>\<store folder>" otherwise. With `make`,
// made where missing (and given those rights); without, only where it is, for runs that write nothing.
files::Result<std::string> StoreFolder(System fs, bool make);
// The rights each folder and file of the store is made with, given explicitly.
files::FolderRights StoreRights(System fs);

// Removes the entry's Setup.exe where it is there: nullopt once it is gone.
files::Status RemoveEntrySetup(files::FileOperations& files, const EntryPlace& entry);

// The route's lock, "<store>\locks\<id>" (the store made where missing), held against every other
// run for as long as it lives; nullptr while another run holds the route. With `readOnly`, for a
// run that writes nothing, no store is made: where there is none, no run holds the route, and the
// lock holds nothing. Refused where the store's folder or its locks folder is not the run's own:
// no lock is taken in it, and it is moved aside as Transaction::Secure moves any such place (only
// reported with `readOnly`).
Checked<std::unique_ptr<files::Lock>> LockRoute(System fs, const std::string& id, bool readOnly = false,
                                                Log* log = nullptr);

// The entry of the route (the folder must exist); nothing is made.
files::Result<EntryPlace> LocateEntry(System fs, const std::string& route);
// The entry named by its 16 hex digits, for an uninstall started from the list of
// programs whose route may be gone; its key is known once its record is read.
files::Result<EntryPlace> EntryById(System fs, const std::string& id);

// What the recovery at the start of a run found and did.
struct Recovery {
  bool found = false;      // a journal was there
  JournalKind kind = JournalKind::Install;
  bool undone = false;     // an install that had not committed was undone
  std::vector<UndoneFile> files;     // the rows recovery put back, or found changed by someone else
  std::vector<std::string> keptAt;   // old contents a finished run moved aside for the user
  std::vector<Problem> problems;     // empty: the route and the entry agree with the record
};

// One route's entry, held under the route's lock for as long as it lives. Every
// step is idempotent, so that a run killed anywhere is finished or undone by the
// next, whatever run that is.
class Transaction {
 public:
  Transaction(System fs, EntryPlace entry, std::string route, Log* log);

  const EntryPlace& Entry() const { return entry_; }
  // The route is known to be gone (an uninstall by the list's entry): its rows count as missing.
  void RouteGone() { routeGone_ = true; }
  const std::string& Route() const { return route_; }
  std::string Destination(std::size_t row) const;

  // Checks the store and the route (Secure, CheckRoute), then finishes or undoes a journal left
  // by any run, then removes every temporary in the route and the entry and every content that
  // neither the record nor a journal names. A record or journal that cannot be read is moved aside.
  Recovery Recover();
  // The store's places this entry reads, each checked before anything in it is read, parents
  // first: the store's folder, "routes", the entry's folder and every file and folder in it,
  // "kept", and the entry's kept folder with all it holds. Each must be the run's own
  // (Machine::RunsOwn), not a link, and a file of one name. The first that is not is never read:
  // it is renamed aside beside itself (without `readOnly`), and the problem says so.
  Checked<> Secure(bool readOnly = false);
  // The store's folder and its locks folder alone, as Secure checks them: before the route's lock is taken there.
  Checked<> SecureLocks(bool readOnly = false);
  // Below the route, where the run writes and removes: the row's folders, its file and its
  // temporary. A link there, or a file there of more than one name, is refused (link).
  Checked<> CheckRow(std::size_t row);
  // The row's folders under the route, parents first ("Textures", "Textures\Night").
  std::vector<std::string> RowFolders(std::size_t row) const;
  // The committed record, nullopt when there is none. One that cannot be read
  // is moved aside with the contents (store-damaged, `keptAt` names where);
  // with `readOnly` it is only reported.
  Checked<std::optional<Record>> ReadRecord(bool readOnly = false);

  // The store's folders for this entry, made where missing.
  Checked<> MakeEntry();
  // The route file's content, nullopt when there is none; the problem says why a file could not be read.
  Checked<std::optional<Content>> ContentOf(const std::string& path);
  // Copies the route file of `row` into the store under the SHA-256 of the bytes it reads, which
  // `content` gives (and must then be) or receives; the file itself, by the route's final path (a
  // link or a file of more than one name there is refused: link); bytes whose SHA-256 is `unless`
  // are not stored. Logs nothing: it runs on the row's worker.
  Checked<> Keep(const std::string& path, std::size_t row, std::optional<Content>& content,
                 const files::Digest* unless = nullptr);
  // Reads a stored content through, checking it against its name; `note` logs a damaged one
  // (a caller on a worker logs nothing).
  Checked<> CheckStored(const Content& content, bool note = true);
  // The name of a new folder for this run's old contents: the local time, " (2)" and on when taken.
  KeptName NewKeptName();
  // The kept folder of that name: "<kept>\YYYY-MM-DD HH-MM-SS", or with " (n)".
  std::string KeptFolder(const KeptName& name) const { return entry_.Kept() + "\\" + name.Text(); }
  // Copies a stored content to where the user finds it: the aside's path in the kept folder `kept`.
  std::string AsidePath(const KeptName& kept, std::size_t row) const;
  Checked<> SetAside(const KeptName& kept, const Aside& aside);
  // A stored content found damaged (or gone) leaves the store for the journal's kept folder, named
  // "<the row's file>.damaged", the journal naming that folder first; gives where it is now
  // (empty when nothing of it was left). The row's route file is left as it is.
  Checked<std::string> SetDamagedAside(Journal& journal, std::size_t row, const Content& content);

  // Writes the journal, whole and flushed: nothing in the route changes before it.
  Checked<> Begin(const Journal& journal);
  // One route file from `before` to `after`: moved in place from `temporary` (a finished copy of
  // `after`, which the caller then reads back and flushes), or put back from the store, read back
  // and flushed, or removed durably. Logs nothing, so that rows may run on workers.
  Checked<> Apply(const Change& change, const std::string& temporary = {});
  // The entry's Setup.exe and the programs-list entry as the record says: written, or removed with none.
  // With `keepSetup`, a Setup.exe already there is left as it is.
  Checked<> SyncListing(const std::optional<Record>& record, bool keepSetup = false);
  // Replaces the record in one atomic step, or removes it, and flushes it.
  Checked<> Commit(const std::optional<Record>& record);
  // After a commit: the journal, the contents the record does not name, the temporaries.
  // What cannot be removed now is a leftover (the next run's recovery removes it).
  void CleanUp(const std::optional<Record>& record);
  // Whether a run cut short left temporaries in the route or the entry, or contents that `record` does not name.
  bool CutShort(const std::optional<Record>& record);
  // Removes a temporary or a file nothing names any more; one that cannot be
  // removed now is a leftover, and the run goes on.
  void Discard(const std::string& path, Step step);
  // The files this transaction could not remove so far (leftover-temporary, and why), for the outcome.
  std::vector<Problem> TakeLeftovers() { return std::move(leftovers_); }
  // Gives back what the journal's install changed, newest first; empty when all
  // is back. Only the first `begun` changes are looked at (a run that knows how far it got).
  // `misread` names rows this run placed and read back wrong: theirs whatever they hold now.
  // A row another program changed since keeps what it holds, and its old content goes to the user
  // (`keptAt`); a route that cannot be reached stops it, the journal kept.
  [[nodiscard]] std::vector<Problem> Undo(const Journal& journal, std::vector<UndoneFile>* files,
                                          std::size_t begun = SIZE_MAX, const std::vector<std::size_t>& misread = {});
  // Carries an uninstall journal through to its end: the asides, the changes, and
  // the commit of what is left recorded (nothing, once all is done).
  struct Finished {
    std::vector<UndoneFile> files;
    std::vector<Problem> problems;
    std::optional<Record> left;  // what stays recorded
  };
  // `looked`: what each route file held when this run planned the journal, under the same lock;
  // without it (a recovery), each is read again.
  using Looked = std::array<std::optional<Content>, kPackFiles.size()>;
  // `fetched`: each row's old content already copied to its route temporary by Fetch, for Forward
  // to move in place and compare with the store; without it (a recovery), each is copied now.
  using Fetched = std::array<std::unique_ptr<files::Copy>, kPackFiles.size()>;
  Finished Forward(const Journal& journal, const Record& record, const Looked* looked = nullptr,
                   Fetched* fetched = nullptr);
  // Copies the stored content of `row` to its route file's temporary, checked against its name
  // as it is read (store-damaged otherwise): the check and the copy in one read. `copy` keeps its
  // source open for the read-back. Logs nothing: it runs on a worker.
  Checked<> Fetch(std::size_t row, const Content& content, std::unique_ptr<files::Copy>& copy);

 private:
  void Note(const std::string& text);
  // Whether the place is missing, the run's own, or another's (see Secure).
  // A place Secure checks: with `holds`, its files and folders are this entry's own; `deep`, all below too.
  struct Level {
    std::string folder;
    bool holds;
    bool deep;
  };
  Checked<> SecureLevels(const std::vector<Level>& levels, bool readOnly);
  enum class Standing { Missing, Own, Foreign };
  files::Result<Standing> StandingOf(const std::string& path);
  // The first file or folder in `folder` (the run's own), and with `deep` in all below it, that is not the run's own.
  Checked<std::optional<std::string>> FirstForeign(const std::string& folder, bool deep);
  // Either gives the problem the run stops on: the place moved aside (`keptAt`), or why it could not be.
  Problem MoveAsideUntrusted(const std::string& place, const std::string& found, bool readOnly);
  Problem MoveAside(const std::string& damaged, const std::string& why);
  Checked<> PutStored(const Content& content, const std::string& destination);
  Checked<> CopyThrough(const std::string& from, const std::string& temporary, const std::string& to,
                        const Content& expected, files::FolderRights rights);
  Checked<> CopyChecked(const std::string& from, const std::string& temporary, const std::string& to,
                        const Content& expected, files::FolderRights rights,
                        std::unique_ptr<files::Copy>* kept = nullptr);
  Checked<> PlaceFetched(const Change& change, files::Copy& copy);
  struct RowForward {
    Checked<> step;
    FileState state = FileState::Restored;
  };
  RowForward ForwardRow(const Change& change, const std::optional<Content>* looked, files::Copy* copy);
  void TellCommitted(const Journal& journal, Recovery& recovery);
  Checked<> RemoveDurably(const std::string& path);
  Checked<> Unreachable();
  Checked<> KeptFolderOf(Journal& journal);
  Checked<> MakeDurable(const std::string& path, const std::optional<Content>& now);
  bool HaveStored(const Content& content);
  Problem Refusal(const files::Error& error, const std::string& destination);
  Checked<> MakeFolders(const std::string& under, const std::string& relative);
  Checked<std::optional<std::string>> ReadText(const std::string& path, std::size_t limit, std::string& pastLimit);
  void RemoveEmptyAsideFolders(const std::string& keptFolder);
  void RemoveEmptyEntry();
  UndoneFile LeftAsFound(std::size_t row, std::string keptAt = {});
  void DropTemporary(const std::string& temporary);

  System fs_;
  EntryPlace entry_;
  std::string route_;
  Log* log_;
  bool routeGone_ = false;
  std::map<std::string, std::string> damagedAt_;  // a damaged content's name in the store, and where it went
  std::vector<Problem> leftovers_;
};

// Marks each access-denied problem whose path lies in the store, so that its advice fits the store.
void MarkStorePlaces(System fs, std::vector<Problem>& problems);

// The programs-list entry a record stands for.
files::ListedProgram ListingFor(const EntryPlace& entry, const Record& record);

// Removes the temporary a killed run left at a route file's temporary name. A folder standing
// there is not this program's: not-a-file, named for what it stands in the way of.
Checked<> ClearLeftTemporary(System fs, const std::string& temporary, Log* log);

}  // namespace install
