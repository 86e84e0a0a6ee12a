// Start-up, the main window, the timer and shutdown.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "program_fixture.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/help.h"
#include "runtime/ui/palette.h"

namespace {

using Startup = ProgramTest;

// Returns the first button among all of the window's descendants whose caption equals the given
// text exactly, or null when none does. A second button with the same caption would never be
// reached, because the loop stops at the first one findChildren returns.
QPushButton* Button(QWidget* window, const QString& caption) {
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (button->text() == caption) return button;
  }
  return nullptr;
}

// With an empty folder and no settings file, Start is expected to create exactly these nine table
// and index files and no configuration file. It should also leave every default in place: the
// fixture's date, background 1000, an empty user filter, colour index 1, mm/dd/yy dates, a running
// timer and the three calendar tables open, all without a message.
TEST_F(Startup, FirstStartCreatesTheTablesAndNoSettingsFile) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  // The names are compared as an exact list with their letter case, so any extra, missing or
  // differently cased file fails the test.
  EXPECT_EQ(WorkFiles(),
            QStringList({"Appt.dbf", "Appt.dbt", "Apptdate.ntx", "Apptuser.ntx", "Occasion.dbf",
                         "Occasion.dbt", "holidays.dbf", "holidays.ntx", "occasion.ntx"}));
  EXPECT_TRUE(ConfigFiles().isEmpty());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->CurrDate, kToday);
  EXPECT_EQ(window->windowTitle(), "March 2001");
  // Cell 26 is the fixture's today within March 2001, and its caption is expected to be the day
  // number in parentheses.
  EXPECT_EQ(CellOf(window, 26)->text(), "(26)");
  EXPECT_EQ(window->BackGroundBitMap, 1000);
  EXPECT_EQ(window->FilterOnUserID, "");
  EXPECT_EQ(window->ForegroundColor, 1);
  EXPECT_EQ(rt::DateFormat(), "mm/dd/yy");
  EXPECT_EQ(rt::CenturyWindow(), 1916);
  EXPECT_TRUE(table::HideDeleted());
  EXPECT_TRUE(TimerRunning());
  // With no saved pad, the scratch pad starts as a single space rather than empty text.
  EXPECT_EQ(window->oStatus->toPlainText(), " ");
  for (const char* alias : {"APPT", "HOLIDAYS", "OCCASION"}) {
    EXPECT_TRUE(tables::MainSession().Used(alias)) << alias;
  }
  EXPECT_TRUE(messages_.log().empty());
}

