// The appointment entry dialog of a day window, and SaveDay, the checking
// writer behind it (also used by the tools that edit appointments).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "gui/schedule/calendar.h"
#include "gui/schedule/day_window.h"
#include "gui/schedule/picsle.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/dates.h"
#include "runtime/ui/browse.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"

namespace {

// A free slot of the appointment table in either order: blank user ID and
// empty date. Asking for both keeps an appointment that only lacks a user
// ID from being taken for a free slot in the user order.
constexpr std::string_view kFreeSlotBothOrders = "                ";

// The number the leading digits of `text` form (0 when it starts otherwise).
int LeadingNumber(const QString& text) {
  int value = 0;
  for (QChar c : text) {
    if (!c.isDigit()) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

// "##:##": two digits, a separator, two digits. The time fields hold ":"
// whatever the region says; the regional separator is accepted too.
bool HasTimeShape(const QString& time) {
  const QChar separator = rt::Regional().time_separator;
  return time.size() == 5 && time[0].isDigit() && time[1].isDigit() &&
         (time[2] == ':' || time[2] == separator) && time[3].isDigit() && time[4].isDigit();
}

// The first time check that fails, as its message; empty when both pass.
QString TimeFault(const QString& start, const QString& end) {
  if (start.isEmpty()) return "Must Have a Start time. Add Aborted!";
  if (end.isEmpty()) return "Must Have a End time. Add Aborted!";
  if (!HasTimeShape(start) || !HasTimeShape(end)) {
    return QString("Improper Time format. (##") + rt::Regional().time_separator + "##)." +
           " Add Aborted!";
  }
  if (LeadingNumber(start.left(2)) > 24 || LeadingNumber(end.left(2)) > 24)
    return "Improper Time format.  Hours greater than 24. Add Aborted!";
  if (LeadingNumber(start.right(2)) > 59 || LeadingNumber(end.right(2)) > 59)
    return "Improper Time format.  Minutes greater than 59. Add Aborted!";
  if (start > end) return " Start date greater then End date. Add Aborted!";
  return QString();
}

// Writes the entry into the current record under its lock. A refused lock
// writes nothing.
table::Status WriteAppt(table::WorkArea& appt, const QDate& dDay, const ApptControls& aSLE) {
  if (!appt.RLock()) return table::Status::OK();
  const struct {
    const char* field;
    QString value;
  } values[] = {
      {"USERID", aSLE.user_id->text()},       {"TIME", aSLE.start->text()},
      {"ENDTIME", aSLE.end->text()},          {"BRIEF", aSLE.reason->text()},
      {"COMMENTS", aSLE.note->toPlainText()},
  };
  table::Status s = appt.PutDate("DATE", rt::DateToKey(dDay).toStdString());
  for (const auto& v : values) {
    if (s.ok()) s = appt.PutText(v.field, tables::ToTable(v.value));
  }
  if (s.ok()) s = appt.Commit();
  if (s.ok()) s = tables::MainSession().CommitAll();
  appt.Unlock();
  return s;
}

}  // namespace

void CALENDAR::formattime(QLineEdit* O) {
  QString time = O->text().trimmed();
  if (time.size() == 1) {
    time = "0" + time + ":00";
  } else if (time.size() == 2) {
    time = time.contains(':') ? "0" + time + "00" : time + ":00";
  } else if (time.size() == 3 && time.contains(':')) {
    time += "0";
  }
  // The display picture "99:99": hours before the colon (or the first two
  // characters), minutes after it, each completed to two digits.
  const qsizetype colon = time.indexOf(':');
  const QString hours = colon >= 0 ? time.left(colon) : time.left(2);
  const QString minutes = colon >= 0 ? time.mid(colon + 1) : time.mid(2);
  if (!time.isEmpty() && hours.size() <= 2 && minutes.size() <= 2 && !minutes.contains(':')) {
    time = hours.rightJustified(2, '0') + ":" + minutes.leftJustified(2, '0');
  }
  O->setText(time);
}

bool CALENDAR::SaveDay(const QDate& dDay, bool lAppend, const ApptControls& aSLE) {
  if (CheckifUserCodeBlock) {
    const std::optional<QString> user = CheckifUserCodeBlock(aSLE, CurrDate, this, lAppend);
    if (!user) return false;
    aSLE.user_id->setText(*user);
  }
  if (CheckDescCodeBlock) {
    const std::optional<QString> desc = CheckDescCodeBlock(aSLE, CurrDate, this);
    if (!desc) return false;
    aSLE.start->setText(*desc);
  }
  formattime(aSLE.start);
  formattime(aSLE.end);
  QWidget* dialog = aSLE.user_id->window();
  const QString fault = TimeFault(aSLE.start->text(), aSLE.end->text());
  if (!fault.isEmpty()) {
    rt::ShowMessage(dialog, fault);
    dbDayGoTop(dDay);
    return false;
  }
  if (lAppend &&
      !NoConflict(dDay, aSLE.user_id->text(), aSLE.start->text(), aSLE.end->text(), false)) {
    dbDayGoTop(dDay);
    return false;
  }
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  table::Status s = appt ? table::Status::OK() : table::Status::NotFound("APPT", "not open");
  if (s.ok() && lAppend) s = appt->LockFreeSlotOrAppend(kFreeSlotBothOrders);
  if (s.ok()) s = WriteAppt(*appt, dDay, aSLE);
  // A refused lock is silent: another copy is writing that record.
  if (!s.ok() && !s.IsLocked()) {
    rt::ShowMessage(
        dialog,
        tr("The appointment could not be saved: %1").arg(QString::fromStdString(s.ToString())));
  }
  dbDayGoTop(dDay);
  PaintMonth(CurrDate);
  return s.ok() || s.IsLocked();
}

void CALENDAR::AddAppt(const QDate& dDay, QWidget* oCaller, bool lEdit, rt::Browse* oAppt) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  if (!appt || (lEdit && appt->Eof())) return;
  const uint32_t Curr_rec = appt->RecNo();
  const QString title = QString(lEdit ? "Edit Appointment for: " : "Add Appointment for: ") +
                        IntCDOW(dDay) + " " + rt::DateToText(dDay);
  const QPoint at = rt::Position(oCaller);
  auto* dialog = new ApptWindow(oCaller, *this, {at.x() + 20, at.y()}, {270, 250}, title, false);
  const auto stored = [&](const char* field) {
    return lEdit ? tables::FromTable(appt->GetText(field)).trimmed() : QString();
  };
  ApptControls aSLE;
  aSLE.user_id = tools::AddEntry(dialog, "User ID", {20, 200}, {100, 200}, {60, 20}, 8, CalatK,
                                 lEdit ? stored("USERID") : FilterOnUserID.trimmed());
  aSLE.start = tools::AddEntry(dialog, "Start Time", {20, 175}, {100, 175}, {50, 20}, 5, CalTime,
                               stored("TIME"));
  aSLE.end = tools::AddEntry(dialog, "End Time", {20, 150}, {100, 150}, {50, 20}, 5, CalTime,
                             stored("ENDTIME"));
  aSLE.reason = tools::AddEntry(dialog, "Reason", {20, 125}, {100, 125}, {130, 20}, 50, CalatK,
                                stored("BRIEF"));
  aSLE.note = tools::AddNote(dialog, {20, 110}, {20, 30}, {225, 80}, stored("COMMENTS"));

  const auto to_record = [this, Curr_rec] { GoToAppt(*this, Curr_rec); };
  dialog->on_focus_in = to_record;
  dialog->on_close = [this, dialog] {
    dialog->Destroy();
    activateWindow();
  };
  QPointer<QWidget> day_window = oCaller;
  QPointer<rt::Browse> browse = oAppt;
  tools::AddButton(dialog, "Copy", {20, 5}, {70, 25}, [note = aSLE.note] { note->copy(); });
  tools::AddButton(dialog, "Paste", {95, 5}, {70, 25}, [note = aSLE.note] { note->paste(); });
  tools::AddButton(dialog, "Save", {170, 5}, {70, 25}, [=, this] {
    to_record();
    SaveDay(dDay, !lEdit, aSLE);
    if (browse) browse->Refresh();
    dialog->Destroy();
    if (day_window) day_window->activateWindow();
  });
  dialog->show();
  dialog->activateWindow();
  aSLE.user_id->setFocus();
}
