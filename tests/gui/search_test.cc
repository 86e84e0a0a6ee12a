// The appointment search: the "Search for String" dialog, its three match
// rules, the results windows and the edit dialog of a found appointment.
#include <QListWidget>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTimer>

#include "gui/schedule/appt_search.h"
#include "gui/schedule/apptselection.h"
#include "runtime/ui/geometry.h"
#include "tools_fixture.h"

namespace {

// Drives the search through the main window's Search button and the dialog's own controls, then
// reads the results windows by object name.
class Search : public ToolsTest {
 protected:
  QWidget* OpenSearch() {
    Press(main_, "Search");
    return OnlyNamed("SearchDialog");
  }

  // Types `text` (puts it, when it is not ASCII), chooses the part to
  // search in and presses "Search".
  static void Find(QWidget* dialog, const QString& text, const char* part = "User ID") {
    QLineEdit* field = Field(dialog, "Search String");
    bool ascii = true;
    // One character at or above 128 sends the whole text through setText instead of key clicks.
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) {
      Type(field, text);
    } else {
      field->setText(text);
    }
    // The radio buttons are found by an object name that equals the part's caption.
    dialog->findChild<QRadioButton*>(part)->click();
    Press(dialog, "Search");
  }

  static std::vector<APPTSELECTION*> Results() {
    std::vector<APPTSELECTION*> found;
    // Every widget named APPTSELECTION is taken to be a results window. The count of this list is
    // how tests check how many searches opened windows.
    for (QWidget* w : Named("APPTSELECTION")) found.push_back(static_cast<APPTSELECTION*>(w));
    return found;
  }

  static std::vector<std::string> Entries(APPTSELECTION* results) {
    std::vector<std::string> entries;
    for (int i = 0; i < results->listBox->count(); ++i)
      entries.push_back(results->listBox->item(i)->text().toStdString());
    return entries;
  }

  // The user IDs of the entries of the only results window.
  static std::vector<std::string> FoundUsers() {
    const std::vector<APPTSELECTION*> results = Results();
    EXPECT_EQ(results.size(), 1u);
    std::vector<std::string> users;
    if (results.size() != 1) return users;
    for (const std::string& entry : Entries(results[0])) users.push_back(entry.substr(0, 8));
    return users;
  }

  // Chooses an entry with the keyboard, as a user would.
  static void ChooseEntry(APPTSELECTION* results, int row) {
    results->listBox->setCurrentRow(row);
    // Return on the current row runs that entry's action, the way a user picks a found
    // appointment.
    QTest::keyClick(results->listBox, Qt::Key_Return);
  }

  void CloseResults() {
    for (APPTSELECTION* r : Results()) r->close();
    // Lets the closes finish, so the next case's search starts with no results window open.
    Settle();
  }
};

TEST_F(Search, UserIdMatchesTheTrimmedTextInCapitalsAsAPrefix) {
  Put({"SALES", kMarch12, "09:00", "10:00", "Forecast", ""});
  Put({"MARKET", kMarch12, "09:00", "10:00", "", ""});
  Put({"SALESMGR", kMarch12, "11:00", "12:00", "", ""});
  Put({"SAL", kMarch12, "09:00", "10:00", "", ""});
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  // Blanks are trimmed and the text capitalized to "SALES". This matches as a prefix, so SALES and
  // SALESMGR are found while SAL, being shorter, and MARKET are not. The window title keeps the
  // text as typed, blanks included.
  Find(dialog, " sales ");
  EXPECT_TRUE(messages_.log().empty());
  ASSERT_EQ(Results().size(), 1u);
  APPTSELECTION* results = Results()[0];
  EXPECT_EQ(results->windowTitle(), "Found Appointments for : sales ");
  // Each entry is the user ID padded to 8, the date, start and end, then the reason padded to 50.
  // An empty reason gives 50 blanks.
  EXPECT_EQ(Entries(results),
            (std::vector<std::string>{"SALES    03/12/01 09:00 10:00 " +
                                          QString("Forecast").leftJustified(50).toStdString(),
                                      "SALESMGR 03/12/01 11:00 12:00 " + std::string(50, ' ')}));
}

