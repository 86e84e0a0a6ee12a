// Work areas in index order: building and attaching indexes, seeks, keys
// following every edit in every index, the free-slot add, and hidden
// deleted records.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/table/ntx_index.h"
#include "runtime/table/work_area.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// The T-> qualifier is accepted because Open passes "t" as the alias. NAME's 4 bytes plus DTOS's 8
// give the 12-byte key that AttachedOrdersAreNumberedInAttachOrder checks.
const char* kByName = "T->NAME + DTOS(T->DAY)";
// Order 2 puts the day first; FromRecords rebuilds these keys as day + name.
const char* kByDay = "DTOS(DAY) + NAME";

// Each test gets its own directory with a fresh table holding a 4-byte NAME, a date DAY and a memo
// NOTE, plus two index files built from it.
class IndexArea : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        table::CreateTable(dir_ / "t.dbf",
                           {{"NAME", 'C', 4, 0, 0}, {"DAY", 'D', 8, 0, 0}, {"NOTE", 'M', 10, 0, 0}})
            .ok());
    // The exclusive area is opened without indexes so that CreateIndex builds both files. It goes
    // out of scope at the end of SetUp, before any test opens the table again.
    auto area = Open(OpenMode::kExclusive, false);
    ASSERT_TRUE(area->CreateIndex(dir_ / "byname", kByName).ok());
    ASSERT_TRUE(area->CreateIndex(dir_ / "byday", kByDay).ok());
  }
  // Hiding deleted records is a process-wide setting, so it is reset here. Otherwise a test that
  // turns it on would change what seeks and skips find in the next test.
  void TearDown() override { table::SetHideDeleted(false); }

  // Attaching byname first makes it order 1 and byday order 2. The two spellings, "BYNAME" with no
  // extension and "byday.ntx" with one, both resolve to the files SetUp built.
  std::unique_ptr<WorkArea> Open(OpenMode mode = OpenMode::kShared, bool indexes = true) {
    std::unique_ptr<WorkArea> area;
    Status s = WorkArea::Open(dir_ / "t", "t", mode, &area);
    // EXPECT rather than ASSERT, since ASSERT cannot return from a function that returns a value.
    EXPECT_TRUE(s.ok()) << s.ToString();
    if (indexes) {
      EXPECT_TRUE(area->AttachIndex(dir_ / "BYNAME").ok());
      EXPECT_TRUE(area->AttachIndex(dir_ / "byday.ntx").ok());
    }
    return area;
  }

  // Writes NAME and DAY of the current record under its lock.
  static void Write(WorkArea& area, const std::string& name, const std::string& day) {
    ASSERT_TRUE(area.RLock());
    ASSERT_TRUE(area.PutText("NAME", name).ok());
    ASSERT_TRUE(area.PutText("DAY", day).ok());
    // Flush runs while the record lock is still held, so the new values are written before another
    // area can lock the record.
    ASSERT_TRUE(area.Flush().ok());
    area.Unlock(area.RecNo());
  }

  static void Add(WorkArea& area, const std::string& name, const std::string& day) {
    ASSERT_TRUE(area.Append().ok());
    Write(area, name, day);
  }

  // Walks `order` from top to bottom.
  static Entries Walk(WorkArea& area, int order) {
    Entries entries;
    EXPECT_TRUE(area.SetOrder(order).ok());
    for (area.GoTop(); !area.Eof(); area.Skip(1)) {
      entries.emplace_back(area.CurrentKey(), area.RecNo());
    }
    return entries;
  }

  // The entries every index must hold, computed from the records.
  static Entries FromRecords(WorkArea& area, int order) {
    // Order 0 walks in record order, so every record is visited regardless of the indexes. Sorting
    // the pairs orders equal keys by record number, the same tie-break ExpectConsistent applies to
    // the walked entries.
    Entries entries;
    EXPECT_TRUE(area.SetOrder(0).ok());
    for (area.GoTop(); !area.Eof(); area.Skip(1)) {
      std::string name = area.GetText("NAME");
      std::string day = area.GetText("DAY");
      entries.emplace_back(order == 1 ? name + day : day + name, area.RecNo());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  // Every order holds exactly the records' keys, in key order, and every
  // file is a sound tree.
  static void ExpectConsistent(WorkArea& area) {
    for (int order = 1; order <= area.OrderCount(); ++order) {
      Entries walked = Walk(area, order);
      // Only keys are compared here, because the order of entries with equal keys is not checked.
      EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; }))
          << "order " << order;
      // Both sides are now sorted by key and then record number, so equal keys in any index order
      // still compare equal.
      std::sort(walked.begin(), walked.end());
      EXPECT_EQ(walked, FromRecords(area, order)) << "order " << order;
      std::unique_ptr<table::NtxIndex> ntx;
      // The order's file is opened on its own. Walk, given a visitor that does nothing, is used
      // only for its status over the whole tree.
      ASSERT_TRUE(table::NtxIndex::Open(area.OrderFile(order), false, &ntx).ok());
      EXPECT_TRUE(ntx->Walk([](const table::IndexEntry&) {}).ok()) << "order " << order;
    }
  }

  TempDir dir_;
};

