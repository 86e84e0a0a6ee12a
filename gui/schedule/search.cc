// Appointment search and its results window.
#include "gui/schedule/schedule.h"

void SCHEDULE::Search() {}
