// The record store's entries, and the copies that keep and give back a route's files.
#include "install/Store.h"

#include "core/files/Sha256.h"
#include "install/Pack.h"

namespace install {

namespace {

using files::Error;
using files::Result;
using files::Status;

std::string IdOf(const std::string& key) {
  Result<files::Digest> digest = files::Sha256::Of(key);
  return digest.ok() ? files::ToHex(*digest.value).substr(0, 16) : std::string();
}

Result<EntryPlace> Place(files::FileServices& fs, std::string key, std::string id, bool make) {
  using R = Result<EntryPlace>;
  Result<std::string> store = fs.StoreFolder(make);
  if (!store.ok()) return R::Fail(store.error);
  EntryPlace e{std::move(key), std::move(id), *store.value + "\\routes\\", *store.value};
  e.folder += e.id;
  if (make) {
    if (Status failed = fs.MakeFolder(e.store + "\\routes")) return R::Fail(*failed);
    if (Status failed = fs.MakeFolder(e.folder)) return R::Fail(*failed);
  }
  return {std::move(e), {}};
}

}  // namespace

Result<EntryPlace> LocateEntry(files::FileServices& fs, const std::string& route, bool make) {
  Result<std::string> key = fs.FolderKey(route);
  if (!key.ok()) return Result<EntryPlace>::Fail(key.error);
  std::string id = IdOf(*key.value);
  if (id.empty()) return Result<EntryPlace>::Fail(Error{"BCryptHash", 1, "SHA-256 is not available."});
  return Place(fs, std::move(*key.value), std::move(id), make);
}

Result<EntryPlace> EntryById(files::FileServices& fs, const std::string& id) {
  return Place(fs, std::string(), id, false);
}

Status RemoveIfThere(files::FileServices& fs, const std::string& path) {
  if (fs.Inspect(path).kind != files::PathKind::File) return std::nullopt;
  return fs.Remove(path);
}

void RemovePending(files::FileServices& fs, const EntryPlace& entry) {
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) RemoveIfThere(fs, entry.Pending(row));
}

Result<Content> CopyKeeping(files::FileServices& fs, const std::string& from, const std::string& to) {
  using R = Result<Content>;
  Result<std::unique_ptr<files::Copy>> copy = fs.StartCopy(from, to);
  if (!copy.ok()) return R::Fail(copy.error);
  Result<files::Sha256> hash = files::Sha256::Create();
  if (!hash.ok()) return R::Fail(hash.error);
  Content content;
  Status hashFailed;
  for (bool done = false; !done;) {
    Status failed = (*copy.value)->Next(
        [&](const char* data, std::size_t n) {
          content.size += n;
          if (!hashFailed) hashFailed = hash.value->Update(data, n);
        },
        done);
    if (failed) return R::Fail(*failed);
    if (hashFailed) return R::Fail(*hashFailed);
  }
  Result<files::Digest> digest = hash.value->Final();
  if (!digest.ok()) return R::Fail(digest.error);
  if (Status failed = (*copy.value)->Finish()) return R::Fail(*failed);
  content.sha256 = *digest.value;
  return {content, {}};
}

Status PutBack(files::FileServices& fs, const std::string& stored, const std::string& destination) {
  const std::string temporary = TemporaryPath(destination);
  if (Status failed = RemoveIfThere(fs, temporary)) return failed;
  if (Status failed = fs.CopyToTemporary(stored, temporary)) return failed;
  if (Status failed = fs.PutInPlace(temporary, destination)) {
    fs.Remove(temporary);
    return failed;
  }
  return std::nullopt;
}

Result<std::optional<Record>> LoadRecord(files::FileServices& fs, const EntryPlace& entry) {
  using R = Result<std::optional<Record>>;
  if (fs.Inspect(entry.Record()).kind == files::PathKind::None) return {std::optional<Record>(), {}};
  Result<std::string> text = fs.ReadBytes(entry.Record());
  if (!text.ok()) return R::Fail(text.error);
  std::string why;
  std::optional<Record> record = ReadRecord(*text.value, entry.key, &why);
  if (!record) return R::Fail(Error{"ReadRecord", 13, "The install record \"" + entry.Record() + "\" " + why});
  return {std::optional<Record>(std::move(record)), {}};
}

std::vector<std::string> UndoJournal(files::FileServices& fs, const EntryPlace& entry,
                                     const std::string& route, const Journal& journal) {
  std::vector<std::string> stuck;
  for (std::size_t row = 0; row < kPackFiles.size(); ++row) {
    const RowFiles& r = journal.rows[row];
    const std::string destination = route + kPackFiles[row].destination;
    if (fs.Inspect(destination).kind != files::PathKind::File) continue;
    Result<files::Digest> now = fs.HashFile(destination);
    if (!now.ok()) {
      stuck.push_back(destination + " (" + now.error.reason + ")");
      continue;
    }
    if (*now.value != r.installed.sha256) continue;  // still the old content, or another's
    Status failed;
    if (!r.kept) {
      failed = fs.Remove(destination);
    } else {
      // The old content is pending, or already kept if the record was written.
      std::string stored = entry.Pending(row);
      if (fs.Inspect(stored).kind != files::PathKind::File) stored = entry.Kept(row);
      Result<files::Digest> held = fs.HashFile(stored);
      if (!held.ok() || *held.value != r.kept->sha256)
        failed = Error{"HashFile", 13, "its old content is not in the store"};
      else
        failed = PutBack(fs, stored, destination);
    }
    if (failed) stuck.push_back(destination + " (" + failed->reason + ")");
  }
  if (!stuck.empty()) return stuck;
  RemovePending(fs, entry);
  if (files::Status failed = fs.Remove(entry.Journal()))
    stuck.push_back(entry.Journal() + " (" + failed->reason + ")");
  return stuck;
}

}  // namespace install
