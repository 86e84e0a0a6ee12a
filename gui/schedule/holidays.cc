// Holidays: the list window, the holiday dialog, and the list's navigation
// over the holiday table in date order. Free slots (records with an empty
// date) sort first; the list passes over them.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

#include "gui/schedule/day_window.h"
#include "gui/schedule/list_window.h"
#include "gui/schedule/picsle.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/dates.h"
#include "runtime/ui/browse.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"

namespace {

using table::Status;
using table::WorkArea;

// Looked up at each use: the tables close at the program's end while
// windows may still exist.
WorkArea* Holidays() { return tables::MainSession().Area("HOLIDAYS"); }
WorkArea* SelectHolidays() { return tables::MainSession().Select("HOLIDAYS"); }

bool EmptyDate(WorkArea& holidays) { return holidays.GetDate("DATE") == tables::kHolidayFreeSlot; }

// Writes one holiday under its record lock: into a free slot or a new
// record when `lAppend`, else over the current record. A refused lock
// leaves it out without a word.
Status WriteHoliday(WorkArea& holidays, bool lAppend, const QDate& date, const QString& name) {
  if (lAppend) {
    // Sought with deleted records visible: a free slot that carries the
    // deleted flag is reused too.
    Status s = holidays.LockFreeSlotOrAppend(tables::kHolidayFreeSlot, /*see_deleted=*/true);
    if (!s.ok()) return s.IsLocked() ? Status::OK() : s;
    // A slot some other tool marked deleted would hide the new holiday.
    if (holidays.Deleted()) s = holidays.Recall();
    if (!s.ok()) return s;
  } else if (!holidays.RLock()) {
    return Status::OK();
  }
  Status s = holidays.PutDate("DATE", rt::DateToKey(date).toStdString());
  if (s.ok()) s = holidays.PutText("HNAME", tables::ToTable(name));
  if (s.ok()) s = holidays.Commit();
  holidays.Unlock();
  return s;
}

// The open list window; empty (the guard down) when none is open.
QPointer<QWidget> Called;

std::vector<rt::BrowseColumn> HolidayColumns() {
  return {
      {"Date", 8,
       [] {
         WorkArea* area = Holidays();
         return area ? rt::DateToText(rt::KeyToDate(QString::fromLatin1(area->GetDate("DATE"))))
                     : QString();
       }},
      {"Holidays", 15,
       [] {
         WorkArea* area = Holidays();
         return area ? tables::FromTable(area->GetText("HNAME")) : QString();
       }},
  };
}

}  // namespace

void SCHEDULE::EditHoliday() {
  if (Called || !SelectHolidays()) return;
  ++HolidayCount;
  DBHolidaygotop();
  ListWindow::Setup setup;
  setup.alias = "HOLIDAYS";
  setup.navigator = {
      [this] { DBHolidaygotop(); },
      [this](int64_t n) { return DBHolidaySkipper(n); },
      [] { return !Holidays() || Holidays()->Eof(); },
      [] { return Holidays() ? Holidays()->RecNo() : 0u; },
      [](uint32_t recno) {
        if (WorkArea* holidays = SelectHolidays()) holidays->GoTo(recno);
      },
  };
  setup.columns = HolidayColumns();
  setup.browse_size = {200, 165};
  setup.add = [this](ListWindow* list) { AddHoliday(list, false, list->browse()); };
  setup.edit = [this](ListWindow* list) { AddHoliday(list, true, list->browse()); };
  setup.remove = [this] { HolidayDel(); };
  setup.closed = [this] {
    --HolidayCount;
    Called = nullptr;
  };
  const QPoint at = rt::Position(this);
  auto* window = new ListWindow(
      this, {at.x() - 50 + 20 * HolidayCount, at.y() + height() - 250 - 20 * HolidayCount},
      {270, 250}, "Holidays", std::move(setup));
  window->setObjectName("HolidayList");
  Called = window;
  window->show();
  window->activateWindow();
}

