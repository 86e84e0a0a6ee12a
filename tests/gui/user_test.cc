// The user registry and its windows: creating the administrator, logins,
// the permission check, the user list and the user edit window, driven
// through the real windows.
#include "gui/schedule/user.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <optional>
#include <vector>

#include "gui/schedule/login_wnd.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/user_admin.h"
#include "gui/schedule/user_wnd.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/browse.h"
#include "runtime/ui/messages.h"
#include "table_folder.h"
#include "user_rows.h"
#include "window_script.h"

namespace {

// These message texts are compared exactly, so any change in their wording fails the tests.
constexpr char kBadPassword[] = "ERROR-Bad password!";
constexpr char kNotUpdated[] = "Record not updated!";

// A user as the table holds it.
struct StoredUser {
  std::string id;
  std::string login;
  QStringList trusted;
  bool deleted;
  bool operator==(const StoredUser&) const = default;
};

// Gives gtest a readable form of StoredUser for failure output.
std::ostream& operator<<(std::ostream& os, const StoredUser& u) {
  return os << "{" << u.id << ", " << u.login << ", [" << u.trusted.join(",").toStdString() << "]"
            << (u.deleted ? ", deleted" : "") << "}";
}

// owner_ is the parent handed to USER. The quit callback checks that it receives that parent and
// counts its calls in quits_, so tests can assert how many times the program would have ended.
class Registry : public TableFolderTest {
 protected:
  void SetUp() override {
    TableFolderTest::SetUp();
    owner_.resize(450, 500);
    owner_.show();
  }
  void TearDown() override {
    // Leftover dialogs are deleted and deferred deletes flushed before the base teardown. The
    // windows go first, before the tables are closed and the folder is restored.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (qobject_cast<OrviDialog*>(window)) delete window;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TableFolderTest::TearDown();
  }

  // Seeds, then creates the registry over the table.
  USER& Start(const std::vector<UserRow>& users) {
    SeedUsers(users);
    EXPECT_TRUE(user_.Init(&owner_).ok());
    return user_;
  }

  // Every record of the users table, deleted ones included.
  static std::vector<StoredUser> Stored() {
    // It reads through a work area of its own and visits record numbers 1 to RecCount with GoTo,
    // so deleted records are listed too.
    std::unique_ptr<table::WorkArea> area;
    EXPECT_TRUE(table::WorkArea::Open("Users", "READ", table::OpenMode::kShared, &area).ok());
    std::vector<StoredUser> users;
    for (uint32_t recno = 1; recno <= area->RecCount(); ++recno) {
      area->GoTo(recno);
      users.push_back({area->GetTrimmed("USERID"), area->GetTrimmed("LOGINPW"),
                       DeserializeTrusted(area->GetText("TRUSTED")), area->Deleted()});
    }
    return users;
  }

  static QStringList Entries(QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row) entries << list->item(row)->text();
    return entries;
  }
  // Selects every row whose text is in entries and clears any other selection first.
  static void Select(QListWidget* list, const QStringList& entries) {
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row) {
      if (entries.contains(list->item(row)->text())) list->item(row)->setSelected(true);
    }
  }

  // A login window action: types the password (and the ID, when given)
  // and presses the button.
  static std::function<void(LOGIN_WND*)> TypeAndLogin(const QString& password,
                                                      std::optional<QString> id = {}) {
    // When an ID is given, even an empty one, the pre-filled field is cleared first. An empty ID
    // therefore leaves the field blank.
    return [password, id](LOGIN_WND* window) {
      if (id) {
        window->User_ID->clear();
        WindowScript::Type(window->User_ID, *id);
      }
      WindowScript::Type(window->User_PW, password);
      window->LoginButton->click();
    };
  }

  QWidget owner_;
  rt::ScriptedMessages messages_;
  int quits_ = 0;
  // The callback stands in for ending the program, so a refused login is counted instead of
  // stopping the test run.
  USER user_{[this](QWidget* parent) {
    EXPECT_EQ(parent, &owner_);
    ++quits_;
  }};
};

