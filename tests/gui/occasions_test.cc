// Occasions: the list window and the dialog driven through their controls,
// the list's navigation, the next check date and the scans, on a fixed
// clock (Monday 26 March 2001).
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "program_fixture.h"
#include "runtime/table/session.h"
#include "runtime/ui/browse.h"
#include "runtime/ui/desktop.h"
#include "runtime/ui/geometry.h"

namespace {

using table::WorkArea;

// Carriage return, which separates the lines of an announcement.
const QChar kCr(13);
// The question asked after each announcement. Announced leaves it out so tests see only the
// announcements.
constexpr char kContinueTitle[] = "Continue Notification?";
constexpr char kContinueText[] = "Do you want to continue notification tomorrow?";

// An occasion as the tests write it straight into the table.
struct Occ {
  const char* user;
  QDate date;
  QDate chkdate;
  int orig = 5;
  int next = 5;
  const char* type = "B";
  bool stop = false;
  const char* text = "Mother";
  const char* comments = "";
};

// An occasion as read back from the table.
struct Row {
  std::string userid;
  std::string date;
  std::string chkdate;
  std::string occasion;
  int orig;
  int next;
  std::string type;
  bool stop;
  std::string comments;
};

std::string Key(const QDate& date) { return rt::DateToKey(date).toStdString(); }

class Occasions : public ProgramTest {
 protected:
  // Writes the settings file with the user ID before starting, then clears the messages so
  // whatever the start-up scan said is not counted.
  void StartAs(const char* settings = R"({"cUserID": "OFFICE1"})") {
    WriteMachineFile(kSettingsFile, settings);
    window_ = Start();
    ASSERT_NE(window_, nullptr);
    messages_.Clear();
  }

  static WorkArea* Area() { return tables::MainSession().Area("OCCASION"); }

  // Appends, writes every field, commits and unlocks, then returns the new record number. The area
  // parameter lets a test write through another session before the program has started.
  static uint32_t Put(const Occ& o, WorkArea* area = Area()) {
    EXPECT_TRUE(area->Append().ok());
    area->PutText("USERID", o.user);
    area->PutDate("DATE", Key(o.date));
    area->PutDate("CHKDATE", Key(o.chkdate));
    area->PutText("OCCASION", o.text);
    area->PutNumber("ORIGNOTIFY", o.orig);
    area->PutNumber("NEXTNOTIFY", o.next);
    area->PutText("TYPE", o.type);
    area->PutLogical("STOP", o.stop);
    area->PutText("COMMENTS", o.comments);
    EXPECT_TRUE(area->Commit().ok());
    area->Unlock();
    return area->RecNo();
  }

  // GoTo moves the shared OCCASION pointer, so a test that checks the pointer must not call this
  // in between.
  static Row Get(uint32_t recno) {
    WorkArea* area = Area();
    EXPECT_TRUE(area->GoTo(recno).ok());
    return {area->GetText("USERID"),
            area->GetDate("DATE"),
            area->GetDate("CHKDATE"),
            area->GetTrimmed("OCCASION"),
            static_cast<int>(area->GetNumber("ORIGNOTIFY")),
            static_cast<int>(area->GetNumber("NEXTNOTIFY")),
            area->GetText("TYPE"),
            area->GetLogical("STOP"),
            area->GetText("COMMENTS")};
  }

  // Frees a record through tables::BlankOccasion under a lock. The case loops use it so each case
  // meets only its own occasion.
  void Blank(uint32_t recno) {
    WorkArea* area = Area();
    ASSERT_TRUE(area->GoTo(recno).ok());
    ASSERT_TRUE(area->RLock());
    ASSERT_TRUE(tables::BlankOccasion(*area).ok());
    ASSERT_TRUE(area->Commit().ok());
    area->Unlock();
  }

  // Fixes the clock at 9:50 on the given day.
  void At(QDate date) { clock_.Set(QDateTime(date, QTime(9, 50))); }

  // The titles of the announcements made, "Continue Notification?" left out.
  QStringList Announced() const {
    QStringList titles;
    for (const auto& e : messages_.log()) {
      if (e.kind == rt::ScriptedMessages::Entry::kQuestion && e.title != kContinueTitle) {
        titles << e.title;
      }
    }
    return titles;
  }

  // Only a button in parent's own window counts, since findChildren also reaches the buttons of
  // child windows. Deferred deletions are flushed so a window closed by the click is gone before
  // the test looks.
  static void Click(QWidget* parent, const QString& caption) {
    for (auto* button : parent->findChildren<QPushButton*>()) {
      if (button->text() == caption && button->window() == parent->window()) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
  }

  // The visible windows of that name.
  QList<QWidget*> Windows(const char* name) const {
    QList<QWidget*> open;
    for (QWidget* w : window_->findChildren<QWidget*>(name)) {
      if (w->isVisible()) open << w;
    }
    return open;
  }
  // Null unless exactly one such window is visible, so a duplicate fails as surely as a missing
  // one.
  QWidget* TheWindow(const char* name) const {
    const QList<QWidget*> open = Windows(name);
    return open.size() == 1 ? open.front() : nullptr;
  }

  QWidget* OpenList() {
    Click(window_, "Occasions");
    return TheWindow("OccasionList");
  }
  static rt::Browse* BrowseOf(QWidget* list) { return list->findChild<rt::Browse*>(); }
  // The activation event is sent straight to the window, so whatever the window does on activation
  // runs at once, with no window manager involved.
  static void Activate(QWidget* window) {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activate);
  }

