// The month view: grids, marks, navigation and the name functions.
#include <QPushButton>
#include <QTest>

#include "program_fixture.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/palette.h"

namespace {

using MonthView = ProgramTest;

// The captions of the grid, row by row; "." for a hidden cell.
QStringList GridRows(CALENDAR* calendar) {
  QStringList rows;
  for (auto& row : calendar->aDays) {
    QStringList cells;
    for (auto& cell : row) {
      // isVisibleTo(calendar) asks whether the cell would show once the calendar is shown, so the
      // captions can be read whether or not the window itself is on screen yet.
      cells << (cell.cell->isVisibleTo(calendar) ? cell.cell->text().trimmed() : ".");
    }
    rows << cells.join(' ');
  }
  return rows;
}

struct GridCase {
  QDate month;
  QStringList rows;
};

TEST_F(MonthView, GridsPlaceEveryDayUnderItsWeekday) {
  const GridCase cases[] = {
      {{2001, 4, 10},  // the 1st is a Sunday
       {"1 2 3 4 5 6 7", "8 9 10 11 12 13 14", "15 16 17 18 19 20 21", "22 23 24 25 26 27 28",
        "29 30 . . . . .", ". . . . . . ."}},
      {{2001, 12, 10},  // the 1st is a Saturday: six rows
       {". . . . . . 1", "2 3 4 5 6 7 8", "9 10 11 12 13 14 15", "16 17 18 19 20 21 22",
        "23 24 25 26 27 28 29", "30 31 . . . . ."}},
      {{2004, 2, 1},  // February of a leap year
       {"1 2 3 4 5 6 7", "8 9 10 11 12 13 14", "15 16 17 18 19 20 21", "22 23 24 25 26 27 28",
        "29 . . . . . .", ". . . . . . ."}},
  };
  for (const GridCase& c : cases) {
    CALENDAR* calendar = OpenMonthView(c.month, 1000);
    EXPECT_EQ(GridRows(calendar), c.rows) << c.month.toString().toStdString();
    // DayOfWeek gives 1 for Sunday, so the 1st sits in column DayOfWeek-1 of row 0; for December
    // 2001 the 1st is a Saturday, 7, which puts it in column 6.
    EXPECT_EQ(calendar->aDays[0][DayOfWeek(QDate(c.month.year(), c.month.month(), 1)) - 1].date,
              QDate(c.month.year(), c.month.month(), 1));
  }
}

TEST_F(MonthView, DayTextIsRightAlignedInFourCharacters) {
  CALENDAR* calendar = OpenMonthView({2001, 4, 1}, 1000);
  // Day numbers are padded to four characters: 5 becomes three blanks and "5", 15 two blanks and
  // "15", and the label centres that padded text.
  EXPECT_EQ(CellOf(calendar, 5)->text(), "   5");
  EXPECT_EQ(CellOf(calendar, 15)->text(), "  15");
  EXPECT_EQ(CellOf(calendar, 5)->alignment(), Qt::AlignCenter);
}

TEST_F(MonthView, CellsStandInTheirGridPositions) {
  CALENDAR* calendar = OpenMonthView(kToday, 1000);
  // Cells are placed from the bottom: row 0 stands at hgt-60 and row 5 at hgt-135, rows 15 high
  // and columns 30 wide. The buttons stand at x 225, right of the grid's 210 pixels, one every 15
  // pixels from hgt-60 to hgt-120.
  const int hgt = calendar->height() - 8;
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 7; ++col) {
      QLabel* cell = calendar->aDays[row][col].cell;
      EXPECT_EQ(rt::Position(cell), QPoint(col * 30, hgt - 45 - (row + 1) * 15));
      EXPECT_EQ(cell->size(), QSize(30, 15));
    }
  }
  const struct {
    const char* caption;
    int below_top;
  } buttons[] = {{"+Month", 60}, {"-Month", 75}, {"+Year", 90}, {"-Year", 105}, {"Current", 120}};
  for (const auto& b : buttons) {
    QPushButton* button = nullptr;
    // The last button with the caption wins; when none has it, ASSERT_NE ends the test.
    for (auto* candidate : calendar->findChildren<QPushButton*>()) {
      if (candidate->text() == b.caption) button = candidate;
    }
    ASSERT_NE(button, nullptr) << b.caption;
    EXPECT_EQ(rt::Position(button), QPoint(225, hgt - b.below_top)) << b.caption;
    EXPECT_EQ(button->size(), QSize(65, 15));
  }
}

// Appointments of two users, holidays and today in March 2001 (today: the 26th).
class Marks : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Day 3 gets an OFFICE1 appointment, day 5 only OTHER's, day 7 only a holiday, and day 9 both
    // a holiday and an OFFICE1 appointment, so each kind of mark is covered once.
    ASSERT_TRUE(tables::OpenCalendarTables(tables::MainSession()).ok());
    AddAppt("OFFICE1", {2001, 3, 3});
    AddAppt("OTHER", {2001, 3, 5});
    AddHoliday({2001, 3, 7}, "Holiday");
    AddHoliday({2001, 3, 9}, "Busy holiday");
    AddAppt("OFFICE1", {2001, 3, 9});
    AddAppt("OFFICE1", {2001, 4, 3});  // another month marks nothing here
  }
};

