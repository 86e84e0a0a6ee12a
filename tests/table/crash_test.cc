// Copies of the engine killed with SIGKILL at random moments of adds, edits
// and blanking, round after round: every file still opens, no record a copy
// had finished writing is lost, dbftool check names exactly the index
// entries left behind, and dbftool reindex repairs them without touching a
// record.
#include <signal.h>
#include <sys/resource.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/table/ntx_index.h"
#include "tests/table/processes.h"
#include "tests/table/test_util.h"
#include "tests/table/tool_run.h"

namespace table_test {
namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

constexpr int kRounds = 40;
constexpr int kFields = 6;

// A record as one line: its fields as read (the memo's text), joined by '|'.
std::string RecordLine(WorkArea& area) {
  std::string line;
  for (int f = 0; f < kFields; ++f) line += (f ? "|" : "") + area.GetText(f);
  return line;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" |") == std::string::npos; }

// A copy at work: free-slot adds, edits and blanking of random records,
// each written and unlocked before the next. Its reports, each beginning
// with its number: "L n" once it holds record n, "C n|fields" once the
// record is written; "E" and the status when an operation fails.
class Worker {
 public:
  Worker(const TempDir& dir, int worker, unsigned seed, LinePipe* out)
      : dir_(dir), worker_(worker), random_(seed), seed_(seed), out_(out) {}

  int Run() {
    table::SetHideDeleted(true);
    Status s = OpenAppointments(dir_.path(), OpenMode::kShared, &area_);
    for (int n = 0; s.ok(); ++n) {
      int op = static_cast<int>(random_() % 10);
      s = op < 5 ? Add(n) : Change(op < 8);
    }
    Send("E " + s.ToString());
    return 1;
  }

 private:
  Status Add(int n) {
    Status s = area_->SetOrder(1 + static_cast<int>(random_() % 2));
    if (s.ok()) s = area_->LockFreeSlotOrAppend(kFreeSlot);
    if (!s.ok()) return s;
    std::string id = "W" + std::to_string(seed_) + "-" + std::to_string(n);
    return Write({"U" + std::to_string(random_() % 5), Date(), Time(), "23:00", id, Memo(id)});
  }

  // Rewrites (edit) or blanks a random record that is not a free slot.
  Status Change(bool edit) {
    Status s = area_->GoTo(1 + random_() % std::max(area_->RecCount(), 1u));
    if (!s.ok() || area_->Eof() || !area_->RLock()) return s;
    if (area_->GetTrimmed("BRIEF").empty()) {
      area_->Unlock();
      return Status::OK();
    }
    if (!edit) return Write({"", "", "", "", "", ""});
    std::string id = area_->GetTrimmed("BRIEF");
    return Write({area_->GetTrimmed("USERID"), Date(), Time(), "23:30", id, Memo(id)});
  }

  // Reports the record before it unlocks it, so that the reports of all
  // copies on one record come in the order of their writes.
  Status Write(const std::vector<std::string>& values) {
    std::string recno = std::to_string(area_->RecNo());
    Send("L " + recno);
    Status s = PutAppointment(*area_, values);
    if (s.ok()) s = area_->Flush();
    if (s.ok()) Send("C " + recno + "|" + RecordLine(*area_));
    area_->Unlock();
    return s;
  }

  void Send(const std::string& report) { out_->Send(std::to_string(worker_) + " " + report); }

  std::string Date() {
    char date[9];
    std::snprintf(date, sizeof date, "2024%02u%02u", static_cast<unsigned>(1 + random_() % 12),
                  static_cast<unsigned>(1 + random_() % 28));
    return date;
  }
  std::string Time() { return "0" + std::to_string(random_() % 10) + ":00"; }
  // Now and then longer than a memo block, now and then empty.
  std::string Memo(const std::string& id) {
    switch (random_() % 4) {
      case 0:
        return "";
      case 1:
        return std::string(400 + random_() % 900, 'm') + id;
      default:
        return "note " + id;
    }
  }

  const TempDir& dir_;
  int worker_;
  std::minstd_rand random_;
  unsigned seed_;
  LinePipe* out_;
  std::unique_ptr<WorkArea> area_;
};

// What the test knows of the table: every record as its last writer
// reported it, and the record each copy held when it was killed.
struct Model {
  std::map<uint32_t, std::string> records;
  std::set<uint32_t> in_flight;
  std::vector<std::string> errors;

  uint32_t held[2] = {0, 0};  // by worker

  // Applies one report line; returns the worker it came from and the kind
  // of report: 'L', 'C' or 'E'.
  std::pair<int, char> Apply(const std::string& report) {
    int worker = report[0] - '0';
    std::string line = report.substr(2);
    if (line[0] == 'E') {
      errors.push_back(line);
    } else if (line[0] == 'L') {
      held[worker] = static_cast<uint32_t>(std::stoul(line.substr(2)));
    } else {
      records[static_cast<uint32_t>(std::stoul(line.substr(2)))] = line.substr(line.find('|') + 1);
      held[worker] = 0;
    }
    return {worker, line[0]};
  }
};

