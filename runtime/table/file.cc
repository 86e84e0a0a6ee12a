/*
 * Wraps one POSIX descriptor with the open-mode flock, positioned reads and writes, an optional
 * read-only shared mapping of the file's start, and byte-range locks on the open file description.
 * Open or Create must succeed before the other calls; both call Close first, so opening again
 * drops the old descriptor, mapping and locks. ReadAt and WriteAt loop over pread and pwrite until
 * the count is done, retrying on EINTR, and ReadExact turns a short read into Corruption. Errors
 * become Status values that carry the file's last path component. Moves hand over the descriptor
 * and mapping and leave the source closed.
 */
#include "runtime/table/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace table {

namespace {

// errno is read at once, so this must be called before anything else that could change it.
Status Errno(const std::string& path, const char* what) {
  return Status::IOError(path, std::string(what) + ": " + std::strerror(errno));
}

// SEEK_SET makes `offset` absolute, and a length of 0 would mean "to end of file".
bool OfdLock(int fd, int cmd, short type, uint64_t offset, uint64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for open-file-description locks
  int rc;
  // EINTR is retried, which matters mainly for F_OFD_SETLKW, where the wait can be interrupted by
  // a signal.
  do {
    rc = fcntl(fd, cmd, &fl);
  } while (rc != 0 && errno == EINTR);
  // False on any failure, a conflict included; errno tells which.
  return rc == 0;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      read_only_(other.read_only_),
      path_(std::move(other.path_)),
      map_(std::exchange(other.map_, nullptr)),
      map_size_(std::exchange(other.map_size_, 0)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // This object's own descriptor and mapping are released first, and the self-move guard keeps
    // that from closing the object being moved from.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    read_only_ = other.read_only_;
    path_ = std::move(other.path_);
    map_ = std::exchange(other.map_, nullptr);
    map_size_ = std::exchange(other.map_size_, 0);
  }
  return *this;
}

// For example "/data/appt.dbf" gives "appt.dbf"; a path with no slash is returned whole.
std::string File::name() const {
  size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

Status File::Open(const std::string& path, bool exclusive) {
  Close();
  path_ = path;
  read_only_ = false;
  // O_CLOEXEC keeps the descriptor, and with it the locks, out of programs started by exec.
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // When writing is refused, the file is opened read-only; read_only_ becomes true only if that
  // second open succeeds.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    read_only_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    if (errno == ENOENT) return Status::NotFound(name(), "no such file");
    return Errno(name(), "cannot open");
  }
  struct stat st;
  // Directories and devices are refused, and the descriptor is closed again.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return Status::IOError(name(), "not a regular file");
  }
  // LOCK_NB makes this fail at once instead of waiting. Shared opens can coexist, and an exclusive
  // one needs no other holder, even within this process, since flock belongs to the open file
  // description.
  if (flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // The status is built before Close, which could change errno.
    Status s = errno == EWOULDBLOCK
                   ? Status::Locked(name(), exclusive ? "in use by another copy"
                                                      : "held exclusively by another copy")
                   : Errno(name(), "cannot lock");
    Close();
    return s;
  }
  return Status::OK();
}

Status File::Create(const std::string& path) {
  Close();
  path_ = path;
  read_only_ = false;
  // O_EXCL fails when the path already exists, and the 0666 mode is narrowed by the umask.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return Errno(name(), "cannot create");
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    Close();
    return Status::Locked(name(), "in use by another copy");
  }
  return Status::OK();
}

// Unmapping comes before closing the descriptor, and calling Close again does nothing.
void File::Close() {
  if (map_ != nullptr) {
    ::munmap(map_, map_size_);
    map_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);  // drops the flock and every OFD lock of this description
    fd_ = -1;
  }
}

Status File::ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) const {
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    // pread leaves the descriptor's file position alone, so reads at different offsets do not
    // interfere.
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Errno(name(), "read failed");
    }
    // End of file stops the loop; a short read still returns OK, with *got telling how much was
    // read.
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return Status::OK();
}

Status File::ReadExact(uint64_t offset, void* buf, size_t n) const {
  size_t got = 0;
  Status s = ReadAt(offset, buf, n, &got);
  if (!s.ok()) return s;
  if (got != n) {
    // For example, 32 bytes asked at offset 100 of a 120-byte file report "file ends at byte 120,
    // expected 32 bytes at offset 100".
    return Status::Corruption(name(), "file ends at byte " + std::to_string(offset + got) +
                                          ", expected " + std::to_string(n) + " bytes at offset " +
                                          std::to_string(offset));
  }
  return Status::OK();
}

Status File::WriteAt(uint64_t offset, const void* buf, size_t n) {
  // The check is made before any byte is written.
  if (read_only_) return Status::IOError(name(), "file is read-only");
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return Errno(name(), "write failed");
    }
    done += static_cast<size_t>(w);
  }
  return Status::OK();
}

Status File::Size(uint64_t* size) const {
  struct stat st;
  if (fstat(fd_, &st) != 0) return Errno(name(), "cannot stat");
  *size = static_cast<uint64_t>(st.st_size);
  return Status::OK();
}

Status File::Truncate(uint64_t size) {
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return Errno(name(), "cannot truncate");
  return Status::OK();
}

Status File::Sync() {
  // fdatasync flushes the data and the size, but not metadata such as timestamps.
  if (fdatasync(fd_) != 0) return Errno(name(), "cannot flush to disk");
  return Status::OK();
}

const unsigned char* File::MapPrefix(size_t n) {
  // Only the first call maps; later calls return the same mapping whatever `n` they pass.
  if (map_ == nullptr) {
    // MAP_SHARED makes bytes that other processes write through their own descriptors visible
    // here.
    void* map = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) return nullptr;
    map_ = map;
    map_size_ = n;
  }
  return static_cast<const unsigned char*>(map_);
}

bool File::TryLock(uint64_t offset, uint64_t length, LockType type) {
  // F_OFD_SETLK fails at once on a conflict and returns false.
  return OfdLock(fd_, F_OFD_SETLK, type == LockType::kRead ? F_RDLCK : F_WRLCK, offset, length);
}

Status File::LockWait(uint64_t offset, uint64_t length, LockType type) {
  // F_OFD_SETLKW blocks until the range is free.
  if (OfdLock(fd_, F_OFD_SETLKW, type == LockType::kRead ? F_RDLCK : F_WRLCK, offset, length))
    return Status::OK();
  return Errno(name(), "cannot lock");
}

void File::Unlock(uint64_t offset, uint64_t length) {
  // The result is ignored, so a failed unlock goes unreported.
  OfdLock(fd_, F_OFD_SETLK, F_UNLCK, offset, length);
}

}  // namespace table
