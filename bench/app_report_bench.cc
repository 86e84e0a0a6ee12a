// Printing the appointment report: 10,000 appointments with three-line
// notes, laid out page by page and written as a PDF file (the same
// presentation space a printer gets, with a file as its destination, so no
// print server takes part in the figure).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gui/schedule/report.h"
#include "gui/schedule/tables.h"
#include "runtime/dates.h"

namespace {

constexpr int kAppointments = 10000;
constexpr int kPerDay = 50;
const QDate kFirstDay(2026, 1, 1);
const QString kNote =
    "Bring the signed contract, the two invoices from January and the keys of the storage "
    "room; ask Mr Lee about parking.";

// A working folder with the appointment table filled once for all runs.
class ReportTables {
 public:
  ReportTables() {
    QDir::setCurrent(dir_.path());
    rt::SetDateFormat("mm/dd/yy");
    table::Session& session = tables::MainSession();
    if (!tables::OpenCalendarTables(session).ok()) return;
    appt_ = session.Area("APPT");
    for (int i = 0; i < kAppointments; ++i) Add(i);
    appt_->Commit();
    appt_->SetOrder(2);
  }

  table::WorkArea* appt() const { return appt_; }
  QString PdfPath() const { return dir_.filePath("report.pdf"); }
  QDate LastDay() const { return kFirstDay.addDays(kAppointments / kPerDay); }

 private:
  void Add(int i) {
    const QDate day = kFirstDay.addDays(i / kPerDay);
    const int minutes = 8 * 60 + (i % kPerDay) * 10;
    const QString time =
        QString("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
    appt_->Append();
    appt_->PutText("USERID", tables::UserKey(QString("USER%1").arg(i % 7)));
    appt_->PutDate("DATE", rt::DateToKey(day).toStdString());
    appt_->PutText("TIME", time.toStdString());
    appt_->PutText("ENDTIME", time.toStdString());
    appt_->PutText(
        "BRIEF", QString("Appointment number %1 about the quarterly figures").arg(i).toStdString());
    appt_->PutText("COMMENTS", kNote.toStdString());
    appt_->Unlock();
  }

  QTemporaryDir dir_;
  table::WorkArea* appt_ = nullptr;
};

void BM_PrintReportWithNotes(benchmark::State& state) {
  static ReportTables tables;
  if (!tables.appt()) {
    state.SkipWithError("the appointment table could not be made");
    return;
  }
  for (auto _ : state) {
    QString error;
    auto ps = rt::PresentationSpace::ForPdfFile(tables.PdfPath(), &error);
    ps->SetFont(QFont("Arial", 12));
    ps->StartDocument("Appointment Report");
    const QString failure =
        WriteReport(*tables.appt(), *ps, kFirstDay, tables.LastDay(), true, QString());
    if (!failure.isEmpty() || !ps->EndDocument()) {
      state.SkipWithError("the report was not written");
      return;
    }
  }
  state.counters["appointments"] = kAppointments;
  state.counters["pdf_bytes"] = QFile(tables.PdfPath()).size();
  state.SetItemsProcessed(state.iterations() * kAppointments);
}
BENCHMARK(BM_PrintReportWithNotes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
