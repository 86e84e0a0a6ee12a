// The reference tables, written by an independent engine, read exactly as
// their expected.json says: structure, every record's stored values, deleted
// flags, memo texts and pointers, and the values of N and L fields.
#include <string>

#include "runtime/table/work_area.h"
#include "tests/table/json.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

TEST(ReferenceTables, ArePresent) {
  // Fails first with the fixture directory named if the reference data is absent.
  ASSERT_FALSE(ReadBytes(FixtureDir() + "/expected.json").empty())
      << "the reference tables are missing: " << FixtureDir();
  EXPECT_EQ(Expected()["tables"].items.size(), 4u);
}

class FixtureTable : public ::testing::TestWithParam<int> {
 protected:
  const Json& table_json() const { return Expected()["tables"][GetParam()]; }

  // This uses EXPECT rather than ASSERT because the helper returns a value. Callers check the
  // pointer themselves.
  std::unique_ptr<table::WorkArea> OpenTable() {
    std::unique_ptr<table::WorkArea> area;
    table::Status s =
        table::WorkArea::Open(FixtureDir() + "/" + table_json()["dbf_file"].text,
                              table_json()["alias"].text, table::OpenMode::kShared, &area);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return area;
  }
};

TEST_P(FixtureTable, StructureMatches) {
  auto area = OpenTable();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->RecCount(), static_cast<uint32_t>(table_json()["record_count"].integer()));
  const Json& fields = table_json()["fields"];
  ASSERT_EQ(area->fields().size(), fields.items.size());
  for (size_t i = 0; i < fields.items.size(); ++i) {
    const table::FieldDef& f = area->fields()[i];
    EXPECT_EQ(f.name, fields[i]["name"].text);
    EXPECT_EQ(std::string(1, f.type), fields[i]["type"].text);
    EXPECT_EQ(f.len, fields[i]["len"].integer());
    EXPECT_EQ(f.dec, fields[i]["dec"].integer());
    EXPECT_EQ(f.offset, fields[i]["offset"].integer());
  }
}

void ExpectRecord(table::WorkArea& area, const Json& rec) {
  SCOPED_TRACE("record " + std::to_string(rec["recno"].integer()));
  EXPECT_EQ(area.RecNo(), static_cast<uint32_t>(rec["recno"].integer()));
  EXPECT_EQ(area.Deleted(), rec["deleted"].boolean);
  for (const auto& [name, value] : rec["values"].members) {
    // Stored values are compared exactly, padding included, after unescaping.
    EXPECT_EQ(area.GetText(name), Unescape(value.text)) << name;
  }
  if (rec.has("memo_ptr")) {
    for (const auto& [name, pointer] : rec["memo_ptr"].members) {
      EXPECT_EQ(area.MemoPointer(area.FieldIndex(name)), pointer.text) << name;
    }
  }
  if (rec.has("read")) {
    for (const auto& [name, value] : rec["read"].members) {
      // Optional "read" entries check decoded values: booleans through GetLogical and everything
      // else through GetNumber.
      if (value.type == Json::Type::kBool) {
        EXPECT_EQ(area.GetLogical(name), value.boolean) << name;
      } else {
        EXPECT_EQ(area.GetNumber(name), value.number) << name;
      }
    }
  }
}

TEST_P(FixtureTable, EveryRecordReadsAsExpected) {
  // Deleted records are not hidden, so Skip visits every record listed in the reference.
  table::SetHideDeleted(false);
  auto area = OpenTable();
  ASSERT_TRUE(area);
  const Json& records = table_json()["records"];
  ASSERT_TRUE(area->GoTop().ok());
  for (const Json& rec : records.items) {
    ASSERT_FALSE(area->Eof());
    ExpectRecord(*area, rec);
    ASSERT_TRUE(area->Skip(1).ok());
  }
  EXPECT_TRUE(area->Eof());
  EXPECT_TRUE(area->last_error().ok()) << area->last_error().ToString();
}

TEST_P(FixtureTable, RecordsReadTheSameByRecordNumberBackwards) {
  auto area = OpenTable();
  ASSERT_TRUE(area);
  const Json& records = table_json()["records"];
  // Visits the records from last to first by record number, so each read must not depend on the
  // one before.
  for (size_t i = records.items.size(); i-- > 0;) {
    ASSERT_TRUE(area->GoTo(static_cast<uint32_t>(records[i]["recno"].integer())).ok());
    ExpectRecord(*area, records[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, FixtureTable, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The test name is the table's "table" entry from expected.json.
                           return Expected()["tables"][info.param]["table"].text;
                         });

}  // namespace
}  // namespace table_test