// --- Creating the registry -----------------------------------------------------

TEST_F(Registry, AnEmptyRegistryAsksForTheAdministratorsPasswordOnly) {
  // An empty registry makes Init create the table and open a modal user window fixed to ADMIN. In
  // it only the login password and Save are enabled. Saving without a password gives one message
  // and keeps the window open for the second try.
  WindowScript script;
  script.On<USERWND>([&](USERWND* window) {
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_EQ(window->Userid->text(), "ADMIN");
    std::vector<QWidget*> enabled;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (w->isEnabledTo(window) &&
          (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) ||
           qobject_cast<QListWidget*>(w) || qobject_cast<QPushButton*>(w)))
        enabled.push_back(w);
    }
    // Both pointer vectors are sorted, so the comparison ignores the order in which the children
    // are found.
    std::sort(enabled.begin(), enabled.end());
    std::vector<QWidget*> expected = {window->Loginpw, window->SaveButton};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(enabled, expected);
    window->SaveButton->click();
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{"Error- No 'User Password' entered"});
    WindowScript::Type(window->Loginpw, "topsecret");
    window->SaveButton->click();
  });
  ASSERT_TRUE(user_.Init(&owner_).ok());
  // Done confirms that the handler actually ran, so its expectations were checked.
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(user_.FileOpened);
  EXPECT_TRUE(QFile::exists("Users.dbf") && QFile::exists("Users.dbt"));
  EXPECT_EQ(Stored(), (std::vector<StoredUser>{{"ADMIN", "topsecret", {}, false}}));
}

TEST_F(Registry, AnIdThatBeginsWithAdminIsTheAdministrator) {
  // ADMINX counts as the administrator, so no user window opens and no record is added.
  Start({{.id = "BOB"}, {.id = "ADMINX", .login = "x"}});
  EXPECT_EQ(WindowScript::Find<USERWND>(), nullptr);
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(Registry, ADeletedAdministratorIsAskedForAgain) {
  WindowScript script;
  script.On<USERWND>([](USERWND* window) {
    WindowScript::Type(window->Loginpw, "new");
    window->SaveButton->click();
  });
  Start({{.id = "ADMIN", .login = "old", .deleted = true}});
  // The deleted ADMIN record stays in place, and the new one is appended, as the last record
  // shows.
  EXPECT_EQ(Stored().back(), (StoredUser{"ADMIN", "new", {}, false}));
}

// When the main session already has USERS open, Init uses that table and reports FileOpened false.
// Destroy then leaves it open.
TEST_F(Registry, AnOpenUsersTableIsLeftToItsOwner) {
  SeedUsers({{.id = "ADMIN"}});
  bool opened_here = false;
  ASSERT_TRUE(tables::OpenUsers(tables::MainSession(), &opened_here).ok());
  ASSERT_TRUE(user_.Init(&owner_).ok());
  EXPECT_FALSE(user_.FileOpened);
  user_.Destroy();
  EXPECT_TRUE(tables::MainSession().Used("USERS"));
}

// --- Logins ----------------------------------------------------------------------

const std::vector<UserRow> kOffice = {
    {.id = "BOB", .login = "bob1"},
    {.id = "ADMIN", .login = "root"},
    {.id = "ANN", .login = "ann1", .edit = "ed12", .add = "ad12", .del = "de12"},
    {.id = "NOPW"},
};

// The login is application-modal and suggests BOB padded to six characters. An eight-character ID
// is cut to six. The password shows as four mask characters, not as the text. A successful login
// closes the window without a quit.
TEST_F(Registry, TheLoginWindowIsModalMasksThePasswordAndTakesSixCharacters) {
  Start(kOffice);
  WindowScript script;
  script.On<LOGIN_WND>([&](LOGIN_WND* window) {
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->windowTitle(), "Login");
    EXPECT_EQ(window->User_ID->text(), "BOB   ");
    window->User_ID->clear();
    WindowScript::Type(window->User_ID, "ABCDEFGH");
    EXPECT_EQ(window->User_ID->text(), "ABCDEF");
    WindowScript::Type(window->User_PW, "bob1");
    EXPECT_EQ(window->User_PW->text(), "bob1");
    EXPECT_NE(window->User_PW->displayText(), "bob1");
    EXPECT_EQ(window->User_PW->displayText().size(), 4);
    window->User_ID->setText("BOB");
    window->LoginButton->click();
  });
  user_.LogUser(QString("BOB"));
  EXPECT_EQ(user_.CurrentUser, "BOB");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(quits_, 0);
}

