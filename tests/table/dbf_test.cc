// The table file: the layout of new files, header validation against
// damaged input, field definitions and the stored form of field values.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/table/work_area.h"
#include "tests/table/json.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

using table::FieldDef;
using table::OpenMode;
using table::Status;
using table::WorkArea;

// Builds the field list for CreateTable from a reference table's "fields" array: the type is the
// first character of the JSON type text, and the fifth FieldDef member is left at 0.
std::vector<FieldDef> FieldsOf(const Json& table_json) {
  std::vector<FieldDef> fields;
  for (const Json& f : table_json["fields"].items) {
    fields.push_back(
        FieldDef{f["name"].text, f["type"].text[0], f["len"].integer(), f["dec"].integer(), 0});
  }
  return fields;
}

// Opens with an empty alias, and in shared mode unless a test asks otherwise.
Status OpenArea(const std::string& path, std::unique_ptr<WorkArea>* area,
                OpenMode mode = OpenMode::kShared) {
  return WorkArea::Open(path, "", mode, area);
}

class NewTableLayout : public ::testing::TestWithParam<int> {};

// Byte for byte the reference header, apart from the date (bytes 1-3) and
// the record count (bytes 4-7), then the end mark.
TEST_P(NewTableLayout, HeaderAndMemoMatchTheReferenceFiles) {
  // Range(0, 4) runs this once for each of the four reference tables in expected.json.
  const Json& table_json = Expected()["tables"][GetParam()];
  TempDir dir;
  std::string path = dir / table_json["dbf_file"].text;
  ASSERT_TRUE(table::CreateTable(path, FieldsOf(table_json)).ok());
  std::string bytes = ReadBytes(path);
  std::string reference = table_json["dbf_header_hex"].text;
  int header_size = table_json["header_size"].integer();
  // A new table holds only its header plus one end-mark byte and no records.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(header_size) + 1);
  // Only byte 0 is compared here, as two hex characters. Bytes 1-3 hold the date and are skipped.
  EXPECT_EQ(Hex(bytes.substr(0, 1)), reference.substr(0, 2));
  // The reference's bytes 4-7 hold its own record count, so a new file is only required to hold
  // zero there.
  EXPECT_EQ(Hex(bytes.substr(4, 4)), "00000000");
  // The reference hex string has two characters per byte, so offset 16 in it is byte 8. For
  // example, header_size 98 compares 90 bytes against 180 hex characters.
  EXPECT_EQ(Hex(bytes.substr(8, header_size - 8)), reference.substr(16));
  EXPECT_EQ(bytes.back(), '\x1a');
  // Tables without memo fields have a null "memo_file" and stop here.
  if (table_json["memo_file"].is_null()) return;
  std::string memo = ReadBytes(dir / table_json["memo_file"]["file"].text);
  // A new memo file is exactly one 512-byte block.
  ASSERT_EQ(memo.size(), 512u);
  // Bytes 0-3 are the little-endian next free block, 1, which points just past the header block.
  EXPECT_EQ(Hex(memo.substr(0, 4)), "01000000");
  // Bytes 4-31 must match the reference's first 32 bytes, from hex character 8 on.
  EXPECT_EQ(Hex(memo.substr(4, 28)), table_json["memo_file"]["header_first32_hex"].text.substr(8));
  // Everything from byte 8 to the end of the block must be zero bytes.
  EXPECT_EQ(memo.find_first_not_of('\0', 8), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Reference, NewTableLayout, ::testing::Range(0, 4));

// Each record is one flag byte (a space for a live record) followed by the 4-character NAME padded
// with spaces.
TEST(DbfFile, AppendWritesRecordEndMarkAndCount) {
  TempDir dir;
  std::string path = dir / "t.dbf";
  ASSERT_TRUE(table::CreateTable(path, {{"NAME", 'C', 4, 0, 0}}).ok());
  std::unique_ptr<WorkArea> area;
  ASSERT_TRUE(OpenArea(path, &area).ok());
  for (const char* name : {"ab", "cd"}) {
    ASSERT_TRUE(area->Append().ok());
    ASSERT_TRUE(area->PutText("NAME", name).ok());
    ASSERT_TRUE(area->Commit().ok());
  }
  // The area is destroyed before the file is read back, so the bytes checked are what the closed
  // table left on disk.
  area.reset();
  std::string bytes = ReadBytes(path);
  // The record count is stored little-endian at bytes 4-7: two appends give 02 00 00 00.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x02\0\0\0", 4));
  // The two 5-byte records " ab  " and " cd  " come last, followed by the 0x1A end mark: 11 bytes
  // in all.
  EXPECT_EQ(bytes.substr(bytes.size() - 11), " ab   cd  \x1a");
}

// "APPT" without an extension names the same table as "Appt.dbf", so the second create is refused.
// Reopening as "appt" then still shows the original field A, so nothing was overwritten.
TEST(DbfFile, CreateRefusesAnExistingTableInAnyLetterCase) {
  TempDir dir;
  ASSERT_TRUE(table::CreateTable(dir / "Appt.dbf", {{"A", 'C', 1, 0, 0}}).ok());
  Status s = table::CreateTable(dir / "APPT", {{"B", 'C', 1, 0, 0}});
  EXPECT_FALSE(s.ok());
  std::unique_ptr<WorkArea> area;
  ASSERT_TRUE(OpenArea(dir / "appt", &area).ok());
  EXPECT_EQ(area->fields()[0].name, "A");
}

TEST(DbfFile, CreateRefusesBadFieldDefinitions) {
  // Each definition must be refused with kInvalidArgument: no fields, an empty name, an
  // 11-character name, a leading digit, a space, two names differing only in case, C lengths 0 and
  // 255, D not 8 long, L not 1, M not 10, N with too few places for its decimals, N of length 21,
  // and type F.
  const std::vector<std::vector<FieldDef>> cases = {
      {},
      {{"", 'C', 5, 0, 0}},
      {{"ELEVENCHARS", 'C', 5, 0, 0}},
      {{"1ST", 'C', 5, 0, 0}},
      {{"A B", 'C', 5, 0, 0}},
      {{"NAME", 'C', 5, 0, 0}, {"name", 'C', 5, 0, 0}},
      {{"NAME", 'C', 0, 0, 0}},
      {{"NAME", 'C', 255, 0, 0}},
      {{"DAY", 'D', 7, 0, 0}},
      {{"FLAG", 'L', 2, 0, 0}},
      {{"NOTE", 'M', 4, 0, 0}},
      {{"COUNT", 'N', 3, 2, 0}},
      {{"COUNT", 'N', 21, 0, 0}},
      {{"PRICE", 'F', 8, 2, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    TempDir dir;
    Status s = table::CreateTable(dir / "t.dbf", cases[i]);
    EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << "case " << i;
    // A refused definition must leave no table file behind. The case index in each message
    // identifies which entry failed.
    EXPECT_FALSE(std::filesystem::exists(dir / "t.dbf")) << "case " << i;
  }
}

// An existing .dbt of the same name blocks the create: no .dbf is made and the old memo bytes stay
// unchanged.
TEST(DbfFile, CreateLeavesNoFileWhenTheMemoFileExists) {
  TempDir dir;
  WriteBytes(dir / "t.dbt", "old memo text");
  EXPECT_FALSE(table::CreateTable(dir / "t.dbf", {{"NOTE", 'M', 10, 0, 0}}).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "t.dbf"));
  EXPECT_EQ(ReadBytes(dir / "t.dbt"), "old memo text");
}

// A damage applied to a copy of holidays.dbf (48 records of 24 bytes after
// a 98-byte header).
struct Damage {
  // Label printed with each failed expectation.
  const char* what;
  // Edits the file's bytes in place before they are written to the temp directory.
  void (*apply)(std::string* bytes);
};

// Copies v in host byte order over 4 bytes starting at offset `at`. The buffer must already be
// long enough.
void PutU32(std::string* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }
void PutU16(std::string* b, size_t at, uint16_t v) { std::memcpy(b->data() + at, &v, 2); }

// Offsets used below: count at bytes 4-7, header length at 8-9, record length at 10-11. The first
// field descriptor starts at 32, with its name at +0, type at +11 and length at +16. Setting 49
// claims one record more than the 48 the file holds.
const Damage kDamages[] = {
    {"empty file", [](std::string* b) { b->clear(); }},
    {"shorter than a header", [](std::string* b) { b->resize(20); }},
    {"last record cut short", [](std::string* b) { b->resize(b->size() - 5); }},
    {"count past the end", [](std::string* b) { PutU32(b, 4, 49); }},
    {"huge count", [](std::string* b) { PutU32(b, 4, 0xFFFFFFFF); }},
    {"garbage header",
     [](std::string* b) { std::memcpy(b->data(), "This is not a table, just text.", 32); }},
    {"version byte", [](std::string* b) { (*b)[0] = 0x30; }},
    {"header length too small", [](std::string* b) { PutU16(b, 8, 40); }},
    {"header length past the end", [](std::string* b) { PutU16(b, 8, 60000); }},
    {"record length", [](std::string* b) { PutU16(b, 10, 25); }},
    {"zero record length", [](std::string* b) { PutU16(b, 10, 0); }},
    {"field type", [](std::string* b) { (*b)[32 + 11] = '?'; }},
    {"date length", [](std::string* b) { (*b)[32 + 16] = 9; }},
    {"empty field name", [](std::string* b) { (*b)[32] = '\0'; }},
    {"unreadable field name", [](std::string* b) { (*b)[33] = '\x01'; }},
    {"no terminator", [](std::string* b) { (*b)[96] = 'X'; }},
};

// Each damage is applied to a fresh copy. Open must fail with Corruption, name the file in its
// message, and leave the output pointer empty.
TEST(DbfFile, DamagedHeadersAreCorruptionNamingTheFile) {
  for (const Damage& damage : kDamages) {
    TempDir dir;
    std::string bytes = ReadBytes(FixtureDir() + "/holidays.dbf");
    damage.apply(&bytes);
    WriteBytes(dir / "holidays.dbf", bytes);
    std::unique_ptr<WorkArea> area;
    Status s = OpenArea(dir / "holidays.dbf", &area);
    EXPECT_TRUE(s.IsCorruption()) << damage.what << ": " << s.ToString();
    EXPECT_NE(s.ToString().find("holidays.dbf"), std::string::npos) << damage.what;
    EXPECT_FALSE(area) << damage.what;
  }
}

// Extra bytes after the 48 records are accepted, whether they are repeated end marks or arbitrary
// bytes, and the count stays 48.
TEST(DbfFile, AcceptsEndMarkAndTrailingBytes) {
  for (const char* tail : {"\x1a", "\x1a\x1a\x1a", "xy"}) {
    TempDir dir;
    WriteBytes(dir / "holidays.dbf", ReadBytes(FixtureDir() + "/holidays.dbf") + tail);
    std::unique_ptr<WorkArea> area;
    ASSERT_TRUE(OpenArea(dir / "holidays.dbf", &area).ok()) << tail;
    EXPECT_EQ(area->RecCount(), 48u);
  }
}

// Only Appt.dbf is copied, without its .dbt, so opening reports NotFound and names the memo file
// it looked for.
TEST(DbfFile, MissingMemoFileIsNotFound) {
  TempDir dir;
  WriteBytes(dir / "Appt.dbf", ReadBytes(FixtureDir() + "/Appt.dbf"));
  std::unique_ptr<WorkArea> area;
  Status s = OpenArea(dir / "Appt.dbf", &area);
  EXPECT_TRUE(s.IsNotFound()) << s.ToString();
  EXPECT_NE(s.ToString().find("Appt.dbt"), std::string::npos) << s.ToString();
}

// The count is raised to 60 on disk behind an already open area. RecCount still answers 48 but
// records Corruption in last_error. Moving to record 49 fails, while record 48 is still reachable.
TEST(DbfFile, CountGrownPastTheFileIsCorruptionWhenReRead) {
  TempDir dir;
  CopyFixtures(dir);
  std::unique_ptr<WorkArea> area;
  ASSERT_TRUE(OpenArea(dir / "holidays.dbf", &area).ok());
  std::string bytes = ReadBytes(dir / "holidays.dbf");
  PutU32(&bytes, 4, 60);
  WriteBytes(dir / "holidays.dbf", bytes);
  EXPECT_EQ(area->RecCount(), 48u);
  EXPECT_TRUE(area->last_error().IsCorruption());
  EXPECT_TRUE(area->GoTo(49).IsCorruption());
  ASSERT_TRUE(area->GoTo(48).ok());
  EXPECT_EQ(area->RecNo(), 48u);
}

// --- Field values ------------------------------------------------------------

struct PutCase {
  // Field name passed to PutText.
  const char* field;
  const char* value;
  bool ok;
  // The expected GetText result after a successful put. It is null when the put must be refused.
  const char* stored;
};

// With NAME C5, DAY D8, FLAG L1, COUNT N2 and PRICE N6.2: text is padded or cut to 5, and logicals
// are stored uppercase with y taken as T. Numbers are right-aligned and rounded to their decimals,
// so -12.345 becomes "-12.35". "123" does not fit in two places and is refused.
const PutCase kPutCases[] = {
    {"NAME", "abc", true, "abc  "},
    {"NAME", "abcdefgh", true, "abcde"},
    {"NAME", "", true, "     "},
    {"DAY", "20240229", true, "20240229"},
    {"DAY", "", true, "        "},
    {"DAY", "        ", true, "        "},
    {"DAY", "2024-02-29", false, nullptr},
    {"DAY", "2024022X", false, nullptr},
    {"FLAG", "T", true, "T"},
    {"FLAG", "f", true, "F"},
    {"FLAG", "y", true, "T"},
    {"FLAG", "maybe", false, nullptr},
    {"COUNT", "7", true, " 7"},
    {"COUNT", "-1", true, "-1"},
    {"COUNT", "", true, "  "},
    {"COUNT", "123", false, nullptr},
    {"COUNT", "x1", false, nullptr},
    {"PRICE", "3.5", true, "  3.50"},
    {"PRICE", "-12.345", true, "-12.35"},
};

class FieldValues : public ::testing::Test {
 protected:
  // Each test starts from a new exclusive table with one appended blank record, so every put has a
  // current record.
  void SetUp() override {
    ASSERT_TRUE(table::CreateTable(dir_ / "t.dbf", {{"NAME", 'C', 5, 0, 0},
                                                    {"DAY", 'D', 8, 0, 0},
                                                    {"FLAG", 'L', 1, 0, 0},
                                                    {"COUNT", 'N', 2, 0, 0},
                                                    {"PRICE", 'N', 6, 2, 0}})
                    .ok());
    ASSERT_TRUE(OpenArea(dir_ / "t.dbf", &area_, OpenMode::kExclusive).ok());
    ASSERT_TRUE(area_->Append().ok());
  }
  TempDir dir_;
  std::unique_ptr<WorkArea> area_;
};

// The cases share one record, so a refused put must leave whatever the previous case of that field
// stored. For example, a refused DAY value must keep the "        " written just before it.
TEST_F(FieldValues, PutTextStoresTheFieldsForm) {
  for (const PutCase& c : kPutCases) {
    std::string before = area_->GetText(c.field);
    Status s = area_->PutText(c.field, c.value);
    EXPECT_EQ(s.ok(), c.ok) << c.field << "=" << c.value << ": " << s.ToString();
    EXPECT_EQ(area_->GetText(c.field), c.ok ? std::string(c.stored) : before)
        << c.field << "=" << c.value;
  }
}

TEST_F(FieldValues, NumbersAndLogicalsReadBack) {
  ASSERT_TRUE(area_->PutNumber("PRICE", -1.5).ok());
  ASSERT_TRUE(area_->PutLogical("FLAG", true).ok());
  // 12345.00 needs 8 characters, and PRICE has only 6.
  EXPECT_FALSE(area_->PutNumber("PRICE", 12345.0).ok());
  // Number and date puts are refused on a character field.
  EXPECT_FALSE(area_->PutNumber("NAME", 1).ok());
  EXPECT_FALSE(area_->PutDate("NAME", "20240101").ok());
  ASSERT_TRUE(area_->Commit().ok());
  ASSERT_TRUE(area_->GoTo(1).ok());
  EXPECT_EQ(area_->GetNumber("PRICE"), -1.5);
  EXPECT_EQ(area_->GetText("PRICE"), " -1.50");
  EXPECT_TRUE(area_->GetLogical("FLAG"));
  // Fields never written read back from their blank stored form: 0, eight spaces and an empty
  // trimmed text.
  EXPECT_EQ(area_->GetNumber("COUNT"), 0);
  EXPECT_EQ(area_->GetDate("DAY"), "        ");
  EXPECT_EQ(area_->GetTrimmed("NAME"), "");
}

TEST_F(FieldValues, UnknownFieldsAreRefused) {
  // Unknown fields are refused both by name and by an index past the five fields.
  EXPECT_EQ(area_->PutText("NOPE", "x").code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(area_->PutText(99, "x").code(), Status::Code::kInvalidArgument);
  // GetText on an unknown field returns an empty string and leaves the reason in last_error.
  EXPECT_EQ(area_->GetText("NOPE"), "");
  EXPECT_EQ(area_->last_error().code(), Status::Code::kInvalidArgument);
  // Field lookup ignores letter case, and indexes count from 0, so COUNT is 3.
  EXPECT_EQ(area_->FieldIndex("count"), 3);
}

}  // namespace
}  // namespace table_test
