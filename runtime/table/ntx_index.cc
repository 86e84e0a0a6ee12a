/*
 * Opens an NTX index, reads its header and pages, and wraps every public NtxIndex call in the
 * index lock through Impl::Locked or Impl::Change. Begin takes the lock and calls Refresh, which
 * compares the header's first bytes with the copy kept in header_prefix. When they differ it drops
 * the page cache, subtree counts and cursor, and reloads the root and free page. Fetch serves a
 * page from the pending dirty pages of a change, then the cache, then the file. Each page read
 * from disk is checked, and a Corruption is kept in damaged so that later changes are refused.
 */
#include "runtime/table/ntx_index.h"

#include <cstring>
#include <utility>

#include "runtime/table/ntx_index_impl.h"

namespace table {

using ntx::Geometry;
using ntx::kPageSize;
using ntx::Offset;
using ntx::Path;

// In exclusive mode no other process can change the file, so no lock is taken and the header
// already loaded is used as is. When locking or refreshing fails, End releases the lock here,
// because Locked returns without calling End when Begin fails.
Status NtxIndex::Impl::Begin(File::LockType type) {
  if (!shared) return Status::OK();
  Status s = file.LockWait(kIndexLockOffset, 1, type);
  if (s.ok()) s = Refresh();
  if (!s.ok()) End();
  return s;
}

// Reads only the header prefix, which holds the signature, update counter, root and free page
// offsets; it comes from the shared mapping when there is one, else from a file read. An identical
// prefix means nothing needs reloading.
Status NtxIndex::Impl::Refresh() {
  unsigned char prefix[ntx::kHeaderPrefix];
  Status s;
  if (header_view != nullptr) {
    std::memcpy(prefix, header_view, sizeof prefix);
  } else {
    s = file.ReadExact(0, prefix, sizeof prefix);
  }
  if (!s.ok()) return s;
  if (std::memcmp(prefix, header_prefix, sizeof prefix) == 0) return Status::OK();
  // Dropped before the new header is validated, so even when it is rejected no page cached under
  // the old tree survives.
  DropCache();
  // The file size is read again because another process may have grown the file, and PageInFile
  // and CheckPage bound every offset by it.
  s = file.Size(&file_size);
  if (!s.ok()) return s;
  uint32_t root = LoadU32(prefix + 4);
  uint32_t free_page = LoadU32(prefix + 8);
  if (LoadU16(prefix) != ntx::kSignature) return Corrupt("header: bad signature");
  if (!PageInFile(root)) return Corrupt("root page offset " + Offset(root) + " is bad");
  if (free_page != 0 && !PageInFile(free_page)) {
    return Corrupt("free page offset " + Offset(free_page) + " is bad");
  }
  header.update_counter = LoadU16(prefix + 2);
  header.root = root;
  header.free_page = free_page;
  // Kept only after every check passes, so a rejected header differs again at the next Begin and
  // is checked again.
  std::memcpy(header_prefix, prefix, sizeof prefix);
  return Status::OK();
}

void NtxIndex::Impl::DropCache() {
  cache.Clear();
  subtree_counts.clear();
  cursor_valid = false;
}

// Pending pages of a change come first, so a change reads its own writes. The returned pointer
// aims into dirty or the cache.
Status NtxIndex::Impl::Fetch(uint32_t page, const unsigned char** out) {
  if (!dirty.empty()) {
    auto it = dirty.find(page);
    if (it != dirty.end()) {
      *out = it->second.data();
      return Status::OK();
    }
  }
  if (const unsigned char* cached = cache.Find(page)) {
    *out = cached;
    return Status::OK();
  }
  if (!PageInFile(page)) return Corrupt("page offset " + Offset(page) + " is outside the file");
  // The cache slot is taken before the read and erased on a failed read or check, so a bad page is
  // never served later from the cache.
  unsigned char* buf = cache.Insert(page);
  Status s = file.ReadExact(page, buf, kPageSize);
  if (s.ok()) {
    std::string fault = ntx::CheckPage(geo, buf, page, file_size);
    if (!fault.empty()) s = Corrupt("page at " + Offset(page) + " " + fault);
  }
  if (!s.ok()) {
    cache.Erase(page);
    // Only corruption marks the index damaged; an I/O error leaves later changes allowed.
    if (s.IsCorruption()) damaged = s;
    return s;
  }
  *out = buf;
  return Status::OK();
}

Status NtxIndex::Impl::Load(uint32_t page, Node* out) {
  const unsigned char* p;
  Status s = Fetch(page, &p);
  if (s.ok()) *out = ntx::Decode(geo, p);
  return s;
}

NtxIndex::NtxIndex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NtxIndex::~NtxIndex() = default;

// In shared mode the first page is read under a read lock, and that lock is released before
// decoding, which works on the private copy.
Status NtxIndex::Open(const std::string& path, bool exclusive, std::unique_ptr<NtxIndex>* out) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->shared = !exclusive;
  Status s = impl->file.Open(path, exclusive);
  if (!s.ok()) return s;
  File& file = impl->file;
  unsigned char page[kPageSize];
  if (!exclusive) s = file.LockWait(kIndexLockOffset, 1, File::LockType::kRead);
  if (s.ok()) s = file.Size(&impl->file_size);
  // A file shorter than one page cannot hold a header; for example, a 600-byte file is refused
  // here before any read.
  if (s.ok() && impl->file_size < kPageSize) {
    s = Status::Corruption(file.name(), "file of " + std::to_string(impl->file_size) +
                                            " bytes is shorter than an index header");
  }
  if (s.ok()) s = file.ReadExact(0, page, kPageSize);
  // Runs on success and failure alike, releasing the read lock taken above; in exclusive mode it
  // does nothing.
  impl->End();
  if (!s.ok()) return s;
  std::string fault = ntx::DecodeHeader(page, impl->file_size, &impl->header);
  if (!fault.empty()) return Status::Corruption(file.name(), "header: " + fault);
  const NtxHeader& h = impl->header;
  if (h.descending) return Status::NotSupported(file.name(), "descending index");
  if (h.unique) return Status::NotSupported(file.name(), "unique index");
  if (!h.for_expression.empty()) return Status::NotSupported(file.name(), "conditional index");
  // Geometry derives the item layout from key size and page fill; every later page check and
  // decode depends on it.
  impl->geo = Geometry::For(h.key_size, h.max_keys, h.half_page);
  // Seeds the prefix that Refresh compares against, so the first Begin finds nothing changed
  // unless another process committed in between.
  std::memcpy(impl->header_prefix, page, ntx::kHeaderPrefix);
  if (!exclusive) impl->header_view = file.MapPrefix(kPageSize);
  const unsigned char* root;
  // Fetching the root validates it with CheckPage and caches it; Begin may first reload the header
  // if another process committed since the read above.
  s = impl->Locked(File::LockType::kRead, [&] { return impl->Fetch(impl->header.root, &root); });
  if (!s.ok()) return s;
  out->reset(new NtxIndex(std::move(impl)));
  return Status::OK();
}

