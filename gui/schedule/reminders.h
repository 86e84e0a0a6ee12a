// The reminder check run by the 10-second timer.
//
// Thread safety: event-loop thread; it works in a session of its own, so the
// main session's positions and orders are untouched.
#pragma once

#include <QString>

class CALENDAR;

// Reminds `cUser` of an appointment today that is running or starts within
// `nNotify` minutes; 0 switches reminders off.
void Checkit(CALENDAR* oCal, int nNotify, const QString& cUser);
