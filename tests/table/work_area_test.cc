// Work areas in record order: the EOF / BOF model, hidden deleted records,
// locks between work areas, appends seen by other areas, the record buffer,
// notifications, sessions and file names.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/table/file_names.h"
#include "runtime/table/session.h"
#include "runtime/table/work_area.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

// Each test gets a fresh t.dbf in its own temporary folder, with a six-character NAME and a memo
// NOTE.
class Area : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(table::CreateTable(path(), {{"NAME", 'C', 6, 0, 0}, {"NOTE", 'M', 10, 0, 0}}).ok());
  }
  // Hide-deleted is a process-wide setting, so resetting it here keeps one test's setting out of
  // the next.
  void TearDown() override { table::SetHideDeleted(false); }

  std::string path() const { return dir_ / "t.dbf"; }

  std::unique_ptr<WorkArea> OpenArea(OpenMode mode = OpenMode::kShared) {
    std::unique_ptr<WorkArea> area;
    Status s = WorkArea::Open(path(), "t", mode, &area);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return area;
  }

  // Appends records named r1, r2, ...; those in `deleted` carry the flag.
  void Fill(int n, const std::vector<int>& deleted = {}) {
    // The exclusive area needs no locks and is destroyed when Fill returns, before the test opens
    // its own areas, which an exclusive open would refuse.
    auto area = OpenArea(OpenMode::kExclusive);
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(area->Append().ok());
      ASSERT_TRUE(area->PutText("NAME", "r" + std::to_string(i)).ok());
      if (std::find(deleted.begin(), deleted.end(), i) != deleted.end()) {
        ASSERT_TRUE(area->Delete().ok());
      }
    }
    ASSERT_TRUE(area->Commit().ok());
  }

  TempDir dir_;
};

TEST_F(Area, EmptyTableIsAtEofAndBof) {
  auto area = OpenArea();
  // Member-function pointers run the same checks after GoTop and after GoBottom.
  for (auto move : {&WorkArea::GoTop, &WorkArea::GoBottom}) {
    ASSERT_TRUE(((*area).*move)().ok());
    EXPECT_TRUE(area->Eof());
    EXPECT_TRUE(area->Bof());
    // With no records, both moves land on record 1, the phantom after the last one (count 0 plus
    // 1), which is EOF and BOF at once.
    EXPECT_EQ(area->RecNo(), 1u);
  }
  ASSERT_TRUE(area->Skip(-1).ok());
  EXPECT_TRUE(area->Eof());
  EXPECT_TRUE(area->Bof());
  EXPECT_EQ(area->KeyNo(), 0u);
}

TEST_F(Area, EofIsAPhantomBlankRecordAfterTheLast) {
  Fill(3);
  auto area = OpenArea();
  ASSERT_TRUE(area->GoBottom().ok());
  EXPECT_EQ(area->GetTrimmed("NAME"), "r3");
  ASSERT_TRUE(area->Skip(1).ok());
  EXPECT_TRUE(area->Eof());
  EXPECT_FALSE(area->Bof());
  // The phantom is record count plus one, 4 here; its NAME reads as six blanks and its memo as
  // empty.
  EXPECT_EQ(area->RecNo(), 4u);
  EXPECT_EQ(area->GetText("NAME"), "      ");
  EXPECT_EQ(area->GetText("NOTE"), "");
  ASSERT_TRUE(area->Skip(1).ok());
  EXPECT_EQ(area->RecNo(), 4u);
  // GoTo 0, GoTo 4 and GoTo 100 all land on the phantom, record 4.
  for (uint32_t recno : {0u, 4u, 100u}) {
    ASSERT_TRUE(area->GoTo(recno).ok());
    EXPECT_TRUE(area->Eof()) << recno;
    EXPECT_EQ(area->RecNo(), 4u);
  }
  // Skipping back from EOF reaches the last real record, 3.
  ASSERT_TRUE(area->Skip(-1).ok());
  EXPECT_FALSE(area->Eof());
  EXPECT_EQ(area->RecNo(), 3u);
}

TEST_F(Area, SkippingBeforeTheFirstRecordSetsBofAndStaysOnIt) {
  Fill(3);
  auto area = OpenArea();
  ASSERT_TRUE(area->GoTo(2).ok());
  // Skip(-5) from record 2 stops on record 1 with BOF set; there is no phantom before the first
  // record.
  ASSERT_TRUE(area->Skip(-5).ok());
  EXPECT_TRUE(area->Bof());
  EXPECT_FALSE(area->Eof());
  EXPECT_EQ(area->RecNo(), 1u);
  // From record 1, Skip(2) reaches record 3 and clears BOF; with no index, KeyNo equals the record
  // number.
  ASSERT_TRUE(area->Skip(2).ok());
  EXPECT_FALSE(area->Bof());
  EXPECT_EQ(area->RecNo(), 3u);
  EXPECT_EQ(area->KeyNo(), 3u);
}

