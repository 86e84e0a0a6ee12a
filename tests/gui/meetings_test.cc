// The "Create Meeting" dialog: one appointment per participant through the
// day view's checks, the conflict question, and the frozen date and times.
#include <QClipboard>
#include <QGuiApplication>

#include "tools_fixture.h"

namespace {

// Fixture for the meeting dialog. Its helpers find controls by caption through the base fixture's
// Press, OnlyNamed, Field and Type, so a renamed caption breaks every test here.
class Meetings : public ToolsTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
  // returning void. Each caller therefore repeats the check with ASSERT_NE before it touches the
  // result.
  QWidget* OpenMeeting() {
    Press(main_, "Meetings");
    QWidget* dialog = OnlyNamed("MeetingDialog");
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  // Types the meeting's entries; a null text leaves its field as it is.
  static void Fill(QWidget* dialog, const char* date, const char* start, const char* end,
                   const char* reason = nullptr) {
    // The rows run in the dialog's field order: date, start, end, then reason.
    const struct {
      const char* field;
      const char* text;
    } entries[] = {
        {"Meeting Date", date}, {"Start Time", start}, {"End Time", end}, {"Reason", reason}};
    for (const auto& e : entries) {
      // Only null skips a field. An empty string is still handed to Type, which the first refusal
      // case uses for an empty date.
      if (e.text) Type(Field(dialog, e.field), e.text);
    }
  }

  // Types a participant's user ID and presses "Next User".
  static void Next(QWidget* dialog, const char* user) {
    Type(Field(dialog, "User ID"), user);
    Press(dialog, "Next User");
  }
};

// The time checks are SaveDay's (tested with the day view); these show the
// date check before them and that a refusal freezes nothing.
TEST_F(Meetings, RefusalsShowTheirMessageWriteNothingAndLeaveTheDialogOpenForEntry) {
  // Each row is one refusal. The second row gives 30 February and no start time, yet still gets
  // the date message, which shows the date is checked first.
  const struct {
    const char* date;
    const char* start;
    const char* end;
    const char* message;
  } cases[] = {
      {"", "0900", "1000", "Bad Date format Add Aborted!"},
      {"023001", "", "", "Bad Date format Add Aborted!"},  // the date comes first
      {"031201", "", "1000", "Must Have a Start time. Add Aborted!"},
      {"031201", "2500", "2600", "Improper Time format.  Hours greater than 24. Add Aborted!"},
      {"031201", "0900", "0830", " Start date greater then End date. Add Aborted!"},
  };
  QWidget* dialog = OpenMeeting();
  ASSERT_NE(dialog, nullptr);
  // All cases share one dialog, so each case also proves that the refusal before it left the date
  // and time fields open.
  for (const auto& c : cases) {
    messages_.Clear();
    Fill(dialog, c.date, c.start, c.end);
    Next(dialog, "AL");
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{c.message}) << c.message;
    // The User ID entry is emptied even when the participant is refused.
    EXPECT_EQ(Field(dialog, "User ID")->text(), "") << c.message;
    for (const char* field : {"Meeting Date", "Start Time", "End Time"}) {
      EXPECT_TRUE(Field(dialog, field)->isEnabled()) << c.message << " " << field;
    }
  }
  // After five refusals, still no record.
  EXPECT_TRUE(Records().empty());
}

TEST_F(Meetings, HoursOf24PassAndAShortTimeIsCompletedFirst) {
  QWidget* dialog = OpenMeeting();
  ASSERT_NE(dialog, nullptr);
  Fill(dialog, "031201", "2400", "2430", "Late");
  Next(dialog, "AL");
  // After the first participant the date and times are frozen, so a second date needs a new
  // dialog. Settle lets the close finish first.
  dialog->close();
  Settle();
  QWidget* second = OpenMeeting();
  ASSERT_NE(second, nullptr);
  // "9" and "10" become 09:00 and 10:00 before the checks run, as the fields show afterwards.
  Fill(second, "031301", "9", "10", "Early");
  Next(second, "AL");
  // Not even a conflict question is asked, because AL's two appointments fall on different days.
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_EQ(On(kMarch12), std::vector<std::string>{"AL 24:00-24:30 Late"});
  EXPECT_EQ(On(kMarch12.addDays(1)), std::vector<std::string>{"AL 09:00-10:00 Early"});
  EXPECT_EQ(Field(second, "Start Time")->text(), "09:00");
  EXPECT_EQ(Field(second, "End Time")->text(), "10:00");
}

