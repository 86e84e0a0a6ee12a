// The user list window: the administrator's browse of all users (ID and
// name) with buttons to add, edit and delete a user; every button hands its
// work to the USER object that opened the window.
//
// _USERADIMINASTRATION is the layout, USERADMINASTRATION the behaviour. The
// browse's row cursor is the record pointer of the work area USERS.
//
// Thread safety: event-loop thread only.
#pragma once

#include <vector>

#include "gui/schedule/multidialog.h"

class QGroupBox;
class QPushButton;
class USER;
namespace rt {
class Browse;
}

class _USERADIMINASTRATION : public OrviDialog {
  Q_OBJECT

 public:
  _USERADIMINASTRATION(QWidget* oParent, QWidget* oOwner, QPoint aPos = {296, 311},
                       QSize aSize = {311, 309});

  std::vector<EditControl*> editControls;  // none: the browse works on USERS itself
  QGroupBox* BrowseArea;                   // "Users", holds the browse
  QPushButton* AddUser;
  QPushButton* EditUser;
  QPushButton* DelUser;
};

class USERADMINASTRATION : public _USERADIMINASTRATION {
  Q_OBJECT

 public:
  USERADMINASTRATION(QWidget* oParent, QWidget* oOwner, QPoint aPos = {296, 311},
                     QSize aSize = {311, 309});

  USER* oCaller = nullptr;  // set before create()

  // Shows the window with the browse of USERS over its first record.
  OrviDialog* create() override;
  rt::Browse* browse() const { return browse_; }

 protected:
  // Rows are read again whenever the window becomes active, so users added
  // or changed in an edit window show.
  void changeEvent(QEvent* event) override;

 private:
  // The stored user ID of the selected row (blanks when there is none).
  QString SelectedUserID() const;
  void Refresh();

  rt::Browse* browse_ = nullptr;
};
