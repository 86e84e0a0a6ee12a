#include "runtime/table/ntx_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "runtime/table/file.h"
#include "runtime/table/ntx_page.h"
#include "runtime/table/page_cache.h"

namespace table {

namespace {

using ntx::Geometry;
using ntx::kPageSize;
using ntx::Node;

// Pages kept per open index: the upper levels of a million-entry tree and a
// good share of its leaves, in 8 MB.
constexpr size_t kCachePages = 8192;

std::string Offset(uint32_t page) { return std::to_string(page); }

// One level of a position in the tree. On the deepest level `idx` is the key
// the position is on; above it, the child that was taken.
struct Frame {
  uint32_t page = 0;
  int idx = 0;
};

struct Path {
  std::array<Frame, ntx::kMaxDepth> frames;
  int depth = 0;

  Frame& top() { return frames[depth - 1]; }
  const Frame& top() const { return frames[depth - 1]; }
};

using Page = std::array<unsigned char, kPageSize>;

}  // namespace

struct NtxIndex::Impl {
  File file;
  std::string path;
  NtxHeader header;
  Geometry geo;
  bool shared = true;
  uint64_t file_size = 0;
  unsigned char header_prefix[ntx::kHeaderPrefix] = {};
  PageCache cache{kCachePages};
  std::unordered_map<uint32_t, uint32_t> subtree_counts;  // entries below a page
  Path cursor;  // where the last lookup ended, valid until the tree changes
  bool cursor_valid = false;
  Status damaged;  // once a page failed its checks, nothing is written any more

  // State of the change in progress: pages written at commit, the header
  // fields they change, and the end of the file for new pages.
  std::map<uint32_t, Page> dirty;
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
  Status Begin(File::LockType type) {
    if (!shared) return Status::OK();
    Status s = file.LockWait(kIndexLockOffset, 1, type);
    if (s.ok()) s = Refresh();
    if (!s.ok()) End();
    return s;
  }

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

  Status Refresh() {
    unsigned char prefix[ntx::kHeaderPrefix];
    Status s = file.ReadExact(0, prefix, sizeof prefix);
    if (!s.ok()) return s;
    if (std::memcmp(prefix, header_prefix, sizeof prefix) == 0) return Status::OK();
    DropCache();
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
    std::memcpy(header_prefix, prefix, sizeof prefix);
    return Status::OK();
  }

  void DropCache() {
    cache.Clear();
    subtree_counts.clear();
    cursor_valid = false;
  }

  bool PageInFile(uint32_t page) const {
    return page >= kPageSize && page % kPageSize == 0 && page + uint64_t{kPageSize} <= file_size;
  }

  // --- Pages ----------------------------------------------------------------

  // The page at `page`, checked. The pointer is valid until the next Fetch.
  Status Fetch(uint32_t page, const unsigned char** out) {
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
    unsigned char* buf = cache.Insert(page);
    Status s = file.ReadExact(page, buf, kPageSize);
    if (s.ok()) {
      std::string fault = ntx::CheckPage(geo, buf, page, file_size);
      if (!fault.empty()) s = Corrupt("page at " + Offset(page) + " " + fault);
    }
    if (!s.ok()) {
      cache.Erase(page);
      if (s.IsCorruption()) damaged = s;
      return s;
    }
    *out = buf;
    return Status::OK();
  }

  Status Load(uint32_t page, Node* out) {
    const unsigned char* p;
    Status s = Fetch(page, &p);
    if (s.ok()) *out = ntx::Decode(geo, p);
    return s;
  }

  // --- Positions ------------------------------------------------------------

  // Enters `page` below the path, refusing loops and runaway depth.
  Status Push(Path* path, uint32_t page, int idx) {
    for (int i = 0; i < path->depth; ++i) {
      if (path->frames[i].page == page) {
        return Corrupt("page at " + Offset(path->frames[path->depth - 1].page) +
                       " leads back to page at " + Offset(page));
      }
    }
    if (path->depth == ntx::kMaxDepth) return Corrupt("the tree is deeper than 32 levels");
    path->frames[path->depth++] = Frame{page, idx};
    return Status::OK();
  }