struct MarkCase {
  int day;
  const char* filtered;  // caption with the filter OFFICE1
  const char* all;       // caption without a filter
  bool bold;
};

TEST_F(Marks, WithAPictureMarksAreInTheCaptions) {
  // Angle brackets mark a day with an appointment that passes the filter: day 5 holds only
  // OTHER's, so it is plain in the OFFICE1 view and marked in the other. The holiday-only day 7
  // keeps a plain caption but turns bold at 10 points instead of 8, while day 9 shows brackets and
  // stays at 8. Today, the 26th, is in parentheses.
  const MarkCase cases[] = {
      {3, "<3>", "<3>", false}, {5, "   5", "<5>", false},   {7, "   7", "   7", true},
      {9, "<9>", "<9>", false}, {26, "(26)", "(26)", false}, {4, "   4", "   4", false},
  };
  CALENDAR* filtered = OpenMonthView(kToday, 1000, "OFFICE1");
  CALENDAR* all = OpenMonthView(kToday, 1000);
  // The filter is held with a trailing blank, not as it was passed.
  EXPECT_EQ(filtered->FilterOnUserID, "OFFICE1 ");
  for (const MarkCase& c : cases) {
    EXPECT_EQ(CellOf(filtered, c.day)->text(), c.filtered) << c.day;
    EXPECT_EQ(CellOf(all, c.day)->text(), c.all) << c.day;
    const QFont font = CellOf(all, c.day)->font();
    EXPECT_EQ(font.bold(), c.bold) << c.day;
    EXPECT_EQ(font.pointSize(), c.bold ? 10 : 8) << c.day;
  }
  // After OTHER books today, the unfiltered view shows |26| once repainted, while the OFFICE1 view
  // keeps (26) because the new appointment does not pass its filter.
  AddAppt("OTHER", kToday);
  all->PaintMonth(all->CurrDate);
  filtered->PaintMonth(filtered->CurrDate);
  EXPECT_EQ(CellOf(all, 26)->text(), "|26|");
  EXPECT_EQ(CellOf(filtered, 26)->text(), "(26)");
}

struct PlainCase {
  int day;
  int filtered_colour;
  int all_colour;
  const char* caption;
};

TEST_F(Marks, WithoutAPictureMarksAreColours) {
  // OFFICE1 gets an appointment today, so day 26 also shows the appointment colour along with its
  // parentheses.
  AddAppt("OFFICE1", kToday);
  const PlainCase cases[] = {
      {3, 3, 3, "3"}, {5, 15, 3, "5"},    {7, 5, 5, "7"},
      {9, 4, 4, "9"}, {26, 3, 3, "(26)"}, {4, 15, 15, "4"},
  };
  CALENDAR* filtered = OpenMonthView(kToday, std::nullopt, "OFFICE1");
  CALENDAR* all = OpenMonthView(kToday, std::nullopt);
  for (const PlainCase& c : cases) {
    for (auto [calendar, colour] : {std::pair{filtered, c.filtered_colour}, {all, c.all_colour}}) {
      QLabel* cell = CellOf(calendar, c.day);
      EXPECT_EQ(cell->text().trimmed(), c.caption) << c.day;
      EXPECT_TRUE(cell->autoFillBackground());
      EXPECT_EQ(cell->palette().color(QPalette::Window), rt::PaletteColor(colour)) << c.day;
      EXPECT_EQ(cell->palette().color(QPalette::WindowText), rt::PaletteColor(1));
    }
  }
}