TEST_F(IndexArea, AttachedOrdersAreNumberedInAttachOrder) {
  auto area = Open();
  EXPECT_EQ(area->OrderCount(), 2);
  EXPECT_EQ(area->Order(), 1);
  EXPECT_EQ(area->OrderKeyExpression(2), kByDay);
  EXPECT_EQ(area->OrderFile(1), dir_ / "byname.ntx");
  // 12 = 4 bytes of NAME + 8 of DTOS(DAY).
  EXPECT_EQ(area->OrderKeySize(1), 12);
  EXPECT_FALSE(area->SetOrder(3).ok());
  area->CloseIndexes();
  EXPECT_EQ(area->Order(), 0);
  // With no order left, Seek has no index to search and reports an invalid argument.
  EXPECT_TRUE(area->Seek("x").code() == Status::Code::kInvalidArgument);
}

TEST_F(IndexArea, SeekExactSoftAndLast) {
  auto area = Open();
  Add(*area, "bob", "20240102");
  Add(*area, "amy", "20240101");
  Add(*area, "bob", "20240101");
  Add(*area, "cid", "20240103");
  // Order 1 now holds "amy 20240101"→2, "bob 20240101"→3, "bob 20240102"→1 and "cid 20240103"→4. A
  // miss leaves RecNo at 5, one past the last record.
  ASSERT_TRUE(area->SetOrder(1).ok());
  struct Case {
    const char* key;
    bool soft, last, found, eof;
    uint32_t recno;
  } cases[] = {
      {"bob ", false, false, true, false, 3}, {"bob ", false, true, true, false, 1},
      {"bo", false, false, true, false, 3},   {"bz", false, false, false, true, 5},
      {"bz", true, false, false, false, 4},   {"zz", true, false, false, true, 5},
      {"", false, false, true, false, 2},     {"amy 20240101extra", false, false, true, false, 2},
  };
  // Sample traces: "bz" soft stops on the next key "cid", record 4. Exact "bz" goes to eof. The
  // last flag on "bob " picks record 1, the last match. The 17-byte key is cut to the 12-byte key
  // size and matches amy.
  for (const Case& c : cases) {
    ASSERT_TRUE(area->Seek(c.key, c.soft, c.last).ok());
    EXPECT_EQ(area->Found(), c.found) << c.key;
    EXPECT_EQ(area->Eof(), c.eof) << c.key;
    EXPECT_EQ(area->RecNo(), c.recno) << c.key;
  }
  ASSERT_TRUE(area->SetOrder(2).ok());
  // Order 2 begins "20240101amy ", "20240101bob ", so this prefix finds record 2 as key number 1.
  ASSERT_TRUE(area->Seek("20240101").ok());
  EXPECT_EQ(area->RecNo(), 2u);
  EXPECT_EQ(area->KeyNo(), 1u);
  // A skip clears Found even though the next key also starts with the sought prefix.
  ASSERT_TRUE(area->Skip(1).ok());
  EXPECT_FALSE(area->Found());
  EXPECT_EQ(area->RecNo(), 3u);
}