  // Descends from `page` to the first (forward) or last key below it.
  Status DescendEdge(Path* path, uint32_t page, bool forward, bool* none) {
    for (;;) {
      Status s = Push(path, page, 0);
      const unsigned char* p;
      if (s.ok()) s = Fetch(page, &p);
      if (!s.ok()) return s;
      int count = ntx::KeyCount(p);
      if (ntx::IsLeaf(p)) {
        if (count == 0) return Climb(path, forward, none);
        path->top().idx = forward ? 0 : count - 1;
        *none = false;
        return Status::OK();
      }
      path->top().idx = forward ? 0 : count;
      page = ntx::Child(p, path->top().idx);
    }
  }

  // Leaves the deepest page, which has no more keys in the direction, and
  // stops on the next key of an enclosing page; *none when there is none.
  Status Climb(Path* path, bool forward, bool* none) {
    for (--path->depth; path->depth > 0; --path->depth) {
      Frame& f = path->top();
      const unsigned char* p;
      Status s = Fetch(f.page, &p);
      if (!s.ok()) return s;
      if (forward && f.idx < ntx::KeyCount(p)) break;
      if (!forward && f.idx > 0) {
        --f.idx;
        break;
      }
    }
    *none = path->depth == 0;
    return Status::OK();
  }

  // Moves a position to the next or previous key.
  Status Step(Path* path, bool forward, bool* none) {
    Frame& f = path->top();
    const unsigned char* p;
    Status s = Fetch(f.page, &p);
    if (!s.ok()) return s;
    int count = ntx::KeyCount(p);
    if (!ntx::IsLeaf(p)) {
      if (forward) ++f.idx;
      return DescendEdge(path, ntx::Child(p, f.idx), forward, none);
    }
    if (forward ? f.idx + 1 < count : f.idx > 0) {
      f.idx += forward ? 1 : -1;
      *none = false;
      return Status::OK();
    }
    return Climb(path, forward, none);
  }

  // Descends to the leaf where the first key >= `key` (> `key` when strict)
  // would stand, keys compared on their first n bytes. The deepest frame's
  // idx may equal the leaf's key count.
  Status DescendTo(Path* path, const unsigned char* key, size_t n, bool strict) {
    path->depth = 0;
    uint32_t page = Root();
    for (;;) {
      Status s = Push(path, page, 0);
      const unsigned char* p;
      if (s.ok()) s = Fetch(page, &p);
      if (!s.ok()) return s;
      int lo = 0;
      int hi = ntx::KeyCount(p);
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = std::memcmp(ntx::Key(p, mid), key, n);
        if (c < 0 || (strict && c == 0)) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      path->top().idx = lo;
      if (ntx::IsLeaf(p)) return Status::OK();
      page = ntx::Child(p, lo);
    }
  }

  // Positions on the first key >= `key` (> when strict); *none past the end.
  Status Bound(Path* path, const unsigned char* key, size_t n, bool strict, bool* none) {
    Status s = DescendTo(path, key, n, strict);
    const unsigned char* p;
    if (s.ok()) s = Fetch(path->top().page, &p);
    if (!s.ok()) return s;
    if (path->top().idx < ntx::KeyCount(p)) {
      *none = false;
      return Status::OK();
    }
    return Climb(path, true, none);
  }

  Status EntryAt(const Path& path, IndexEntry* out) {
    const unsigned char* p;
    Status s = Fetch(path.top().page, &p);
    if (!s.ok()) return s;
    const unsigned char* key = ntx::Key(p, path.top().idx);
    out->key.assign(reinterpret_cast<const char*>(key), geo.key_size);
    out->recno = ntx::Recno(p, path.top().idx);
    return Status::OK();
  }

  bool SameEntry(const Path& path, const IndexEntry& entry) {
    const unsigned char* p;
    if (!Fetch(path.top().page, &p).ok()) return false;
    const Frame& f = path.top();
    return f.idx < ntx::KeyCount(p) && ntx::Recno(p, f.idx) == entry.recno &&
           entry.key.size() == static_cast<size_t>(geo.key_size) &&
           std::memcmp(ntx::Key(p, f.idx), entry.key.data(), geo.key_size) == 0;
  }

  // Finds the entry by key, then by record number among the equal keys.
  Status Locate(const IndexEntry& entry, Path* path, bool* found) {
    *found = false;
    if (entry.key.size() != static_cast<size_t>(geo.key_size)) return Status::OK();
    const auto* key = reinterpret_cast<const unsigned char*>(entry.key.data());
    bool none = false;
    Status s = Bound(path, key, geo.key_size, false, &none);
    while (s.ok() && !none) {
      const unsigned char* p;
      s = Fetch(path->top().page, &p);
      if (!s.ok() || std::memcmp(ntx::Key(p, path->top().idx), key, geo.key_size) != 0) break;
      if (ntx::Recno(p, path->top().idx) == entry.recno) {
        *found = true;
        break;
      }
      s = Step(path, true, &none);
    }
    return s;
  }

