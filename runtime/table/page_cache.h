// A bounded cache of 1024-byte index pages by file offset. When full, the
// clock algorithm picks a page that was not used since the hand last passed
// it, so the upper levels of a tree, used by every lookup, stay. Clear costs
// the same however many pages are cached, since other processes' changes
// may empty the cache before every lookup.
//
// A pointer returned by Find or Insert is valid until the next Insert, Erase
// or Clear.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace table {

class PageCache {
 public:
  static constexpr size_t kPageSize = 1024;

  // `capacity` pages at most; page offset 0 is never cached.
  explicit PageCache(size_t capacity);

  // The cached page at `offset`, or nullptr.
  const unsigned char* Find(uint32_t offset) {
    for (size_t i = Home(offset);; i = (i + 1) & mask_) {
      const Entry& e = table_[i];
      if (e.generation != generation_) return nullptr;
      if (e.offset == offset) {
        Slot& slot = *slots_[e.slot];
        slot.used = true;
        return slot.data;
      }
    }
  }
  // A buffer for the page at `offset`, to be filled by the caller; replaces
  // any cached copy.
  unsigned char* Insert(uint32_t offset);
  void Erase(uint32_t offset);
  void Clear();

 private:
  // An open-addressing table entry; entries and slots of an older
  // generation count as empty.
  struct Entry {
    uint32_t offset = 0;
    uint32_t slot = 0;
    uint32_t generation = 0;
  };
  struct Slot {
    uint32_t offset = 0;
    uint32_t generation = 0;
    bool used = false;
    unsigned char data[kPageSize];
  };

  size_t Home(uint32_t offset) const {
    return (static_cast<uint64_t>(offset / kPageSize) * 0x9E3779B97F4A7C15ull >> 40) & mask_;
  }
  size_t TakeSlot();
  void Unlink(uint32_t offset);

  size_t capacity_;
  size_t mask_;
  uint32_t generation_ = 1;
  std::vector<Entry> table_;
  std::vector<std::unique_ptr<Slot>> slots_;
  size_t hand_ = 0;
};

}  // namespace table
