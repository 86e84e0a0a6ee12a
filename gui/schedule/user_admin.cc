/*
 * Builds the administrator's list of users. The layout class places a group box and three buttons.
 * The behaviour class wires each button to the USER held in oCaller and fills the box with a
 * browse over the USERS work area. oCaller must be set before create(), which moves USERS to its
 * first record before the browse is built. Add and Delete read the rows again at once, and every
 * activation reads them again, so changes made in an edit window show.
 */
#include "gui/schedule/user_admin.h"

#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/schedule/tables.h"
#include "gui/schedule/user.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/browse.h"
#include "runtime/ui/geometry.h"

namespace {

// Null when the session has no area named "USERS"; every caller checks for that.
table::WorkArea* Users() { return tables::MainSession().Area("USERS"); }

}  // namespace

_USERADIMINASTRATION::_USERADIMINASTRATION(QWidget* oParent, QWidget* oOwner, QPoint aPos,
                                           QSize aSize)
    : OrviDialog(oParent, oOwner, aPos, aSize) {
  setFont(QFont("Arial", 8));
  setWindowTitle("UserAdiminastration");
  BrowseArea = new QGroupBox("Users", this);
  rt::SetGeometry(BrowseArea, {16, 32}, {184, 240});
  AddUser = FormButton(this, "Add User", {216, 200}, {72, 32});
  EditUser = FormButton(this, "Edit User", {216, 160}, {72, 32});
  DelUser = FormButton(this, "Delete User", {216, 120}, {72, 32});
}

USERADMINASTRATION::USERADMINASTRATION(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize)
    : _USERADIMINASTRATION(oParent, oOwner, aPos, aSize) {
  setWindowTitle("User Admin");
  lCenter = true;
  connect(AddUser, &QPushButton::clicked, this, [this] {
    // AddUser(false) adds an ordinary user and waits until the edit window is closed, so the
    // Refresh after it already sees the new row.
    oCaller->AddUser(false);
    Refresh();
  });
  // No refresh here: EditUser returns at once, and changeEvent refreshes once this window is
  // active again.
  connect(EditUser, &QPushButton::clicked, this, [this] { oCaller->EditUser(SelectedUserID()); });
  connect(DelUser, &QPushButton::clicked, this, [this] {
    oCaller->DeleteUser(SelectedUserID());
    Refresh();
  });
}

OrviDialog* USERADMINASTRATION::create() {
  _USERADIMINASTRATION::create();
  aCaptionObjs = GetCaptionObj(this);
  Translate();
  table::WorkArea* users = tables::MainSession().Select("USERS");
  if (users) users->GoTop();
  show();
  if (users) {
    browse_ = new rt::Browse(BrowseArea, rt::BrowseNavigator::AllRecords(users),
                             {rt::BrowseColumn::Field(users, "UserID", "USERID"),
                              rt::BrowseColumn::Field(users, "UserName", "USERNAME")});
    auto* layout = new QVBoxLayout(BrowseArea);
    layout->addWidget(browse_);
    browse_->Refresh();
    browse_->show();
  }
  return this;
}

void USERADMINASTRATION::changeEvent(QEvent* event) {
  _USERADIMINASTRATION::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
}

void USERADMINASTRATION::Refresh() {
  if (browse_) browse_->Refresh();
}

// The browse's row, not wherever another window left the record pointer.
QString USERADMINASTRATION::SelectedUserID() const {
  table::WorkArea* users = Users();
  if (!users) return QString();
  // Record number 0 means the browse has no row; USERS is then not moved, and the ID comes from
  // wherever its pointer already stands.
  if (browse_ && browse_->CurrentRecNo() != 0) users->GoTo(browse_->CurrentRecNo());
  return tables::FromTable(users->GetText("USERID"));
}
