// Holidays: the list window and the holiday dialog.
#include "gui/schedule/schedule.h"

void SCHEDULE::EditHoliday() {}
