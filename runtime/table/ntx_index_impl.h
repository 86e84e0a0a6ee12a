// The inside of NtxIndex, shared by the files that implement it:
// ntx_index.cc (opening, locks, the shared view, page reads), ntx_navigate.cc
// (positions, seeks, counting, walking) and ntx_change.cc (inserts, removals
// and the pages they write).
//
// Thread safety: as NtxIndex, one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "runtime/table/file.h"
#include "runtime/table/ntx_index.h"
#include "runtime/table/ntx_page.h"
#include "runtime/table/page_cache.h"

namespace table {

namespace ntx {

// Pages kept per open index: the upper levels of a million-entry tree and a
// good share of its leaves, in 8 MB.
inline constexpr size_t kCachePages = 8192;

// One level of a position in the tree. On the deepest level `idx` is the key
// the position is on; above it, the child that was taken.
struct Frame {
  uint32_t page = 0;
  int idx = 0;
};

struct Path {
  std::array<Frame, kMaxDepth> frames;
  int depth = 0;

  Frame& top() { return frames[depth - 1]; }
  const Frame& top() const { return frames[depth - 1]; }
};

using PageBytes = std::array<unsigned char, kPageSize>;

inline std::string Offset(uint32_t page) { return std::to_string(page); }

}  // namespace ntx

struct NtxIndex::Impl {
  using Frame = ntx::Frame;
  using Geometry = ntx::Geometry;
  using Node = ntx::Node;
  using Path = ntx::Path;
  static constexpr uint32_t kPageSize = ntx::kPageSize;

  File file;
  std::string path;
  NtxHeader header;
  Geometry geo;
  bool shared = true;
  uint64_t file_size = 0;
  unsigned char header_prefix[ntx::kHeaderPrefix] = {};
  // The header page as mapped in shared mode: every lookup compares its
  // first bytes without a read call. nullptr when it could not be mapped.
  const unsigned char* header_view = nullptr;
  PageCache cache{ntx::kCachePages};
  std::unordered_map<uint32_t, uint32_t> subtree_counts;  // entries below a page
  Path cursor;  // where the last lookup ended, valid until the tree changes
  bool cursor_valid = false;
  Status damaged;  // once a page failed its checks, nothing is written any more

  // State of the change in progress: pages written at commit, the header
  // fields they change, and the end of the file for new pages.
  std::map<uint32_t, ntx::PageBytes> dirty;
  bool changing = false;
  NtxHeader next;
  uint64_t alloc_end = 0;

  uint32_t Root() const { return changing ? next.root : header.root; }

  Status Corrupt(std::string_view detail) {
    damaged = Status::Corruption(file.name(), detail);
    return damaged;
  }

  // --- Locking and the shared view -----------------------------------------

  // Takes the index lock and drops the cached pages when another process
  // changed the file since this one last looked.
  Status Begin(File::LockType type);

  void End() {
    if (shared) file.Unlock(kIndexLockOffset, 1);
  }

  template <class F>
  Status Locked(File::LockType type, F&& body) {
    Status s = Begin(type);
    if (!s.ok()) return s;
    s = body();
    End();
    return s;
  }

  Status Refresh();
  void DropCache();

  bool PageInFile(uint32_t page) const {
    return page >= kPageSize && page % kPageSize == 0 && page + uint64_t{kPageSize} <= file_size;
  }

  // --- Pages ----------------------------------------------------------------

  // The page at `page`, checked. The pointer is valid until the next Fetch.
  Status Fetch(uint32_t page, const unsigned char** out);
  Status Load(uint32_t page, Node* out);

  // --- Positions ------------------------------------------------------------

  // Enters `page` below the path, refusing loops and runaway depth.
  Status Push(Path* path, uint32_t page, int idx);

  // Descends from `page` to the first (forward) or last key below it.
  Status DescendEdge(Path* path, uint32_t page, bool forward, bool* none);

