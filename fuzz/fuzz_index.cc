// Fuzzes the index reader and the changes made through it: the input is an
// NTX file, used once on its own and once attached to a sound appointment
// table as its second order.
#include <memory>

#include "fuzz/fuzz_util.h"
#include "runtime/table/ntx_index.h"

namespace {

constexpr int kSteps = 300;

void Steps(table::NtxIndex& index, bool forward) {
  table::IndexEntry at;
  table::Status s = forward ? index.First(&at) : index.Last(&at);
  for (int n = 0; s.ok() && n < kSteps; ++n)
    s = forward ? index.Next(at, &at) : index.Prev(at, &at);
}

// Every lookup and change of the index on its own.
void UseAlone(const std::string& path) {
  std::unique_ptr<table::NtxIndex> index;
  if (!table::NtxIndex::Open(path, false, &index).ok()) return;
  index->Walk([](const table::IndexEntry&) {});
  Steps(*index, true);
  Steps(*index, false);
  table::IndexEntry at;
  bool found = false;
  uint32_t n = 0;
  for (table::SeekMode mode :
       {table::SeekMode::kExact, table::SeekMode::kSoft, table::SeekMode::kLast}) {
    index->Seek("2000", mode, &at, &found);
  }
  index->Count(&n);
  if (index->First(&at).ok()) index->Position(at, &n);
  std::string key(static_cast<size_t>(index->key_size()), ' ');
  index->Insert({key, 7});
  index->Replace({key, 7}, {std::string(key.size(), 'K'), 7});
  index->Remove({std::string(key.size(), 'K'), 7});
  index->Remove(at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::ScratchDir();
  static const std::string table = [] {
    fuzz::CreateAppointments(dir, 60);
    return fuzz::ReadFile(dir + "/Appt.dbf") + fuzz::ReadFile(dir + "/Appt.dbt");
  }();
  static const size_t table_size = fuzz::ReadFile(dir + "/Appt.dbf").size();
  std::string path = dir + "/Apptdate.ntx";
  fuzz::WriteFile(path, data, size);
  UseAlone(path);
  fuzz::WriteFile(path, data, size);
  fuzz::WriteFile(dir + "/Appt.dbf", table.substr(0, table_size));
  fuzz::WriteFile(dir + "/Appt.dbt", table.substr(table_size));
  std::unique_ptr<table::WorkArea> area;
  if (table::WorkArea::Open(dir + "/Appt", "APPT", table::OpenMode::kShared, &area).ok() &&
      area->AttachIndex(path).ok()) {
    fuzz::Tour(*area);
  }
  return 0;
}