  // Ends a lookup on `path`: reports its entry and keeps it for Next / Prev.
  Status Finish(const Path& path, bool none, IndexEntry* out) {
    cursor_valid = false;
    if (none) return Status::NotFound(file.name(), "no such index entry");
    Status s = EntryAt(path, out);
    if (s.ok()) {
      cursor = path;
      cursor_valid = true;
    }
    return s;
  }

  Status Edge(bool forward, IndexEntry* out) {
    Path path;
    bool none = false;
    Status s = DescendEdge(&path, Root(), forward, &none);
    return s.ok() ? Finish(path, none, out) : s;
  }

  // Next / Prev from an entry; when the entry is gone, the first entry with
  // an equal or greater key (Next) or the last with an equal or smaller key.
  Status Neighbour(const IndexEntry& from, bool forward, IndexEntry* out) {
    Path path;
    bool none = false;
    bool found = true;
    Status s;
    if (cursor_valid && SameEntry(cursor, from)) {
      path = cursor;
    } else {
      s = Locate(from, &path, &found);
    }
    if (s.ok() && found) return StepFrom(&path, forward, out);
    if (!s.ok()) return s;
    const auto* key = reinterpret_cast<const unsigned char*>(from.key.data());
    size_t n = std::min(from.key.size(), static_cast<size_t>(geo.key_size));
    s = Bound(&path, key, n, !forward, &none);
    if (s.ok() && !forward) {
      if (none) return Edge(false, out);
      s = Step(&path, false, &none);
    }
    return s.ok() ? Finish(path, none, out) : s;
  }

  Status StepFrom(Path* path, bool forward, IndexEntry* out) {
    bool none = false;
    Status s = Step(path, forward, &none);
    return s.ok() ? Finish(*path, none, out) : s;
  }

  Status Seek(std::string_view key, SeekMode mode, IndexEntry* out, bool* found) {
    *found = false;
    size_t n = std::min(key.size(), static_cast<size_t>(geo.key_size));
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    Path path;
    bool none = false;
    Status s = Bound(&path, k, n, mode == SeekMode::kLast, &none);
    if (s.ok() && mode == SeekMode::kLast) {
      if (none) {
        s = DescendEdge(&path, Root(), false, &none);
      } else {
        s = Step(&path, false, &none);
      }
    }
    if (!s.ok()) return s;
    if (!none) {
      const unsigned char* p;
      s = Fetch(path.top().page, &p);
      if (!s.ok()) return s;
      *found = std::memcmp(ntx::Key(p, path.top().idx), k, n) == 0;
    }
    if (mode != SeekMode::kSoft && !*found) none = true;
    return Finish(path, none, out);
  }

  // --- Counting -------------------------------------------------------------

  Status SubtreeCount(uint32_t page, int depth, uint32_t* out) {
    auto known = subtree_counts.find(page);
    if (known != subtree_counts.end()) {
      *out = known->second;
      return Status::OK();
    }
    if (depth > ntx::kMaxDepth) return Corrupt("the tree is deeper than 32 levels");
    const unsigned char* p;
    Status s = Fetch(page, &p);
    if (!s.ok()) return s;
    uint32_t total = ntx::KeyCount(p);
    if (!ntx::IsLeaf(p)) {
      std::vector<uint32_t> children;
      for (int i = 0; i <= ntx::KeyCount(p); ++i) children.push_back(ntx::Child(p, i));
      for (uint32_t child : children) {
        uint32_t below = 0;
        s = SubtreeCount(child, depth + 1, &below);
        if (!s.ok()) return s;
        total += below;
      }
    }
    subtree_counts[page] = total;
    *out = total;
    return Status::OK();
  }

  // Entries before the position of `path`, plus one.
  Status Ordinal(const Path& path, uint32_t* out) {
    uint32_t before = 0;
    for (int level = 0; level < path.depth; ++level) {
      const Frame& f = path.frames[level];
      bool deepest = level == path.depth - 1;
      const unsigned char* p;
      Status s = Fetch(f.page, &p);
      if (!s.ok()) return s;
      std::vector<uint32_t> left;
      if (!ntx::IsLeaf(p)) {
        for (int i = 0; i < f.idx + (deepest ? 1 : 0); ++i) left.push_back(ntx::Child(p, i));
      }
      before += f.idx;
      for (uint32_t child : left) {
        uint32_t below = 0;
        s = SubtreeCount(child, level + 1, &below);
        if (!s.ok()) return s;
        before += below;
      }
    }
    *out = before + 1;
    return Status::OK();
  }