TEST_F(IndexArea, EditsKeepEveryIndexInStep) {
  auto area = Open();
  std::mt19937 random(7);
  // The literal is split because \x would otherwise also consume the hex digit 'a' that follows
  // it.
  const std::string names[] = {"ann", "bob", "", "zed",
                               "\x9a"
                               "a"};
  // The blank name and blank day give keys that are wholly or partly blank.
  const std::string days[] = {"20240101", "", "19991231", "20240229"};
  for (int i = 0; i < 30; ++i) Add(*area, names[i % 5], days[i % 4]);
  // Orders alternate so that edits happen while either index is the current one. Every tenth round
  // appends; the rest rewrite a random record from 1 to RecCount.
  for (int round = 0; round < 300; ++round) {
    ASSERT_TRUE(area->SetOrder(1 + round % 2).ok());
    ASSERT_TRUE(area->GoTo(1 + random() % area->RecCount()).ok());
    if (round % 10 == 0) {
      Add(*area, names[random() % 5], days[random() % 4]);
    } else {
      Write(*area, names[random() % 5], days[random() % 4]);
    }
  }
  ExpectConsistent(*area);
  // A second, freshly opened area checks what reached the files, not only what the editing area
  // holds.
  auto other = Open();
  ExpectConsistent(*other);
}

TEST_F(IndexArea, SkipAfterAKeyChangeGoesOnFromTheNewPlace) {
  auto area = Open();
  // Order 1 keys are "a", "b", "c", "d", each followed by a blank date.
  for (const char* name : {"a", "b", "c", "d"}) Add(*area, name, "");
  ASSERT_TRUE(area->Seek("b").ok());
  ASSERT_TRUE(area->RLock());
  ASSERT_TRUE(area->PutText("NAME", "e").ok());
  // "b" became "e", so the order is now a, c, d, e. Skip(-1) starts from the new place of "e" and
  // lands on "d", not on "a".
  ASSERT_TRUE(area->Skip(-1).ok());
  EXPECT_EQ(area->GetTrimmed("NAME"), "d");
  // The unflushed change is written by the time ExpectConsistent walks the indexes.
  area->Unlock();
  ExpectConsistent(*area);
}

TEST_F(IndexArea, AppendsAndEditsShowInAnotherAreasIndex) {
  auto writer = Open();
  auto reader = Open();
  // Seeks in order 1, the default after attaching.
  ASSERT_TRUE(reader->Seek("new").ok());
  EXPECT_FALSE(reader->Found());
  Add(*writer, "new", "20240301");
  ASSERT_TRUE(reader->Seek("new").ok());
  EXPECT_TRUE(reader->Found());
  EXPECT_EQ(reader->RecNo(), 1u);
  // The writer is still on record 1 after Add, so this rewrites the record the reader just found.
  Write(*writer, "old", "20240301");
  ASSERT_TRUE(reader->Seek("new").ok());
  EXPECT_FALSE(reader->Found());
  ASSERT_TRUE(reader->SetOrder(2).ok());
  // Order 2 key: the day followed by the 4-byte name, so "old" starts right after "20240301".
  ASSERT_TRUE(reader->Seek("20240301old").ok());
  EXPECT_TRUE(reader->Found());
}

TEST_F(IndexArea, HiddenDeletedRecordsArePassedOverBySeeks) {
  auto area = Open();
  // Records 1 a, 2 b, 3 b, 4 b, 5 c. Records 2, 4 and 5 are deleted below, leaving 3 as the only
  // visible "b".
  for (const char* name : {"a", "b", "b", "b", "c"}) Add(*area, name, "");
  for (uint32_t recno : {2u, 4u, 5u}) {
    // && stops before RLock when GoTo fails. The locks taken in the loop are released together by
    // the Unlock after it.
    ASSERT_TRUE(area->GoTo(recno).ok() && area->RLock());
    ASSERT_TRUE(area->Delete().ok());
  }
  area->Unlock();
  table::SetHideDeleted(true);
  ASSERT_TRUE(area->Seek("b").ok());
  EXPECT_TRUE(area->Found());
  EXPECT_EQ(area->RecNo(), 3u);
  ASSERT_TRUE(area->Seek("b", false, true).ok());
  EXPECT_EQ(area->RecNo(), 3u);
  ASSERT_TRUE(area->Seek("c").ok());
  EXPECT_TRUE(area->Eof());
  EXPECT_FALSE(area->Found());
  // The soft seek would stop on "c", but that record is hidden, so it falls through to eof.
  ASSERT_TRUE(area->Seek("bb", true).ok());
  EXPECT_TRUE(area->Eof());
  // Records 4 and 5 are hidden, so the bottom is record 3 and the step back skips the hidden
  // record 2.
  ASSERT_TRUE(area->GoBottom().ok());
  EXPECT_EQ(area->RecNo(), 3u);
  ASSERT_TRUE(area->Skip(-1).ok());
  EXPECT_EQ(area->RecNo(), 1u);
  // Stepping back from the first visible record sets Bof and leaves the position on record 1.
  ASSERT_TRUE(area->Skip(-1).ok());
  EXPECT_TRUE(area->Bof());
  EXPECT_EQ(area->RecNo(), 1u);
}

