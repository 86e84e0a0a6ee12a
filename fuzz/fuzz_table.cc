// Fuzzes the table reader: the input is Appt.dbf, beside a sound memo file
// and the two appointment indexes, which it may no longer fit.
#include <memory>

#include "fuzz/fuzz_util.h"

namespace {

struct Companions {
  Companions() : dir(fuzz::ScratchDir()) {
    fuzz::CreateAppointments(dir, 40);
    std::unique_ptr<table::WorkArea> area;
    if (table::WorkArea::Open(dir + "/Appt", "APPT", table::OpenMode::kExclusive, &area).ok()) {
      area->CreateIndex(dir + "/Apptuser", fuzz::kUserKey);
      area->CreateIndex(dir + "/Apptdate", fuzz::kDateKey);
    }
    area.reset();
    for (const char* name : {"/Appt.dbt", "/Apptuser.ntx", "/Apptdate.ntx"}) {
      files.emplace_back(dir + name, fuzz::ReadFile(dir + name));
    }
  }
  std::string dir;
  std::vector<std::pair<std::string, std::string>> files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Companions companions;
  for (const auto& [path, bytes] : companions.files) fuzz::WriteFile(path, bytes);
  fuzz::WriteFile(companions.dir + "/Appt.dbf", data, size);
  std::unique_ptr<table::WorkArea> area;
  if (!table::WorkArea::Open(companions.dir + "/Appt", "APPT", table::OpenMode::kShared, &area)
           .ok()) {
    return 0;
  }
  area->AttachIndex(companions.dir + "/Apptuser");
  area->AttachIndex(companions.dir + "/Apptdate");
  fuzz::Tour(*area);
  return 0;
}
