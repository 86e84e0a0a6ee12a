// Opening a day window: the click on a day cell up to the window with its
// browse filled, activated and drawn, for a day with 500 appointments in a table of 1,000,000,
// with the calendar showing all users (date order) and one user (user
// order). The table is generated once into a cached folder and reused.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

#include "bench/app_bench_tables.h"
#include "gui/schedule/calendar.h"
#include "gui/schedule/startup.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/browse.h"

namespace {

constexpr int kAppointments = 1000000;
constexpr int kOnTheDay = 500;
constexpr int kUsers = 50;  // ten appointments of each user on the day
const QDate kFirstDay(2020, 1, 1);
constexpr int kDays = 3653;  // ten years
const QDate kDay(2024, 6, 12);

QString Time(int minutes) {
  return QString("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

// The day gets the first kOnTheDay appointments; the others spread over ten
// years around it.
QDate DateOf(int i) {
  if (i < kOnTheDay) return kDay;
  const QDate date = kFirstDay.addDays(i % kDays);
  return date == kDay ? date.addDays(1) : date;
}

// The cached working folder; generated on the first run.
QString Folder() {
  return CachedAppointmentFolder("schedule-bench-dayview-1m", [](table::WorkArea& appt) {
    for (int i = 0; i < kAppointments; ++i) {
      const int start = 7 * 60 + (i / kUsers % 40) * 15;
      if (!appt.Append().ok()) return false;
      appt.PutText("USERID", tables::UserKey(QString("USER%1").arg(i % kUsers)));
      appt.PutDate("DATE", rt::DateToKey(DateOf(i)).toStdString());
      appt.PutText("TIME", Time(start).toStdString());
      appt.PutText("ENDTIME", Time(start + 15).toStdString());
      appt.PutText("BRIEF", "Quarterly figures with the accountant");
    }
    return true;
  });
}

QLabel* CellOf(CALENDAR& calendar, const QDate& day) {
  for (auto& row : calendar.aDays) {
    for (auto& cell : row) {
      if (cell.cell->isVisibleTo(&calendar) && cell.date == day) return cell.cell;
    }
  }
  return nullptr;
}

void OpenDayWindow(benchmark::State& state, const QString& filter, int rows) {
  const QString folder = Folder();
  if (folder.isEmpty()) {
    state.SkipWithError("could not generate the appointment table");
    return;
  }
  APPSYS();
  QDir::setCurrent(folder);
  rt::FixedClock clock(QDateTime(kDay, QTime(9, 0)));
  CALENDAR calendar;
  calendar.BackGroundBitMap = 1000;
  calendar.FilterOnUserID = filter;
  if (!calendar.Create().ok()) {
    state.SkipWithError("the tables did not open");
    return;
  }
  QLabel* cell = CellOf(calendar, kDay);
  for (auto _ : state) {
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), cell->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &click);
    QWidget* window = calendar.DaysOpen.empty() ? nullptr : calendar.DaysOpen.back().second;
    auto* browse = window ? window->findChild<rt::Browse*>() : nullptr;
    if (!browse || browse->RowCount() != rows) {
      state.SkipWithError("the day window did not show the day's appointments");
      return;
    }
    QCoreApplication::processEvents();  // activation: the window re-reads its rows
    window->repaint();
    state.PauseTiming();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  tables::MainSession().CloseAll();
}

BENCHMARK_CAPTURE(OpenDayWindow, all_users_500_rows, QString(), kOnTheDay)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenDayWindow, one_user_10_rows, QString("USER7"), kOnTheDay / kUsers)
    ->Unit(benchmark::kMillisecond);

}  // namespace