  // Selecting all first makes Delete clear the old text, so the keys replace it instead of adding
  // to it.
  static void Retype(QWidget* field, const QString& text) {
    if (auto* spin = qobject_cast<QSpinBox*>(field)) {
      spin->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(field)) {
      edit->selectAll();
    }
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }

  // Fills the open dialog: the date typed as digits, the occasion text,
  // the notice days, the type and the note; then "Save".
  void FillAndSave(QWidget* dialog, const char* digits, const char* text, const char* days,
                   const char* type, const char* note = "") {
    Retype(dialog->findChild<QLineEdit*>("Actual Date"), digits);
    Retype(dialog->findChild<QLineEdit*>("Occ/Person"), text);
    Retype(dialog->findChild<QSpinBox*>("Days to Notify"), days);
    dialog->findChild<QRadioButton*>(type)->click();
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("Note"), note);
    Click(dialog, "Save");
  }

  // Adds an occasion through the list window and the dialog.
  void AddThroughDialog(const char* digits, const char* text, const char* days = "5",
                        const char* type = "Birthday") {
    QWidget* list = TheWindow("OccasionList");
    if (!list) list = OpenList();
    ASSERT_NE(list, nullptr);
    Click(list, "Add");
    QWidget* dialog = TheWindow("OccasionDialog");
    ASSERT_NE(dialog, nullptr);
    FillAndSave(dialog, digits, text, days, type);
  }

  SCHEDULE* window_ = nullptr;
  // Records each path the program asks the desktop to open.
  rt::RecordingDesktop desktop_;
};

// Worked against 26 March 2001: 25 March has already passed this year, so it goes to 2002. 29
// February becomes 28 February in a year without one, and from 1 March 2003 it goes to 29 February
// 2004, the next leap year.
TEST_F(Occasions, NextCheckDateIsTheNextOccurrenceFromToday) {
  const struct {
    QDate today;
    QDate date;
    QDate expected;
  } cases[] = {
      {kToday, {1960, 3, 26}, {2001, 3, 26}},  // today's month and day
      {kToday, {1960, 3, 25}, {2002, 3, 25}},  // passed this year
      {kToday, {1960, 12, 1}, {2001, 12, 1}},
      {kToday, {2001, 3, 26}, {2001, 3, 26}},  // today itself
      {kToday, {2003, 1, 5}, {2003, 1, 5}},    // in the future: its own date
      {kToday, {1996, 2, 29}, {2002, 2, 28}},  // 29 February in years without one
      {{2001, 2, 28}, {1996, 2, 29}, {2001, 2, 28}},
      {{2003, 3, 1}, {1996, 2, 29}, {2004, 2, 29}},
      {kToday, {}, {}},  // a free slot stays empty
  };
  for (const auto& c : cases) {
    At(c.today);
    EXPECT_EQ(SCHEDULE::FindChkDate(c.date), c.expected)
        << c.today.toString().toStdString() << " " << c.date.toString().toStdString();
  }
}

TEST_F(Occasions, TheListWindowOpensOnceWhereTheLayoutPutsIt) {
  StartAs();
  QWidget* list = OpenList();
  ASSERT_NE(list, nullptr);
  Click(window_, "Occasions");
  EXPECT_EQ(Windows("OccasionList").size(), 1);
  // The title carries the user ID given in the settings.
  EXPECT_EQ(list->windowTitle(), "Occasion List  User ID OFFICE1");
  const QPoint main = rt::Position(window_);
  // The list stands 125 to the left of the main window and is placed by the main window's height,
  // in the coordinates rt::Position reports.
  EXPECT_EQ(rt::Position(list), QPoint(main.x() - 125, main.y() + window_->height() - 350));
  EXPECT_EQ(list->size(), QSize(270, 250));
  EXPECT_EQ(rt::Position(BrowseOf(list)), QPoint(1, 50));
  EXPECT_EQ(BrowseOf(list)->size(), QSize(245, 165));
  const char* captions[] = {"Add", "Edit", "Delete", "Close"};
  for (int i = 0; i < 4; ++i) {
    auto* button = list->findChild<QPushButton*>(captions[i]);
    ASSERT_NE(button, nullptr) << captions[i];
    // The buttons sit in a row 65 apart: x = 5, 70, 135 and 200.
    EXPECT_EQ(rt::Position(button), QPoint(5 + 65 * i, 5)) << captions[i];
    EXPECT_EQ(button->size(), QSize(60, 25));
  }
  Click(list, "Close");
  EXPECT_TRUE(Windows("OccasionList").isEmpty());
  EXPECT_NE(OpenList(), nullptr);  // the guard is down again
}

