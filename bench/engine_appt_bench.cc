// The table engine on 1,000,000 appointments with memos, opened shared as
// the program opens them: building both appointment indexes, exact seeks in
// each order, painting a month, free-slot adds with and without the disk
// flush, a full scan reading BRIEF and the memo, and the memory a work area
// takes. The tables are generated once into a cached folder and reused;
// the adds work on a copy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/table/file.h"
#include "runtime/table/work_area.h"

namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

constexpr int kAppointments = 1000000;
constexpr int kFreeEvery = 10;  // every tenth record is a free slot
constexpr int kUsers = 50;
constexpr int kDays = 3650;       // ten years from 2020-01-01
constexpr int kFirstDay = 18262;  // 2020-01-01, days since 1970-01-01
constexpr int kSeeks = 100000;
constexpr char kFreeSlot[] = "        ";
constexpr char kUserKey[] = "APPT->USERID + DTOS(APPT->DATE) + APPT->TIME";
constexpr char kDateKey[] = "DTOS(APPT->DATE) + APPT->USERID + APPT->TIME";
constexpr char kHolidayKey[] = "DTOS(HOLIDAYS->DATE)";

const std::string& CacheDir() {
  static const std::string dir =
      (std::filesystem::temp_directory_path() / "schedule-engine-bench-1m").string();
  return dir;
}

// YYYYMMDD of a day counted from 1970-01-01 (the civil calendar).
std::string DateText(int days) {
  int z = days + 719468;
  int era = z / 146097;
  int doe = z - era * 146097;
  int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int mp = (5 * doy + 2) / 153;
  int day = doy - (153 * mp + 2) / 5 + 1;
  int month = mp < 10 ? mp + 3 : mp - 9;
  int year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

std::string TimeText(int minutes) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
  return text;
}

Status Check(const Status& s, const char* what) {
  if (!s.ok()) std::fprintf(stderr, "%s: %s\n", what, s.ToString().c_str());
  return s;
}

// One appointment of a random user on a random day (the days roughly
// follow the record numbers, as appointments are entered over the years),
// with a note on every other one.
std::vector<std::string> Appointment(std::mt19937& random, int n) {
  int day = kFirstDay + static_cast<int>(static_cast<int64_t>(n) * kDays / kAppointments) +
            static_cast<int>(random() % 60);
  int start = 7 * 60 + static_cast<int>(random() % 48) * 15;
  char user[16];
  std::snprintf(user, sizeof user, "USER%02d", static_cast<int>(random() % kUsers));
  std::string note =
      n % 2 ? "" : "Bring the contract and last year's figures, ref " + std::to_string(n);
  return {user,
          DateText(day),
          TimeText(start),
          TimeText(start + 60),
          "Meeting with client " + std::to_string(random() % 5000),
          note};
}

Status PutAll(WorkArea& area, const std::vector<std::string>& values) {
  static const char* const kFields[] = {"USERID", "DATE", "TIME", "ENDTIME", "BRIEF", "COMMENTS"};
  Status s;
  for (size_t i = 0; s.ok() && i < values.size(); ++i) s = area.PutText(kFields[i], values[i]);
  return s;
}

Status GenerateAppointments(const std::string& dir) {
  Status s = table::CreateTable(dir + "/Appt.dbf", {{"USERID", 'C', 8, 0, 0},
                                                    {"DATE", 'D', 8, 0, 0},
                                                    {"TIME", 'C', 5, 0, 0},
                                                    {"ENDTIME", 'C', 5, 0, 0},
                                                    {"BRIEF", 'C', 50, 0, 0},
                                                    {"COMMENTS", 'M', 10, 0, 0}});
  std::unique_ptr<WorkArea> area;
  if (s.ok()) s = WorkArea::Open(dir + "/Appt", "APPT", OpenMode::kExclusive, &area);
  std::mt19937 random(2024);
  for (int n = 0; s.ok() && n < kAppointments; ++n) {
    s = area->Append();
    if (s.ok() && n % kFreeEvery != kFreeEvery - 1) s = PutAll(*area, Appointment(random, n));
  }
  if (s.ok()) s = area->CreateIndex(dir + "/Apptuser", kUserKey);
  if (s.ok()) s = area->CreateIndex(dir + "/Apptdate", kDateKey);
  return s;
}

// Ten holidays a year over the ten years.
Status GenerateHolidays(const std::string& dir) {
  Status s =
      table::CreateTable(dir + "/holidays.dbf", {{"DATE", 'D', 8, 0, 0}, {"HNAME", 'C', 15, 0, 0}});
  std::unique_ptr<WorkArea> area;
  if (s.ok()) s = WorkArea::Open(dir + "/holidays", "HOLIDAYS", OpenMode::kExclusive, &area);
  for (int day = 0; s.ok() && day < kDays; day += 36) {
    s = area->Append();
    if (s.ok()) s = area->PutText("DATE", DateText(kFirstDay + day));
    if (s.ok()) s = area->PutText("HNAME", "Holiday");
  }
  if (s.ok()) s = area->CreateIndex(dir + "/holidays", kHolidayKey);
  return s;
}

