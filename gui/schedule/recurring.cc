// Recurring appointments: the dialog that repeats the current appointment of
// a day window up to an end date by one of six rules, or deletes such a
// series again, and the generator behind it.
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <vector>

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

// The choice texts for an appointment on `tDate`; the sixth only when it is
// a Monday to Friday.
QStringList Choices(const QDate& tDate) {
  // The order is the rule number: the choice at index i becomes Sel i + 1 in SaveRecurring. So the
  // weekday-only rule is always sixth, and it is absent for weekend dates.
  const QString weekday = IntCDOW(tDate);
  QStringList choices{
      "Every " + weekday,
      "Every other " + weekday,
      "Every " + CALENDAR::Appt_CDate(tDate.day()) + " of the month",
      "Every day",
      "Every " + CALENDAR::Appt_CDate(CALENDAR::Appt_Dom(tDate)) + " " + weekday,
  };
  const int day_number = DayOfWeek(tDate);
  if (day_number >= 2 && day_number <= 6) choices << "Every  week day";
  return choices;
}

// The same day number as `tDate` in the month after `start`'s; the month's
// last day when it is shorter.
QDate SameDayNextMonth(const QDate& start, const QDate& tDate) {
  // tDate's day is used, not Start's, so a short month does not stick. From the 31st, January 31
  // goes to February 28 (29 in a leap year) and then to March 31.
  const QDate first = QDate(start.year(), start.month(), 1).addMonths(1);
  return QDate(first.year(), first.month(), std::min(tDate.day(), first.daysInMonth()));
}

// The `mDom`-th weekday of `tDate` in the months after `start`'s; a month
// without one is reported and passed over. Stops once past `End_it`.
QDate NthWeekdayAfter(QWidget* parent, const QDate& start, const QDate& tDate, int mDom,
                      const QDate& End_it) {
  // Example, the 5th Tuesday: the first Tuesday of the month plus 28 days. If that lands in the
  // following month, the user is told and the loop restarts at the 1st of that month. A result
  // past End_it ends the caller's loop.
  QDate next = QDate(start.year(), start.month(), 1).addMonths(1);
  while (next <= End_it) {
    next = QDate(next.year(), next.month(), 1);
    while (next.dayOfWeek() != tDate.dayOfWeek()) next = next.addDays(1);
    const int month = next.month();
    const QString month_name = IntCmonth(next);
    next = next.addDays(7 * (mDom - 1));
    if (next.month() == month) break;
    rt::ShowMessage(parent, "There is no " + CALENDAR::Appt_CDate(mDom) + " " + IntCDOW(tDate) +
                                " in " + month_name);
  }
  return next;
}

}  // namespace

// Unlike SLEValidateDate, every check runs and shows its message, parsing included, and the focus
// is left where it is.
bool CALENDAR::CheckDate(const QString& cDate) {
  const DateLayout layout = RegionalDateLayout();
  const QString pattern = QString::fromLatin1(layout.pattern);
  bool valid = true;
  const int month = DatePieceValue(cDate, layout.month);
  if (month == 0 || month > 12) rt::ShowMessage(this, "Bad date format! Month " + pattern);
  const int day = DatePieceValue(cDate, layout.day);
  if (day == 0 || day > 31) {
    rt::ShowMessage(this, "Bad date format! Day " + pattern);
    valid = false;
  }
  for (int pos : layout.separators) {
    if (pos > cDate.size() || cDate.at(pos - 1) != rt::Regional().date_separator) {
      rt::ShowMessage(this, "Bad date format! Missing Delimiter.");
      valid = false;
    }
  }
  bool parsed = false;
  rt::TextToDate(cDate, &parsed);
  if (!parsed) {
    rt::ShowMessage(this, "Bad date format! Unable to parse.");
    valid = false;
  }
  return valid;
}