TEST_F(Occasions, TheDialogsControlsStandWhereTheLayoutPutsThem) {
  StartAs();
  Click(OpenList(), "Add");
  QWidget* dialog = TheWindow("OccasionDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Occasions");
  EXPECT_EQ(rt::Position(dialog), QPoint(150, 140));
  EXPECT_EQ(dialog->size(), QSize(250, 340));
  const struct {
    QWidget* control;
    QPoint pos;
    QSize size;
  } controls[] = {
      {dialog->findChild<QLineEdit*>("Actual Date"), {100, 285}, {65, 20}},
      {dialog->findChild<QLineEdit*>("Occ/Person"), {100, 260}, {125, 20}},
      {dialog->findChild<QSpinBox*>("Days to Notify"), {100, 235}, {35, 20}},
      {dialog->findChild<QGroupBox*>(), {50, 122}, {120, 100}},
      {dialog->findChild<QRadioButton*>("Birthday"), {20, 65}, {80, 20}},
      {dialog->findChild<QRadioButton*>("Anniversary"), {20, 40}, {80, 20}},
      {dialog->findChild<QRadioButton*>("Other"), {20, 15}, {80, 20}},
      {dialog->findChild<QPlainTextEdit*>("Note"), {20, 30}, {200, 80}},
      {dialog->findChild<QPushButton*>("Save"), {100, 5}, {50, 25}},
  };
  for (const auto& c : controls) {
    ASSERT_NE(c.control, nullptr);
    EXPECT_EQ(rt::Position(c.control), c.pos) << c.control->objectName().toStdString();
    EXPECT_EQ(c.control->size(), c.size) << c.control->objectName().toStdString();
  }
  // Eight characters hold a date typed as digits, and 35 hold the occasion text.
  EXPECT_EQ(dialog->findChild<QLineEdit*>("Actual Date")->maxLength(), 8);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("Occ/Person")->maxLength(), 35);
  auto* days = dialog->findChild<QSpinBox*>("Days to Notify");
  EXPECT_EQ(days->value(), 5);
  // Notice days run from 1 to 30 and start at 5, with Birthday preselected.
  EXPECT_EQ(days->minimum(), 1);
  EXPECT_EQ(days->maximum(), 30);
  EXPECT_TRUE(dialog->findChild<QRadioButton*>("Birthday")->isChecked());
}

TEST_F(Occasions, AddingWritesEveryFieldAndTheListShowsIt) {
  StartAs();
  QWidget* list = OpenList();
  ASSERT_NE(list, nullptr);
  Click(list, "Add");
  QWidget* dialog = TheWindow("OccasionDialog");
  ASSERT_NE(dialog, nullptr);
  // The digits "033060" are stored as 19600330. That day is still ahead in 2001, so the check date
  // is 20010330.
  FillAndSave(dialog, "033060", "Mother", "10", "Anniversary", "Flowers");
  EXPECT_TRUE(Windows("OccasionDialog").isEmpty());
  EXPECT_TRUE(messages_.log().empty());
  ASSERT_EQ(Area()->RecCount(), 1u);
  const Row r = Get(1);
  EXPECT_EQ(r.userid, "OFFICE1 ");
  EXPECT_EQ(r.date, "19600330");
  EXPECT_EQ(r.chkdate, "20010330");
  EXPECT_EQ(r.occasion, "Mother");
  EXPECT_EQ(r.orig, 10);
  // Both notice counts start at the typed days, 10.
  EXPECT_EQ(r.next, 10);
  // The Anniversary button stores type "A".
  EXPECT_EQ(r.type, "A");
  EXPECT_FALSE(r.stop);
  EXPECT_EQ(r.comments, "Flowers");
  Activate(list);
  rt::Browse* browse = BrowseOf(list);
  ASSERT_EQ(browse->RowCount(), 1);
  // The columns are the date as mm/dd/yy, the occasion text and the notice days.
  EXPECT_EQ(browse->Cell(0, 0), "03/30/60");
  EXPECT_EQ(browse->Cell(0, 1).trimmed(), "Mother");
  EXPECT_EQ(browse->Cell(0, 2), "10");
}

TEST_F(Occasions, ADateThatIsNoDayIsRefused) {
  StartAs();
  // "023001" names 30 February, which does not exist. An empty date is refused the same way.
  for (const char* digits : {"023001", ""}) {
    Click(OpenList(), "Add");
    QWidget* dialog = TheWindow("OccasionDialog");
    ASSERT_NE(dialog, nullptr);
    FillAndSave(dialog, digits, "Nobody", "5", "Birthday");
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{"Bad Date format Add Aborted!"});
    // The digits are still formatted as a date even though the date is refused.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("Actual Date")->text(), digits[0] ? "02/30/01" : "");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Area()->RecCount(), 0u);
    messages_.Clear();
    // Closed by hand, since a refusal leaves the dialog open and the next round needs exactly one
    // visible dialog.
    dialog->close();
  }
}

