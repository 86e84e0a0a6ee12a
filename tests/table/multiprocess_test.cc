// Several processes on the same appointment files at once: record locks,
// file locks and exclusive opens between processes, locks of a killed
// process, a reader that sees another process's work without reopening,
// and four processes adding through free slots while a fifth blanks.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/table/processes.h"
#include "tests/table/test_util.h"
#include "tests/table/tool_run.h"

namespace table_test {
namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

bool Refused(const std::string& answer) { return answer.rfind("refused: ", 0) == 0; }

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAppointments(dir_.path());
    std::unique_ptr<WorkArea> area;
    ASSERT_TRUE(OpenAppointments(dir_.path(), OpenMode::kExclusive, &area).ok());
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(area->Append().ok());
      ASSERT_TRUE(
          PutAppointment(*area, {"OFFICE1", "2024010" + std::to_string(i), "09:00", "10:00",
                                 "seed " + std::to_string(i), "note of seed " + std::to_string(i)})
              .ok());
    }
    ASSERT_TRUE(area->Commit().ok());
  }

  TempDir dir_;
};

// Two copies with the table and its indexes open for shared use.
class TwoCopies : public Processes {
 protected:
  void SetUp() override {
    Processes::SetUp();
    ASSERT_EQ(a.Do("open|shared"), "ok");
    ASSERT_EQ(b.Do("open|shared"), "ok");
  }

  Agent a{dir_.path()};
  Agent b{dir_.path()};
};

TEST_F(TwoCopies, RecordLockIsRefusedToAnotherCopyUntilUnlocked) {
  EXPECT_EQ(a.Do("rlock|2"), "ok");
  EXPECT_TRUE(Refused(b.Do("rlock|2")));
  EXPECT_TRUE(Refused(b.Do("edit|2|X|20240101|08:00|09:00|stolen|")));
  EXPECT_EQ(b.Do("rlock|3"), "ok");
  EXPECT_EQ(a.Do("unlock"), "ok");
  EXPECT_EQ(b.Do("rlock|2"), "ok");
  EXPECT_EQ(a.Do("get|2|BRIEF").substr(0, 6), "seed 2");
}

TEST_F(TwoCopies, FileLockExcludesRecordLocksAndAppendsOfOtherCopies) {
  EXPECT_EQ(b.Do("rlock|3"), "ok");
  EXPECT_TRUE(Refused(a.Do("flock")));
  EXPECT_EQ(b.Do("unlock"), "ok");
  EXPECT_EQ(a.Do("flock"), "ok");
  for (const char* command : {"rlock|1", "flock", "append"}) {
    EXPECT_TRUE(Refused(b.Do(command))) << command;
  }
  EXPECT_EQ(b.Do("count"), "3");
  EXPECT_EQ(a.Do("unlock"), "ok");
  EXPECT_EQ(b.Do("rlock|1"), "ok");
  EXPECT_EQ(b.Do("append"), "ok");
  EXPECT_EQ(a.Do("count"), "4");
}

TEST_F(TwoCopies, ExclusiveOpenExcludesEveryOtherOpen) {
  EXPECT_TRUE(Refused(b.Do("open|exclusive")));
  EXPECT_EQ(b.Do("close"), "ok");
  EXPECT_TRUE(Refused(b.Do("open|exclusive")));
  EXPECT_EQ(a.Do("close"), "ok");
  EXPECT_EQ(b.Do("open|exclusive"), "ok");
  for (const char* mode : {"open|shared", "open|exclusive"}) {
    EXPECT_TRUE(Refused(a.Do(mode))) << mode;
  }
  EXPECT_EQ(b.Do("close"), "ok");
  EXPECT_EQ(a.Do("open|shared"), "ok");
}

// Starts a copy that runs `commands`, each granted, then kills it.
void DieAfter(const std::string& dir, const std::vector<std::string>& commands) {
  Agent dying(dir);
  for (const std::string& command : commands) ASSERT_EQ(dying.Do(command), "ok") << command;
  dying.Kill();
}

