// Navigation of a work area: record order, index order, deleted records
// passed over while HideDeleted() is on, and the dBASE end-of-file model
// (a phantom blank record after the last one).
#include <algorithm>

#include "runtime/table/work_area_impl.h"

namespace table {

// Makes sure record `n` is inside the known record count; in shared mode a
// number past it makes the count be re-read, so other copies' appends are
// seen.
Status WorkArea::Impl::EnsureCount(uint32_t n) {
  if (n <= dbf.record_count()) return Status::OK();
  // Only shared mode re-reads the count; in exclusive mode a number past the known count is
  // NotFound at once.
  if (shared()) {
    Status s = dbf.RefreshCount();
    if (!s.ok()) return s;
  }
  return n <= dbf.record_count() ? Status::OK() : Status::NotFound(alias, "past the last record");
}

// A sequential scan in record order reads records (and memos) through
// read-ahead buffers once it has gone this many steps forward in a row.
constexpr uint32_t kScanSteps = 8;

// ReadMemo also checks this to pick read-ahead for memo reads, so a long forward scan buffers both
// the table and its memos.
bool WorkArea::Impl::Scanning() const { return forward_steps >= kScanSteps; }

Status WorkArea::Impl::ReadCurrent(bool scanning) {
  Status s =
      scanning ? dbf.ReadRecordAhead(recno, record.data()) : dbf.ReadRecord(recno, record.data());
  // Every read breaks the run of steps; Step puts the count back only after a forward load
  // succeeds, so only unbroken forward steps reach kScanSteps.
  forward_steps = 0;
  entry_valid = false;
  // Cached memo texts belong to the record just left; clearing the flags makes WriteMemo read the
  // new record's memo before comparing.
  std::fill(memo_loaded.begin(), memo_loaded.end(), 0);
  return s;
}

Status WorkArea::Impl::Load(uint32_t n, bool scanning) {
  recno = n;
  eof = false;
  bof = false;
  // Any unwritten change is dropped here, so callers flush first, as Navigate does.
  dirty = false;
  Status s = ReadCurrent(scanning);
  if (!s.ok()) SetEof();
  return s;
}

Status WorkArea::Impl::EntryInTable(const IndexOrder& o, const IndexEntry& e) {
  // Record 0 is never in the table; EnsureCount may refresh the count in shared mode, so entries
  // for records another copy appended still pass.
  if (e.recno != 0 && EnsureCount(e.recno).ok()) return Status::OK();
  return Status::Corruption(o.ntx->path(), "entry for record " + std::to_string(e.recno) +
                                               ", the table has " +
                                               std::to_string(dbf.record_count()));
}

Status WorkArea::Impl::LoadEntry(const IndexOrder& o, const IndexEntry& e) {
  Status s = EntryInTable(o, e);
  if (!s.ok()) {
    SetEof();
    return s;
  }
  // Load clears entry_valid through ReadCurrent, so the entry is stored only after it.
  s = Load(e.recno);
  if (s.ok()) {
    entry = e;
    entry_valid = true;
  }
  return s;
}

void WorkArea::Impl::SetEof() {
  // Matches what RecNo() reports at EOF.
  recno = dbf.record_count() + 1;
  record = blank;
  eof = true;
  dirty = false;
  forward_steps = 0;
  entry_valid = false;
  std::fill(memo_loaded.begin(), memo_loaded.end(), 0);
}

Status WorkArea::Impl::Edge(Direction d) {
  IndexOrder* o = CurrentOrder();
  if (o == nullptr) {
    // In record order, forward only refreshes the count when it is zero, while backward in shared
    // mode always refreshes, so the bottom includes other copies' appends.
    Status s = d == Direction::kForward || !shared() ? EnsureCount(1) : dbf.RefreshCount();
    if (!s.ok()) return s;
    if (dbf.record_count() == 0) return Status::NotFound(alias, "no records");
    return Load(d == Direction::kForward ? 1 : dbf.record_count());
  }
  IndexEntry e;
  Status s = d == Direction::kForward ? o->ntx->First(&e) : o->ntx->Last(&e);
  return s.ok() ? LoadEntry(*o, e) : s;
}

Status WorkArea::Impl::Step(Direction d) {
  IndexOrder* o = CurrentOrder();
  if (o == nullptr) {
    if (d == Direction::kBackward) {
      // A backward step neither refreshes the count nor counts as a scan step.
      return recno > 1 ? Load(recno - 1) : Status::NotFound(alias, "before the first record");
    }
    // Example: after seven forward steps in a row, steps is 8, so this load uses read-ahead and
    // forward_steps becomes 8.
    uint32_t steps = forward_steps + 1;
    Status s = EnsureCount(recno + 1);
    if (s.ok()) s = Load(recno + 1, steps >= kScanSteps);
    if (s.ok()) forward_steps = steps;
    return s;
  }
  // Next and Prev need the current key, which a write may have invalidated.
  EnsureEntry();
  IndexEntry e;
  Status s = d == Direction::kForward ? o->ntx->Next(entry, &e) : o->ntx->Prev(entry, &e);
  return s.ok() ? LoadEntry(*o, e) : s;
}

Status WorkArea::Impl::PassHidden(Direction d) {
  Status s;
  while (s.ok() && Hidden()) s = Step(d);
  return s;
}

// Goes to the first (forward) or last (backward) visible record; EOF and
// BOF together when there is none.
Status WorkArea::Impl::MoveToEnd(Direction d) {
  Status s = Edge(d);
  if (s.ok()) s = PassHidden(d);
  // NotFound comes from an empty table (Edge) or from every record being hidden (PassHidden).
  if (s.IsNotFound()) {
    SetEof();
    bof = true;
    return Status::OK();
  }
  return s;
}

Status WorkArea::Impl::SkipBy(int64_t n) {
  // Navigate has already flushed, so this re-reads the file's copy of the current record.
  if (n == 0) return eof ? Status::OK() : ReadCurrent();
  Direction d = n > 0 ? Direction::kForward : Direction::kBackward;
  for (int64_t i = 0; i < (n > 0 ? n : -n); ++i) {
    if (eof && d == Direction::kForward) return Status::OK();
    // From EOF a backward move starts at the bottom: Skip(-1) at EOF lands on the last visible
    // record.
    Status s = eof ? Edge(d) : Step(d);
    if (s.ok()) s = PassHidden(d);
    if (s.IsNotFound() && d == Direction::kForward) {
      SetEof();
      return Status::OK();
    }
    if (s.IsNotFound()) {
      // Before the first record: BOF, on the first record (still at EOF
      // when there is none).
      s = eof ? Status::OK() : MoveToEnd(Direction::kForward);
      bof = true;
      return s;
    }
    if (!s.ok()) return s;
  }
  return Status::OK();
}

bool WorkArea::Impl::KeyMatches(std::string_view key) {
  EnsureEntry();
  // Only the shorter length is compared, so a short key such as "SM" matches an entry "SMITH
  // ".
  size_t n = std::min(key.size(), entry.key.size());
  return !eof && entry.key.compare(0, n, key.substr(0, n)) == 0;
}

Status WorkArea::Impl::SeekKey(std::string_view key, bool soft, bool last) {
  IndexOrder* o = CurrentOrder();
  if (o == nullptr) return Status::InvalidArgument(alias, "seek needs an index order");
  IndexEntry e;
  bool match = false;
  // A last-key seek takes precedence over soft.
  SeekMode mode = last ? SeekMode::kLast : soft ? SeekMode::kSoft : SeekMode::kExact;
  Status s = o->ntx->Seek(key, mode, &e, &match);
  if (s.ok()) s = LoadEntry(*o, e);
  // Passing a hidden record may leave the sought key, so the match is judged again by prefix.
  if (s.ok() && Hidden()) {
    s = PassHidden(last ? Direction::kBackward : Direction::kForward);
    match = s.ok() && KeyMatches(key);
  }
  // An exact seek without a match ends at EOF with OK; a soft one stays on the next key.
  if (s.IsNotFound() || (s.ok() && !match && !soft)) {
    SetEof();
    s = Status::OK();
  }
  found = s.ok() && match;
  return s;
}

// --- Public navigation -----------------------------------------------------

Status WorkArea::GoTop() {
  return impl_->Navigate(kNotifyGoTop, [this] { return impl_->MoveToEnd(Direction::kForward); });
}

Status WorkArea::GoBottom() {
  return impl_->Navigate(kNotifyGoBottom,
                         [this] { return impl_->MoveToEnd(Direction::kBackward); });
}

Status WorkArea::GoTo(uint32_t recno) {
  return impl_->Navigate(kNotifyGoTo, [this, recno] {
    Impl& a = *impl_;
    // Record 0 and numbers past the count both go to EOF without an error.
    Status s = recno == 0 ? Status::NotFound(a.alias, "record 0") : a.EnsureCount(recno);
    if (s.IsNotFound()) {
      a.SetEof();
      return Status::OK();
    }
    return s.ok() ? a.Load(recno) : s;
  });
}

Status WorkArea::Skip(int64_t n) {
  Status s = impl_->Navigate(kNotifySkipped, [this, n] { return impl_->SkipBy(n); });
  // Only Skip keeps its error in last_error.
  if (!s.ok()) impl_->last_error = s;
  return s;
}

Status WorkArea::Seek(std::string_view key, bool soft, bool last) {
  return impl_->Navigate(kNotifyGoTo, [&] { return impl_->SeekKey(key, soft, last); });
}

bool WorkArea::Eof() const { return impl_->eof; }
bool WorkArea::Bof() const { return impl_->bof; }
bool WorkArea::Found() const { return impl_->found; }

uint32_t WorkArea::RecNo() const {
  // The count is read now, so it may exceed the one SetEof used.
  return impl_->eof ? impl_->dbf.record_count() + 1 : impl_->recno;
}

uint32_t WorkArea::RecCount() {
  Impl& a = *impl_;
  if (a.shared()) {
    Status s = a.dbf.RefreshCount();
    // A failed refresh is recorded and the known count is returned.
    if (!s.ok()) a.last_error = s;
  }
  return a.dbf.record_count();
}

uint32_t WorkArea::KeyNo() {
  Impl& a = *impl_;
  if (a.eof) return 0;
  IndexOrder* o = a.CurrentOrder();
  // In record order the position is the record number itself.
  if (o == nullptr) return a.recno;
  a.EnsureEntry();
  uint32_t position = 0;
  Status s = o->ntx->Position(a.entry, &position);
  if (!s.ok()) a.last_error = s;
  // Returns 0 both at EOF and when the position cannot be read.
  return s.ok() ? position : 0;
}

}  // namespace table
