// The settings dialog "User Settings": user ID, "View all users?", date
// format, background picture, text colour and reminder look-ahead.
//
// Thread safety: event-loop thread only.
#pragma once

class SCHEDULE;

// Opens the dialog over the main window `oOwner` (one at a time) and returns
// at once. `lOverride` true (a first start) makes closing it save the
// settings file too.
void SettingsDialog(SCHEDULE* oOwner, bool lOverride);