TEST_F(Meetings, EveryParticipantGetsARecordOnTheFrozenDateAndTimes) {
  QWidget* dialog = OpenMeeting();
  ASSERT_NE(dialog, nullptr);
  Fill(dialog, "031201", "0900", "1000", "Budget");
  // The note is typed once, before the first participant, yet every record gets it.
  QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("Note"), "Bring figures");
  Next(dialog, "AL");
  for (const char* field : {"Meeting Date", "Start Time", "End Time"}) {
    EXPECT_FALSE(Field(dialog, field)->isEnabled()) << field;
  }
  EXPECT_EQ(Field(dialog, "Meeting Date")->text(), "03/12/01");
  // A click on a frozen field does not take the keys; the reason may differ.
  for (const char* field : {"Meeting Date", "Start Time"}) {
    QTest::mouseClick(Field(dialog, field), Qt::LeftButton);
    // The keys below go to whatever control holds the focus, so there must be one.
    ASSERT_NE(dialog->focusWidget(), nullptr);
    QTest::keyClicks(dialog->focusWidget(), "1100");
  }
  EXPECT_EQ(Field(dialog, "Meeting Date")->text(), "03/12/01");
  EXPECT_EQ(Field(dialog, "Start Time")->text(), "09:00");
  // The reason stays editable after the freeze, and later participants get the new text.
  Type(Field(dialog, "Reason"), "Budget (minutes)");
  // Neither an unknown ID nor an empty one is refused; each still gets a record.
  Next(dialog, "NOSUCHID");
  Next(dialog, "");
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_EQ(On(kMarch12), (std::vector<std::string>{"AL 09:00-10:00 Budget",
                                                    "NOSUCHID 09:00-10:00 Budget (minutes)",
                                                    " 09:00-10:00 Budget (minutes)"}));
  for (const Stored& r : Records()) EXPECT_EQ(r.note, "Bring figures");
  EXPECT_EQ(Field(dialog, "User ID")->text(), "");
}

TEST_F(Meetings, AConflictingParticipantIsAskedAndSkippedOnNo) {
  // BOB's 09:30-10:30 overlaps the meeting's 09:00-10:00, so adding him raises the question.
  Put({"BOB", kMarch12, "09:30", "10:30", "Dentist", ""});
  QWidget* dialog = OpenMeeting();
  ASSERT_NE(dialog, nullptr);
  Fill(dialog, "031201", "0900", "1000", "Budget");
  Next(dialog, "AL");
  // Queues No for the next question. AL gets no question, so the No answers BOB's.
  messages_.AnswerNext(false);
  Next(dialog, "BOB");
  ASSERT_EQ(messages_.log().size(), 1u);
  EXPECT_EQ(messages_.log()[0].title, "Appointment Conflict");
  EXPECT_EQ(messages_.log()[0].text,
            "This appointment creates a conflict\rDo you wish to add it anyway?");
  // A skipped participant's ID is still cleared for the next entry.
  EXPECT_EQ(Field(dialog, "User ID")->text(), "");
  messages_.AnswerNext(true);
  Next(dialog, "CAROL");
  // BOB has only his own row because No skipped him. CAROL, free that morning, is added.
  EXPECT_EQ(On(kMarch12),
            (std::vector<std::string>{"BOB 09:30-10:30 Dentist", "AL 09:00-10:00 Budget",
                                      "CAROL 09:00-10:00 Budget"}));
}

TEST_F(Meetings, CopyAndPasteMoveTheNotesTextThroughTheClipboard) {
  QWidget* dialog = OpenMeeting();
  ASSERT_NE(dialog, nullptr);
  auto* note = dialog->findChild<QPlainTextEdit*>("Note");
  note->setPlainText("Room 12");
  // Copy takes the selection, so selecting all copies the whole note.
  note->selectAll();
  Press(dialog, "Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Room 12");
  QGuiApplication::clipboard()->setText(" and 14");
  // With the cursor at the end, Paste appends instead of replacing.
  note->moveCursor(QTextCursor::End);
  Press(dialog, "Paste");
  EXPECT_EQ(note->toPlainText(), "Room 12 and 14");
}

}  // namespace