TEST_F(Occasions, EmptyNoticeDaysAreRefused) {
  StartAs();
  Click(OpenList(), "Add");
  QWidget* dialog = TheWindow("OccasionDialog");
  ASSERT_NE(dialog, nullptr);
  // An emptied spin box is refused with its own message.
  FillAndSave(dialog, "033060", "Mother", "", "Birthday");
  EXPECT_EQ(messages_.MessageTexts(),
            std::vector<QString>{"Days to Notify must be a number from 1 to 30. Add Aborted!"});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Area()->RecCount(), 0u);
}

TEST_F(Occasions, EditingShowsTheRecordAndSavingRearmsIt) {
  StartAs();
  const uint32_t recno =
      Put({"OFFICE1", {1970, 5, 1}, {1970, 5, 1}, 7, 3, "A", true, "Wedding", "Old note"});
  QWidget* list = OpenList();
  ASSERT_NE(list, nullptr);
  Click(list, "Edit");
  QWidget* dialog = TheWindow("OccasionDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("Actual Date")->text(), "05/01/70");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("Occ/Person")->text(), "Wedding");
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Days to Notify")->value(), 7);
  EXPECT_TRUE(dialog->findChild<QRadioButton*>("Anniversary")->isChecked());
  EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("Note")->toPlainText(), "Old note");
  Area()->GoTop();  // another window moved the shared pointer
  Retype(dialog->findChild<QLineEdit*>("Occ/Person"), "Our wedding");
  // Save writes the record that was loaded, not the one the shared pointer now stands on.
  Click(dialog, "Save");
  EXPECT_EQ(Area()->RecCount(), 1u);
  const Row r = Get(recno);
  EXPECT_EQ(r.occasion, "Our wedding");
  // Rearmed: the check date becomes the next 1 May (in 2001), the notice count returns to 7 and
  // the stop flag clears. The note survives.
  EXPECT_EQ(r.chkdate, "20010501");
  EXPECT_EQ(r.next, 7);
  EXPECT_FALSE(r.stop);
  EXPECT_EQ(r.comments, "Old note");
}

TEST_F(Occasions, DeleteLeavesAFreeSlotThatTheNextAddReuses) {
  StartAs();
  Put({"OFFICE1", {1960, 4, 1}, {2001, 4, 1}});
  const uint32_t second = Put({"OFFICE1", {1965, 6, 1}, {2001, 6, 1}});
  QWidget* list = OpenList();
  ASSERT_NE(list, nullptr);
  rt::Browse* browse = BrowseOf(list);
  ASSERT_EQ(browse->RowCount(), 2);
  browse->SelectRow(1);
  Click(list, "Delete");
  // Delete asks nothing and shows nothing.
  EXPECT_TRUE(messages_.log().empty());
  // The record stays in the table with blank fields, as a free slot.
  const Row freed = Get(second);
  EXPECT_EQ(freed.userid, "        ");
  EXPECT_EQ(freed.date, "        ");
  EXPECT_EQ(freed.chkdate, "        ");
  EXPECT_EQ(freed.orig, 0);
  EXPECT_EQ(freed.type, " ");
  EXPECT_EQ(browse->RowCount(), 1);
  AddThroughDialog("072080", "Son");
  // The add fills the free slot instead of appending, so the count stays 2.
  EXPECT_EQ(Area()->RecCount(), 2u);
  EXPECT_EQ(Get(second).occasion, "Son");
}

// Free slot first in index order, then OFFICE1's two and OFFICE2's one.
class OccasionNavigation : public Occasions {
 protected:
  void SetUp() override {
    Occasions::SetUp();
    StartAs(R"({"cUserID": "OFFICE1", "lIsmaster": true})");
    // The trailing numbers are the record numbers, and the index order is 3, 4, 2, 1.
    Put({"OFFICE2", {1960, 4, 15}, {2001, 4, 15}});  // 1
    Put({"OFFICE1", {1960, 5, 1}, {2001, 5, 1}});    // 2
    Put({"", {}, {}, 0, 0, " "});                    // 3, a free slot
    Put({"OFFICE1", {1960, 4, 1}, {2001, 4, 1}});    // 4
  }
};

