// The reminder check of the 10-second timer, driven with a fixed clock.
#include "gui/schedule/reminders.h"

#include "program_fixture.h"
#include "runtime/table/session.h"

namespace {

// The user written to the settings file, compared with the USERID of appointments.
constexpr char kUser[] = "OFFICE1";

class Reminder : public ProgramTest {
 protected:
  // The reminder state is reset and the settings are written before Start, so start-up reads this
  // user and no state carries over from an earlier test. Messages from start-up are cleared so
  // they are not counted.
  void SetUp() override {
    ProgramTest::SetUp();
    Reminders() = ReminderState();
    WriteMachineFile(kSettingsFile, R"({"cUserID": "OFFICE1"})");
    window_ = Start();
    ASSERT_NE(window_, nullptr);
    messages_.Clear();
  }

  void At(QTime time, QDate date = kToday) { clock_.Set(QDateTime(date, time)); }

  static void AddAppointment(const char* user, const char* time, const char* endtime,
                             const char* brief = "Budget meeting", QDate date = kToday) {
    table::WorkArea* appt = tables::MainSession().Area("APPT");
    ASSERT_NE(appt, nullptr);
    ASSERT_TRUE(appt->Append().ok());
    ASSERT_TRUE(appt->PutText("USERID", user).ok());
    ASSERT_TRUE(appt->PutDate("DATE", rt::DateToKey(date).toStdString()).ok());
    ASSERT_TRUE(appt->PutText("TIME", time).ok());
    ASSERT_TRUE(appt->PutText("ENDTIME", endtime).ok());
    ASSERT_TRUE(appt->PutText("BRIEF", brief).ok());
    ASSERT_TRUE(appt->Commit().ok());
    appt->Unlock();
  }

  // Runs one timer check with a look-ahead of `notify` minutes for `user`.
  void Check(int notify = 30, const QString& user = kUser) { Checkit(window_, notify, user); }

  int QuestionCount() const { return static_cast<int>(messages_.QuestionTexts().size()); }