TEST_F(Area, HideDeletedPassesOverDeletedRecordsEverywhere) {
  // Records 1, 3 and 6 are flagged, so only 2, 4 and 5 are visible.
  Fill(6, {1, 3, 6});
  table::SetHideDeleted(true);
  auto area = OpenArea();
  std::vector<uint32_t> seen;
  for (area->GoTop(); !area->Eof(); area->Skip(1)) seen.push_back(area->RecNo());
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4, 5}));
  seen.clear();
  for (area->GoBottom(); !area->Bof(); area->Skip(-1)) seen.push_back(area->RecNo());
  EXPECT_EQ(seen, (std::vector<uint32_t>{5, 4, 2}));
  // The backward scan ends on record 2, the first visible record, with BOF set.
  EXPECT_EQ(area->RecNo(), 2u);
  // GoTo still reaches a hidden record directly.
  ASSERT_TRUE(area->GoTo(3).ok());
  EXPECT_TRUE(area->Deleted());
  table::SetHideDeleted(false);
  ASSERT_TRUE(area->GoTop().ok());
  EXPECT_EQ(area->RecNo(), 1u);
}

TEST_F(Area, EveryRecordHiddenMeansEofAndBof) {
  Fill(2, {1, 2});
  table::SetHideDeleted(true);
  auto area = OpenArea();
  EXPECT_TRUE(area->Eof());
  ASSERT_TRUE(area->GoBottom().ok());
  // When every record is hidden, GoBottom gives EOF and BOF together, as on an empty table.
  EXPECT_TRUE(area->Eof());
  EXPECT_TRUE(area->Bof());
}

TEST_F(Area, WritesNeedALockInSharedMode) {
  Fill(2);
  auto area = OpenArea();
  // In shared mode an unlocked field put, memo put or delete returns a locked status.
  EXPECT_TRUE(area->PutText("NAME", "x").IsLocked());
  EXPECT_TRUE(area->PutText("NOTE", "x").IsLocked());
  EXPECT_TRUE(area->Delete().IsLocked());
  ASSERT_TRUE(area->RLock());
  EXPECT_TRUE(area->PutText("NAME", "x").ok());
  area->Unlock();
  EXPECT_TRUE(area->PutText("NAME", "y").IsLocked());
  ASSERT_TRUE(area->FLock());
  EXPECT_TRUE(area->PutText("NAME", "z").ok());
  // A file lock covers every record, so writes still succeed after moving to another record.
  ASSERT_TRUE(area->Skip(1).ok());
  EXPECT_TRUE(area->PutText("NAME", "w").ok());
  area->Unlock();
  // Record 3 is the phantom, which can be neither written nor locked.
  ASSERT_TRUE(area->GoTo(3).ok());
  EXPECT_FALSE(area->PutText("NAME", "eof").ok());
  EXPECT_FALSE(area->RLock());
}

TEST_F(Area, RecordAndFileLocksExcludeOtherWorkAreas) {
  Fill(3);
  auto a = OpenArea();
  auto b = OpenArea();
  // RLock(n) locks record n without moving to it; two areas on the same table in one process
  // exclude each other.
  ASSERT_TRUE(a->RLock(2));
  EXPECT_TRUE(a->IsLocked(2));
  EXPECT_FALSE(b->RLock(2));
  EXPECT_TRUE(b->last_error().IsLocked());
  // A file lock is refused while another area holds any record lock.
  EXPECT_FALSE(b->FLock());
  EXPECT_TRUE(b->RLock(3));
  a->Unlock(2);
  EXPECT_TRUE(b->RLock(2));
  EXPECT_FALSE(a->FLock());
  // Unlock with no argument drops every lock b holds, records 2 and 3 here.
  b->Unlock();
  ASSERT_TRUE(a->FLock());
  EXPECT_FALSE(b->RLock(1));
  // While a holds the file lock, IsLocked reports every record as locked for a.
  EXPECT_TRUE(a->IsLocked(1));
  a->Unlock();
  EXPECT_TRUE(b->RLock(1));
}

TEST_F(Area, ClosingAWorkAreaReleasesItsLocks) {
  Fill(1);
  auto a = OpenArea();
  auto b = OpenArea();
  ASSERT_TRUE(a->RLock(1));
  // Destroying the area releases its lock without any Unlock call.
  a.reset();
  EXPECT_TRUE(b->RLock(1));
}

