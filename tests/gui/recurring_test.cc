// Recurring series: the dialog, the six rules, the end date checks, the
// conflict question on generated dates and deleting a series.
#include <QGroupBox>
#include <QRadioButton>

#include "day_view_fixture.h"

namespace {

// A day-view fixture that opens the recurring dialog of an appointment through its month and day
// windows, drives the dialog, and reads the stored series back as "MM-DD" dates.
class Recurring : public DayViewTest {
 protected:
  static inline const QDate kTuesday{2001, 12, 4};

  // Opens the recurring dialog of the appointment on `row` of the day
  // window of `date`.
  QWidget* OpenRecurring(const QDate& date, int row = 0) {
    // The calendar and day window are kept in calendar_ and day_ so tests can close the day window
    // or inspect the month cells later. The row is chosen before Recurring is pressed so the
    // dialog belongs to that appointment.
    calendar_ = Calendar(date);
    day_ = OpenDay(calendar_, date.day());
    Choose(day_, row);
    Press(day_, "Recurring");
    return OnlyWindow("Recurring Appointment for: ");
  }

  // Sorting by y gives the top-to-bottom order, which the choice numbers 1 to 6 follow. The order
  // findChildren returns is not relied on.
  static std::vector<QRadioButton*> ChoiceButtons(QWidget* dialog) {
    auto buttons = dialog->findChildren<QRadioButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QRadioButton* a, QRadioButton* b) { return a->y() < b->y(); });
    return std::vector<QRadioButton*>(buttons.begin(), buttons.end());
  }

  // Picks choice `choice` (1 to 6), types the end date and presses `button`.
  void Run(QWidget* dialog, int choice, const char* end_date, const char* button = "Create") {
    // at() throws when `choice` exceeds the buttons shown, for example 6 on a Saturday, which
    // offers only five choices.
    QTest::mouseClick(ChoiceButtons(dialog).at(choice - 1), Qt::LeftButton);
    Type(Field(dialog, "End Date"), end_date);
    Press(dialog, button);
    // Deferred deletes are flushed so that a dialog closed by the button is really gone before
    // tests look for its window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The dates holding an appointment of `user` at `time`, as "MM-DD".
  static std::vector<std::string> Dates(const std::string& user, const std::string& time) {
    std::vector<std::string> dates;
    for (const Stored& r : Records()) {
      if (r.user == user && r.time == time)
        dates.push_back(r.date.substr(4, 2) + "-" + r.date.substr(6));
    }
    // The sort is by string, so a series crossing a year end lists "01-01" before "12-30", as the
    // every-day case expects.
    std::sort(dates.begin(), dates.end());
    return dates;
  }

  CALENDAR* calendar_ = nullptr;
  QWidget* day_ = nullptr;
};

// Each case checks the dialog's title (the user padded), size, group title, choices in screen
// order, first choice checked and the End Date field holding the appointment's own date with
// focus. A Saturday gets no week-day choice, so five buttons appear. The double space in "Every
// week day" is expected exactly as shown.
TEST_F(Recurring, DialogOffersTheChoicesOfTheAppointmentsDate) {
  const struct {
    QDate date;
    QStringList choices;
  } cases[] = {
      {kTuesday,
       {"Every Tuesday", "Every other Tuesday", "Every 4th of the month", "Every day",
        "Every 1st Tuesday", "Every  week day"}},
      {{2001, 12, 22},  // a Saturday: no week days
       {"Every Saturday", "Every other Saturday", "Every 22nd of the month", "Every day",
        "Every 4th Saturday"}},
  };
  for (const auto& c : cases) {
    Put({"AL", c.date, "09:00", "10:00", "Standup", "Note"});
    QWidget* dialog = OpenRecurring(c.date);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Recurring Appointment for: AL      ");
    EXPECT_EQ(dialog->size(), QSize(275, 265));
    EXPECT_EQ(dialog->findChild<QGroupBox*>()->title(), "Type Recurring");
    QStringList shown;
    for (QRadioButton* button : ChoiceButtons(dialog)) shown << button->text();
    EXPECT_EQ(shown, c.choices);
    EXPECT_TRUE(ChoiceButtons(dialog)[0]->isChecked());
    EXPECT_EQ(Field(dialog, "End Date")->text(), rt::DateToText(c.date));
    EXPECT_EQ(dialog->focusWidget(), Field(dialog, "End Date"));
    dialog->close();
    // Closing the day window lets the next case open a fresh one for its own date.
    Press(day_, "Close");
  }
}

// One series to create: the rule number to pick, the end date as typed, the expected sorted
// "MM-DD" dates and the message-box texts in order.
struct SeriesCase {
  const char* name;
  QDate from;
  int choice;
  const char* end_date;
  std::vector<std::string> dates;  // of the whole series, the selected one included
  std::vector<QString> messages;
};

