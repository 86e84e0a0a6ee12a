/*
 * Judges a table and its indexes, or every table in a folder, and prints one line per file. For
 * each table, TableChecker opens the .dbf and, when there are memo fields, the .dbt. It reads
 * records in batches to check each deleted flag and memo pointer, then for each index walks every
 * entry and compares it with keys computed from the table. Report gathers one file's faults and
 * prints its line. Exit codes combine by taking the larger, so 2 outranks 1, which outranks 0.
 */
#include "tools/dbftool_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "runtime/table/dbf_file.h"
#include "runtime/table/file_names.h"
#include "runtime/table/key_expr.h"
#include "runtime/table/memo_file.h"
#include "runtime/table/ntx_index.h"
#include "runtime/table/record_keys.h"
#include "tools/dbftool_common.h"

namespace dbftool {

namespace {

using table::Status;

// At most this many faults are listed per file; the rest are only counted.
constexpr size_t kFaultsShown = 20;
// Records read per call; the batch buffer is this times the record size, so 100-byte records take
// 409600 bytes.
constexpr uint32_t kBatchRecords = 4096;

// The faults found in one file; prints its line and the first faults.
class Report {
 public:
  explicit Report(std::string file) : file_(std::move(file)) {}

  // Every fault is counted, but only the first kFaultsShown are kept. With 23 faults, Print lists
  // 20 and then "... and 3 more".
  void Fault(const std::string& what) {
    if (faults_.size() < kFaultsShown) faults_.push_back(what);
    ++count_;
  }
  bool sound() const { return count_ == 0; }

  // The summary appears only on a sound file; a faulty file's line shows the fault count instead.
  void Print(const std::string& summary) const {
    if (sound()) {
      std::printf("%s: %s, sound\n", file_.c_str(), summary.c_str());
      return;
    }
    std::printf("%s: %zu fault%s\n", file_.c_str(), count_, count_ == 1 ? "" : "s");
    for (const std::string& f : faults_) std::printf("  %s\n", f.c_str());
    if (count_ > faults_.size()) std::printf("  ... and %zu more\n", count_ - faults_.size());
  }

 private:
  std::string file_;
  std::vector<std::string> faults_;
  size_t count_ = 0;
};

// The worst of two exit codes.
int Worse(int a, int b) { return std::max(a, b); }

// A file that could not be checked: when the system refused it, it could
// not be opened; otherwise (damage, an index of another table) it is a fault.
int OpenFailure(const std::string& file, const Status& s) {
  // The message printed here takes the place of the file's report line.
  std::printf("%s: %s\n", file.c_str(), s.ToString().c_str());
  // IOError, NotFound and Locked give exit 2; any other status, such as corruption or an
  // unparsable expression, gives 1.
  bool refused = s.IsIOError() || s.IsNotFound() || s.IsLocked();
  return refused ? kExitNoFile : kExitFault;
}

std::string RecordName(uint32_t n) { return "record " + std::to_string(n); }

// Run opens dbf_ and memo_ and must come first; the other methods read through those open files.
// text_ is a memo buffer reused for every read.
class TableChecker {
 public:
  explicit TableChecker(std::string path) : path_(std::move(path)) {}

  // Checks the table and its indexes; adds the index files it checked to
  // *checked.
  int Run(const std::vector<std::string>& given_indexes, std::set<std::string>* checked);

 private:
  int CheckRecords();
  void CheckRecord(uint32_t recno, const char* record, Report* report);
  int CheckIndex(const std::string& ntx_path);
  void CompareEntries(const std::vector<table::IndexEntry>& entries, const std::string& keys,
                      int key_size, Report* report);