  // --- Walking --------------------------------------------------------------

  struct WalkState {
    const std::function<void(const IndexEntry&)>* visit;
    std::unordered_set<uint32_t> seen;
    int leaf_depth = -1;
    IndexEntry last;
    bool any = false;
  };

  Status WalkPage(WalkState* w, uint32_t page, int depth) {
    if (depth > ntx::kMaxDepth) return Corrupt("the tree is deeper than 32 levels");
    if (!w->seen.insert(page).second)
      return Corrupt("page at " + Offset(page) + " is reached twice");
    Node node;
    Status s = Load(page, &node);
    if (!s.ok()) return s;
    bool leaf = node.child[0] == 0;
    if (leaf && w->leaf_depth < 0) w->leaf_depth = depth;
    if (leaf && w->leaf_depth != depth) {
      return Corrupt("leaf page at " + Offset(page) + " lies at another depth than the others");
    }
    IndexEntry entry;
    for (int i = 0; i <= node.count(); ++i) {
      if (!leaf) s = WalkPage(w, node.child[i], depth + 1);
      if (!s.ok() || i == node.count()) return s;
      entry.key.assign(node.keys, static_cast<size_t>(i) * geo.key_size, geo.key_size);
      entry.recno = node.recno[i];
      if (entry.recno == 0) return Corrupt("page at " + Offset(page) + " holds record number 0");
      if (w->any && w->last.key > entry.key) {
        return Corrupt("page at " + Offset(page) + " holds a key out of order");
      }
      w->any = true;
      w->last = entry;
      (*w->visit)(entry);
    }
    return s;
  }

  // The free list: pages outside the tree, each once, ending.
  Status WalkFreeList(WalkState* w) {
    for (uint32_t page = header.free_page; page != 0;) {
      if (!w->seen.insert(page).second) {
        return Corrupt("free page at " + Offset(page) + " is in use or listed twice");
      }
      Node node;
      Status s = Load(page, &node);
      if (!s.ok()) return s;
      if (node.count() != 0) return Corrupt("free page at " + Offset(page) + " holds keys");
      page = node.child[0];
    }
    return Status::OK();
  }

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

  Status Commit() {
    Status s;
    for (auto& [page, bytes] : dirty) {
      s = file.WriteAt(page, bytes.data(), kPageSize);
      if (!s.ok()) break;
    }
    ++next.update_counter;
    unsigned char prefix[ntx::kHeaderPrefix];
    StoreU16(prefix, next.signature);
    StoreU16(prefix + 2, next.update_counter);
    StoreU32(prefix + 4, next.root);
    StoreU32(prefix + 8, next.free_page);
    if (s.ok()) s = file.WriteAt(0, prefix, sizeof prefix);
    if (!s.ok()) {
      DropCache();
      damaged = Status::IOError(file.name(), "a change was written only in part: " + s.message());
      return damaged;
    }
    subtree_counts.clear();
    cursor_valid = false;
    for (auto& [page, bytes] : dirty) std::memcpy(cache.Insert(page), bytes.data(), kPageSize);
    header.update_counter = next.update_counter;
    header.root = next.root;
    header.free_page = next.free_page;
    std::memcpy(header_prefix, prefix, sizeof prefix);
    file_size = std::max<uint64_t>(file_size, alloc_end);
    return Status::OK();
  }

  void Store(uint32_t page, const Node& node, int begin, int end) {
    ntx::Encode(geo, node, begin, end, dirty[page].data());
  }

  void Store(uint32_t page, const Node& node) { Store(page, node, 0, node.count()); }

  void Free(uint32_t page) {
    ntx::EncodeFree(geo, next.free_page, dirty[page].data());
    next.free_page = page;
  }

