/*
 * Converts dates between QDate and the program's text forms. One shared, immutable DateState holds
 * the format, its part order, its separator and the first year of the two-digit window. Readers
 * take a snapshot under the mutex and setters publish a new one, so a conversion keeps the
 * settings it started with. Text dates always have two-digit years; keys are year, month, day in
 * eight digits. Regional settings read from the system locale are kept apart and are not behind
 * the mutex.
 */
#include "runtime/dates.h"

#include <QLocale>
#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace rt {
namespace {

// The three parts of a date in the order a format writes them.
enum class Part { kDay, kMonth, kYear };

struct DateState {
  QString format = "mm/dd/yy";
  Part order[3] = {Part::kMonth, Part::kDay, Part::kYear};
  QChar separator = '/';
  int first_year = 1900;
};

std::mutex state_mutex;
std::shared_ptr<const DateState> state = std::make_shared<const DateState>();

std::shared_ptr<const DateState> Current() {
  std::lock_guard lock(state_mutex);
  return state;
}

void Replace(std::shared_ptr<const DateState> next) {
  std::lock_guard lock(state_mutex);
  state = std::move(next);
}

// "dd.mm.yy" -> order day, month, year and separator '.'.
DateState ParseFormat(const QString& format, int first_year) {
  DateState parsed;
  parsed.format = format;
  parsed.first_year = first_year;
  // Each listed format is two letters, a separator, two letters, a separator, two letters. So the
  // separator sits at index 2 and the parts start at 0, 3 and 6: "yy.mm.dd" gives '.' and the
  // order year, month, day.
  parsed.separator = format.at(2);
  for (int i = 0; i < 3; ++i) {
    const QChar letter = format.at(i * 3);
    parsed.order[i] = letter == 'd' ? Part::kDay : letter == 'm' ? Part::kMonth : Part::kYear;
  }
  return parsed;
}

QString TwoDigits(int n) { return QString::number(n).rightJustified(2, '0'); }

int ExpandYear(int year, int digits, int first_year) {
  // Three or more digits are taken as they stand; TextToDate rejects three digits, so here that
  // means four.
  if (digits > 2) return year;
  // With the window at 1950: year 49 gives 1900 + 49 = 1949, which is below 1950, so it becomes
  // 2049; year 75 gives 1975.
  int full = first_year - first_year % 100 + year;
  if (full < first_year) full += 100;
  return full;
}

bool IsBlankDate(const QString& text) {
  for (QChar c : text) {
    // Empty text also counts as blank.
    if (c != ' ' && c != '/' && c != '.' && c != '-') return false;
  }
  return true;
}

// A locale whose short date is not all digits with one of the usual
// separators (the C locale's "d MMM yyyy", say) keeps the month-day-year
// defaults, which the date fields and the program's default format share.
bool IsNumericDateFormat(const QString& date) {
  // "MMM" writes the month as a word, so such a format is not numeric.
  if (date.contains(QLatin1String("MMM"))) return false;
  for (QChar c : date) {
    if (!c.isLetter() && c != '/' && c != '.' && c != '-') return false;
  }
  return true;
}

}  // namespace

RegionalSettings RegionalFromLocale(const QLocale& locale) {
  RegionalSettings settings;
  const QString date = locale.dateFormat(QLocale::ShortFormat);
  if (!IsNumericDateFormat(date)) return settings;
  const qsizetype d = date.indexOf('d'), m = date.indexOf('M'), y = date.indexOf('y');
  // Year comes first when 'y' is before both 'M' and 'd'; otherwise day first when 'd' is before
  // 'M'. "dd.MM.yyyy" has d=0, M=3 and gives day, month, year.
  if (y >= 0 && y < m && y < d) {
    settings.order = RegionalSettings::Order::kYearMonthDay;
  } else if (d >= 0 && d < m) {
    settings.order = RegionalSettings::Order::kDayMonthYear;
  }
  for (QChar c : date) {
    // The first character that is neither a letter nor a quote is the separator: "dd.MM.yyyy"
    // gives '.'.
    if (!c.isLetter() && c != '\'') {
      settings.date_separator = c;
      break;
    }
  }
  settings.four_digit_year = date.count('y') >= 4;
  const QString time = locale.timeFormat(QLocale::ShortFormat);
  for (QChar c : time) {
    // Spaces are passed over as well, so "h:mm AP" gives ':'.
    if (!c.isLetter() && c != ' ' && c != '\'') {
      settings.time_separator = c;
      break;
    }
  }
  return settings;
}

