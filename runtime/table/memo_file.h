// The dBASE III memo file (.dbt): 512-byte blocks; block 0 holds the number
// of the next free block. A memo starts at a block boundary and ends with
// 0x1A 0x1A; readers stop at the first 0x1A. Blocks are never reused: every
// memo written goes to new blocks at the end, so a reader holding an old
// block number still reads the old text whole.
//
// Thread safety: one thread at a time (it belongs to one work area).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/table/file.h"
#include "runtime/table/status.h"

namespace table {

inline constexpr int kMemoBlockSize = 512;
inline constexpr int kMemoPointerSize = 10;

// Reads the block number a memo field holds: right-aligned decimal text, or
// blanks (block 0) for no memo. False when the text is not a number.
bool ParseMemoPointer(std::string_view stored, uint32_t* block);
// The 10 stored bytes for `block` (blanks for 0).
void FormatMemoPointer(uint32_t block, char* out);

class MemoFile {
 public:
  // Writes a new memo file holding only its header; fails when it exists.
  static Status Create(const std::string& path);

  Status Open(const std::string& path, bool exclusive);
  bool is_open() const { return file_.is_open(); }
  File& file() { return file_; }

  // Reads the memo starting at `block` into *text; `recno` names the record
  // in messages.
  Status Read(uint32_t block, uint32_t recno, std::string* text) const;
  // Reads like Read, through a window of the file for scans that read many
  // memos in a row. Blocks are written once, before any record points at
  // them, so a memo found whole in the window is current; one the window
  // does not hold whole (or holds as empty text, which may be the end mark
  // spilled from the memo before) is read directly.
  Status ReadScanning(uint32_t block, uint32_t recno, std::string* text);
  // Writes `text` (which must not hold 0x1A) to new blocks at the end of the
  // file; when `shared`, the blocks are allocated under the memo lock.
  Status Write(std::string_view text, bool shared, uint32_t* block);
  // Corruption when the header's next free block lies past the end of the
  // file, where no memo can be written.
  Status CheckHeader() const;

 private:
  Status ReadNextFree(uint64_t* next, uint64_t* size) const;
  Status Allocate(size_t bytes, uint32_t* block);
  bool FindInWindow(uint64_t offset, std::string* text) const;

  File file_;
  std::string write_buffer_;
  std::string window_;
  uint64_t window_offset_ = 0;
};

}  // namespace table