// An empty suggestion and an empty typed ID log in as the first record, BOB, whose password is the
// one checked.
TEST_F(Registry, AnEmptyUserIdLogsInAsTheFirstUser) {
  Start(kOffice);
  WindowScript script;
  script.On<LOGIN_WND>(TypeAndLogin("bob1", ""));
  user_.LogUser(QString());
  EXPECT_EQ(user_.CurrentUser, "BOB");
}

struct PasswordCase {
  const char* user;
  const char* typed;
  bool accepted;
};

// The typed password passes when it begins with the stored one. "ann1xyz" passes, "ann" does not,
// and NOPW's empty password accepts anything. After a refusal the window is still visible, and the
// handler closes it. That is why each refused case also counts one quit.
TEST_F(Registry, ALoginPasswordPassesWhenItBeginsWithTheStoredOne) {
  Start(kOffice);
  const PasswordCase cases[] = {
      {"ANN", "ann1", true}, {"ANN", "ann1xyz", true}, {"ANN", "ann", false},
      {"ANN", "", false},    {"NOPW", "any", true},    {"NOPW", "", true},
  };
  for (const PasswordCase& c : cases) {
    messages_.Clear();
    // CurrentUser is reset so that each case shows its own result.
    user_.CurrentUser.reset();
    const int quits = quits_;
    WindowScript script;
    script.On<LOGIN_WND>([&](LOGIN_WND* window) {
      TypeAndLogin(c.typed)(window);
      if (window->isVisible()) window->close();
    });
    user_.LogUser(QString(c.user));
    EXPECT_EQ(user_.CurrentUser, c.accepted ? std::optional<QString>(c.user) : std::nullopt)
        << c.user << " " << c.typed;
    EXPECT_EQ(messages_.MessageTexts(),
              c.accepted ? std::vector<QString>{} : std::vector<QString>{kBadPassword})
        << c.user << " " << c.typed;
    EXPECT_EQ(quits_ - quits, c.accepted ? 0 : 1);
  }
}

// A wrong password keeps the window visible with focus on the password field. A second try then
// succeeds, leaving exactly one bad-password message.
TEST_F(Registry, ABadPasswordKeepsTheWindowForAnotherTry) {
  Start(kOffice);
  WindowScript script;
  script.On<LOGIN_WND>([&](LOGIN_WND* window) {
    TypeAndLogin("wrong")(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->focusWidget(), window->User_PW);
    window->User_PW->clear();
    TypeAndLogin("ann1")(window);
  });
  user_.LogUser(QString("ANN"));
  EXPECT_EQ(user_.CurrentUser, "ANN");
  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{kBadPassword});
}

// Closing the login calls the quit callback once, logs nobody in and removes the window.
TEST_F(Registry, ClosingTheLoginWindowRunsTheQuitProcedure) {
  Start(kOffice);
  WindowScript script;
  script.On<LOGIN_WND>([](LOGIN_WND* window) { window->close(); });
  user_.LogUser(QString("BOB"));
  EXPECT_EQ(quits_, 1);
  EXPECT_FALSE(user_.CurrentUser);
  EXPECT_EQ(WindowScript::Find<LOGIN_WND>(), nullptr);
}

