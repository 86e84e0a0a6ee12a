// Creating and opening the tables, and blank records as free slots.
#include <QFile>

#include "program_fixture.h"

namespace {

using Tables = ProgramTest;

// Once its index file is deleted, reopening must rebuild Apptdate.ntx and leave APPT selected with
// two orders. The record stored before must still be found under both orders.
TEST_F(Tables, MissingIndexIsRebuiltAndTheRecordsStayFound) {
  table::Session& session = tables::MainSession();
  ASSERT_TRUE(tables::OpenCalendarTables(session).ok());
  AddAppt("OFFICE1", {2001, 3, 3});
  session.CloseAll();
  ASSERT_TRUE(QFile::remove("Apptdate.ntx"));
  ASSERT_TRUE(tables::OpenCalendarTables(session).ok());
  EXPECT_TRUE(QFile::exists("Apptdate.ntx"));
  table::WorkArea* appt = session.Area("APPT");
  EXPECT_EQ(session.SelectedAlias(), "APPT");
  ASSERT_EQ(appt->OrderCount(), 2);
  // Order 1 keys are the user ID padded to eight ("OFFICE1 ") followed by yyyymmdd, and order 2
  // keys put the date first and the user after it.
  for (auto [order, key] : {std::pair{1, "OFFICE1 20010303"}, {2, "20010303OFFICE1 "}}) {
    ASSERT_TRUE(appt->SetOrder(order).ok());
    ASSERT_TRUE(appt->Seek(key).ok());
    EXPECT_TRUE(appt->Found()) << key;
  }
}

// Upper-casing every file name and reopening must produce no new files. The open therefore has to
// find the existing files whatever their case instead of creating lower-case copies.
TEST_F(Tables, NamesInAnyLetterCaseOpenTheSameFiles) {
  table::Session& session = tables::MainSession();
  ASSERT_TRUE(tables::OpenCalendarTables(session).ok());
  ASSERT_TRUE(tables::OpenOccasion(session).ok());
  session.CloseAll();
  for (const QString& name : WorkFiles()) ASSERT_TRUE(QFile::rename(name, name.toUpper()));
  const QStringList before = WorkFiles();
  ASSERT_TRUE(tables::OpenCalendarTables(session).ok());
  ASSERT_TRUE(tables::OpenOccasion(session).ok());
  EXPECT_EQ(WorkFiles(), before);
}

// opened_here reports whether this call opened the table. The second call finds USERS already open
// in the session, so it reports false and creates nothing.
TEST_F(Tables, UsersTableIsCreatedOnceAndOpenedShared) {
  table::Session& session = tables::MainSession();
  bool opened_here = false;
  ASSERT_TRUE(tables::OpenUsers(session, &opened_here).ok());
  EXPECT_TRUE(opened_here);
  EXPECT_EQ(WorkFiles(), QStringList({"Users.dbf", "Users.dbt"}));
  EXPECT_EQ(session.Area("USERS")->mode(), table::OpenMode::kShared);
  ASSERT_TRUE(tables::OpenUsers(session, &opened_here).ok());
  EXPECT_FALSE(opened_here);
}

TEST_F(Tables, BlankedRecordsAreFreeSlotsAtTheTopOfEveryOrder) {
  table::Session& session = tables::MainSession();
  ASSERT_TRUE(tables::OpenCalendarTables(session).ok());
  ASSERT_TRUE(tables::OpenOccasion(session).ok());
  AddAppt("OFFICE1", {2001, 3, 3});
  AddAppt("OFFICE1", {2001, 3, 4});
  AddHoliday({2001, 3, 7}, "Holiday");
  table::WorkArea* occasion = session.Area("OCCASION");
  ASSERT_TRUE(occasion->Append().ok());
  ASSERT_TRUE(occasion->PutText("USERID", "OFFICE1").ok());
  ASSERT_TRUE(occasion->PutDate("CHKDATE", "20010401").ok());
  ASSERT_TRUE(occasion->PutNumber("ORIGNOTIFY", 5).ok());
  ASSERT_TRUE(occasion->PutLogical("STOP", true).ok());
  ASSERT_TRUE(occasion->PutText("COMMENTS", "a note").ok());
  // The record is committed and unlocked here because the loop below takes its own record lock
  // before blanking.
  ASSERT_TRUE(occasion->Commit().ok());
  occasion->Unlock();

  // Each case names a table, the record to blank, the blanking function and the key that the
  // blanked record must answer to.
  const struct {
    const char* alias;
    uint32_t recno;
    table::Status (*blank)(table::WorkArea&);
    std::string_view free_slot;
  } cases[] = {
      {"APPT", 2, &tables::BlankAppt, tables::kApptFreeSlot},
      {"HOLIDAYS", 1, &tables::BlankHoliday, tables::kHolidayFreeSlot},
      {"OCCASION", 1, &tables::BlankOccasion, tables::kOccasionFreeSlot},
  };
  for (const auto& c : cases) {
    table::WorkArea* area = session.Area(c.alias);
    ASSERT_TRUE(area->GoTo(c.recno).ok());
    // The blanking runs only under a record lock; the assertion fails the test if the lock is
    // refused.
    ASSERT_TRUE(area->RLock());
    ASSERT_TRUE(c.blank(*area).ok()) << c.alias;
    ASSERT_TRUE(area->Commit().ok());
    area->Unlock();
    // The blanked record must be first in every order, because GoTop lands on it, and it must be
    // reachable by Seek on the free-slot key. Each order is checked separately.
    for (int order = 1; order <= area->OrderCount(); ++order) {
      ASSERT_TRUE(area->SetOrder(order).ok());
      ASSERT_TRUE(area->GoTop().ok());
      EXPECT_EQ(area->RecNo(), c.recno) << c.alias << " order " << order;
      ASSERT_TRUE(area->Seek(c.free_slot).ok());
      EXPECT_TRUE(area->Found()) << c.alias << " order " << order;
    }
  }
  // After the loop each area is still positioned on its blanked record by the last Seek, so these
  // reads check the blank values. APPT comments become one space and BRIEF fifty spaces;
  // OCCASION's number is 0, STOP is false, comments are empty and TYPE is one space.
  table::WorkArea* appt = session.Area("APPT");
  EXPECT_EQ(appt->GetText("COMMENTS"), " ");
  EXPECT_EQ(appt->GetText("BRIEF"), std::string(50, ' '));
  EXPECT_EQ(occasion->GetNumber("ORIGNOTIFY"), 0);
  EXPECT_FALSE(occasion->GetLogical("STOP"));
  EXPECT_EQ(occasion->GetText("COMMENTS"), "");
  EXPECT_EQ(occasion->GetText("TYPE"), " ");
}

// User keys are cut or padded to eight characters: "LONGUSERNAME" becomes "LONGUSER" and an empty
// ID becomes eight spaces.
TEST(TableText, UserKeysArePaddedAndTextIsLatin1) {
  EXPECT_EQ(tables::UserKey("OFFICE1"), "OFFICE1 ");
  EXPECT_EQ(tables::UserKey(""), "        ");
  EXPECT_EQ(tables::UserKey("LONGUSERNAME"), "LONGUSER");
  EXPECT_EQ(tables::ToTable("Müller"), "M\xfcller");
  EXPECT_EQ(tables::FromTable("M\xfcller"), "Müller");
}

}  // namespace
