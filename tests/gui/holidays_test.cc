// The holiday list window and the holiday dialog, driven through their
// buttons and fields; the list's navigation over free slots.
#include "runtime/ui/geometry.h"
#include "tools_fixture.h"

namespace {

// Seeds HOLIDAYS directly, reads every record back through a separate area, and drives the list
// and dialog through their buttons and fields.
class Holidays : public ToolsTest {
 protected:
  // Appends a holiday (a free slot when `date` is null); returns its record.
  static uint32_t Put(const QDate& date, const char* name = "") {
    table::WorkArea* holidays = tables::MainSession().Area("HOLIDAYS");
    EXPECT_TRUE(holidays->Append().ok());
    holidays->PutDate("DATE", rt::DateToKey(date).toStdString());
    holidays->PutText("HNAME", name);
    EXPECT_TRUE(holidays->Commit().ok());
    // Releasing the lock leaves the fixture holding none, so the list's own edits are not refused
    // as a record locked elsewhere is.
    holidays->Unlock();
    return holidays->RecNo();
  }

  // Every record in record order: "recno YYYYMMDD name", "-" for an empty
  // date, the name without trailing blanks.
  static std::vector<std::string> Stored() {
    std::unique_ptr<table::WorkArea> area;
    // A separate shared area under its own alias reads what was committed without moving the main
    // session's HOLIDAYS record.
    EXPECT_TRUE(table::WorkArea::Open("holidays", "CHECK", table::OpenMode::kShared, &area).ok());
    std::vector<std::string> records;
    for (uint32_t n = 1; area && n <= area->RecCount(); ++n) {
      area->GoTo(n);
      const std::string date = area->GetDate("DATE");
      records.push_back(std::to_string(n) + " " + (date == "        " ? "-" : date) + " " +
                        area->GetTrimmed("HNAME"));
    }
    return records;
  }

  QWidget* OpenList() {
    Press(main_, "Holidays");
    return OnlyNamed("HolidayList");
  }

  // Presses "Add" (or "Edit") in the list, types the entry and saves it.
  void Enter(QWidget* list, const char* button, const char* date, const char* name,
             bool ten_years = false) {
    Press(list, button);
    QWidget* dialog = OnlyNamed("HolidayDialog");
    ASSERT_NE(dialog, nullptr);
    Type(Field(dialog, "Date"), date);
    Type(Field(dialog, "Holiday"), name);
    dialog->findChild<QCheckBox*>("Next 10 Years")->setChecked(ten_years);
    Press(dialog, "Save");
    // Settling lets the dialog's close and the month repaint run before the caller checks.
    Settle();
  }

  static std::vector<std::string> ListRows(QWidget* list) {
    std::vector<std::string> rows;
    rt::Browse* browse = BrowseOf(list);
    for (int r = 0; r < browse->RowCount(); ++r) {
      rows.push_back((browse->Cell(r, 0) + " " + browse->Cell(r, 1).trimmed()).toStdString());
    }
    return rows;
  }
};

// Record 1 is kept, and 2 and 3 are free, 3 also marked deleted. Christmas 2001 and 2002 fill
// slots 2 and 3, and 2003 to 2010 are appended as 4 to 11, ten records in all.
TEST_F(Holidays, TenYearsFillFreeSlotsFirstThenAppend) {
  Put({2001, 7, 4}, "Independence");
  Put(QDate());
  Put(QDate());
  // A free slot marked deleted is found too, and written visible again.
  table::WorkArea* holidays = tables::MainSession().Area("HOLIDAYS");
  ASSERT_TRUE(holidays->RLock(3));
  holidays->GoTo(3);
  ASSERT_TRUE(holidays->Delete().ok());
  holidays->Unlock();
  QWidget* list = OpenList();
  Enter(list, "Add", "122501", "Christmas", true);
  EXPECT_EQ(Stored(), (std::vector<std::string>{
                          "1 20010704 Independence", "2 20011225 Christmas", "3 20021225 Christmas",
                          "4 20031225 Christmas", "5 20041225 Christmas", "6 20051225 Christmas",
                          "7 20061225 Christmas", "8 20071225 Christmas", "9 20081225 Christmas",
                          "10 20091225 Christmas", "11 20101225 Christmas"}));
  EXPECT_TRUE(Named("HolidayDialog").empty());
  EXPECT_TRUE(messages_.log().empty());
  // The list shows 11 rows because record 3, once marked deleted, is visible again.
  EXPECT_EQ(ListRows(list).front(), "07/04/01 Independence");
  EXPECT_EQ(ListRows(list).size(), 11u);
}

TEST_F(Holidays, UncheckedBoxWritesOneRecordAndAnEmptyNameIsAccepted) {
  QWidget* list = OpenList();
  Enter(list, "Add", "122501", "Christmas");
  Enter(list, "Add", "010102", "");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1 20011225 Christmas", "2 20020101 "}));
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"12/25/01 Christmas", "01/01/02 "}));
}