TEST_F(Area, ExclusiveOpenIsRefusedWhileAnotherAreaHasTheTable) {
  auto shared = OpenArea();
  std::unique_ptr<WorkArea> area;
  // An exclusive open is refused while a shared area is open, and a shared open is refused while
  // an exclusive one is.
  EXPECT_TRUE(WorkArea::Open(path(), "x", OpenMode::kExclusive, &area).IsLocked());
  shared.reset();
  auto exclusive = OpenArea(OpenMode::kExclusive);
  EXPECT_TRUE(WorkArea::Open(path(), "x", OpenMode::kShared, &area).IsLocked());
}

TEST_F(Area, AppendLocksTheNewBlankRecordAndOthersSeeIt) {
  Fill(2);
  auto writer = OpenArea();
  auto reader = OpenArea();
  ASSERT_TRUE(reader->GoBottom().ok());
  // Append moves the writer to a new, blank record 3 and locks it.
  ASSERT_TRUE(writer->Append().ok());
  EXPECT_FALSE(writer->AppendFailed());
  EXPECT_EQ(writer->RecNo(), 3u);
  EXPECT_TRUE(writer->IsLocked(3));
  EXPECT_EQ(writer->GetText("NAME"), "      ");
  ASSERT_TRUE(writer->PutText("NAME", "new").ok());
  ASSERT_TRUE(writer->Commit().ok());
  EXPECT_FALSE(reader->RLock(3));
  writer->Unlock();
  // The reader was on the last record before the append; Skip(1) now finds record 3 instead of
  // EOF.
  ASSERT_TRUE(reader->Skip(1).ok());
  EXPECT_FALSE(reader->Eof());
  EXPECT_EQ(reader->GetTrimmed("NAME"), "new");
  ASSERT_TRUE(writer->Append().ok());
  // The reader's record count includes the second append without the reader moving.
  EXPECT_EQ(reader->RecCount(), 4u);
}

TEST_F(Area, TheRecordIsWrittenWhenLeftAndReReadWhenLocked) {
  Fill(2);
  auto a = OpenArea();
  auto b = OpenArea();
  ASSERT_TRUE(a->RLock(1));
  ASSERT_TRUE(a->PutText("NAME", "edited").ok());
  ASSERT_TRUE(b->GoTo(1).ok());
  // Record 1's edit is still only in a's buffer, so b reads r1.
  EXPECT_EQ(b->GetTrimmed("NAME"), "r1");
  // Moving a off record 1 writes the buffer, so b's GoTo reads "edited".
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(b->GoTo(1).ok());
  EXPECT_EQ(b->GetTrimmed("NAME"), "edited");
  a->Unlock();
  ASSERT_TRUE(a->GoTo(1).ok());
  ASSERT_TRUE(b->RLock());
  ASSERT_TRUE(b->PutText("NAME", "by b").ok());
  b->Unlock();
  // a's buffer keeps the old value until a locks the record, and locking re-reads it.
  EXPECT_EQ(a->GetTrimmed("NAME"), "edited");
  ASSERT_TRUE(a->RLock());
  EXPECT_EQ(a->GetTrimmed("NAME"), "by b");
}

// Long forward scans read ahead; a write through the area drops what was
// read ahead, so the scan sees it.
TEST_F(Area, ScanAfterAWriteSeesIt) {
  Fill(20);
  auto area = OpenArea();
  ASSERT_TRUE(area->GoTop().ok());
  ASSERT_TRUE(area->Skip(10).ok());
  ASSERT_EQ(area->RecNo(), 11u);
  ASSERT_TRUE(area->RLock());
  ASSERT_TRUE(area->PutText("NAME", "edited").ok());
  // Back to record 2, then forward one at a time across the edited record 11.
  ASSERT_TRUE(area->Skip(-9).ok());
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(area->Skip(1).ok());
  EXPECT_EQ(area->RecNo(), 11u);
  EXPECT_EQ(area->GetTrimmed("NAME"), "edited");
  ASSERT_TRUE(area->Skip(1).ok());
  EXPECT_EQ(area->GetTrimmed("NAME"), "r12");
}

TEST_F(Area, DeleteAndRecallArePersistent) {
  Fill(2);
  auto area = OpenArea();
  // RLock(2) is taken before GoTo(2); locking does not need the record to be current.
  ASSERT_TRUE(area->RLock(2) && area->GoTo(2).ok());
  ASSERT_TRUE(area->Delete().ok());
  ASSERT_TRUE(area->Commit().ok());
  auto other = OpenArea();
  ASSERT_TRUE(other->GoTo(2).ok());
  EXPECT_TRUE(other->Deleted());
  // The recall gets no Commit; after the Unlock, other's Skip(0) re-reads record 2 in place and
  // finds the flag cleared.
  ASSERT_TRUE(area->Recall().ok());
  area->Unlock();
  ASSERT_TRUE(other->Skip(0).ok());
  EXPECT_FALSE(other->Deleted());
}