TEST_F(OccasionNavigation, UnfilteredRowsAreEveryOccasionButFreeSlots) {
  // The top skips the free slot and lands on record 4.
  window_->DBOccasiongotop();
  EXPECT_EQ(Area()->RecNo(), 4u);
  // Asked for 5 rows, the skipper moves the 2 there are, to record 1, and returns how many it
  // moved. Going backwards likewise returns -2.
  EXPECT_EQ(window_->DBOccasionSkipper(5), 2);
  EXPECT_EQ(Area()->RecNo(), 1u);
  EXPECT_EQ(window_->DBOccasionSkipper(-5), -2);
  EXPECT_EQ(Area()->RecNo(), 4u);
  EXPECT_EQ(window_->DBOccasionSkipper(0), 0);
  Area()->GoTo(3);  // on the free slot: back to the first row first
  // From the free slot it goes to the first row, 4, and then one step on to 2.
  EXPECT_EQ(window_->DBOccasionSkipper(1), 1);
  EXPECT_EQ(Area()->RecNo(), 2u);
  // The bottom is OFFICE2's record 1.
  window_->DBOccasiongobottom();
  EXPECT_EQ(Area()->RecNo(), 1u);
  Area()->GoTo(2);
  EXPECT_EQ(window_->NumberOccasion(), std::make_pair(2u, 4u));
  // NumberOccasion leaves the pointer where it was.
  EXPECT_EQ(Area()->RecNo(), 2u);
  QWidget* list = OpenList();
  ASSERT_NE(list, nullptr);
  // Three rows: every occasion except the free slot.
  EXPECT_EQ(BrowseOf(list)->RowCount(), 3);
}

TEST_F(OccasionNavigation, FilteredRowsAreTheUsersOccasions) {
  // Padded to eight characters, as USERID is stored.
  window_->FilterOnUserID = "OFFICE1 ";
  window_->DBOccasiongotop();
  EXPECT_EQ(Area()->RecNo(), 4u);
  // Only OFFICE1's records 4 and 2 are rows, so 5 steps move just 1.
  EXPECT_EQ(window_->DBOccasionSkipper(5), 1);
  EXPECT_EQ(Area()->RecNo(), 2u);
  EXPECT_EQ(window_->DBOccasionSkipper(-5), -1);
  EXPECT_EQ(Area()->RecNo(), 4u);
  Area()->GoTo(1);  // another user's: back to the user's first row first
  EXPECT_EQ(window_->DBOccasionSkipper(1), 1);
  EXPECT_EQ(Area()->RecNo(), 2u);
  window_->DBOccasiongobottom();
  // The filtered bottom is OFFICE1's last row, record 2.
  EXPECT_EQ(Area()->RecNo(), 2u);
  EXPECT_EQ(window_->NumberOccasion(), std::make_pair(2u, 3u));
  QWidget* list = OpenList();
  ASSERT_NE(list, nullptr);
  rt::Browse* browse = BrowseOf(list);
  ASSERT_EQ(browse->RowCount(), 2);
  EXPECT_EQ(browse->Cell(0, 0), "04/01/60");
  EXPECT_EQ(browse->Cell(1, 0), "05/01/60");

  window_->FilterOnUserID = "OFFICE3 ";
  EXPECT_EQ(window_->NumberOccasion(), std::make_pair(0u, 0u));
  window_->DBOccasiongotop();
  // With no rows, the top is end of file and nothing can be skipped.
  EXPECT_TRUE(Area()->Eof());
  EXPECT_EQ(window_->DBOccasionSkipper(1), 0);
}

TEST_F(OccasionNavigation, StepsBackFromTheFirstRecordOfTheFileMoveNoRow) {
  ASSERT_TRUE(Area()->GoTo(3).ok());
  ASSERT_TRUE(Area()->RLock());
  Area()->PutText("USERID", "ADAMS");  // now the first record in index order
  Area()->PutDate("DATE", "19500101");
  Area()->PutDate("CHKDATE", "20020101");
  Area()->Commit();
  Area()->Unlock();
  window_->FilterOnUserID = "ADAMS   ";
  window_->DBOccasiongotop();
  EXPECT_EQ(Area()->RecNo(), 3u);
  // Stepping back from the first record in index order moves nothing and returns 0, both with the
  // filter and, below, without it.
  EXPECT_EQ(window_->DBOccasionSkipper(-1), 0);
  EXPECT_EQ(Area()->RecNo(), 3u);
  window_->FilterOnUserID = "";
  window_->DBOccasiongotop();
  EXPECT_EQ(window_->DBOccasionSkipper(-1), 0);
}

TEST_F(Occasions, TodaysBirthdayIsAnnouncedToday) {
  StartAs();
  AddThroughDialog("032660", "Mother");
  // 26 March is still ahead of the clock's 9:50 that day, so today is its own check date.
  EXPECT_EQ(Get(1).chkdate, "20010326");
  // ScanOccasion returns true when it announced something.
  EXPECT_TRUE(window_->ScanOccasion(false));
  const auto& log = messages_.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, rt::ScriptedMessages::Entry::kTone);
  // A 400 Hz tone comes before the announcement.
  EXPECT_EQ(log[0].hz, 400);
  EXPECT_EQ(log[1].title, "There is a BIRTHDAY TODAY!!!");
  // The name is padded to 35, then comes the age, 2001 - 1960 = 41. Each line ends with a carriage
  // return.
  EXPECT_EQ(log[1].text, QString("Mother").leftJustified(35) + kCr + "will be 41 years old!" + kCr +
                             "Do you wish to send a special gift?");
  EXPECT_EQ(log[1].icon, rt::QuestionIcon::kInformation);
  EXPECT_EQ(log[2].title, kContinueTitle);
  EXPECT_EQ(log[2].text, kContinueText);
  EXPECT_EQ(log[2].icon, rt::QuestionIcon::kQuestion);
}