// A suggested ID with no record first opens a user window pre-filled with it. After that record is
// saved, the login opens with an empty ID field, and the new user is appended.
TEST_F(Registry, AnUnknownSuggestedUserIsAskedForHisRecordFirst) {
  Start(kOffice);
  WindowScript script;
  script
      .On<USERWND>([](USERWND* window) {
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        EXPECT_EQ(window->Userid->text(), "CARL");
        WindowScript::Type(window->Loginpw, "carl1");
        window->SaveButton->click();
      })
      .On<LOGIN_WND>([](LOGIN_WND* window) {
        EXPECT_EQ(window->User_ID->text(), "");
        TypeAndLogin("carl1", "CARL")(window);
      });
  user_.LogUser(QString("CARL"));
  EXPECT_EQ(user_.CurrentUser, "CARL");
  EXPECT_EQ(Stored().back(), (StoredUser{"CARL", "carl1", {}, false}));
}

// The deleted BOB is skipped: the suggestion lands on BOBBY, and BOB's old password is refused. A
// deleted owner counts as unknown in the permission check, which yields two messages.
TEST_F(Registry, DeletedUsersAreInvisible) {
  Start({{.id = "ADMIN"},
         {.id = "BOB", .login = "old", .deleted = true},
         {.id = "BOBBY", .login = "new"}});
  WindowScript script;
  script.On<LOGIN_WND>([](LOGIN_WND* window) {
    EXPECT_EQ(window->User_ID->text(), "BOBBY ");
    TypeAndLogin("old")(window);
    window->User_PW->clear();
    TypeAndLogin("new")(window);
  });
  user_.LogUser(QString("BOB"));
  EXPECT_EQ(user_.CurrentUser, "BOBBY");
  messages_.Clear();
  EXPECT_EQ(user_.CheckOperations("EDIT", "BOB     "), std::nullopt);
  EXPECT_EQ(messages_.MessageTexts(), (std::vector<QString>{"Unknown user", kNotUpdated}));
}

// Surrounding spaces are ignored: " ANN " matches the current ANN, so true is returned without a
// window. Another user opens a login, and a successful login returns nullopt with that user
// current.
TEST_F(Registry, NewLogKeepsTheCurrentUserOrLogsInAnother) {
  Start(kOffice);
  user_.CurrentUser = "ANN";
  EXPECT_EQ(user_.NewLog(" ANN "), true);
  WindowScript script;
  script.On<LOGIN_WND>(TypeAndLogin("bob1"));
  EXPECT_EQ(user_.NewLog("BOB"), std::nullopt);
  EXPECT_EQ(user_.CurrentUser, "BOB");
}

// --- Permission checks -------------------------------------------------------------

class Permissions : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    // GLOBAL has GLOBED set, and FRIEND trusts CARL and BOB. With BOB current, these cover the
    // own, global, trusted and password paths.
    Start({{.id = "ADMIN", .login = "root"},
           {.id = "BOB", .login = "bob1"},
           {.id = "ANN", .edit = "ed12", .add = "ad12", .del = "de12"},
           {.id = "GLOBAL", .edit = "e", .add = "a", .del = "d", .globed = true},
           {.id = "FRIEND", .edit = "e", .add = "a", .del = "d", .trusted = {"CARL", "BOB"}}});
    user_.CurrentUser = "BOB";
  }
};

TEST_F(Permissions, OwnRecordsPassByPrefixWithoutAsking) {
  // The owner key begins with the current user "BO", so every operation passes and the padded
  // owner key comes back unchanged.
  user_.CurrentUser = "BO";
  for (const char* op : {"ADD", "EDIT", "DEL"}) {
    EXPECT_EQ(user_.CheckOperations(op, "BOB     "), "BOB     ") << op;
  }
  EXPECT_TRUE(messages_.log().empty());
}

// GLOBED opens only editing to others. Add and delete still ask for a password, and closing that
// window refuses with one message each.
TEST_F(Permissions, GlobEdPassesEditOnly) {
  EXPECT_EQ(user_.CheckOperations("EDIT", "GLOBAL  "), "GLOBAL  ");
  for (const char* op : {"ADD", "DEL"}) {
    WindowScript script;
    script.On<LOGIN_WND>([](LOGIN_WND* window) { window->close(); });
    EXPECT_EQ(user_.CheckOperations(op, "GLOBAL  "), std::nullopt) << op;
  }
  EXPECT_EQ(messages_.MessageTexts(), (std::vector<QString>{kNotUpdated, kNotUpdated}));
}