void SCHEDULE::AddHoliday(QWidget* oCaller, bool lEdit, rt::Browse* oHoliday) {
  WorkArea* holidays = SelectHolidays();
  if (!holidays) return;
  const uint32_t Curr_rec = holidays->RecNo();
  auto* dialog = new ApptWindow(oCaller, *this, {100, 150}, {250, 145},
                                lEdit ? "Edit a Holiday" : "Add a Holiday", false);
  dialog->setObjectName("HolidayDialog");
  const auto stored = [&](QString value) { return lEdit ? value : QString(); };
  const HolidayControls aSLE{
      tools::AddEntry(
          dialog, "Date", {20, 90}, {100, 90}, {60, 20}, 8, CalDate,
          stored(rt::DateToText(rt::KeyToDate(QString::fromLatin1(holidays->GetDate("DATE")))))),
      tools::AddEntry(dialog, "Holiday", {20, 50}, {100, 50}, {130, 20}, 15, nullptr,
                      stored(tables::FromTable(holidays->GetText("HNAME")).trimmed())),
  };
  auto* ten_years = new QCheckBox("Next 10 Years", dialog);
  ten_years->setObjectName("Next 10 Years");
  rt::SetGeometry(ten_years, {25, 5}, {100, 25});

  const auto to_record = [Curr_rec] {
    if (WorkArea* area = SelectHolidays()) area->GoTo(Curr_rec);
  };
  dialog->on_focus_in = to_record;
  dialog->on_close = [this, dialog] {
    dialog->Destroy();
    activateWindow();
  };
  QPointer<QWidget> list = oCaller;
  QPointer<rt::Browse> browse = oHoliday;
  tools::AddButton(dialog, "Save", {150, 5}, {50, 25}, [=, this] {
    to_record();
    SaveHoliday(!lEdit, dialog, aSLE, browse, !lEdit && ten_years->isChecked());
    if (list) list->activateWindow();
  });
  dialog->show();
  dialog->activateWindow();
  aSLE.date->setFocus();
}

bool SCHEDULE::SaveHoliday(bool lAppend, QWidget* oCaller, const HolidayControls& aSLE,
                           rt::Browse* oHoliday, bool lSaveten) {
  const QString text = aSLE.date->text();
  if (text.trimmed().isEmpty()) {
    rt::ShowMessage(oCaller, "Must have Holiday date! Add Aborted!");
    return false;
  }
  const QDate first = rt::TextToDate(text);
  if (!first.isValid()) {
    rt::ShowMessage(oCaller, "Bad date format! Add Aborted!");
    return false;
  }
  WorkArea* holidays = Holidays();
  Status s = holidays ? Status::OK() : Status::NotFound("HOLIDAYS", "not open");
  // addYears puts a 29 February on the 28th in years without one; each
  // year counts from the first date, so leap years keep the 29th.
  for (int year = 0; s.ok() && year < (lSaveten ? 10 : 1); ++year) {
    s = WriteHoliday(*holidays, lAppend, first.addYears(year), aSLE.name->text());
  }
  if (!s.ok()) {
    rt::ShowMessage(
        oCaller,
        tr("The holiday could not be saved: %1").arg(QString::fromStdString(s.ToString())));
  }
  if (oHoliday) oHoliday->Refresh();
  PaintMonth(CurrDate);
  oCaller->hide();
  oCaller->deleteLater();
  return true;
}

bool SCHEDULE::HolidayDel() {
  WorkArea* holidays = Holidays();
  if (holidays && holidays->RLock()) {
    tables::BlankHoliday(*holidays);
    holidays->Commit();
    holidays->Unlock();
  }
  return true;
}

void SCHEDULE::DBHolidaygotop() {
  WorkArea* holidays = Holidays();
  if (!holidays) return;
  holidays->GoTop();
  while (!holidays->Eof() && EmptyDate(*holidays)) holidays->Skip(1);
}

void SCHEDULE::DBHolidaygobottom() {
  if (WorkArea* holidays = Holidays()) holidays->GoBottom();
}

int64_t SCHEDULE::DBHolidaySkipper(int64_t nToSkip) {
  WorkArea* holidays = Holidays();
  if (!holidays) return 0;
  while (!holidays->Eof() && EmptyDate(*holidays)) holidays->Skip(1);
  if (holidays->Eof() || nToSkip == 0) return 0;
  int64_t moved = 0;
  if (nToSkip > 0) {
    while (moved < nToSkip && !holidays->Eof()) {
      holidays->Skip(1);
      ++moved;
    }
    if (holidays->Eof()) {
      holidays->Skip(-1);
      --moved;
    }
    return moved;
  }
  while (moved > nToSkip && !EmptyDate(*holidays)) {
    holidays->Skip(-1);
    if (holidays->Bof()) break;  // still on the first record: no row moved
    --moved;
  }
  if (EmptyDate(*holidays)) {
    holidays->Skip(1);
    ++moved;
  }
  return moved;
}

std::pair<uint32_t, uint32_t> SCHEDULE::NumberHoliday() {
  WorkArea* holidays = Holidays();
  if (!holidays) return {0, 0};
  const uint32_t remembered = holidays->RecNo();
  DBHolidaygotop();
  const uint32_t first = holidays->KeyNo();
  holidays->GoBottom();
  const uint32_t last = holidays->KeyNo();
  holidays->GoTo(remembered);
  return {first, last};
}
