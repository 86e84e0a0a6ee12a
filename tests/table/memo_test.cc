// Memo fields: block allocation, the end mark, rewrites to new blocks, and
// damaged pointers.
#include <cstring>
#include <string>

#include "runtime/table/work_area.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

uint32_t NextFreeBlock(const std::string& dbt) {
  std::string bytes = ReadBytes(dbt);
  uint32_t next = 0;
  std::memcpy(&next, bytes.data(), 4);
  return next;
}

std::string Text(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

class Memo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        table::CreateTable(dir_ / "m.dbf", {{"ID", 'C', 4, 0, 0}, {"NOTE", 'M', 10, 0, 0}}).ok());
    Reopen();
  }
  void Reopen() {
    area_.reset();
    ASSERT_TRUE(WorkArea::Open(dir_ / "m.dbf", "m", OpenMode::kShared, &area_).ok());
  }
  void AppendMemo(const std::string& text) {
    ASSERT_TRUE(area_->Append().ok());
    ASSERT_TRUE(area_->PutText("NOTE", text).ok());
    ASSERT_TRUE(area_->Commit().ok());
    area_->Unlock();
  }
  std::string dbt() const { return dir_ / "m.dbt"; }

  TempDir dir_;
  std::unique_ptr<WorkArea> area_;
};

// A memo of n bytes takes floor((n + 512) / 512) blocks; with n = 511 the
// second end mark spills into the next block, which the next memo reuses.
TEST_F(Memo, LengthsAroundBlockBoundariesReadBack) {
  const size_t lengths[] = {1, 510, 511, 512, 1022, 1023, 1024, 3000};
  uint32_t expected_block = 1;
  for (size_t n : lengths) {
    AppendMemo(Text(n));
    EXPECT_EQ(area_->MemoPointer(1), std::string(10 - std::to_string(expected_block).size(), ' ') +
                                         std::to_string(expected_block))
        << n;
    expected_block += static_cast<uint32_t>((n + 512) / 512);
    EXPECT_EQ(NextFreeBlock(dbt()), expected_block) << n;
  }
  Reopen();
  for (size_t i = 0; i < std::size(lengths); ++i) {
    ASSERT_TRUE(area_->GoTo(static_cast<uint32_t>(i + 1)).ok());
    EXPECT_EQ(area_->GetText("NOTE"), Text(lengths[i])) << lengths[i];
  }
  EXPECT_TRUE(area_->last_error().ok());
}

TEST_F(Memo, EmptyTextLeavesTheBlankPointerAndABlankIsARealMemo) {
  AppendMemo("");
  EXPECT_EQ(area_->MemoPointer(1), "          ");
  AppendMemo(" ");
  EXPECT_EQ(area_->MemoPointer(1), "         1");
  Reopen();
  ASSERT_TRUE(area_->GoTo(2).ok());
  EXPECT_EQ(area_->GetText("NOTE"), " ");
}

TEST_F(Memo, RewritesGoToNewBlocksAndUnchangedTextStays) {
  AppendMemo(Text(600));  // blocks 1-2
  ASSERT_TRUE(area_->RLock());
  ASSERT_TRUE(area_->PutText("NOTE", Text(600)).ok());
  EXPECT_EQ(NextFreeBlock(dbt()), 3u);
  ASSERT_TRUE(area_->PutText("NOTE", "short").ok());
  EXPECT_EQ(area_->MemoPointer(1), "         3");
  ASSERT_TRUE(area_->PutText("NOTE", Text(2000)).ok());
  EXPECT_EQ(area_->MemoPointer(1), "         4");
  EXPECT_EQ(NextFreeBlock(dbt()), 8u);
  ASSERT_TRUE(area_->PutText("NOTE", "").ok());
  EXPECT_EQ(area_->MemoPointer(1), "          ");
  ASSERT_TRUE(area_->PutText("NOTE", "last").ok());
  ASSERT_TRUE(area_->Commit().ok());
  Reopen();
  ASSERT_TRUE(area_->GoTo(1).ok());
  EXPECT_EQ(area_->GetText("NOTE"), "last");
}