const std::string& NtxIndex::path() const { return impl_->path; }
const NtxHeader& NtxIndex::header() const { return impl_->header; }
int NtxIndex::key_size() const { return impl_->geo.key_size; }
const std::string& NtxIndex::key_expression() const { return impl_->header.key_expression; }

Status NtxIndex::First(IndexEntry* out) {
  return impl_->Locked(File::LockType::kRead, [&] { return impl_->Edge(true, out); });
}

Status NtxIndex::Last(IndexEntry* out) {
  return impl_->Locked(File::LockType::kRead, [&] { return impl_->Edge(false, out); });
}

Status NtxIndex::Next(const IndexEntry& from, IndexEntry* out) {
  return impl_->Locked(File::LockType::kRead, [&] { return impl_->Neighbour(from, true, out); });
}

Status NtxIndex::Prev(const IndexEntry& from, IndexEntry* out) {
  return impl_->Locked(File::LockType::kRead, [&] { return impl_->Neighbour(from, false, out); });
}

Status NtxIndex::Seek(std::string_view key, SeekMode mode, IndexEntry* out, bool* found) {
  return impl_->Locked(File::LockType::kRead, [&] { return impl_->Seek(key, mode, out, found); });
}

// Locate finds the entry by key, then by record number; Ordinal turns the resulting path into a
// count of the entries before it.
Status NtxIndex::Position(const IndexEntry& entry, uint32_t* position) {
  return impl_->Locked(File::LockType::kRead, [&] {
    Path path;
    bool found = false;
    Status s = impl_->Locate(entry, &path, &found);
    if (s.ok() && !found) s = Status::NotFound(impl_->file.name(), "entry not in the index");
    return s.ok() ? impl_->Ordinal(path, position) : s;
  });
}

// Starts at depth 1 from the root; SubtreeCount keeps each page's total until the cache is
// dropped.
Status NtxIndex::Count(uint32_t* count) {
  return impl_->Locked(File::LockType::kRead,
                       [&] { return impl_->SubtreeCount(impl_->header.root, 1, count); });
}

Status NtxIndex::Insert(const IndexEntry& entry) {
  return impl_->Change([&] { return impl_->InsertEntry(entry); });
}

Status NtxIndex::Remove(const IndexEntry& entry) {
  return impl_->Change([&] { return impl_->RemoveEntry(entry); });
}

Status NtxIndex::Replace(const IndexEntry& old_entry, const IndexEntry& new_entry) {
  // An unchanged entry returns before any lock is taken or page written.
  if (old_entry.key == new_entry.key && old_entry.recno == new_entry.recno) return Status::OK();
  // Removal and insertion share one Change: a failed removal, such as NotFound, returns not-OK, so
  // the dirty pages are cleared without a Commit.
  return impl_->Change([&] {
    Status s = impl_->RemoveEntry(old_entry);
    return s.ok() ? impl_->InsertEntry(new_entry) : s;
  });
}

Status NtxIndex::Walk(const std::function<void(const IndexEntry&)>& visit) {
  return impl_->Locked(File::LockType::kRead, [&] {
    Impl::WalkState state;
    state.visit = &visit;
    // The free-list walk reuses the same seen set, so a page that is both in the tree and on the
    // free list is reported.
    Status s = impl_->WalkPage(&state, impl_->header.root, 1);
    return s.ok() ? impl_->WalkFreeList(&state) : s;
  });
}

// Takes no index lock.
Status NtxIndex::Sync() { return impl_->file.Sync(); }

}  // namespace table
