// USER: the user registry. It owns the users table (alias USERS, file
// "Users.dbf") and everything that asks for a password: the login at start,
// the administrator's login that opens user maintenance, and the check that
// runs before a user adds, edits or deletes a record of another user. It
// opens the login window, the user list and the user edit window, and
// deletes users.
//
// Each user has a login password and an add, an edit and a delete password
// that the others must give to change his records, unless he allows that
// operation to everybody or trusts them. Passwords are kept as typed, in
// plain text, as the users table has always kept them. The administrator
// has the ID "ADMIN"; only his login opens user maintenance.
//
// Look-ups scan the table from its first record, skipping deleted users, and
// compare user IDs by prefix (see PrefixMatch): a typed ID selects the first
// user whose ID begins with it.
//
// Thread safety: event-loop thread only. The window-open flags are shared
// by all USER objects.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/table/status.h"

class LOGIN_WND;
class QWidget;
class USERADMINASTRATION;

// True when `left` begins with the whole of `right` (case-sensitive). An
// empty `right` matches everything; a shorter `left` never matches.
bool PrefixMatch(const QString& left, const QString& right);

// The Trusted memo: the IDs in list order, each followed by CR LF, as Latin-1
// text ("BOB\r\nANN\r\n"). An empty list is the empty memo. Reading also
// takes lines ended by LF alone, and a last line without an end.
std::string SerializeTrusted(const QStringList& ids);
QStringList DeserializeTrusted(std::string_view memo);

class USER {
 public:
  // What ends the program when the login window is closed, given oParent.
  using QuitProcedure = std::function<void(QWidget* oParent)>;

  explicit USER(QuitProcedure quit = {});

  std::optional<QString> CurrentUser;  // trimmed; set by each successful login
  bool FileOpened = false;             // Init opened the users table itself
  QWidget* oParent = nullptr;          // owner of every window opened here
  QString dbarea = "USERS";

  // Creates "Users.dbf" when missing and opens it (unless open already);
  // when no user "ADMIN" exists, asks for the administrator's login password
  // and waits until that window is closed. Fails when the table cannot be
  // created or opened.
  table::Status Init(QWidget* oparent);
  // Closes the users table if Init opened it.
  void Destroy();

  USERADMINASTRATION* BrowseUser();  // opens the user list
  // Opens the edit window for the first user matching `cCurrUser`.
  void EditUser(const QString& cCurrUser);
  // Opens the edit window for a new user (a blank record is appended at
  // once). `lAdmin`: the administrator, only his login password can be
  // typed. `cUser` given: shows that ID. Either waits until the window is
  // closed; neither returns at once.
  void AddUser(bool lAdmin, const std::optional<QString>& cUser = std::nullopt);
  // Deletes the first user matching `cCurrUser`, without asking.
  void DeleteUser(const QString& cCurrUser);

  // The password test: "ADD", "EDIT" and "DEL" compare `cTargetPW` exactly
  // with the operation password of the current record; "LOGON" and
  // "LOGONADMIN" look up `cCurrUser` and accept a typed password
  // (`cTargetUser`) that begins with the stored one. A good "LOGON" makes the
  // user CurrentUser; a good "LOGONADMIN" opens the user list.
  bool CheckUser(const QString& cOperation, const QString& cCurrUser, const QString& cTargetUser,
                 const QString& cTargetPW, LOGIN_WND* oLogon);
  // The login at start, suggesting `cCurrUser`; returns when the login window
  // is gone. Closing it runs the quit procedure.
  void LogUser(const std::optional<QString>& cCurrUser);
  void BadLogon(LOGIN_WND* oDlg);
  void GoodLogon(LOGIN_WND* oDlg, bool& IsOpened);
  // The administrator's login; returns at once (it waits only when it first
  // has to create the administrator).
  void LogAdmin();
  // True when `cNewuser` is already the current user, else the login runs.
  std::optional<bool> NewLog(const QString& cNewuser);
  // May the current user do `cType` ("ADD", "EDIT", "DEL") to a record of
  // `cTargetUser`? Returns cTargetUser when yes, nothing when no, after
  // asking for the owner's password where needed.
  std::optional<QString> CheckOperations(const QString& cType, const QString& cTargetUser);

 private:
  // Moves the users table to the first user matching `cUserID`; false at
  // end of file.
  bool Locate(const QString& cUserID);
  bool Granted(const QString& cType);  // the current record lets CurrentUser pass
  std::optional<QString> AskOperationPassword(const QString& cType, const QString& cTargetUser);
  // A login window owned by oParent; `IsOpened` is true while it exists.
  LOGIN_WND* OpenLoginWindow(bool& IsOpened);
  // A login window whose button tests `cLogon` ("LOGON", "LOGONADMIN") with
  // the typed ID and password, and clears `IsOpened` once it passes.
  LOGIN_WND* NewLoginWindow(const QString& cLogon, bool& IsOpened);

  QuitProcedure quit_;
  static inline bool login_open_ = false;     // LogUser's window
  static inline bool admin_open_ = false;     // LogAdmin's window
  static inline bool password_open_ = false;  // CheckOperations' window
};