TEST_F(Memo, TextHoldingTheEndMarkIsRefused) {
  AppendMemo("kept");
  ASSERT_TRUE(area_->RLock());
  Status s = area_->PutText("NOTE", std::string("a\x1a"
                                                "b"));
  EXPECT_EQ(s.code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(area_->GetText("NOTE"), "kept");
}

// A writer that stopped after writing a memo but before moving the header's
// next free block leaves text past it; new memos go after that text.
TEST_F(Memo, AllocationNeverOverwritesTextPastTheNextFreeBlock) {
  AppendMemo(Text(700));
  std::string bytes = ReadBytes(dbt());
  bytes[0] = 1;
  WriteBytes(dbt(), bytes);
  AppendMemo("second");
  EXPECT_EQ(area_->MemoPointer(1), "         3");
  ASSERT_TRUE(area_->GoTo(1).ok());
  EXPECT_EQ(area_->GetText("NOTE"), Text(700));
}

// A header whose next free block lies far past the end of the file is
// damage: a memo written there would grow the file by gigabytes.
TEST_F(Memo, NextFreeBlockPastTheEndRefusesNewMemos) {
  AppendMemo("first");
  std::string bytes = ReadBytes(dbt());
  const char garbage[] = {'\x00', '\x00', '\x00', '\x70'};
  std::memcpy(bytes.data(), garbage, sizeof garbage);
  WriteBytes(dbt(), bytes);
  ASSERT_TRUE(area_->Append().ok());
  Status s = area_->PutText("NOTE", "second");
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
  EXPECT_NE(s.ToString().find("m.dbt"), std::string::npos) << s.ToString();
  EXPECT_EQ(ReadBytes(dbt()), bytes);
  ASSERT_TRUE(area_->GoTo(1).ok());
  EXPECT_EQ(area_->GetText("NOTE"), "first");
}

// A scan reads memos through a window of the file. The end mark a 511-byte
// memo spills into the next block may sit in that window when another
// copy's next memo is written over it; the scan must read the new memo.
TEST_F(Memo, ScanReadsAMemoWrittenOverASpilledEndMark) {
  for (int i = 1; i <= 8; ++i) AppendMemo("m" + std::to_string(i));
  AppendMemo(Text(511));
  std::unique_ptr<WorkArea> scanner;
  ASSERT_TRUE(WorkArea::Open(dir_ / "m.dbf", "s", OpenMode::kShared, &scanner).ok());
  ASSERT_TRUE(scanner->GoTop().ok());
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(scanner->GetText("NOTE"), "m" + std::to_string(i));
    ASSERT_TRUE(scanner->Skip(1).ok());
  }
  EXPECT_EQ(scanner->GetText("NOTE"), Text(511));
  AppendMemo("new");
  ASSERT_TRUE(scanner->Skip(1).ok());
  EXPECT_EQ(scanner->RecNo(), 10u);
  EXPECT_EQ(scanner->GetText("NOTE"), "new");
}

struct PointerDamage {
  const char* pointer;
  const char* file;   // named in the error
  const char* fault;  // part of the message
};

TEST_F(Memo, DamagedPointersAreCorruptionNamingFileAndRecord) {
  AppendMemo("text");
  area_.reset();
  const PointerDamage cases[] = {
      {"       999", "m.dbt", "record 1"},
      {"         2", "m.dbt", "record 1"},
      {"   12ab   ", "m.dbf", "record 1"},
  };
  for (const PointerDamage& c : cases) {
    std::string bytes = ReadBytes(dir_ / "m.dbf");
    size_t record = bytes.size() - 1 - 15;
    std::memcpy(bytes.data() + record + 5, c.pointer, 10);
    WriteBytes(dir_ / "m.dbf", bytes);
    Reopen();
    EXPECT_EQ(area_->GetText("NOTE"), "") << c.pointer;
    const Status& s = area_->last_error();
    EXPECT_TRUE(s.IsCorruption()) << c.pointer << ": " << s.ToString();
    EXPECT_NE(s.ToString().find(c.file), std::string::npos) << s.ToString();
    EXPECT_NE(s.ToString().find(c.fault), std::string::npos) << s.ToString();
  }
}

TEST_F(Memo, MemoWithoutEndMarkIsCorruption) {
  AppendMemo("text");
  std::string bytes = ReadBytes(dbt());
  WriteBytes(dbt(), bytes.substr(0, bytes.size() - 2));
  Reopen();
  EXPECT_EQ(area_->GetText("NOTE"), "");
  EXPECT_TRUE(area_->last_error().IsCorruption()) << area_->last_error().ToString();
}

}  // namespace
}  // namespace table_test
