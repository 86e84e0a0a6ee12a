// The user registry attached to the program: the login at start-up, the
// end of the program when the login window is closed, the switch that
// creates the registry, the administrator's shortcut and menu entry, and
// the permission hooks of the calendar.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "day_view_fixture.h"
#include "gui/schedule/login_wnd.h"
#include "gui/schedule/user_login.h"
#include "gui/schedule/user_wnd.h"
#include "user_rows.h"
#include "window_script.h"

namespace {

// ADMIN and BOB have only login passwords. ANN also has add, edit and delete passwords, which
// another user must type to change her records.
const std::vector<UserRow> kOffice = {
    {.id = "ADMIN", .login = "root"},
    {.id = "BOB", .login = "bob1"},
    {.id = "ANN", .login = "ann1", .edit = "ed", .add = "ad", .del = "de"},
};

class UsersAttached : public DayViewTest {
 protected:
  void SetUp() override {
    DayViewTest::SetUp();
    // The fixture asks for no new registry; each test seeds the table itself when it wants a login
    // at start-up.
    RequestUserRegistry(false);
  }

  // Starts the program over kOffice and logs in as `id`.
  SCHEDULE* StartAs(const char* id, const char* password) {
    // The table is seeded before Start so that start-up finds a registry and shows the login. The
    // handler clears the suggested ID first, because the field arrives pre-filled.
    SeedUsers(kOffice);
    WindowScript script;
    script.On<LOGIN_WND>([&](LOGIN_WND* window) {
      window->User_ID->clear();
      WindowScript::Type(window->User_ID, id);
      WindowScript::Type(window->User_PW, password);
      window->LoginButton->click();
    });
    return Start();
  }
};

// Without Users.dbf no login runs. No user object, check flags or context actions are set, and
// start-up does not create the table.
TEST_F(UsersAttached, WithoutAUsersTableNoLoginRunsAndNothingIsChecked) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Public().oUser, nullptr);
  EXPECT_FALSE(window->CheckifUserCodeBlock);
  EXPECT_FALSE(window->CheckDeleteCodeBlock);
  EXPECT_FALSE(window->CheckRecurCodeBlock);
  EXPECT_TRUE(window->actions().isEmpty());
  EXPECT_FALSE(QFile::exists("Users.dbf"));
}

// The login suggests cUserID padded to the six-character field ("BOB   "). Logging in as ANN
// replaces the user everywhere in the program, and the filter pads her to eight. The settings file
// keeps BOB unchanged.
TEST_F(UsersAttached, TheLoginSuggestsTheMachinesUserAndMakesTheLoggedInUserCurrent) {
  const QByteArray settings = R"({"cUserID": "BOB"})";
  WriteMachineFile(kSettingsFile, settings);
  SeedUsers(kOffice);
  WindowScript script;
  script.On<LOGIN_WND>([](LOGIN_WND* window) {
    EXPECT_EQ(window->User_ID->text(), "BOB   ");
    window->User_ID->setText("ANN");
    WindowScript::Type(window->User_PW, "ann1");
    window->LoginButton->click();
  });
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(Public().oUser, nullptr);
  EXPECT_EQ(Public().oUser->CurrentUser, "ANN");
  EXPECT_EQ(Public().cUserID, "ANN");
  EXPECT_EQ(window->CurrentUser, "ANN");
  EXPECT_EQ(window->FilterOnUserID, "ANN     ");
  EXPECT_EQ(ReadMachineFile(kSettingsFile), settings);
  EXPECT_TRUE(TimerRunning());
}

// Closing the login ends the start before it completes. No timer runs, APPT and USERS are both
// closed, and the existing pad file is not overwritten with an empty pad.
TEST_F(UsersAttached, ClosingTheLoginWindowEndsTheProgramBeforeItRuns) {
  SeedUsers(kOffice);
  WriteMachineFile(kScratchPadFile, "my notes");
  WindowScript script;
  script.On<LOGIN_WND>([](LOGIN_WND* window) { window->close(); });
  EXPECT_EQ(Start(), nullptr);
  EXPECT_FALSE(TimerRunning());
  EXPECT_FALSE(tables::MainSession().Used("APPT"));
  EXPECT_FALSE(tables::MainSession().Used("USERS"));
  EXPECT_EQ(ReadMachineFile(kScratchPadFile), "my notes");
}

TEST_F(UsersAttached, TheSwitchCreatesTheRegistryAndAsksForTheAdministrator) {
  QStringList arguments = {kCreateUsersSwitch, "1005"};
  // The switch is removed from the arguments and reported only when present, so a second call
  // returns false and leaves "1005" alone.
  EXPECT_TRUE(TakeCreateUsersSwitch(&arguments));
  EXPECT_EQ(arguments, QStringList{"1005"});
  EXPECT_FALSE(TakeCreateUsersSwitch(&arguments));

  RequestUserRegistry(true);
  WindowScript script;
  // With a new registry requested, the first user window is pre-filled with ADMIN. A second one
  // with an empty ID follows before the login. The script answers them in that order.
  script
      .On<USERWND>([](USERWND* window) {
        EXPECT_EQ(window->Userid->text(), "ADMIN");
        WindowScript::Type(window->Loginpw, "root");
        window->SaveButton->click();
      })
      .On<USERWND>([](USERWND* window) {
        EXPECT_EQ(window->Userid->text(), "");
        WindowScript::Type(window->Userid, "BOB");
        WindowScript::Type(window->Loginpw, "bob1");
        window->SaveButton->click();
      })
      .On<LOGIN_WND>([](LOGIN_WND* window) {
        WindowScript::Type(window->User_ID, "BOB");
        WindowScript::Type(window->User_PW, "bob1");
        window->LoginButton->click();
      });
  // The remaining argument still sets the background, which shows that the switch had to be taken
  // out before the background was parsed.
  SCHEDULE* window = Start(arguments.value(0));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(QFile::exists("Users.dbf"));
  EXPECT_EQ(Public().cUserID, "BOB");
  EXPECT_EQ(window->BackGroundBitMap, 1005);
}

