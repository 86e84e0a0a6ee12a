/*
 * Checks, decodes and encodes the raw bytes of index pages and of the header page. A page starts
 * with its key count, followed by max_keys + 1 two-byte item offsets. Each item holds a child
 * offset, a record number and the key, except the extra last item, which carries only the
 * rightmost child. CheckPage validates the offset table and child offsets before Decode turns a
 * page into a Node. InitPage and Encode write pages back, and DecodeHeader and EncodeHeader do the
 * same for the first page.
 */
#include "runtime/table/ntx_page.h"

#include <bitset>
#include <cstring>

namespace table::ntx {

namespace {

std::string Number(uint64_t n) { return std::to_string(n); }

// Offset 0 is the header, so a page offset must be a nonzero multiple of the page size lying
// wholly inside the file. For example, in a 3072-byte file with 1024-byte pages, 1024 and 2048
// pass and 3072 does not.
bool PageOffsetSound(uint32_t offset, uint64_t file_size) {
  return offset >= kPageSize && offset % kPageSize == 0 &&
         offset + uint64_t{kPageSize} <= file_size;
}

// A NUL-terminated text inside [at, at + room) of the header.
bool ReadText(const unsigned char* page, size_t at, size_t room, std::string* out) {
  // Fails when no NUL lies within the room, so a text never runs past its field.
  const void* nul = std::memchr(page + at, 0, room);
  if (nul == nullptr) return false;
  out->assign(reinterpret_cast<const char*>(page + at),
              static_cast<const unsigned char*>(nul) - (page + at));
  return true;
}

}  // namespace

// Returns an empty string for a sound page, else the fault text that Fetch wraps into a
// Corruption. Each of the max_keys + 1 slot offsets, used or not, must lie on an item boundary at
// or after items_base and end inside the page. No two slots may share an item, so the items may
// appear in any order but never overlap.
std::string CheckPage(const Geometry& g, const unsigned char* page, uint32_t offset,
                      uint64_t file_size) {
  int count = KeyCount(page);
  if (count > g.max_keys) {
    return "has " + Number(count) + " keys (at most " + Number(g.max_keys) + ")";
  }
  std::bitset<128> used;  // a page has at most 1022 / 11 slots
  for (int i = 0; i <= g.max_keys; ++i) {
    int slot = LoadU16(page + 2 + 2 * i);
    int rel = slot - g.items_base;
    // rel / item_size is the item's slot number, which the bitset marks as taken.
    if (rel < 0 || rel % g.item_size != 0 || slot + g.item_size > static_cast<int>(kPageSize)) {
      return "item " + Number(i) + " lies at a bad offset " + Number(slot);
    }
    if (used[rel / g.item_size]) return "two items share offset " + Number(slot);
    used[rel / g.item_size] = true;
  }
  bool leaf = IsLeaf(page);
  // Only the count + 1 items in use have their child offsets checked: either all zero (a leaf) or
  // all nonzero, none pointing to this page, and each inside the file.
  for (int i = 0; i <= count; ++i) {
    uint32_t child = Child(page, i);
    if ((child == 0) != leaf) return "mixes leaf and branch items";
    if (child == 0) continue;
    if (child == offset) return "refers to itself";
    if (!PageOffsetSound(child, file_size)) {
      return "refers to a page at " + Number(child) + " outside the file";
    }
  }
  return "";
}

// Expects a page that passed CheckPage: count keys give count + 1 children, with the keys packed
// back to back, key_size bytes each.
Node Decode(const Geometry& g, const unsigned char* page) {
  Node node;
  int count = KeyCount(page);
  node.child.resize(count + 1);
  node.recno.resize(count);
  node.keys.resize(static_cast<size_t>(count) * g.key_size);
  for (int i = 0; i <= count; ++i) node.child[i] = Child(page, i);
  for (int i = 0; i < count; ++i) {
    node.recno[i] = Recno(page, i);
    std::memcpy(node.keys.data() + static_cast<size_t>(i) * g.key_size, Key(page, i), g.key_size);
  }
  return node;
}

// Lays the items out in slot order: item i at items_base + i * item_size, with every other byte
// zeroed.
void InitPage(const Geometry& g, int count, unsigned char* page) {
  std::memset(page, 0, kPageSize);
  StoreU16(page, static_cast<uint16_t>(count));
  for (int i = 0; i <= g.max_keys; ++i) {
    StoreU16(page + 2 + 2 * i, static_cast<uint16_t>(g.items_base + i * g.item_size));
  }
}

// Writes keys begin to end - 1 and children begin to end as a page of end - begin keys, so each
// half of a split Node can be stored. Example: begin 3, end 5 writes keys 3 and 4 with children 3,
// 4 and 5. The last item carries only a child.
void Encode(const Geometry& g, const Node& node, int begin, int end, unsigned char* page) {
  InitPage(g, end - begin, page);
  for (int i = begin; i <= end; ++i) {
    unsigned char* item = ItemPlace(g, page, i - begin);
    StoreU32(item, node.child[i]);
    if (i == end) break;
    StoreU32(item + 4, node.recno[i]);
    std::memcpy(item + 8, node.keys.data() + static_cast<size_t>(i) * g.key_size, g.key_size);
  }
}

// A free page holds no keys, and its single child offset links to the next free page, with 0
// ending the list; WalkFreeList follows this form.
void EncodeFree(const Geometry& g, uint32_t next, unsigned char* page) {
  Node empty;
  empty.child = {next};
  Encode(g, empty, 0, 0, page);
}

// Checks the fields in dependency order, and writes out only when every check passes. max_keys + 1
// items, each with its two-byte offset, plus the count must fit in a page. Example: key_size 10
// gives item_size 18, and 51 * 20 + 2 = 1022 fits 1024 bytes, so max_keys may be at most 50.
// half_page must lie between 1 and max_keys / 2.
std::string DecodeHeader(const unsigned char* page, uint64_t file_size, NtxHeader* out) {
  NtxHeader h;
  h.signature = LoadU16(page);
  h.update_counter = LoadU16(page + 2);
  h.root = LoadU32(page + 4);
  h.free_page = LoadU32(page + 8);
  h.item_size = LoadU16(page + 12);
  h.key_size = LoadU16(page + 14);
  h.key_decimals = LoadU16(page + 16);
  h.max_keys = LoadU16(page + 18);
  h.half_page = LoadU16(page + 20);
  if (h.signature != kSignature) return "not an NTX index (signature " + Number(h.signature) + ")";
  if (h.key_size < 1 || h.key_size > kMaxKeySize) return "bad key size " + Number(h.key_size);
  if (h.item_size != h.key_size + 8) return "bad item size " + Number(h.item_size);
  if (h.max_keys < 2 || (h.max_keys + 1) * (h.item_size + 2) + 2 > static_cast<int>(kPageSize)) {
    return "bad number of keys per page " + Number(h.max_keys);
  }
  if (h.half_page < 1 || h.half_page > h.max_keys / 2)
    return "bad half page " + Number(h.half_page);
  if (!PageOffsetSound(h.root, file_size)) return "root page offset " + Number(h.root) + " is bad";
  if (h.free_page != 0 && !PageOffsetSound(h.free_page, file_size)) {
    return "free page offset " + Number(h.free_page) + " is bad";
  }
  if (!ReadText(page, kExpressionOffset, kExpressionRoom, &h.key_expression) ||
      h.key_expression.empty()) {
    return "bad key expression text";
  }
  if (!ReadText(page, kForOffset, kForRoom, &h.for_expression)) return "bad FOR expression text";
  h.unique = page[kUniqueOffset] != 0;
  h.descending = page[kDescendingOffset] != 0;
  *out = std::move(h);
  return "";
}

// Zero-fills the page first, so each text is cut to its room less one byte and stays
// NUL-terminated.
void EncodeHeader(const NtxHeader& h, unsigned char* page) {
  std::memset(page, 0, kPageSize);
  StoreU16(page, h.signature);
  StoreU16(page + 2, h.update_counter);
  StoreU32(page + 4, h.root);
  StoreU32(page + 8, h.free_page);
  StoreU16(page + 12, h.item_size);
  StoreU16(page + 14, h.key_size);
  StoreU16(page + 16, h.key_decimals);
  StoreU16(page + 18, h.max_keys);
  StoreU16(page + 20, h.half_page);
  std::memcpy(page + kExpressionOffset, h.key_expression.data(),
              std::min(h.key_expression.size(), kExpressionRoom - 1));
  page[kUniqueOffset] = h.unique ? 1 : 0;
  page[kDescendingOffset] = h.descending ? 1 : 0;
  std::memcpy(page + kForOffset, h.for_expression.data(),
              std::min(h.for_expression.size(), kForRoom - 1));
}

}  // namespace table::ntx
