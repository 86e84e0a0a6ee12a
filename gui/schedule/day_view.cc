// The day window of a clicked day cell.
#include <QLabel>

#include "gui/schedule/calendar.h"

void CALENDAR::DispDay(QLabel*) {}
