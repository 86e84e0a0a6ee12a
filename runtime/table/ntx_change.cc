// NtxIndex changes: inserts with page splits, removals with merges and
// sharing between neighbours, page allocation from the free list, and the
// commit that writes the changed pages, then the header.
#include <algorithm>
#include <cstring>

#include "runtime/table/ntx_index_impl.h"

namespace table {

using ntx::Offset;

// Pages go out from the highest offset down: pages new at the end of the
// file are written before any page that refers to them, so a writer that
// stops part-way (killed, or refused a write) never leaves a page pointing
// past the end of the file, and the index still opens.
Status NtxIndex::Impl::Commit() {
  Status s;
  // Writes stop at the first failure; the map is walked from its highest offset down.
  for (auto it = dirty.rbegin(); it != dirty.rend() && s.ok(); ++it) {
    s = file.WriteAt(it->first, it->second.data(), kPageSize);
  }
  // The counter and new root and free list go out only after every page, in one write of the
  // header prefix.
  ++next.update_counter;
  unsigned char prefix[ntx::kHeaderPrefix];
  StoreU16(prefix, next.signature);
  StoreU16(prefix + 2, next.update_counter);
  StoreU32(prefix + 4, next.root);
  StoreU32(prefix + 8, next.free_page);
  if (s.ok()) s = file.WriteAt(0, prefix, sizeof prefix);
  // Any failed write drops the cache and keeps the error in `damaged`, which is also returned.
  if (!s.ok()) {
    DropCache();
    damaged = Status::IOError(file.name(), "a change was written only in part: " + s.message());
    return damaged;
  }
  // Cached subtree counts and the cursor describe the old tree shape, so they are discarded.
  subtree_counts.clear();
  cursor_valid = false;
  // Committed pages are copied into the cache so later loads see the new contents without
  // rereading.
  for (auto& [page, bytes] : dirty) std::memcpy(cache.Insert(page), bytes.data(), kPageSize);
  header.update_counter = next.update_counter;
  header.root = next.root;
  header.free_page = next.free_page;
  std::memcpy(header_prefix, prefix, sizeof prefix);
  // Pages appended at alloc_end grow the known file size.
  file_size = std::max<uint64_t>(file_size, alloc_end);
  return Status::OK();
}

void NtxIndex::Impl::Store(uint32_t page, const Node& node, int begin, int end) {
  ntx::Encode(geo, node, begin, end, dirty[page].data());
}

void NtxIndex::Impl::Store(uint32_t page, const Node& node) { Store(page, node, 0, node.count()); }

void NtxIndex::Impl::Free(uint32_t page) {
  // The freed page records the old list head, which Allocate later reads back from child[0], and
  // becomes the new head.
  ntx::EncodeFree(geo, next.free_page, dirty[page].data());
  next.free_page = page;
}

Status NtxIndex::Impl::Allocate(uint32_t* page) {
  // With an empty free list the page comes from the end of the file; offsets must fit in 32 bits.
  if (next.free_page == 0) {
    *page = static_cast<uint32_t>(alloc_end);
    alloc_end += kPageSize;
    if (alloc_end > UINT32_MAX) return Status::IOError(file.name(), "index file too large");
    return Status::OK();
  }
  Node node;
  Status s = Load(next.free_page, &node);
  if (!s.ok()) return s;
  // A page on the free list must decode with no keys; anything else means the list points into the
  // tree.
  if (node.count() != 0) return Corrupt("free page at " + Offset(next.free_page) + " holds keys");
  *page = next.free_page;
  next.free_page = node.child[0];
  return Status::OK();
}

// The new child goes right of key i, so child i stays on the key's left.
void NtxIndex::Impl::InsertItem(Node* node, int i, const char* key, uint32_t recno,
                                uint32_t right_child) {
  node->keys.insert(static_cast<size_t>(i) * geo.key_size, key, geo.key_size);
  node->recno.insert(node->recno.begin() + i, recno);
  node->child.insert(node->child.begin() + i + 1, right_child);
}

// The caller picks which child goes: a leaf passes i (all its children are zero), a merge passes
// sep + 1 to drop the right page.
void NtxIndex::Impl::EraseItem(Node* node, int i, int child) {
  node->keys.erase(static_cast<size_t>(i) * geo.key_size, geo.key_size);
  node->recno.erase(node->recno.begin() + i);
  node->child.erase(node->child.begin() + child);
}

Status NtxIndex::Impl::InsertEntry(const IndexEntry& entry) {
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
  // Splits run upward while a page overflows: with max_keys 4 and 5 keys, half is 2, keys 0-1
  // stay, key 2 rises as the median, keys 3-4 go to a new right page.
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
    // Splitting the root adds a new root of one key and two children, so the tree grows a level.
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
    // The median enters the parent at the descent position with the new page as its right child;
    // the loop repeats if the parent now overflows.
    InsertItem(&node, path.frames[level - 1].idx, median.data(), median_recno, right);
  }
  Store(path.frames[level].page, node);
  return Status::OK();
}