TEST_F(Recurring, EachRuleCreatesItsDatesUpToTheEndDate) {
  // From 2001-05-29 to 08/31/01 the 5th-Tuesday rule finds none in June or August, so it reports
  // each month and keeps only May 29 and July 31. The day-of-month rule from Jan 31 falls back to
  // the last day of shorter months (Feb 28, Apr 30), and with an end date of 02/27/01 it creates
  // nothing past Jan 31.
  const SeriesCase cases[] = {
      {"weekly", kTuesday, 1, "121801", {"12-04", "12-11", "12-18"}, {}},
      {"every other", {2001, 3, 1}, 2, "033101", {"03-01", "03-15", "03-29"}, {}},
      {"day of month", {2001, 10, 15}, 3, "011502", {"01-15", "10-15", "11-15", "12-15"}, {}},
      {"every day", {2001, 12, 30}, 4, "010202", {"01-01", "01-02", "12-30", "12-31"}, {}},
      {"week days from a Friday",
       {2001, 11, 30},
       6,
       "120501",
       {"11-30", "12-03", "12-04", "12-05"},
       {}},
      {"5th Tuesday",
       {2001, 5, 29},
       5,
       "083101",
       {"05-29", "07-31"},
       {"There is no 5th Tuesday in June", "There is no 5th Tuesday in August"}},
      {"month end: last day of shorter months",
       {2001, 1, 31},
       3,
       "043001",
       {"01-31", "02-28", "03-31", "04-30"},
       {}},
      {"month end before the next month's", {2001, 1, 31}, 3, "022701", {"01-31"}, {}},
  };
  for (const SeriesCase& c : cases) {
    Put({"AL", c.from, "09:00", "10:00", "Standup", "Only here"});
    QWidget* dialog = OpenRecurring(c.from);
    ASSERT_NE(dialog, nullptr) << c.name;
    // Cleared after opening, so only messages raised by creating the series are compared.
    messages_.Clear();
    Run(dialog, c.choice, c.end_date);
    EXPECT_TRUE(Windows("Recurring Appointment for: ").empty()) << c.name;
    EXPECT_EQ(Dates("AL", "09:00"), c.dates) << c.name;
    EXPECT_EQ(messages_.MessageTexts(), c.messages) << c.name;
    for (const Stored& r : Records()) {
      // Free slots (empty user) and the record the series started from are skipped. Every
      // generated record copies the end time and brief but leaves the note empty.
      if (r.user.empty() || r.date == rt::DateToKey(c.from).toStdString()) continue;
      EXPECT_EQ(r.end + " " + r.brief + "|" + r.note, "10:00 Standup|") << c.name;
    }
    Press(day_, "Close");
    FreeAll();
  }
}

// One dialog is reused across all cases. Every refused end date leaves it visible, and afterwards
// only the selected appointment is stored. An end date equal to the start date, 12/04/01, is
// refused like an earlier one.
TEST_F(Recurring, RefusedEndDatesKeepTheDialogOpen) {
  const struct {
    const char* end_date;
    std::vector<QString> messages;
  } cases[] = {
      {"120401", {" Start date greater then End date."}},
      {"120101", {" Start date greater then End date."}},
      {"134501",
       {"Bad date format! Month MM/DD/YY", "Bad date format! Day MM/DD/YY",
        "Bad date format! Unable to parse.", "Bad End Date!"}},
      {"",
       {"Bad date format! Month MM/DD/YY", "Bad date format! Day MM/DD/YY",
        "Bad date format! Missing Delimiter.", "Bad date format! Missing Delimiter.",
        "Bad End Date!"}},
  };
  Put({"AL", kTuesday, "09:00", "10:00", "Standup", ""});
  QWidget* dialog = OpenRecurring(kTuesday);
  ASSERT_NE(dialog, nullptr);
  for (const auto& c : cases) {
    messages_.Clear();
    Run(dialog, 1, c.end_date);
    EXPECT_EQ(messages_.MessageTexts(), c.messages) << c.end_date;
    EXPECT_TRUE(dialog->isVisible()) << c.end_date;
  }
  EXPECT_EQ(Records().size(), 1u);
}

// CheckDate reports every fault it finds instead of stopping at the first. An empty text gives
// four messages, and "02/30/01" passes the month and day checks but cannot be parsed.
TEST_F(Recurring, CheckDateShowsEveryFault) {
  const struct {
    const char* text;
    bool valid;
    std::vector<QString> messages;
  } cases[] = {
      {"12/18/01", true, {}},
      {"13/05/01", false, {"Bad date format! Month MM/DD/YY", "Bad date format! Unable to parse."}},
      {"12-18-01",
       false,
       {"Bad date format! Missing Delimiter.", "Bad date format! Missing Delimiter."}},
      {"12/18-01", false, {"Bad date format! Missing Delimiter."}},
      {"",
       false,
       {"Bad date format! Month MM/DD/YY", "Bad date format! Day MM/DD/YY",
        "Bad date format! Missing Delimiter.", "Bad date format! Missing Delimiter."}},
      {"02/30/01", false, {"Bad date format! Unable to parse."}},
  };
  CALENDAR* calendar = Calendar();
  for (const auto& c : cases) {
    messages_.Clear();
    EXPECT_EQ(calendar->CheckDate(c.text), c.valid) << c.text;
    EXPECT_EQ(messages_.MessageTexts(), c.messages) << c.text;
  }
}

