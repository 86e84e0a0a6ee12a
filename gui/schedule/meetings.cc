// Meetings: one appointment written for several users.
#include "gui/schedule/schedule.h"

void SCHEDULE::MakeMeeting() {}
