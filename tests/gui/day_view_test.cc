// Day windows: opening them from the month view, the browse of the day, the
// entry dialog with SaveDay's checks, conflicts, edit, delete and note.
#include <QClipboard>
#include <QHeaderView>

#include "day_view_fixture.h"
#include "runtime/ui/geometry.h"

namespace {

using DayView = DayViewTest;

// Fifteen blanks. The day window's title ends with the holiday name padded to 15 characters, as
// "St Patrick" plus five blanks shows below, so a day without a holiday ends in this.
const QString kNoHoliday(15, ' ');

// One expected month-cell caption. A day with an appointment is framed "<12>", today "(12)", both
// "|12|", and otherwise the number is right-aligned in four characters.
struct CaptionCase {
  QDate today;
  bool has_appt;
  const char* caption;
};

TEST_F(DayView, EveryCellCaptionOpensTheDayItShows) {
  const CaptionCase cases[] = {
      {kToday, true, "<12>"},
      {kMarch12, true, "|12|"},
      {kMarch12, false, "(12)"},
      {kToday, false, "  12"},
  };
  for (const CaptionCase& c : cases) {
    // The clock is set before Calendar(), so day 12 counts as today exactly when c.today is
    // kMarch12.
    clock_.Set(QDateTime(c.today, QTime(9, 50)));
    CALENDAR* calendar = Calendar();
    const uint32_t recno = c.has_appt ? Put({"AL", kMarch12, "09:00", "10:00", "Budget", ""}) : 0;
    // The appointment is put after the calendar was made, so the month is repainted before the
    // caption is read.
    calendar->PaintMonth(calendar->CurrDate);
    ASSERT_EQ(CellOf(calendar, 12)->text(), c.caption);
    QWidget* day = OpenDay(calendar, 12);
    ASSERT_NE(day, nullptr) << c.caption;
    EXPECT_EQ(day->windowTitle(), "Monday 03/12/01 " + kNoHoliday);
    EXPECT_EQ(BrowseOf(day)->RowCount(), c.has_appt ? 1 : 0) << c.caption;
    // Close must both drop the date from DaysOpen and bring DayCount back to zero, or the next
    // case would find a stale entry.
    Press(day, "Close");
    EXPECT_TRUE(calendar->DaysOpen.empty());
    EXPECT_EQ(calendar->DayCount, 0);
    // Freeing the record makes it a free slot, so the next case starts with day 12 empty.
    if (c.has_appt) Free(recno);
  }
}

TEST_F(DayView, TitleShowsTheDateInTheCurrentFormatAndTheHoliday) {
  CALENDAR* calendar = Calendar();
  AddHoliday({2001, 3, 17}, "St Patrick");
  // The date format set here governs both the title's date and the browse's date column, as
  // "17.03.01" in both shows.
  rt::SetDateFormat("dd.mm.yy");
  QWidget* day = OpenDay(calendar, 17);
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->windowTitle(), "Saturday 17.03.01 St Patrick     ");
  EXPECT_EQ(day->size(), QSize(430, 250));
  rt::Browse* browse = BrowseOf(day);
  const QStringList headings = {"User ID", "Date", "Start", "End", "Reason"};
  ASSERT_EQ(browse->model()->columnCount(), headings.size());
  for (int c = 0; c < headings.size(); ++c) {
    EXPECT_EQ(browse->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
  }
  // The record is put while the window is open, and the window is closed and reopened before its
  // rows are counted.
  Put({"AL", {2001, 3, 17}, "09:00", "10:00", "Parade", ""});
  Press(day, "Close");
  day = OpenDay(calendar, 17);
  ASSERT_EQ(BrowseOf(day)->RowCount(), 1);
  EXPECT_EQ(BrowseOf(day)->Cell(0, 1), "17.03.01");
  EXPECT_EQ(BrowseOf(day)->Cell(0, 4).trimmed(), "Parade");
}

TEST_F(DayView, OneWindowPerDateAndCascadingPositions) {
  CALENDAR* calendar = Calendar();
  QWidget* first = OpenDay(calendar, 12);
  QWidget* second = OpenDay(calendar, 13);
  ASSERT_TRUE(first && second);
  // Each further day window cascades 20 pixels right and 20 up from the one before.
  EXPECT_EQ(rt::Position(second) - rt::Position(first), QPoint(20, -20));
  const QPoint at = rt::Position(calendar);
  // The first window sits one cascade step from the calendar's point (x - 100, y + height - 350).
  // With the calendar at (500, 300) and 400 high, that is (420, 330).
  EXPECT_EQ(rt::Position(first), QPoint(at.x() - 100 + 20, at.y() + calendar->height() - 350 - 20));

  // Asking again for an open date returns the same window and activates it. Neither DayCount nor
  // DaysOpen grows, and only one window carries that title.
  EXPECT_EQ(OpenDay(calendar, 12), first);
  EXPECT_TRUE(BecomesActive(first));
  EXPECT_EQ(calendar->DayCount, 2);
  EXPECT_EQ(calendar->DaysOpen.size(), 2u);
  EXPECT_EQ(Windows("Monday 03/12/01").size(), 1u);

  // Closing through the title bar goes through the same bookkeeping as Close, leaving only the
  // 13th in DaysOpen.
  first->close();  // the title-bar button
  EXPECT_EQ(calendar->DayCount, 1);
  ASSERT_EQ(calendar->DaysOpen.size(), 1u);
  EXPECT_EQ(calendar->DaysOpen[0].first, QDate(2001, 3, 13));
}

// Without a user filter, every user's appointments of the day are listed by user, then start time.
// With "BOB" only BOB's are listed, by start time. The records on the 11th and 13th show in
// neither.
TEST_F(DayView, BrowseListsOneUserByTimeOrEveryUserByUserAndTime) {
  CALENDAR* all = Calendar();
  Put({"BOB", kMarch12, "14:00", "15:00", "", ""});
  Put({"AL", kMarch12, "09:00", "10:00", "", ""});
  Put({"BOB", kMarch12, "08:00", "08:30", "", ""});
  Put({"AL", kMarch12.addDays(1), "07:00", "08:00", "", ""});
  Put({"AL", kMarch12, "13:00", "14:00", "", ""});
  Put({"AL", kMarch12.addDays(-1), "15:00", "16:00", "", ""});
  CALENDAR* bob = Calendar(kMarch12, "BOB");
  EXPECT_EQ(Rows(OpenDay(all, 12)),
            (std::vector<std::string>{"AL 09:00", "AL 13:00", "BOB 08:00", "BOB 14:00"}));
  EXPECT_EQ(Rows(OpenDay(bob, 12)), (std::vector<std::string>{"BOB 08:00", "BOB 14:00"}));
}

// BOB's records on the 12th are 2, 4 and 5, in that time order. Records 1, 3 and 6 lie on other
// days or belong to CY and must never be reached.
TEST_F(DayView, NavigationStaysWithinTheDay) {
  CALENDAR* calendar = Calendar(kMarch12, "BOB");
  Put({"BOB", kMarch12.addDays(-1), "09:00", "10:00", "", ""});
  const uint32_t first = Put({"BOB", kMarch12, "08:00", "09:00", "", ""});
  Put({"CY", kMarch12, "08:00", "09:00", "", ""});
  Put({"BOB", kMarch12, "10:00", "11:00", "", ""});
  const uint32_t last = Put({"BOB", kMarch12, "12:00", "13:00", "", ""});
  Put({"BOB", kMarch12.addDays(1), "09:00", "10:00", "", ""});
  table::WorkArea* appt = tables::MainSession().Area("APPT");

  calendar->dbDayGoBottom(kMarch12);
  EXPECT_EQ(appt->RecNo(), last);
  calendar->dbDayGoTop(kMarch12);
  EXPECT_EQ(appt->RecNo(), first);
  const struct {
    int64_t skip;
    int64_t moved;
  } moves[] = {{1, 1}, {5, 1}, {-5, -2}, {-1, 0}, {0, 0}, {2, 2}};
  // Skips stop at the day's ends and return how far they actually moved. From record 2, +1 reaches
  // 4, +5 moves only 1 more to 5, and -5 moves back 2 to record 2. Then -1 and 0 stay, and +2 ends
  // on 5 again.
  for (const auto& m : moves) EXPECT_EQ(calendar->dbDaySkipper(m.skip, kMarch12), m.moved);
  EXPECT_EQ(appt->RecNo(), last);

  appt->GoTo(1);  // another day: the skipper starts from the day's first record
  // From record 1 the skipper starts on record 2, so one step reaches record 4.
  EXPECT_EQ(calendar->dbDaySkipper(1, kMarch12), 1);
  EXPECT_EQ(calendar->NumberAppt(kMarch12), (std::pair<uint32_t, uint32_t>{2, 4}));
  // A day without appointments moves nothing, and NumberAppt gives {0, 0}.
  EXPECT_EQ(calendar->dbDaySkipper(3, kMarch12.addDays(5)), 0);
  EXPECT_EQ(calendar->NumberAppt(kMarch12.addDays(5)), (std::pair<uint32_t, uint32_t>{0, 0}));
}

struct SaveCase {
  const char* start;
  const char* end;
  const char* message;  // "" when the appointment is written
  const char* stored;   // the times written
};

// The cases fix the order of SaveDay's checks. A missing start comes before a missing end, hours
// before minutes, and both before start after end; so "2575" to "0900" reports only the hours.
// Hour 24 and equal times are accepted, and "11" and "12:" are completed before saving.
TEST_F(DayView, SaveChecksTheTimesInOrder) {
  const SaveCase cases[] = {
      {"0900", "0900", "", "09:00-09:00"},
      {"1000", "0930", " Start date greater then End date. Add Aborted!", ""},
      {"2400", "2400", "", "24:00-24:00"},
      {"2500", "2600", "Improper Time format.  Hours greater than 24. Add Aborted!", ""},
      {"1075", "1100", "Improper Time format.  Minutes greater than 59. Add Aborted!", ""},
      {"2575", "0900", "Improper Time format.  Hours greater than 24. Add Aborted!", ""},
      {"1075", "0900", "Improper Time format.  Minutes greater than 59. Add Aborted!", ""},
      {"", "", "Must Have a Start time. Add Aborted!", ""},
      {"1000", "", "Must Have a End time. Add Aborted!", ""},
      {"11", "12:", "", "11:00-12:00"},
  };
  CALENDAR* calendar = Calendar();
  size_t written = 0;
  for (const SaveCase& c : cases) {
    QWidget* day = OpenDay(calendar, 12);
    // The log is cleared per case, so only this case's message is compared.
    messages_.Clear();
    Enter(day, "Add", "AL", c.start, c.end);
    // No add dialog remains afterwards, whether the save was refused or written.
    EXPECT_TRUE(Windows("Add Appointment for: ").empty()) << c.start;
    if (*c.message) {
      EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{c.message}) << c.start;
    } else {
      ++written;
      EXPECT_TRUE(messages_.log().empty()) << c.start;
      EXPECT_EQ(On(kMarch12).back(), std::string("AL ") + c.stored);
    }
    // written counts only accepted cases, so each refused case must leave the day's record count
    // unchanged.
    EXPECT_EQ(On(kMarch12).size(), written) << c.start;
    Press(day, "Close");
  }
}