// A copy that dies holding a record lock, the file lock, an exclusive open
// or one of the short protocol locks (append, memo allocation, index
// change) leaves nothing locked behind.
TEST_F(Processes, KilledCopyLeavesNoLockBehind) {
  Agent survivor(dir_.path());
  DieAfter(dir_.path(), {"open|shared", "rlock|2", "hold|append", "hold|memo", "hold|index"});
  ASSERT_EQ(survivor.Do("open|shared"), "ok");
  EXPECT_EQ(survivor.Do("rlock|2"), "ok");
  EXPECT_EQ(survivor.Do("add|OFFICE2|20240105|11:00|12:00|after the crash|memo"), "4");
  EXPECT_EQ(survivor.Do("seek|2|20240105OFFICE2"), "4");
  EXPECT_EQ(survivor.Do("close"), "ok");
  DieAfter(dir_.path(), {"open|shared", "flock"});
  ASSERT_EQ(survivor.Do("open|shared"), "ok");
  EXPECT_EQ(survivor.Do("flock"), "ok");
  EXPECT_EQ(survivor.Do("close"), "ok");
  DieAfter(dir_.path(), {"open|exclusive"});
  EXPECT_EQ(survivor.Do("open|exclusive"), "ok");
}

TEST_F(TwoCopies, ReaderSeesAppendsAndEditsWithoutReopening) {
  Agent& reader = a;
  Agent& writer = b;
  EXPECT_EQ(reader.Do("count"), "3");
  EXPECT_EQ(reader.Do("seek|1|OFFICE3"), "eof");
  ASSERT_EQ(writer.Do("add|OFFICE3|20240301|14:00|15:00|new one|first note"), "4");
  EXPECT_EQ(reader.Do("count"), "4");
  EXPECT_EQ(reader.Do("seek|1|OFFICE3 20240301"), "4");
  EXPECT_EQ(reader.Do("seek|2|20240301OFFICE3"), "4");
  EXPECT_EQ(reader.Do("get|4|COMMENTS"), "first note");
  ASSERT_EQ(writer.Do("edit|4|OFFICE3|20240302|14:30|15:00|moved|second note"), "ok");
  EXPECT_EQ(reader.Do("seek|2|20240301"), "eof");
  EXPECT_EQ(reader.Do("seek|2|20240302OFFICE3 14:30"), "4");
  EXPECT_EQ(reader.Do("get|4|COMMENTS"), "second note");
  EXPECT_EQ(reader.Do("get|4|BRIEF").substr(0, 5), "moved");
  ASSERT_EQ(writer.Do("edit|4||||||"), "ok");
  EXPECT_EQ(reader.Do("seek|1|OFFICE3"), "eof");
  EXPECT_EQ(reader.Do("seek|2|" + std::string(kFreeSlot)), "4");
}

// --- Free-slot adds from four processes --------------------------------------

constexpr int kAdders = 4;
constexpr int kAddsEach = 500;

// One line per record an adder wrote: "recno id".
std::string LogPath(const TempDir& dir, const std::string& who) { return dir / (who + ".log"); }

std::string AppointmentId(int adder, int n) {
  return "A" + std::to_string(adder) + "-" + std::to_string(n);
}

// Adds kAddsEach appointments through free slots, in the user order for
// even adders and the date order for odd ones.
int RunAdder(const TempDir& dir, int adder) {
  table::SetHideDeleted(true);
  std::unique_ptr<WorkArea> area;
  Status s = OpenAppointments(dir.path(), OpenMode::kShared, &area);
  if (s.ok()) s = area->SetOrder(1 + adder % 2);
  std::string log;
  for (int n = 0; s.ok() && n < kAddsEach; ++n) {
    s = area->LockFreeSlotOrAppend(kFreeSlot);
    std::string id = AppointmentId(adder, n);
    char date[9];
    std::snprintf(date, sizeof date, "2024%02d%02d", 1 + n % 12, 1 + n % 28);
    if (s.ok()) {
      s = PutAppointment(*area, {"USER" + std::to_string(adder), date, n % 2 ? "09:00" : "14:30",
                                 "16:00", id, n % 3 ? "note of " + id : ""});
    }
    if (s.ok()) s = n % 100 == 99 ? area->Commit() : area->Flush();
    if (s.ok()) log += std::to_string(area->RecNo()) + " " + id + "\n";
    area->Unlock();
  }
  WriteBytes(LogPath(dir, "adder" + std::to_string(adder)), log);
  if (!s.ok()) std::fprintf(stderr, "adder %d: %s\n", adder, s.ToString().c_str());
  return s.ok() ? 0 : 1;
}