// Drops a file from the operating system's cache and reads it once in
// order, as a program finds a file it reads from disk. A file just written
// record by record sits in the cache in small pieces, which makes random
// reads of it twice as slow as after it was read.
void ReadIntoCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  std::vector<char> buffer(1 << 20);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

// The cached folder, generated on first use (a marker file says it is
// whole) and read into the cache once per run.
const std::string& Tables() {
  static const std::string& dir = []() -> const std::string& {
    const std::string& d = CacheDir();
    std::string marker = d + "/complete";
    if (!std::filesystem::exists(marker)) {
      std::filesystem::remove_all(d);
      std::filesystem::create_directories(d);
      if (Check(GenerateAppointments(d), "appointments").ok() &&
          Check(GenerateHolidays(d), "holidays").ok()) {
        std::ofstream(marker) << "1000000 appointments\n";
      }
    }
    for (const char* name :
         {"Appt.dbf", "Appt.dbt", "Apptuser.ntx", "Apptdate.ntx", "holidays.dbf", "holidays.ntx"}) {
      ReadIntoCache(d + "/" + name);
    }
    return d;
  }();
  return dir;
}

std::unique_ptr<WorkArea> OpenAppointments(const std::string& dir) {
  std::unique_ptr<WorkArea> area;
  Status s = Check(WorkArea::Open(dir + "/Appt", "APPT", OpenMode::kShared, &area), "open");
  if (s.ok()) s = Check(area->AttachIndex(dir + "/Apptuser"), "Apptuser");
  if (s.ok()) s = Check(area->AttachIndex(dir + "/Apptdate"), "Apptdate");
  return s.ok() ? std::move(area) : nullptr;
}

double LoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// Resident and peak resident memory of this process in MB.
double StatusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  return 0;
}

void Describe(benchmark::State& state) { state.counters["load1"] = LoadAverage(); }

// Both appointment indexes built from the table opened for exclusive use,
// as the start-up builds them when one is missing.
void BM_ApptBuildBothIndexes(benchmark::State& state) {
  const std::string& dir = Tables();
  std::string out = dir + "/built";
  std::filesystem::create_directories(out);
  for (auto _ : state) {
    std::unique_ptr<WorkArea> area;
    Status s = WorkArea::Open(dir + "/Appt", "APPT", OpenMode::kExclusive, &area);
    if (s.ok()) s = area->CreateIndex(out + "/Apptuser", kUserKey);
    if (s.ok()) s = area->CreateIndex(out + "/Apptdate", kDateKey);
    if (!s.ok()) state.SkipWithError(s.ToString().c_str());
  }
  Describe(state);
}
BENCHMARK(BM_ApptBuildBothIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

// kSeeks exact seeks of whole keys of random records in one order (1 user
// first, 2 date first), each landing on its record.
void BM_ApptExactSeek(benchmark::State& state) {
  auto area = OpenAppointments(Tables());
  if (!area) return state.SkipWithError("cannot open");
  table::SetHideDeleted(true);
  area->SetOrder(static_cast<int>(state.range(0)));
  std::mt19937 random(7);
  std::vector<std::string> keys;
  while (keys.size() < kSeeks) {
    area->GoTo(1 + random() % kAppointments);
    if (area->GetTrimmed("USERID").empty()) continue;
    keys.push_back(area->CurrentKey());
  }
  for (auto _ : state) {
    for (const std::string& key : keys) {
      area->Seek(key);
      if (!area->Found()) state.SkipWithError("not found");
    }
  }
  state.counters["per_seek"] = benchmark::Counter(
      kSeeks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Describe(state);
}
BENCHMARK(BM_ApptExactSeek)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The month grid: 42 days from the Sunday before the first, each sought in
// the date order of the appointments and in the holidays. range(0) months
// take turns: 1 paints one month again and again (a repaint), 120 cycles
// through the ten years (each paint a month not painted for a while).
void BM_ApptMonthPaint(benchmark::State& state) {
  const std::string& dir = Tables();
  auto appt = OpenAppointments(dir);
  std::unique_ptr<WorkArea> holidays;
  Status s = WorkArea::Open(dir + "/holidays", "HOLIDAYS", OpenMode::kShared, &holidays);
  if (s.ok()) s = holidays->AttachIndex(dir + "/holidays");
  if (!appt || !s.ok()) return state.SkipWithError("cannot open");
  table::SetHideDeleted(true);
  appt->SetOrder(2);
  std::vector<std::vector<std::string>> months(static_cast<size_t>(state.range(0)));
  for (size_t m = 0; m < months.size(); ++m) {
    int first = kFirstDay + static_cast<int>(m) * 30 + 400;
    int sunday = first - (first + 4) % 7;  // 1970-01-01 was a Thursday
    for (int cell = 0; cell < 42; ++cell) months[m].push_back(DateText(sunday + cell));
  }
  size_t month = 0;
  int marked = 0;
  for (auto _ : state) {
    for (const std::string& date : months[month++ % months.size()]) {
      appt->Seek(date);
      holidays->Seek(date);
      marked += appt->Found() + holidays->Found();
    }
  }
  benchmark::DoNotOptimize(marked);
  Describe(state);
}
BENCHMARK(BM_ApptMonthPaint)->ArgName("months")->Arg(1)->Arg(120)->Unit(benchmark::kMicrosecond);

// A fresh copy of the appointments for the adds, with its 100,000 free
// slots, on disk before the timing starts, so that writing it back does not
// run during the timing.
std::string FreshCopy() {
  std::string dir = Tables() + "/adds";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"Appt.dbf", "Appt.dbt", "Apptuser.ntx", "Apptdate.ntx"}) {
    std::filesystem::copy_file(Tables() + "/" + name, dir + "/" + name);
    table::File file;
    if (file.Open(dir + "/" + name, false).ok()) file.Sync();
  }
  return dir;
}

