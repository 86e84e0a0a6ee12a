// The conflict check: does a proposed appointment overlap another one of
// the same user on the same date?
#include "gui/schedule/calendar.h"
#include "gui/schedule/tables.h"
#include "runtime/dates.h"
#include "runtime/ui/messages.h"

namespace {

// Times are HH:MM texts, so text order is time order. Touching intervals
// (one ends the minute the other starts) do not overlap.
bool Overlaps(const std::string& start, const std::string& end, const std::string& time,
              const std::string& end_time) {
  return (start >= time && start < end_time) || (end > time && end <= end_time) ||
         (start <= time && end >= end_time);
}

}  // namespace

bool CALENDAR::NoConflict(const QDate& dDate, const QString& Muserid, const QString& Start,
                          const QString& End_It, bool Recurring) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  if (!appt) return true;
  const uint32_t remembered = appt->RecNo();
  const int previous_order = appt->Order();
  const std::string user = tables::UserKey(Muserid);
  const std::string date = rt::DateToKey(dDate).toStdString();
  const std::string start = tables::ToTable(Start);
  const std::string end = tables::ToTable(End_It);
  appt->SetOrder(1);
  bool found = false;
  for (appt->Seek(user + date);
       !appt->Eof() && appt->GetDate("DATE") == date && appt->GetText("USERID") == user;
       appt->Skip(1)) {
    if (Overlaps(start, end, appt->GetText("TIME"), appt->GetText("ENDTIME"))) {
      found = true;
      break;
    }
  }
  appt->SetOrder(previous_order);
  bool add = true;
  if (found) {
    QString text = "This appointment creates a conflict";
    if (Recurring) {
      text += " on " + rt::DateToText(rt::KeyToDate(QString::fromStdString(appt->GetDate("DATE"))));
    }
    text += QChar(13);
    text += "Do you wish to add it anyway?";
    add = rt::Messages::Get().Ask(this, "Appointment Conflict", text, rt::QuestionIcon::kQuestion,
                                  false);
  }
  appt->GoTo(remembered);
  return add;
}
