// NtxIndex over the reference index files, over files it builds itself, under
// random changes checked against a model, and over damaged files.
#include "runtime/table/ntx_index.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/table/json.h"
#include "tests/table/test_util.h"

namespace table_test {
namespace {

using table::IndexEntry;
using table::NtxIndex;
using table::SeekMode;
using table::Status;

// Opens the file through NtxIndex::Open and records a non-fatal failure if the status is not OK,
// then returns whatever Open left in the pointer. Callers that go on to use the handle first check
// it with ASSERT_TRUE.
std::unique_ptr<NtxIndex> OpenIndex(const std::string& path, bool exclusive = false) {
  std::unique_ptr<NtxIndex> index;
  Status s = NtxIndex::Open(path, exclusive, &index);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return index;
}

// Collects every entry that Walk hands to the callback, in the order Walk visits them. A failed
// walk is recorded as a non-fatal failure, and the entries gathered before the failure are still
// returned.
std::vector<IndexEntry> WalkAll(NtxIndex& index) {
  std::vector<IndexEntry> entries;
  Status s = index.Walk([&](const IndexEntry& e) { entries.push_back(e); });
  EXPECT_TRUE(s.ok()) << s.ToString();
  return entries;
}

// Reduces entries to key and record-number pairs. EXPECT_EQ can then compare and print vectors of
// standard pairs, and nothing else in IndexEntry takes part in the comparison.
std::vector<std::pair<std::string, uint32_t>> Pairs(const std::vector<IndexEntry>& entries) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const IndexEntry& e : entries) out.emplace_back(e.key, e.recno);
  return out;
}