TEST_F(Search, DescriptionsAndNotesContainTheTextInCapitalsTakenLiterally) {
  Put({"AL", kMarch12, "09:00", "10:00", "Lunch with suppliers", "Bring O'Brien's file"});
  Put({"BOB", kMarch12, "09:00", "10:00", "LUNCH", "Costs $5 per head"});
  Put({"CAROL", kMarch12, "09:00", "10:00", "Brunch", "Costs 5 per head"});
  Put({"DAN", kMarch12, "09:00", "10:00", "Team lunch", "Room a.b"});
  const struct {
    const char* text;
    const char* part;
    std::vector<std::string> users;
  } cases[] = {
      {"lunch", "Description", {"AL      ", "BOB     ", "DAN     "}},
      {"o'brien's", "Note", {"AL      "}},
      {"$5", "Note", {"BOB     "}},
      {"A.B", "Note", {"DAN     "}},
      {"c", "User ID", {"CAROL   "}},
  };
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  for (const auto& c : cases) {
    Find(dialog, c.text, c.part);
    EXPECT_EQ(FoundUsers(), c.users) << c.text;
    CloseResults();
  }
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(Search, TextsThatFindNothingSayNoRecordsFound) {
  Put({"SALESMGR", kMarch12, "09:00", "10:00", "Sales review", "Figures"});
  Put({"SALES", kMarch12, "11:00", "12:00", "Gone", "Figures"});
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  // Record 2 is locked, marked deleted and unlocked. "gone" then has only a deleted record to
  // match.
  ASSERT_TRUE(appt->RLock(2));
  appt->GoTo(2);
  ASSERT_TRUE(appt->Delete().ok());  // a record marked deleted stays unseen
  appt->Unlock();
  const struct {
    const char* text;
    const char* part;
  } cases[] = {
      {"SALESMGR1", "User ID"}, {"Review.*", "Description"}, {"^Sales", "Description"},
      {"[F]", "Note"},          {"gone", "Description"},     {"Figures€", "Note"},
  };
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  for (const auto& c : cases) {
    messages_.Clear();
    Find(dialog, c.text, c.part);
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{"No records found!"}) << c.text;
  }
  EXPECT_TRUE(Results().empty());
}

TEST_F(Search, ABlankSearchStringIsRefused) {
  // The stored description is two blanks, so a blank search string would find it if it were let
  // through.
  Put({"AL", kMarch12, "09:00", "10:00", "  ", ""});
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  for (const char* text : {"", "   "}) {
    messages_.Clear();
    Find(dialog, text, "Description");
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{"Must have a Search String"});
  }
  EXPECT_TRUE(Results().empty());
}

TEST_F(Search, TheDialogOpensOnceAndEverySearchOpensItsOwnWindow) {
  Put({"AL", kMarch12, "09:00", "10:00", "", ""});
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  // A second press must not open a second dialog.
  Press(main_, "Search");
  EXPECT_EQ(Named("SearchDialog").size(), 1u);
  EXPECT_EQ(dialog->windowTitle(), "Search for String");
  Find(dialog, "al");
  // Two searches open two windows, even with texts that are the same in capitals.
  Find(dialog, "AL");
  EXPECT_EQ(Results().size(), 2u);
  EXPECT_EQ(dialog->focusWidget(), Field(dialog, "Search String"));

  // Closing the dialog takes every results window with it, after which the button opens a new
  // dialog.
  dialog->close();  // the close box; the results windows go with it
  Settle();
  EXPECT_TRUE(Results().empty());
  EXPECT_NE(OpenSearch(), nullptr);
}

TEST_F(Search, EveryUsersAppointmentsAreFoundInTheCalendarsOrder) {
  Put({"BOB", kMarch12.addDays(1), "09:00", "10:00", "Plan", ""});
  Put({"AL", kMarch12.addDays(1), "08:00", "09:00", "Plan", ""});
  Put({"BOB", kMarch12, "09:00", "10:00", "Plan", ""});
  // The month view is filtered to one user, yet the search still finds every user's records.
  main_->FilterOnUserID = "AL";
  main_->PaintMonth(main_->CurrDate);
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  // The order left on the area is not the one the results use. They still come out by date and
  // then start time.
  tables::MainSession().Area("APPT")->SetOrder(2);  // as the day windows leave it
  Find(dialog, "plan", "Description");
  ASSERT_EQ(Results().size(), 1u);
  std::vector<std::string> found;
  // 23 characters cover the padded user ID, the date and the start time.
  for (const std::string& entry : Entries(Results()[0])) found.push_back(entry.substr(0, 23));
  EXPECT_EQ(found, (std::vector<std::string>{"BOB      03/12/01 09:00", "AL       03/13/01 08:00",
                                             "BOB      03/13/01 09:00"}));
}

