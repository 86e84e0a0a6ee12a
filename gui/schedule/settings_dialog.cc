#include "gui/schedule/settings_dialog.h"

void SettingsDialog(SCHEDULE*, bool) {}
