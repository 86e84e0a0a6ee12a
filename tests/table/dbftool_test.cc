// dbftool, run as a program over copies of the reference tables: dumps in
// the reference's own JSON, check's verdicts and exit codes, repair by
// reindex, seek and append.
#include <string>
#include <vector>

#include "runtime/table/work_area.h"
#include "tests/table/json.h"
#include "tests/table/test_util.h"
#include "tests/table/tool_run.h"

namespace table_test {
namespace {

class DumpJson : public ::testing::TestWithParam<int> {};

// Each output line is one record as a JSON object with exactly recno, deleted and values. Every
// reference value must match as text.
TEST_P(DumpJson, EveryRecordAsTheReferenceWritesIt) {
  const Json& table_json = Expected()["tables"][GetParam()];
  ToolRun run = Dbftool("dump " + FixtureDir() + "/" + table_json["dbf_file"].text + " --json");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines = Lines(run.output);
  const Json& records = table_json["records"];
  ASSERT_EQ(lines.size(), records.items.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    Json line = JsonParser(lines[i]).Parse();
    EXPECT_EQ(line.members.size(), 3u) << lines[i];
    EXPECT_EQ(line["recno"].number, records[i]["recno"].number);
    EXPECT_EQ(line["deleted"].boolean, records[i]["deleted"].boolean);
    const auto& values = line["values"].members;
    ASSERT_EQ(values.size(), records[i]["values"].members.size()) << lines[i];
    for (const auto& [name, value] : records[i]["values"].members) {
      EXPECT_EQ(line["values"][name].text, value.text) << "record " << i + 1 << " " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, DumpJson, ::testing::Range(0, 4));

TEST(Dbftool, DumpFollowsTheIndexOrder) {
  const Json& index = Expected()["tables"][0]["indexes"][0];
  // With --index, the dump follows that index. The second element of each reference key pair is
  // the record number expected on that line.
  ToolRun run = Dbftool("dump " + FixtureDir() + "/Appt.dbf --index " + FixtureDir() + "/" +
                        index["file"].text + " --json");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), index["keys"].items.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(JsonParser(lines[i]).Parse()["recno"].number, index["keys"][i][1].number);
  }
}

class DbftoolOnCopies : public ::testing::Test {
 protected:
  // Every test works on fresh copies of all the reference files, so damage and edits never reach
  // the fixtures.
  void SetUp() override { CopyFixtures(dir_); }
  std::string Path(const std::string& name) const { return dir_ / name; }

  // Changes record 5's user id with no index attached: both appointment
  // indexes now list it under its old key.
  void EditBehindTheIndexes() {
    std::unique_ptr<table::WorkArea> area;
    // Opened by name without indexes, with alias APPT. The indexes stay unchanged while the record
    // moves.
    ASSERT_TRUE(table::WorkArea::Open(Path("Appt"), "APPT", table::OpenMode::kShared, &area).ok());
    // In shared mode the record is locked before it is written.
    ASSERT_TRUE(area->GoTo(5).ok() && area->RLock());
    ASSERT_TRUE(area->PutText("USERID", "MOVED").ok());
    ASSERT_TRUE(area->Commit().ok());
  }

  TempDir dir_;
};

TEST_F(DbftoolOnCopies, CheckPassesSoundFilesWithALinePerFile) {
  // Checking a directory gives one line per table and per index, eight here, and exit code 0 when
  // all are sound.
  ToolRun run = Dbftool("check " + dir_.path());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const char* file : {"Appt.dbf:", "Apptuser.ntx", "Apptdate.ntx", "holidays.dbf:",
                           "holidays.ntx", "Occasion.dbf:", "occasion.ntx", "Users.dbf:"}) {
    EXPECT_TRUE(Contains(run.output, file)) << file << "\n" << run.output;
  }
  EXPECT_EQ(Lines(run.output).size(), 8u) << run.output;
}

TEST_F(DbftoolOnCopies, CheckNamesTheIndexAndRecordThatFellBehindAndReindexRepairs) {
  EditBehindTheIndexes();
  ToolRun run = Dbftool("check " + Path("Appt.dbf"));
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "Apptuser.ntx")) << run.output;
  // The stale entry still carries record 5's old key, which starts with its old user id and date.
  EXPECT_TRUE(Contains(run.output, "record 5 is listed under \"ADMIN   19950101")) << run.output;
  // With --index only the named index is checked, so Apptuser is not mentioned. Apptdate also
  // holds the user id, so it still fails.
  run = Dbftool("check " + Path("Appt.dbf") + " --index " + Path("Apptdate.ntx"));
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_FALSE(Contains(run.output, "Apptuser")) << run.output;
  // Reindex by the bare table name rebuilds both of its indexes and prints one line for each.
  run = Dbftool("reindex " + Path("Appt"));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Lines(run.output).size(), 2u) << run.output;
  run = Dbftool("check " + dir_.path());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // After the rebuild, record 5 is found under its new user id.
  run = Dbftool("seek " + Path("Appt") + " --index " + Path("Apptuser") + " MOVED");
  EXPECT_EQ(run.output, "5\n");
}