// --- Free-slot add -----------------------------------------------------------

class FreeSlot : public IndexArea {
 protected:
  void SetUp() override {
    IndexArea::SetUp();
    area_ = Open();
    // Blank names get a blank day, so records 2 and 4 are all-blank slots. In order 2 their keys
    // sort before the "20240101" ones.
    for (const char* name : {"a", "", "b", ""}) Add(*area_, name, name[0] ? "20240101" : "");
    ASSERT_TRUE(area_->SetOrder(2).ok());
  }
  std::unique_ptr<WorkArea> area_;
};

TEST_F(FreeSlot, ReusesTheFirstFreeSlotAndLocksIt) {
  auto other = Open();
  // Eight blanks is the DTOS width of a blank date, so this is a prefix of every free slot's
  // order-2 key.
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ").ok());
  EXPECT_EQ(area_->RecNo(), 2u);
  EXPECT_TRUE(area_->IsLocked(2));
  EXPECT_FALSE(other->RLock(2));
  Write(*area_, "c", "20240105");
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ").ok());
  EXPECT_EQ(area_->RecNo(), 4u);
  Write(*area_, "d", "20240105");
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ").ok());
  // With both slots now filled, the call appends record 5 and leaves it locked.
  EXPECT_EQ(area_->RecNo(), 5u);
  EXPECT_EQ(area_->RecCount(), 5u);
  EXPECT_TRUE(area_->IsLocked(5));
  Write(*area_, "e", "20240105");
  ExpectConsistent(*area_);
}

TEST_F(FreeSlot, PassesOverASlotAnotherAreaHolds) {
  auto other = Open();
  // The other area holding record 2 makes the free-slot add move past it to record 4.
  ASSERT_TRUE(other->RLock(2));
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ").ok());
  EXPECT_EQ(area_->RecNo(), 4u);
  ASSERT_TRUE(other->RLock(4) == false);
  ASSERT_TRUE(area_->Skip(0).ok());
  auto third = Open();
  ASSERT_TRUE(third->SetOrder(2).ok());
  // Record 2 is held by `other` and record 4 by area_, so the third area appends record 5.
  ASSERT_TRUE(third->LockFreeSlotOrAppend("        ").ok());
  EXPECT_EQ(third->RecNo(), 5u);
}

// Another copy filled the slot after this one's seek: here the index still
// lists the old blank key (the record was written with no index attached),
// so the check after the lock is what refuses it.
TEST_F(FreeSlot, RechecksTheRecordOnceLocked) {
  // With no index attached, the write changes record 2 but its order-2 key stays blank.
  auto sneaky = Open(OpenMode::kShared, false);
  ASSERT_TRUE(sneaky->GoTo(2).ok());
  Write(*sneaky, "took", "20240109");
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ").ok());
  EXPECT_EQ(area_->RecNo(), 4u);
  EXPECT_FALSE(area_->IsLocked(2));
  // Record 4 is blank; NAME reads back as four spaces, its full width.
  EXPECT_EQ(area_->GetText("NAME"), "    ");
}

TEST_F(FreeSlot, DeletedSlotsAreFoundOnlyWhenAskedFor) {
  for (uint32_t recno : {2u, 4u}) {
    ASSERT_TRUE(area_->GoTo(recno).ok() && area_->RLock());
    ASSERT_TRUE(area_->Delete().ok());
  }
  area_->Unlock();
  table::SetHideDeleted(true);
  // The true argument lets deleted slots count as free even while deleted records are hidden, so
  // record 2 is taken.
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ", true).ok());
  EXPECT_EQ(area_->RecNo(), 2u);
  area_->Unlock();
  ASSERT_TRUE(area_->LockFreeSlotOrAppend("        ").ok());
  EXPECT_EQ(area_->RecNo(), 5u);
  // The call leaves the process-wide hide setting as it found it.
  EXPECT_TRUE(table::HideDeleted());
}

