// The reminder check (Checkit) and the search for a due appointment
// (CALENDAR::CheckForAppts).
#include "gui/schedule/reminders.h"

#include <QPointer>

#include <cmath>
#include <optional>

#include "gui/schedule/calendar.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/table/session.h"
#include "runtime/ui/messages.h"

namespace {

// The fields of a due appointment the reminder box shows.
struct DueAppt {
  QString time;
  QString endtime;
  QString brief;
};

// A clock time as the appointment fields hold it: HH:MM, joined by the
// regional time separator.
QString Hhmm(int hour, int minute) {
  return QString("%1%2%3")
      .arg(hour, 2, 10, QChar('0'))
      .arg(rt::Regional().time_separator)
      .arg(minute, 2, 10, QChar('0'));
}

// The clock time `minutes` from now on the 24-hour dial, rounded to the
// minute (7.5 minutes after 10:00 is 10:08). Past midnight it starts again
// at 00:00.
QString HhmmAhead(double minutes) {
  const QTime now = rt::TimeNow();
  const long total = std::lround(now.hour() * 60 + now.minute() + minutes);
  return Hhmm(static_cast<int>(total / 60 % 24), static_cast<int>(total % 60));
}

// Running now, or overlapping the window from `start` to `end_it`; all
// HH:MM texts, compared as text.
bool IsDue(const QString& start, const QString& end_it, const QString& time,
           const QString& endtime) {
  return (start >= time && start < endtime) || (end_it > time && end_it <= endtime) ||
         (start <= time && end_it >= endtime);
}

// Looks for a due appointment in a session of the check's own.
std::optional<DueAppt> FindDue(const CALENDAR& oCal, int nNotify, const QString& cUser) {
  table::Session session;
  if (!tables::OpenAppt(session).ok()) return std::nullopt;
  const uint32_t recno = oCal.CheckForAppts(nNotify, cUser, session);
  if (recno == 0) return std::nullopt;
  table::WorkArea* appt = session.Area("APPT");
  appt->GoTo(recno);
  return DueAppt{tables::FromTable(appt->GetText("TIME")),
                 tables::FromTable(appt->GetText("ENDTIME")),
                 tables::FromTable(appt->GetText("BRIEF"))};
}

// Once the clock has passed the resume time, the next check may remind
// again; then the check is over.
void FinishCheck() {
  ReminderState& state = Reminders();
  if (!state.armed && state.resume < HhmmAhead(0)) {
    state.armed = true;
    state.resume = " ";
  }
  state.busy = false;
}

// Yes: half the look-ahead from now, but no later than the appointment's
// end once that time is past its start.
QString ResumeAfterYes(int nNotify, const DueAppt& due) {
  const QString resume = HhmmAhead(nNotify / 2.0);
  return resume > due.time ? due.endtime : resume;
}

QString ReminderText(int nNotify, const DueAppt& due) {
  const QChar cr(13);
  return "There's an appointment in the next " + QString::number(nNotify) + " minuets!" + cr +
         "Starting : " + due.time + "   Ending : " + due.endtime + cr + due.brief + cr +
         "Do you wish to be notified agin in " + QString::number(nNotify / 2) + " minutes?";
}

// The tone and the box; the answer finishes the check.
void Remind(CALENDAR* oCal, int nNotify, const QString& cUser, const DueAppt& due) {
  Reminders().armed = false;
  rt::Beep();
  QPointer<CALENDAR> owner(oCal);
  rt::Messages::Get().AskLater(
      nullptr, cUser.trimmed() + " has appointments!", ReminderText(nNotify, due),
      rt::QuestionIcon::kInformation, true, [owner, nNotify, due](bool yes) {
        Reminders().resume = yes ? ResumeAfterYes(nNotify, due) : due.endtime;
        if (owner) owner->activateWindow();
        FinishCheck();
      });
}

}  // namespace

ReminderState& Reminders() {
  static ReminderState state;
  return state;
}

void Checkit(CALENDAR* oCal, int nNotify, const QString& cUser) {
  ReminderState& state = Reminders();
  if (state.busy) return;
  state.busy = true;
  if (nNotify == 0) {
    state.busy = false;
    return;
  }
  if (state.armed && oCal) {
    if (const std::optional<DueAppt> due = FindDue(*oCal, nNotify, cUser)) {
      Remind(oCal, nNotify, cUser, *due);
      return;
    }
  }
  FinishCheck();
}

uint32_t CALENDAR::CheckForAppts(int nCheckPeriod, const std::optional<QString>& Muserid,
                                 table::Session& session) const {
  const std::string previous_area = session.SelectedAlias();
  const bool opened_here = !session.Used("APPT");
  table::WorkArea* appt = nullptr;
  if (!opened_here || tables::OpenAppt(session).ok()) appt = session.Select("APPT");
  uint32_t found = 0;
  if (appt) {
    const uint32_t previous_recno = appt->RecNo();
    const int previous_order = appt->Order();
    const std::string today = rt::DateToKey(rt::Today()).toStdString();
    const std::string user = Muserid ? tables::UserKey(*Muserid) : std::string();
    const QString start = HhmmAhead(0);
    const QString end_it = HhmmAhead(nCheckPeriod);
    appt->SetOrder(Muserid ? 1 : 2);
    for (appt->Seek(Muserid ? user + today : today);
         !appt->Eof() && appt->GetDate("DATE") == today &&
         (!Muserid || appt->GetText("USERID") == user);
         appt->Skip(1)) {
      if (IsDue(start, end_it, tables::FromTable(appt->GetText("TIME")),
                tables::FromTable(appt->GetText("ENDTIME")))) {
        found = appt->RecNo();
        break;
      }
    }
    appt->SetOrder(previous_order);
    appt->GoTo(previous_recno);
  }
  if (opened_here) session.Close("APPT");
  if (!previous_area.empty()) session.Select(previous_area);
  return found;
}
