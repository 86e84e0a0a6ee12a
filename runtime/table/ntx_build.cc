// NtxIndex::Build: sorts the entries and writes the tree bottom-up in one
// sequential pass, every page but the root at least half full, into a new
// file that replaces the old one only when complete.
//
// Sorting a million keys by comparison is slow, so keys become integers
// first: each pair of key bytes is replaced by its rank among the pairs
// that occur in that place, and the ranks of the leading pairs, packed most
// significant first, form a 64-bit code that orders as the key bytes do. A
// radix sort orders the codes; only runs of equal codes whose keys were not
// coded whole are then sorted by comparison.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/table/file.h"
#include "runtime/table/ntx_index.h"
#include "runtime/table/ntx_page.h"

namespace table {

namespace {

using ntx::Geometry;
using ntx::kPageSize;

struct Coded {
  uint64_t code;
  uint32_t recno;
  uint32_t index;  // of the entry in the caller's order
};

// Builds order-preserving codes of fixed-size keys from byte pairs.
class KeyCoder {
 public:
  KeyCoder(std::string_view keys, int key_size)
      : keys_(keys), key_size_(key_size), pairs_(std::min((key_size + 1) / 2, kMaxPairs)) {}

  // Ranks the pairs present in each place; decides how many places fit.
  void Learn() {
    rank_.assign(static_cast<size_t>(pairs_) << 16, 0);
    size_t n = keys_.size() / key_size_;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char* key = Key(i);
      for (int p = 0; p < pairs_; ++p) rank_[static_cast<size_t>(p) << 16 | Pair(key, p)] = 1;
    }
    int total = 0;
    for (coded_ = 0; coded_ < pairs_; ++coded_) {
      uint16_t* ranks = &rank_[static_cast<size_t>(coded_) << 16];
      uint32_t distinct = 0;
      for (uint32_t v = 0; v < 65536; ++v) {
        if (ranks[v] != 0) ranks[v] = static_cast<uint16_t>(distinct++);
      }
      int bits = std::bit_width(distinct - 1);
      if (total + bits > 64) break;
      bits_[coded_] = bits;
      total += bits;
    }
    code_bits_ = total;
  }

  uint64_t Encode(size_t i) const {
    const unsigned char* key = Key(i);
    uint64_t code = 0;
    for (int p = 0; p < coded_; ++p) {
      code = code << bits_[p] | rank_[static_cast<size_t>(p) << 16 | Pair(key, p)];
    }
    return code;
  }

  int code_bits() const { return code_bits_; }
  // True when equal codes mean equal keys.
  bool whole() const { return coded_ * 2 >= key_size_; }

 private:
  static constexpr int kMaxPairs = 16;

  const unsigned char* Key(size_t i) const {
    return reinterpret_cast<const unsigned char*>(keys_.data()) + i * key_size_;
  }
  // The pair at place p, big-endian; a last odd byte pairs with zero.
  uint32_t Pair(const unsigned char* key, int p) const {
    int at = 2 * p;
    return static_cast<uint32_t>(key[at]) << 8 | (at + 1 < key_size_ ? key[at + 1] : 0);
  }

