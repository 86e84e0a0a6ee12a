// The state of a work area, shared by the files that implement it:
// work_area.cc (opening, fields, clients), work_area_nav.cc (navigation),
// work_area_write.cc (writing, locks, append) and work_area_index.cc (orders).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/table/dbf_file.h"
#include "runtime/table/key_expr.h"
#include "runtime/table/memo_file.h"
#include "runtime/table/ntx_index.h"
#include "runtime/table/work_area.h"

namespace table {

// An attached index: its file, the open tree and the parsed key expression.
struct IndexOrder {
  std::string path;
  std::unique_ptr<NtxIndex> ntx;
  std::unique_ptr<KeyExpression> key;
};

enum class Direction { kForward, kBackward };

struct WorkArea::Impl {
  // --- Files ---
  std::string alias;
  std::string path;
  OpenMode mode = OpenMode::kShared;
  DbfFile dbf;
  MemoFile memo;
  std::vector<IndexOrder> orders;
  int order = 0;  // 0 = record order, else an index into orders plus one

  // --- Position ---
  uint32_t recno = 0;  // meaningless at EOF, where RecNo() is the count plus one
  bool eof = true;
  bool bof = false;
  bool found = false;
  std::string record;    // the current record; blanks at EOF
  std::string blank;     // a record with every field blank
  std::string original;  // the record as read from the file, kept while dirty
  bool dirty = false;
  bool appended = false;  // the current record was appended; its keys are not indexed yet
  IndexEntry entry;       // the current record's entry in the current order
  bool entry_valid = false;
  std::vector<std::string> memo_texts;  // per field: the memo read for this record
  std::vector<char> memo_loaded;
  bool show_deleted = false;   // overrides HideDeleted() inside LockFreeSlotOrAppend
  uint32_t forward_steps = 0;  // record-order steps forward in a row: a scan past kScanSteps

  // --- Locks ---
  std::vector<uint32_t> record_locks;
  bool file_locked = false;
  bool append_failed = false;

  // --- Clients ---
  std::vector<std::pair<int, Client>> clients;
  int next_client_id = 1;
  bool notifications_suspended = false;

  Status last_error;
  std::string old_key;  // scratch for index maintenance
  std::string new_key;

  bool shared() const { return mode == OpenMode::kShared; }
  const std::vector<FieldDef>& fields() const { return dbf.fields(); }
  bool Hidden() const;
  void ComputeKey(const IndexOrder& o, const std::string& rec, std::string* key) const;
  void EnsureEntry();
  IndexOrder* CurrentOrder() { return order > 0 ? &orders[order - 1] : nullptr; }

  // Navigation (work_area_nav.cc). Edge and Step give NotFound past the ends.
  Status EnsureCount(uint32_t recno);
  Status ReadCurrent(bool scanning = false);
  Status Load(uint32_t recno, bool scanning = false);
  bool Scanning() const;
  // Corruption naming the index when `e` lists a record the table lacks.
  Status EntryInTable(const IndexOrder& o, const IndexEntry& e);
  Status LoadEntry(const IndexOrder& o, const IndexEntry& e);
  void SetEof();
  Status Edge(Direction d);
  Status Step(Direction d);
  Status PassHidden(Direction d);
  Status MoveToEnd(Direction d);
  Status SkipBy(int64_t n);
  Status SeekKey(std::string_view key, bool soft, bool last);
  bool KeyMatches(std::string_view key);

  // Runs a move: tells the clients, writes the record being left, moves,
  // tells the clients where it went.
  template <typename Move>
  Status Navigate(int after_code, Move move) {
    Notify(kNotifyBeforeMove);
    Status s = FlushRecord();
    if (!s.ok()) return s;
    found = false;
    s = move();
    if (s.ok()) Notify(after_code);
    return s;
  }

  // Writing and locks (work_area_write.cc).
  Status CheckWritable() const;
  void MarkDirty();
  Status PutField(int field, std::string_view value);
  Status ReadMemo(int field, std::string* text);
  Status WriteMemo(int field, std::string_view text);
  Status FlushRecord();
  Status UpdateIndexes();
  Status IndexAppended();
  bool HoldsLock(uint32_t n) const;
  bool TakeRecordLock(uint32_t n);
  bool LockRecord(uint32_t n);
  void UnlockRecord(uint32_t n);
  void UnlockAll();
  Status AppendBlank();
  Status FindAndLockFreeSlot(std::string_view prefix);

  // Orders (work_area_index.cc).
  Status ParseKey(std::string_view text, std::string_view file,
                  std::unique_ptr<KeyExpression>* key) const;
  Status BuildOrder(IndexOrder* o);
  void DropOrder(size_t i);

  void Notify(int code);
};

}  // namespace table
