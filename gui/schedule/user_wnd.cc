/*
 * Builds and runs the window that edits one user. The layout class places labels, six entry
 * fields, three grant boxes and two lists, and binds nine controls to fields of the USERS work
 * area. The behaviour class appends a record when AppendFlag is set and loads the current record
 * through setData. It fills the lists from the edited record's Trusted memo. On Save it writes the
 * memo and then the bound fields through getData. An ID goes into TrustedUsers when some memo
 * entry begins with it, and into UsersList otherwise. GetUserList and SaveUser both go to the
 * record CurrentRec.
 */
#include "gui/schedule/user_wnd.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "gui/schedule/tables.h"
#include "gui/schedule/user.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"

namespace {

constexpr Qt::Alignment kCentredBottom = Qt::AlignHCenter | Qt::AlignBottom;

QCheckBox* CheckBox(QWidget* parent, const char* caption, QPoint pos) {
  auto* box = new QCheckBox(caption, parent);
  rt::SetGeometry(box, pos, {56, 24});
  return box;
}

QListWidget* List(QWidget* parent, QPoint pos) {
  auto* list = new QListWidget(parent);
  // ExtendedSelection lets Shift and Ctrl pick several IDs, which one arrow press then moves
  // together.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  rt::SetGeometry(list, pos, {96, 152});
  return list;
}

QPushButton* Arrow(QWidget* parent, const char* caption, QPoint pos) {
  QPushButton* button = FormButton(parent, caption, pos, {24, 24});
  button->setFont(QFont("Courier New", 12));
  return button;
}

// Appends the selected entries of `from` to `to` and takes them out of `from`.
void MoveSelected(QListWidget* from, QListWidget* to) {
  std::vector<int> rows;
  for (const QModelIndex& index : from->selectionModel()->selectedRows())
    rows.push_back(index.row());
  // Ascending order keeps the source order in the target list. Removal then runs from the highest
  // row down: for rows {1, 3}, row 3 goes first; taking row 1 first would shift old row 3 to row
  // 2.
  std::sort(rows.begin(), rows.end());
  for (int row : rows) to->addItem(from->item(row)->text());
  // takeItem hands the item over, so it is deleted here; its text was already copied.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) delete from->takeItem(*row);
  if (from->count() > 0) from->clearSelection();
}

}  // namespace

_USERWND::_USERWND(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize)
    : OrviDialog(oParent, oOwner, aPos, aSize) {
  setFont(QFont("Arial", 8));
  setWindowTitle("UserWnd");
  // Created in the order the Tab key visits them.
  Static1 = FormLabel(this, "Delete Password:", kAlignRightCentred, {168, 264}, {88, 24});
  Static2 = FormLabel(this, "Add Password:", kAlignRightCentred, {16, 264}, {80, 24});
  Static3 = FormLabel(this, "Edit Pasword:", kAlignRightCentred, {168, 296}, {88, 24});
  Static4 = FormLabel(this, "Login Password:", kAlignRightCentred, {8, 296}, {88, 24});
  Static5 = FormLabel(this, "Username:", kAlignRightCentred, {168, 328}, {88, 24});
  Static6 = FormLabel(this, "Userid:", kAlignRightCentred, {8, 328}, {88, 24});
  Static7 = new QGroupBox("Allow All To:", this);
  rt::SetGeometry(Static7, {16, 200}, {184, 56});
  Globdel = CheckBox(Static7, "Delete", {120, 8});
  Globadd = CheckBox(Static7, "Add", {64, 8});
  Globed = CheckBox(Static7, "Edit", {8, 8});
  Static8 = FormLabel(this, "Trusted Users", kCentredBottom, {168, 168}, {80, 24});
  Static9 = FormLabel(this, "UserList", kCentredBottom, {32, 168}, {80, 24});
  Userid = FormEntryField(this, 8, {104, 328}, {56, 24});
  Username = FormEntryField(this, 20, {264, 328}, {128, 24});
  Loginpw = FormEntryField(this, 10, {104, 296}, {64, 24});
  Editpw = FormEntryField(this, 10, {264, 296}, {64, 24});
  Addpw = FormEntryField(this, 10, {104, 264}, {64, 24});
  Delpw = FormEntryField(this, 10, {264, 264}, {64, 24});
  UsersList = List(this, {24, 16});
  TrustedUsers = List(this, {160, 16});
  Totrusted = Arrow(this, ">", {128, 120});
  Fromtrusted = Arrow(this, "<", {128, 80});
  SaveButton = FormButton(this, "Save", {272, 24}, {72, 32});

  // Each control is tied to an upper-case field name in the work area named by USERS.
  const auto link = [this](const char* field) { return DataLink{USERS, field}; };
  // This order is the order of editControls, which create() hands to the base class as EdControls.
  editControls = {
      EditControl::Bind(Globdel, link("GLOBDEL")),   EditControl::Bind(Globadd, link("GLOBADD")),
      EditControl::Bind(Globed, link("GLOBED")),     EditControl::Bind(Userid, link("USERID")),
      EditControl::Bind(Username, link("USERNAME")), EditControl::Bind(Loginpw, link("LOGINPW")),
      EditControl::Bind(Editpw, link("EDITPW")),     EditControl::Bind(Addpw, link("ADDPW")),
      EditControl::Bind(Delpw, link("DELPW"))};
}

