// Fuzzes the memo reader and the memo allocation: the input is Appt.dbt,
// beside a sound table whose records point into it.
#include <memory>

#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::ScratchDir();
  static const std::string table = [] {
    fuzz::CreateAppointments(dir, 40);
    return fuzz::ReadFile(dir + "/Appt.dbf");
  }();
  fuzz::WriteFile(dir + "/Appt.dbf", table);
  fuzz::WriteFile(dir + "/Appt.dbt", data, size);
  std::unique_ptr<table::WorkArea> area;
  if (table::WorkArea::Open(dir + "/Appt", "APPT", table::OpenMode::kShared, &area).ok()) {
    fuzz::Tour(*area);
  }
  return 0;
}