// With the box checked, an edit still changes only the chosen record and adds no further years.
TEST_F(Holidays, EditingWithTheBoxCheckedChangesOnlyThatRecord) {
  Put({2001, 1, 1}, "New Year");
  Put({2001, 7, 4}, "Independence");
  QWidget* list = OpenList();
  Choose(list, 1);
  Press(list, "Edit");
  QWidget* dialog = OnlyNamed("HolidayDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Edit a Holiday");
  EXPECT_EQ(Field(dialog, "Date")->text(), "07/04/01");
  EXPECT_EQ(Field(dialog, "Holiday")->text(), "Independence");
  Type(Field(dialog, "Date"), "070501");
  Type(Field(dialog, "Holiday"), "Day after");
  dialog->findChild<QCheckBox*>("Next 10 Years")->setChecked(true);
  Press(dialog, "Save");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1 20010101 New Year", "2 20010705 Day after"}));
}

// Delete blanks record 1's date and name into a free slot that the list hides. The next Add fills
// that slot instead of appending.
TEST_F(Holidays, DeleteBlanksTheRowAndTheNextAddReusesIt) {
  Put({2001, 1, 1}, "New Year");
  Put({2001, 7, 4}, "Independence");
  QWidget* list = OpenList();
  Choose(list, 0);
  Press(list, "Delete");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1 - ", "2 20010704 Independence"}));
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"07/04/01 Independence"}));
  EXPECT_TRUE(messages_.log().empty());
  Enter(list, "Add", "122501", "Christmas");
  EXPECT_EQ(Stored(),
            (std::vector<std::string>{"1 20011225 Christmas", "2 20010704 Independence"}));
}

// While another area holds record 1's lock, Edit and Delete leave it unchanged, show no message,
// and the dialog still closes.
TEST_F(Holidays, ARecordLockedElsewhereIsLeftAsItWasWithoutAWord) {
  Put({2001, 7, 4}, "Independence");
  std::unique_ptr<table::WorkArea> other;
  ASSERT_TRUE(table::WorkArea::Open("holidays", "OTHER", table::OpenMode::kShared, &other).ok());
  ASSERT_TRUE(other->RLock(1));
  QWidget* list = OpenList();
  Enter(list, "Edit", "070501", "Day after");
  EXPECT_EQ(Stored(), std::vector<std::string>{"1 20010704 Independence"});
  EXPECT_TRUE(Named("HolidayDialog").empty());
  Choose(list, 0);
  Press(list, "Delete");
  EXPECT_EQ(Stored(), std::vector<std::string>{"1 20010704 Independence"});
  EXPECT_TRUE(messages_.log().empty());
}

// An empty date and 30 February are each refused with their own message. The dialog stays open and
// nothing is written, even with the box checked.
TEST_F(Holidays, RefusedDatesKeepTheDialogOpenAndWriteNothing) {
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"", "Must have Holiday date! Add Aborted!"},
      {"023001", "Bad date format! Add Aborted!"},
  };
  QWidget* list = OpenList();
  for (const auto& c : cases) {
    messages_.Clear();
    Press(list, "Add");
    QWidget* dialog = OnlyNamed("HolidayDialog");
    ASSERT_NE(dialog, nullptr);
    Type(Field(dialog, "Date"), c.typed);
    dialog->findChild<QCheckBox*>("Next 10 Years")->setChecked(true);
    Press(dialog, "Save");
    Settle();
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{c.message}) << c.typed;
    EXPECT_TRUE(dialog->isVisible()) << c.typed;
    dialog->close();
    Settle();
  }
  EXPECT_TRUE(Stored().empty());
}

// With ten years from 29 February 2004, leap years keep the 29th, and every other year gets the
// 28th.
TEST_F(Holidays, LeapDayFallsOnThe28thInYearsWithoutOne) {
  QWidget* list = OpenList();
  Enter(list, "Add", "022904", "Leap", true);
  std::vector<std::string> dates;
  for (const std::string& record : Stored())
    dates.push_back(record.substr(record.find(' ') + 1, 8));
  EXPECT_EQ(dates,
            (std::vector<std::string>{"20040229", "20050228", "20060228", "20070228", "20080229",
                                      "20090228", "20100228", "20110228", "20120229", "20130228"}));
}

// Save repaints the month, so the 15th turns bold. Delete does not, and the cell stays bold until
// PaintMonth runs.
TEST_F(Holidays, SavingRepaintsTheMonthAndDeletingDoesNot) {
  QWidget* list = OpenList();
  Enter(list, "Add", "031501", "Ides");
  EXPECT_TRUE(CellOf(main_, 15)->font().bold());
  Choose(list, 0);
  Press(list, "Delete");
  EXPECT_TRUE(CellOf(main_, 15)->font().bold());
  main_->PaintMonth(main_->CurrDate);
  EXPECT_FALSE(CellOf(main_, 15)->font().bold());
}