TEST_F(Marks, PaintingLeavesTheAppointmentTablesPositionAndOrder) {
  // Sets a state a painting could disturb (order 1, record 2, HOLIDAYS selected), so a paint that
  // moved APPT's pointer, changed its order or left APPT selected would make the checks fail, both
  // after the first paint and after NextMonth.
  table::Session& session = tables::MainSession();
  table::WorkArea* appt = session.Area("APPT");
  ASSERT_TRUE(appt->SetOrder(1).ok());
  ASSERT_TRUE(appt->GoTo(2).ok());
  session.Select("HOLIDAYS");
  CALENDAR* calendar = OpenMonthView(kToday, std::nullopt);  // paints once
  EXPECT_EQ(appt->Order(), 1);
  EXPECT_EQ(appt->RecNo(), 2u);
  calendar->NextMonth();
  EXPECT_EQ(session.SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(appt->Order(), 1);
  EXPECT_EQ(appt->RecNo(), 2u);
}

struct NavigationCase {
  QDate from;
  void (CALENDAR::*move)();
  QDate to;
};

TEST_F(MonthView, NavigationFollowsTheDateRules) {
  const NavigationCase cases[] = {
      {{2001, 1, 31}, &CALENDAR::NextMonth, {2001, 2, 27}},
      {{2001, 3, 28}, &CALENDAR::NextMonth, {2001, 4, 27}},
      {{2000, 12, 15}, &CALENDAR::NextMonth, {2001, 1, 15}},
      {{2001, 1, 31}, &CALENDAR::PrevMonth, {2000, 12, 31}},
      {{2002, 3, 30}, &CALENDAR::PrevMonth, {2002, 2, 27}},
      {{2000, 2, 29}, &CALENDAR::NextYear, {2001, 2, 1}},
      {{2002, 8, 15}, &CALENDAR::PrevYear, {2001, 8, 1}},
      // Landing in the month of today selects today.
      {{2001, 2, 10}, &CALENDAR::NextMonth, kToday},
      {{2001, 4, 30}, &CALENDAR::PrevMonth, kToday},
      {{2000, 3, 5}, &CALENDAR::NextYear, kToday},
      {{2002, 3, 31}, &CALENDAR::PrevYear, kToday},
      {{1999, 7, 4}, &CALENDAR::CurrentDate, kToday},
  };
  CALENDAR* calendar = OpenMonthView(kToday, 1000);
  for (const NavigationCase& c : cases) {
    calendar->CurrDate = c.from;
    (calendar->*c.move)();
    EXPECT_EQ(calendar->CurrDate, c.to) << c.from.toString().toStdString();
    EXPECT_EQ(calendar->windowTitle(), IntCmonth(c.to) + " " + QString::number(c.to.year()));
    // Day 1 must have a cell after every move, which shows the grid was rebuilt for the new month.
    EXPECT_NE(CellOf(calendar, 1), nullptr);
  }
}

TEST_F(MonthView, ButtonsNavigateAndRepaintWithoutLeftovers) {
  // January 2002 starts on a Tuesday and fills only five rows, so the sixth row left over from
  // December must be hidden again, and January 31, a Thursday, lands in row 4, column 4.
  CALENDAR* calendar = OpenMonthView({2001, 12, 10}, 1000);  // six rows
  for (auto* button : calendar->findChildren<QPushButton*>()) {
    if (button->text() == "+Month") button->click();
  }
  EXPECT_EQ(calendar->CurrDate, QDate(2002, 1, 10));
  EXPECT_EQ(calendar->windowTitle(), "January 2002");
  EXPECT_EQ(GridRows(calendar).last(), ". . . . . . .");
  EXPECT_EQ(CellOf(calendar, 31), calendar->aDays[4][4].cell);
}

TEST_F(MonthView, AClickOnADayRunsTheDayHook) {
  CALENDAR* calendar = OpenMonthView(kToday, 1000);
  QLabel* clicked = nullptr;
  // DayCodeblock receives the clicked label, so replacing it lets the test see the click without
  // opening a day window.
  calendar->DayCodeblock = [&](QLabel* cell) { clicked = cell; };
  QTest::mouseClick(CellOf(calendar, 12), Qt::LeftButton);
  EXPECT_EQ(clicked, CellOf(calendar, 12));
}

TEST(CalendarNames, OrdinalsWeeksMonthsAndWeekdays) {
  const std::pair<int, const char*> ordinals[] = {
      {1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {11, "11th"},   {12, "12th"},
      {13, "13th"}, {21, "21st"},   {22, "22nd"},   {23, "23rd"},   {30, "30th"},   {31, "31st"},
      {0, "0th"},   {-2, "-2th"},   {73, "73rd"},   {74, "74th"},   {75, "75th"},   {80, "80th"},
      {81, "81st"}, {101, "101st"}, {111, "111th"}, {112, "112th"}, {123, "123rd"},
  };
  for (auto [n, text] : ordinals) EXPECT_EQ(CALENDAR::Appt_CDate(n), text) << n;
  // Appt_Dom counts weeks from the day alone: days 1-7 are week 1, 8-14 week 2, 22-28 week 4,
  // 29-31 week 5.
  const std::pair<int, int> weeks[] = {{1, 1},  {7, 1},  {8, 2},  {14, 2}, {15, 3},
                                       {22, 4}, {28, 4}, {29, 5}, {31, 5}};
  for (auto [day, week] : weeks) EXPECT_EQ(CALENDAR::Appt_Dom(QDate(2001, 3, day)), week) << day;
  EXPECT_EQ(IntCmonth(QDate(2001, 2, 1)), "Febuary");
  EXPECT_EQ(IntCmonth(QDate(2001, 9, 1)), "September");
  // An invalid date gives a single blank rather than an empty string.
  EXPECT_EQ(IntCmonth(QDate()), " ");
  EXPECT_EQ(IntCDOW(QDate(2001, 4, 1)), "Sunday");
  EXPECT_EQ(IntCDOW(QDate(2001, 4, 7)), "Saturday");
  // DayOfWeek numbers Sunday 1 through Saturday 7.
  EXPECT_EQ(DayOfWeek(QDate(2001, 4, 1)), 1);
  EXPECT_EQ(DayOfWeek(QDate(2001, 4, 7)), 7);
}

}  // namespace
