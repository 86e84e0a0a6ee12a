// The login window: a small application-modal dialog with a user ID field,
// a masked password field and one button. The user registry (USER) uses it
// for the login at start, the administrator login and the password prompt
// of the permission check; it sets the button's action, the close action and
// the captions, and reads the two fields.
//
// _LOGIN_WND is the layout, LOGIN_WND the behaviour.
//
// Thread safety: event-loop thread only.
#pragma once

#include <functional>
#include <vector>

#include "gui/schedule/multidialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class _LOGIN_WND : public OrviDialog {
  Q_OBJECT

 public:
  _LOGIN_WND(QWidget* oParent, QWidget* oOwner, QPoint aPos = {387, 338}, QSize aSize = {221, 168});

  std::vector<EditControl*> editControls;  // none: the window binds no table
  QLabel* Static1;                         // "Login Password:"
  QLabel* Static2;                         // "User ID:"
  QPushButton* LoginButton;
  QLineEdit* User_ID;  // at most 6 characters
  QLineEdit* User_PW;  // at most 10 characters, shown masked
};

class LOGIN_WND : public _LOGIN_WND {
  Q_OBJECT

 public:
  // The layout, titled "Login", with the free-text key handler in both
  // fields; the button does nothing until LoginAction is set.
  LOGIN_WND(QWidget* oParent, QWidget* oOwner, QPoint aPos = {387, 338}, QSize aSize = {221, 168});

  std::function<void()> LoginAction;  // the login button's action

  // Centres and translates the window, makes it application-modal and
  // shows it.
  OrviDialog* create() override;
  // Makes the window modeless again and destroys it.
  void destroy() override;
};
