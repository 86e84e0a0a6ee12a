// The user edit window: one record of the users table (user ID, name, the
// four passwords, the three grants "Allow All To:") and the user's trusted
// users, edited by moving IDs between two lists. Save writes the record and
// closes the window; closing it saves nothing.
//
// _USERWND is the layout, bound to the work area USERS through nine data
// links; USERWND the behaviour.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QStringList>

#include <vector>

#include "gui/schedule/multidialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class _USERWND : public OrviDialog {
  Q_OBJECT

 public:
  _USERWND(QWidget* oParent, QWidget* oOwner, QPoint aPos = {256, 240}, QSize aSize = {408, 386});

  // Globdel, Globadd, Globed, Userid, Username, Loginpw, Editpw, Addpw, Delpw.
  std::vector<EditControl*> editControls;
  QLabel* Static1;     // "Delete Password:"
  QLabel* Static2;     // "Add Password:"
  QLabel* Static3;     // "Edit Pasword:"
  QLabel* Static4;     // "Login Password:"
  QLabel* Static5;     // "Username:"
  QLabel* Static6;     // "Userid:"
  QGroupBox* Static7;  // "Allow All To:"
  QCheckBox* Globdel;
  QCheckBox* Globadd;
  QCheckBox* Globed;
  QLabel* Static8;  // "Trusted Users"
  QLabel* Static9;  // "UserList"
  QLineEdit* Userid;
  QLineEdit* Username;
  QLineEdit* Loginpw;
  QLineEdit* Editpw;
  QLineEdit* Addpw;
  QLineEdit* Delpw;
  QListWidget* UsersList;     // the users who are not trusted
  QListWidget* TrustedUsers;  // the trusted users
  QPushButton* Totrusted;     // ">"
  QPushButton* Fromtrusted;   // "<"
  QPushButton* SaveButton;
  QString USERS = "USERS";  // the work area the data links use
};

class USERWND : public _USERWND {
  Q_OBJECT

 public:
  USERWND(QWidget* oParent, QWidget* oOwner, QPoint aPos = {256, 240}, QSize aSize = {408, 386});

  bool AppendFlag = false;  // set before create(): append a new user and edit it
  bool IsAdmin = false;     // the record is the administrator's

  // Appends the new record (AppendFlag), shows the current record of USERS,
  // locks all but the login password for the administrator, fills the
  // lists and shows the window.
  OrviDialog* create() override;
  void MoveToTrusted();
  void MoveToUser();
  // Fills UsersList (every user not trusted, sorted) and TrustedUsers (the
  // Trusted memo of the edited record, in stored order).
  void GetUserList();
  // Checks the two required fields, stores the trusted list and the
  // controls into the edited record and closes the window. False when the
  // window stays open for a correction, or the record was locked.
  bool SaveUser();
  QStringList GetArray() const;  // the trusted users, trimmed

  // Disables everything but the login password field and Save.
  void DisableAllButLoginPassword();
};
