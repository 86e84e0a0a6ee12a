// The index page cache against a model: whatever it still holds is the
// latest page stored at that offset, and it never holds more than asked.
#include "runtime/table/page_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace {

using table::PageCache;

// Stamps the page with its offset in the first four bytes and the version in the last four, so a
// page found later can be checked against the model; VersionOf reads back only the trailing
// version.
void Fill(unsigned char* page, uint32_t offset, uint32_t version) {
  std::memcpy(page, &offset, sizeof offset);
  std::memcpy(page + PageCache::kPageSize - sizeof version, &version, sizeof version);
}

uint32_t VersionOf(const unsigned char* page) {
  uint32_t version;
  std::memcpy(&version, page + PageCache::kPageSize - sizeof version, sizeof version);
  return version;
}

TEST(PageCache, HoldsOnlyTheLatestCopiesWithinItsCapacity) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    PageCache cache(64);
    std::map<uint32_t, uint32_t> latest;  // offset -> version stored last
    for (uint32_t version = 1; version <= 20000; ++version) {
      // Offsets are multiples of 1024 from 1024 to 204800, which gives 200 distinct pages against
      // a capacity of 64, so the cache has to evict.
      uint32_t offset = 1024 * (1 + rng() % 200);
      // Values 0 to 59 insert, 60 to 69 erase, 70 clears, and 71 to 99 only look up; a lookup
      // follows every step.
      int dice = static_cast<int>(rng() % 100);
      if (dice < 60) {
        Fill(cache.Insert(offset), offset, version);
        latest[offset] = version;
      } else if (dice < 70) {
        cache.Erase(offset);
        latest.erase(offset);
      } else if (dice < 71) {
        cache.Clear();
        latest.clear();
      }
      const unsigned char* page = cache.Find(offset);
      if (page != nullptr) {
        // A page the model lacks would mean an erased or cleared page, or one never stored, came
        // back.
        ASSERT_TRUE(latest.count(offset)) << "offset " << offset;
        ASSERT_EQ(VersionOf(page), latest[offset]);
      }
    }
    int held = 0;
    // Only offsets still in the model are looked up, so held counts the live pages the cache kept.
    for (const auto& [offset, version] : latest) {
      const unsigned char* page = cache.Find(offset);
      if (page == nullptr) continue;
      ++held;
      EXPECT_EQ(VersionOf(page), version);
    }
    EXPECT_LE(held, 64);
    EXPECT_GT(held, 0);
  }
}

TEST(PageCache, KeepsPagesInUseOverPagesPassedBy) {
  PageCache cache(4);
  Fill(cache.Insert(1024), 1024, 1);
  // The page at 1024 is inserted once and then looked up after each of 49 further inserts into a
  // cache of four; the test expects it to outlive pages that are only inserted.
  for (uint32_t offset = 2048; offset < 2048 + 1024 * 50; offset += 1024) {
    Fill(cache.Insert(offset), offset, 1);
    ASSERT_NE(cache.Find(1024), nullptr) << "evicted by " << offset;
  }
}

}  // namespace
