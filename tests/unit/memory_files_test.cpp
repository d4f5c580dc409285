// The in-memory machine's crash points: a process killed after any change, and
// drives that lose power keeping only what their logs had made durable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/headless/MemoryFiles.h"

namespace {

using headless::MemoryFiles;

// What a folder holds, one word a name, sorted: "X\" a folder, "X=bytes" a
// file, "X*=bytes" a hidden one.
std::string Tree(const MemoryFiles& f, const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& d : f.FoldersUnder(folder)) out.push_back(d + "\\");
  for (const std::string& p : f.FilesUnder(folder))
    out.push_back(p + (f.IsHidden(p) ? "*=" : "=") + *f.Contents(p));
  std::sort(out.begin(), out.end());
  std::string text;
  for (const std::string& word : out) text += (text.empty() ? "" : " ") + word;
  return text;
}

files::ListedProgram Entry(const std::string& id) {
  files::ListedProgram e;
  e.id = id;
  e.displayName = "the pack";
  return e;
}

// Every change one call may make, in order: a folder, a copy in two chunks put
// in place, a whole write, a removal and a programs-list entry.
struct Sequence {
  MemoryFiles f;
  Sequence() {
    f.chunkSize = 4;
    f.AddFile("C:\\Src\\a", "abcdefgh");
    f.AddFile("C:\\R\\old", "x");
  }
  // Killed anywhere, a step fails: what it returns is not the point, what is on disk after is.
  void Run() {
    static_cast<void>(f.MakeFolder("C:\\R\\Sub"));
    if (auto copy = f.StartCopy("C:\\Src\\a", "C:\\R\\Sub\\a.tmp"); copy.ok()) {
      for (bool done = false; !done;)
        if ((*copy.value)->Next({}, done)) break;
      static_cast<void>((*copy.value)->Finish());
    }
    static_cast<void>(f.PutInPlace("C:\\R\\Sub\\a.tmp", "C:\\R\\Sub\\a"));
    static_cast<void>(f.WriteWhole("C:\\R\\list", "one"));
    static_cast<void>(f.Remove("C:\\R\\old"));
    static_cast<void>(f.Register(Entry("E")));
  }
  std::string State() const { return Tree(f, "C:\\R") + (f.RegisteredProgram("E") ? " +E" : ""); }
};