TEST_F(DayView, ATimeOfAnotherShapeIsImproper) {
  CALENDAR* calendar = Calendar();
  QWidget* day = OpenDay(calendar, 12);
  Press(day, "Add");
  QWidget* dialog = OnlyWindow("Add Appointment for: ");
  ASSERT_NE(dialog, nullptr);
  Type(Field(dialog, "Start Time"), "1234");
  // Deleting the first two characters of "12:34" leaves ":34". That lacks the two-digit, colon,
  // two-digit shape, and SaveDay refuses it before any hour check.
  QTest::keyClick(Field(dialog, "Start Time"), Qt::Key_Home);
  QTest::keyClick(Field(dialog, "Start Time"), Qt::Key_Delete);
  QTest::keyClick(Field(dialog, "Start Time"), Qt::Key_Delete);
  ASSERT_EQ(Field(dialog, "Start Time")->text(), ":34");
  Type(Field(dialog, "End Time"), "1300");
  Press(dialog, "Save");
  EXPECT_EQ(messages_.MessageTexts(),
            std::vector<QString>{"Improper Time format. (##:##). Add Aborted!"});
  EXPECT_TRUE(On(kMarch12).empty());

  // Another regional time separator: the fields' own ":" still passes.
  rt::SetRegional({.time_separator = '.'});
  messages_.Clear();
  Enter(day, "Add", "AL", "0900", "1000");
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_EQ(On(kMarch12), std::vector<std::string>{"AL 09:00-10:00"});
}