// Blanks added appointments into free slots, as a delete does, until told
// to stop: those of every fourth number, met at random, so that blanking
// goes on while the adders run.
int RunBlanker(const TempDir& dir, LinePipe* stop) {
  table::SetHideDeleted(true);
  std::unique_ptr<WorkArea> area;
  Status s = OpenAppointments(dir.path(), OpenMode::kShared, &area);
  std::mt19937 random(11);
  std::string log;
  std::string line;
  while (s.ok() && !stop->Receive(&line, 0)) {
    s = area->GoTo(1 + random() % area->RecCount());
    if (!s.ok() || !area->RLock()) continue;
    std::string id = area->GetTrimmed("BRIEF");
    std::vector<std::string> parts = Split(id, '-');
    if (id.rfind("A", 0) == 0 && parts.size() == 2 && std::stoi(parts[1]) % 4 == 1) {
      s = PutAppointment(*area, {"", "", "", "", "", ""});
      if (s.ok()) s = area->Flush();
      if (s.ok()) log += std::to_string(area->RecNo()) + " " + id + "\n";
    }
    area->Unlock();
  }
  WriteBytes(LogPath(dir, "blanker"), log);
  if (!s.ok()) std::fprintf(stderr, "blanker: %s\n", s.ToString().c_str());
  return s.ok() ? 0 : 1;
}

// id -> record number, from a log.
std::map<std::string, uint32_t> ReadLog(const std::string& path) {
  std::map<std::string, uint32_t> entries;
  for (const std::string& line : Lines(ReadBytes(path))) {
    std::vector<std::string> words = Split(line, ' ');
    if (words.size() == 2) entries[words[1]] = static_cast<uint32_t>(std::stoul(words[0]));
  }
  return entries;
}

TEST_F(Processes, FourCopiesAddThroughFreeSlotsWhileAnotherBlanks) {
  LinePipe stop;
  pid_t blanker = Spawn([&] { return RunBlanker(dir_, &stop); });
  std::vector<pid_t> adders;
  for (int i = 0; i < kAdders; ++i) adders.push_back(Spawn([&, i] { return RunAdder(dir_, i); }));
  for (pid_t pid : adders) EXPECT_EQ(WaitChild(pid), 0);
  stop.Send("stop");
  EXPECT_EQ(WaitChild(blanker), 0);

  ToolRun check = Dbftool("check " + dir_.path());
  EXPECT_EQ(check.exit_code, 0) << check.output;

  // Every added appointment is in the table exactly once, in the record its
  // adder wrote, unless the blanker blanked it there.
  std::map<std::string, uint32_t> blanked = ReadLog(LogPath(dir_, "blanker"));
  std::map<std::string, std::vector<uint32_t>> in_table;
  std::unique_ptr<WorkArea> area;
  ASSERT_TRUE(OpenAppointments(dir_.path(), OpenMode::kShared, &area).ok());
  ASSERT_TRUE(area->SetOrder(0).ok());
  for (area->GoTop(); !area->Eof(); area->Skip(1)) {
    in_table[area->GetTrimmed("BRIEF")].push_back(area->RecNo());
    std::string note = area->GetText("COMMENTS");
    EXPECT_TRUE(note == " " || note == "note of " + area->GetTrimmed("BRIEF")) << note;
  }
  size_t added = 0;
  for (int i = 0; i < kAdders; ++i) {
    std::map<std::string, uint32_t> log = ReadLog(LogPath(dir_, "adder" + std::to_string(i)));
    EXPECT_EQ(log.size(), static_cast<size_t>(kAddsEach));
    for (const auto& [id, recno] : log) {
      auto was_blanked = blanked.find(id);
      if (was_blanked != blanked.end()) {
        EXPECT_EQ(was_blanked->second, recno) << id;
        EXPECT_EQ(in_table.count(id), 0u) << id;
        continue;
      }
      EXPECT_EQ(in_table[id], std::vector<uint32_t>{recno}) << id;
      ++added;
    }
  }
  EXPECT_EQ(added + blanked.size(), static_cast<size_t>(kAdders * kAddsEach));
  EXPECT_GT(blanked.size(), 0u);
  // Free slots were reused: the table holds fewer records than were added.
  EXPECT_LT(area->RecCount(), 3u + kAdders * kAddsEach);
}

}  // namespace
}  // namespace table_test
