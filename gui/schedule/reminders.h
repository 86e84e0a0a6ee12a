// The reminder check run by the 10-second timer: when the user has an
// appointment today that is running or starts within the look-ahead, a tone
// and a Yes/No box that offers to remind again in half the look-ahead. The
// box does not block: the calendar stays usable while it waits, and no
// further check runs until it is answered. After a reminder no appointment
// is reported until the clock has passed the resume time.
//
// Thread safety: event-loop thread. The check works in a session of its
// own, so the main session's selected area, records and orders are
// untouched.
#pragma once

#include <QString>

class CALENDAR;

// The check's state from one call to the next.
struct ReminderState {
  bool busy = false;     // a check, its box included, is running
  bool armed = true;     // the next check may search and remind
  QString resume = " ";  // HH:MM; once the clock has passed it, the check is armed again
};
ReminderState& Reminders();

// Reminds `cUser` of an appointment today that is running or starts within
// `nNotify` minutes; 0 switches reminders off.
void Checkit(CALENDAR* oCal, int nNotify, const QString& cUser);