TEST_F(DbftoolOnCopies, CheckReportsDamageAndUnopenableFiles) {
  std::string memo = ReadBytes(Path("Users.dbt"));
  // Users.dbt is cut to its first 1024 bytes, so a memo block it refers to lies past the end.
  WriteBytes(Path("Users.dbt"), memo.substr(0, 1024));
  std::string holidays = ReadBytes(Path("holidays.dbf"));
  // Three bytes short leaves the last holidays record incomplete.
  WriteBytes(Path("holidays.dbf"), holidays.substr(0, holidays.size() - 3));
  ToolRun run = Dbftool("check " + dir_.path());
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "Users.dbf: ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "lies past the end of the file")) << run.output;
  EXPECT_TRUE(Contains(run.output, "holidays.dbf: Corruption")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Appt.dbf: 200 records, sound")) << run.output;
  run = Dbftool("check " + Path("Missing.dbf"));
  // A file that cannot be opened gives exit code 2, unlike faults found, which give 1.
  EXPECT_EQ(run.exit_code, 2) << run.output;
}

// Reads n bytes, at most 4, from offset `at` as a little-endian unsigned number. For example,
// bytes 00 0C give 3072.
uint32_t Load(const std::string& bytes, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// Writes the low n bytes of v little-endian. Higher bits are dropped when n is less than 4.
void Store(std::string* bytes, size_t at, size_t n, uint32_t v) {
  for (size_t i = 0; i < n; ++i) (*bytes)[at + i] = static_cast<char>(v >> (8 * i));
}

// Offset of item i of the index page at `page`, through its slot.
size_t Item(const std::string& ntx, size_t page, int i) {
  // The page starts with a 2-byte key count, followed by 2-byte slots. Each slot holds an item's
  // offset from the page start.
  return page + Load(ntx, page + 2 + 2 * i, 2);
}

struct Damage {
  const char* name;
  const char* file;
  void (*apply)(std::string* bytes);
  // Text that check's output must contain.
  const char* reported;  // part of check's fault line
  // When true, reindex clears the fault and check passes afterwards. When false, check still
  // fails.
  bool index_fault;      // reindex repairs it
};

// The reference indexes: root page at 3072 over leaves from 5120 on.
const Damage kDamages[] = {
    {"entry_past_the_table", "Apptuser.ntx",
     [](std::string* b) { Store(b, Item(*b, 5120, 0) + 4, 4, 999); },
     "Apptuser.ntx (APPT->USERID + DTOS(APPT->DATE) + APPT->TIME): 2 faults\n"
     "  entry \"                     \" for record 999, the table has 200\n"
     "  record 14 is missing\n",
     true},
    {"page_with_two_parents", "Apptdate.ntx",
     [](std::string* b) { Store(b, Item(*b, 3072, 1), 4, Load(*b, Item(*b, 3072, 0), 4)); },
     "Corruption: Apptdate.ntx: page at 5120 is reached twice", true},
    {"broken_page", "Apptuser.ntx", [](std::string* b) { Store(b, 5120, 2, 200); },
     "Corruption: Apptuser.ntx: page at 5120 has 200 keys (at most 30)", true},
    {"pointer_cycle", "Apptuser.ntx",
     [](std::string* b) {
       // Slots 0 to 30 cover the 30 keys a page may hold plus the one extra pointer. Every one of
       // them points back to the root.
       for (int i = 0; i <= 30; ++i) Store(b, Item(*b, 5120, i), 4, 3072);
     },
     "Corruption: Apptuser.ntx: page at 3072 is reached twice", true},
    {"memo_header_past_the_end", "Appt.dbt", [](std::string* b) { Store(b, 0, 4, 0x70000000); },
     "Appt.dbt: the next free block 1879048192 lies past the end of the file (118 blocks)", false},
    {"deleted_flag", "Appt.dbf",
     [](std::string* b) { (*b)[Load(*b, 8, 2) + 2 * Load(*b, 10, 2)] = 'X'; },
     "record 3: deleted flag is \"X\"", false},
};

class DbftoolOnDamage : public DbftoolOnCopies, public ::testing::WithParamInterface<Damage> {};

// check names the file and the fault; reindex repairs what lies in an index
// and leaves the records as they are.
TEST_P(DbftoolOnDamage, CheckNamesTheFaultAndReindexRepairsIndexes) {
  const Damage& d = GetParam();
  std::string bytes = ReadBytes(Path(d.file));
  d.apply(&bytes);
  WriteBytes(Path(d.file), bytes);
  ToolRun run = Dbftool("check " + Path("Appt.dbf"));
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, d.reported)) << run.output;
  // The table and memo bytes are saved before reindex, which must not change any of them.
  std::string records = ReadBytes(Path("Appt.dbf")) + ReadBytes(Path("Appt.dbt"));
  run = Dbftool("reindex " + Path("Appt"));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ReadBytes(Path("Appt.dbf")) + ReadBytes(Path("Appt.dbt")), records);
  EXPECT_EQ(Dbftool("check " + Path("Appt.dbf")).exit_code, d.index_fault ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DbftoolOnDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           // Each Damage name becomes the test name, so every name must be a valid
                           // test-name identifier.
                           return std::string(info.param.name);
                         });