// Killed after the k-th change, for every k: the first k changes are made, the
// rest of the run never happens, and the dead process can do nothing more.
TEST(MemoryFilesCrash, DiesAfterEveryChangeLeavingExactlyTheFirstK) {
  struct Step {
    const char* change;  // the k-th change's line
    const char* state;   // what it leaves
  };
  const std::vector<Step> steps = {
      {"", "C:\\R\\old=x"},
      {"make folder C:\\R\\Sub", "C:\\R\\Sub\\ C:\\R\\old=x"},
      {"create C:\\R\\Sub\\a.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a.tmp*= C:\\R\\old=x"},
      {"write chunk C:\\R\\Sub\\a.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a.tmp*=abcd C:\\R\\old=x"},
      {"write chunk C:\\R\\Sub\\a.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a.tmp*=abcdefgh C:\\R\\old=x"},
      {"flush C:\\R\\Sub\\a.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a.tmp*=abcdefgh C:\\R\\old=x"},
      {"attributes C:\\R\\Sub\\a.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a.tmp=abcdefgh C:\\R\\old=x"},
      {"rename C:\\R\\Sub\\a.tmp -> C:\\R\\Sub\\a", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\old=x"},
      {"create C:\\R\\list.1.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list.1.tmp*=one C:\\R\\old=x"},
      {"flush C:\\R\\list.1.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list.1.tmp*=one C:\\R\\old=x"},
      {"attributes C:\\R\\list.1.tmp", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list.1.tmp=one C:\\R\\old=x"},
      {"rename C:\\R\\list.1.tmp -> C:\\R\\list", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list=one C:\\R\\old=x"},
      {"remove C:\\R\\old", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list=one"},
      {"register E", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list=one +E"},
      {"flush registry", "C:\\R\\Sub\\ C:\\R\\Sub\\a=abcdefgh C:\\R\\list=one +E"},
  };
  std::vector<std::string> log;
  for (std::size_t k = 1; k < steps.size(); ++k) log.push_back(steps[k].change);
  {
    Sequence whole;
    whole.Run();
    ASSERT_EQ(whole.f.changeLog, log);
    ASSERT_EQ(whole.f.changes, log.size());
    EXPECT_FALSE(whole.f.Dead());
  }
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("killed after change " + std::to_string(k));
    Sequence s;
    s.f.dieAfter = k;
    s.Run();
    EXPECT_TRUE(s.f.Dead());
    EXPECT_EQ(s.f.changes, k);
    EXPECT_EQ(s.f.changeLog, std::vector<std::string>(log.begin(), log.begin() + k));
    EXPECT_EQ(s.State(), steps[k].state);

    // Reads and writes alike are refused, and nothing changes.
    auto code = [](const files::Status& s) { return s ? s->code : 0; };
    const std::uint32_t refused[] = {
        s.f.ReadBytes("C:\\Src\\a", 8).error.code,
        s.f.StartCopy("C:\\Src\\a", "C:\\R\\b.tmp").error.code,
        code(s.f.MakeFolder("C:\\R\\More")),
        code(s.f.WriteWhole("C:\\R\\more", "two")),
        code(s.f.Remove("C:\\Src\\a")),
        code(s.f.FlushFile("C:\\Src\\a")),
        code(s.f.Unregister("E")),
    };
    for (std::uint32_t r : refused) EXPECT_EQ(r, MemoryFiles::kProcessTerminated);
    EXPECT_EQ(s.f.Inspect("C:\\Src\\a").kind, files::PathKind::None);
    EXPECT_EQ(s.f.TryLock("route"), nullptr);
    EXPECT_FALSE(s.f.FindListed("E"));
    EXPECT_EQ(s.f.changes, k);
    EXPECT_EQ(s.State(), steps[k].state);
    EXPECT_EQ(s.f.AppFolder(), "C:\\Setup") << "what is no file-system effect still answers";

    // Revived, the next run finds the tree as the dead one left it.
    s.f.Revive();
    EXPECT_FALSE(s.f.Dead());
    EXPECT_EQ(s.State(), steps[k].state);
    EXPECT_EQ(*s.f.ReadBytes("C:\\Src\\a", 8).value, "abcdefgh");
  }
}

// A copy dropped unfinished removes its temporary while its run lives; a
// killed run's copy leaves it behind, even when dropped after the next run began.
TEST(MemoryFilesCrash, AKilledCopyLeavesItsTemporary) {
  struct Case {
    const char* name;
    bool kill, revive;
    const char* left;
  };
  const Case cases[] = {
      {"dropped by a live run", false, false, ""},
      {"dropped by the dead run", true, false, "C:\\R\\a.tmp*=abcd"},
      {"dropped once the machine revived", true, true, "C:\\R\\a.tmp*=abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles f;
    f.chunkSize = 4;
    f.AddFile("C:\\Src\\a", "abcdefgh");
    f.AddFolder("C:\\R");
    std::unique_ptr<files::Copy> copy = std::move(*f.StartCopy("C:\\Src\\a", "C:\\R\\a.tmp").value);
    if (c.kill) f.dieAfter = f.changes + 1;
    bool done = false;
    const files::Status chunk = copy->Next({}, done);
    EXPECT_EQ(chunk.has_value(), c.kill);
    if (c.revive) f.Revive();
    const std::size_t before = f.changes;
    if (c.revive) {
      EXPECT_TRUE(copy->Next({}, done)) << "the dead run's copy writes no more";
    }
    copy.reset();
    EXPECT_EQ(Tree(f, "C:\\R"), c.left);
    EXPECT_EQ(f.changes, before + (c.kill ? 0 : 1));
    if (!c.kill) {
      EXPECT_EQ(f.changeLog.back(), "remove C:\\R\\a.tmp");
    }
  }
}

// Two drives, each with name changes not yet flushed: whatever prefix of each
// survives, independently, the drive holds exactly that, data never flushed is
// lost, and flushed data travels with its renamed file.
TEST(MemoryFilesPowerLoss, KeepsEachPrefixOfEachDrivesPendingChanges) {
  const std::vector<std::string> routeAfter = {
      "C:\\R\\a.tmp*=new a C:\\R\\a=old a C:\\R\\gone=g",
      "C:\\R\\a.tmp*=new a C:\\R\\a=old a C:\\R\\b.tmp*= C:\\R\\gone=g",  // created, its chunk lost
      "C:\\R\\a.tmp=new a C:\\R\\a=old a C:\\R\\b.tmp*= C:\\R\\gone=g",   // shown, not yet placed
      "C:\\R\\a=new a C:\\R\\b.tmp*= C:\\R\\gone=g",
      "C:\\R\\a=new a C:\\R\\b.tmp= C:\\R\\gone=g",
      "C:\\R\\a=new a C:\\R\\b= C:\\R\\gone=g",  // placed, its bytes never flushed
      "C:\\R\\a=new a C:\\R\\b=",
  };
  const std::vector<std::string> storeAfter = {
      "D:\\S\\ D:\\S\\record.1.tmp*=r1",  // the folder made durable by the flush of the file in it
      "D:\\S\\ D:\\S\\record.1.tmp=r1",
      "D:\\S\\ D:\\S\\record=r1",
      "D:\\S\\ D:\\S\\kept\\ D:\\S\\record=r1",
  };
  for (std::size_t c = 0; c < routeAfter.size(); ++c)
    for (std::size_t d = 0; d < storeAfter.size(); ++d) {
      SCOPED_TRACE("C: keeps " + std::to_string(c) + ", D: keeps " + std::to_string(d));
      MemoryFiles f;
      f.AddDrive('D');
      f.chunkSize = 4;
      f.AddFile("C:\\Src\\new", "new a");
      f.AddFile("C:\\R\\a", "old a");
      f.AddFile("C:\\R\\gone", "g");
      ASSERT_FALSE(f.CopyToTemporary("C:\\Src\\new", "C:\\R\\a.tmp"));  // flushed: durable
      std::unique_ptr<files::Copy> unfinished = std::move(*f.StartCopy("C:\\Src\\new", "C:\\R\\b.tmp").value);
      bool done = false;
      ASSERT_FALSE(unfinished->Next({}, done));
      ASSERT_FALSE(f.MakeFolder("D:\\S"));
      ASSERT_FALSE(f.PutInPlace("C:\\R\\a.tmp", "C:\\R\\a"));
      ASSERT_FALSE(f.WriteWhole("D:\\S\\record", "r1"));  // its flush carries its temporary's creation only
      ASSERT_FALSE(f.PutInPlace("C:\\R\\b.tmp", "C:\\R\\b"));
      ASSERT_FALSE(f.Remove("C:\\R\\gone"));
      ASSERT_FALSE(f.MakeFolder("D:\\S\\kept"));
      ASSERT_EQ(f.PendingChanges(), (std::map<char, std::size_t>{{'C', 6}, {'D', 3}}));

      f.LosePower({{'C', c}, {'D', d}});
      EXPECT_EQ(Tree(f, "C:\\R"), routeAfter[c]);
      EXPECT_EQ(Tree(f, "D:\\"), storeAfter[d]);
      EXPECT_TRUE(f.PendingChanges().empty());
      const std::size_t changes = f.changes;
      unfinished.reset();
      EXPECT_EQ(f.changes, changes) << "the copy of the run before the power loss does nothing";
      EXPECT_EQ(Tree(f, "C:\\R"), routeAfter[c]);
    }
}

// No more than FlushFileBuffers promises: a file's flush makes its own names durable (with the
// folders they stand in), a folder's its entries; nothing of another file, folder or drive.
TEST(MemoryFilesPowerLoss, AFlushMakesDurableOnlyWhatItNames) {
  MemoryFiles f;
  f.AddDrive('D');
  f.AddFile("C:\\R\\1.tmp", "one");
  f.AddFile("C:\\R\\2.tmp", "two");
  f.AddFile("C:\\R\\log", "l");
  f.AddFile("D:\\other", "o");
  ASSERT_FALSE(f.PutInPlace("C:\\R\\1.tmp", "C:\\R\\1"));
  ASSERT_FALSE(f.FlushFile("D:\\other"));
  ASSERT_FALSE(f.FlushFile("C:\\R\\log"));
  EXPECT_EQ(f.PendingChanges(), (std::map<char, std::size_t>{{'C', 1}})) << "another file's flush carries no rename";
  ASSERT_FALSE(f.PutInPlace("C:\\R\\2.tmp", "C:\\R\\2"));
  ASSERT_FALSE(f.FlushFile("C:\\R\\1"));
  EXPECT_EQ(f.PendingChanges(), (std::map<char, std::size_t>{{'C', 1}})) << "its own flush carries its rename";
  ASSERT_FALSE(f.MakeFolder("C:\\Q"));
  ASSERT_FALSE(f.Remove("C:\\R\\log"));
  ASSERT_FALSE(f.FlushFile("C:\\R"));
  EXPECT_EQ(f.PendingChanges(), (std::map<char, std::size_t>{{'C', 1}})) << "a folder's flush carries its entries only";
  ASSERT_FALSE(f.MakeFolder("C:\\R\\N"));
  ASSERT_FALSE(f.WriteWhole("C:\\R\\N\\f", "x"));
  ASSERT_FALSE(f.FlushFile("C:\\R\\N\\f"));
  EXPECT_EQ(f.PendingChanges(), (std::map<char, std::size_t>{{'C', 1}})) << "a file's flush carries the folder it is in";
  f.LosePower();
  EXPECT_EQ(Tree(f, "C:\\R"), "C:\\R\\1=one C:\\R\\2=two C:\\R\\N\\ C:\\R\\N\\f=x");
  EXPECT_FALSE(f.FolderExists("C:\\Q"));
}

// The list of installed programs is as of its last flush: a write cut before
// its flush is lost with the power.
TEST(MemoryFilesPowerLoss, TheRegistryKeepsOnlyFlushedWrites) {
  struct Case {
    const char* name;
    bool registeredBefore, unregister;
    std::size_t dieAfter;  // changes of the call
    bool afterDeath, afterPowerLoss;
  };
  const Case cases[] = {
      {"a register cut before its flush", false, false, 1, true, false},
      {"a register flushed", false, false, 2, true, true},
      {"an unregister cut before its flush", true, true, 1, false, true},
      {"an unregister flushed", true, true, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles f;
    if (c.registeredBefore) {
      ASSERT_FALSE(f.Register(Entry("E")));
    }
    f.dieAfter = f.changes + c.dieAfter;
    const files::Status done = c.unregister ? f.Unregister("E") : f.Register(Entry("E"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->code, MemoryFiles::kProcessTerminated);
    EXPECT_EQ(f.RegisteredProgram("E").has_value(), c.afterDeath);
    f.LosePower();
    EXPECT_FALSE(f.Dead());
    EXPECT_EQ(f.FindListed("E").has_value(), c.afterPowerLoss);
  }
}

// The dead run's locks go as it returns; a power loss frees them all, and a
// lock of the run before it, dropped later, frees no one else's.
TEST(MemoryFilesPowerLoss, LocksGoWithTheRunThatHeldThem) {
  MemoryFiles f;
  auto old = f.TryLock("route");
  ASSERT_NE(old, nullptr);
  f.dieAfter = f.changes;
  old.reset();
  f.Revive();
  auto held = f.TryLock("route");
  ASSERT_NE(held, nullptr) << "the dead run's lock went with it";
  f.LosePower();
  auto next = f.TryLock("route");
  ASSERT_NE(next, nullptr) << "no lock outlives a power loss";
  held.reset();
  EXPECT_EQ(f.TryLock("route"), nullptr) << "the run after the power loss still holds its lock";
}

}  // namespace
