#include "runtime/table/page_cache.h"

namespace table {

PageCache::PageCache(size_t capacity) : capacity_(capacity) {
  size_t size = 16;
  while (size < 2 * capacity) size *= 2;
  table_.resize(size);
  mask_ = size - 1;
}

unsigned char* PageCache::Insert(uint32_t offset) {
  Unlink(offset);
  size_t index = TakeSlot();
  Slot& slot = *slots_[index];
  slot.offset = offset;
  slot.generation = generation_;
  slot.used = false;  // a page read once, as by a scan, goes first
  size_t i = Home(offset);
  while (table_[i].generation == generation_) i = (i + 1) & mask_;
  table_[i] = Entry{offset, static_cast<uint32_t>(index), generation_};
  return slot.data;
}

void PageCache::Erase(uint32_t offset) { Unlink(offset); }

void PageCache::Clear() {
  if (++generation_ != 0) return;
  // After four billion clears the generations start again from scratch.
  for (Entry& e : table_) e.generation = 0;
  for (auto& slot : slots_) slot->generation = 0;
  generation_ = 1;
}

// A slot that holds no cached page: a stale one under the clock hand, a new
// one while below capacity, else the next one not used since the hand last
// passed.
size_t PageCache::TakeSlot() {
  if (!slots_.empty() && slots_[hand_]->generation != generation_) {
    size_t index = hand_;
    hand_ = (hand_ + 1) % slots_.size();
    return index;
  }
  if (slots_.size() < capacity_) {
    slots_.push_back(std::make_unique<Slot>());
    return slots_.size() - 1;
  }
  for (;;) {
    size_t index = hand_;
    Slot& slot = *slots_[index];
    hand_ = (hand_ + 1) % slots_.size();
    if (slot.generation != generation_) return index;
    if (!slot.used) {
      Unlink(slot.offset);
      return index;
    }
    slot.used = false;
  }
}

// Removes the entry of `offset`, shifting later entries of its probe run
// back so that every entry stays reachable from its home position.
void PageCache::Unlink(uint32_t offset) {
  size_t hole = Home(offset);
  for (;; hole = (hole + 1) & mask_) {
    if (table_[hole].generation != generation_) return;
    if (table_[hole].offset == offset) break;
  }
  slots_[table_[hole].slot]->generation = 0;
  for (size_t next = (hole + 1) & mask_; table_[next].generation == generation_;
       next = (next + 1) & mask_) {
    size_t home = Home(table_[next].offset);
    // The entry at `next` may fill the hole unless its home lies after the
    // hole, up to `next`, in probe order.
    bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (!stays) {
      table_[hole] = table_[next];
      hole = next;
    }
  }
  table_[hole].generation = 0;
}

}  // namespace table