  std::string_view keys_;
  int key_size_;
  int pairs_;
  int coded_ = 0;
  int code_bits_ = 0;
  int bits_[kMaxPairs] = {};
  std::vector<uint16_t> rank_;  // by place and pair: the pair's rank
};

// Stable least-significant-digit radix sort on the low `bits` bits of code,
// in as few passes of at most 11 bits as cover them.
void RadixSort(std::vector<Coded>* items, int bits) {
  int passes = (bits + 10) / 11;
  if (passes == 0) return;
  int digit = (bits + passes - 1) / passes;
  uint64_t mask = (uint64_t{1} << digit) - 1;
  std::vector<Coded> spare(items->size());
  std::vector<uint32_t> start(size_t{1} << digit);
  for (int shift = 0; shift < bits; shift += digit) {
    std::fill(start.begin(), start.end(), 0);
    for (const Coded& c : *items) ++start[c.code >> shift & mask];
    if (std::find(start.begin(), start.end(), items->size()) != start.end()) continue;
    uint32_t sum = 0;
    for (uint32_t& s : start) sum += std::exchange(s, sum);
    for (const Coded& c : *items) spare[start[c.code >> shift & mask]++] = c;
    items->swap(spare);
  }
}

// Entries in key order, equal keys in record-number order.
std::vector<Coded> SortEntries(std::string_view keys, int key_size,
                               const std::vector<uint32_t>& recnos) {
  if (recnos.empty()) return {};
  KeyCoder coder(keys, key_size);
  coder.Learn();
  std::vector<Coded> items(recnos.size());
  for (size_t i = 0; i < items.size(); ++i) {
    items[i] = Coded{coder.Encode(i), recnos[i], static_cast<uint32_t>(i)};
  }
  RadixSort(&items, coder.code_bits());
  bool in_recno_order = std::is_sorted(recnos.begin(), recnos.end());
  if (coder.whole() && in_recno_order) return items;
  auto less = [&](const Coded& a, const Coded& b) {
    int c = std::memcmp(keys.data() + size_t{a.index} * key_size,
                        keys.data() + size_t{b.index} * key_size, key_size);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  for (auto run = items.begin(); run != items.end();) {
    auto end = std::find_if(run, items.end(), [&](const Coded& c) { return c.code != run->code; });
    if (end - run > 1) std::sort(run, end, less);
    run = end;
  }
  return items;
}

// Writes pages in the order they are made, children before their parent,
// through a large buffer.
class TreeWriter {
 public:
  TreeWriter(File* file, const Geometry& geo, std::string_view keys,
             const std::vector<Coded>& items)
      : file_(file), geo_(geo), keys_(keys), items_(items) {
    buffer_.reserve(kBufferPages * kPageSize);
  }

  // Writes the tree of sorted entries [begin, begin + n) with `height`
  // levels and returns the offset of its top page.
  Status WriteTree(size_t begin, size_t n, int height, uint32_t* top) {
    if (height == 1) {
      unsigned char* page = NewPage(top);
      ntx::InitPage(geo_, static_cast<int>(n), page);
      for (size_t i = 0; i < n; ++i) PutItem(page, static_cast<int>(i), begin + i, 0);
      return PageDone();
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
    unsigned char* page = NewPage(top);
    ntx::InitPage(geo_, static_cast<int>(keys), page);
    for (size_t i = 0; i < keys; ++i) PutItem(page, static_cast<int>(i), separators[i], child[i]);
    StoreU32(ntx::ItemPlace(geo_, page, static_cast<int>(keys)), child[keys]);
    return PageDone();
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

  unsigned char* NewPage(uint32_t* offset) {
    *offset = static_cast<uint32_t>(buffer_start_ + buffer_.size());
    buffer_.resize(buffer_.size() + kPageSize);
    return buffer_.data() + buffer_.size() - kPageSize;
  }

  Status PageDone() { return buffer_.size() == kBufferPages * kPageSize ? Flush() : Status::OK(); }

  void PutItem(unsigned char* page, int slot, size_t entry, uint32_t child) const {
    unsigned char* item = ntx::ItemPlace(geo_, page, slot);
    const Coded& c = items_[entry];
    StoreU32(item, child);
    StoreU32(item + 4, c.recno);
    std::memcpy(item + 8, keys_.data() + size_t{c.index} * geo_.key_size, geo_.key_size);
  }

  File* file_;
  Geometry geo_;
  std::string_view keys_;
  const std::vector<Coded>& items_;
  std::vector<unsigned char> buffer_;
  uint64_t buffer_start_ = kPageSize;  // page 0 is the header, written last
};

Status CheckBuildInput(const std::string& name, const std::string& key_expression, int key_size,
                       size_t key_bytes, const std::vector<uint32_t>& recnos) {
  if (key_size < 1 || key_size > ntx::kMaxKeySize) {
    return Status::InvalidArgument(name,
                                   "key size " + std::to_string(key_size) + " (1 to 250 bytes)");
  }
  if (key_expression.empty() || key_expression.size() >= ntx::kExpressionRoom ||
      key_expression.find('\0') != std::string::npos) {
    return Status::InvalidArgument(name, "key expression must be 1 to 255 characters");
  }
  if (recnos.size() > UINT32_MAX / 2) return Status::InvalidArgument(name, "too many entries");
  if (key_bytes != recnos.size() * key_size) {
    return Status::InvalidArgument(name, std::to_string(key_bytes) + " key bytes for " +
                                             std::to_string(recnos.size()) + " entries of " +
                                             std::to_string(key_size) + " bytes");
  }
  return Status::OK();
}

Status WriteIndexFile(File* file, const std::string& key_expression, int key_size,
                      std::string_view keys, const std::vector<uint32_t>& recnos) {
  std::vector<Coded> items = SortEntries(keys, key_size, recnos);
  NtxHeader header;
  header.key_size = static_cast<uint16_t>(key_size);
  header.item_size = static_cast<uint16_t>(key_size + 8);
  header.max_keys = static_cast<uint16_t>(ntx::MaxKeysFor(key_size));
  header.half_page = header.max_keys / 2;
  header.key_expression = key_expression;
  Geometry geo = Geometry::For(key_size, header.max_keys, header.half_page);
  TreeWriter writer(file, geo, keys, items);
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
                       std::string_view keys, const std::vector<uint32_t>& recnos) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  Status s = CheckBuildInput(name, key_expression, key_size, keys.size(), recnos);
  if (!s.ok()) return s;
  std::string temp = path + ".tmp";
  ::unlink(temp.c_str());
  File file;
  s = file.Create(temp);
  if (s.ok()) s = WriteIndexFile(&file, key_expression, key_size, keys, recnos);
  file.Close();
  if (s.ok() && std::rename(temp.c_str(), path.c_str()) != 0) {
    s = Status::IOError(name, "cannot replace the index file");
  }
  if (!s.ok()) ::unlink(temp.c_str());
  return s;
}

Status NtxIndex::Build(const std::string& path, const std::string& key_expression, int key_size,
                       std::vector<IndexEntry> entries) {
  std::string keys;
  std::vector<uint32_t> recnos;
  keys.reserve(entries.size() * std::max(key_size, 0));
  recnos.reserve(entries.size());
  for (const IndexEntry& e : entries) {
    if (e.key.size() != static_cast<size_t>(key_size)) {
      return Status::InvalidArgument(path.substr(path.find_last_of('/') + 1),
                                     "key of record " + std::to_string(e.recno) + " has " +
                                         std::to_string(e.key.size()) + " bytes, not " +
                                         std::to_string(key_size));
    }
    keys += e.key;
    recnos.push_back(e.recno);
  }
  return Build(path, key_expression, key_size, keys, recnos);
}

}  // namespace table
