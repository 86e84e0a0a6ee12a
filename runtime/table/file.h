// A table, memo or index file: positioned reads and writes, the open-mode
// lock and byte-range locks.
//
// Why open-file-description locks: plain fcntl(F_SETLK) locks belong to the
// process, so two work areas of one process would never exclude each other,
// and closing any descriptor of a file would drop every lock the process
// holds on it. F_OFD_SETLK locks belong to the open file description: each
// work area opens its own, and they behave as if held by separate processes.
// The open mode uses flock(), which is also per open file description and
// independent of the byte-range locks.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/table/status.h"

namespace table {

// Offsets of the lock convention shared with other engines of these formats.
inline constexpr uint64_t kLockBase = 1000000000;        // record n: kLockBase + n, length 1
inline constexpr uint64_t kFileLockOffset = 1000000001;  // file lock start
inline constexpr uint64_t kFileLockLength = 1000000000;
inline constexpr uint64_t kAppendLockOffset = kLockBase;  // append lock: length 1
inline constexpr uint64_t kIndexLockOffset = kLockBase;   // .ntx read / write lock: length 1

class File {
 public:
  enum class LockType { kRead, kWrite };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading and writing (read-only when it cannot
  // be written), then takes the open-mode lock without waiting: shared, or
  // exclusive. An exclusive open fails with kLocked while another holder has
  // the file open.
  Status Open(const std::string& path, bool exclusive);
  // Creates a new file (fails when it exists) and opens it exclusively.
  Status Create(const std::string& path);
  void Close();
  bool is_open() const { return fd_ >= 0; }
  bool read_only() const { return read_only_; }
  const std::string& path() const { return path_; }
  std::string name() const;  // the last path component, for messages

  // Reads up to n bytes at offset; *got is what was read (short at end).
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) const;
  // Reads exactly n bytes or fails with Corruption ("file ends at ...").
  Status ReadExact(uint64_t offset, void* buf, size_t n) const;
  Status WriteAt(uint64_t offset, const void* buf, size_t n);
  Status Size(uint64_t* size) const;
  Status Truncate(uint64_t size);
  Status Sync();  // data to disk

  // A read-only view of the file's first `n` bytes, shared with every
  // process that writes them, so that a header another copy rewrites can be
  // read without a system call; nullptr when the file cannot be mapped.
  // Valid until Close. The file must stay at least `n` bytes long while
  // mapped: no copy of the engine cuts a file shorter in place.
  const unsigned char* MapPrefix(size_t n);

  // Byte-range locks; Try* never waits. LockWait waits (used for the short
  // index and append locks that other copies hold only for microseconds).
  bool TryLock(uint64_t offset, uint64_t length, LockType type);
  Status LockWait(uint64_t offset, uint64_t length, LockType type);
  void Unlock(uint64_t offset, uint64_t length);

 private:
  int fd_ = -1;
  bool read_only_ = false;
  std::string path_;
  void* map_ = nullptr;
  size_t map_size_ = 0;
};

}  // namespace table