// The expected position is the desktop centre minus half the window size. On a 1920x1080 desktop
// that is (960-225, 540-250), which is (735, 290).
TEST_F(Startup, TheMainWindowIsCentredOnTheDesktop) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  const QSize desktop = rt::DesktopSize();
  EXPECT_EQ(window->size(), QSize(450, 500));
  EXPECT_EQ(rt::Position(window), QPoint(desktop.width() / 2 - 225, desktop.height() / 2 - 250));
  // Only the minimise button is expected; the maximise hint must be absent, so the window keeps
  // the fixed 450x500 size.
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Each entry is a button caption with its expected position in the parent and its size. The eight
// tool buttons form two rows 25 pixels apart, and Paste, Copy and Cut stand one above another in
// 15-pixel steps at y 65, 80 and 95.
TEST_F(Startup, ControlsStandWhereTheLayoutPutsThem) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  const struct {
    const char* caption;
    QPoint pos;
    QSize size;
  } controls[] = {
      {"Holidays", {10, 5}, {85, 20}},
      {"Meetings", {10, 30}, {85, 20}},
      {"Search", {105, 5}, {85, 20}},
      {"Occasions", {105, 30}, {85, 20}},
      {"Scan Occasions", {200, 30}, {85, 20}},
      {"Settings", {200, 5}, {85, 20}},
      {"Report", {290, 30}, {85, 20}},
      {"Help", {290, 5}, {85, 20}},
      {"Cut", {225, 95}, {65, 15}},
      {"Copy", {225, 80}, {65, 15}},
      {"Paste", {225, 65}, {65, 15}},
  };
  // ASSERT inside the loop stops the whole test at the first missing caption, and the streamed
  // caption names the control that failed.
  for (const auto& c : controls) {
    QPushButton* button = Button(window, c.caption);
    ASSERT_NE(button, nullptr) << c.caption;
    EXPECT_EQ(rt::Position(button), c.pos) << c.caption;
    EXPECT_EQ(button->size(), c.size) << c.caption;
  }
  // The scratch pad is 140x180 at (295, 55). It wraps at the widget width and has no horizontal
  // scroll bar, so long lines fold instead of scrolling.
  EXPECT_EQ(rt::Position(window->oStatus), QPoint(295, 55));
  EXPECT_EQ(window->oStatus->size(), QSize(140, 180));
  EXPECT_EQ(window->oStatus->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(window->oStatus->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(window->oStatic->text(), "Scratch Pad");
  EXPECT_EQ(rt::Position(window->oStatic), QPoint(300, 235));
}

// The settings file holds nHue 1 but also the colour name DARKRED. The expected nHue of 10 shows
// that the name wins over the stored number. That index then drives ForegroundColor and the text
// colour of the day cells.
TEST_F(Startup, SettingsFileSetsDateFormatAndColour) {
  WriteMachineFile(kSettingsFile,
                   R"({"cUserID": "OFFICE1", "cDformat": "dd.mm.yy", "cHue": "DARKRED",
                       "nHue": 1, "nNotifyme": 15, "lIsmaster": false})");
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(rt::DateFormat(), "dd.mm.yy");
  // With dd.mm.yy the day comes first both ways: 26 August 2001 prints as 26.08.01, and 05.04.01
  // parses as 5 April, not 4 May.
  EXPECT_EQ(rt::DateToText(QDate(2001, 8, 26)), "26.08.01");
  EXPECT_EQ(rt::TextToDate("05.04.01"), QDate(2001, 4, 5));
  EXPECT_EQ(Public().nHue, 10);
  EXPECT_EQ(window->ForegroundColor, 10);
  EXPECT_EQ(CellOf(window, 12)->palette().color(QPalette::WindowText), rt::PaletteColor(10));
  // The filter holds the user ID padded to eight characters, while CurrentUser and the snapshot
  // keep it unpadded.
  EXPECT_EQ(window->FilterOnUserID, "OFFICE1 ");
  EXPECT_EQ(window->CurrentUser, "OFFICE1");
  EXPECT_EQ(Snapshots().clUserid, "OFFICE1");
  EXPECT_EQ(Snapshots().nlNotifyme, 15);
  EXPECT_EQ(ReadMachineFile(kSettingsFile).count("DARKRED"), 1);  // read, never rewritten
}

// When lIsmaster is true the filter stays empty, so every user's records are shown, yet
// CurrentUser is still taken from cUserID.
TEST_F(Startup, ViewingAllUsersLeavesTheFilterEmpty) {
  WriteMachineFile(kSettingsFile, R"({"cUserID": "OFFICE1", "lIsmaster": true})");
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->FilterOnUserID, "");
  EXPECT_EQ(window->CurrentUser, "OFFICE1");
}

// One settings file content, with the date format, background, colour name and notify value
// expected after start. The hue is checked both as the stored cHue and, through rt::ColourIndex,
// as nHue.
struct SettingsCase {
  const char* name;
  QByteArray content;
  QString date_format;
  int background;
  QString hue;
  int notify;
};

// The fallback is per key, not per file. A number as date format still keeps the valid background
// 1004. Background 5000 and notify -3 both revert to defaults. An upper-case format is accepted
// and stored lower-case, and notify 120 is kept. Unparsable content and a JSON array give all
// defaults.
TEST_F(Startup, DamagedOrOddSettingsFallBackToDefaults) {
  const SettingsCase cases[] = {
      {"number as date format", R"({"cDformat": 7, "nBackground": 1004})", "mm/dd/yy", 1004,
       "BLACK", 0},
      {"unknown format and colour", R"({"cDformat": "yyyy-mm-dd", "cHue": "MAUVE"})", "mm/dd/yy",
       1000, "BLACK", 0},
      {"values out of range", R"({"nBackground": 5000, "nNotifyme": -3})", "mm/dd/yy", 1000,
       "BLACK", 0},
      {"corrupt", "{\"cDformat\": \"dd.mm.yy\", \"nBackg\xff\xfe", "mm/dd/yy", 1000, "BLACK", 0},
      {"not an object", "[\"dd.mm.yy\"]", "mm/dd/yy", 1000, "BLACK", 0},
      {"upper-case format", R"({"cDformat": "YY.MM.DD", "nNotifyme": 120})", "yy.mm.dd", 1000,
       "BLACK", 120},
  };
  for (const SettingsCase& c : cases) {
    // The same assertions run for six contents, so the trace labels every failure with the case
    // name.
    SCOPED_TRACE(c.name);
    WriteMachineFile(kSettingsFile, c.content);
    SCHEDULE* window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rt::DateFormat(), c.date_format);
    EXPECT_EQ(window->BackGroundBitMap, c.background);
    EXPECT_EQ(Public().cHue, c.hue);
    EXPECT_EQ(Public().nHue, rt::ColourIndex(c.hue));
    EXPECT_EQ(Public().nNotifyme, c.notify);
    // The file is compared byte for byte after start, so falling back to defaults must never
    // rewrite damaged or odd content.
    EXPECT_EQ(ReadMachineFile(kSettingsFile), c.content);
    // Each iteration closes its program, so the next Start in the loop begins a run of its own.
    AppQuit(window);
  }
}

