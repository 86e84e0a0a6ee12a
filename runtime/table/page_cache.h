// A bounded cache of 1024-byte index pages by file offset. When full, the
// clock algorithm picks a page that was not used since the hand last passed
// it, so the upper levels of a tree, used by every lookup, stay.
//
// A pointer returned by Find or Insert is valid until the next Insert, Erase
// or Clear.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace table {

class PageCache {
 public:
  static constexpr size_t kPageSize = 1024;

  explicit PageCache(size_t capacity) : capacity_(capacity) {}

  // The cached page at `offset`, or nullptr.
  const unsigned char* Find(uint32_t offset) {
    auto it = where_.find(offset);
    if (it == where_.end()) return nullptr;
    Slot& slot = *slots_[it->second];
    slot.used = true;
    return slot.data;
  }
  // A buffer for the page at `offset`, to be filled by the caller; replaces
  // any cached copy.
  unsigned char* Insert(uint32_t offset);
  void Erase(uint32_t offset);
  void Clear();

 private:
  struct Slot {
    uint32_t offset = 0;
    bool used = false;
    unsigned char data[kPageSize];
  };

  size_t capacity_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<size_t> spare_;  // slots emptied by Erase
  std::unordered_map<uint32_t, size_t> where_;
  size_t hand_ = 0;
};

}  // namespace table