TEST_F(DbftoolOnCopies, CheckOfAnotherTablesIndexNamesTheAlias) {
  ToolRun run = Dbftool("check " + Path("Appt.dbf") + " --index " + Path("holidays.ntx"));
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "holidays.ntx: ")) << run.output;
  // holidays.ntx's key refers to alias HOLIDAYS, which does not match the table being checked.
  EXPECT_TRUE(Contains(run.output, "alias HOLIDAYS is not this table's alias APPT")) << run.output;
}

TEST_F(DbftoolOnCopies, AppendKeepsTheIndexesAndRefusesBadValues) {
  // Values are given as NAME=VALUE. The new record number is printed.
  ToolRun run = Dbftool("append " + Path("Appt") +
                        " USERID=NEW DATE=20240101 TIME=10:00 'BRIEF=a b' 'COMMENTS=line 1'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "201\n");
  // The appended record is found through apptdate under its date followed by its user id, so
  // append also updated the index.
  run = Dbftool("seek " + Path("Appt") + " --index " + Path("apptdate") + " 20240101NEW");
  EXPECT_EQ(run.output, "201\n");
  EXPECT_EQ(Dbftool("check " + dir_.path()).exit_code, 0);
  // A dashed date, an unknown field, and an argument without "=" are each refused with exit code
  // 2. The dump below shows that nothing was appended.
  for (const char* bad : {"DATE=2024-01-01", "NOPE=1", "USERID"}) {
    run = Dbftool("append " + Path("Appt") + " USERID=X " + bad);
    EXPECT_EQ(run.exit_code, 2) << bad << ": " << run.output;
  }
  run = Dbftool("dump " + Path("Appt") + " --json");
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 201u);
  Json last = JsonParser(lines.back()).Parse();
  // BRIEF is stored padded with spaces to 50 characters.
  EXPECT_EQ(last["values"]["BRIEF"].text, "a b" + std::string(47, ' '));
  EXPECT_EQ(last["values"]["COMMENTS"].text, "line 1");
}

TEST(Dbftool, SeekPrintsTheRecordOrNotFound) {
  std::string table = FixtureDir() + "/holidays --index " + FixtureDir() + "/holidays ";
  struct Case {
    const char* key;
    const char* output;
    int exit_code;
  } cases[] = {
      {"20000101", "3\n", 0},
      {"20000102", "not found\n", 1},
      {"20000102 --soft", nullptr, 0},
      {"99999999 --soft", "not found\n", 1},
  };
  for (const Case& c : cases) {
    ToolRun run = Dbftool("seek " + table + c.key);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.key << ": " << run.output;
    if (c.output) {
      EXPECT_EQ(run.output, c.output) << c.key;
    }
  }
}

TEST(Dbftool, InfoHelpAndUsage) {
  ToolRun run = Dbftool("info " + FixtureDir() + "/Occasion");
  EXPECT_EQ(run.exit_code, 0);
  for (const char* fact : {"Records:       60", "Header length: 322", "Record length: 76",
                           "next free block 30", "ORIGNOTIFY N"}) {
    EXPECT_TRUE(Contains(run.output, fact)) << fact << "\n" << run.output;
  }
  EXPECT_EQ(Dbftool("--help").exit_code, 0);
  // Usage errors give exit code 2: no command, an unknown command, and --index with no file after
  // it.
  EXPECT_EQ(Dbftool("").exit_code, 2);
  EXPECT_EQ(Dbftool("frobnicate x").exit_code, 2);
  EXPECT_EQ(Dbftool("dump x --index").exit_code, 2);
}

}  // namespace
}  // namespace table_test