// The argument sets the background only when it is a whole number from 1000 to 1011. An empty
// argument uses the stored 1003, but an invalid one gives 1000, not 1003: 999, 1012, a word and
// -1005 all do. A leading space is tolerated. The stored nBackground and the file stay untouched.
TEST_F(Startup, CommandLineChoosesTheBackgroundForThisRunOnly) {
  WriteMachineFile(kSettingsFile, R"({"nBackground": 1003})");
  const std::pair<const char*, int> cases[] = {
      {"", 1003},     {"1005", 1005}, {"1000", 1000},  {"1011", 1011},  {"999", 1000},
      {"1012", 1000}, {"word", 1000}, {"-1005", 1000}, {" 1007", 1007},
  };
  for (auto [argument, picture] : cases) {
    SCHEDULE* window = Start(argument);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BackGroundBitMap, picture) << argument;
    EXPECT_EQ(Public().nBackground, 1003) << argument;
    AppQuit(window);
  }
  EXPECT_EQ(ReadMachineFile(kSettingsFile), R"({"nBackground": 1003})");
}

// Closing the window writes the pad text as it stands, non-ASCII letters and newline included,
// stops the timer and closes the tables. The next Start reads that text back. A cleared pad is
// then saved as an empty file, not as the single-space placeholder.
TEST_F(Startup, ScratchPadRoundTrip) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->oStatus->toPlainText(), " ");
  window->oStatus->setPlainText("Call the printer man\nÄrger mit Müller");
  window->close();
  EXPECT_EQ(ReadMachineFile(kScratchPadFile), "Call the printer man\nÄrger mit Müller");
  EXPECT_FALSE(TimerRunning());
  EXPECT_FALSE(tables::MainSession().Used("APPT"));

  window = Start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->oStatus->toPlainText(), "Call the printer man\nÄrger mit Müller");
  window->oStatus->clear();
  window->close();
  EXPECT_EQ(ReadMachineFile(kScratchPadFile), "");
}

TEST_F(Startup, ScratchPadFromAnOlderCopyIsRead) {
  WriteMachineFile(kScratchPadFile, "M\xfcller\r\nline two");  // Windows code page, CR LF
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  // The expected text shows that the single-byte character is converted and that CR LF is reduced
  // to LF.
  EXPECT_EQ(window->oStatus->toPlainText(), "Müller\nline two");
}

// A failed save must not stop the shutdown. Exactly one message is expected, starting with the
// save error text, and the timer must still be stopped.
TEST_F(Startup, AScratchPadThatCannotBeSavedIsReported) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  window->oStatus->setPlainText("keep me");
  QFile blocker(config_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());  // a file: no folder can be made
  window->close();
  ASSERT_EQ(messages_.MessageTexts().size(), 1u);
  EXPECT_TRUE(messages_.MessageTexts()[0].startsWith("The scratch pad could not be saved"));
  EXPECT_FALSE(TimerRunning());
}

// A folder named Appt.dbf makes the appointment table unopenable. Start must then return null with
// one message naming Appt, leave HOLIDAYS closed and keep no SCHEDULE window on screen.
TEST_F(Startup, TablesThatCannotBeOpenedEndTheStartWithAMessage) {
  ASSERT_TRUE(QDir().mkdir("Appt.dbf"));
  EXPECT_EQ(Start(), nullptr);
  ASSERT_EQ(messages_.MessageTexts().size(), 1u);
  EXPECT_TRUE(messages_.MessageTexts()[0].contains("Appt"))
      << messages_.MessageTexts()[0].toStdString();
  EXPECT_FALSE(tables::MainSession().Used("HOLIDAYS"));
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<SCHEDULE*>(w), nullptr);
}