// Little-endian 16-bit read: the byte at `at` is the low half. For example, bytes 0x06 0x00 give
// 6. The unsigned char casts keep bytes above 0x7f from sign-extending into the result.
uint32_t U16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Two little-endian halves with the low half first. For example, bytes 00 0C 00 00 give 0x0C00,
// which is 3072.
uint32_t U32(const std::string& bytes, size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

// Writes the low byte and then the high byte. Bits of `v` above the sixteenth are dropped by the
// char casts.
void PutU16(std::string* bytes, size_t at, uint32_t v) {
  (*bytes)[at] = static_cast<char>(v & 0xff);
  (*bytes)[at + 1] = static_cast<char>(v >> 8);
}

// Mirror of U32: the low 16 bits go at `at` and the high 16 bits at `at + 2`.
void PutU32(std::string* bytes, size_t at, uint32_t v) {
  PutU16(bytes, at, v & 0xffff);
  PutU16(bytes, at + 2, v >> 16);
}

// --- The reference index files ---------------------------------------------

struct IndexRef {
  // Position of the table in Expected()["tables"].
  int table;
  // Position of the index in that table's "indexes" array.
  int index;
};

// Produces one IndexRef per index of every table in the expected JSON, in table order and then
// index order. Each IndexRef becomes one instantiation of the ReferenceIndex suite.
std::vector<IndexRef> ReferenceIndexes() {
  std::vector<IndexRef> refs;
  const Json& tables = Expected()["tables"];
  for (size_t t = 0; t < tables.items.size(); ++t) {
    for (size_t i = 0; i < tables[t]["indexes"].items.size(); ++i) {
      refs.push_back({static_cast<int>(t), static_cast<int>(i)});
    }
  }
  return refs;
}

// Each test works on a copy of a reference file inside its own temporary directory, so nothing a
// test writes reaches the fixture directory.
class ReferenceIndex : public ::testing::TestWithParam<IndexRef> {
 protected:
  // The copy goes to the same file name inside dir_. The ASSERT ends the test before any test body
  // runs on a handle that failed to open.
  void SetUp() override {
    path_ = dir_ / index_json()["file"].text;
    std::filesystem::copy_file(FixtureDir() + "/" + index_json()["file"].text, path_);
    index_ = OpenIndex(path_);
    ASSERT_TRUE(index_);
  }

  // Entry of the expected JSON for this instantiation's table and index. It holds the file name,
  // the keys, the seeks and the header values.
  const Json& index_json() const {
    return Expected()["tables"][GetParam().table]["indexes"][GetParam().index];
  }

  // The JSON lists keys as [escaped key, record number] pairs in the reference walk order.
  // Unescape turns the text back into the raw key bytes.
  std::vector<IndexEntry> ExpectedKeys() const {
    std::vector<IndexEntry> keys;
    for (const Json& k : index_json()["keys"].items) {
      keys.push_back({Unescape(k[0].text), static_cast<uint32_t>(k[1].integer())});
    }
    return keys;
  }

  // Declared before index_, so index_ is destroyed first and the handle goes away before the
  // directory object does.
  TempDir dir_;
  std::string path_;
  std::unique_ptr<NtxIndex> index_;
};

TEST_P(ReferenceIndex, WalkGivesTheKeysInTheReferenceOrder) {
  // The comparison is by position, so the order of equal keys must match the reference exactly as
  // well.
  EXPECT_EQ(Pairs(WalkAll(*index_)), Pairs(ExpectedKeys()));
}

TEST_P(ReferenceIndex, NextAndPrevStepThroughEveryEntry) {
  // Next takes the previous entry itself as the position, not a cursor. Each step passes the last
  // filled slot and fills a new one. The final slot is never filled, because the loop ends on the
  // first non-OK status, so it is popped before comparing.
  std::vector<IndexEntry> forward(1);
  Status s = index_->First(&forward.back());
  while (s.ok()) {
    forward.emplace_back();
    s = index_->Next(forward[forward.size() - 2], &forward.back());
  }
  // NotFound is the only status that counts as reaching the end; any other error fails here.
  EXPECT_TRUE(s.IsNotFound()) << s.ToString();
  forward.pop_back();
  EXPECT_EQ(Pairs(forward), Pairs(ExpectedKeys()));

  std::vector<IndexEntry> backward(1);
  // Walks backward with Prev from Last. It is reversed so that it can be compared against the
  // forward reference order.
  s = index_->Last(&backward.back());
  while (s.ok()) {
    backward.emplace_back();
    s = index_->Prev(backward[backward.size() - 2], &backward.back());
  }
  backward.pop_back();
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(Pairs(backward), Pairs(ExpectedKeys()));
}

TEST_P(ReferenceIndex, SeeksLandWhereTheReferenceEngineLanded) {
  for (const Json& seek : index_json()["seeks"].items) {
    std::string key = Unescape(seek["key"].text);
    SCOPED_TRACE("seek \"" + seek["key"].text + "\" (" + seek["note"].text + ")");
    // If both "soft" and "last" are set, "soft" wins. Neither flag means an exact seek.
    SeekMode mode = seek["soft"].boolean   ? SeekMode::kSoft
                    : seek["last"].boolean ? SeekMode::kLast
                                           : SeekMode::kExact;
    IndexEntry at;
    // Starts as true, so a Seek that never writes `found` fails wherever the reference reports
    // false.
    bool found = true;
    Status s = index_->Seek(key, mode, &at, &found);
    EXPECT_EQ(found, seek["found"].boolean);
    // At end of file only the status and `found` are checked, because there is no entry to
    // compare.
    if (seek["eof"].boolean) {
      EXPECT_TRUE(s.IsNotFound()) << s.ToString();
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(at.recno, static_cast<uint32_t>(seek["recno"].integer()));
    EXPECT_EQ(at.key, Unescape(seek["key_at"].text));
  }
}

TEST_P(ReferenceIndex, PositionsCountFromOne) {
  std::vector<IndexEntry> keys = ExpectedKeys();
  uint32_t count = 0;
  ASSERT_TRUE(index_->Count(&count).ok());
  EXPECT_EQ(count, static_cast<uint32_t>(index_json()["key_count"].integer()));
  // Positions are 1-based in walk order, so the i-th expected key must report i + 1.
  for (size_t i = 0; i < keys.size(); ++i) {
    uint32_t position = 0;
    ASSERT_TRUE(index_->Position(keys[i], &position).ok());
    EXPECT_EQ(position, i + 1) << "record " << keys[i].recno;
  }
  uint32_t position = 0;
  // The first key paired with record 9999 is expected to be absent, so Position must answer
  // NotFound rather than the place of the same key.
  EXPECT_TRUE(index_->Position({keys[0].key, 9999}, &position).IsNotFound());
}

TEST_P(ReferenceIndex, HeaderReadsAsTheReferenceEngineReadIt) {
  const Json& h = index_json()["header"];
  const table::NtxHeader& header = index_->header();
  EXPECT_EQ(header.signature, h["signature"].integer());
  EXPECT_EQ(header.update_counter, h["version_counter"].integer());
  EXPECT_EQ(header.root, static_cast<uint32_t>(h["root_page_offset"].integer()));
  EXPECT_EQ(header.free_page, static_cast<uint32_t>(h["free_page_offset"].integer()));
  EXPECT_EQ(header.item_size, h["item_size"].integer());
  EXPECT_EQ(index_->key_size(), h["key_size"].integer());
  EXPECT_EQ(header.max_keys, h["max_keys_per_page"].integer());
  EXPECT_EQ(header.half_page, h["half_page"].integer());
  EXPECT_EQ(index_->key_expression(), h["key_expr"].text);
}

// Slots of every page of a file: a permutation of the item places, in order
// from the end of the slot array.
void ExpectReferencePageLayout(const std::string& bytes, int max_keys, int item_size) {
  // Pages are 1024 bytes, and the first 1024 bytes are the header. Each page holds a 16-bit key
  // count at offset 0, followed by max_keys + 1 slot offsets. Sorted, the slots must equal the
  // item places packed right after the slot array. For example, with max_keys 4 and item_size 16,
  // the slot array ends at 2 + 2 * 5 = 12, so the items sit at 12, 28, 44, 60 and 76.
  for (size_t page = 1024; page < bytes.size(); page += 1024) {
    std::vector<uint32_t> slots;
    for (int i = 0; i <= max_keys; ++i) slots.push_back(U16(bytes, page + 2 + 2 * i));
    std::sort(slots.begin(), slots.end());
    for (int i = 0; i <= max_keys; ++i) {
      ASSERT_EQ(slots[i], static_cast<uint32_t>(2 + 2 * (max_keys + 1) + i * item_size))
          << "page at " << page;
    }
  }
}

TEST_P(ReferenceIndex, BuiltFileHasTheReferenceLayout) {
  std::vector<IndexEntry> keys = ExpectedKeys();
  // Builds from the reference keys with the same expression and key size, then compares bytes
  // against the reference file. Bytes 2 to 7 are not compared; offset 4 holds the root offset that
  // ExpectPagesHalfFull reads.
  std::string built = dir_ / "built.ntx";
  int key_size = index_json()["key_size"].integer();
  ASSERT_TRUE(NtxIndex::Build(built, index_json()["key_expr"].text, key_size, keys).ok());
  std::string bytes = ReadBytes(built);
  std::string reference = ReadBytes(path_);
  const Json& h = index_json()["header"];
  EXPECT_EQ(bytes.size() % 1024, 0u);
  EXPECT_EQ(U16(bytes, 0), static_cast<uint32_t>(h["signature"].integer()));
  EXPECT_EQ(U32(bytes, 8), 0u);                                             // no free page
  EXPECT_EQ(bytes.substr(12, 10), reference.substr(12, 10));                // sizes, keys per page
  EXPECT_EQ(bytes.substr(22, 1024 - 22), reference.substr(22, 1024 - 22));  // texts, flags
  // Checking the reference file too shows the layout rule holds for files the reference engine
  // wrote, not only for this engine's own output.
  ExpectReferencePageLayout(reference, h["max_keys_per_page"].integer(), h["item_size"].integer());
  ExpectReferencePageLayout(bytes, h["max_keys_per_page"].integer(), h["item_size"].integer());

  // A built index must order equal keys by record number, whatever order the reference file kept
  // them in. So the expectation is re-sorted on key and then record number.
  std::stable_sort(keys.begin(), keys.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return std::tie(a.key, a.recno) < std::tie(b.key, b.recno);
  });
  auto index = OpenIndex(built);
  ASSERT_TRUE(index);
  EXPECT_EQ(Pairs(WalkAll(*index)), Pairs(keys));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReferenceIndex, ::testing::ValuesIn(ReferenceIndexes()),
    [](const ::testing::TestParamInfo<IndexRef>& info) {
      // Test names come from the file name up to its first dot; for example, "holidays.ntx" gives
      // "holidays".
      std::string name =
          Expected()["tables"][info.param.table]["indexes"][info.param.index]["file"].text;
      return name.substr(0, name.find('.'));
    });

TEST(NtxIndexReadOnly, ServesLookupsAndRefusesChanges) {
  TempDir dir;
  std::string path = dir / "holidays.ntx";
  std::filesystem::copy_file(FixtureDir() + "/holidays.ntx", path);
  // Leaves only the owner-read bit. If access still grants write, as it can for a privileged user,
  // the refusal cannot be tested, so the test is skipped.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who may write anyway";
  auto index = OpenIndex(path);
  ASSERT_TRUE(index);
  IndexEntry e;
  bool found = false;
  // Record 8 holds this key in the fixture, so a successful lookup shows the read-only open serves
  // reads.
  ASSERT_TRUE(index->Seek("20241226", SeekMode::kExact, &e, &found).ok());
  EXPECT_EQ(e.recno, 8u);
  // The insert must fail with an I/O error, and the file must still match the fixture byte for
  // byte.
  Status s = index->Insert({"20250101", 49});
  EXPECT_TRUE(s.IsIOError()) << s.ToString();
  EXPECT_EQ(ReadBytes(path), ReadBytes(FixtureDir() + "/holidays.ntx"));
}

// --- Files this engine builds ------------------------------------------------

// Reads the tree from the file's bytes: every page but the root holds at
// least half a page of keys. Returns the number of keys.
uint32_t ExpectPagesHalfFull(const std::string& bytes, uint32_t page, bool root = true) {
  // The maximum keys per page is read from header offset 18, and each page's key count from the
  // page's offset 0. Integer division sets the floor: a maximum of 30 requires at least 15 keys on
  // every page but the root.
  uint32_t max_keys = U16(bytes, 18);
  uint32_t count = U16(bytes, page);
  EXPECT_LE(count, max_keys) << "page at " << page;
  if (!root) {
    EXPECT_GE(count, max_keys / 2) << "page at " << page;
  }
  uint32_t total = count;
  // Visits count + 1 slots, because the last slot carries only the rightmost child. Each item's
  // first four bytes give a child page offset, or 0 if there is none. The total adds keys from
  // branch pages as well as leaves, so it equals the number of entries only when branch keys are
  // entries too.
  for (uint32_t i = 0; i <= count; ++i) {
    uint32_t child = U32(bytes, page + U16(bytes, page + 2 + 2 * i));
    if (child != 0) total += ExpectPagesHalfFull(bytes, child, false);
  }
  return total;
}

uint32_t ExpectPagesHalfFull(const std::string& path) {
  std::string bytes = ReadBytes(path);
  // Starts the recursion at the root offset stored at header offset 4.
  return ExpectPagesHalfFull(bytes, U32(bytes, 4));
}

std::string Key(uint32_t n, int key_size) {
  std::string key = std::to_string(n);
  // Zero-pads the decimal digits to key_size, and keeps only the first key_size characters if
  // there are more. For example, Key(42, 5) gives "00042" and Key(123456, 3) gives "123".
  // Equal-width zero padding makes byte order match numeric order when n has at most key_size
  // digits.
  key.insert(0, std::max<int>(0, key_size - static_cast<int>(key.size())), '0');
  return key.substr(0, key_size);
}

TEST(NtxIndexBuild, EveryPageButTheRootIsAtLeastHalfFull) {
  TempDir dir;
  for (uint32_t n : {0u, 1u, 30u, 31u, 32u, 991u, 992u, 5000u, 40000u}) {
    SCOPED_TRACE(std::to_string(n) + " entries");
    std::vector<IndexEntry> entries;
    // 7919 is prime and divides none of the chosen counts, so i * 7919 % n runs through every
    // number below n once, in scrambled order. The walk must then give Key(0) through Key(n - 1)
    // in order. When n is 0, the loop body never runs, so there is no modulo by zero.
    for (uint32_t i = 0; i < n; ++i) entries.push_back({Key(i * 7919 % n, 21), i + 1});
    std::string path = dir / "n.ntx";
    ASSERT_TRUE(NtxIndex::Build(path, "KEY", 21, entries).ok());
    EXPECT_EQ(ExpectPagesHalfFull(path), n);
    auto index = OpenIndex(path);
    ASSERT_TRUE(index);
    std::vector<IndexEntry> walked = WalkAll(*index);
    ASSERT_EQ(walked.size(), n);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(walked[i].key, Key(i, 21));
  }
}

TEST(NtxIndexBuild, EqualKeysKeepRecordNumberOrder) {
  TempDir dir;
  std::vector<IndexEntry> entries;
  // Record numbers go in from 100 down to 1. Even records get "even" and odd records get "odd ",
  // and "even" sorts before "odd ". The walk must give 2, 4, …, 100 and then 1, 3, …, 99, which is
  // ascending record order inside each run of equal keys.
  for (uint32_t r = 100; r >= 1; --r) entries.push_back({r % 2 ? "odd " : "even", r});
  ASSERT_TRUE(NtxIndex::Build(dir / "dup.ntx", "KEY", 4, entries).ok());
  auto index = OpenIndex(dir / "dup.ntx");
  std::vector<IndexEntry> walked = WalkAll(*index);
  ASSERT_EQ(walked.size(), 100u);
  for (uint32_t i = 0; i < 50; ++i) {
    EXPECT_EQ(walked[i].recno, 2 * i + 2);
    EXPECT_EQ(walked[50 + i].recno, 2 * i + 1);
  }
}

// Keys longer than the sort codes cover differ only in their last bytes.
TEST(NtxIndexBuild, LongKeysSortOnEveryByte) {
  TempDir dir;
  std::mt19937 rng(11);
  std::vector<IndexEntry> entries;
  for (uint32_t r = 1; r <= 3000; ++r) {
    std::string key(60, 'k');
    // Only byte 1 and byte 59 vary. std::string compares chars as unsigned char, so a key with
    // 0xf0 at byte 1 sorts after one with a space there. Record numbers run from 3000 down to 1,
    // so the build cannot rely on input order.
    key[59] = static_cast<char>('a' + rng() % 26);
    key[1] = static_cast<char>(rng() % 2 ? '\xf0' : ' ');
    entries.push_back({key, 3001 - r});
  }
  ASSERT_TRUE(NtxIndex::Build(dir / "long.ntx", "KEY", 60, entries).ok());
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return std::tie(a.key, a.recno) < std::tie(b.key, b.recno);
  });
  auto index = OpenIndex(dir / "long.ntx");
  EXPECT_EQ(Pairs(WalkAll(*index)), Pairs(entries));
}