// formattime completes a time in place. Blanks are trimmed, a one-digit hour gets a leading zero,
// missing minutes become "00", and a single minute digit gets a trailing zero, so "12:3" becomes
// 12:30. Empty text stays empty, and ":300", fitting none of these shapes, is left as typed.
TEST_F(DayView, FormattimeCompletesPartialTimes) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"9", "09:00"},     {"9:", "09:00"},   {"10", "10:00"}, {"10:", "10:00"},
               {"12:3", "12:30"},  {"2:30", "02:30"}, {"", ""},        {"  7 ", "07:00"},
               {"12:34", "12:34"}, {":300", ":300"}};
  QLineEdit field;
  for (const auto& c : cases) {
    field.setText(c.typed);
    // It is called on the class with no calendar, so its result depends only on the field.
    CALENDAR::formattime(&field);
    EXPECT_EQ(field.text(), c.shown) << c.typed;
  }
}

TEST_F(DayView, EntryDialogShowsTheAppointmentAndTypesThroughTheKeyHandlers) {
  CALENDAR* calendar = Calendar(kMarch12, "AL");
  Put({"AL", kMarch12, "09:00", "10:00", "Budget", "Bring the figures"});
  QWidget* day = OpenDay(calendar, 12);
  Press(day, "Add");
  QWidget* add = OnlyWindow("Add Appointment for: Monday 03/12/01");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(Field(add, "User ID")->text(), "AL");  // the filter
  EXPECT_EQ(Field(add, "Start Time")->text(), "");
  // The add dialog opens empty apart from the filter's user, with focus on User ID.
  EXPECT_EQ(add->focusWidget(), Field(add, "User ID"));
  // The key handler drops the letter, so "1x4:3" becomes "14:3". Time fields take at most five
  // characters and the reason fifty.
  Type(Field(add, "Start Time"), "1x4:3");
  EXPECT_EQ(Field(add, "Start Time")->text(), "14:3");
  EXPECT_EQ(Field(add, "Start Time")->maxLength(), 5);
  EXPECT_EQ(Field(add, "Reason")->maxLength(), 50);
  add->close();

  // Edit fills the dialog from the browse's current row, here the only record.
  Press(day, "Edit");
  QWidget* edit = OnlyWindow("Edit Appointment for: Monday 03/12/01");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Field(edit, "User ID")->text(), "AL");
  EXPECT_EQ(Field(edit, "Start Time")->text(), "09:00");
  EXPECT_EQ(Field(edit, "End Time")->text(), "10:00");
  EXPECT_EQ(Field(edit, "Reason")->text(), "Budget");
  auto* note = edit->findChild<QPlainTextEdit*>("Note");
  EXPECT_EQ(note->toPlainText(), "Bring the figures");

  QApplication::clipboard()->setText(" and the slides");
  note->moveCursor(QTextCursor::End);
  // Paste inserts the clipboard text at the note's cursor, which was moved to the end just before.
  Press(edit, "Paste");
  EXPECT_EQ(note->toPlainText(), "Bring the figures and the slides");
  note->selectAll();
  // The clipboard is cleared first, so the check after Copy passes only if Copy put the selected
  // note there.
  QApplication::clipboard()->clear();
  Press(edit, "Copy");
  EXPECT_EQ(QApplication::clipboard()->text(), "Bring the figures and the slides");
  Press(edit, "Save");
  EXPECT_EQ(Records()[0].note, "Bring the figures and the slides");
}