  SCHEDULE* window_ = nullptr;
};

// Builds the question text exactly as shown, with carriage returns between lines, its spelling
// kept and the brief padded to 50 columns.
QString ExpectedText(const char* notify, const char* time, const char* endtime, const char* brief,
                     const char* half) {
  const QString cr(QChar(13));
  return QString("There's an appointment in the next ") + notify + " minuets!" + cr +
         "Starting : " + time + "   Ending : " + endtime + cr + QString(brief).leftJustified(50) +
         cr + "Do you wish to be notified agin in " + half + " minutes?";
}

TEST_F(Reminder, ALookAheadOfZeroShowsNothing) {
  AddAppointment(kUser, "09:00", "12:00");
  Check(0);
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_TRUE(Reminders().armed);
  EXPECT_FALSE(Reminders().busy);
}

// At 09:50 a 30-minute look-ahead reaches 10:15. A 400 Hz tone comes first, then the question,
// which offers half the look-ahead, 15 minutes. Holding the box keeps the state busy and unarmed.
TEST_F(Reminder, AnAppointmentWithinTheLookAheadBeepsAndAsks) {
  AddAppointment(kUser, "10:15", "11:00");
  messages_.HoldLaterQuestions(true);
  Check();
  ASSERT_EQ(messages_.log().size(), 2u);
  EXPECT_EQ(messages_.log()[0].kind, rt::ScriptedMessages::Entry::kTone);
  EXPECT_EQ(messages_.log()[0].hz, 400);
  const auto& box = messages_.log()[1];
  EXPECT_EQ(box.kind, rt::ScriptedMessages::Entry::kQuestion);
  EXPECT_EQ(box.title, "OFFICE1 has appointments!");
  EXPECT_EQ(box.text, ExpectedText("30", "10:15", "11:00", "Budget meeting", "15"));
  EXPECT_EQ(box.icon, rt::QuestionIcon::kInformation);
  EXPECT_EQ(messages_.HeldCount(), 1);
  EXPECT_TRUE(Reminders().busy);
  EXPECT_FALSE(Reminders().armed);
  EXPECT_TRUE(window_->isEnabled());  // the box does not block the calendar
}

// While the box is held, further checks show nothing. Answering no clears busy and sets the resume
// time to the end, 11:00.
TEST_F(Reminder, NoSecondCheckRunsWhileTheBoxIsOpen) {
  AddAppointment(kUser, "10:15", "11:00");
  messages_.HoldLaterQuestions(true);
  Check();
  At(QTime(10, 20));
  for (int i = 0; i < 3; ++i) Check();
  EXPECT_EQ(QuestionCount(), 1);
  EXPECT_EQ(messages_.ToneCount(), 1);
  ASSERT_TRUE(messages_.AnswerHeld(false));
  EXPECT_FALSE(Reminders().busy);
  EXPECT_EQ(Reminders().resume, "11:00");
}

// One answered reminder: the clock, the look-ahead, the appointment's times, the answer and the
// expected resume time.
struct ResumeCase {
  QTime now;
  int notify;
  const char* time;
  const char* endtime;
  bool yes;
  const char* resume;
  bool armed_after;  // the resume time already lies behind the clock
};

TEST_F(Reminder, TheAnswerSetsTheResumeTime) {
  // A yes resumes at now plus half the look-ahead, e.g. 09:50 + 15 = 10:05. If that falls past the
  // start (10:05 + 15 = 10:20), or the appointment is already running, the end time is used
  // instead. A half that is not whole is rounded, e.g. 10:07.5 becomes 10:08.
  const ResumeCase cases[] = {
      {{9, 50}, 30, "10:15", "11:00", true, "10:05", false},
      {{9, 50}, 30, "10:15", "11:00", false, "11:00", false},
      {{10, 5}, 30, "10:15", "11:00", true, "11:00", false},   // 10:20 is past the start
      {{10, 0}, 15, "10:10", "10:30", true, "10:08", false},   // 7.5 minutes
      {{10, 0}, 30, "09:00", "12:00", true, "12:00", false},   // running: 10:15 is past 09:00
      {{10, 52}, 15, "11:00", "12:00", true, "11:00", false},  // 10:59.5 rounds to 11:00
      {{23, 50}, 30, "23:00", "23:59", true, "00:05", true},   // round the clock
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.now.toString().toStdString() + " " + c.time);
    // Each case starts with a fresh reminder state.
    Reminders() = ReminderState();
    At(c.now);
    AddAppointment(kUser, c.time, c.endtime);
    table::WorkArea* appt = tables::MainSession().Area("APPT");
    const uint32_t recno = appt->RecNo();
    messages_.AnswerNext(c.yes);
    messages_.Clear();
    Check(c.notify);
    ASSERT_EQ(QuestionCount(), 1);
    EXPECT_EQ(Reminders().resume, c.armed_after ? " " : c.resume);
    EXPECT_EQ(Reminders().armed, c.armed_after);
    EXPECT_FALSE(Reminders().busy);
    ASSERT_TRUE(appt->GoTo(recno).ok());  // the next case starts without it
    ASSERT_TRUE(appt->RLock());
    ASSERT_TRUE(tables::BlankAppt(*appt).ok());
    ASSERT_TRUE(appt->Commit().ok());
    appt->Unlock();
  }
}

// Half of 15 minutes is offered as 7 whole minutes.
TEST_F(Reminder, QuestionOffersTheWholeMinutesOfHalfTheLookAhead) {
  AddAppointment(kUser, "10:00", "10:30");
  At(QTime(10, 0));
  Check(15);
  ASSERT_EQ(QuestionCount(), 1);
  EXPECT_EQ(messages_.QuestionTexts()[0],
            ExpectedText("15", "10:00", "10:30", "Budget meeting", "7"));
}

// Nothing changes at exactly 10:05. Only at 10:06 is the resume time passed, and that check just
// re-arms and blanks the resume time; the next check asks again.
TEST_F(Reminder, YesRemindsAgainOnceTheClockHasPassedTheResumeTime) {
  AddAppointment(kUser, "10:15", "11:00");
  messages_.AnswerNext(true);
  Check();
  EXPECT_EQ(Reminders().resume, "10:05");
  At(QTime(10, 5));
  Check();
  EXPECT_FALSE(Reminders().armed);
  At(QTime(10, 6));
  Check();  // re-arms, shows nothing yet
  EXPECT_TRUE(Reminders().armed);
  EXPECT_EQ(Reminders().resume, " ");
  EXPECT_EQ(QuestionCount(), 1);
  At(QTime(10, 6, 10));
  Check();
  EXPECT_EQ(QuestionCount(), 2);
}

