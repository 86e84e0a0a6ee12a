/*
 * Checks the program-wide date settings: the display format, the century window for two-digit
 * years, and the regional settings derived from a locale. Each test changes shared state through
 * the rt setters and reads it back through DateToText, TextToDate, DateToKey and KeyToDate. The
 * fixture sets a 1916 window before each test. After each test it restores the mm/dd/yy format,
 * the 1900 window and the system regional settings. The locale test needs no fixture because
 * RegionalFromLocale only returns settings and stores nothing.
 */
#include "runtime/dates.h"

#include <gtest/gtest.h>

namespace {

// Puts the date settings back after each test: the formats are program-wide.
class Dates : public ::testing::Test {
 protected:
  // With a 1916 window, two-digit years 16..99 read as 1916..1999 and 00..15 read as 2000..2015.
  void SetUp() override { rt::SetCenturyWindow(1916); }
  void TearDown() override {
    rt::SetDateFormat("mm/dd/yy");
    rt::SetCenturyWindow(1900);
    rt::ResetRegional();
  }
};

// One row per display format: its name, 25 December 2001 shown in it, and the text of an invalid
// date.
struct FormatCase {
  const char* format;
  const char* christmas;  // 25 December 2001
  const char* empty;
};

// Seven rows, as many as DateFormats must list. Each empty text keeps the separators and puts
// spaces where the digits would be.
const FormatCase kFormats[] = {
    {"mm/dd/yy", "12/25/01", "  /  /  "}, {"yy.mm.dd", "01.12.25", "  .  .  "},
    {"dd/mm/yy", "25/12/01", "  /  /  "}, {"dd.mm.yy", "25.12.01", "  .  .  "},
    {"dd-mm-yy", "25-12-01", "  -  -  "}, {"yy/mm/dd", "01/12/25", "  /  /  "},
    {"mm-dd-yy", "12-25-01", "  -  -  "},
};

TEST_F(Dates, EveryFormatShowsAndReadsDates) {
  // If a format were added without a row here, this fails instead of leaving the new format
  // untested.
  ASSERT_EQ(rt::DateFormats().size(), 7);
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.format);
    ASSERT_TRUE(rt::SetDateFormat(c.format));
    EXPECT_EQ(rt::DateFormat(), c.format);
    EXPECT_EQ(rt::DateToText(QDate(2001, 12, 25)), c.christmas);
    // QDate() is invalid, and DateToText turns it into the same blank pattern that EmptyDateText
    // returns.
    EXPECT_EQ(rt::DateToText(QDate()), c.empty);
    EXPECT_EQ(rt::EmptyDateText(), c.empty);
    bool ok = false;
    // Round trip: the text made for the date reads back to that date, with ok set.
    EXPECT_EQ(rt::TextToDate(c.christmas, &ok), QDate(2001, 12, 25));
    EXPECT_TRUE(ok);
  }
}

// Format names are matched regardless of case and stored in lower case. A four-digit-year name or
// an empty name is refused, and the current format is kept.
TEST_F(Dates, FormatNamesIgnoreCaseAndUnknownOnesAreRefused) {
  EXPECT_TRUE(rt::SetDateFormat("DD.MM.YY"));
  EXPECT_EQ(rt::DateFormat(), "dd.mm.yy");
  EXPECT_FALSE(rt::SetDateFormat("dd.mm.yyyy"));
  EXPECT_FALSE(rt::SetDateFormat(""));
  EXPECT_EQ(rt::DateFormat(), "dd.mm.yy");
}

// With the window at 1916, "yy" becomes 19yy when that is at least 1916 and 20yy otherwise: "16"
// gives 1916 and "15" gives 2015. Four-digit years stand as written.
TEST_F(Dates, TwoDigitYearsFallIntoTheCenturyWindow) {
  const struct {
    const char* text;
    int year;
  } cases[] = {{"01/01/16", 1916}, {"01/01/99", 1999},   {"01/01/00", 2000},
               {"01/01/15", 2015}, {"01/01/2087", 2087}, {"01/01/1850", 1850}};
  for (const auto& c : cases) {
    EXPECT_EQ(rt::TextToDate(c.text).year(), c.year) << c.text;
  }
  // Moving the window moves the boundary: "40" now gives 2040 and "41" gives 1941.
  rt::SetCenturyWindow(1941);
  EXPECT_EQ(rt::CenturyWindow(), 1941);
  EXPECT_EQ(rt::TextToDate("01/01/40").year(), 2040);
  EXPECT_EQ(rt::TextToDate("01/01/41").year(), 1941);
}