bool CALENDAR::SaveRecurring(int Sel, const QDate& tDate, const std::optional<QDate>& End_it,
                             bool ldel, rt::Browse* oAppt) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  if (!appt || appt->Eof()) return false;
  const int mDom = Appt_Dom(tDate);
  // The selected record is the series' first date. Deletion blanks it by record number, and the
  // end puts the cursor back on it.
  const uint32_t selected = appt->RecNo();
  if (!End_it || !End_it->isValid()) {
    rt::ShowMessage(this, "Bad End Date!");
    return false;
  }
  const std::string time = appt->GetText("TIME");
  const std::string end_time = appt->GetText("ENDTIME");
  const std::string brief = appt->GetText("BRIEF");
  const std::string user = appt->GetText("USERID");
  if (tDate >= *End_it) {
    rt::ShowMessage(this, " Start date greater then End date.");
    return false;
  }
  // An installed CheckRecurCodeBlock can veto the whole series before any record changes.
  if (CheckRecurCodeBlock && !CheckRecurCodeBlock(tables::FromTable(user), CurrDate, this))
    return false;
  for (QDate Start = tDate; Start <= *End_it;) {
    const std::string date = rt::DateToKey(Start).toStdString();
    // The start date is skipped when creating, because the selected record already holds it. A
    // date where NoConflict fails, or where Append fails, is passed over without a message.
    if (Start != tDate && !ldel) {
      if (NoConflict(Start, tables::FromTable(user), tables::FromTable(time),
                     tables::FromTable(end_time), true) &&
          appt->Append().ok()) {
        appt->PutDate("DATE", date);
        appt->PutText("TIME", time);
        appt->PutText("ENDTIME", end_time);
        appt->PutText("BRIEF", brief);
        appt->PutText("USERID", user);
        appt->Unlock();
      }
    } else if (ldel) {
      const int previous_order = appt->Order();
      // Order 1 is sought with user + date + time, and the caller's order is put back after each
      // date. A record that cannot be locked is left as it is.
      appt->SetOrder(1);
      if (Start == tDate) {
        appt->GoTo(selected);
      } else {
        appt->Seek(user + date + time);
      }
      if ((Start == tDate || appt->Found()) && appt->RLock()) {
        tables::BlankAppt(*appt);
        appt->Commit();
        appt->Unlock();
      }
      appt->SetOrder(previous_order);
    }
    switch (Sel) {
      case 1:
        Start = Start.addDays(7);
        break;
      case 2:
        Start = Start.addDays(14);
        break;
      case 3:
        Start = SameDayNextMonth(Start, tDate);
        break;
      case 4:
        Start = Start.addDays(1);
        break;
      case 5:
        Start = NthWeekdayAfter(this, Start, tDate, mDom, *End_it);
        break;
      default:
        // Weekday rule: a DayOfWeek below 6 steps one day, otherwise three, so Friday (6) is
        // followed by Monday.
        Start = Start.addDays(DayOfWeek(Start) < 6 ? 1 : 3);
        break;
    }
  }
  appt->Commit();
  appt->GoTo(selected);
  oAppt->Refresh();
  PaintMonth(CurrDate);
  return true;
}

void CALENDAR::Appt_Recur(const QDate& tDate, QWidget* oCaller, rt::Browse* oAppt) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  const QStringList choices = Choices(tDate);
  // Nothing is done when there is no current appointment or its date field is eight spaces.
  if (!appt || appt->Eof() || appt->GetDate("DATE") == std::string(8, ' ')) return;
  const uint32_t selected = appt->RecNo();
  auto* dialog = new ApptWindow(
      oCaller, *this, rt::Position(oCaller), {275, 265},
      "Recurring Appointment for: " + tables::FromTable(appt->GetText("USERID")), false);
  dialog->on_close = [this, dialog] {
    dialog->Destroy();
    activateWindow();
  };
  auto* group = new QGroupBox("Type Recurring", dialog);
  rt::SetGeometry(group, {25, 40}, {200, 195});
  std::vector<QRadioButton*> oSel;
  for (int i = 0; i < choices.size(); ++i) {
    auto* radio = new QRadioButton(choices[i], group);
    rt::SetGeometry(radio, {20, 160 - 30 * i}, {140, 20});
    oSel.push_back(radio);
  }
  oSel.front()->setChecked(true);
  QLineEdit* end_date = tools::AddEntry(
      dialog, "End Date", {5, 10}, {55, 10}, {60, 20}, rt::DateFormat().size(), CalDate,
      rt::DateToText(rt::KeyToDate(QString::fromStdString(appt->GetDate("DATE")))));

  QPointer<rt::Browse> browse = oAppt;
  const auto run = [=, this](bool ldel) {
    // The first checked radio gives Sel, and the last choice is reached by running off the end.
    // Example: with the third checked, Sel stops at 3.
    int Sel = 1;
    while (Sel < static_cast<int>(oSel.size()) && !oSel[Sel - 1]->isChecked()) ++Sel;
    std::optional<QDate> End_it;
    // When CheckDate refuses the text, End_it stays empty and SaveRecurring adds "Bad End Date!".
    if (CheckDate(end_date->text())) End_it = rt::TextToDate(end_date->text());
    // SaveRecurring copies from and deletes around the current APPT record, so the record noted
    // when the dialog opened is passed to GoToAppt first.
    GoToAppt(*this, selected);
    // If the browse was destroyed meanwhile, nothing is saved. The dialog closes only after the
    // series was written.
    if (browse && SaveRecurring(Sel, tDate, End_it, ldel, browse)) dialog->Destroy();
    activateWindow();
  };
  tools::AddButton(dialog, "Delete", {120, 10}, {65, 25}, [run] { run(true); });
  tools::AddButton(dialog, "Create", {190, 10}, {70, 25}, [run] { run(false); });
  dialog->show();
  dialog->activateWindow();
  end_date->setFocus();
}