// One appointment added against an existing AL 09:00-10:00; conflict says whether SaveDay must ask
// first.
struct ConflictCase {
  const char* user;
  const char* start;
  const char* end;
  bool conflict;
};

// Meeting at an end, as 10:00-11:00 or 08:00-09:00 do, is no conflict. Lying inside, covering, or
// overlapping either end is. Another user's times are not compared.
TEST_F(DayView, AddingAnOverlapAsksAndNoLeavesTheTable) {
  const ConflictCase cases[] = {
      {"AL", "1000", "1100", false},  {"AL", "0800", "0900", false}, {"AL", "0930", "0945", true},
      {"AL", "0800", "0930", true},   {"AL", "0800", "1100", true},  {"AL", "0930", "1030", true},
      {"BOB", "0930", "0945", false},
  };
  CALENDAR* calendar = Calendar();
  for (const ConflictCase& c : cases) {
    // Conflicting cases run twice, answering No and then Yes. The others run once and expect a
    // plain write, so yes is true there.
    for (bool yes : c.conflict ? std::vector<bool>{false, true} : std::vector<bool>{true}) {
      // Each round starts from a single AL 09:00-10:00, and FreeAll clears it afterwards, so
      // rounds never see each other's records.
      Put({"AL", kMarch12, "09:00", "10:00", "", ""});
      QWidget* day = OpenDay(calendar, 12);
      messages_.Clear();
      if (c.conflict) messages_.AnswerNext(yes);
      Enter(day, "Add", c.user, c.start, c.end);
      EXPECT_EQ(On(kMarch12).size(), yes ? 2u : 1u) << c.user << " " << c.start << " " << yes;
      if (c.conflict) {
        ASSERT_EQ(messages_.log().size(), 1u);
        const auto& question = messages_.log()[0];
        EXPECT_EQ(question.kind, rt::ScriptedMessages::Entry::kQuestion);
        EXPECT_EQ(question.title, "Appointment Conflict");
        EXPECT_EQ(question.text,
                  "This appointment creates a conflict\rDo you wish to add it anyway?");
        // The question defaults to No, so accepting the default leaves only the original record.
        EXPECT_FALSE(question.default_yes);
        EXPECT_EQ(question.icon, rt::QuestionIcon::kQuestion);
      } else {
        EXPECT_TRUE(messages_.log().empty()) << c.user << " " << c.start;
      }
      Press(day, "Close");
      FreeAll();
    }
  }
}

