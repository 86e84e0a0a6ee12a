// The reference indexes, maintained by an independent engine, read through a
// work area exactly as expected.json says: every entry in order (deleted
// records visible), and every listed seek.
#include <string>
#include <utility>
#include <vector>

#include "runtime/table/work_area.h"
#include "tests/table/json.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

struct IndexCase {
  // Position in expected.json's "tables" array.
  int table;
  // Position in that table's "indexes" array.
  int index;
};

// Gives one case for every index of every reference table.
std::vector<IndexCase> AllIndexes() {
  std::vector<IndexCase> cases;
  const Json& tables = Expected()["tables"];
  for (size_t t = 0; t < tables.items.size(); ++t) {
    for (size_t i = 0; i < tables[t]["indexes"].items.size(); ++i) {
      cases.push_back({static_cast<int>(t), static_cast<int>(i)});
    }
  }
  return cases;
}

class FixtureIndex : public ::testing::TestWithParam<IndexCase> {
 protected:
  void SetUp() override {
    // Deleted records stay visible, so the walk matches every index entry.
    table::SetHideDeleted(false);
    const Json& t = table();
    table::Status s = table::WorkArea::Open(FixtureDir() + "/" + t["dbf_file"].text,
                                            t["alias"].text, table::OpenMode::kShared, &area_);
    ASSERT_TRUE(s.ok()) << s.ToString();
    s = area_->AttachIndex(FixtureDir() + "/" + index()["file"].text);
    ASSERT_TRUE(s.ok()) << s.ToString();
    // The attached index becomes order 1, so navigation below follows it.
    ASSERT_EQ(area_->Order(), 1);
  }
  const Json& table() const { return Expected()["tables"][GetParam().table]; }
  const Json& index() const { return table()["indexes"][GetParam().index]; }

  std::vector<std::pair<std::string, uint32_t>> ExpectedKeys() const {
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (const Json& k : index()["keys"].items) {
      // Each reference key is a pair of escaped key text and record number.
      keys.emplace_back(Unescape(k[0].text), static_cast<uint32_t>(k[1].integer()));
    }
    return keys;
  }

  std::unique_ptr<table::WorkArea> area_;
};

TEST_P(FixtureIndex, HeaderFacts) {
  EXPECT_EQ(area_->OrderKeyExpression(1), index()["key_expr"].text);
  EXPECT_EQ(area_->OrderKeySize(1), index()["key_size"].integer());
}

TEST_P(FixtureIndex, WalksEveryEntryInOrderBothWays) {
  std::vector<std::pair<std::string, uint32_t>> walked;
  uint32_t position = 0;
  for (area_->GoTop(); !area_->Eof(); area_->Skip(1)) {
    walked.emplace_back(area_->CurrentKey(), area_->RecNo());
    // KeyNo counts positions in the order from 1, matching the forward walk.
    EXPECT_EQ(area_->KeyNo(), ++position);
  }
  EXPECT_EQ(walked, ExpectedKeys());
  std::vector<std::pair<std::string, uint32_t>> backwards;
  for (area_->GoBottom(); !area_->Bof(); area_->Skip(-1)) {
    backwards.emplace_back(area_->CurrentKey(), area_->RecNo());
  }
  // The backward walk, reversed, must give the same entries as the forward one.
  EXPECT_EQ(std::vector(backwards.rbegin(), backwards.rend()), ExpectedKeys());
  EXPECT_TRUE(area_->last_error().ok()) << area_->last_error().ToString();
}

TEST_P(FixtureIndex, EveryListedSeek) {
  for (const Json& seek : index()["seeks"].items) {
    std::string key = Unescape(seek["key"].text);
    SCOPED_TRACE("seek \"" + seek["key"].text + "\" (" + seek["note"].text + ")");
    ASSERT_TRUE(area_->Seek(key, seek["soft"].boolean, seek["last"].boolean).ok());
    EXPECT_EQ(area_->Found(), seek["found"].boolean);
    EXPECT_EQ(area_->Eof(), seek["eof"].boolean);
    EXPECT_EQ(area_->RecNo(), static_cast<uint32_t>(seek["recno"].integer()));
    // A null key_at means no entry is current, where CurrentKey reads as empty.
    std::string key_at = seek["key_at"].is_null() ? "" : Unescape(seek["key_at"].text);
    EXPECT_EQ(area_->CurrentKey(), key_at);
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, FixtureIndex, ::testing::ValuesIn(AllIndexes()),
                         [](const ::testing::TestParamInfo<IndexCase>& info) {
                           const Json& t = Expected()["tables"][info.param.table];
                           std::string file = t["indexes"][info.param.index]["file"].text;
                           // The test name is the index file name up to its first dot.
                           return file.substr(0, file.find('.'));
                         });

}  // namespace
}  // namespace table_test