USERWND::USERWND(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize)
    : _USERWND(oParent, oOwner, aPos, aSize) {
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveUser(); });
  connect(Totrusted, &QPushButton::clicked, this, &USERWND::MoveToTrusted);
  connect(Fromtrusted, &QPushButton::clicked, this, &USERWND::MoveToUser);
  lCenter = true;
  Use_Notify = false;
}

OrviDialog* USERWND::create() {
  USERS = "USERS";
  DbArea = "USERS";
  table::WorkArea* users = tables::MainSession().Area(DbArea.toStdString());
  // The blank record is appended, committed and unlocked before the base create(), so setData
  // shows it. If Append fails, the window shows whatever record was current.
  if (AppendFlag && users && users->Append().ok()) {
    users->Commit();
    users->Unlock();
  }
  EdControls = editControls;
  _USERWND::create();
  setData();
  // A user ID field that begins with "ADMIN", blank padding included, marks the administrator's
  // record.
  if (PrefixMatch(Userid->text(), "ADMIN")) {
    IsAdmin = true;
    DisableAllButLoginPassword();
  }
  aCaptionObjs = GetCaptionObj(this);
  Translate();
  GetUserList();
  show();
  activateWindow();
  return this;
}

void USERWND::DisableAllButLoginPassword() {
  for (QWidget* control :
       std::initializer_list<QWidget*>{Editpw, Addpw, Delpw, UsersList, TrustedUsers, Fromtrusted,
                                       Totrusted, Userid, Username, Globdel, Globadd, Globed}) {
    control->setEnabled(false);
  }
}

void USERWND::MoveToTrusted() { MoveSelected(UsersList, TrustedUsers); }

void USERWND::MoveToUser() { MoveSelected(TrustedUsers, UsersList); }

void USERWND::GetUserList() {
  table::WorkArea* users = tables::MainSession().Area(DbArea.toStdString());
  if (!users) return;
  // The pointer is saved here and put back at the end, because the list window's browse uses this
  // pointer as its row cursor.
  const uint32_t former = users->RecNo();
  users->GoTo(CurrentRec);
  // The memo is read from the edited record before the scan below moves the pointer away.
  const QStringList trusted = DeserializeTrusted(users->GetText("TRUSTED"));
  QStringList ids;
  for (users->GoTop(); !users->Eof(); users->Skip(1)) {
    // Deleted records are skipped. IDs are trimmed so that a padded "BOB     " sorts and compares
    // as "BOB".
    if (!users->Deleted()) ids << tables::FromTable(users->GetText("USERID")).trimmed();
  }
  std::sort(ids.begin(), ids.end());
  UsersList->clear();
  TrustedUsers->clear();
  for (const QString& id : ids) {
    // PrefixMatch(entry, id) is true when the entry begins with the ID. So a memo entry "BOBBY"
    // keeps both "BOB" and "BOBBY" out of UsersList.
    const bool is_trusted = std::any_of(trusted.begin(), trusted.end(), [&](const QString& entry) {
      return PrefixMatch(entry, id);
    });
    if (!is_trusted) UsersList->addItem(id);
  }
  // Every memo entry is listed, trimmed and in stored order, even when no user with that ID is
  // left in the table.
  for (const QString& entry : trusted) TrustedUsers->addItem(entry.trimmed());
  users->GoTo(former);
}

bool USERWND::SaveUser() {
  // The trusted list is read before the checks; a failed check leaves both lists as they are.
  const QStringList aFile = GetArray();
  // The login password is checked before the ID, so when both are empty the message names the
  // password.
  if (Loginpw->text().trimmed().isEmpty()) {
    rt::ShowMessage(this, "Error- No 'User Password' entered");
    Loginpw->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (Userid->text().trimmed().isEmpty()) {
    rt::ShowMessage(this, "Error- No 'User ID' entered");
    Userid->setFocus(Qt::OtherFocusReason);
    return false;
  }
  table::WorkArea* users = tables::MainSession().Area(DbArea.toStdString());
  // If the record cannot be reached or locked, the window closes and nothing is written.
  if (!users || !users->GoTo(CurrentRec).ok() || !users->RLock()) {
    destroy();
    return false;
  }
  // Only the Trusted memo is written under the lock taken above; the bound fields follow through
  // getData.
  users->PutText("TRUSTED", SerializeTrusted(aFile));
  users->Unlock(CurrentRec);
  getData();
  destroy();
  return true;
}

QStringList USERWND::GetArray() const {
  QStringList entries;
  for (int row = 0; row < TrustedUsers->count(); ++row) {
    // Entries are trimmed here too, so the memo never stores display padding.
    entries << TrustedUsers->item(row)->text().trimmed();
  }
  return entries;
}