TEST_F(Search, AnEditFromTheResultsIsSavedThroughTheDayViewsChecks) {
  Put({"AL", kMarch12, "09:00", "10:00", "Budget", "Figures"});
  const uint32_t bob = Put({"BOB", kMarch12.addDays(1), "09:00", "10:00", "Budget", "Plans"});
  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  Find(dialog, "budget", "Description");
  ASSERT_EQ(Results().size(), 1u);
  APPTSELECTION* results = Results()[0];
  const std::vector<std::string> entries = Entries(results);

  // Row 1 is the later, 13 March appointment, since the entries are in date order.
  ChooseEntry(results, 1);
  QWidget* edit = OnlyNamed("SearchEditDialog");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->windowTitle(), "Edit Appointment for: Tuesday 03/13/01");
  EXPECT_EQ(Field(edit, "User ID")->text(), "BOB");
  EXPECT_EQ(Field(edit, "Reason")->text(), "Budget");
  EXPECT_EQ(edit->findChild<QPlainTextEdit*>("Note")->toPlainText(), "Plans");
  Type(Field(edit, "Start Time"), "9");
  // The short forms "9" and "1130" are saved as 09:00 and 11:30.
  Type(Field(edit, "End Time"), "1130");
  Press(edit, "Save");
  Settle();
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_TRUE(Named("SearchEditDialog").empty());
  EXPECT_EQ(On(kMarch12.addDays(1)), std::vector<std::string>{"BOB 09:00-11:30 Budget"});
  // The results window keeps its entries as they were when found. The edit does not change them.
  EXPECT_EQ(Entries(results), entries);

  ChooseEntry(results, 1);
  edit = OnlyNamed("SearchEditDialog");
  ASSERT_NE(edit, nullptr);
  // A start of 12:00 after the saved end of 11:30 is refused with the day view's message. The
  // dialog still closes and the record keeps its earlier times and note.
  Type(Field(edit, "Start Time"), "1200");
  Press(edit, "Save");
  Settle();
  EXPECT_EQ(messages_.MessageTexts(),
            std::vector<QString>{" Start date greater then End date. Add Aborted!"});
  EXPECT_TRUE(Named("SearchEditDialog").empty());
  EXPECT_EQ(On(kMarch12.addDays(1)), std::vector<std::string>{"BOB 09:00-11:30 Budget"});
  EXPECT_EQ(Records()[bob - 1].note, "Plans");
}

TEST_F(Search, ALongSearchReportsItsProgressAndLetsTimersRun) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  // Enough records for two progress steps, with the only match in the last record.
  constexpr uint32_t kCount = 9000;
  for (uint32_t i = 1; i <= kCount; ++i) {
    ASSERT_TRUE(appt->Append().ok());
    appt->PutText("USERID", i == kCount ? "LAST" : "AL");
    appt->PutDate("DATE", "20010312");
  }
  appt->Unlock();
  std::vector<std::pair<uint32_t, uint32_t>> steps;
  std::vector<appt_search::Find> finds;
  ASSERT_TRUE(appt_search::FindAppointments(
                  appt->table_path(), appt_search::Part::kUserId, "last", 2,
                  [&](uint32_t examined, uint32_t total) { steps.emplace_back(examined, total); },
                  &finds)
                  .ok());
  // Progress is reported after every 4096 records examined. For 9000 records that gives 4096 and
  // 8192, with no call at the end.
  EXPECT_EQ(steps, (std::vector<std::pair<uint32_t, uint32_t>>{{4096, kCount}, {8192, kCount}}));
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_EQ(finds[0].recno, kCount);

  QWidget* dialog = OpenSearch();
  ASSERT_NE(dialog, nullptr);
  Type(Field(dialog, "Search String"), "last");
  bool ran_during_search = false;
  // A zero-delay timer can only fire if events are processed while the search runs. When it does,
  // it records whether a progress dialog is open at that moment.
  QTimer::singleShot(0, dialog,
                     [&] { ran_during_search = dialog->findChild<QProgressDialog*>() != nullptr; });
  Press(dialog, "Search");
  EXPECT_TRUE(ran_during_search);
  EXPECT_EQ(FoundUsers(), std::vector<std::string>{"LAST    "});
}

TEST_F(Search, ResultsWindowsRunTheActionOfTheChosenEntryOnly) {
  APPTSELECTION results(main_);
  std::vector<int> ran;
  results.addItem("first", [&](int index) { ran.push_back(index); });
  results.addItem("no action", nullptr);
  results.addItem("second", [&](int index) { ran.push_back(index); });
  results.create();
  // An item added with no action is not listed, so the list holds two rows.
  EXPECT_EQ(results.listBox->count(), 2);
  // With no row chosen, nothing runs.
  results.itemSelected();  // nothing chosen yet
  ChooseEntry(&results, 1);
  // The action gets the item's position among all three added, 2, not its list row, 1.
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_EQ(results.windowTitle(), "Found Appointments");
  EXPECT_EQ(rt::Position(&results), QPoint(76, 162));
  EXPECT_EQ(results.size(), QSize(347, 360));
}

}  // namespace