TEST_F(FreeSlot, NeedsAnIndexOrder) {
  ASSERT_TRUE(area_->SetOrder(0).ok());
  // With order 0 there is no index in which to look for blank keys.
  EXPECT_EQ(area_->LockFreeSlotOrAppend("        ").code(), Status::Code::kInvalidArgument);
}

// --- Building and attaching ------------------------------------------------

TEST_F(IndexArea, ReindexRepairsIndexesThatMissedChanges) {
  auto area = Open();
  for (const char* name : {"a", "b", "c"}) Add(*area, name, "20240101");
  // The bare area has no indexes, so its edit of record 2 leaves both index files holding the old
  // key.
  auto bare = Open(OpenMode::kShared, false);
  ASSERT_TRUE(bare->GoTo(2).ok());
  Write(*bare, "zz", "20991231");
  // Both areas are closed before the exclusive open, which any other open would block.
  bare.reset();
  area.reset();
  auto exclusive = Open(OpenMode::kExclusive);
  ASSERT_TRUE(exclusive->Reindex().ok());
  EXPECT_EQ(exclusive->OrderCount(), 2);
  exclusive.reset();
  // The temporary area lives until the end of this statement, long enough for the check.
  ExpectConsistent(*Open());
}

TEST_F(IndexArea, CreateIndexOverAnAttachedFileRebuildsItInPlace) {
  auto area = Open(OpenMode::kExclusive);
  Add(*area, "a", "20240101");
  // Recreating the attached byname keeps it as order 1 with the new expression. The key size drops
  // from 12 to 4, and the order count stays 2.
  ASSERT_TRUE(area->CreateIndex(dir_ / "byname", "NAME").ok());
  EXPECT_EQ(area->OrderCount(), 2);
  EXPECT_EQ(area->OrderKeyExpression(1), "NAME");
  EXPECT_EQ(area->OrderKeySize(1), 4);
}

TEST_F(IndexArea, RebuildingAnIndexAnotherAreaHasOpenIsRefused) {
  auto user = Open();
  Add(*user, "a", "20240101");
  auto builder = Open(OpenMode::kShared, false);
  // The user area has byname attached, so the builder is refused with a lock status and attaches
  // nothing.
  Status s = builder->CreateIndex(dir_ / "byname", "NAME");
  EXPECT_TRUE(s.IsLocked()) << s.ToString();
  EXPECT_EQ(builder->OrderCount(), 0);
  ASSERT_TRUE(user->Seek("a").ok());
  EXPECT_TRUE(user->Found());
  // The refused rebuild left the user's index and its expression intact.
  EXPECT_EQ(user->OrderKeyExpression(1), kByName);
}

TEST_F(IndexArea, ExpressionsThatCannotBeEvaluatedAreRefused) {
  auto area = Open(OpenMode::kExclusive, false);
  // Sample failures: an unknown field, a foreign alias, a memo field, and an expression that ends
  // after '+'.
  for (const char* expr : {"NOPE", "OTHER->NAME", "NOTE", "NAME +"}) {
    Status s = area->CreateIndex(dir_ / "bad", expr);
    EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << expr << ": " << s.ToString();
  }
  EXPECT_EQ(area->OrderCount(), 0);
  TempDir other;
  ASSERT_TRUE(table::CreateTable(other / "o.dbf", {{"CODE", 'C', 3, 0, 0}}).ok());
  std::unique_ptr<WorkArea> foreign;
  ASSERT_TRUE(WorkArea::Open(other / "o", "o", OpenMode::kShared, &foreign).ok());
  // byname's expression cannot be evaluated for a table whose only field is CODE. The error names
  // the resolved file name, with its .ntx extension.
  Status s = foreign->AttachIndex(dir_ / "byname");
  EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << s.ToString();
  EXPECT_NE(s.ToString().find("byname.ntx"), std::string::npos) << s.ToString();
  EXPECT_EQ(foreign->OrderCount(), 0);
}

}  // namespace
}  // namespace table_test
