// NtxIndex::Build: sorts the entries and writes the tree bottom-up in one
// sequential pass, every page at least half full, into a new file that
// replaces the old one only when complete.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/table/file.h"
#include "runtime/table/ntx_index.h"
#include "runtime/table/ntx_page.h"

namespace table {

namespace {

using ntx::Geometry;
using ntx::kPageSize;

// An entry ready for sorting: the first 24 key bytes as big-endian words,
// so that most comparisons are three integer compares.
struct SortItem {
  uint64_t word[3];
  uint32_t recno;
  uint32_t index;  // into the caller's entries, for keys longer than 24 bytes
};
constexpr int kWordBytes = sizeof(SortItem::word);

SortItem MakeSortItem(const IndexEntry& e, uint32_t index) {
  unsigned char bytes[kWordBytes] = {};
  std::memcpy(bytes, e.key.data(), std::min<size_t>(e.key.size(), kWordBytes));
  SortItem item{{0, 0, 0}, e.recno, index};
  for (int i = 0; i < kWordBytes; ++i) item.word[i / 8] = item.word[i / 8] << 8 | bytes[i];
  return item;
}

std::vector<SortItem> SortedItems(const std::vector<IndexEntry>& entries, int key_size) {
  std::vector<SortItem> items(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    items[i] = MakeSortItem(entries[i], static_cast<uint32_t>(i));
  }
  size_t tail = key_size > kWordBytes ? key_size - kWordBytes : 0;
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    for (int i = 0; i < 3; ++i) {
      if (a.word[i] != b.word[i]) return a.word[i] < b.word[i];
    }
    if (tail > 0) {
      int c = std::memcmp(entries[a.index].key.data() + kWordBytes,
                          entries[b.index].key.data() + kWordBytes, tail);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  });
  return items;
}

// Writes pages in the order they are made, children before their parent,
// through a large buffer.
class TreeWriter {
 public:
  TreeWriter(File* file, const Geometry& geo, const std::vector<IndexEntry>& entries,
             const std::vector<SortItem>& items)
      : file_(file), geo_(geo), entries_(entries), items_(items) {
    buffer_.reserve(kBufferPages * kPageSize);
  }

  // Writes the tree of items [begin, begin + n) with `height` levels and
  // returns the offset of its top page.
  Status WriteTree(size_t begin, size_t n, int height, uint32_t* top) {
    ntx::Node node;
    if (height == 1) {
      node.child.assign(n + 1, 0);
      for (size_t i = begin; i < begin + n; ++i) AddKey(&node, i);
      return Emit(node, top);
    }
    // As few keys as leave every child within its capacity; the entries
    // spread evenly over the children.
    uint64_t child_span = Capacity(height - 1) + 1;
    size_t keys = static_cast<size_t>((n + child_span) / child_span - 1);
    size_t children = keys + 1;
    size_t each = (n - keys) / children;
    size_t extra = (n - keys) % children;
    std::vector<uint32_t> child(children);
    std::vector<size_t> separators;
    size_t pos = begin;
    for (size_t c = 0; c < children; ++c) {
      size_t span = each + (c < extra ? 1 : 0);
      Status s = WriteTree(pos, span, height - 1, &child[c]);
      if (!s.ok()) return s;
      pos += span;
      if (c < keys) separators.push_back(pos++);
    }
    node.child = std::move(child);
    for (size_t i : separators) AddKey(&node, i);
    return Emit(node, top);
  }

  // Entries a tree of `height` levels holds at most.
  uint64_t Capacity(int height) const {
    uint64_t span = 1;
    for (int i = 0; i < height && span <= UINT32_MAX; ++i) span *= geo_.max_keys + 1;
    return span - 1;
  }

  Status Flush() {
    Status s = file_->WriteAt(buffer_start_, buffer_.data(), buffer_.size());
    buffer_start_ += buffer_.size();
    buffer_.clear();
    return s;
  }

 private:
  static constexpr size_t kBufferPages = 1024;

