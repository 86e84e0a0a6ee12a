// NTX index speed on a million entries shaped like the appointment date
// index: bulk build, exact seeks, a walk with Next.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/table/ntx_index.h"

namespace {

using table::IndexEntry;
using table::NtxIndex;

constexpr uint32_t kEntries = 1000000;
constexpr int kKeySize = 21;

// DTOS(DATE) + USERID + TIME of generated appointments.
std::vector<IndexEntry> AppointmentKeys() {
  static const char* users[] = {"ADMIN   ", "OFFICE1 ", "OFFICE2 ", "SALES   ", "SALESMGR",
                                "JIM     ", "KATE    ", "MARIA   ", "ROBERT  ", "ZED1234 "};
  std::mt19937 rng(42);
  std::vector<IndexEntry> entries;
  entries.reserve(kEntries);
  char key[kKeySize + 1];
  for (uint32_t r = 1; r <= kEntries; ++r) {
    unsigned year = 1995 + rng() % 36, month = 1 + rng() % 12, day = 1 + rng() % 28;
    unsigned minutes = (7 * 60 + rng() % (12 * 60)) / 15 * 15;
    std::snprintf(key, sizeof key, "%04u%02u%02u%s%02u:%02u", year, month, day, users[rng() % 10],
                  minutes / 60, minutes % 60);
    entries.push_back({std::string(key, kKeySize), r});
  }
  return entries;
}

struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine_bench.XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

// One built index shared by the lookup benchmarks.
struct BuiltIndex {
  BuiltIndex() : entries(AppointmentKeys()), path(folder.path + "/Apptdate.ntx") {
    NtxIndex::Build(path, "DTOS(APPT->DATE) + APPT->USERID + APPT->TIME", kKeySize, entries);
    NtxIndex::Open(path, false, &index);
  }
  Folder folder;
  std::vector<IndexEntry> entries;
  std::string path;
  std::unique_ptr<NtxIndex> index;
};

BuiltIndex& Shared() {
  static BuiltIndex built;
  return built;
}

// Keys back to back, as a work area collects them from the table.
void BM_BuildMillionEntries(benchmark::State& state) {
  BuiltIndex& built = Shared();
  std::string keys;
  std::vector<uint32_t> recnos;
  for (const IndexEntry& e : built.entries) {
    keys += e.key;
    recnos.push_back(e.recno);
  }
  for (auto _ : state) {
    table::Status s =
        NtxIndex::Build(built.folder.path + "/build.ntx", "KEY", kKeySize, keys, recnos);
    if (!s.ok()) state.SkipWithError(s.ToString().c_str());
  }
}
BENCHMARK(BM_BuildMillionEntries)->Unit(benchmark::kMillisecond);

// 100,000 exact seeks of existing keys in random order, shared mode.
void BM_ExactSeek(benchmark::State& state) {
  BuiltIndex& built = Shared();
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 100000; ++i) keys.push_back(built.entries[rng() % kEntries].key);
  IndexEntry at;
  bool found = false;
  for (auto _ : state) {
    for (const std::string& key : keys) {
      table::Status s = built.index->Seek(key, table::SeekMode::kExact, &at, &found);
      if (!s.ok()) state.SkipWithError(s.ToString().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_ExactSeek)->Unit(benchmark::kMillisecond);

// A record moving to another key and back, as an edit does: two Replace
// calls, each a remove and an insert under one write lock.
void BM_ReplaceKey(benchmark::State& state) {
  BuiltIndex& built = Shared();
  std::mt19937 rng(9);
  for (auto _ : state) {
    const IndexEntry& e = built.entries[rng() % kEntries];
    IndexEntry moved{built.entries[rng() % kEntries].key, e.recno};
    table::Status s = built.index->Replace(e, moved);
    if (s.ok()) s = built.index->Replace(moved, e);
    if (!s.ok()) state.SkipWithError(s.ToString().c_str());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReplaceKey)->Unit(benchmark::kMicrosecond);

void BM_NextWalk(benchmark::State& state) {
  BuiltIndex& built = Shared();
  uint64_t steps = 0;
  for (auto _ : state) {
    IndexEntry at;
    IndexEntry next;
    table::Status s = built.index->First(&at);
    while (s.ok()) {
      s = built.index->Next(at, &next);
      std::swap(at, next);
      ++steps;
    }
  }
  state.SetItemsProcessed(steps);
}
BENCHMARK(BM_NextWalk)->Unit(benchmark::kMillisecond);

}  // namespace