// One appointment added as the program saves one: the free-slot add in the
// date order, every field written, the record committed (with the disk
// flush or without) and unlocked. Both indexes follow.
Status AddAppointment(WorkArea& area, std::mt19937& random, int n, bool flush_to_disk) {
  Status s = area.LockFreeSlotOrAppend(kFreeSlot);
  if (s.ok()) s = PutAll(area, Appointment(random, n % kAppointments));
  if (s.ok()) s = flush_to_disk ? area.Commit() : area.Flush();
  area.Unlock();
  return s;
}

// One iteration is one add, on a fresh copy: range(1) 1 reuses the free
// slots, 0 appends (the slots were used up before the timing); range(0) 1
// commits with the disk flush.
void BM_ApptFreeSlotAdd(benchmark::State& state) {
  auto area = OpenAppointments(FreshCopy());
  if (!area) return state.SkipWithError("cannot open");
  table::SetHideDeleted(true);
  area->SetOrder(2);
  bool flush_to_disk = state.range(0) == 1;
  std::mt19937 random(99);
  int n = 0;
  Status s;
  while (s.ok() && state.range(1) == 0 && n < kAppointments / kFreeEvery) {
    s = AddAppointment(*area, random, n++, false);
  }
  uint32_t count_before = area->RecCount();
  for (auto _ : state) {
    if (s.ok()) s = AddAppointment(*area, random, n++, flush_to_disk);
  }
  if (!s.ok()) state.SkipWithError(s.ToString().c_str());
  state.counters["appended"] = area->RecCount() - count_before;
  state.SetItemsProcessed(state.iterations());
  Describe(state);
}
BENCHMARK(BM_ApptFreeSlotAdd)
    ->ArgNames({"disk_flush", "free_slots"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Iterations(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApptFreeSlotAdd)
    ->ArgNames({"disk_flush", "free_slots"})
    ->Args({1, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Every record in record order, reading BRIEF and the memo.
void BM_ApptFullScan(benchmark::State& state) {
  auto area = OpenAppointments(Tables());
  if (!area) return state.SkipWithError("cannot open");
  table::SetHideDeleted(true);
  area->SetOrder(0);
  size_t bytes = 0;
  uint64_t records = 0;
  for (auto _ : state) {
    for (area->GoTop(); !area->Eof(); area->Skip(1)) {
      bytes += area->GetText("BRIEF").size() + area->GetText("COMMENTS").size();
      ++records;
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(records));
  Describe(state);
}
BENCHMARK(BM_ApptFullScan)->Unit(benchmark::kMillisecond);

// The memory of a work area over the million records: a forked process
// hands the heap memory it inherited unused back to the system, then opens
// the table with both indexes and walks it in record order and in both
// index orders, reading every field and memo; its resident and peak
// resident memory are read from /proc/self/status before and after.
void BM_ApptWorkAreaMemory(benchmark::State& state) {
  const std::string& dir = Tables();
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) return state.SkipWithError("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
      ::malloc_trim(0);
      double before = StatusMegabytes("VmRSS");
      auto area = OpenAppointments(dir);
      for (int order = 0; area && order <= 2; ++order) {
        area->SetOrder(order);
        for (area->GoTop(); !area->Eof(); area->Skip(1)) {
          for (int f = 0; f < 6; ++f) area->GetText(f);
        }
      }
      double values[3] = {before, StatusMegabytes("VmRSS"), StatusMegabytes("VmHWM")};
      ssize_t written = ::write(fds[1], values, sizeof values);
      ::_exit(written == sizeof values ? 0 : 1);
    }
    ::close(fds[1]);
    double values[3] = {0, 0, 0};
    ssize_t got = ::read(fds[0], values, sizeof values);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != sizeof values) return state.SkipWithError("the child reported nothing");
    state.counters["rss_before_mb"] = values[0];
    state.counters["rss_after_mb"] = values[1];
    state.counters["peak_rss_mb"] = values[2];
    state.counters["work_area_mb"] = values[2] - values[0];
  }
  Describe(state);
}
BENCHMARK(BM_ApptWorkAreaMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