namespace {

RegionalSettings& RegionalState() {
  // Read from the system locale on first use. SetRegional replaces it until ResetRegional reads
  // the locale again.
  static RegionalSettings settings = RegionalFromLocale(QLocale::system());
  return settings;
}

}  // namespace

const QStringList& DateFormats() {
  static const QStringList formats = {"mm/dd/yy", "yy.mm.dd", "dd/mm/yy", "dd.mm.yy",
                                      "dd-mm-yy", "yy/mm/dd", "mm-dd-yy"};
  return formats;
}

bool SetDateFormat(const QString& format) {
  // Case and outer blanks are ignored, so " DD.MM.YY " selects "dd.mm.yy".
  const QString lower = format.trimmed().toLower();
  if (!DateFormats().contains(lower)) return false;
  // A new format keeps the current century window.
  Replace(std::make_shared<const DateState>(ParseFormat(lower, Current()->first_year)));
  return true;
}

QString DateFormat() { return Current()->format; }

void SetCenturyWindow(int first_year) {
  // The snapshot is copied, one field changed and the copy published; anyone holding the old
  // snapshot keeps it unchanged.
  auto next = std::make_shared<DateState>(*Current());
  next->first_year = first_year;
  Replace(std::move(next));
}

int CenturyWindow() { return Current()->first_year; }

QString DateToText(const QDate& date) {
  if (!date.isValid()) return EmptyDateText();
  const auto s = Current();
  QStringList parts;
  for (Part part : s->order) {
    if (part == Part::kDay) parts << TwoDigits(date.day());
    if (part == Part::kMonth) parts << TwoDigits(date.month());
    // Only the last two digits are written: 2024 gives "24".
    if (part == Part::kYear) parts << TwoDigits(date.year() % 100);
  }
  return parts.join(s->separator);
}

QString EmptyDateText() {
  const QChar sep = Current()->separator;
  // With '/' this gives "  /  /  ", the same width as a written date.
  return QString("  %1  %1  ").arg(sep);
}

QDate TextToDate(const QString& text, bool* ok) {
  // Blank text counts as a good empty date: ok is true and the result is null.
  if (ok) *ok = IsBlankDate(text);
  if (IsBlankDate(text)) return QDate();
  static const QRegularExpression non_digits("[^0-9]+");
  // Any run of non-digits splits the groups, so "1/2/2024" and "01-02-24" both give three groups
  // whatever the format's separator is.
  const QStringList groups = text.trimmed().split(non_digits, Qt::SkipEmptyParts);
  if (groups.size() != 3) return QDate();
  const auto s = Current();
  int day = 0, month = 0, year = 0, year_digits = 0;
  for (int i = 0; i < 3; ++i) {
    const QString& group = groups.at(i);
    const int value = group.toInt();
    if (s->order[i] == Part::kYear) {
      // A year group may have 1, 2 or 4 digits; a day or month group at most 2.
      if (group.size() == 3 || group.size() > 4) return QDate();
      year = value;
      year_digits = group.size();
    } else {
      if (group.size() > 2) return QDate();
      (s->order[i] == Part::kDay ? day : month) = value;
    }
  }
  // Impossible parts make the date invalid. With "mm/dd/yy" and window 1900, "02/29/23" gives
  // 1923-02-29, which is invalid, so the result is null and ok is false.
  const QDate date(ExpandYear(year, year_digits, s->first_year), month, day);
  if (ok) *ok = date.isValid();
  return date.isValid() ? date : QDate();
}

QString DateToKey(const QDate& date) {
  // Eight blanks keep every key eight characters wide.
  if (!date.isValid()) return QString(8, ' ');
  return QString::number(date.year()).rightJustified(4, '0') + TwoDigits(date.month()) +
         TwoDigits(date.day());
}

QDate KeyToDate(const QString& key) {
  if (key.size() != 8) return QDate();
  bool y_ok = false, m_ok = false, d_ok = false;
  const QDate date(key.left(4).toInt(&y_ok), key.mid(4, 2).toInt(&m_ok),
                   key.mid(6, 2).toInt(&d_ok));
  // Blank or non-numeric parts fail toInt, so a key of eight blanks gives a null date.
  return y_ok && m_ok && d_ok ? date : QDate();
}

const RegionalSettings& Regional() { return RegionalState(); }

void SetRegional(const RegionalSettings& settings) { RegionalState() = settings; }

void ResetRegional() { RegionalState() = RegionalFromLocale(QLocale::system()); }

}  // namespace rt