// FRIEND's trusted list holds BOB, so BOB passes every operation on FRIEND's records without a
// window or message.
TEST_F(Permissions, TrustedUsersPassAllThree) {
  for (const char* op : {"ADD", "EDIT", "DEL"}) {
    EXPECT_EQ(user_.CheckOperations(op, "FRIEND  "), "FRIEND  ") << op;
  }
  EXPECT_TRUE(messages_.log().empty());
}

// With nobody logged in no trust applies, so the password window opens. Typing FRIEND's edit
// password "e" still passes.
TEST_F(Permissions, NobodyLoggedInOwnsNothingAndIsTrustedByNobody) {
  user_.CurrentUser.reset();
  WindowScript script;
  script.On<LOGIN_WND>(TypeAndLogin("e"));
  EXPECT_EQ(user_.CheckOperations("EDIT", "FRIEND  "), "FRIEND  ");
}

// Unlike the login, operation passwords must match exactly. For ADD the attempts "ad1", "ad123"
// and an empty text are each refused, giving three messages before "ad12" passes.
TEST_F(Permissions, OperationPasswordsMustMatchExactly) {
  const struct {
    const char* op;
    const char* right;
  } ops[] = {{"ADD", "ad12"}, {"EDIT", "ed12"}, {"DEL", "de12"}};
  for (const auto& op : ops) {
    messages_.Clear();
    WindowScript script;
    script.On<LOGIN_WND>([&](LOGIN_WND* window) {
      EXPECT_EQ(window->windowTitle(), QString(op.op) + " Password");
      EXPECT_EQ(window->Static1->text(), QString(op.op) + " Password");
      EXPECT_EQ(window->LoginButton->text(), QString(op.op) + " Record");
      EXPECT_EQ(window->User_ID->text(), "ANN   ");
      EXPECT_FALSE(window->User_ID->isEnabled());
      EXPECT_EQ(QApplication::activeModalWidget(), window);
      const QString right = op.right;
      for (const QString& wrong : {right.left(3), right + "3", QString()}) {
        window->User_PW->clear();
        TypeAndLogin(wrong)(window);
      }
      window->User_PW->clear();
      TypeAndLogin(right)(window);
    });
    EXPECT_EQ(user_.CheckOperations(op.op, "ANN     "), "ANN     ") << op.op;
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>(3, kBadPassword)) << op.op;
  }
}

TEST_F(Permissions, ClosingThePasswordWindowRefuses) {
  WindowScript script;
  // A second check while a password window is open refuses at once with its own message. Closing
  // the first window then adds the not-updated message, so the nested message comes first.
  script.On<LOGIN_WND>([&](LOGIN_WND* window) {
    EXPECT_EQ(user_.CheckOperations("DEL", "ANN     "), std::nullopt);
    window->close();
  });
  EXPECT_EQ(user_.CheckOperations("EDIT", "ANN     "), std::nullopt);
  EXPECT_EQ(
      messages_.MessageTexts(),
      (std::vector<QString>{"ERROR-password window allready opened! No Update!", kNotUpdated}));
}

// An owner without a record is refused without a window, with the unknown-user message followed by
// the not-updated one.
TEST_F(Permissions, AnUnknownOwnerIsRefused) {
  EXPECT_EQ(user_.CheckOperations("ADD", "NOBODY  "), std::nullopt);
  EXPECT_EQ(messages_.MessageTexts(), (std::vector<QString>{"Unknown user", kNotUpdated}));
}

// --- Administrator and user list ---------------------------------------------------