  void AddKey(ntx::Node* node, size_t i) const {
    const SortItem& item = items_[i];
    node->recno.push_back(item.recno);
    if (geo_.key_size > kWordBytes) {
      node->keys += entries_[item.index].key;
      return;
    }
    for (int b = 0; b < geo_.key_size; ++b) {
      node->keys += static_cast<char>(item.word[b / 8] >> (56 - 8 * (b % 8)));
    }
  }

  Status Emit(const ntx::Node& node, uint32_t* offset) {
    *offset = static_cast<uint32_t>(buffer_start_ + buffer_.size());
    buffer_.resize(buffer_.size() + kPageSize);
    ntx::Encode(geo_, node, 0, node.count(), buffer_.data() + buffer_.size() - kPageSize);
    return buffer_.size() == kBufferPages * kPageSize ? Flush() : Status::OK();
  }

  File* file_;
  Geometry geo_;
  const std::vector<IndexEntry>& entries_;
  const std::vector<SortItem>& items_;
  std::vector<unsigned char> buffer_;
  uint64_t buffer_start_ = kPageSize;  // page 0 is the header, written last
};

Status CheckBuildInput(const std::string& name, const std::string& key_expression, int key_size,
                       const std::vector<IndexEntry>& entries) {
  if (key_size < 1 || key_size > ntx::kMaxKeySize) {
    return Status::InvalidArgument(name,
                                   "key size " + std::to_string(key_size) + " (1 to 250 bytes)");
  }
  if (key_expression.empty() || key_expression.size() >= ntx::kExpressionRoom ||
      key_expression.find('\0') != std::string::npos) {
    return Status::InvalidArgument(name, "key expression must be 1 to 255 characters");
  }
  if (entries.size() > UINT32_MAX / 2) return Status::InvalidArgument(name, "too many entries");
  for (const IndexEntry& e : entries) {
    if (e.key.size() != static_cast<size_t>(key_size)) {
      return Status::InvalidArgument(name, "key of record " + std::to_string(e.recno) + " has " +
                                               std::to_string(e.key.size()) + " bytes, not " +
                                               std::to_string(key_size));
    }
  }
  return Status::OK();
}

Status WriteIndexFile(File* file, const std::string& key_expression, int key_size,
                      const std::vector<IndexEntry>& entries) {
  std::vector<SortItem> items = SortedItems(entries, key_size);
  NtxHeader header;
  header.key_size = static_cast<uint16_t>(key_size);
  header.item_size = static_cast<uint16_t>(key_size + 8);
  header.max_keys = static_cast<uint16_t>(ntx::MaxKeysFor(key_size));
  header.half_page = header.max_keys / 2;
  header.key_expression = key_expression;
  Geometry geo = Geometry::For(key_size, header.max_keys, header.half_page);
  TreeWriter writer(file, geo, entries, items);
  int height = 1;
  while (writer.Capacity(height) < items.size()) ++height;
  Status s = writer.WriteTree(0, items.size(), height, &header.root);
  if (s.ok()) s = writer.Flush();
  unsigned char page[kPageSize];
  ntx::EncodeHeader(header, page);
  return s.ok() ? file->WriteAt(0, page, kPageSize) : s;
}

}  // namespace

Status NtxIndex::Build(const std::string& path, const std::string& key_expression, int key_size,
                       std::vector<IndexEntry> entries) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  Status s = CheckBuildInput(name, key_expression, key_size, entries);
  if (!s.ok()) return s;
  std::string temp = path + ".tmp";
  ::unlink(temp.c_str());
  File file;
  s = file.Create(temp);
  if (s.ok()) s = WriteIndexFile(&file, key_expression, key_size, entries);
  file.Close();
  if (s.ok() && std::rename(temp.c_str(), path.c_str()) != 0) {
    s = Status::IOError(name, "cannot replace the index file");
  }
  if (!s.ok()) ::unlink(temp.c_str());
  return s;
}

}  // namespace table
