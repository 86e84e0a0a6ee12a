// The user registry attached to the program. When the working folder holds
// "Users.dbf" (or the start-up was asked to create it), the start-up
// creates the registry over the main window and asks for the login, with
// cUserID as the suggested user; the user who logs in becomes cUserID and
// the calendar's user for this run. From then on the calendar's hooks ask
// the registry before an appointment of another user is added, edited,
// deleted or repeated, and Ctrl+Shift+A or the entry "User Administration"
// of the main window's context menu opens the administrator's login.
// Without the table none of this runs.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QStringList>

class SCHEDULE;

// Creates the registry in the working folder when it is missing; the
// administrator's password is asked at the start.
inline constexpr char kCreateUsersSwitch[] = "--create-users";

// Takes kCreateUsersSwitch out of `arguments`; true when it was there.
bool TakeCreateUsersSwitch(QStringList* arguments);
// Makes the start-up create the registry when "Users.dbf" is missing.
void RequestUserRegistry(bool create);

enum class LoginOutcome {
  kNoRegistry,  // no users table: everybody may do everything
  kLoggedIn,
  kQuit,    // the login window was closed: the program ends
  kFailed,  // the users table could not be opened (after a message)
};

// Run by the start-up once the main window `oCal` exists. On kQuit and
// kFailed the tables are closed and the program must end.
LoginOutcome AttachUserRegistry(SCHEDULE* oCal);