TEST_F(Registry, OnlyTheAdministratorsPasswordOpensTheUserList) {
  Start(kOffice);
  user_.LogAdmin();
  LOGIN_WND* login = WindowScript::Find<LOGIN_WND>();
  ASSERT_NE(login, nullptr);
  user_.LogAdmin();
  EXPECT_EQ(login, WindowScript::Find<LOGIN_WND>());
  EXPECT_EQ(login->User_ID->text(), "ADMIN ");
  EXPECT_FALSE(login->User_ID->isEnabled());
  TypeAndLogin("bob1")(login);
  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{kBadPassword});
  EXPECT_EQ(WindowScript::Find<USERADMINASTRATION>(), nullptr);
  login->User_PW->clear();
  TypeAndLogin("root")(login);
  EXPECT_FALSE(login->isVisible());
  USERADMINASTRATION* list = WindowScript::Find<USERADMINASTRATION>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->windowTitle(), "User Admin");
  EXPECT_FALSE(user_.CurrentUser);
}

// With the administrator deleted, LogAdmin asks for a new one through a user window, appends him
// and opens no login.
TEST_F(Registry, WithoutAnAdministratorLogAdminAsksForOne) {
  Start({{.id = "ADMIN"}});
  user_.DeleteUser("ADMIN");
  WindowScript script;
  script.On<USERWND>([](USERWND* window) {
    WindowScript::Type(window->Loginpw, "again");
    window->SaveButton->click();
  });
  user_.LogAdmin();
  EXPECT_EQ(Stored().back(), (StoredUser{"ADMIN", "again", {}, false}));
  EXPECT_EQ(WindowScript::Find<LOGIN_WND>(), nullptr);
}

// An unknown ID gives one message for each call and opens no window.
TEST_F(Registry, EditingOrDeletingAnUnknownUserSaysSo) {
  Start(kOffice);
  user_.EditUser("XYZ");
  user_.DeleteUser("XYZ");
  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>(2, "Error-Could not find user XYZ"));
  EXPECT_EQ(WindowScript::Find<USERWND>(), nullptr);
}

TEST_F(Registry, TheUserListAddsEditsAndDeletesUsers) {
  Start({{.id = "ADMIN", .login = "root"},
         {.id = "BOB", .login = "b"},
         {.id = "GONE", .deleted = true},
         {.id = "ANN", .login = "a"}});
  // The deleted GONE record takes no row, so three rows are expected, with BOB at row 1.
  USERADMINASTRATION* list = user_.BrowseUser();
  rt::Browse* browse = list->browse();
  ASSERT_NE(browse, nullptr);
  ASSERT_EQ(browse->RowCount(), 3);
  EXPECT_EQ(browse->Cell(1, 0).trimmed(), "BOB");

  // Add appends a blank record at once, even when its window is closed unsaved. Two adds therefore
  // give six records, five of them visible after Refresh.
  list->AddUser->click();
  USERWND* added = WindowScript::Find<USERWND>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Userid->text(), "");
  added->close();
  EXPECT_EQ(Stored().back(), (StoredUser{"", "", {}, false}));
  list->AddUser->click();
  WindowScript::Find<USERWND>()->close();
  EXPECT_EQ(Stored().size(), 6u);

  browse->Refresh();
  EXPECT_EQ(browse->RowCount(), 5);
  browse->SelectRow(1);
  list->EditUser->click();
  USERWND* edit = WindowScript::Find<USERWND>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Userid->text(), "BOB");
  edit->close();

  // Row 2 is ANN, the fourth record, Stored()[3], because the deleted record has no row. Deleting
  // it must take one row away without a message.
  browse->SelectRow(2);
  list->DelUser->click();
  EXPECT_TRUE(Stored()[3].deleted);
  EXPECT_EQ(browse->RowCount(), 4);
  EXPECT_TRUE(messages_.log().empty());
}

// --- User edit window -------------------------------------------------------------

class EditWindow : public Registry {
 protected:
  // Opens the user window for id and returns it. The expectation fails the test when no window
  // appears.
  USERWND* Edit(const char* id) {
    user_.EditUser(id);
    USERWND* window = WindowScript::Find<USERWND>();
    EXPECT_NE(window, nullptr);
    return window;
  }
};