// A no holds every reminder back, even for the 10:40 meeting, up to and including 11:00:50. At
// 11:01 the first check only re-arms and the second asks about the meeting still ahead.
TEST_F(Reminder, NoKeepsEveryReminderBackUntilTheEndHasPassed) {
  AddAppointment(kUser, "10:15", "11:00");
  AddAppointment(kUser, "10:40", "11:30", "Second meeting");
  messages_.AnswerNext(false);
  Check();
  for (QTime now : {QTime(10, 0), QTime(10, 40), QTime(11, 0), QTime(11, 0, 50)}) {
    At(now);
    Check();
  }
  EXPECT_EQ(QuestionCount(), 1);
  At(QTime(11, 1));
  Check();  // re-arms
  Check();
  ASSERT_EQ(QuestionCount(), 2);
  EXPECT_TRUE(messages_.QuestionTexts()[1].contains("Second meeting"));
}

// The resume time 00:05 already lies behind 23:50, so the check re-arms at once and the next check
// asks again.
TEST_F(Reminder, RoundTheClockAYesAtTenToMidnightRearmsAtOnce) {
  AddAppointment(kUser, "23:00", "23:59");
  At(QTime(23, 50));
  messages_.AnswerNext(true);
  Check();
  EXPECT_TRUE(Reminders().armed);
  Check();
  EXPECT_EQ(QuestionCount(), 2);
}

// Another user's appointment does not remind, and neither does a check for an empty user name.
TEST_F(Reminder, OnlyTheUsersOwnAppointmentsRemind) {
  AddAppointment("OFFICE2", "10:00", "11:00");
  Check();
  Check(30, "");
  EXPECT_TRUE(messages_.log().empty());
  EXPECT_TRUE(Reminders().armed);
}

// At 23:50 the 30-minute window wraps past midnight but still searches today's date, so only
// "Early today" is found. The session passed in is left with no APPT area in use.
TEST_F(Reminder, TheLookAheadGoesRoundTheClockButStaysOnToday) {
  AddAppointment(kUser, "00:10", "00:30", "Early today");
  AddAppointment(kUser, "00:10", "00:30", "Tomorrow", kToday.addDays(1));
  At(QTime(23, 50));
  table::Session own;
  const uint32_t found = window_->CheckForAppts(30, QString(kUser), own);
  EXPECT_EQ(found, 1u);
  EXPECT_FALSE(own.Used("APPT"));
}

// With no user every user's appointments are searched. OFFICE2's 09:00-09:30 slot lies before the
// clock's 09:50 and is not counted.
TEST_F(Reminder, WithoutAUserTheSearchTakesEveryUsersAppointments) {
  AddAppointment("OFFICE2", "09:00", "09:30");
  AddAppointment("OFFICE3", "10:00", "10:30");
  table::Session own;
  EXPECT_EQ(window_->CheckForAppts(30, std::nullopt, own), 2u);
  EXPECT_EQ(window_->CheckForAppts(30, QString("OFFICE2"), own), 0u);
}

// A check must leave the main session's selected area and the APPT area's order and record where
// they were, both when a question was shown and when the search runs in the main session itself.
TEST_F(Reminder, TheMainWindowsAreaRecordAndOrderStayAsTheyWere) {
  AddAppointment("OFFICE2", "08:00", "08:30");
  AddAppointment(kUser, "10:00", "10:30");
  AddAppointment("OFFICE3", "15:00", "16:00");
  table::Session& main = tables::MainSession();
  table::WorkArea* appt = main.Area("APPT");
  ASSERT_TRUE(appt->SetOrder(2).ok());
  ASSERT_TRUE(appt->GoTo(3).ok());
  main.Select("HOLIDAYS");
  messages_.AnswerNext(true);
  Check();
  ASSERT_EQ(QuestionCount(), 1);
  EXPECT_EQ(main.SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(appt->Order(), 2);
  EXPECT_EQ(appt->RecNo(), 3u);

  // Asked in the main session itself, the search puts everything back too.
  ASSERT_TRUE(appt->SetOrder(1).ok());
  ASSERT_TRUE(appt->GoTo(1).ok());
  EXPECT_EQ(window_->CheckForAppts(30, QString(kUser), main), 2u);
  EXPECT_EQ(main.SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(appt->Order(), 1);
  EXPECT_EQ(appt->RecNo(), 1u);
}

}  // namespace
