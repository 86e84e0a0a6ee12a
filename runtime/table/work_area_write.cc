// Writing through a work area: the record buffer, memo fields, index
// maintenance, record and file locks, append and the free-slot add.
#include <algorithm>
#include <cstring>

#include "runtime/table/field_value.h"
#include "runtime/table/work_area_impl.h"

namespace table {

namespace {

std::string RecordName(uint32_t n) { return "record " + std::to_string(n); }

}  // namespace

Status WorkArea::Impl::CheckWritable() const {
  if (eof) return Status::InvalidArgument(alias, "no current record (end of file)");
  if (dbf.file().read_only()) return Status::IOError(dbf.file().name(), "file is read-only");
  if (shared() && !HoldsLock(recno))
    return Status::Locked(alias, RecordName(recno) + " is not locked");
  return Status::OK();
}

void WorkArea::Impl::MarkDirty() {
  if (!dirty) original = record;
  dirty = true;
  entry_valid = false;
}

Status WorkArea::Impl::PutField(int field, std::string_view value) {
  if (field < 0 || field >= static_cast<int>(fields().size())) {
    return Status::InvalidArgument(alias, "no field " + std::to_string(field + 1));
  }
  Status s = CheckWritable();
  if (!s.ok()) return s;
  const FieldDef& f = fields()[field];
  if (f.type == 'M') return WriteMemo(field, value);
  char stored[256];
  s = EncodeText(f, value, stored);
  if (!s.ok()) return s;
  MarkDirty();
  std::memcpy(record.data() + f.offset, stored, f.len);
  return Status::OK();
}

Status WorkArea::Impl::ReadMemo(int field, std::string* text) {
  const FieldDef& f = fields()[field];
  uint32_t block = 0;
  if (!ParseMemoPointer(std::string_view(record).substr(f.offset, f.len), &block)) {
    return Status::Corruption(dbf.file().name(), RecordName(recno) + ": memo pointer of " + f.name +
                                                     " is not a block number");
  }
  return Scanning() ? memo.ReadScanning(block, recno, text) : memo.Read(block, recno, text);
}

// Every write of a changed text goes to new blocks, so that copies reading
// the old pointer still read the old text whole; an unchanged text is not
// written again.
Status WorkArea::Impl::WriteMemo(int field, std::string_view text) {
  std::string& current = memo_texts[field];
  bool known = memo_loaded[field] || ReadMemo(field, &current).ok();
  if (known && current == text) {
    memo_loaded[field] = 1;
    return Status::OK();
  }
  uint32_t block = 0;
  if (!text.empty()) {
    Status s = memo.Write(text, shared(), &block);
    if (!s.ok()) return s;
  }
  MarkDirty();
  FormatMemoPointer(block, record.data() + fields()[field].offset);
  current.assign(text);
  memo_loaded[field] = 1;
  return Status::OK();
}

// Writes the record buffer and brings the indexes in step. An appended
// record enters the indexes here, with the key it was filled in with, so
// that the append and the first write cost one index change, not two.
Status WorkArea::Impl::FlushRecord() {
  if (!dirty && !appended) return Status::OK();
  bool written = dirty;
  Status s = written ? dbf.WriteRecord(recno, record.data()) : Status::OK();
  if (!s.ok()) return s;
  dirty = false;
  s = appended ? IndexAppended() : UpdateIndexes();
  appended = false;
  if (written) Notify(kNotifyRecordWritten);
  return s;
}

Status WorkArea::Impl::IndexAppended() {
  Status first_error;
  for (const IndexOrder& o : orders) {
    ComputeKey(o, record, &new_key);
    Status s = o.ntx->Insert(IndexEntry{new_key, recno});
    if (!s.ok() && first_error.ok()) first_error = s;
  }
  return first_error;
}

// Moves the record's entry in every index whose key it changed.
Status WorkArea::Impl::UpdateIndexes() {
  Status first_error;
  for (const IndexOrder& o : orders) {
    ComputeKey(o, original, &old_key);
    ComputeKey(o, record, &new_key);
    if (old_key == new_key) continue;
    IndexEntry moved{new_key, recno};
    Status s = o.ntx->Replace(IndexEntry{old_key, recno}, moved);
    if (s.IsNotFound()) s = o.ntx->Insert(moved);  // the old entry was missing: add it anew
    if (!s.ok() && first_error.ok()) first_error = s;
  }
  entry_valid = false;
  return first_error;
}

bool WorkArea::Impl::HoldsLock(uint32_t n) const {
  return file_locked ||
         std::find(record_locks.begin(), record_locks.end(), n) != record_locks.end();
}

// Takes the lock of record `n` without waiting; false when another work
// area or process holds it.
bool WorkArea::Impl::TakeRecordLock(uint32_t n) {
  if (shared() && !dbf.file().TryLock(kLockBase + n, 1, File::LockType::kWrite)) return false;
  record_locks.push_back(n);
  return true;
}

// Locks record `n` without waiting. The current record is read again once
// locked, so that what is written next starts from the file's contents.
bool WorkArea::Impl::LockRecord(uint32_t n) {
  Status s = n == 0 ? Status::NotFound(alias, "record 0") : EnsureCount(n);
  if (!s.ok()) {
    last_error = s;
    return false;
  }
  if (HoldsLock(n)) return true;
  if (!TakeRecordLock(n)) {
    last_error = Status::Locked(alias, RecordName(n) + " is locked by another user");
    return false;
  }
  if (n == recno && !eof && !dirty) {
    s = ReadCurrent();
    if (!s.ok()) last_error = s;
  }
  return true;
}

void WorkArea::Impl::UnlockRecord(uint32_t n) {
  if (n == recno && (dirty || appended)) {
    Status s = FlushRecord();
    if (!s.ok()) last_error = s;
  }
  auto it = std::find(record_locks.begin(), record_locks.end(), n);
  if (it == record_locks.end()) return;
  if (shared()) dbf.file().Unlock(kLockBase + n, 1);
  record_locks.erase(it);
}

void WorkArea::Impl::UnlockAll() {
  Status s = FlushRecord();
  if (!s.ok()) last_error = s;
  if (shared() && file_locked) dbf.file().Unlock(kFileLockOffset, kFileLockLength);
  if (shared()) {
    for (uint32_t n : record_locks) dbf.file().Unlock(kLockBase + n, 1);
  }
  record_locks.clear();
  file_locked = false;
}

Status WorkArea::Impl::AppendBlank() {
  uint32_t n = 0;
  Status s = dbf.Append(blank.data(), shared(), &n);
  append_failed = !s.ok();
  if (!s.ok()) return s;
  record_locks.push_back(n);
  recno = n;
  record = blank;
  eof = bof = found = dirty = entry_valid = false;
  appended = true;
  std::fill(memo_loaded.begin(), memo_loaded.end(), 0);
  return s;
}

// Walks the index entries under the free-slot prefix and locks the first
// record no other copy holds; only then is the record read, and it must
// still be a free slot (another copy may have filled it since the index was
// read), else the walk goes on without it. NotFound when there is no free
// slot.
Status WorkArea::Impl::FindAndLockFreeSlot(std::string_view prefix) {
  const IndexOrder& o = *CurrentOrder();
  std::string_view wanted = prefix.substr(0, std::min<size_t>(prefix.size(), o.key->key_size()));
  std::vector<uint32_t> taken;  // locked, read and found filled
  IndexEntry e;
  IndexEntry next;
  bool match = false;
  Status s = o.ntx->Seek(prefix, SeekMode::kExact, &e, &match);
  while (s.ok() && match) {
    if (std::find(taken.begin(), taken.end(), e.recno) == taken.end()) {
      bool held = HoldsLock(e.recno);
      s = EntryInTable(o, e);
      if (s.ok() && (held || TakeRecordLock(e.recno))) {
        s = Load(e.recno);
        if (s.ok() && !Hidden() && KeyMatches(prefix)) return s;
        if (!held) UnlockRecord(e.recno);
        taken.push_back(e.recno);
      }
    }
    if (s.ok()) s = o.ntx->Next(e, &next);
    std::swap(e, next);
    match = s.ok() && std::string_view(e.key).substr(0, wanted.size()) == wanted;
  }
  return s.ok() || s.IsNotFound() ? Status::NotFound(alias, "no free slot") : s;
}

// --- Public writing and locks ----------------------------------------------

Status WorkArea::Delete() {
  Status s = impl_->CheckWritable();
  if (!s.ok()) return s;
  impl_->MarkDirty();
  impl_->record[0] = kDeletedFlag;
  return Status::OK();
}

Status WorkArea::Recall() {
  Status s = impl_->CheckWritable();
  if (!s.ok()) return s;
  impl_->MarkDirty();
  impl_->record[0] = ' ';
  return Status::OK();
}

Status WorkArea::Append() {
  Impl& a = *impl_;
  a.Notify(kNotifyBeforeMove);
  Status s = a.FlushRecord();
  if (s.ok()) s = a.AppendBlank();
  a.append_failed = a.append_failed || !s.ok();
  if (s.ok()) a.Notify(kNotifyAppended);
  return s;
}

bool WorkArea::AppendFailed() const { return impl_->append_failed; }

bool WorkArea::RLock() {
  if (impl_->eof) {
    impl_->last_error = Status::InvalidArgument(impl_->alias, "no current record (end of file)");
    return false;
  }
  return impl_->LockRecord(impl_->recno);
}

bool WorkArea::RLock(uint32_t recno) { return impl_->LockRecord(recno); }
bool WorkArea::IsLocked(uint32_t recno) const { return impl_->HoldsLock(recno); }

bool WorkArea::FLock() {
  Impl& a = *impl_;
  if (a.file_locked) return true;
  if (a.shared() &&
      !a.dbf.file().TryLock(kFileLockOffset, kFileLockLength, File::LockType::kWrite)) {
    a.last_error = Status::Locked(a.alias, "the table is locked by another user");
    return false;
  }
  a.file_locked = true;
  a.record_locks.clear();  // their bytes now lie inside the file lock
  if (!a.eof && !a.dirty) {
    Status s = a.ReadCurrent();
    if (!s.ok()) a.last_error = s;
  }
  return true;
}

void WorkArea::Unlock() { impl_->UnlockAll(); }

// Under the file lock no record lock is held apart, so this only writes
// the record; the file lock stays.
void WorkArea::Unlock(uint32_t recno) { impl_->UnlockRecord(recno); }

Status WorkArea::Flush() { return impl_->FlushRecord(); }

Status WorkArea::Commit() {
  Impl& a = *impl_;
  Status s = a.FlushRecord();
  if (s.ok()) s = a.dbf.file().Sync();
  if (s.ok() && a.memo.is_open()) s = a.memo.file().Sync();
  for (IndexOrder& o : a.orders) {
    if (s.ok()) s = o.ntx->Sync();
  }
  return s;
}

Status WorkArea::LockFreeSlotOrAppend(std::string_view blank_prefix, bool see_deleted) {
  Impl& a = *impl_;
  if (a.order == 0)
    return Status::InvalidArgument(a.alias, "the free-slot add needs an index order");
  a.Notify(kNotifyBeforeMove);
  Status s = a.FlushRecord();
  if (!s.ok()) return s;
  a.show_deleted = see_deleted;
  s = a.FindAndLockFreeSlot(blank_prefix);
  a.show_deleted = false;
  a.found = false;
  if (s.ok()) {
    a.Notify(kNotifyGoTo);
    return s;
  }
  if (!s.IsNotFound()) return s;
  s = a.AppendBlank();
  if (s.ok()) a.Notify(kNotifyAppended);
  return s;
}

}  // namespace table
