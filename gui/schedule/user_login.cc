/*
 * Connects the users table to the main window at start-up. AttachUserRegistry decides whether the
 * registry runs at all, then creates the USER and keeps it in a registry that lives for the whole
 * process. It opens the table and runs the login; once a user is in, it makes him the program's
 * and the calendar's user, installs the calendar's permission hooks and adds the administration
 * action. The quit procedure given to USER marks the registry, so that after LogUser returns a
 * closed login window can be told from a good one.
 */
#include "gui/schedule/user_login.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>

#include <memory>

#include "gui/schedule/publics.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/startup.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/user.h"
#include "runtime/table/file_names.h"
#include "runtime/ui/messages.h"

namespace {

struct Registry {
  // create_requested is set by RequestUserRegistry before the attach; quit is set only by the quit
  // procedure below.
  std::unique_ptr<USER> user;
  bool create_requested = false;
  bool quit = false;
};

Registry& State() {
  static Registry* registry = new Registry;  // lives until the process ends
  return *registry;
}

// Owners are looked up by their stored, blank-padded ID, so that "BOB" does
// not select "BOBBY".
QString Padded(const QString& user_id) { return QString::fromLatin1(tables::UserKey(user_id)); }

void InstallHooks(CALENDAR* oCal, USER* user) {
  oCal->CheckifUserCodeBlock = [user](const ApptControls& aSLE, const QDate&, CALENDAR*,
                                      bool lAppend) -> std::optional<QString> {
    const QString typed = aSLE.user_id->text();
    // CheckOperations is asked with the padded owner, but the hook returns the ID as typed,
    // unpadded.
    if (!user->CheckOperations(lAppend ? "ADD" : "EDIT", Padded(typed))) return std::nullopt;
    return typed;
  };
  oCal->CheckDeleteCodeBlock = [user](const QString& userid) {
    return user->CheckOperations("DEL", Padded(userid));
  };
  oCal->CheckRecurCodeBlock = [user](const QString& userid, const QDate&, CALENDAR*) {
    return user->CheckOperations("ADD", Padded(userid));
  };
}

void AddAdministration(SCHEDULE* oCal, USER* user) {
  auto* action = new QAction(QObject::tr("User Administration"), oCal);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  action->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(action, &QAction::triggered, oCal, [user] { user->LogAdmin(); });
  oCal->addAction(action);
  oCal->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The user who logged in works at this machine for this run.
void MakeCurrent(SCHEDULE* oCal, const QString& user_id) {
  PublicVars& p = Public();
  p.cUserID = user_id;
  oCal->CurrentUser = user_id;
  // FilterOnUserID is set only when lIsmaster is false; a master's calendar keeps the filter it
  // already had.
  if (!p.lIsmaster) oCal->FilterOnUserID = Padded(user_id);
  oCal->PaintMonth(oCal->CurrDate);
}

}  // namespace

bool TakeCreateUsersSwitch(QStringList* arguments) {
  return arguments->removeAll(kCreateUsersSwitch) > 0;
}

void RequestUserRegistry(bool create) { State().create_requested = create; }

LoginOutcome AttachUserRegistry(SCHEDULE* oCal) {
  Registry& state = State();
  // Without a request, a missing Users.dbf means no registry; with one, Init creates the table.
  if (!state.create_requested && !table::FileExists("Users", ".dbf"))
    return LoginOutcome::kNoRegistry;
  // Cleared before the login so that a value left by an earlier attach is not read as a close.
  state.quit = false;
  // The scratch pad is not loaded yet, so there is nothing of it to save.
  state.user = std::make_unique<USER>([](QWidget*) {
    State().quit = true;
    AppQuit(nullptr);
  });
  USER* user = state.user.get();
  Public().oUser = user;
  const table::Status s = user->Init(oCal);
  if (!s.ok()) {
    rt::ShowMessage(oCal, QString::fromStdString(s.ToString()));
    AppQuit(nullptr);
    return LoginOutcome::kFailed;
  }
  // Blocks until the login window is gone. If it was closed, the quit procedure has already set
  // state.quit and called AppQuit.
  user->LogUser(Public().cUserID);
  if (state.quit) return LoginOutcome::kQuit;
  // A good login set CurrentUser, which is trimmed; MakeCurrent pads it again for the filter.
  if (user->CurrentUser) MakeCurrent(oCal, *user->CurrentUser);
  InstallHooks(oCal, user);
  AddAdministration(oCal, user);
  return LoginOutcome::kLoggedIn;
}