// Conflicts are checked on add only. Moving the second appointment over the first asks nothing and
// saves, and the browse reorders by the new start.
TEST_F(DayView, EditingIntoAnOverlapIsAccepted) {
  CALENDAR* calendar = Calendar();
  Put({"AL", kMarch12, "09:00", "10:00", "First", ""});
  Put({"AL", kMarch12, "11:00", "12:00", "Second", ""});
  QWidget* day = OpenDay(calendar, 12);
  Choose(day, 1);
  Enter(day, "Edit", "AL", "0930", "1200", "Moved");
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_EQ(On(kMarch12),
            (std::vector<std::string>{"AL 09:00-10:00 First", "AL 09:30-12:00 Moved"}));
  EXPECT_EQ(Rows(day), (std::vector<std::string>{"AL 09:00", "AL 09:30"}));
}

TEST_F(DayView, DeleteFreesTheRecordAndTheNextAddReusesIt) {
  CALENDAR* calendar = Calendar();
  Put({"AL", kMarch12, "09:00", "10:00", "", ""});
  const uint32_t second = Put({"AL", kMarch12, "11:00", "12:00", "", ""});
  Put({"BOB", kMarch12, "11:00", "12:00", "", ""});
  QWidget* day = OpenDay(calendar, 12);
  Choose(day, 1);
  Press(day, "Delete");
  EXPECT_EQ(Rows(day), (std::vector<std::string>{"AL 09:00", "BOB 11:00"}));
  // Delete keeps the record but blanks every field, the date as eight blanks, which makes it a
  // free slot. The 12th still shows "<12>" because AL 09:00 and BOB remain.
  EXPECT_EQ(Records()[second - 1], (Stored{second, "", "        ", "", "", "", ""}));
  EXPECT_EQ(CellOf(calendar, 12)->text(), "<12>");

  Press(day, "Close");
  QWidget* other = OpenDay(calendar, 20);
  // The add on the 20th reuses the freed record instead of appending, so the table stays at three
  // records.
  Enter(other, "Add", "CY", "0800", "0900", "Reuse");
  const std::vector<Stored> records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[second - 1].brief, "Reuse");
  EXPECT_EQ(records[second - 1].date, "20010320");
  EXPECT_EQ(CellOf(calendar, 20)->text(), "<20>");
}