Status NtxIndex::Impl::RemoveEntry(const IndexEntry& entry) {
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
  // A key on a leaf is erased in place.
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
    // Each step records the rightmost child as the descent position, so Rebalance later sees this
    // leaf as its parent's last child.
    path.top().idx = leaf.count();
    if (leaf.child[0] == 0) break;
    page = leaf.child.back();
  }
  if (leaf.count() == 0) return Corrupt("leaf page at " + Offset(page) + " is empty");
  int last = leaf.count() - 1;
  // The branch key takes the predecessor's key and record number, then the predecessor leaves its
  // leaf and rebalancing starts there.
  std::memcpy(node.keys.data() + static_cast<size_t>(i) * geo.key_size, KeyAt(leaf, last),
              geo.key_size);
  node.recno[i] = leaf.recno[last];
  Store(branch, node);
  EraseItem(&leaf, last, last);
  return Rebalance(path, std::move(leaf));
}

ntx::Node NtxIndex::Impl::Join(const Node& left, const Node& parent, int sep,
                               const Node& right) const {
  // Left keys, the parent's separator, then right keys; children of both follow, giving one more
  // child than keys.
  Node joined = left;
  joined.keys.append(KeyAt(parent, sep), geo.key_size);
  joined.recno.push_back(parent.recno[sep]);
  joined.keys += right.keys;
  joined.recno.insert(joined.recno.end(), right.recno.begin(), right.recno.end());
  joined.child.insert(joined.child.end(), right.child.begin(), right.child.end());
  return joined;
}

Status NtxIndex::Impl::Rebalance(const Path& path, Node node) {
  int level = path.depth - 1;
  // The root is exempt from the half-full rule.
  while (level > 0 && node.count() < geo.half_page) {
    const Frame& up = path.frames[level - 1];
    Node parent;
    Status s = Load(up.page, &parent);
    if (!s.ok()) return s;
    if (parent.count() == 0) break;
    // The sibling is the right one for the first child, otherwise the left one: position 0 gives
    // sep 0 and child 1, position 3 gives sep 2 and child 2.
    int sep = std::max(up.idx - 1, 0);  // the key between children sep and sep + 1
    bool node_is_left = up.idx == sep;
    uint32_t left_page = parent.child[sep];
    uint32_t right_page = parent.child[sep + 1];
    Node other;
    s = Load(node_is_left ? right_page : left_page, &other);
    if (!s.ok()) return s;
    Node joined = node_is_left ? Join(node, parent, sep, other) : Join(other, parent, sep, node);
    // Merging frees the right page and drops the separator from the parent; otherwise the joined
    // keys are split again and the middle one replaces the separator.
    bool merge = joined.count() <= geo.max_keys;
    if (merge) {
      Store(left_page, joined);
      Free(right_page);
      EraseItem(&parent, sep, sep + 1);
    } else {
      int half = joined.count() / 2;
      Store(left_page, joined, 0, half);
      Store(right_page, joined, half + 1, joined.count());
      std::memcpy(parent.keys.data() + static_cast<size_t>(sep) * geo.key_size, KeyAt(joined, half),
                  geo.key_size);
      parent.recno[sep] = joined.recno[half];
    }
    node = std::move(parent);
    --level;
    // Sharing leaves the parent's key count unchanged, so only a merge needs another step up.
    if (!merge) break;
  }
  uint32_t page = path.frames[level].page;
  // A root left with no keys but a child hands the root to that child and the tree loses a level.
  if (level == 0 && node.count() == 0 && node.child[0] != 0) {
    next.root = node.child[0];
    Free(page);
  } else {
    Store(page, node);
  }
  return Status::OK();
}

}  // namespace table
