// The appointment report on the default printer.
#include "gui/schedule/schedule.h"

void SCHEDULE::ReportQuery() {}