std::map<uint32_t, std::string> ReadTable(WorkArea& area) {
  std::map<uint32_t, std::string> records;
  EXPECT_TRUE(area.SetOrder(0).ok());
  for (area.GoTop(); !area.Eof(); area.Skip(1)) records[area.RecNo()] = RecordLine(area);
  return records;
}

// The records an order lists wrongly: not once, or under another key than
// their record gives. Nothing when the order cannot be walked.
std::optional<std::set<uint32_t>> Misplaced(WorkArea& area, int order) {
  std::map<uint32_t, std::string> keys;
  EXPECT_TRUE(area.SetOrder(order).ok());
  for (uint32_t recno = 1; recno <= area.RecCount(); ++recno) {
    if (!area.GoTo(recno).ok()) return std::nullopt;
    keys[recno] = area.CurrentKey();  // computed from the record
  }
  std::map<uint32_t, int> listed;
  std::set<uint32_t> wrong;
  Status s = area.GoTop();
  for (; s.ok() && !area.Eof(); s = area.Skip(1)) {
    ++listed[area.RecNo()];
    if (area.CurrentKey() != keys[area.RecNo()]) wrong.insert(area.RecNo());  // the entry's key
  }
  if (!s.ok()) return std::nullopt;
  for (const auto& [recno, key] : keys) {
    if (listed[recno] != 1) wrong.insert(recno);
  }
  return wrong;
}

// What check said about one file: the faults it counted and the record
// numbers its fault lines name.
struct Verdict {
  bool sound = false;
  bool damaged = false;  // a fault of the file itself, not of a record
  size_t faults = 0;
  std::set<uint32_t> records;
};

Verdict ReadVerdict(const std::string& output, const std::string& file) {
  Verdict v;
  bool inside = false;
  for (const std::string& line : Lines(output)) {
    if (line.rfind(file, 0) == 0) {
      inside = true;
      v.sound = Contains(line, ", sound");
      v.damaged = Contains(line, "Corruption");
      size_t colon = line.rfind(": ");
      if (Contains(line, " fault")) v.faults = std::stoul(line.substr(colon + 2));
      continue;
    }
    if (!inside || line.rfind("  ", 0) != 0) {
      inside = false;
      continue;
    }
    if (line.rfind("  record ", 0) == 0) {
      v.records.insert(static_cast<uint32_t>(std::stoul(line.substr(9))));
    } else if (!Contains(line, "... and")) {
      v.damaged = true;
    }
  }
  return v;
}

