/*
 * Reads and writes dBASE III memo text in 512-byte blocks, and converts the 10-byte pointer a
 * record stores to a block number and back. Create writes a header-only file, and Open only
 * succeeds when that header can be read. Read follows a memo to its first end mark with direct
 * reads of growing size, while ReadScanning first tries a window of the file kept across calls.
 * Write drops that window, then allocates blocks past all existing data (under the memo lock when
 * shared), writes the text and two end marks, and only then advances the header's next free block.
 */
#include "runtime/table/memo_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/table/text_util.h"

namespace table {

namespace {

constexpr char kMemoEnd = 0x1A;
constexpr uint64_t kMemoLockOffset = 0;
// A memo without its end mark within this many bytes is damage, not text.
constexpr size_t kMaxMemoSize = 16 << 20;
// One window read of 32 KB can serve many short memos in a row.
constexpr size_t kWindowBytes = 32 << 10;

std::string RecordName(uint32_t recno) { return "record " + std::to_string(recno); }

}  // namespace

// Leading blanks, digits, then trailing blanks; all blanks gives block 0, and "12 3" fails because
// the '3' after the blanks is never consumed.
bool ParseMemoPointer(std::string_view stored, uint32_t* block) {
  size_t i = 0;
  while (i < stored.size() && stored[i] == ' ') ++i;
  uint64_t value = 0;
  for (; i < stored.size() && stored[i] >= '0' && stored[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(stored[i] - '0');
  }
  while (i < stored.size() && stored[i] == ' ') ++i;
  // Rejects numbers that do not fit a block number, such as "4294967296".
  if (i != stored.size() || value > UINT32_MAX) return false;
  *block = static_cast<uint32_t>(value);
  return true;
}

void FormatMemoPointer(uint32_t block, char* out) {
  std::memset(out, ' ', kMemoPointerSize);
  // Fills digits from the last byte leftwards, so 123 gives seven blanks then "123"; block 0
  // writes no digit and leaves ten blanks.
  for (int i = kMemoPointerSize - 1; block != 0 && i >= 0; --i, block /= 10) {
    out[i] = static_cast<char>('0' + block % 10);
  }
}

Status MemoFile::Create(const std::string& path) {
  File file;
  Status s = file.Create(path);
  if (!s.ok()) return s;
  unsigned char header[kMemoBlockSize] = {};
  // The next free block starts at 1 because block 0 is this header.
  StoreU32(header, 1);
  StoreU32(header + 4, kMemoBlockSize);
  s = file.WriteAt(0, header, sizeof header);
  if (s.ok()) s = file.Sync();
  // Removes the partial file so a later Create, which fails on an existing file, can run again.
  if (!s.ok()) ::unlink(path.c_str());
  return s;
}

Status MemoFile::Open(const std::string& path, bool exclusive) {
  Status s = file_.Open(path, exclusive);
  unsigned char next_free[4];
  // Makes Open fail on a file too short to hold the header's next-free field.
  if (s.ok()) s = file_.ReadExact(0, next_free, sizeof next_free);
  // Closes on failure so is_open() stays false.
  if (!s.ok()) file_.Close();
  return s;
}

Status MemoFile::Read(uint32_t block, uint32_t recno, std::string* text) const {
  text->clear();
  if (block == 0) return Status::OK();
  // 64-bit so a large block number times 512 cannot wrap.
  uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockSize;
  size_t chunk = kMemoBlockSize;
  for (;;) {
    size_t old_size = text->size();
    text->resize(old_size + chunk);
    size_t got = 0;
    Status s = file_.ReadAt(offset + old_size, text->data() + old_size, chunk, &got);
    if (!s.ok()) return s;
    const char* end = static_cast<const char*>(std::memchr(text->data() + old_size, kMemoEnd, got));
    if (end != nullptr) {
      text->resize(end - text->data());
      return Status::OK();
    }
    text->resize(old_size + got);
    // A short read means end of file: nothing read at all means the block lies past it, otherwise
    // the text ran out before an end mark.
    if (got < chunk) {
      return Status::Corruption(
          file_.name(), old_size + got == 0
                            ? "memo block " + std::to_string(block) + " of " + RecordName(recno) +
                                  " lies past the end of the file"
                            : "memo of " + RecordName(recno) + " has no end mark");
    }
    if (text->size() >= kMaxMemoSize) {
      return Status::Corruption(file_.name(),
                                "memo of " + RecordName(recno) + " has no end mark within 16 MB");
    }
    // Chunks grow 512, 2048, 8192, and so on, until capped at 1 MB, so long memos take few reads.
    chunk = std::min<size_t>(chunk * 4, 1 << 20);
  }
}

bool MemoFile::FindInWindow(uint64_t offset, std::string* text) const {
  if (offset < window_offset_ || offset - window_offset_ >= window_.size()) return false;
  const char* start = window_.data() + (offset - window_offset_);
  size_t available = window_.size() - (offset - window_offset_);
  const char* end = static_cast<const char*>(std::memchr(start, kMemoEnd, available));
  // No end mark in the window means the memo may continue past it; an empty match may be the
  // spilled second mark of the memo before.
  if (end == nullptr || end == start) return false;
  text->assign(start, end);
  return true;
}

Status MemoFile::ReadScanning(uint32_t block, uint32_t recno, std::string* text) {
  uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockSize;
  if (block == 0) return Read(block, recno, text);
  if (FindInWindow(offset, text)) return Status::OK();
  // On a miss the window is refilled from this memo's offset; after a read error it is left empty
  // so later lookups miss.
  window_.resize(kWindowBytes);
  size_t got = 0;
  Status s = file_.ReadAt(offset, window_.data(), window_.size(), &got);
  window_.resize(s.ok() ? got : 0);
  window_offset_ = offset;
  if (s.ok() && FindInWindow(offset, text)) return s;
  // Memos longer than the window, or not found in it, fall back to a direct read.
  return Read(block, recno, text);
}

Status MemoFile::Write(std::string_view text, bool shared, uint32_t* block) {
  // Readers stop at the first 0x1A, so such text would come back cut short.
  if (text.find(kMemoEnd) != std::string_view::npos) {
    return Status::InvalidArgument(file_.name(), "memo text holds the end mark byte 0x1A");
  }
  // Drops the window so no later ReadScanning serves bytes read before this write.
  window_.clear();
  write_buffer_.assign(text);
  write_buffer_.append(2, kMemoEnd);
  // The lock on byte 0 is held across allocation, the text write and the header update, so two
  // writers cannot take the same block.
  Status s = shared ? file_.LockWait(kMemoLockOffset, 1, File::LockType::kWrite) : Status::OK();
  if (!s.ok()) return s;
  s = Allocate(text.size(), block);
  if (s.ok()) {
    s = file_.WriteAt(static_cast<uint64_t>(*block) * kMemoBlockSize, write_buffer_.data(),
                      write_buffer_.size());
  }
  if (s.ok()) {
    unsigned char next[4];
    // Blocks used count both end marks: 1000 bytes take (1000 + 512) / 512 = 2 blocks; 511 bytes
    // take 1 block, and the second mark spills one byte into the next.
    StoreU32(next, *block + static_cast<uint32_t>((text.size() + kMemoBlockSize) / kMemoBlockSize));
    s = file_.WriteAt(0, next, sizeof next);
  }
  // Unlocks after failures too, since the lock was taken whatever happened after.
  if (shared) file_.Unlock(kMemoLockOffset, 1);
  return s;
}

// The header's next free block (at least 1) and the file's size. A next
// free block past the end of the file is damage: a memo written there
// would land far out in a file grown to fit it.
Status MemoFile::ReadNextFree(uint64_t* next, uint64_t* size) const {
  unsigned char bytes[4];
  Status s = file_.ReadExact(0, bytes, sizeof bytes);
  if (s.ok()) s = file_.Size(size);
  if (!s.ok()) return s;
  *next = std::max<uint64_t>(LoadU32(bytes), 1);
  // Blocks in the file, rounded up: a size of 1025 bytes gives 3.
  uint64_t end = (*size + kMemoBlockSize - 1) / kMemoBlockSize;
  if (*next <= end + 1) return Status::OK();
  return Status::Corruption(file_.name(), "the next free block " + std::to_string(*next) +
                                              " lies past the end of the file (" +
                                              std::to_string(end) + " blocks)");
}

Status MemoFile::CheckHeader() const {
  uint64_t next = 0;
  uint64_t size = 0;
  return ReadNextFree(&next, &size);
}

// Takes the next free block from the header, or the first block past the
// end of the file when data lies beyond the header's next free block (left
// by a writer that stopped before updating the header): existing text is
// never overwritten. The one byte allowed past it is the second end mark of
// a memo of 511 (mod 512) bytes.
Status MemoFile::Allocate(size_t bytes, uint32_t* block) {
  uint64_t first = 0;
  uint64_t size = 0;
  Status s = ReadNextFree(&first, &size);
  if (!s.ok()) return s;
  // Data beyond the next free block plus one byte moves the start past the end: next free 4 with a
  // 3000-byte file gives block 6.
  if (size > first * kMemoBlockSize + 1) first = (size + kMemoBlockSize - 1) / kMemoBlockSize;
  uint64_t blocks = (bytes + kMemoBlockSize) / kMemoBlockSize;
  // Rejects a memo whose blocks would run past the largest 32-bit block number.
  if (first + blocks > UINT32_MAX) return Status::NotSupported(file_.name(), "memo file is full");
  *block = static_cast<uint32_t>(first);
  return Status::OK();
}

}  // namespace table
