// The route's entry in the record store: where its record, journal and kept files
// live, and the moves that give the route its old files back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/files/FileServices.h"
#include "install/Record.h"

namespace install {

// One route's place in the store, "<store>\routes\<id>", found from the route's key.
struct EntryPlace {
  std::string key;     // the route's upper-case final path
  std::string id;      // the first 16 hex digits of the key's SHA-256
  std::string folder;  // the entry's folder
  std::string store;   // the store's own folder
  std::string Record() const { return folder + "\\record"; }
  std::string Journal() const { return folder + "\\journal"; }
  std::string Kept(std::size_t row) const { return folder + "\\" + KeptName(row); }
  // Where an install keeps a replaced file until it is part of the record.
  std::string Pending(std::size_t row) const { return folder + "\\old-" + std::to_string(row); }
  std::string Setup() const { return folder + "\\Setup.exe"; }
  // The system's list of installed programs knows the entry by this name.
  std::string RegistryId() const { return "PackMaruvelSorvane6-" + id; }
};

// The entry of the route (the folder must exist), its folders made when `make`.
files::Result<EntryPlace> LocateEntry(files::FileServices& fs, const std::string& route, bool make);
// The entry named by its 16 hex digits, for an uninstall started from the list of programs.
files::Result<EntryPlace> EntryById(files::FileServices& fs, const std::string& id);

// Removes the file at `path` if there is one: nothing there is no failure.
files::Status RemoveIfThere(files::FileServices& fs, const std::string& path);
// Removes the old files an install keeps until its record is written.
void RemovePending(files::FileServices& fs, const EntryPlace& entry);

// The file's size and SHA-256 as the copy reads it, copied to a new hidden file at `to`.
files::Result<Content> CopyKeeping(files::FileServices& fs, const std::string& from,
                                   const std::string& to);
// Puts stored content back as `destination`, through a temporary file beside it.
files::Status PutBack(files::FileServices& fs, const std::string& stored,
                      const std::string& destination);

// Reads the entry's record, or nullopt when there is none; a record that is
// unreadable or belongs to another route is an error (`why` says which).
files::Result<std::optional<Record>> LoadRecord(files::FileServices& fs, const EntryPlace& entry);

// Gives back what an interrupted install changed, from its journal: each row
// that holds the new content gets its old content back, or goes where there was
// none. The journal and the pending files go once all is back. Returns what
// could not be put back, "path (why)", empty when the route is as it was.
std::vector<std::string> UndoJournal(files::FileServices& fs, const EntryPlace& entry,
                                     const std::string& route, const Journal& journal);

}  // namespace install