class Crashes : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAppointments(dir_.path());
    std::unique_ptr<WorkArea> area;
    ASSERT_TRUE(OpenAppointments(dir_.path(), OpenMode::kShared, &area).ok());
    for (int i = 0; i < 60; ++i) {
      ASSERT_TRUE(area->Append().ok());
      std::string id = i % 3 ? "seed " + std::to_string(i) : "";
      ASSERT_TRUE(PutAppointment(*area, {id.empty() ? "" : "U1", id.empty() ? "" : "20240615",
                                         "10:00", "11:00", id, "seed note"})
                      .ok());
    }
    ASSERT_TRUE(area->Commit().ok());
    model_.records = ReadTable(*area);
  }

  // Runs two copies; kills one after it finished `first` writes and the
  // other after `second` more of its own, both at a random moment of
  // whatever they do then. Both report through one pipe, so the reports
  // come in the order the copies wrote.
  void RunRound(int round, int first, int second) {
    LinePipe reports;
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
      unsigned seed = static_cast<unsigned>(round * 2 + w + 1);
      pids[w] = Spawn([&, w, seed] { return Worker(dir_, w, seed, &reports).Run(); });
    }
    reports.CloseWriteEnd();
    int victim = round % 2;
    std::string line;
    for (int w : {victim, 1 - victim}) {
      for (int written = 0; written < (w == victim ? first : second) && reports.Receive(&line);) {
        auto [from, kind] = model_.Apply(line);
        if (from == w && kind == 'E') break;
        written += from == w && kind == 'C' ? 1 : 0;
      }
      KillChild(pids[w]);
    }
    while (reports.Receive(&line)) model_.Apply(line);
    for (uint32_t& recno : model_.held) {
      if (recno != 0) model_.in_flight.insert(recno);
      recno = 0;
    }
  }

  // Every record a copy finished is there as it wrote it; a record it held
  // when killed may hold either text; any other record is blank.
  void ExpectNothingLost(WorkArea& area) {
    std::map<uint32_t, std::string> table = ReadTable(area);
    for (const auto& [recno, line] : model_.records) {
      ASSERT_TRUE(table.count(recno)) << "record " << recno << " is lost";
    }
    for (const auto& [recno, line] : table) {
      if (model_.in_flight.count(recno)) continue;
      auto known = model_.records.find(recno);
      if (known == model_.records.end()) {
        EXPECT_TRUE(IsBlank(line)) << "record " << recno << ": " << line;
      } else {
        EXPECT_EQ(line, known->second) << "record " << recno;
      }
    }
    model_.records = table;
    model_.in_flight.clear();
  }

  // check names exactly the records each index lists wrongly, or the
  // damage of the tree itself. True when something was behind.
  bool ExpectCheckIsExact(WorkArea& area) {
    ToolRun check = Dbftool("check " + dir_.path());
    EXPECT_TRUE(ReadVerdict(check.output, "Appt.dbf").sound) << check.output;
    bool behind = false;
    const char* files[] = {"Apptuser.ntx", "Apptdate.ntx"};
    for (int order = 1; order <= 2; ++order) {
      std::optional<std::set<uint32_t>> wrong = Misplaced(area, order);
      Verdict v = ReadVerdict(check.output, files[order - 1]);
      behind = behind || !v.sound;
      if (v.damaged) continue;  // a torn change: only a rebuild can say more
      if (!wrong.has_value()) {
        ADD_FAILURE() << files[order - 1] << " cannot be walked\n" << check.output;
        continue;
      }
      EXPECT_EQ(v.sound, wrong->empty()) << check.output;
      EXPECT_EQ(v.faults >= wrong->size(), true) << check.output;
      if (v.faults <= 20) {
        EXPECT_EQ(v.records, *wrong) << files[order - 1] << "\n" << check.output;
      }
    }
    EXPECT_EQ(check.exit_code, behind ? 1 : 0) << check.output;
    return behind;
  }

  void ExpectReindexRepairs() {
    std::string dbf = ReadBytes(dir_ / "Appt.dbf");
    std::string dbt = ReadBytes(dir_ / "Appt.dbt");
    ToolRun reindex = Dbftool("reindex " + (dir_ / "Appt"));
    EXPECT_EQ(reindex.exit_code, 0) << reindex.output;
    EXPECT_EQ(ReadBytes(dir_ / "Appt.dbf"), dbf);
    EXPECT_EQ(ReadBytes(dir_ / "Appt.dbt"), dbt);
    ToolRun check = Dbftool("check " + dir_.path());
    EXPECT_EQ(check.exit_code, 0) << check.output;
  }

  TempDir dir_;
  Model model_;
};

TEST_F(Crashes, KilledCopiesLoseNothingAndCheckNamesWhatReindexRepairs) {
  std::mt19937 random(5);
  int behind_rounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunRound(round, 1 + static_cast<int>(random() % 30), static_cast<int>(random() % 4));
    bool behind = false;
    {
      std::unique_ptr<WorkArea> area;
      Status s = OpenAppointments(dir_.path(), OpenMode::kShared, &area);
      ASSERT_TRUE(s.ok()) << s.ToString();
      ExpectNothingLost(*area);
      behind = ExpectCheckIsExact(*area);
    }
    for (const std::string& error : model_.errors) {
      EXPECT_TRUE(behind && Contains(error, "Corruption: Appt")) << error;
    }
    model_.errors.clear();
    if (behind) {
      ++behind_rounds;
      ExpectReindexRepairs();
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(behind_rounds, 0);
}

// A change stopped part-way, here because the file may not grow: a copy
// killed at that moment leaves the same bytes. Pages past the old end of
// the file are written first, so no page on disk refers to one that is
// not there and the index stays as it was.
TEST(CutShortChange, LeavesAnIndexThatOpensAndWalks) {
  TempDir dir;
  std::string path = dir / "i.ntx";
  std::vector<table::IndexEntry> entries;
  for (uint32_t i = 1; i <= 2000; ++i) entries.push_back({"k" + std::to_string(100000 + i), i});
  ASSERT_TRUE(table::NtxIndex::Build(path, "KEY", 7, entries).ok());
  uint64_t size = ReadBytes(path).size();
  pid_t child = Spawn([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{size, size};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::unique_ptr<table::NtxIndex> index;
    Status s = table::NtxIndex::Open(path, false, &index);
    for (uint32_t i = 1; s.ok(); ++i)
      s = index->Insert({"k1" + std::to_string(i % 10) + "0000", i});
    return s.IsIOError() ? 0 : 1;
  });
  ASSERT_EQ(WaitChild(child), 0);
  std::unique_ptr<table::NtxIndex> index;
  Status s = table::NtxIndex::Open(path, false, &index);
  ASSERT_TRUE(s.ok()) << s.ToString();
  s = index->Walk([](const table::IndexEntry&) {});
  EXPECT_TRUE(s.ok()) << s.ToString();
}

}  // namespace
}  // namespace table_test