TEST_F(Holidays, TheListOpensOnceAndReopensAtTheSamePlace) {
  const QPoint at = rt::Position(main_);
  // The list sits one cascade step from (x - 50, y + height - 250). With the main window at (400,
  // 200) and 300 high, that is (370, 230).
  const QPoint expected(at.x() - 50 + 20, at.y() + main_->height() - 250 - 20);
  QWidget* list = OpenList();
  // Pressing Holidays again reuses the open list, so HolidayCount stays 1.
  Press(main_, "Holidays");
  EXPECT_EQ(Named("HolidayList").size(), 1u);
  EXPECT_EQ(main_->HolidayCount, 1);
  EXPECT_EQ(list->windowTitle(), "Holidays");
  EXPECT_EQ(rt::Position(list), expected);
  EXPECT_EQ(list->size(), QSize(270, 250));

  // Both the close box and the Close button reset HolidayCount, and the list reopens at the same
  // place.
  list->close();  // the close box
  Settle();
  EXPECT_EQ(main_->HolidayCount, 0);
  list = OpenList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rt::Position(list), expected);

  Press(list, "Close");
  Settle();
  EXPECT_EQ(main_->HolidayCount, 0);
  EXPECT_TRUE(Named("HolidayList").empty());
  list = OpenList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rt::Position(list), expected);
}

// Activating the list selects HOLIDAYS again and returns to its chosen record, even after the main
// window selected APPT and moved HOLIDAYS to the top.
TEST_F(Holidays, TheListGoesBackToItsRowWhenItRegainsTheFocus) {
  Put({2001, 1, 1}, "New Year");
  const uint32_t july = Put({2001, 7, 4}, "Independence");
  QWidget* list = OpenList();
  ASSERT_TRUE(BecomesActive(list));
  Choose(list, 1);
  main_->activateWindow();
  ASSERT_TRUE(BecomesActive(main_));
  tables::MainSession().Select("APPT");
  tables::MainSession().Area("HOLIDAYS")->GoTop();
  list->activateWindow();
  ASSERT_TRUE(BecomesActive(list));
  EXPECT_EQ(tables::MainSession().SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(tables::MainSession().Area("HOLIDAYS")->RecNo(), july);
  EXPECT_EQ(BrowseOf(list)->CurrentRow(), 1);
}

// The table of the navigation cases: a free slot sorts first.
//   record 1: 04 Jul 2001, 2: free, 3: 01 Jan 2001, 4: 25 Dec 2001
// Date order: 2 (free), 3, 1, 4.
TEST_F(Holidays, NavigationPassesOverFreeSlots) {
  Put({2001, 7, 4}, "Independence");
  Put(QDate());
  Put({2001, 1, 1}, "New Year");
  Put({2001, 12, 25}, "Christmas");
  table::WorkArea* holidays = tables::MainSession().Area("HOLIDAYS");
  const struct {
    uint32_t from;
    int64_t skip;
    int64_t moved;
    uint32_t to;
  } cases[] = {
      {3, 1, 1, 1},  {3, 5, 2, 4}, {4, 1, 0, 4},   {1, -1, -1, 3},
      {3, -1, 0, 3}, {2, 1, 1, 1}, {4, -5, -2, 3}, {1, 0, 0, 1},
  };
  // Free slots are passed over. From 3, +1 reaches 1 and +5 stops after 2 at record 4. From 1, -1
  // reaches 3, but from 3, -1 moves nothing, since slot 2 does not count. Starting on the free
  // slot, counting begins at record 3, so +1 lands on 1.
  for (const auto& c : cases) {
    holidays->GoTo(c.from);
    EXPECT_EQ(main_->DBHolidaySkipper(c.skip), c.moved) << c.from << " " << c.skip;
    EXPECT_EQ(holidays->RecNo(), c.to) << c.from << " " << c.skip;
  }
  holidays->GoTo(1);
  // The first number is the current holiday's place in date order, and asking leaves the record
  // where it was.
  EXPECT_EQ(main_->NumberHoliday(), std::make_pair(2u, 4u));
  EXPECT_EQ(holidays->RecNo(), 1u);
  main_->DBHolidaygotop();
  // Top and bottom skip the free slot too, landing on records 3 and 4.
  EXPECT_EQ(holidays->RecNo(), 3u);
  main_->DBHolidaygobottom();
  EXPECT_EQ(holidays->RecNo(), 4u);
}

// Without free slots, skipping back from the earliest holiday, record 2, moves nothing, and it
// counts as place 1.
TEST_F(Holidays, SkippingBackFromTheFirstHolidayWithoutFreeSlotsMovesNothing) {
  Put({2001, 7, 4}, "Independence");
  Put({2001, 1, 1}, "New Year");
  table::WorkArea* holidays = tables::MainSession().Area("HOLIDAYS");
  holidays->GoTo(2);
  EXPECT_EQ(main_->DBHolidaySkipper(-1), 0);
  EXPECT_EQ(holidays->RecNo(), 2u);
  EXPECT_EQ(main_->NumberHoliday(), std::make_pair(1u, 2u));
}

}  // namespace