TEST_F(Occasions, TheStartUpScanAnnouncesWhatIsDueBeforeTheWindowIsUsed) {
  {
    // A session of its own, closed at the end of the block, writes the occasion before the program
    // starts.
    table::Session before;
    ASSERT_TRUE(tables::OpenOccasion(before).ok());
    Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}}, before.Area("OCCASION"));
  }
  WriteMachineFile(kSettingsFile, R"({"cUserID": "OFFICE1"})");
  window_ = Start();
  ASSERT_NE(window_, nullptr);
  // The start-up scan has already run inside Start.
  EXPECT_EQ(Announced(), QStringList{"There is a BIRTHDAY TODAY!!!"});
  EXPECT_TRUE(Get(1).stop);  // unanswered questions count as No
}

TEST_F(Occasions, YesterdaysBirthdayMovesToNextYearUnannounced) {
  StartAs();
  AddThroughDialog("032560", "Father");
  // 25 March has passed, so the check date is next year's and neither scan announces it.
  EXPECT_EQ(Get(1).chkdate, "20020325");
  EXPECT_FALSE(window_->ScanOccasion(false));
  EXPECT_FALSE(window_->ScanOccasion(true));
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(Occasions, APassedOccurrenceIsRolledOnWithoutAnnouncement) {
  StartAs();
  // A check date six days past, with 2 of 7 notice days left.
  const uint32_t recno = Put({"OFFICE1", {1960, 3, 20}, {2001, 3, 20}, 7, 2});
  EXPECT_FALSE(window_->ScanOccasion(false));
  EXPECT_TRUE(messages_.log().empty());
  const Row r = Get(recno);
  // Rolled on to next year and rearmed: notice back to 7, stop clear.
  EXPECT_EQ(r.chkdate, "20020320");
  EXPECT_EQ(r.next, 7);
  EXPECT_FALSE(r.stop);
}

TEST_F(Occasions, AnnouncementsNameTheTypeTheDaysAndTheYears) {
  StartAs();
  // The day count is padded to two places. Ages and counts come from the check date's year: 2001 -
  // 1970 = 31, 2001 - 1995 = 6 (shown " 6"), 2001 - 1900 = 101, 2001 - 2001 = 0th, 2001 - 1976 =
  // 25th, 2001 - 1998 = 3rd, and 2002 - 1960 = 42 for the January check date seen from December.
  // Types A and O word both title and text differently from B.
  const struct {
    QDate today;
    Occ occ;
    const char* title;
    QString text;
  } cases[] = {
      {kToday,
       {"OFFICE1", {1970, 3, 31}, {2001, 3, 31}},
       "There is a BIRTHDAY in  5 days!!!",
       QString("Mother").leftJustified(35) + kCr + "will be 31 years old!" + kCr +
           "Do you wish to send a special gift?"},
      {kToday,
       {"OFFICE1", {1995, 3, 31}, {2001, 3, 31}},
       "There is a BIRTHDAY in  5 days!!!",
       QString("Mother").leftJustified(35) + kCr + "will be  6 years old!" + kCr +
           "Do you wish to send a special gift?"},
      {kToday,
       {"OFFICE1", {1900, 3, 28}, {2001, 3, 28}},
       "There is a BIRTHDAY in  2 days!!!",
       QString("Mother").leftJustified(35) + kCr + "will be 101 years old!" + kCr +
           "Do you wish to send a special gift?"},
      {kToday,
       {"OFFICE1", {2001, 4, 1}, {2001, 4, 1}, 10, 10, "A", false, "Wedding"},
       "There is an ANNIVERSARY in  6 days!!!",
       QString("This will be the 0th anniversary of") + kCr + QString("Wedding").leftJustified(35) +
           kCr + "Do you wish to send a special gift?"},
      {kToday,
       {"OFFICE1", {1976, 3, 26}, {2001, 3, 26}, 5, 5, "A", false, "Wedding"},
       "There is an ANNIVERSARY TODAY!!!",
       QString("This will be the 25th anniversary of") + kCr +
           QString("Wedding").leftJustified(35) + kCr + "Do you wish to send a special gift?"},
      {kToday,
       {"OFFICE1", {1998, 3, 28}, {2001, 3, 28}, 5, 5, "O", false, "Shop opened"},
       "There is an OCCASION in  2 days!!!",
       QString("This will be the 3rd occurrence of") + kCr +
           QString("Shop opened").leftJustified(35) + kCr + "Do you wish a special gift?"},
      // Announced in December for January: the age it will be then.
      {{2001, 12, 28},
       {"OFFICE1", {1960, 1, 2}, {2002, 1, 2}, 10, 10},
       "There is a BIRTHDAY in  5 days!!!",
       QString("Mother").leftJustified(35) + kCr + "will be 42 years old!" + kCr +
           "Do you wish to send a special gift?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    At(c.today);
    const uint32_t recno = Put(c.occ);
    // Cleared after Put and before the scan, so only this case's questions are compared.
    messages_.Clear();
    EXPECT_TRUE(window_->ScanOccasion(false));
    const std::vector<QString> texts = messages_.QuestionTexts();
    // Two questions: the announcement and the continue question.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Announced(), QStringList{c.title});
    EXPECT_EQ(texts[0], c.text);
    // Freed so the next case's scan sees only its own occasion.
    Blank(recno);
  }
}

TEST_F(Occasions, YesOpensTheGiftShortcutOfTheType) {
  StartAs();
  // Empty shortcut files in the work folder, one per type.
  for (const char* name : {"MTOA.url", "MTOB.url", "MTOO.url"}) {
    QFile file(work_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const struct {
    const char* type;
    bool yes;
    const char* opened;
  } cases[] = {{"A", true, "MTOA.url"},
               {"B", true, "MTOB.url"},
               {"O", true, "MTOO.url"},
               {"B", false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const uint32_t recno = Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}, 5, 5, c.type});
    // Queues the answer to the announcement, the first question the scan asks.
    messages_.AnswerNext(c.yes);
    const size_t before = desktop_.opened().size();
    window_->ScanOccasion(true);
    if (c.opened) {
      ASSERT_EQ(desktop_.opened().size(), before + 1);
      // Yes opens the shortcut named after the type, so type "B" opens MTOB.url, by absolute path
      // in the current folder.
      EXPECT_EQ(desktop_.opened().back(), QDir::current().absoluteFilePath(c.opened));
    } else {
      EXPECT_EQ(desktop_.opened().size(), before);
    }
    Blank(recno);
  }
  // No case reported a missing shortcut.
  EXPECT_TRUE(messages_.MessageTexts().empty());
}

TEST_F(Occasions, AMissingGiftShortcutIsReported) {
  StartAs();
  // No MTOB.url exists in this test.
  Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}});
  messages_.AnswerNext(true);
  window_->ScanOccasion(false);
  EXPECT_TRUE(desktop_.opened().empty());
  ASSERT_EQ(messages_.MessageTexts().size(), 1u);
  // The message names the missing file.
  EXPECT_TRUE(messages_.MessageTexts()[0].contains("MTOB.url"));
}