  std::string path_;
  table::DbfFile dbf_;
  table::MemoFile memo_;
  std::string text_;
};

int TableChecker::Run(const std::vector<std::string>& given_indexes,
                      std::set<std::string>* checked) {
  // A failure opening the table or its memo ends the run before any check, with the table's line
  // printed by OpenFailure.
  Status s = dbf_.Open(path_, false);
  if (s.ok() && dbf_.has_memo_fields()) {
    std::string stem = path_.substr(0, path_.find_last_of('.'));
    s = memo_.Open(table::ResolveFile(stem, ".dbt"), false);
  }
  if (!s.ok()) return OpenFailure(FileName(path_), s);
  int code = CheckRecords();
  std::vector<std::string> indexes = given_indexes;
  // With no --index given, the indexes are discovered. Each index checked is added to *checked,
  // given ones included, so CheckFolder can skip it.
  if (indexes.empty()) indexes = IndexesOf(path_, dbf_.fields());
  for (const std::string& ntx : indexes) {
    code = Worse(code, CheckIndex(ntx));
    checked->insert(ntx);
  }
  return code;
}

// A damaged memo header is recorded as a fault, but the records are still checked.
int TableChecker::CheckRecords() {
  Report report(FileName(path_));
  if (memo_.is_open()) {
    Status s = memo_.CheckHeader();
    if (!s.ok()) report.Fault(s.message());
  }
  uint32_t count = dbf_.record_count();
  std::string batch(static_cast<size_t>(kBatchRecords) * dbf_.record_size(), ' ');
  for (uint32_t first = 1; first <= count; first += kBatchRecords) {
    // The last batch is shortened: with 10000 records, the batches start at 1, 4097 and 8193,
    // holding 4096, 4096 and 1808 records. With no records the loop never runs and the table reads
    // "0 records, sound".
    uint32_t n = std::min(kBatchRecords, count - first + 1);
    Status s = dbf_.ReadRecords(first, n, batch.data());
    // A read failure abandons this report; its faults are not printed, and OpenFailure's line
    // replaces it.
    if (!s.ok()) return OpenFailure(FileName(path_), s);
    for (uint32_t i = 0; i < n; ++i) {
      CheckRecord(first + i, batch.data() + static_cast<size_t>(i) * dbf_.record_size(), &report);
    }
  }
  report.Print(std::to_string(count) + " records");
  return report.sound() ? kExitOk : kExitFault;
}

void TableChecker::CheckRecord(uint32_t recno, const char* record, Report* report) {
  // The first byte of a record must be a space or the deleted flag; anything else is shown
  // escaped.
  if (record[0] != ' ' && record[0] != table::kDeletedFlag) {
    report->Fault(RecordName(recno) + ": deleted flag is \"" + Escape({record, 1}) + "\"");
  }
  for (const table::FieldDef& f : dbf_.fields()) {
    if (f.type != 'M') continue;
    uint32_t block = 0;
    std::string_view pointer(record + f.offset, f.len);
    // A pointer that parses is followed by reading its memo block; text that does not parse
    // becomes a corruption fault quoting the escaped field bytes.
    Status s =
        table::ParseMemoPointer(pointer, &block)
            ? memo_.Read(block, recno, &text_)
            : Status::Corruption(RecordName(recno), f.name + " holds \"" + Escape(pointer) + "\"");
    if (!s.ok()) report->Fault(s.message());
  }
}

int TableChecker::CheckIndex(const std::string& ntx_path) {
  std::string expression;
  std::unique_ptr<table::KeyExpression> key;
  Status s = ReadKeyExpression(ntx_path, &expression);
  // The expression is parsed against this table's fields and alias before the index is opened, so
  // an expression naming another table fails here and counts as exit 1.
  if (s.ok()) s = table::KeyExpression::Parse(expression, dbf_.fields(), AliasOf(path_), &key);
  std::unique_ptr<table::NtxIndex> ntx;
  if (s.ok()) s = table::NtxIndex::Open(ntx_path, false, &ntx);
  if (!s.ok()) return OpenFailure(FileName(ntx_path), s);
  Report report(FileName(ntx_path) + " (" + expression + ")");
  // A key size that disagrees with the expression is a fault, and it also prevents CompareEntries
  // from running, since slicing keys by the wrong size would be meaningless.
  if (ntx->key_size() != key->key_size()) {
    report.Fault("key size " + std::to_string(ntx->key_size()) + ", the expression gives " +
                 std::to_string(key->key_size()));
  }
  std::vector<table::IndexEntry> entries;
  // All entries are collected first; a failed walk is one fault, and comparison is then skipped.
  s = ntx->Walk([&entries](const table::IndexEntry& e) { entries.push_back(e); });
  if (!s.ok()) report.Fault(s.ToString());
  std::string keys;
  // keys holds one key per record, back to back, key_size bytes each, in record order.
  Status read = table::ComputeAllKeys(dbf_, *key, &keys);
  // A failure reading the table ends this index's check at once, with the table's name on the
  // line.
  if (!read.ok()) return OpenFailure(FileName(path_), read);
  if (s.ok() && report.sound()) CompareEntries(entries, keys, key->key_size(), &report);
  report.Print(std::to_string(entries.size()) + " keys");
  return report.sound() ? kExitOk : kExitFault;
}

// Every record must be in the index exactly once, under its own key.
void TableChecker::CompareEntries(const std::vector<table::IndexEntry>& entries,
                                  const std::string& keys, int key_size, Report* report) {
  uint32_t count = dbf_.record_count();
  // seen is indexed by record number, so slot 0 is unused and there is room for count + 1
  // counters.
  std::vector<uint32_t> seen(static_cast<size_t>(count) + 1, 0);
  for (const table::IndexEntry& e : entries) {
    // Entries outside 1..count are faulted and not counted, so they do not hide a missing record.
    if (e.recno == 0 || e.recno > count) {
      report->Fault("entry \"" + Escape(e.key) + "\" for " + RecordName(e.recno) +
                    ", the table has " + std::to_string(count));
      continue;
    }
    ++seen[e.recno];
    // Record n's key starts at (n - 1) * key_size: with key_size 8, record 3 spans bytes 16 to 23.
    std::string_view expected(keys.data() + static_cast<size_t>(e.recno - 1) * key_size, key_size);
    if (e.key != expected) {
      report->Fault(RecordName(e.recno) + " is listed under \"" + Escape(e.key) +
                    "\", its key is \"" + Escape(expected) + "\"");
    }
  }
  for (uint32_t recno = 1; recno <= count; ++recno) {
    if (seen[recno] == 0) report->Fault(RecordName(recno) + " is missing");
    if (seen[recno] > 1) {
      report->Fault(RecordName(recno) + " is listed " + std::to_string(seen[recno]) + " times");
    }
  }
}

// A path that stat cannot read is not a folder, so a missing path is checked as a table.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every table in the folder with its indexes; index files that belong to
// no table are named, and unreadable ones are faults.
int CheckFolder(const std::string& folder) {
  // Ensures a trailing '/', since FilesWithExtension joins folder and name directly.
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  std::set<std::string> checked;
  int code = kExitOk;
  std::vector<std::string> tables = FilesWithExtension(prefix, ".dbf");
  if (tables.empty()) std::printf("%s: no tables\n", folder.c_str());
  // Tables run in sorted order, each with discovered indexes only, and checked collects every
  // index any of them used.
  for (const std::string& dbf : tables) code = Worse(code, TableChecker(dbf).Run({}, &checked));
  // Leftover .ntx files with a readable expression are named but leave the exit code alone; those
  // with an unreadable header count through OpenFailure.
  for (const std::string& ntx : FilesWithExtension(prefix, ".ntx")) {
    if (checked.count(ntx) != 0) continue;
    std::string expression;
    Status s = ReadKeyExpression(ntx, &expression);
    if (!s.ok()) {
      code = Worse(code, OpenFailure(FileName(ntx), s));
    } else {
      std::printf("%s (%s): belongs to no table here, not checked\n", FileName(ntx).c_str(),
                  expression.c_str());
    }
  }
  return code;
}

}  // namespace

int Check(const std::string& path, const std::vector<std::string>& indexes) {
  // For a folder, the given indexes are not passed on; each table there uses discovered indexes.
  if (IsFolder(path)) return CheckFolder(path);
  std::set<std::string> checked;
  return TableChecker(table::ResolveFile(path, ".dbf")).Run(indexes, &checked);
}

}  // namespace dbftool