// A record with an empty user but a date and times is no free slot. The new appointment is
// appended and the ownerless one kept, listed first by its empty user.
TEST_F(DayView, AnAppointmentWithoutUserIdIsNoFreeSlot) {
  CALENDAR* calendar = Calendar(kMarch12, "AL");
  Put({"", kMarch12, "09:00", "10:00", "Nobody's", ""});
  Enter(OpenDay(calendar, 12), "Add", "AL", "1000", "1100");
  EXPECT_EQ(On(kMarch12), (std::vector<std::string>{" 09:00-10:00 Nobody's", "AL 10:00-11:00"}));
}

// With no appointment on the 12th, these buttons open no window and show no message, and the
// 13th's record stays as it was.
TEST_F(DayView, ButtonsOnADayWithoutAppointmentsDoNothing) {
  CALENDAR* calendar = Calendar();
  Put({"AL", kMarch12.addDays(1), "09:00", "10:00", "Other day", ""});
  QWidget* day = OpenDay(calendar, 12);
  const int windows = QApplication::topLevelWidgets().size();
  for (const char* caption : {"Edit", "Delete", "Note", "Recurring"}) {
    Press(day, caption);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << caption;
  }
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_EQ(On(kMarch12.addDays(1)), std::vector<std::string>{"AL 09:00-10:00 Other day"});
}

// The note window's title holds the current record's user, times and date. It shows the note
// trimmed at both ends and cannot be edited.
TEST_F(DayView, NoteWindowShowsTheCurrentAppointmentsNote) {
  CALENDAR* calendar = Calendar();
  Put({"AL", kMarch12, "09:00", "10:00", "", "First note"});
  Put({"BOB", kMarch12, "11:00", "12:00", "", "  Second note  "});
  QWidget* day = OpenDay(calendar, 12);
  // Row 1 is BOB's, so the second record's note must be shown, not the first.
  Choose(day, 1);
  Press(day, "Note");
  QWidget* note = OnlyWindow("Note ");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->windowTitle(), "Note BOB      11:00-12:00 03/12/01");
  auto* text = note->findChild<QPlainTextEdit*>("Note");
  EXPECT_EQ(text->toPlainText(), "Second note");
  EXPECT_TRUE(text->isReadOnly());
  Press(note, "Close");
  EXPECT_TRUE(Windows("Note ").empty());
}

