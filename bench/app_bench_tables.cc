/*
 * Builds an appointment table once in a folder under the temporary folder and marks it finished
 * with a marker file, so later calls return the folder without rebuilding it; the caller's `fill`
 * supplies the records.
 */
#include "bench/app_bench_tables.h"

#include <QDir>
#include <QFile>

#include <memory>

#include "gui/schedule/tables.h"
#include "runtime/table/work_area.h"

namespace {

// Writes the appointment table without indexes, then builds both indexes.
bool Generate(const QString& folder, const std::function<bool(table::WorkArea&)>& fill) {
  QDir().mkpath(folder);
  QDir::setCurrent(folder);
  // Bare names resolve against the folder made current just above, so every leftover file of an
  // earlier, unfinished run is removed.
  for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::remove(name);
  if (!table::CreateTable("Appt.dbf", tables::ApptFields()).ok()) return false;
  std::unique_ptr<table::WorkArea> appt;
  if (!table::WorkArea::Open("Appt", "APPT", table::OpenMode::kExclusive, &appt).ok()) return false;
  if (!fill(*appt)) return false;
  // Closes the filled work area before a second exclusive open builds the two indexes.
  appt.reset();
  std::unique_ptr<table::WorkArea> indexed;
  return table::WorkArea::Open("Appt", "APPT", table::OpenMode::kExclusive, &indexed).ok() &&
         indexed->CreateIndex("Apptuser.ntx", "APPT->USERID + DTOS(APPT->DATE) + APPT->TIME")
             .ok() &&
         indexed->CreateIndex("Apptdate.ntx", "DTOS(APPT->DATE) + APPT->USERID + APPT->TIME").ok();
}

}  // namespace

QString CachedAppointmentFolder(const QString& name,
                                const std::function<bool(table::WorkArea& appt)>& fill) {
  const QString folder = QDir::tempPath() + "/" + name;
  const QString done = folder + "/generated";
  // The marker is written only after generation succeeds, so a failed run leaves none and the next
  // call tries again.
  if (!QFile::exists(done) && Generate(folder, fill)) QFile(done).open(QIODevice::WriteOnly);
  return QFile::exists(done) ? folder : QString();
}
