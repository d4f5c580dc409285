// What the checks found and the copy and the apply act on: the rows, and the route's entry with what it recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files/FileOperations.h"
#include "core/files/Sha256.h"
#include "install/Outcome.h"
#include "install/Record.h"
#include "install/Store.h"

namespace install {

// A pack file, from where it is to where it goes.
struct PlannedRow {
  std::size_t index = 0;
  std::string source, destination, temporary;
  std::uint64_t size = 0;                 // the source's, as the checks found it
  std::optional<files::Digest> expected;  // what the pack's SHA256SUMS lists for it
  // Where the room looked short, its destination was found to hold the pack's content: the room counts nothing for it.
  bool heldAlready = false;
};

// What the install will do, as the checks found the route, the pack and the store.
struct Plan {
  std::vector<PlannedRow> rows;
  std::uint64_t total = 0;              // the bytes of every pack file
  std::unique_ptr<files::Lock> lock;    // the route's, held for the whole run
  std::optional<Transaction> store;     // the route's entry in the record store
  std::optional<Record> previous;       // the record of an earlier install into the route
  std::string finalPath;                // the route's final path, as the system spells it
  std::vector<Problem> problems;        // every problem the checks found: any of them refuses the install
  std::vector<std::string> keptEarlier;  // old contents an earlier run cut short had moved aside, which recovery finished
};

// A problem of one row, which names its source and its destination.
inline Problem OfRow(Problem p, const std::string& source, const std::string& destination) {
  p.source = source;
  p.destination = destination;
  return p;
}

}  // namespace install
