/*
 * Supplies what the fuzz targets share: a scratch folder per process made once with mkdtemp and
 * removed at exit, whole-file byte reads and writes, a seeded appointment table, and Tour. Tour
 * runs each order twice, with deleted records shown and then hidden, walking it and, for an index
 * order, seeking in it. It then restores the switch and writes through a record lock, a free-slot
 * add and an append. Every loop stops after kSteps records, so a malformed file cannot keep a run
 * going.
 */
#include "fuzz/fuzz_util.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fuzz {

namespace {

// Caps each direction of Walk at 200 records, however long or cyclic the file's chain is.
constexpr int kSteps = 200;

void RemoveScratch() { std::filesystem::remove_all(ScratchDir()); }

void ReadRecord(table::WorkArea& area) {
  for (int i = 0; i < static_cast<int>(area.fields().size()); ++i) area.GetText(i);
  area.Deleted();
  area.CurrentKey();
}

void Walk(table::WorkArea& area) {
  area.GoTop();
  for (int n = 0; n < kSteps && !area.Eof(); ++n) {
    ReadRecord(area);
    if (!area.Skip(1).ok()) break;
  }
  area.GoBottom();
  for (int n = 0; n < kSteps && !area.Bof() && !area.Eof(); ++n) {
    ReadRecord(area);
    if (!area.Skip(-1).ok()) break;
  }
}

void Seeks(table::WorkArea& area) {
  // Empty, all blanks, a date prefix, a user ID the seeded records use, and high bytes, so each
  // seek mode meets matching and missing keys.
  const char* keys[] = {"", "        ", "2000", "OFFICE1", "\xff\xff"};
  for (const char* key : keys) {
    area.Seek(key);
    area.KeyNo();
    area.Seek(key, true);
    ReadRecord(area);
    area.Seek(key, false, true);
    area.Skip(1);
  }
}

// Writes `text` into the first field and every memo field of the current
// record under its lock, and blanks the others.
void WriteCurrent(table::WorkArea& area, const char* text) {
  // Writes nothing at Eof or when the lock is refused.
  if (area.Eof() || !area.RLock()) return;
  for (int i = 0; i < static_cast<int>(area.fields().size()); ++i) {
    area.PutText(i, i == 0 || area.fields()[i].type == 'M' ? text : "");
  }
  area.Flush();
  area.Unlock();
}

}  // namespace

// Never destroyed, so that it outlives the exit handler that removes it.
const std::string& ScratchDir() {
  static const std::string* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz.XXXXXX").string();
    // mkdtemp fills the X's in place, so the pattern's buffer must be writable.
    auto* made = new std::string(::mkdtemp(pattern.data()));
    // Registered once, inside the one-time initializer.
    std::atexit(RemoveScratch);
    return made;
  }();
  return *dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<table::FieldDef> AppointmentFields() {
  return {{"USERID", 'C', 8, 0, 0},  {"DATE", 'D', 8, 0, 0},   {"TIME", 'C', 5, 0, 0},
          {"ENDTIME", 'C', 5, 0, 0}, {"BRIEF", 'C', 50, 0, 0}, {"COMMENTS", 'M', 10, 0, 0}};
}

void CreateAppointments(const std::string& dir, int records) {
  // Removes the old files so that CreateTable starts from nothing.
  std::filesystem::remove(dir + "/Appt.dbf");
  std::filesystem::remove(dir + "/Appt.dbt");
  table::Status s = table::CreateTable(dir + "/Appt.dbf", AppointmentFields());
  std::unique_ptr<table::WorkArea> area;
  if (s.ok()) s = table::WorkArea::Open(dir + "/Appt", "APPT", table::OpenMode::kExclusive, &area);
  for (int i = 0; s.ok() && i < records; ++i) {
    s = area->Append();
    // Records 3, 7, 11 and so on are appended but left blank, giving LockFreeSlotOrAppend slots to
    // find.
    if (i % 4 == 3) continue;  // a free slot
    char date[9];
    // For i = 5: 5 % 30 = 5, 1 + 5 % 12 = 6, 1 + 5 % 28 = 6, giving "20050606".
    std::snprintf(date, sizeof date, "20%02d%02d%02d", i % 30, 1 + i % 12, 1 + i % 28);
    if (s.ok()) s = area->PutText("USERID", i % 2 ? "OFFICE1" : "SALES");
    if (s.ok()) s = area->PutText("DATE", date);
    if (s.ok()) s = area->PutText("TIME", i % 3 ? "09:00" : "14:30");
    if (s.ok()) s = area->PutText("BRIEF", "appointment " + std::to_string(i));
    // Memo lengths run from 0 to 1099, e.g. i = 29 gives 1073 and i = 30 gives 1110 % 1100 = 10.
    if (s.ok()) s = area->PutText("COMMENTS", std::string(static_cast<size_t>(i * 37 % 1100), 'n'));
  }
  if (s.ok()) s = area->Commit();
  if (!s.ok()) std::fprintf(stderr, "cannot create the appointments: %s\n", s.ToString().c_str());
}

void Tour(table::WorkArea& area) {
  area.RecCount();
  for (bool hide : {false, true}) {
    table::SetHideDeleted(hide);
    // Order 0 is record order and 1..OrderCount the attached indexes, so only these are seeked.
    for (int order = 0; order <= area.OrderCount(); ++order) {
      area.SetOrder(order);
      Walk(area);
      if (order > 0) Seeks(area);
    }
  }
  // The switch is set through a free function, so it is reset to keep the writes and the next run
  // from inheriting the hidden setting.
  table::SetHideDeleted(false);
  area.SetOrder(area.OrderCount() > 0 ? 1 : 0);
  area.GoTo(1);
  WriteCurrent(area, "FUZZ");
  // The free-slot add needs an index order; the key is eight blanks.
  if (area.OrderCount() > 0 && area.LockFreeSlotOrAppend("        ").ok()) {
    WriteCurrent(area, "SLOT");
  }
  if (area.Append().ok()) WriteCurrent(area, "NEW");
}

}  // namespace fuzz