TEST_F(Area, ClientsAreToldAboutMovesAndWrites) {
  Fill(2);
  auto area = OpenArea();
  std::vector<int> codes;
  int id = area->AddClient([&codes](int code) { codes.push_back(code); });
  area->GoTop();
  area->Skip(1);
  area->GoTo(1);
  area->GoBottom();
  area->Append();
  area->PutText("NAME", "x");
  area->Commit();
  // Eleven codes for seven calls, checked in exact order.
  EXPECT_EQ(codes, (std::vector<int>{8, 10, 8, 9, 8, 7, 8, 11, 8, 6, 5}));
  codes.clear();
  // Notifications made while suspended are dropped, not queued: resuming produces none for that
  // GoTop.
  area->SuspendNotifications(true);
  area->GoTop();
  area->SuspendNotifications(false);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(area->ClientIds(), std::vector<int>{id});
  area->RemoveClient(id);
  area->GoTop();
  EXPECT_TRUE(codes.empty());
  EXPECT_TRUE(area->ClientIds().empty());
}

TEST_F(Area, ReadOnlyTablesOpenAndRefuseWrites) {
  // Root is not held to permission bits, so the write would not be refused.
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  Fill(1);
  std::filesystem::permissions(path(), std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  // A read-only file still opens exclusive and reads; the write fails as an I/O error, not as a
  // lock.
  auto area = OpenArea(OpenMode::kExclusive);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->GetTrimmed("NAME"), "r1");
  EXPECT_TRUE(area->PutText("NAME", "x").IsIOError());
}

TEST(FileNames, ResolveIgnoresLetterCaseAndAddsTheExtension) {
  TempDir dir;
  WriteBytes(dir / "Appt.dbf", "");
  WriteBytes(dir / "apptuser.NTX", "");
  // Names match ignoring letter case, and the extension is added when missing; with no match, the
  // given name comes back with the extension, as Apptdate.ntx does.
  EXPECT_EQ(table::ResolveFile(dir / "APPT", ".dbf"), dir / "Appt.dbf");
  EXPECT_EQ(table::ResolveFile(dir / "appt.DBF", ".dbf"), dir / "Appt.dbf");
  EXPECT_EQ(table::ResolveFile(dir / "Apptuser", ".ntx"), dir / "apptuser.NTX");
  EXPECT_EQ(table::ResolveFile(dir / "Apptdate", ".ntx"), dir / "Apptdate.ntx");
  EXPECT_TRUE(table::FileExists(dir / "appt", ".dbf"));
  EXPECT_FALSE(table::FileExists(dir / "appt", ".ntx"));
}

TEST(Session, AliasesAreUniqueIgnoringCase) {
  TempDir dir;
  ASSERT_TRUE(table::CreateTable(dir / "Appt.dbf", {{"A", 'C', 1, 0, 0}}).ok());
  ASSERT_TRUE(table::CreateTable(dir / "holidays.dbf", {{"B", 'C', 1, 0, 0}}).ok());
  table::Session session;
  table::WorkArea* appt = nullptr;
  // The alias is stored in upper case, and table_path is the file's real name on disk.
  ASSERT_TRUE(session.Open(dir / "appt", "appt", OpenMode::kShared, &appt).ok());
  EXPECT_EQ(appt->alias(), "APPT");
  EXPECT_EQ(appt->table_path(), dir / "Appt.dbf");
  EXPECT_FALSE(session.Open(dir / "holidays", "APPT", OpenMode::kShared).ok());
  // An empty alias takes the file name, APPT here, which is already in use; for holidays it
  // becomes HOLIDAYS.
  EXPECT_FALSE(session.Open(dir / "Appt", "", OpenMode::kShared).ok());
  ASSERT_TRUE(session.Open(dir / "holidays", "", OpenMode::kShared).ok());
  // Opening a table selects its new area.
  EXPECT_EQ(session.SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(session.Select("Appt"), appt);
  EXPECT_EQ(session.Selected(), appt);
  EXPECT_TRUE(session.Used("APPT"));
  session.Close("appt");
  EXPECT_FALSE(session.Used("appt"));
  // Closing the selected area leaves no area selected.
  EXPECT_EQ(session.Selected(), nullptr);
  EXPECT_TRUE(session.CommitAll().ok());
}

}  // namespace
}  // namespace table_test