// Blank text gives an invalid date with ok true, so callers can tell "no date" from bad text. Bad
// text also gives an invalid date, but with ok false.
TEST_F(Dates, BlankTextIsTheEmptyDateAndBadTextIsNoDate) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"  /  /  ", true},  {"", true},         {"   ", true},       {"02/30/01", false},
               {"13/01/01", false}, {"12/25", false},   {"ab/cd/ef", false}, {"12/25/001", false},
               {"1/2/3/4", false},  {"123/1/01", false}};
  for (const auto& c : cases) {
    // ok starts opposite to the expected value, so the check proves TextToDate wrote it.
    bool ok = !c.ok;
    EXPECT_FALSE(rt::TextToDate(c.text, &ok).isValid()) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// Under dd.mm.yy the first part is the day, and single-digit parts and four-digit years are read
// too.
TEST_F(Dates, DayFirstFormatReadsDayFirst) {
  rt::SetDateFormat("dd.mm.yy");
  EXPECT_EQ(rt::TextToDate("05.04.03"), QDate(2003, 4, 5));
  EXPECT_EQ(rt::TextToDate("5.4.2003"), QDate(2003, 4, 5));
}

// Keys are yyyymmdd, so as text they sort in date order. An invalid date gives eight spaces, and a
// blank or seven-character key reads as an invalid date.
TEST_F(Dates, KeysAreEightCharacters) {
  EXPECT_EQ(rt::DateToKey(QDate(2001, 2, 3)), "20010203");
  EXPECT_EQ(rt::DateToKey(QDate()), "        ");
  EXPECT_EQ(rt::KeyToDate("20010203"), QDate(2001, 2, 3));
  EXPECT_FALSE(rt::KeyToDate("        ").isValid());
  EXPECT_FALSE(rt::KeyToDate("2001023").isValid());
}

// SetRegional replaces the settings, and ResetRegional brings back those captured at the start.
TEST_F(Dates, RegionalSettingsCanBeReplacedAndRestored) {
  const rt::RegionalSettings system = rt::Regional();
  rt::RegionalSettings dotted;
  dotted.order = rt::RegionalSettings::Order::kDayMonthYear;
  dotted.date_separator = '.';
  dotted.four_digit_year = true;
  rt::SetRegional(dotted);
  EXPECT_EQ(rt::Regional().order, rt::RegionalSettings::Order::kDayMonthYear);
  EXPECT_EQ(rt::Regional().date_separator, QChar('.'));
  rt::ResetRegional();
  EXPECT_EQ(rt::Regional().order, system.order);
  EXPECT_EQ(rt::Regional().date_separator, system.date_separator);
}

}  // namespace

// Each locale's numeric short date gives the part order, the separator and whether the year has
// four digits.
TEST(RegionalFromLocale, NumericShortDatesGiveOrderSeparatorAndYearDigits) {
  using Order = rt::RegionalSettings::Order;
  struct Case {
    QLocale locale;
    Order order;
    QChar separator;
    bool four_digit_year;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), Order::kMonthDayYear, '/', false},
      {QLocale(QLocale::German, QLocale::Germany), Order::kDayMonthYear, '.', false},
      {QLocale(QLocale::Swedish, QLocale::Sweden), Order::kYearMonthDay, '-', true},
      // The C locale's short date names the month in letters: the defaults stay.
      {QLocale::c(), Order::kMonthDayYear, '/', false},
  };
  for (const Case& c : cases) {
    rt::RegionalSettings settings = rt::RegionalFromLocale(c.locale);
    SCOPED_TRACE(c.locale.name().toStdString());
    EXPECT_EQ(settings.order, c.order);
    EXPECT_EQ(settings.date_separator, c.separator);
    EXPECT_EQ(settings.four_digit_year, c.four_digit_year);
  }
}
