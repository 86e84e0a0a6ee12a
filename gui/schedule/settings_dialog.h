// The settings dialog "User Settings": user ID, "View all users?", date
// format, background picture, text colour and reminder look-ahead. Leaving it
// applies the values to the main window at once; "Save" also writes the
// settings file, and so does any way out of the dialog on a first start.
//
// Thread safety: event-loop thread only.
#pragma once

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class SCHEDULE;

// The six value controls of one open dialog, in dialog order.
struct SettingsControls {
  QLineEdit* user_id = nullptr;
  QCheckBox* all_users = nullptr;  // "View all users?"
  QComboBox* date_format = nullptr;
  QSpinBox* background = nullptr;  // 0..11, the picture less 1000
  QComboBox* foreground = nullptr;
  QSpinBox* notification = nullptr;  // minutes, 0..120
};

// Opens the dialog over the main window `oOwner` (one at a time) and returns
// at once. `lOverride` true (a first start) makes closing it save the
// settings file too.
void SettingsDialog(SCHEDULE* oOwner, bool lOverride);

// Takes the values of `aSle` into the public variables and applies them to
// the main window `oCal`; writes the settings file when `lSaveit`. False,
// after a message, when the user ID is empty: nothing else is taken then.
bool SaveSettings(const SettingsControls& aSle, bool lSaveit, SCHEDULE* oCal);