// Each day window keeps its own record. Activating the 13th moves APPT to its only record, and
// reactivating the 12th returns to the row chosen there.
TEST_F(DayView, EveryDayWindowKeepsItsOwnCurrentRow) {
  CALENDAR* calendar = Calendar();
  Put({"AL", kMarch12, "09:00", "10:00", "", ""});
  const uint32_t second = Put({"BOB", kMarch12, "09:00", "10:00", "", ""});
  const uint32_t other = Put({"AL", kMarch12.addDays(1), "09:00", "10:00", "", ""});
  QWidget* twelfth = OpenDay(calendar, 12);
  ASSERT_TRUE(BecomesActive(twelfth));
  Choose(twelfth, 1);
  QWidget* thirteenth = OpenDay(calendar, 13);
  ASSERT_TRUE(BecomesActive(thirteenth));
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  EXPECT_EQ(appt->RecNo(), other);
  twelfth->activateWindow();
  ASSERT_TRUE(BecomesActive(twelfth));
  EXPECT_EQ(appt->RecNo(), second);
  EXPECT_EQ(BrowseOf(twelfth)->CurrentRow(), 1);
}

// A hook returning no value refuses silently, with no message; a returned value is used in place
// of what it checked.
TEST_F(DayView, HooksThatAnswerNothingRefuse) {
  CALENDAR* calendar = Calendar();
  std::vector<QString> seen;
  // PreDayCodeBlock is called once as a day window opens, with the date, title and calendar.
  calendar->PreDayCodeBlock = [&](const QDate& day, const QString& title, CALENDAR* cal) {
    seen.push_back(day.toString(Qt::ISODate) + "|" + title.trimmed() + "|" +
                   (cal == calendar ? "cal" : "?"));
  };
  // Its value becomes the stored user ID, here with "+" on add, so "AL" is stored as "AL+".
  calendar->CheckifUserCodeBlock = [](const ApptControls& aSLE, const QDate&, CALENDAR*,
                                      bool lAppend) -> std::optional<QString> {
    if (aSLE.user_id->text() == "NOBODY") return std::nullopt;
    return aSLE.user_id->text() + (lAppend ? "+" : "=");
  };
  // Its value becomes the start time.
  calendar->CheckDescCodeBlock = [](const ApptControls& aSLE, const QDate&,
                                    CALENDAR*) -> std::optional<QString> {
    if (aSLE.reason->text() == "Secret") return std::nullopt;
    return aSLE.start->text() == "08:00" ? "07:00" : aSLE.start->text();
  };
  calendar->CheckDeleteCodeBlock = [](const QString& user) -> std::optional<QString> {
    if (user.trimmed() == "AL+") return std::nullopt;
    return user;
  };
  QWidget* day = OpenDay(calendar, 12);
  EXPECT_EQ(seen, std::vector<QString>{"2001-03-12|Monday 03/12/01|cal"});
  Enter(day, "Add", "NOBODY", "0900", "1000");
  Enter(day, "Add", "CY", "0900", "1000", "Secret");
  Enter(day, "Add", "AL", "0900", "1000");
  Enter(day, "Add", "BOB", "0800", "1000");
  // NOBODY and Secret are refused without a record, and BOB's 08:00 is stored as 07:00 through the
  // description hook.
  EXPECT_EQ(On(kMarch12), (std::vector<std::string>{"AL+ 09:00-10:00", "BOB+ 07:00-10:00"}));
  // Rows sort by user, so row 0 is AL+, whose delete the hook refuses, and row 1 is BOB+, which is
  // deleted.
  Choose(day, 0);
  Press(day, "Delete");
  Choose(day, 1);
  Press(day, "Delete");
  EXPECT_EQ(On(kMarch12), std::vector<std::string>{"AL+ 09:00-10:00"});
  EXPECT_TRUE(messages_.log().empty());
}

}  // namespace