// The hook's first answer, nullopt, refuses the series without any message and keeps the dialog
// open. The second answer returns the user, and the series is created. Both calls get the user
// padded to eight characters, the shown date and the calendar.
TEST_F(Recurring, AHookThatAnswersNothingRefusesTheSeries) {
  Put({"AL", kTuesday, "09:00", "10:00", "Standup", ""});
  QWidget* dialog = OpenRecurring(kTuesday);
  ASSERT_NE(dialog, nullptr);
  std::vector<QString> asked;
  calendar_->CheckRecurCodeBlock = [&](const QString& user, const QDate& shown,
                                       CALENDAR* cal) -> std::optional<QString> {
    asked.push_back(user + "|" + shown.toString(Qt::ISODate) + (cal == calendar_ ? "|cal" : ""));
    if (asked.size() == 1) return std::nullopt;
    return user;
  };
  Run(dialog, 1, "121801");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Dates("AL", "09:00"), std::vector<std::string>{"12-04"});
  Run(dialog, 1, "121801");
  EXPECT_EQ(Dates("AL", "09:00"), (std::vector<std::string>{"12-04", "12-11", "12-18"}));
  EXPECT_EQ(asked, std::vector<QString>(2, "AL      |2001-12-04|cal"));
  EXPECT_TRUE(messages_.log().empty());
}

// AL's 09:30-11:00 appointment on 12/11 overlaps the new 09:00-10:00 one, so the question is asked
// for that date only. BOB's 12/18 appointment raises no question because it belongs to another
// user. Answering no drops 12-11 and keeps the later dates.
TEST_F(Recurring, DecliningAConflictSkipsOnlyThatDate) {
  Put({"AL", kTuesday, "09:00", "10:00", "Standup", ""});
  Put({"AL", {2001, 12, 11}, "09:30", "11:00", "Dentist", ""});
  Put({"BOB", {2001, 12, 18}, "09:00", "10:00", "Not his", ""});
  QWidget* dialog = OpenRecurring(kTuesday);
  ASSERT_NE(dialog, nullptr);
  messages_.Clear();
  messages_.AnswerNext(false);
  Run(dialog, 1, "122501");
  ASSERT_EQ(messages_.QuestionTexts(),
            std::vector<QString>{
                "This appointment creates a conflict on 12/11/01\rDo you wish to add it anyway?"});
  EXPECT_EQ(Dates("AL", "09:00"), (std::vector<std::string>{"12-04", "12-18", "12-25"}));
}

// Deleting matches AL's 09:00 appointments on the series' dates up to the end date, whatever their
// end time or brief, so the hand-made 09:15 one goes too. A different time, a different user and
// dates after the end stay.
TEST_F(Recurring, DeletingASeriesRemovesTheMatchingAppointments) {
  Put({"AL", {2001, 12, 11}, "09:00", "09:15", "Made by hand", ""});
  Put({"AL", {2001, 12, 11}, "10:00", "11:00", "Other time", ""});
  Put({"BOB", {2001, 12, 18}, "09:00", "10:00", "Other user", ""});
  Put({"AL", {2001, 12, 18}, "09:00", "10:00", "Series", ""});
  Put({"AL", {2001, 12, 25}, "09:00", "10:00", "After the end", ""});
  Put({"AL", kTuesday, "09:00", "10:00", "Selected", ""});
  QWidget* dialog = OpenRecurring(kTuesday);
  ASSERT_NE(dialog, nullptr);
  Run(dialog, 1, "121801", "Delete");
  EXPECT_TRUE(Windows("Recurring Appointment for: ").empty());
  std::vector<std::string> left;
  for (const Stored& r : Records()) {
    if (!r.user.empty()) left.push_back(r.user + " " + r.brief);
  }
  EXPECT_EQ(left,
            (std::vector<std::string>{"AL Other time", "BOB Other user", "AL After the end"}));
  // Six records still exist because deleted ones become free slots, not removed rows.
  EXPECT_EQ(Records().size(), 6u);  // deleted records become free slots
  EXPECT_EQ(BrowseOf(day_)->RowCount(), 0);
  // The day-4 cell shows only its padded day number once the selected appointment is gone.
  EXPECT_EQ(CellOf(calendar_, 4)->text(), "   4");
}

}  // namespace
