// Occasions: the list window, the occasion dialog and the scan.
#include "gui/schedule/schedule.h"

void SCHEDULE::OccasionList() {}

bool SCHEDULE::ScanOccasion(bool) { return false; }
