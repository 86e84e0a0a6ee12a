// The program's start (APPSYS, MAIN), its 10-second timer and its end
// (AppQuit).
//
// MAIN is split in two so that tests and benchmarks can drive the start
// without an event loop: StartProgram builds everything, RunEventLoop runs
// until AppQuit.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QDate>
#include <QString>

class SCHEDULE;

// Registers the program's resources and names; shows nothing.
void APPSYS();

// The start-up sequence up to the event loop: public variables, date rules,
// settings file, the 800-pixel check, the main window with its tables, the
// login when the working folder has a users table, occasion scan, scratch
// pad, timer, and the settings dialog on a first start. `bitnum` is the
// first command-line argument, or empty. Returns the shown main window;
// nullptr when the program must end (a screen narrower than 800 pixels,
// after its message with nothing written; tables that cannot be opened,
// after a message saying why; the login window closed).
SCHEDULE* StartProgram(const QString& bitnum);

// Runs the event loop until AppQuit; returns the exit code.
int RunEventLoop();

// StartProgram, then the event loop. Returns the process's exit code: 0
// after AppQuit, 1 when the program ended before its event loop.
int MAIN(const QString& bitnum);

// Writes the scratch pad of `ob` (when given) to its file, stops the timer,
// closes every table and ends the event loop.
void AppQuit(SCHEDULE* ob);

// The timer's action, run every 10 seconds: rewrites the main window's title
// and runs the reminder check with the snapshots below.
void TimerAction();
bool TimerRunning();

// cUserID and nNotifyme as the last handled event left them; the timer
// action works with these.
struct ReminderSnapshots {
  QString clUserid;
  int nlNotifyme = 0;
};
ReminderSnapshots Snapshots();

// The background picture for a command-line argument: 1000..1011 as given,
// anything else 1000.
int BackgroundFromArgument(const QString& bitnum);

// The title the timer writes: "March 2001   Today is Monday the 26th of  March 2001".
QString TitleWithToday(const QDate& shown, const QDate& today);