  Status Allocate(uint32_t* page) {
    if (next.free_page == 0) {
      *page = static_cast<uint32_t>(alloc_end);
      alloc_end += kPageSize;
      if (alloc_end > UINT32_MAX) return Status::IOError(file.name(), "index file too large");
      return Status::OK();
    }
    Node node;
    Status s = Load(next.free_page, &node);
    if (!s.ok()) return s;
    if (node.count() != 0) return Corrupt("free page at " + Offset(next.free_page) + " holds keys");
    *page = next.free_page;
    next.free_page = node.child[0];
    return Status::OK();
  }

  const char* KeyAt(const Node& node, int i) const {
    return node.keys.data() + static_cast<size_t>(i) * geo.key_size;
  }

  void InsertItem(Node* node, int i, const char* key, uint32_t recno, uint32_t right_child) {
    node->keys.insert(static_cast<size_t>(i) * geo.key_size, key, geo.key_size);
    node->recno.insert(node->recno.begin() + i, recno);
    node->child.insert(node->child.begin() + i + 1, right_child);
  }

  void EraseItem(Node* node, int i, int child) {
    node->keys.erase(static_cast<size_t>(i) * geo.key_size, geo.key_size);
    node->recno.erase(node->recno.begin() + i);
    node->child.erase(node->child.begin() + child);
  }

  // Inserts after the entries with an equal key, splitting full pages on
  // the way back up.
  Status InsertEntry(const IndexEntry& entry) {
    if (entry.key.size() != static_cast<size_t>(geo.key_size)) {
      return Status::InvalidArgument(file.name(), "key of " + std::to_string(entry.key.size()) +
                                                      " bytes, the index has " +
                                                      std::to_string(geo.key_size));
    }
    Path path;
    Status s = DescendTo(&path, reinterpret_cast<const unsigned char*>(entry.key.data()),
                         geo.key_size, true);
    Node node;
    if (s.ok()) s = Load(path.top().page, &node);
    if (!s.ok()) return s;
    InsertItem(&node, path.top().idx, entry.key.data(), entry.recno, 0);
    int level = path.depth - 1;
    for (; node.count() > geo.max_keys; --level) {
      uint32_t page = path.frames[level].page;
      uint32_t right = 0;
      s = Allocate(&right);
      if (!s.ok()) return s;
      int half = node.count() / 2;
      Store(page, node, 0, half);
      Store(right, node, half + 1, node.count());
      std::string median(KeyAt(node, half), geo.key_size);
      uint32_t median_recno = node.recno[half];
      if (level == 0) {
        uint32_t root = 0;
        s = Allocate(&root);
        if (!s.ok()) return s;
        Node top;
        top.child = {page, right};
        top.recno = {median_recno};
        top.keys = median;
        Store(root, top);
        next.root = root;
        return Status::OK();
      }
      s = Load(path.frames[level - 1].page, &node);
      if (!s.ok()) return s;
      InsertItem(&node, path.frames[level - 1].idx, median.data(), median_recno, right);
    }
    Store(path.frames[level].page, node);
    return Status::OK();
  }

  Status RemoveEntry(const IndexEntry& entry) {
    Path path;
    bool found = false;
    Status s = Locate(entry, &path, &found);
    if (!s.ok()) return s;
    if (!found)
      return Status::NotFound(file.name(), "no entry for record " + std::to_string(entry.recno));
    Node node;
    s = Load(path.top().page, &node);
    if (!s.ok()) return s;
    int i = path.top().idx;
    if (node.child[0] == 0) {
      EraseItem(&node, i, i);
      return Rebalance(path, std::move(node));
    }
    // A key of a branch page gives way to the greatest key below it, which
    // sits at the end of a leaf.
    uint32_t branch = path.top().page;
    uint32_t page = node.child[i];
    Node leaf;
    for (;;) {
      s = Push(&path, page, 0);
      if (s.ok()) s = Load(page, &leaf);
      if (!s.ok()) return s;
      path.top().idx = leaf.count();
      if (leaf.child[0] == 0) break;
      page = leaf.child.back();
    }
    if (leaf.count() == 0) return Corrupt("leaf page at " + Offset(page) + " is empty");
    int last = leaf.count() - 1;
    std::memcpy(node.keys.data() + static_cast<size_t>(i) * geo.key_size, KeyAt(leaf, last),
                geo.key_size);
    node.recno[i] = leaf.recno[last];
    Store(branch, node);
    EraseItem(&leaf, last, last);
    return Rebalance(path, std::move(leaf));
  }

