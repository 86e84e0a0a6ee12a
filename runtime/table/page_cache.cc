#include "runtime/table/page_cache.h"

namespace table {

unsigned char* PageCache::Insert(uint32_t offset) {
  auto it = where_.find(offset);
  size_t index;
  if (it != where_.end()) {
    index = it->second;
  } else if (!spare_.empty()) {
    index = spare_.back();
    spare_.pop_back();
  } else if (slots_.size() < capacity_) {
    index = slots_.size();
    slots_.push_back(std::make_unique<Slot>());
  } else {
    while (slots_[hand_]->used) {
      slots_[hand_]->used = false;
      hand_ = (hand_ + 1) % slots_.size();
    }
    index = hand_;
    hand_ = (hand_ + 1) % slots_.size();
    where_.erase(slots_[index]->offset);
  }
  Slot& slot = *slots_[index];
  slot.offset = offset;
  slot.used = true;
  where_[offset] = index;
  return slot.data;
}

void PageCache::Erase(uint32_t offset) {
  auto it = where_.find(offset);
  if (it == where_.end()) return;
  Slot& slot = *slots_[it->second];
  slot.used = false;
  spare_.push_back(it->second);
  where_.erase(it);
}

void PageCache::Clear() {
  where_.clear();
  spare_.clear();
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i]->used = false;
    spare_.push_back(i);
  }
}

}  // namespace table
