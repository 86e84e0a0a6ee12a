// The bytes of NTX index files: the header page, index pages and their
// validation. doc/table_format.md lays the format out; NtxIndex and its bulk
// builder are the only users.
//
// Thread safety: plain functions over caller-owned buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/table/ntx_index.h"
#include "runtime/table/text_util.h"

namespace table::ntx {

inline constexpr uint32_t kPageSize = 1024;
inline constexpr uint16_t kSignature = 6;
inline constexpr int kMaxKeySize = 250;
inline constexpr int kMaxDepth = 32;  // a sound tree of 2^32 entries is far shallower
inline constexpr size_t kExpressionOffset = 22;
inline constexpr size_t kUniqueOffset = 278;
inline constexpr size_t kDescendingOffset = 280;
inline constexpr size_t kForOffset = 282;
inline constexpr size_t kExpressionRoom = kUniqueOffset - kExpressionOffset;  // incl. the NUL
inline constexpr size_t kForRoom = 256;
inline constexpr size_t kHeaderPrefix = 12;  // signature, counter, root, free page

// Keys per page for a key size: as many items of key_size + 8 bytes, each
// with its 2-byte slot, as fit after the key count, one of them kept for the
// right-most child, rounded down to an even number so that a split halves a
// full page exactly (30 for 21-byte keys, 54 for 8, 38 for 16).
inline int MaxKeysFor(int key_size) {
  int items = static_cast<int>(kPageSize - 2) / (key_size + 8 + 2);
  return (items - 1) / 2 * 2;
}

// The sizes every page of one file shares.
struct Geometry {
  int key_size = 0;
  int item_size = 0;
  int max_keys = 0;
  int half_page = 0;
  int items_base = 0;  // page offset of the first item slot

  static Geometry For(int key_size, int max_keys, int half_page) {
    return Geometry{key_size, key_size + 8, max_keys, half_page, 2 + 2 * (max_keys + 1)};
  }
};

using Page = unsigned char[kPageSize];

// Field access inside a page. Item i is found through its 2-byte slot.
inline int KeyCount(const unsigned char* page) { return LoadU16(page); }
inline const unsigned char* Item(const unsigned char* page, int i) {
  return page + LoadU16(page + 2 + 2 * i);
}
inline uint32_t Child(const unsigned char* page, int i) { return LoadU32(Item(page, i)); }
inline uint32_t Recno(const unsigned char* page, int i) { return LoadU32(Item(page, i) + 4); }
inline const unsigned char* Key(const unsigned char* page, int i) { return Item(page, i) + 8; }
inline bool IsLeaf(const unsigned char* page) { return Child(page, 0) == 0; }

// Checks the structure of a page read at `offset` from a file of
// `file_size` bytes. Returns "" when sound, else what is wrong.
std::string CheckPage(const Geometry& g, const unsigned char* page, uint32_t offset,
                      uint64_t file_size);

// Starts a page of `count` keys: slots in ascending order, items zeroed.
void InitPage(const Geometry& g, int count, unsigned char* page);
// Where item i of a page started by InitPage lies.
inline unsigned char* ItemPlace(const Geometry& g, unsigned char* page, int i) {
  return page + g.items_base + i * g.item_size;
}

// A page decoded for restructuring: count keys, count + 1 children.
struct Node {
  std::vector<uint32_t> child;
  std::vector<uint32_t> recno;
  std::string keys;  // count * key_size bytes

  int count() const { return static_cast<int>(recno.size()); }
};
Node Decode(const Geometry& g, const unsigned char* page);
// Writes items [begin, end) of `node` into `page` with child[end] as the
// right-most child, slots in ascending order.
void Encode(const Geometry& g, const Node& node, int begin, int end, unsigned char* page);
// An empty page on the free list, pointing to the next free page.
void EncodeFree(const Geometry& g, uint32_t next, unsigned char* page);

// Reads and checks the header page; `file_size` bounds the root and free
// page. Returns "" when sound, else what is wrong.
std::string DecodeHeader(const unsigned char* page, uint64_t file_size, NtxHeader* out);
void EncodeHeader(const NtxHeader& header, unsigned char* page);

}  // namespace table::ntx
