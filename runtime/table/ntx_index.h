// An NTX index file: a B-tree of (key, record number) entries in 1024-byte
// pages, as doc/table_format.md lays out byte by byte.
//
// Sharing: every operation takes the index lock of the lock convention (a
// read lock for lookups, a write lock for changes) for its duration only, and
// compares the header's update counter, root and free page with those it last
// saw; when another process changed the tree, the cached pages are dropped.
// A change writes its pages, then the header with the update counter plus one.
//
// Equal keys are not ordered by record number in files other engines
// maintain, so an entry is found by its key and then by its record number
// among the equal keys.
//
// Damage: every page is validated when read (key count, item offsets, child
// offsets inside the file, depth bounded); a bad page is a Corruption status
// naming the file and the page, never a crash or a loop, and nothing is
// written to that index any more.
//
// Thread safety: one thread at a time (it belongs to one work area).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/status.h"

namespace table {

struct IndexEntry {
  std::string key;  // exactly key_size bytes
  uint32_t recno = 0;
};

// Fields of the 1024-byte header page.
struct NtxHeader {
  uint16_t signature = 6;
  uint16_t update_counter = 0;
  uint32_t root = 0;       // file offset of the root page
  uint32_t free_page = 0;  // file offset of the first free page, 0 = none
  uint16_t item_size = 0;  // key_size + 8
  uint16_t key_size = 0;
  uint16_t key_decimals = 0;
  uint16_t max_keys = 0;   // keys per page
  uint16_t half_page = 0;  // max_keys / 2
  std::string key_expression;
  bool unique = false;
  bool descending = false;
  std::string for_expression;
};

enum class SeekMode {
  kExact,  // first entry whose key begins with the sought key
  kSoft,   // that, or else the first entry with a greater key
  kLast,   // last entry whose key begins with the sought key
};

class NtxIndex {
 public:
  // Opens an existing index file; validates the header and the root page.
  // Descending, unique and conditional (FOR) indexes are NotSupported. An
  // exclusive opening takes no index locks, since no other copy can have the
  // file open.
  static Status Open(const std::string& path, bool exclusive, std::unique_ptr<NtxIndex>* out);
  // Writes a complete index file holding `entries` (in any order; equal keys
  // keep record-number order), replacing any file at `path`. Keys must all be
  // key_size bytes. Fast enough for millions of entries. The file is written
  // under a temporary name and renamed over `path` when complete.
  static Status Build(const std::string& path, const std::string& key_expression, int key_size,
                      std::vector<IndexEntry> entries);
  // The same from keys stored back to back, key_size bytes each, and the
  // record numbers alongside: spares a string per entry on large builds.
  static Status Build(const std::string& path, const std::string& key_expression, int key_size,
                      std::string_view keys, const std::vector<uint32_t>& recnos);
  ~NtxIndex();

  const std::string& path() const;
  const NtxHeader& header() const;
  int key_size() const;
  const std::string& key_expression() const;

  // Navigation. NotFound when there is no such entry (empty index, past the
  // last or before the first). Next and Prev are cheap from the entry the
  // last lookup ended on while the tree is unchanged; from an entry no longer
  // in the index they go on from its key: Next to the first entry with an
  // equal or greater key, Prev to the last with an equal or smaller one.
  Status First(IndexEntry* out);
  Status Last(IndexEntry* out);
  Status Next(const IndexEntry& from, IndexEntry* out);
  Status Prev(const IndexEntry& from, IndexEntry* out);
  // The key is compared on min(key.size(), key_size) bytes as unsigned bytes;
  // "" matches every entry. *found tells whether the entry matches the key.
  // NotFound when no entry qualifies.
  Status Seek(std::string_view key, SeekMode mode, IndexEntry* out, bool* found);
  // 1-based ordinal position of an entry; NotFound when it is not in the index.
  Status Position(const IndexEntry& entry, uint32_t* position);
  Status Count(uint32_t* count);

  // Adds the entry after the entries with an equal key.
  Status Insert(const IndexEntry& entry);
  // NotFound when the entry is not in the index.
  Status Remove(const IndexEntry& entry);
  // Remove + Insert under one write lock, when a record's key changed;
  // nothing is written when the old entry is not found.
  Status Replace(const IndexEntry& old_entry, const IndexEntry& new_entry);

  // Walks every entry in order, validating the whole tree (page structure,
  // key order, every page reached once, leaves at one depth, the free
  // list). Stops at the first fault. `visit` must not call this index.
  Status Walk(const std::function<void(const IndexEntry&)>& visit);

  Status Sync();  // the file's data to disk

 private:
  struct Impl;
  explicit NtxIndex(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace table
