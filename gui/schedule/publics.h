// The program-wide public variables, the settings file that keeps seven of
// them per machine, and the program-wide date format (DSET).
//
// Thread safety: event-loop thread only. The reminder check gets copies of
// what it needs (see startup.h).
#pragma once

#include <QString>

class USER;

struct PublicVars {
  QString cUserID;                // the user working at this machine, trimmed, at most 8
  int nBackground = 1000;         // background picture 1000..1011
  bool lIsmaster = false;         // true: the calendar shows every user's appointments
  int nNotifyme = 0;              // reminder look-ahead in minutes, 0 = off
  QString cDformat = "mm/dd/yy";  // one of rt::DateFormats()
  QString cHue = "BLACK";         // text colour, a name of rt::ColourTable()
  int nHue = 1;                   // palette index of cHue
  USER* oUser = nullptr;          // the user registry, when one is created
};

// The one set of public variables.
PublicVars& Public();

// The per-machine files, named as the program names them (rt::MachineFile
// gives the real path).
inline constexpr char kSettingsFile[] = "c:\\calendar.xpf";
inline constexpr char kScratchPadFile[] = "c:\\schnote.txt";

// Restores the settings file additively into Public() and applies the date
// format. A stored value of the wrong type is ignored (cDformat then becomes
// "mm/dd/yy"); values out of range fall back to their defaults; nHue follows
// cHue. False when there is no settings file, or it cannot be read.
bool RestoreSettings();

// Writes the seven settings variables to the settings file, whole.
bool SaveSettingsFile(QString* error = nullptr);

// Makes `cFormat` the date format of every date display and text-to-date
// conversion.
void DSET(const QString& cFormat);
