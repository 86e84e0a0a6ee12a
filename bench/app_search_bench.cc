// Searching the notes of 1,000,000 appointments: the press of "Search" in
// the "Search for String" dialog up to the results window listing the
// finds (one appointment in a thousand has the text in its note), and the
// scan alone. Every iteration after the first runs with the files in the
// operating system's cache. The table is generated once into a cached
// folder and reused.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "bench/app_bench_tables.h"
#include "gui/schedule/appt_search.h"
#include "gui/schedule/apptselection.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/startup.h"
#include "gui/schedule/tables.h"
#include "runtime/dates.h"
#include "runtime/table/work_area.h"

namespace {

constexpr int kAppointments = 1000000;
constexpr int kEvery = 1000;  // one note in kEvery holds the text searched
constexpr int kUsers = 50;
constexpr int kDays = 3653;  // ten years
const QDate kFirstDay(2020, 1, 1);

QString Time(int minutes) {
  return QString("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

// Notes of 40 to 90 characters; every kEvery-th names the invoice.
std::string Note(int i) {
  std::string note = "Call the supplier about order " + std::to_string(100000 + i) +
                     " and agree the delivery dates";
  if (i % 7 == 0) note += " for the warehouse in the north";
  if (i % kEvery == 0) note += ", check Invoice 4711";
  return note;
}

// The cached working folder; generated on the first run.
QString Folder() {
  return CachedAppointmentFolder("schedule-bench-search-1m", [](table::WorkArea& appt) {
    for (int i = 0; i < kAppointments; ++i) {
      const int start = 7 * 60 + (i / kUsers % 40) * 15;
      if (!appt.Append().ok()) return false;
      appt.PutText("USERID", tables::UserKey(QString("USER%1").arg(i % kUsers)));
      appt.PutDate("DATE", rt::DateToKey(kFirstDay.addDays(i % kDays)).toStdString());
      appt.PutText("TIME", Time(start).toStdString());
      appt.PutText("ENDTIME", Time(start + 15).toStdString());
      appt.PutText("BRIEF", "Delivery dates");
      if (!appt.PutText("COMMENTS", Note(i)).ok()) return false;
    }
    return true;
  });
}

void BM_SearchNotesThroughTheDialog(benchmark::State& state) {
  const QString folder = Folder();
  if (folder.isEmpty()) {
    state.SkipWithError("could not generate the appointment table");
    return;
  }
  APPSYS();
  QDir::setCurrent(folder);
  SCHEDULE main;
  if (!main.Create().ok()) {
    state.SkipWithError("the tables did not open");
    return;
  }
  main.Search();
  QWidget* dialog = main.findChild<QWidget*>("SearchDialog");
  dialog->findChild<QLineEdit*>("Search String")->setText("invoice 4711");
  dialog->findChild<QRadioButton*>("Note")->click();
  QPushButton* search = dialog->findChild<QPushButton*>("Search");
  int found = 0;
  for (auto _ : state) {
    search->click();
    auto* results = dialog->findChild<APPTSELECTION*>();
    found = results ? results->listBox->count() : 0;
    if (found != kAppointments / kEvery) {
      state.SkipWithError("the results window did not list the finds");
      return;
    }
    state.PauseTiming();
    delete results;
    state.ResumeTiming();
  }
  state.counters["found"] = found;
  tables::MainSession().CloseAll();
}

void BM_ScanNotes(benchmark::State& state) {
  const QString folder = Folder();
  if (folder.isEmpty()) {
    state.SkipWithError("could not generate the appointment table");
    return;
  }
  QDir::setCurrent(folder);
  std::vector<appt_search::Find> finds;
  for (auto _ : state) {
    if (!appt_search::FindAppointments("Appt.dbf", appt_search::Part::kNote, "invoice 4711", 2,
                                       nullptr, &finds)
             .ok()) {
      state.SkipWithError("the scan failed");
      return;
    }
  }
  state.counters["found"] = static_cast<double>(finds.size());
}

BENCHMARK(BM_SearchNotesThroughTheDialog)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);
BENCHMARK(BM_ScanNotes)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);

}  // namespace