// The available list shows every non-trusted user in sorted order, including the user being
// edited. Moving appends the selected entries to the other list in their list order and clears the
// selection. GetArray returns what remains trusted, and SaveUser writes it.
TEST_F(EditWindow, TrustedUsersMoveBetweenTheListsOneOrSeveralAtATime) {
  Start({{.id = "DAVE"},
         {.id = "ADMIN"},
         {.id = "ANN", .trusted = {"CARL"}},
         {.id = "CARL"},
         {.id = "BOB"}});
  USERWND* window = Edit("ANN");
  EXPECT_EQ(window->Userid->text(), "ANN");
  EXPECT_EQ(Entries(window->UsersList), QStringList({"ADMIN", "ANN", "BOB", "DAVE"}));
  EXPECT_EQ(Entries(window->TrustedUsers), QStringList({"CARL"}));

  Select(window->UsersList, {"BOB"});
  window->Totrusted->click();
  EXPECT_EQ(Entries(window->TrustedUsers), QStringList({"CARL", "BOB"}));
  EXPECT_TRUE(window->UsersList->selectedItems().isEmpty());

  Select(window->UsersList, {"ADMIN", "DAVE"});
  window->Totrusted->click();
  EXPECT_EQ(Entries(window->UsersList), QStringList({"ANN"}));
  EXPECT_EQ(Entries(window->TrustedUsers), QStringList({"CARL", "BOB", "ADMIN", "DAVE"}));

  Select(window->TrustedUsers, {"CARL", "ADMIN"});
  window->Fromtrusted->click();
  EXPECT_EQ(Entries(window->UsersList), QStringList({"ANN", "CARL", "ADMIN"}));
  EXPECT_EQ(window->GetArray(), QStringList({"BOB", "DAVE"}));

  WindowScript::Type(window->Loginpw, "pw");
  EXPECT_TRUE(window->SaveUser());
  EXPECT_EQ(Stored()[2], (StoredUser{"ANN", "pw", {"BOB", "DAVE"}, false}));
}

// With nobody trusted, the memo text is empty and its pointer in the record is ten blanks.
TEST_F(EditWindow, MovingEveryoneBackStoresAnEmptyMemo) {
  Start({{.id = "ADMIN"}, {.id = "ANN", .login = "a", .trusted = {"ADMIN", "ANN"}}});
  USERWND* window = Edit("ANN");
  window->TrustedUsers->selectAll();
  window->Fromtrusted->click();
  EXPECT_TRUE(window->SaveUser());
  std::unique_ptr<table::WorkArea> area;
  ASSERT_TRUE(table::WorkArea::Open("Users", "READ", table::OpenMode::kShared, &area).ok());
  area->GoTo(2);
  EXPECT_EQ(area->GetText("TRUSTED"), "");
  EXPECT_EQ(area->MemoPointer(area->FieldIndex("TRUSTED")), std::string(10, ' '));
}

// A record with an empty ID is offered only to BOB, who trusts nobody. ANN, who trusts ADMIN, sees
// neither ADMIN nor the empty ID.
TEST_F(EditWindow, AnEmptyIdIsOfferedOnlyToUsersWhoTrustNobody) {
  Start({{.id = "ADMIN"}, {.id = ""}, {.id = "ANN", .trusted = {"ADMIN"}}, {.id = "BOB"}});
  USERWND* bob = Edit("BOB");
  EXPECT_EQ(Entries(bob->UsersList), QStringList({"", "ADMIN", "ANN", "BOB"}));
  bob->close();
  USERWND* ann = Edit("ANN");
  EXPECT_EQ(Entries(ann->UsersList), QStringList({"ANN", "BOB"}));
}