TEST_F(UsersAttached, TheShortcutAndTheMenuEntryOpenTheAdministratorsLogin) {
  SCHEDULE* window = StartAs("BOB", "bob1");
  ASSERT_NE(window, nullptr);
  window->activateWindow();
  // Keyboard shortcuts reach only the active window, so the test waits for activation before
  // sending Ctrl+Shift+A.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  LOGIN_WND* login = WindowScript::Find<LOGIN_WND>();
  ASSERT_NE(login, nullptr);
  // The administrator's login shows ADMIN in the six-character field and locks it, so only the
  // password can be typed.
  EXPECT_EQ(login->User_ID->text(), "ADMIN ");
  EXPECT_FALSE(login->User_ID->isEnabled());
  login->close();
  // Flushing deferred deletes removes the closed login, so the later Find cannot return the old
  // window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);
  ASSERT_EQ(window->actions().size(), 1);
  QAction* entry = window->actions().front();
  EXPECT_EQ(entry->text(), "User Administration");
  entry->trigger();
  EXPECT_NE(WindowScript::Find<LOGIN_WND>(), nullptr);
}

// The day window's operations on ANN's appointment, by BOB.
class OthersAppointments : public UsersAttached {
 protected:
  void SetUp() override {
    UsersAttached::SetUp();
    // BOB is master, so ANN's appointment shows in his view, and he logs in through the seeded
    // registry.
    WriteMachineFile(kSettingsFile, R"({"cUserID": "BOB", "lIsmaster": true})");
    window_ = StartAs("BOB", "bob1");
    ASSERT_NE(window_, nullptr);
    Put({"ANN", kMarch12, "09:00", "10:00", "Ann's", ""});
    day_ = OpenDay(window_, 12);
    ASSERT_NE(day_, nullptr);
    Choose(day_, 0);
  }

  // Runs `operation` while the password window it opens gets `password`,
  // or is closed when there is none.
  void WithPassword(const char* title, std::optional<QString> password,
                    const std::function<void()>& operation) {
    WindowScript script;
    script.On<LOGIN_WND>([=](LOGIN_WND* login) {
      EXPECT_EQ(login->windowTitle(), title);
      EXPECT_EQ(login->User_ID->text(), "ANN   ");
      if (!password) return void(login->close());
      WindowScript::Type(login->User_PW, *password);
      login->LoginButton->click();
    });
    operation();
  }

  // Chooses the first repetition option and 032601 as the end date, which mm/dd/yy reads as 26
  // March 2001.
  void Repeat() {
    Press(day_, "Recurring");
    QWidget* dialog = OnlyWindow("Recurring Appointment for: ");
    ASSERT_NE(dialog, nullptr);
    dialog->findChildren<QRadioButton*>().front()->click();
    Type(Field(dialog, "End Date"), "032601");
    Press(dialog, "Create");
  }

  SCHEDULE* window_ = nullptr;
  QWidget* day_ = nullptr;
};

// Each refused operation leaves the records unchanged and adds one "Record not updated!" message,
// four in all. The add and edit dialogs stay open after the refusal, so the test closes them
// itself.
TEST_F(OthersAppointments, AreNotAddedEditedDeletedOrRepeatedWithoutThePassword) {
  const std::vector<Stored> before = Records();
  WithPassword("ADD Password", std::nullopt,
               [&] { Enter(day_, "Add", "ANN", "1100", "1200", "By Bob"); });
  for (QWidget* dialog : Windows("Add Appointment for: ")) dialog->close();
  Choose(day_, 0);
  WithPassword("EDIT Password", std::nullopt,
               [&] { Enter(day_, "Edit", "ANN", "0900", "1000", "Changed"); });
  for (QWidget* dialog : Windows("Edit Appointment for: ")) dialog->close();
  Choose(day_, 0);
  WithPassword("DEL Password", std::nullopt, [&] { Press(day_, "Delete"); });
  Choose(day_, 0);
  WithPassword("ADD Password", std::nullopt, [&] { Repeat(); });
  EXPECT_EQ(Records(), before);
  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>(4, "Record not updated!"));
}

TEST_F(OthersAppointments, AreChangedWithTheRightPassword) {
  // With the right passwords the add creates ANN's 11:00 entry. Row 0 is then the 09:00 one, so
  // the delete removes it and leaves only the new appointment.
  WithPassword("ADD Password", "ad", [&] { Enter(day_, "Add", "ANN", "1100", "1200", "By Bob"); });
  Choose(day_, 0);
  WithPassword("DEL Password", "de", [&] { Press(day_, "Delete"); });
  EXPECT_EQ(On(kMarch12), std::vector<std::string>{"ANN 11:00-12:00 By Bob"});
  EXPECT_TRUE(messages_.log().empty());
}

// An appointment owned by the logged-in user passes without any password window.
TEST_F(OthersAppointments, OwnAppointmentsNeedNoPassword) {
  Enter(day_, "Add", "BOB", "1100", "1200", "Mine");
  EXPECT_EQ(On(kMarch12),
            (std::vector<std::string>{"ANN 09:00-10:00 Ann's", "BOB 11:00-12:00 Mine"}));
  EXPECT_EQ(WindowScript::Find<LOGIN_WND>(), nullptr);
}

}  // namespace