  // Leaves the deepest page, which has no more keys in the direction, and
  // stops on the next key of an enclosing page; *none when there is none.
  Status Climb(Path* path, bool forward, bool* none);

  // Moves a position to the next or previous key.
  Status Step(Path* path, bool forward, bool* none);

  // Descends to the leaf where the first key >= `key` (> `key` when strict)
  // would stand, keys compared on their first n bytes. The deepest frame's
  // idx may equal the leaf's key count.
  Status DescendTo(Path* path, const unsigned char* key, size_t n, bool strict);

  // Positions on the first key >= `key` (> when strict); *none past the end.
  Status Bound(Path* path, const unsigned char* key, size_t n, bool strict, bool* none);
  Status EntryAt(const Path& path, IndexEntry* out);
  bool SameEntry(const Path& path, const IndexEntry& entry);

  // Finds the entry by key, then by record number among the equal keys.
  Status Locate(const IndexEntry& entry, Path* path, bool* found);

  // Ends a lookup on `path`: reports its entry and keeps it for Next / Prev.
  Status Finish(const Path& path, bool none, IndexEntry* out);
  Status Edge(bool forward, IndexEntry* out);

  // Next / Prev from an entry; when the entry is gone, the first entry with
  // an equal or greater key (Next) or the last with an equal or smaller key.
  Status Neighbour(const IndexEntry& from, bool forward, IndexEntry* out);
  Status StepFrom(Path* path, bool forward, IndexEntry* out);
  Status Seek(std::string_view key, SeekMode mode, IndexEntry* out, bool* found);

  // --- Counting -------------------------------------------------------------

  Status SubtreeCount(uint32_t page, int depth, uint32_t* out);

  // Entries before the position of `path`, plus one.
  Status Ordinal(const Path& path, uint32_t* out);

  // --- Walking --------------------------------------------------------------

  struct WalkState {
    const std::function<void(const IndexEntry&)>* visit;
    std::unordered_set<uint32_t> seen;
    int leaf_depth = -1;
    IndexEntry last;
    bool any = false;
  };
  Status WalkPage(WalkState* w, uint32_t page, int depth);

  // The free list: pages outside the tree, each once, ending.
  Status WalkFreeList(WalkState* w);

  // --- Changes --------------------------------------------------------------

  // Runs `body` under the write lock; the pages it stored are written, then
  // the header with the update counter plus one.
  template <class F>
  Status Change(F&& body) {
    if (!damaged.ok()) return damaged;
    if (file.read_only()) return Status::IOError(file.name(), "file is read-only");
    return Locked(File::LockType::kWrite, [&] {
      next = header;
      alloc_end = (file_size + kPageSize - 1) / kPageSize * kPageSize;
      changing = true;
      Status s = body();
      if (s.ok() && !dirty.empty()) s = Commit();
      changing = false;
      dirty.clear();
      return s;
    });
  }

  Status Commit();
  void Store(uint32_t page, const Node& node, int begin, int end);
  void Store(uint32_t page, const Node& node);
  void Free(uint32_t page);
  Status Allocate(uint32_t* page);

  const char* KeyAt(const Node& node, int i) const {
    return node.keys.data() + static_cast<size_t>(i) * geo.key_size;
  }

  void InsertItem(Node* node, int i, const char* key, uint32_t recno, uint32_t right_child);
  void EraseItem(Node* node, int i, int child);

  // Inserts after the entries with an equal key, splitting full pages on
  // the way back up.
  Status InsertEntry(const IndexEntry& entry);
  Status RemoveEntry(const IndexEntry& entry);

  // The items of two neighbouring children and the key between them.
  Node Join(const Node& left, const Node& parent, int sep, const Node& right) const;

  // Restores the minimum fill from the deepest page of `path` (now holding
  // `node`) upwards: a page below half full merges with a neighbour when both
  // fit in one page, else shares the neighbour's keys evenly.
  Status Rebalance(const Path& path, Node node);
};

}  // namespace table