TEST_F(Occasions, YesToContinueOnTheDayDefersToTomorrowThenRollsOn) {
  StartAs();
  const uint32_t recno = Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}, 5, 5});
  messages_.AnswerNext(false);  // no gift
  messages_.AnswerNext(true);   // continue tomorrow
  EXPECT_TRUE(window_->ScanOccasion(false));
  Row r = Get(recno);
  // Deferred: the notice count is -1, the stop flag is clear and the check date is unchanged.
  EXPECT_EQ(r.next, -1);
  EXPECT_FALSE(r.stop);
  EXPECT_EQ(r.chkdate, "20010326");
  messages_.Clear();
  EXPECT_FALSE(window_->ScanOccasion(false));  // the start-up scan waits for tomorrow
  At(kToday.addDays(1));
  // The next day the occasion is rolled on silently: check date 2002, notice back to 5.
  EXPECT_FALSE(window_->ScanOccasion(false));
  EXPECT_TRUE(messages_.log().empty());
  r = Get(recno);
  EXPECT_EQ(r.chkdate, "20020326");
  EXPECT_EQ(r.next, 5);
}

TEST_F(Occasions, NoSilencesTheStartUpScanAndScanOccasionsRollsItOn) {
  StartAs();
  const uint32_t recno = Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}, 5, 5});
  messages_.AnswerNext(false);
  messages_.AnswerNext(false);
  EXPECT_TRUE(window_->ScanOccasion(false));
  Row r = Get(recno);
  // Declining both questions puts the check date back to the original date, 26 March 1960, and
  // sets the stop flag.
  EXPECT_EQ(r.chkdate, "19600326");
  EXPECT_EQ(r.next, 5);
  EXPECT_TRUE(r.stop);
  messages_.Clear();
  EXPECT_FALSE(window_->ScanOccasion(false));
  EXPECT_TRUE(messages_.log().empty());
  Click(window_, "Scan Occasions");  // rolls it on, unannounced
  EXPECT_TRUE(messages_.log().empty());
  r = Get(recno);
  EXPECT_EQ(r.chkdate, "20010326");
  EXPECT_FALSE(r.stop);
  Click(window_, "Scan Occasions");  // the normal rules again
  EXPECT_EQ(Announced(), QStringList{"There is a BIRTHDAY TODAY!!!"});
}