// Save checks the password first and the ID second, moving focus to the ID. USERNAME is padded to
// twenty characters: "Eve Smith" is nine characters plus eleven spaces.
TEST_F(EditWindow, SaveNeedsALoginPasswordFirstAndThenAUserId) {
  Start({{.id = "ADMIN"}});
  user_.AddUser(false);
  USERWND* window = WindowScript::Find<USERWND>();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->SaveUser());
  WindowScript::Type(window->Loginpw, "pw");
  EXPECT_FALSE(window->SaveUser());
  EXPECT_EQ(window->focusWidget(), window->Userid);
  WindowScript::Type(window->Userid, "EVE");
  window->Globed->setChecked(true);
  WindowScript::Type(window->Username, "Eve Smith");
  EXPECT_TRUE(window->SaveUser());
  EXPECT_EQ(messages_.MessageTexts(), (std::vector<QString>{"Error- No 'User Password' entered",
                                                            "Error- No 'User ID' entered"}));
  std::unique_ptr<table::WorkArea> area;
  ASSERT_TRUE(table::WorkArea::Open("Users", "READ", table::OpenMode::kShared, &area).ok());
  area->GoTo(2);
  EXPECT_EQ(area->GetText("USERNAME"), "Eve Smith           ");
  EXPECT_TRUE(area->GetLogical("GLOBED"));
  EXPECT_FALSE(area->GetLogical("GLOBADD"));
}

// For the administrator every field except the login password and Save is disabled.
TEST_F(EditWindow, EditingTheAdministratorChangesOnlyHisLoginPassword) {
  Start({{.id = "ADMIN", .login = "old"}});
  USERWND* window = Edit("ADMIN");
  EXPECT_TRUE(window->IsAdmin);
  EXPECT_TRUE(window->Loginpw->isEnabled());
  EXPECT_TRUE(window->SaveButton->isEnabled());
  for (QWidget* w : std::initializer_list<QWidget*>{
           window->Userid, window->Username, window->Editpw, window->Addpw, window->Delpw,
           window->Globed, window->Globadd, window->Globdel, window->UsersList,
           window->TrustedUsers, window->Totrusted, window->Fromtrusted}) {
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  }
}

// Another work area locks record 2, so SaveUser returns false and hides the window without a
// message. The stored password remains "a".
TEST_F(EditWindow, ALockedRecordClosesTheWindowWithoutSaving) {
  Start({{.id = "ADMIN"}, {.id = "ANN", .login = "a"}});
  USERWND* window = Edit("ANN");
  std::unique_ptr<table::WorkArea> other;
  ASSERT_TRUE(table::WorkArea::Open("Users", "OTHER", table::OpenMode::kShared, &other).ok());
  ASSERT_TRUE(other->RLock(2));
  window->Loginpw->setText("changed");
  EXPECT_FALSE(window->SaveUser());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(messages_.log().empty());
  other->Unlock();
  EXPECT_EQ(Stored()[1].login, "a");
}

// Each entry is written followed by CR LF, and an empty list gives an empty memo. Reading also
// accepts bare LF. Empty entries survive the round trip.
TEST(TrustedMemo, ListsSurviveTheRoundTripAndAnEmptyListIsAnEmptyMemo) {
  const QStringList lists[] = {{}, {"BOB"}, {"BOB", "ANN"}, {""}, {"", "X"}};
  for (const QStringList& list : lists) {
    EXPECT_EQ(DeserializeTrusted(SerializeTrusted(list)), list) << list.join(",").toStdString();
  }
  EXPECT_EQ(SerializeTrusted({}), "");
  EXPECT_EQ(SerializeTrusted({"BOB", "ANN"}), "BOB\r\nANN\r\n");
  EXPECT_EQ(DeserializeTrusted("BOB\nANN"), QStringList({"BOB", "ANN"}));
}

// The check is case-sensitive. An empty right side matches any left side, and a left side shorter
// than the right never matches.
TEST(Prefix, MatchesWhenTheLeftBeginsWithTheWholeRight) {
  EXPECT_TRUE(PrefixMatch("BOB     ", "BOB"));
  EXPECT_TRUE(PrefixMatch("BOB", ""));
  EXPECT_TRUE(PrefixMatch("", ""));
  EXPECT_FALSE(PrefixMatch("BO", "BOB"));
  EXPECT_FALSE(PrefixMatch("bob", "BOB"));
}

}  // namespace
