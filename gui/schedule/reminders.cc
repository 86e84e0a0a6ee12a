#include "gui/schedule/reminders.h"

void Checkit(CALENDAR*, int, const QString&) {}