// Traced: selecting 0..6 of "hello world" and cutting leaves "world" with "hello " on the
// clipboard. Pasting at the end gives "worldhello ". Copying 0..5 puts "world" on the clipboard
// and leaves the text as it was. AddToStatus then appends "note" and a newline with no separator
// before it.
TEST_F(Startup, CutCopyAndPasteUseTheClipboard) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  window->oStatus->setPlainText("hello world");
  QTextCursor cursor = window->oStatus->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(6, QTextCursor::KeepAnchor);
  window->oStatus->setTextCursor(cursor);
  Button(window, "Cut")->click();
  EXPECT_EQ(window->oStatus->toPlainText(), "world");
  EXPECT_EQ(QApplication::clipboard()->text(), "hello ");
  // The cursor is a copy, so the move only reaches the edit through setTextCursor.
  cursor.movePosition(QTextCursor::End);
  window->oStatus->setTextCursor(cursor);
  Button(window, "Paste")->click();
  EXPECT_EQ(window->oStatus->toPlainText(), "worldhello ");
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  window->oStatus->setTextCursor(cursor);
  Button(window, "Copy")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "world");
  EXPECT_EQ(window->oStatus->toPlainText(), "worldhello ");
  window->AddToStatus("note");
  EXPECT_EQ(window->oStatus->toPlainText(), "worldhello note\n");
}

// The Help button is expected to show a browser titled Schedule on the contents page of the help
// resource.
TEST_F(Startup, HelpOpensTheContentsPage) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  Button(window, "Help")->click();
  QTextBrowser* help = window->oHelp->window();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "Schedule");
  EXPECT_EQ(help->source(), QUrl("qrc:/help/index.html"));
  EXPECT_TRUE(help->toPlainText().contains("Contents"));
}

// Every background from 1000 to 1011 must exist as a resource. Each must be either a 64x64 tile or
// a full picture between 265 and 500 pixels wide and between 370 and 515 pixels high.
TEST_F(Startup, EveryBackgroundPictureExists) {
  for (int picture = 1000; picture <= 1011; ++picture) {
    const QPixmap pixmap(QString(":/bitmaps/%1.png").arg(picture));
    ASSERT_FALSE(pixmap.isNull()) << picture;
    const bool tile = pixmap.size() == QSize(64, 64);
    EXPECT_TRUE(tile || (pixmap.width() >= 265 && pixmap.width() <= 500 && pixmap.height() >= 370 &&
                         pixmap.height() <= 515))
        << picture;
  }
}

// The title is the viewed month, three spaces, then today as weekday, ordinal day and month with
// two spaces before the month. After NextMonth the view shows April while the clock says 1
// February. The title then mixes both, which shows that the two dates are independent. A day of 22
// yields the ordinal 22nd.
TEST_F(Startup, TheTimerRewritesTheTitleWithToday) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  TimerAction();
  EXPECT_EQ(window->windowTitle(), "March 2001   Today is Monday the 26th of  March 2001");
  window->NextMonth();
  clock_.Set(QDateTime(QDate(2001, 2, 1), QTime(8, 0)));
  TimerAction();
  EXPECT_EQ(window->windowTitle(), "April 2001   Today is Thursday the 1st of  February 2001");
  EXPECT_EQ(TitleWithToday(QDate(2001, 2, 3), QDate(2001, 12, 22)),
            "Febuary 2001   Today is Saturday the 22nd of  December 2001");
}

// Changing the public settings does not touch the snapshots by itself. They are expected to follow
// only once the window handles an event, and a plain User event is enough.
TEST_F(Startup, SnapshotsFollowTheSettingsAfterTheNextEvent) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  Public().cUserID = "OFFICE2";
  Public().nNotifyme = 30;
  EXPECT_EQ(Snapshots().clUserid, "");
  EXPECT_EQ(Snapshots().nlNotifyme, 0);
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(window, &event);
  EXPECT_EQ(Snapshots().clUserid, "OFFICE2");
  EXPECT_EQ(Snapshots().nlNotifyme, 30);
}

// The single-shot close runs inside RunEventLoop, so the loop must return 0 only after the close
// has saved the pad, stopped the timer and closed the tables.
TEST_F(Startup, QuitEndsTheEventLoopAfterSavingThePad) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  window->oStatus->setPlainText("bye");
  QTimer::singleShot(0, window, [window] { window->close(); });
  EXPECT_EQ(RunEventLoop(), 0);
  EXPECT_EQ(ReadMachineFile(kScratchPadFile), "bye");
  EXPECT_FALSE(TimerRunning());
  EXPECT_FALSE(tables::MainSession().Used("OCCASION"));
}

}  // namespace