  // The items of two neighbouring children and the key between them.
  Node Join(const Node& left, const Node& parent, int sep, const Node& right) const {
    Node joined = left;
    joined.keys.append(KeyAt(parent, sep), geo.key_size);
    joined.recno.push_back(parent.recno[sep]);
    joined.keys += right.keys;
    joined.recno.insert(joined.recno.end(), right.recno.begin(), right.recno.end());
    joined.child.insert(joined.child.end(), right.child.begin(), right.child.end());
    return joined;
  }

  // Restores the minimum fill from the deepest page of `path` (now holding
  // `node`) upwards: a page below half full merges with a neighbour when both
  // fit in one page, else shares the neighbour's keys evenly.
  Status Rebalance(const Path& path, Node node) {
    int level = path.depth - 1;
    while (level > 0 && node.count() < geo.half_page) {
      const Frame& up = path.frames[level - 1];
      Node parent;
      Status s = Load(up.page, &parent);
      if (!s.ok()) return s;
      if (parent.count() == 0) break;
      int sep = std::max(up.idx - 1, 0);  // the key between children sep and sep + 1
      bool node_is_left = up.idx == sep;
      uint32_t left_page = parent.child[sep];
      uint32_t right_page = parent.child[sep + 1];
      Node other;
      s = Load(node_is_left ? right_page : left_page, &other);
      if (!s.ok()) return s;
      Node joined = node_is_left ? Join(node, parent, sep, other) : Join(other, parent, sep, node);
      bool merge = joined.count() <= geo.max_keys;
      if (merge) {
        Store(left_page, joined);
        Free(right_page);
        EraseItem(&parent, sep, sep + 1);
      } else {
        int half = joined.count() / 2;
        Store(left_page, joined, 0, half);
        Store(right_page, joined, half + 1, joined.count());
        std::memcpy(parent.keys.data() + static_cast<size_t>(sep) * geo.key_size,
                    KeyAt(joined, half), geo.key_size);
        parent.recno[sep] = joined.recno[half];
      }
      node = std::move(parent);
      --level;
      if (!merge) break;
    }
    uint32_t page = path.frames[level].page;
    if (level == 0 && node.count() == 0 && node.child[0] != 0) {
      next.root = node.child[0];
      Free(page);
    } else {
      Store(page, node);
    }
    return Status::OK();
  }
};

NtxIndex::NtxIndex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NtxIndex::~NtxIndex() = default;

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
  if (s.ok() && impl->file_size < kPageSize) {
    s = Status::Corruption(file.name(), "file of " + std::to_string(impl->file_size) +
                                            " bytes is shorter than an index header");
  }
  if (s.ok()) s = file.ReadExact(0, page, kPageSize);
  impl->End();
  if (!s.ok()) return s;
  std::string fault = ntx::DecodeHeader(page, impl->file_size, &impl->header);
  if (!fault.empty()) return Status::Corruption(file.name(), "header: " + fault);
  const NtxHeader& h = impl->header;
  if (h.descending) return Status::NotSupported(file.name(), "descending index");
  if (h.unique) return Status::NotSupported(file.name(), "unique index");
  if (!h.for_expression.empty()) return Status::NotSupported(file.name(), "conditional index");
  impl->geo = Geometry::For(h.key_size, h.max_keys, h.half_page);
  std::memcpy(impl->header_prefix, page, ntx::kHeaderPrefix);
  const unsigned char* root;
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

Status NtxIndex::Position(const IndexEntry& entry, uint32_t* position) {
  return impl_->Locked(File::LockType::kRead, [&] {
    Path path;
    bool found = false;
    Status s = impl_->Locate(entry, &path, &found);
    if (s.ok() && !found) s = Status::NotFound(impl_->file.name(), "entry not in the index");
    return s.ok() ? impl_->Ordinal(path, position) : s;
  });
}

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
  if (old_entry.key == new_entry.key && old_entry.recno == new_entry.recno) return Status::OK();
  return impl_->Change([&] {
    Status s = impl_->RemoveEntry(old_entry);
    return s.ok() ? impl_->InsertEntry(new_entry) : s;
  });
}

Status NtxIndex::Walk(const std::function<void(const IndexEntry&)>& visit) {
  return impl_->Locked(File::LockType::kRead, [&] {
    Impl::WalkState state;
    state.visit = &visit;
    Status s = impl_->WalkPage(&state, impl_->header.root, 1);
    return s.ok() ? impl_->WalkFreeList(&state) : s;
  });
}

Status NtxIndex::Sync() { return impl_->file.Sync(); }

}  // namespace table
