// Start-up to the first painted month with 1,000,000 appointments in the
// working folder: the settings file, the main window, opening the four
// tables with their indexes, 84 seeks of the month painting, the scratch
// pad, and the window drawn once. The table is generated once into a cached
// folder and reused.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "bench/app_bench_tables.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/startup.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/table/work_area.h"

namespace {

constexpr int kAppointments = 1000000;
constexpr int kUsers = 50;
const QDate kFirstDay(2020, 1, 1);
constexpr int kDays = 3653;  // ten years
const QDate kToday(2025, 6, 16);

QString Time(int minutes) {
  return QString("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

// The cached working folder; generated on the first run.
QString Folder() {
  return CachedAppointmentFolder("schedule-bench-1m-appointments", [](table::WorkArea& appt) {
    for (int i = 0; i < kAppointments; ++i) {
      const int start = 8 * 60 + (i % 40) * 15;
      appt.Append();
      appt.PutText("USERID", tables::UserKey(QString("USER%1").arg(i % kUsers)));
      appt.PutDate("DATE", rt::DateToKey(kFirstDay.addDays(i % kDays)).toStdString());
      appt.PutText("TIME", Time(start).toStdString());
      appt.PutText("ENDTIME", Time(start + 30).toStdString());
      appt.PutText("BRIEF", "Quarterly figures with the accountant");
    }
    return true;
  });
}

void StartUpToFirstPaintedMonth(benchmark::State& state, bool all_users) {
  const QString folder = Folder();
  if (folder.isEmpty()) {
    state.SkipWithError("could not generate the appointment table");
    return;
  }
  APPSYS();
  QDir::setCurrent(folder);
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QDir().mkpath(config.filePath("Schedule"));
  QFile settings(config.filePath("Schedule/calendar.xpf"));
  settings.open(QIODevice::WriteOnly);
  settings.write(all_users ? R"({"cUserID": "USER7", "lIsmaster": true})"
                           : R"({"cUserID": "USER7", "lIsmaster": false})");
  settings.close();
  rt::FixedClock clock(QDateTime(kToday, QTime(9, 0)));
  for (auto _ : state) {
    std::unique_ptr<SCHEDULE> window(StartProgram(QString()));
    if (!window) {
      state.SkipWithError("start-up failed");
      return;
    }
    window->repaint();  // the pixels, not only the labels
    state.PauseTiming();
    AppQuit(nullptr);
    window.reset();
    state.ResumeTiming();
  }
  state.counters["appointments"] = kAppointments;
}

// The first start in a fresh process also loads fonts and styles.
BENCHMARK_CAPTURE(StartUpToFirstPaintedMonth, first_in_process, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUpToFirstPaintedMonth, all_users, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUpToFirstPaintedMonth, one_user, false)->Unit(benchmark::kMillisecond);

}  // namespace
