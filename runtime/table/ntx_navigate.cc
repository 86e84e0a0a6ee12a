// NtxIndex positions: descents, steps, seeks, ordinal positions and the
// validating walk.
#include <algorithm>
#include <cstring>

#include "runtime/table/ntx_index_impl.h"

namespace table {

using ntx::Offset;
using ntx::Path;

// Scans every frame already on the path, so a child offset that points back to an ancestor is
// reported instead of looping.
Status NtxIndex::Impl::Push(Path* path, uint32_t page, int idx) {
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

// Goes down the leftmost (forward) or rightmost child on each level; on a branch, idx records the
// child taken, 0 or count. An empty leaf hands over to Climb. For an empty index whose root leaf
// has no keys, Climb pops the only frame and sets *none.
Status NtxIndex::Impl::DescendEdge(Path* path, uint32_t page, bool forward, bool* none) {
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

// Pops the deepest frame, then walks up. Forward, a branch frame whose idx is the child just left
// is positioned on key idx, if idx < count. Backward, the key before child idx is idx - 1.
// Example: coming up from child 2 of a branch with 3 keys, forward stops on key 2 and backward on
// key 1.
Status NtxIndex::Impl::Climb(Path* path, bool forward, bool* none) {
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

// A branch frame at the top is positioned on key idx. The next entry is the first key of child idx
// + 1 and the previous one is the last key of child idx, so idx is increased only when moving
// forward. The frame then holds the child taken, as Climb expects.
Status NtxIndex::Impl::Step(Path* path, bool forward, bool* none) {
  Frame& f = path->top();
  const unsigned char* p;
  Status s = Fetch(f.page, &p);
  if (!s.ok()) return s;
  int count = ntx::KeyCount(p);
  if (!ntx::IsLeaf(p)) {
    if (forward) ++f.idx;
    return DescendEdge(path, ntx::Child(p, f.idx), forward, none);
  }
  // Within a leaf, move one key when one remains in that direction; otherwise Climb finds the
  // enclosing key.
  if (forward ? f.idx + 1 < count : f.idx > 0) {
    f.idx += forward ? 1 : -1;
    *none = false;
    return Status::OK();
  }
  return Climb(path, forward, none);
}

// Rebuilds the path from the root. On each page a binary search leaves lo on the first key not
// less than the probe (strict: greater than it), comparing only n bytes, so a short probe matches
// every key it prefixes. On a branch, lo is also the child whose keys lie between key lo - 1 and
// key lo. Non-strict therefore enters the child left of an equal key, where earlier equal entries
// may be.
Status NtxIndex::Impl::DescendTo(Path* path, const unsigned char* key, size_t n, bool strict) {
  path->depth = 0;
  uint32_t page = Root();
  for (;;) {
    Status s = Push(path, page, 0);
    const unsigned char* p;
    if (s.ok()) s = Fetch(page, &p);
    if (!s.ok()) return s;
    // The page is seldom in the processor's caches: asking for all its lines
    // at once makes the binary search wait for memory once, not per probe.
    for (uint32_t line = 0; line < kPageSize; line += 64) __builtin_prefetch(p + line);
    // Example with keys A, C, C, E and probe C: non-strict ends with lo 1, strict with lo 3.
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

// A leaf idx equal to the leaf's key count means the bound lies past this leaf. Climb then stops
// on the enclosing key, or sets *none when no key follows.
Status NtxIndex::Impl::Bound(Path* path, const unsigned char* key, size_t n, bool strict,
                             bool* none) {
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

Status NtxIndex::Impl::EntryAt(const Path& path, IndexEntry* out) {
  const unsigned char* p;
  Status s = Fetch(path.top().page, &p);
  if (!s.ok()) return s;
  const unsigned char* key = ntx::Key(p, path.top().idx);
  out->key.assign(reinterpret_cast<const char*>(key), geo.key_size);
  out->recno = ntx::Recno(p, path.top().idx);
  return Status::OK();
}

// Tells whether the kept cursor still stands on exactly this entry. A failed fetch or a shifted
// page gives false, and the caller then locates the entry afresh.
bool NtxIndex::Impl::SameEntry(const Path& path, const IndexEntry& entry) {
  const unsigned char* p;
  if (!Fetch(path.top().page, &p).ok()) return false;
  const Frame& f = path.top();
  return f.idx < ntx::KeyCount(p) && ntx::Recno(p, f.idx) == entry.recno &&
         entry.key.size() == static_cast<size_t>(geo.key_size) &&
         std::memcmp(ntx::Key(p, f.idx), entry.key.data(), geo.key_size) == 0;
}

// A key of the wrong size is never in the index, so found stays false without touching any page.
// Otherwise the search starts at the first equal key and steps forward through the run of equal
// keys comparing record numbers, since equal keys are not ordered by record number. It stops at
// the first differing key or at the end.
Status NtxIndex::Impl::Locate(const IndexEntry& entry, Path* path, bool* found) {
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

// The cursor is invalidated first, so after a NotFound or a failed read, Next and Prev cannot
// reuse an older position.
Status NtxIndex::Impl::Finish(const Path& path, bool none, IndexEntry* out) {
  cursor_valid = false;
  if (none) return Status::NotFound(file.name(), "no such index entry");
  Status s = EntryAt(path, out);
  if (s.ok()) {
    cursor = path;
    cursor_valid = true;
  }
  return s;
}

Status NtxIndex::Impl::Edge(bool forward, IndexEntry* out) {
  Path path;
  bool none = false;
  Status s = DescendEdge(&path, Root(), forward, &none);
  return s.ok() ? Finish(path, none, out) : s;
}

// Starts from the kept cursor when it still matches from, else from Locate. When from is gone,
// forward uses the non-strict bound, which already is the first entry with an equal or greater
// key. Backward uses the strict bound, the first greater key, then steps back one to the last
// equal or smaller entry. When no key is greater, the answer is the index's last entry.
Status NtxIndex::Impl::Neighbour(const IndexEntry& from, bool forward, IndexEntry* out) {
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

Status NtxIndex::Impl::StepFrom(Path* path, bool forward, IndexEntry* out) {
  bool none = false;
  Status s = Step(path, forward, &none);
  return s.ok() ? Finish(*path, none, out) : s;
}

// kExact and kSoft take the first key not less than the probe prefix. kLast takes the first
// greater key and steps back one, or takes the last entry when no key is greater. *found compares
// the reached key's first n bytes with the probe. kExact and kLast turn a miss into NotFound;
// kSoft keeps the entry. An empty probe gives n 0, so every key matches.
Status NtxIndex::Impl::Seek(std::string_view key, SeekMode mode, IndexEntry* out, bool* found) {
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

// Adds the page's own keys to the totals of its children, recursing, and keeps each page's total
// in subtree_counts. Child offsets are copied out before recursing, because a later Fetch may
// invalidate p. The depth check ends the recursion on a tree whose pages refer to each other in a
// cycle.
Status NtxIndex::Impl::SubtreeCount(uint32_t page, int depth, uint32_t* out) {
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

// On each level, counts the keys left of the frame's idx and the entries of the children left of
// it. On the deepest level idx is a key, so on a branch the child just left of that key is counted
// too. Example: root frame idx 1 over a leaf with idx 2, where child 0 holds 5 entries, gives 1 +
// 5 + 2 = 8 before, so position 9.
Status NtxIndex::Impl::Ordinal(const Path& path, uint32_t* out) {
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

// Visits in order: child i, then key i, and finally the last child. seen reports a page reached
// twice. The first leaf sets leaf_depth, and every other leaf must match it. Keys are compared as
// std::string, which compares char data as unsigned bytes, so each key must not sort below the one
// visited before it.
Status NtxIndex::Impl::WalkPage(WalkState* w, uint32_t page, int depth) {
  if (depth > ntx::kMaxDepth) return Corrupt("the tree is deeper than 32 levels");
  if (!w->seen.insert(page).second) return Corrupt("page at " + Offset(page) + " is reached twice");
  Node node;
  Status s = Load(page, &node);
  if (!s.ok()) return s;
  // A leaf is told by its first child being 0; CheckPage already required every child of a page to
  // agree with it.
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

// Follows child[0] from the header's free page until 0. The list shares seen with the tree walk,
// so a page also in the tree, or a cycle in the list, is reported. Each free page must hold no
// keys.
Status NtxIndex::Impl::WalkFreeList(WalkState* w) {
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

}  // namespace table
