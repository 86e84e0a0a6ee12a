// A work area: one table file opened under an alias, with its attached NTX
// indexes, a current index order, a current record and the EOF / BOF /
// found flags of the dBASE navigation model.
//
// Thread safety: a work area belongs to one thread at a time. Open another
// work area (on the same files, if need be) for another thread; work areas
// exclude each other through the same file locks as separate processes do.
//
// Shared files: every read of the record count, a record or an index page is
// checked against what other processes may have changed in the meantime (the
// record count is re-read at end of file, index pages are dropped when the
// index's update counter moved), so no reopening is needed to see other
// copies' work.
//
// Writing: field writes go to the current record's buffer; the record is
// written to the file, and every attached index follows its key changes,
// when the record is left, committed or unlocked. In shared mode a record can
// only be written while it is locked (record lock, file lock, or the lock an
// Append leaves on the new record).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/field.h"
#include "runtime/table/status.h"

namespace table {

enum class OpenMode { kShared, kExclusive };

// Codes sent to the notification clients of a work area.
enum NotifyCode : int {
  kNotifyRecordWritten = 5,  // after a record's contents were written
  kNotifyAppended = 6,       // after a record was appended
  kNotifyGoTo = 7,           // after GoTo or Seek moved the pointer
  kNotifyBeforeMove = 8,     // before the record pointer leaves the current record
  kNotifySkipped = 9,        // after Skip
  kNotifyGoTop = 10,         // after GoTop
  kNotifyGoBottom = 11,      // after GoBottom
};

// The run-wide switch that makes every navigation (seek, skip, go top, go
// bottom) pass over records carrying the deleted flag. Off by default.
void SetHideDeleted(bool hide);
bool HideDeleted();

// Creates a table file with the given fields (offsets are computed) and, when
// a field is a memo, its empty memo file beside it (same name, ".dbt").
// Replaces nothing: fails when the table file exists.
Status CreateTable(const std::string& path, const std::vector<FieldDef>& fields);

class WorkArea {
 public:
  // Opens the table at `path` (a ".dbf" file name is resolved without regard
  // to letter case; the extension may be left out).
  static Status Open(const std::string& path, std::string_view alias, OpenMode mode,
                     std::unique_ptr<WorkArea>* out);
  ~WorkArea();  // flushes the current record, releases every lock, closes the files

  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  const std::string& alias() const;       // as given to Open, upper-cased
  const std::string& table_path() const;  // the resolved path of the .dbf file
  OpenMode mode() const;
  const std::vector<FieldDef>& fields() const;
  int FieldIndex(std::string_view name) const;  // -1 when absent; ignores case

  // --- Indexes and orders ---------------------------------------------------
  // Attaches an existing index file; its order number is the number of
  // attached indexes afterwards (1, 2, ...). The first attached index becomes
  // the current order when no order is current. Fails when the key expression
  // cannot be evaluated over this table (another table's index, say).
  Status AttachIndex(const std::string& path);
  // Builds a new index file over all records (deleted ones included) from a
  // key expression, replacing any file of that name, and attaches it. Fails
  // (kLocked) while another work area or process has that file open.
  Status CreateIndex(const std::string& path, const std::string& key_expression);
  // Rebuilds every attached index from the table; records are not touched.
  // An index that cannot be rebuilt is detached.
  Status Reindex();
  void CloseIndexes();
  int OrderCount() const;
  int Order() const;           // 0 = record-number order
  Status SetOrder(int order);  // keeps the current record
  std::string OrderKeyExpression(int order) const;
  std::string OrderFile(int order) const;
  int OrderKeySize(int order) const;
  // The current record's key in the current order ("" in record order).
  std::string CurrentKey();

  // --- Navigation -----------------------------------------------------------
  Status GoTop();
  Status GoBottom();
  Status GoTo(uint32_t recno);  // 0 or past the end: EOF, phantom record RecCount()+1
  Status Skip(int64_t n = 1);
  // Seeks `key` in the current order: a shorter key matches as a prefix, a
  // longer one is compared on the key size. Exact: on the first matching key,
  // else at EOF. soft: on the first key >= the one sought when nothing
  // matches (EOF when there is none). last: on the last matching key.
  Status Seek(std::string_view key, bool soft = false, bool last = false);
  bool Eof() const;
  bool Bof() const;
  bool Found() const;
  uint32_t RecNo() const;
  uint32_t RecCount();  // re-read from the file in shared mode
  // 1-based position of the current record in the current order (its record
  // number in record order); 0 at EOF.
  uint32_t KeyNo();

  // --- Fields of the current record ----------------------------------------
  // Raw text as stored for C, D, N, L fields; the memo text for M fields.
  std::string GetText(int field);
  std::string GetText(std::string_view name);
  std::string GetTrimmed(std::string_view name);  // trailing blanks removed
  double GetNumber(std::string_view name);        // blank numeric: 0
  bool GetLogical(std::string_view name);         // blank logical: false
  std::string GetDate(std::string_view name);     // "YYYYMMDD" or 8 blanks
  std::string MemoPointer(int field);             // the 10 stored bytes of a memo field

  // Field writes. C: padded with blanks or cut to the length. D: "YYYYMMDD",
  // or blanks / "" for the empty date. N: right-aligned with `dec`
  // decimals. L: true / false. M: the memo text; an empty text clears the
  // pointer, a changed text goes to new blocks (blocks are never reused).
  Status PutText(int field, std::string_view value);
  Status PutText(std::string_view name, std::string_view value);
  Status PutNumber(std::string_view name, double value);
  Status PutLogical(std::string_view name, bool value);
  Status PutDate(std::string_view name, std::string_view yyyymmdd);

  bool Deleted() const;
  Status Delete();  // sets the deleted flag of the current record
  Status Recall();  // clears it

  // --- Writing and locks ----------------------------------------------------
  // Appends a blank record, locks it and makes it current. On failure the
  // append error flag is set (AppendFailed) and the position is unchanged.
  Status Append();
  bool AppendFailed() const;
  // Locks the current record (or `recno`), never waiting. False when another
  // work area or process holds it, or at EOF.
  bool RLock();
  bool RLock(uint32_t recno);
  bool IsLocked(uint32_t recno) const;
  bool FLock();   // the whole-file lock
  void Unlock();  // every lock this work area holds, after flushing
  void Unlock(uint32_t recno);
  // Writes the current record and every changed page, then asks the
  // operating system to put the table, memo and index files on disk.
  Status Commit();
  // Commit without the disk flush (data reaches the operating system only).
  Status Flush();

  // Free-slot add, safe between processes: seeks `blank_prefix` in the
  // current order (with deleted records visible when `see_deleted`), locks
  // the first listed record no other copy holds and only then reads it and
  // checks that its key in the current order still begins with
  // `blank_prefix`; when another copy filled it first, goes on with the next
  // listed record. Appends when there is no free slot. On success the record
  // is current and locked; the caller writes, commits, unlocks.
  Status LockFreeSlotOrAppend(std::string_view blank_prefix, bool see_deleted = false);

  // --- Notification clients ------------------------------------------------
  using Client = std::function<void(int code)>;
  int AddClient(Client client);  // returns an id for RemoveClient
  void RemoveClient(int id);
  std::vector<int> ClientIds() const;
  void NotifyClients(int code);  // sends `code` to every client, in order
  void SuspendNotifications(bool suspended);

  // The last error of an operation that returns no Status (RLock, navigation
  // inside Skip), for diagnostics.
  const Status& last_error() const;

 private:
  struct Impl;
  explicit WorkArea(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace table
