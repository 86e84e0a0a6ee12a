/*
 * Manages the users table and the login and password windows around it. USER::Init opens the table
 * under USERS unless the session already has it, and asks for an ADMIN record if there is none.
 * Locate leaves the table on a user's record; Granted, CheckUser and the windows then read that
 * current record, so Locate must come first. Login windows run their check through LoginAction,
 * and callers that need an answer wait in a nested event loop until the window is destroyed. The
 * flags login_open_, admin_open_ and password_open_ keep each kind of window to one at a time.
 */
#include "gui/schedule/user.h"

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "gui/schedule/login_wnd.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/user_admin.h"
#include "gui/schedule/user_wnd.h"
#include "runtime/table/session.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/messages.h"

namespace {

constexpr char kBadPassword[] = "ERROR-Bad password!";
constexpr char kPasswordWindowOpen[] = "ERROR-password window allready opened! No Update!";
constexpr char kUnknownUser[] = "Unknown user";
constexpr char kNotUpdated[] = "Record not updated!";
constexpr char kUserNotFound[] = "Error-Could not find user ";
constexpr char kAdmin[] = "ADMIN";

// Handles events until `window` has been destroyed.
void WaitUntilDestroyed(QWidget* window) {
  QPointer<QWidget> alive(window);
  if (!alive) return;
  QEventLoop loop;
  // The loop ends however the window goes, by its own close or along with its owner.
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

QString Stored(table::WorkArea& users, const char* field) {
  return tables::FromTable(users.GetText(field));
}

}  // namespace

// Case-sensitive and one-sided: PrefixMatch("ADMIN   ", "ADMIN") is true, the reverse is false,
// and an empty `right` matches anything.
bool PrefixMatch(const QString& left, const QString& right) {
  return left.startsWith(right, Qt::CaseSensitive);
}

std::string SerializeTrusted(const QStringList& ids) {
  std::string memo;
  for (const QString& id : ids) memo += tables::ToTable(id) + "\r\n";
  return memo;
}

QStringList DeserializeTrusted(std::string_view memo) {
  QStringList ids;
  while (!memo.empty()) {
    // Lines may end in LF or CR LF, and a last line without an end still counts. "AB\r\nCD\r\n"
    // gives AB and CD, while "AB\r\n\r\n" gives AB and an empty ID.
    const size_t end = memo.find('\n');
    std::string_view line = memo.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ids << tables::FromTable(line);
    memo.remove_prefix(end == std::string_view::npos ? memo.size() : end + 1);
  }
  return ids;
}

USER::USER(QuitProcedure quit) : quit_(std::move(quit)) {}

table::Status USER::Init(QWidget* oparent) {
  oParent = oparent;
  table::Session& session = tables::MainSession();
  // A table the session already has is borrowed: FileOpened stays false, so Destroy leaves it
  // open.
  if (session.Used("Users")) {
    FileOpened = false;
  } else {
    bool opened = false;
    const table::Status s = tables::OpenUsers(session, &opened);
    if (!s.ok()) return s;
    FileOpened = true;
    // AddUser(true) waits until the admin entry window is gone.
    if (!Locate(kAdmin)) AddUser(true);
  }
  dbarea = "USERS";
  return table::Status::OK();
}

void USER::Destroy() {
  if (FileOpened) tables::MainSession().Close(dbarea.toStdString());
  FileOpened = false;
}

bool USER::Locate(const QString& cUserID) {
  table::WorkArea* users = tables::MainSession().Area(dbarea.toStdString());
  if (!users) return false;
  for (table::Status s = users->GoTop(); s.ok() && !users->Eof(); s = users->Skip(1)) {
    // The stored, blank-padded ID is the left side, so "ADMIN   " matches "ADMIN"; on a match that
    // record stays current.
    if (!users->Deleted() && PrefixMatch(Stored(*users, "USERID"), cUserID)) return true;
  }
  return false;
}

USERADMINASTRATION* USER::BrowseUser() {
  auto* window = new USERADMINASTRATION(nullptr, oParent);
  window->oCaller = this;
  window->create();
  return window;
}

void USER::EditUser(const QString& cCurrUser) {
  if (!Locate(cCurrUser)) {
    rt::ShowMessage(oParent, kUserNotFound + cCurrUser);
    return;
  }
  auto* window = new USERWND(nullptr, oParent);
  window->AppendFlag = false;
  window->create();
}

// A window the caller waits for is application-modal, so that it takes
// input even over a login window.
void USER::AddUser(bool lAdmin, const std::optional<QString>& cUser) {
  auto* window = new USERWND(nullptr, oParent);
  window->AppendFlag = true;
  // Only windows someone waits for (the admin entry and a suggested ID) become modal; a plain add
  // returns at once.
  const bool wait = lAdmin || cUser.has_value();
  if (wait) window->setWindowModality(Qt::ApplicationModal);
  window->create();
  if (lAdmin) {
    window->Userid->setText(kAdmin);
    window->DisableAllButLoginPassword();
    window->Loginpw->setFocus(Qt::OtherFocusReason);
  } else if (cUser) {
    window->Userid->setText(*cUser);
  }
  if (wait) WaitUntilDestroyed(window);
}

void USER::DeleteUser(const QString& cCurrUser) {
  if (!Locate(cCurrUser)) {
    rt::ShowMessage(oParent, kUserNotFound + cCurrUser);
    return;
  }
  table::WorkArea* users = tables::MainSession().Area(dbarea.toStdString());
  const uint32_t recno = users->RecNo();
  // When the lock fails the record is left as it is, with no message.
  if (!users->RLock()) return;
  users->Delete();
  users->Commit();
  users->Unlock(recno);
}

bool USER::CheckUser(const QString& cOperation, const QString& cCurrUser,
                     const QString& cTargetUser, const QString& cTargetPW, LOGIN_WND*) {
  table::WorkArea* users = tables::MainSession().Area(dbarea.toStdString());
  if (!users) return false;
  const auto operation_password = [&](const char* field) {
    return cTargetPW.trimmed() == Stored(*users, field).trimmed();
  };
  // ADD, EDIT and DEL compare the password with that field of the current record, both trimmed.
  if (cOperation == "ADD") return operation_password("ADDPW");
  if (cOperation == "EDIT") return operation_password("EDITPW");
  if (cOperation == "DEL") return operation_password("DELPW");
  if (cOperation != "LOGON" && cOperation != "LOGONADMIN") return false;
  if (!Locate(cCurrUser) ||
      !PrefixMatch(cTargetUser.trimmed(), Stored(*users, "LOGINPW").trimmed())) {
    return false;
  }
  // LOGON records the trimmed stored ID as CurrentUser; LOGONADMIN opens the administration window
  // and leaves CurrentUser unchanged.
  if (cOperation == "LOGON") {
    CurrentUser = Stored(*users, "USERID").trimmed();
  } else {
    BrowseUser();
  }
  return true;
}

// The flag also falls when the window goes some other way (with its owner).
LOGIN_WND* USER::OpenLoginWindow(bool& IsOpened) {
  IsOpened = true;
  auto* window = new LOGIN_WND(nullptr, oParent);
  // The lambda keeps a reference to IsOpened, so the flag passed in must outlive the window.
  QObject::connect(window, &QObject::destroyed, [&IsOpened] { IsOpened = false; });
  return window;
}

LOGIN_WND* USER::NewLoginWindow(const QString& cLogon, bool& IsOpened) {
  LOGIN_WND* window = OpenLoginWindow(IsOpened);
  window->LoginAction = [this, window, cLogon, &IsOpened] {
    // The ID goes in as cCurrUser and the typed password as cTargetUser, which is where a logon
    // reads it.
    if (CheckUser(cLogon, window->User_ID->text(), window->User_PW->text(), "", window)) {
      GoodLogon(window, IsOpened);
    } else {
      BadLogon(window);
    }
  };
  return window;
}

void USER::GoodLogon(LOGIN_WND* oDlg, bool& IsOpened) {
  oDlg->destroy();
  if (oParent) oParent->setFocus(Qt::OtherFocusReason);
  IsOpened = false;
}

void USER::BadLogon(LOGIN_WND* oDlg) {
  rt::ShowMessage(oDlg, kBadPassword);
  oDlg->User_PW->setFocus(Qt::OtherFocusReason);
}

void USER::LogUser(const std::optional<QString>& cCurrUser) {
  if (login_open_) return;
  LOGIN_WND* window = NewLoginWindow("LOGON", login_open_);
  window->SetCloseAction([this, window] {
    login_open_ = false;
    window->destroy();
    // Closing the login window without a good logon runs the quit procedure, if one was given.
    if (quit_) quit_(oParent);
  });
  window->create();
  // The window may be gone by the time a user edit window we waited for is.
  QPointer<LOGIN_WND> alive(window);
  table::WorkArea* users = tables::MainSession().Area(dbarea.toStdString());
  const bool suggested = cCurrUser && !cCurrUser->isEmpty();
  if (suggested && Locate(*cCurrUser)) {
    window->User_ID->setText(Stored(*users, "USERID"));
  } else if (suggested) {
    window->User_ID->clear();
    AddUser(false, cCurrUser);
  } else if (users && users->RecCount() <= 2) {
    AddUser(false, cCurrUser);
  }
  // The login window may have closed while the nested AddUser wait ran.
  if (!alive) return;
  window->User_PW->setFocus(Qt::OtherFocusReason);
  WaitUntilDestroyed(window);
}

void USER::LogAdmin() {
  if (admin_open_) return;
  LOGIN_WND* window = NewLoginWindow("LOGONADMIN", admin_open_);
  window->SetCloseAction([this, window] {
    admin_open_ = false;
    window->destroy();
    if (oParent) oParent->setFocus(Qt::OtherFocusReason);
  });
  window->create();
  // With an ADMIN record only its password is asked; without one, the login window is dropped and
  // the admin entry opens instead.
  if (Locate(kAdmin)) {
    table::WorkArea* users = tables::MainSession().Area(dbarea.toStdString());
    window->User_ID->setText(Stored(*users, "USERID"));
    window->User_ID->setEnabled(false);
    window->User_PW->setFocus(Qt::OtherFocusReason);
    return;
  }
  window->destroy();
  admin_open_ = false;
  AddUser(true);
}

std::optional<bool> USER::NewLog(const QString& cNewuser) {
  // Both IDs are trimmed. Otherwise nullopt is returned once LogUser's wait has ended.
  if (CurrentUser && PrefixMatch(cNewuser.trimmed(), CurrentUser->trimmed())) return true;
  LogUser(cNewuser);
  return std::nullopt;
}

std::optional<QString> USER::CheckOperations(const QString& cType, const QString& cTargetUser) {
  // The user's own records need no check and no message.
  if (CurrentUser && PrefixMatch(cTargetUser, *CurrentUser)) return cTargetUser;
  // Here only this message shows, not "Record not updated!".
  if (password_open_) {
    rt::ShowMessage(oParent, kPasswordWindowOpen);
    return std::nullopt;
  }
  std::optional<QString> result = cTargetUser;
  if (!Locate(cTargetUser)) {
    rt::ShowMessage(oParent, kUnknownUser);
    result.reset();
  } else if (!Granted(cType)) {
    result = AskOperationPassword(cType, cTargetUser);
  }
  if (!result) rt::ShowMessage(oParent, kNotUpdated);
  return result;
}

bool USER::Granted(const QString& cType) {
  table::WorkArea& users = *tables::MainSession().Area(dbarea.toStdString());
  const char* grant = PrefixMatch(cType, "ADD")    ? "GLOBADD"
                      : PrefixMatch(cType, "EDIT") ? "GLOBED"
                      : PrefixMatch(cType, "DEL")  ? "GLOBDEL"
                                                   : nullptr;
  // A global grant on the target's record allows the operation outright; otherwise some TRUSTED
  // entry must start with the current user's ID.
  if (grant && users.GetLogical(grant)) return true;
  if (!CurrentUser) return false;
  const QStringList trusted = DeserializeTrusted(users.GetText("TRUSTED"));
  return std::any_of(trusted.begin(), trusted.end(),
                     [this](const QString& entry) { return PrefixMatch(entry, *CurrentUser); });
}

// The owner's record is current. The password is tested against that record
// even if something moved the table while the window was open.
std::optional<QString> USER::AskOperationPassword(const QString& cType,
                                                  const QString& cTargetUser) {
  table::WorkArea* users = tables::MainSession().Area(dbarea.toStdString());
  const uint32_t owner = users->RecNo();
  std::optional<QString> result = cTargetUser;
  LOGIN_WND* window = OpenLoginWindow(password_open_);
  window->LoginAction = [this, window, users, owner, cType, cTargetUser] {
    users->GoTo(owner);
    if (CheckUser(cType, CurrentUser.value_or(QString()), cTargetUser, window->User_PW->text(),
                  window)) {
      GoodLogon(window, password_open_);
    } else {
      BadLogon(window);
    }
  };
  // Only a close without a good logon clears `result`; a good logon leaves it as cTargetUser.
  window->SetCloseAction([this, window, &result] {
    result.reset();
    password_open_ = false;
    window->destroy();
    if (oParent) oParent->setFocus(Qt::OtherFocusReason);
  });
  window->create();
  window->setWindowTitle(cType + " Password");
  window->Static1->setText(cType + " Password");
  window->LoginButton->setText(cType + " Record");
  window->User_ID->setText(cTargetUser);
  window->User_ID->setEnabled(false);
  window->User_PW->setFocus(Qt::OtherFocusReason);
  // The wait keeps `result` alive for the close action, which holds it by reference.
  WaitUntilDestroyed(window);
  return result;
}
