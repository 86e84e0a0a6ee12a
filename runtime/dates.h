// Dates as the program shows and reads them: one program-wide format out of
// seven, the two-digit-year window, and the system's regional date settings
// that the key handlers of date fields follow.
//
// Thread safety: the format and window are set on the event-loop thread at
// start-up and by the settings dialog; readers on other threads see a
// consistent value (atomic swap of an immutable state).
#pragma once

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace rt {

// "mm/dd/yy", "yy.mm.dd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy", "yy/mm/dd",
// "mm-dd-yy", in that order.
const QStringList& DateFormats();

// DSET: makes `format` (one of DateFormats(), any letter case) the format of
// every date display and text-to-date conversion. An unknown format is
// ignored and returns false.
bool SetDateFormat(const QString& format);
QString DateFormat();

// Two-digit years fall into the 100 years starting at `first_year`.
void SetCenturyWindow(int first_year);
int CenturyWindow();

// A date in the current format ("12/25/01"); a null date gives the blank
// picture of the format ("  /  /  ").
QString DateToText(const QDate& date);
// The text "  /  /  " style blank date of the current format.
QString EmptyDateText();
// Text to date under the current format. Blank text (only blanks and
// separators) gives a null date with *ok true; text that is no valid date
// gives a null date with *ok false. Four-digit years are accepted too.
QDate TextToDate(const QString& text, bool* ok = nullptr);

// Date keys of the tables: "YYYYMMDD", eight blanks for the empty date.
QString DateToKey(const QDate& date);
QDate KeyToDate(const QString& key);

// The system's regional date settings (from QLocale::system() unless a test
// sets them).
struct RegionalSettings {
  enum class Order { kMonthDayYear, kDayMonthYear, kYearMonthDay };
  Order order = Order::kMonthDayYear;
  QChar date_separator = '/';
  bool four_digit_year = false;
  QChar time_separator = ':';
};
const RegionalSettings& Regional();
// The settings a locale's short date and time formats imply.
RegionalSettings RegionalFromLocale(const QLocale& locale);
void SetRegional(const RegionalSettings& settings);  // tests
void ResetRegional();                                // back to the system's

}  // namespace rt