TEST(NtxIndexBuild, RefusesKeysOfTheWrongLength) {
  TempDir dir;
  // The second key is one byte short. The message must name record 2, and no file may be left
  // behind.
  Status s = NtxIndex::Build(dir / "bad.ntx", "KEY", 4, {{"abcd", 1}, {"abc", 2}});
  EXPECT_EQ(s.code(), Status::Code::kInvalidArgument);
  EXPECT_NE(s.message().find("record 2"), std::string::npos) << s.ToString();
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.ntx"));
  // A key size of 251 is refused, and so is an empty key expression.
  EXPECT_EQ(NtxIndex::Build(dir / "bad.ntx", "KEY", 251, {}).code(),
            Status::Code::kInvalidArgument);
  EXPECT_EQ(NtxIndex::Build(dir / "bad.ntx", "", 4, {}).code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(NtxIndex::Build(dir / "bad.ntx", "KEY", 4, "abcdefg", {1, 2}).code(),
            Status::Code::kInvalidArgument);
}

TEST(NtxIndexBuild, EmptyIndexTakesEntries) {
  TempDir dir;
  ASSERT_TRUE(NtxIndex::Build(dir / "e.ntx", "KEY", 8, {}).ok());
  auto index = OpenIndex(dir / "e.ntx");
  IndexEntry e;
  // `found` and `count` start at values the calls must overwrite, so a call that leaves them
  // untouched fails the checks below.
  bool found = true;
  uint32_t count = 1;
  EXPECT_TRUE(index->First(&e).IsNotFound());
  EXPECT_TRUE(index->Last(&e).IsNotFound());
  EXPECT_TRUE(index->Seek("", SeekMode::kSoft, &e, &found).IsNotFound());
  EXPECT_FALSE(found);
  ASSERT_TRUE(index->Count(&count).ok());
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(index->Insert({"20240101", 1}).ok());
  // The four-byte key is shorter than the key size, and an exact seek still finds "20240101". An
  // exact seek therefore matches on the given bytes only.
  ASSERT_TRUE(index->Seek("2024", SeekMode::kExact, &e, &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(e.recno, 1u);
}

// --- Random changes against a model ----------------------------------------

struct RandomCase {
  // Seed for the mt19937 that drives every random choice in the case.
  uint32_t seed;
  // Length of every key in the case.
  int key_size;
  int distinct_keys;  // few distinct keys give long runs of equal keys
  // Number of rounds of 400 operations each; the model is checked after every round.
  int batches;
};

class RandomChanges : public ::testing::TestWithParam<RandomCase> {};

// The key of model entry `n`: a number among `distinct` values, padded.
std::string ModelKey(std::mt19937* rng, const RandomCase& c) {
  // Draws n below distinct_keys. The digits are cut to at most 9 characters, then padded to
  // key_size with a space, or with byte 0xE9 when n is a multiple of 3. For example, n = 6 with
  // key_size 12 gives "000000006" followed by three 0xE9 bytes. When key_size is below 9, the
  // resize does nothing.
  uint32_t n = std::uniform_int_distribution<uint32_t>(0, c.distinct_keys - 1)(*rng);
  std::string key = Key(n, std::min(c.key_size, 9));
  key.resize(c.key_size, n % 3 ? ' ' : '\xe9');
  return key;
}

void ExpectMatchesModel(NtxIndex& index,
                        const std::multiset<std::pair<std::string, uint32_t>>& model,
                        std::mt19937* rng) {
  // The multiset comparison ignores the order of equal pairs, which the model does not fix. Count
  // must agree with the model's size.
  std::vector<IndexEntry> walked = WalkAll(index);
  std::multiset<std::pair<std::string, uint32_t>> got;
  for (const IndexEntry& e : walked) got.emplace(e.key, e.recno);
  ASSERT_EQ(got, model);
  uint32_t count = 0;
  ASSERT_TRUE(index.Count(&count).ok());
  EXPECT_EQ(count, model.size());
  if (walked.empty()) return;
  for (int probe = 0; probe < 20; ++probe) {
    size_t i = std::uniform_int_distribution<size_t>(0, walked.size() - 1)(*rng);
    uint32_t position = 0;
    ASSERT_TRUE(index.Position(walked[i], &position).ok());
    // Equal entries are interchangeable in the model; the position must
    // fall among them.
    EXPECT_EQ(walked[position - 1].key, walked[i].key);
    // The first three key bytes form a prefix. An exact seek must land on the first walked entry
    // whose first three bytes are not below the prefix. A kLast seek must land on the last entry
    // whose first three bytes are not above it. The probed entry carries the prefix, so both
    // entries exist.
    std::string prefix = walked[i].key.substr(0, 3);
    auto first = std::find_if(walked.begin(), walked.end(), [&](const IndexEntry& e) {
      return e.key.compare(0, prefix.size(), prefix) >= 0;
    });
    IndexEntry at;
    bool found = false;
    ASSERT_TRUE(index.Seek(prefix, SeekMode::kExact, &at, &found).ok());
    EXPECT_EQ(Pairs({at}), Pairs({*first}));
    auto last = std::find_if(walked.rbegin(), walked.rend(), [&](const IndexEntry& e) {
      return e.key.compare(0, prefix.size(), prefix) <= 0;
    });
    ASSERT_TRUE(index.Seek(prefix, SeekMode::kLast, &at, &found).ok());
    EXPECT_EQ(Pairs({at}), Pairs({*last}));
  }
}

TEST_P(RandomChanges, TreeStaysSoundAndMatchesTheModel) {
  const RandomCase& c = GetParam();
  std::mt19937 rng(c.seed);
  TempDir dir;
  std::string path = dir / "r.ntx";
  ASSERT_TRUE(NtxIndex::Build(path, "KEY", c.key_size, {}).ok());
  auto index = OpenIndex(path);
  // The model holds the expected contents. `live` holds the same pairs in a vector, so a random
  // entry can be picked by index. Record numbers are never reused.
  std::multiset<std::pair<std::string, uint32_t>> model;
  std::vector<std::pair<std::string, uint32_t>> live;
  uint32_t next_recno = 1;
  uint64_t largest_file = 0;
  size_t most_entries = 0;
  for (int batch = 0; batch < c.batches; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    // Grow in the first half of the batches, shrink to nothing in the second.
    bool growing = batch < c.batches / 2;
    for (int op = 0; op < 400; ++op) {
      // When growing, dice 0 to 5 insert, 6 to 7 remove and 8 to 9 replace. When shrinking, only 0
      // to 1 insert. An empty live set always inserts.
      int dice = std::uniform_int_distribution<int>(0, 9)(rng);
      if (live.empty() || (growing ? dice < 6 : dice < 2)) {
        std::pair<std::string, uint32_t> e{ModelKey(&rng, c), next_recno++};
        ASSERT_TRUE(index->Insert({e.first, e.second}).ok());
        model.insert(e);
        live.push_back(e);
        continue;
      }
      size_t i = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
      std::pair<std::string, uint32_t> old = live[i];
      // Erasing through find removes exactly one element of the multiset.
      model.erase(model.find(old));
      if (dice < 8) {
        ASSERT_TRUE(index->Remove({old.first, old.second}).ok());
        // Moves the last live entry into the freed slot, so removal does not shift the vector.
        live[i] = live.back();
        live.pop_back();
      } else {
        // Replace keeps the record number and gives the entry a freshly drawn key. The model gets
        // the new pair back after the old one was erased above.
        live[i].first = ModelKey(&rng, c);
        ASSERT_TRUE(index->Replace({old.first, old.second}, {live[i].first, old.second}).ok());
        model.insert(live[i]);
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMatchesModel(*index, model, &rng));
    EXPECT_EQ(ExpectPagesHalfFull(path), model.size());
    // File size and entry count are sampled only at the end of each round. The refill below is
    // measured against these peaks.
    largest_file = std::max<uint64_t>(largest_file, std::filesystem::file_size(path));
    most_entries = std::max(most_entries, model.size());
  }
  // Removes everything left, then confirms the tree is empty. Removing an entry that is absent
  // must report NotFound.
  for (const auto& e : live) ASSERT_TRUE(index->Remove({e.first, e.second}).ok());
  IndexEntry any;
  EXPECT_TRUE(index->First(&any).IsNotFound());
  EXPECT_TRUE(index->Remove({std::string(c.key_size, ' '), 1}).IsNotFound());
  // Pages of the emptied tree went to the free list and serve new entries.
  uint32_t refill = static_cast<uint32_t>(most_entries / 2);
  for (uint32_t r = 1; r <= refill; ++r) ASSERT_TRUE(index->Insert({ModelKey(&rng, c), r}).ok());
  EXPECT_EQ(WalkAll(*index).size(), refill);
  // Refilling to half the peak must not make the file larger than it ever was. New entries must
  // reuse freed pages rather than grow the file.
  EXPECT_LE(std::filesystem::file_size(path), largest_file);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomChanges,
                         ::testing::Values(RandomCase{1, 21, 50000, 10},
                                           RandomCase{2, 40, 30, 10},  // 18 keys per page
                                           RandomCase{3, 4, 7, 6},     // long runs of duplicates
                                           RandomCase{4, 120, 1000, 8}, RandomCase{5, 8, 400, 12}));

// --- Sharing between handles ---------------------------------------------

TEST(NtxIndexSharing, ChangesThroughOneHandleAreSeenThroughAnother) {
  TempDir dir;
  std::vector<IndexEntry> entries;
  // Keys are the even numbers 0 to 5998, with key Key(2i) carrying record i + 1.
  for (uint32_t i = 0; i < 3000; ++i) entries.push_back({Key(2 * i, 10), i + 1});
  ASSERT_TRUE(NtxIndex::Build(dir / "s.ntx", "KEY", 10, entries).ok());
  auto writer = OpenIndex(dir / "s.ntx");
  auto reader = OpenIndex(dir / "s.ntx");
  IndexEntry at;
  bool found = false;
  ASSERT_TRUE(reader->Seek(Key(1000, 10), SeekMode::kExact, &at, &found).ok());  // warm cache
  // Inserts the 1000 odd keys 2i + 1 for i = 0, 3, …, 2997, with record 5000 + i.
  for (uint32_t i = 0; i < 3000; i += 3)
    ASSERT_TRUE(writer->Insert({Key(2 * i + 1, 10), 5000 + i}).ok());
  // 1201 is 2 * 600 + 1 and 600 is a multiple of 3, so the key was inserted with record 5600. The
  // reader must see it despite having read pages before the change.
  ASSERT_TRUE(reader->Seek(Key(1201, 10), SeekMode::kExact, &at, &found).ok());
  EXPECT_EQ(at.recno, 5600u);
  // Key 1000 is 2 * 500, so it carries record 501.
  ASSERT_TRUE(writer->Remove({Key(1000, 10), 501}).ok());
  // 1001 was never inserted, because 500 is not a multiple of 3. With 1000 removed, a soft seek
  // lands on 1002.
  ASSERT_TRUE(reader->Seek(Key(1000, 10), SeekMode::kSoft, &at, &found).ok());
  EXPECT_FALSE(found);
  EXPECT_EQ(at.key, Key(1002, 10));
  // The reader's position vanished under it: Next goes on from the key.
  IndexEntry after;
  ASSERT_TRUE(reader->Next({Key(1000, 10), 501}, &after).ok());
  EXPECT_EQ(after.key, Key(1002, 10));
  // The reader must count 3000 built entries, plus 1000 inserts, minus 1 removal.
  EXPECT_EQ(WalkAll(*reader).size(), 3000u + 1000u - 1u);
  // The counter equals the number of changes made: 1000 inserts and one removal.
  EXPECT_EQ(writer->header().update_counter, 1001);
}

// Two processes insert into one index at once, each through its own cache:
// the index lock serialises the changes and the update counter makes each
// process drop pages the other changed.
TEST(NtxIndexSharing, ProcessesInsertingAtOnceLoseNothing) {
  TempDir dir;
  std::string path = dir / "p.ntx";
  ASSERT_TRUE(NtxIndex::Build(path, "KEY", 10, {}).ok());
  constexpr uint32_t kEach = 4000;
  std::vector<pid_t> children;
  for (uint32_t child = 0; child < 2; ++child) {
    // Each child opens its own handle after the fork, so the two processes share only the file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::unique_ptr<NtxIndex> index;
      // The children avoid gtest assertions and report only through the exit status.
      bool ok = NtxIndex::Open(path, false, &index).ok();
      for (uint32_t i = 0; ok && i < kEach; ++i) {
        // Interleaved keys, so both processes split the same pages.
        ok = index->Insert({Key(2 * i + child, 10), child * kEach + i + 1}).ok();
      }
      // _exit skips atexit handlers and static destructors, so the child's copy of the test runner
      // does not run its own teardown.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Both children must exit normally with status 0, meaning every Open and Insert succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto index = OpenIndex(path);
  std::vector<IndexEntry> walked = WalkAll(*index);
  ASSERT_EQ(walked.size(), 2 * kEach);
  for (uint32_t i = 0; i < 2 * kEach; ++i) {
    EXPECT_EQ(walked[i].key, Key(i, 10));
    // Even positions came from child 0 and odd positions from child 1. For example, position 5 is
    // child 1's i = 2, whose record is kEach + 3, which matches (5 % 2) * kEach + 5 / 2 + 1.
    EXPECT_EQ(walked[i].recno, (i % 2) * kEach + i / 2 + 1);
  }
  // The counter must show all 8000 inserts from both processes.
  EXPECT_EQ(index->header().update_counter, 2 * kEach);
}

// --- Damaged files ---------------------------------------------------------

struct Damage {
  // Test name for this damage case.
  const char* name;
  // Edits the fixture's bytes in place before they are written out.
  void (*apply)(std::string* bytes);
};

// Apptuser.ntx: root page at 3072 over eight leaves, the first at 5120.
const Damage kDamages[] = {
    {"truncated_header", [](std::string* b) { b->resize(600); }},
    {"truncated_tree", [](std::string* b) { b->resize(5000); }},
    {"garbage_header", [](std::string* b) { std::fill(b->begin(), b->begin() + 24, '\x5a'); }},
    {"bad_signature", [](std::string* b) { PutU16(b, 0, 7); }},
    {"key_size_of_another_index", [](std::string* b) { PutU16(b, 14, 16); }},
    {"root_off_the_page_grid", [](std::string* b) { PutU32(b, 4, 3000); }},
    {"bad_key_count", [](std::string* b) { PutU16(b, 5120, 200); }},
    {"shared_item_offset", [](std::string* b) { PutU16(b, 5120 + 2, U16(*b, 5120 + 4)); }},
    {"item_offset_off_the_page", [](std::string* b) { PutU16(b, 5120 + 2, 1020); }},
    {"root_refers_to_itself", [](std::string* b) { PutU32(b, 3072 + U16(*b, 3072 + 2), 3072); }},
    {"leaf_turned_branch",
     [](std::string* b) {
       // Sets the child field of the items in slots 0 to 29 of the first leaf to the root offset.
       // The leaf then reads as a branch whose children lead back to the root.
       for (int i = 0; i <= 29; ++i) PutU32(b, 5120 + U16(*b, 5120 + 2 + 2 * i), 3072);
     }},
    {"child_outside_the_file",
     [](std::string* b) { PutU32(b, 3072 + U16(*b, 3072 + 2), 1 << 20); }},
    {"keys_out_of_order", [](std::string* b) { (*b)[5120 + U16(*b, 5120 + 2) + 8] = 'Z'; }},
};

class DamagedIndex : public ::testing::TestWithParam<Damage> {};

// Every operation ends with an error or a sound answer; none writes.
TEST_P(DamagedIndex, IsReportedNeverWritten) {
  TempDir dir;
  std::string path = dir / "Apptuser.ntx";
  std::string bytes = ReadBytes(FixtureDir() + "/Apptuser.ntx");
  // Only the copy written into the temporary directory is damaged; the fixture stays as it is.
  GetParam().apply(&bytes);
  WriteBytes(path, bytes);
  std::unique_ptr<NtxIndex> index;
  Status s = NtxIndex::Open(path, false, &index);
  // The damage may be caught by Open or only when the tree is read. Walk visits every page, so one
  // of the two must report Corruption, with a message naming the file.
  if (s.ok()) s = index->Walk([](const IndexEntry&) {});
  ASSERT_TRUE(s.IsCorruption()) << s.ToString();
  EXPECT_NE(s.message().find("Apptuser.ntx"), std::string::npos) << s.ToString();
  // With no handle there is nothing further to call.
  if (!index) return;
  IndexEntry e;
  bool found;
  uint32_t n;
  // The results of Seek and Count are ignored; each call only has to return.
  index->Seek("OFFICE1", SeekMode::kSoft, &e, &found);
  index->Count(&n);
  int steps = 0;
  // Next reads its position from `e` and writes the next entry into `e` too. The 1000-step cap
  // turns an endless chain into a failed expectation instead of a hang.
  for (s = index->First(&e); s.ok() && steps < 1000; ++steps) s = index->Next(e, &e);
  EXPECT_LT(steps, 1000);
  EXPECT_FALSE(index->Insert({std::string(21, 'A'), 999}).ok());
  EXPECT_FALSE(index->Remove({std::string(21, ' '), 14}).ok());
  // Every operation, including the failed Insert and Remove, must leave the file's bytes exactly
  // as written.
  EXPECT_EQ(ReadBytes(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndex, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

TEST(DamagedIndex, PageOffsetIsNamed) {
  TempDir dir;
  std::string bytes = ReadBytes(FixtureDir() + "/Apptuser.ntx");
  // Sets the first leaf's key count to 200. The message must give the page offset, the count found
  // and the page's limit.
  PutU16(&bytes, 5120, 200);
  WriteBytes(dir / "Apptuser.ntx", bytes);
  // OpenIndex expects Open to succeed here, so this damage is reported only when the leaf is read.
  auto index = OpenIndex(dir / "Apptuser.ntx");
  IndexEntry e;
  Status s = index->First(&e);
  EXPECT_EQ(s.ToString(), "Corruption: Apptuser.ntx: page at 5120 has 200 keys (at most 30)");
}

TEST(DamagedIndex, CycleThroughTwoLevelsEnds) {
  TempDir dir;
  std::vector<IndexEntry> entries;
  // 20000 eight-byte keys make a tree deep enough that the root's first child is itself a branch.
  for (uint32_t i = 0; i < 20000; ++i) entries.push_back({Key(i, 8), i + 1});
  ASSERT_TRUE(NtxIndex::Build(dir / "c.ntx", "KEY", 8, entries).ok());
  std::string bytes = ReadBytes(dir / "c.ntx");
  uint32_t root = U32(bytes, 4);
  // Follows the root's slot 0 to its first child. The assertion below checks that this child has a
  // child of its own.
  uint32_t middle = U32(bytes, root + U16(bytes, root + 2));
  ASSERT_NE(U32(bytes, middle + U16(bytes, middle + 2)), 0u);  // a branch page
  // Points every child of the middle page, count + 1 slots, back at the root. The walk then runs
  // root, middle, root, and so on.
  for (uint32_t i = 0; i <= U16(bytes, middle); ++i)
    PutU32(&bytes, middle + U16(bytes, middle + 2 + 2 * i), root);
  WriteBytes(dir / "c.ntx", bytes);
  auto index = OpenIndex(dir / "c.ntx");
  IndexEntry e;
  bool found;
  uint32_t n;
  // Every operation that descends the tree must stop with Corruption rather than loop.
  EXPECT_TRUE(index->First(&e).IsCorruption());
  EXPECT_TRUE(index->Seek(Key(5, 8), SeekMode::kExact, &e, &found).IsCorruption());
  EXPECT_TRUE(index->Count(&n).IsCorruption());
  EXPECT_TRUE(index->Walk([](const IndexEntry&) {}).IsCorruption());
}

// Random byte flips: whatever the reader meets, it answers.
TEST(DamagedIndex, RandomFlipsNeverCrashOrHang) {
  TempDir dir;
  std::string original = ReadBytes(FixtureDir() + "/Apptdate.ntx");
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = original;
    // Each round overwrites 1 to 6 bytes with random values. Every third round confines the writes
    // to the first 24 bytes.
    int flips = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int f = 0; f < flips; ++f) {
      size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng);
      if (round % 3 == 0) at %= 24;  // the header's numbers
      bytes[at] = static_cast<char>(rng());
    }
    // Each round writes a file of its own name.
    std::string path = dir / ("f" + std::to_string(round) + ".ntx");
    WriteBytes(path, bytes);
    std::unique_ptr<NtxIndex> index;
    // Only files that open are exercised further.
    if (!NtxIndex::Open(path, false, &index).ok()) continue;
    IndexEntry e;
    bool found;
    uint32_t n;
    index->Walk([](const IndexEntry&) {});
    index->Seek("2000", SeekMode::kExact, &e, &found);
    index->Count(&n);
    int steps = 0;
    // The results of the other calls are ignored. Only this Prev chain is bounded and checked, so
    // that a cycle is caught.
    for (Status s = index->Last(&e); s.ok() && steps < 1000; ++steps) s = index->Prev(e, &e);
    ASSERT_LT(steps, 1000);
    // The key is 21 bytes long. The change calls only have to return, whatever their status.
    index->Insert({"20000101ADMIN   09:00", 300});
    index->Remove({"20000101ADMIN   09:00", 300});
  }
}

}  // namespace
}  // namespace table_test