// Each rewritten check date moves its occasion in the index order the scan
// walks; still every occasion is met exactly once.
TEST_F(Occasions, TheScanMeetsEveryOccasionOnceWhileItRewritesTheOrder) {
  StartAs();
  // Declined long ago: both move from the front to this year's place.
  const uint32_t x = Put({"OFFICE1", {1960, 3, 26}, {1960, 3, 26}, 5, 5, "B", true});
  const uint32_t y = Put({"OFFICE1", {1965, 3, 26}, {1965, 3, 26}, 5, 5, "B", true});
  // Stopped occasions are rolled on without an announcement, so the scan returns false.
  EXPECT_FALSE(window_->ScanOccasion(true));
  EXPECT_EQ(Get(x).chkdate, "20010326");
  EXPECT_EQ(Get(y).chkdate, "20010326");
  EXPECT_FALSE(Get(y).stop);
  Blank(x);
  Blank(y);

  // Declined now (every answer No): each moves to the front of the order,
  // and stays declined.
  const uint32_t today = Put({"OFFICE1", {1965, 3, 26}, {2001, 3, 26}, 5, 5, "A"});
  const uint32_t tomorrow = Put({"OFFICE1", {1960, 3, 27}, {2001, 3, 27}, 5, 5, "B"});
  // Both are announced, tomorrow's with 1 day left of 5. Both are declined by the unanswered
  // questions.
  EXPECT_TRUE(window_->ScanOccasion(true));
  EXPECT_EQ(Announced(),
            QStringList({"There is an ANNIVERSARY TODAY!!!", "There is a BIRTHDAY in  1 days!!!"}));
  EXPECT_TRUE(Get(today).stop);
  // Declining moves the check date back to the original date, which sorts before this year's.
  EXPECT_EQ(Get(today).chkdate, "19650326");
  EXPECT_TRUE(Get(tomorrow).stop);
  EXPECT_EQ(Get(tomorrow).chkdate, "19600327");
}

TEST_F(Occasions, FilteredScansAnnounceOnlyTheUsersOccasions) {
  StartAs();
  Put({"OFFICE2", {1960, 3, 26}, {2001, 3, 26}, 5, 5, "A"});
  Put({"", {}, {}, 0, 0, " "});  // a free slot
  Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}, 5, 5, "B"});
  messages_.AnswerNext(false);
  messages_.AnswerNext(true);
  // This first scan leaves out OFFICE2's anniversary and the free slot, so only OFFICE1's birthday
  // is announced.
  EXPECT_TRUE(window_->ScanOccasion(true));
  EXPECT_EQ(Announced(), QStringList{"There is a BIRTHDAY TODAY!!!"});
  messages_.Clear();
  window_->FilterOnUserID = "";
  // With the filter cleared, this scan announces the deferred birthday again, along with OFFICE2's
  // anniversary.
  EXPECT_TRUE(window_->ScanOccasion(true));
  EXPECT_EQ(Announced(),
            QStringList({"There is a BIRTHDAY TODAY!!!", "There is an ANNIVERSARY TODAY!!!"}));
}

// Answers each question by first pressing "Scan Occasions" again.
class NestingMessages : public rt::ScriptedMessages {
 public:
  // Each question first runs another scan from inside the running one and records its result, then
  // answers as scripted.
  explicit NestingMessages(SCHEDULE* window) : window_(window) {}
  bool Ask(QWidget* parent, const QString& title, const QString& text, rt::QuestionIcon icon,
           bool default_yes) override {
    nested_results.push_back(window_->ScanOccasion(true));
    return ScriptedMessages::Ask(parent, title, text, icon, default_yes);
  }
  std::vector<bool> nested_results;

 private:
  SCHEDULE* window_;
};

TEST_F(Occasions, AScanAskedForWhileOneRunsReturnsAtOnce) {
  StartAs();
  Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}});
  NestingMessages nesting(window_);
  EXPECT_TRUE(window_->ScanOccasion(false));
  // Both nested scans return false at once, so the running scan never starts a second one inside
  // itself.
  EXPECT_EQ(nesting.nested_results, std::vector<bool>({false, false}));
  EXPECT_EQ(nesting.QuestionTexts().size(), 2u);
  rt::Messages::Install(&messages_);  // before `nesting` goes and uninstalls itself
}

TEST_F(Occasions, AScanPutsTheSelectedAreaAndRecordBack) {
  StartAs();
  // On an empty table a scan finds nothing and returns false.
  EXPECT_FALSE(window_->ScanOccasion(true));  // an empty table
  const uint32_t recno = Put({"OFFICE1", {1960, 3, 20}, {2001, 3, 20}});
  Put({"OFFICE1", {1960, 3, 26}, {2001, 3, 26}});
  ASSERT_TRUE(Area()->GoTo(recno).ok());
  // HOLIDAYS is selected and OCCASION stands on the passed occasion, so the checks after the scan
  // show both were put back.
  tables::MainSession().Select("HOLIDAYS");
  EXPECT_TRUE(window_->ScanOccasion(false));
  EXPECT_EQ(tables::MainSession().SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(Area()->RecNo(), recno);
}

}  // namespace
