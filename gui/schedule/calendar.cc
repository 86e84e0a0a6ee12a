// The month view: construction, the grid, navigation and painting.
#include "gui/schedule/calendar.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

#include "gui/schedule/fonts.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/palette.h"

namespace {

// Column letters are spaced by hand to sit over the seven 30-pixel columns. The grid spans 7 × 30
// = 210 pixels, which is the header label's width.
constexpr char kHeaderText[] = "      S       M       T       W       T        F       S";
constexpr int kCellWidth = 30;
constexpr int kCellHeight = 15;

// The year is padded to four digits, so year 987 reads "0987" after the month name. An invalid
// date gives " " for the month.
QString MonthTitle(const QDate& date) {
  return IntCmonth(date) + " " + QString::number(date.year()).rightJustified(4, '0');
}

// True only when the area exists, the seek returns an ok status and the area reports a match. A
// null area, as when a table is not open, counts as no match.
bool SeekFinds(table::WorkArea* area, const std::string& key) {
  return area && area->Seek(key).ok() && area->Found();
}

}  // namespace

QString IntCmonth(const QDate& dDate) {
  static const char* const kMonths[] = {"January",   "Febuary", "March",    "April",
                                        "May",       "June",    "July",     "August",
                                        "September", "October", "November", "December"};
  // QDate months run 1 to 12, so month() - 1 indexes the twelve names.
  return dDate.isValid() ? kMonths[dDate.month() - 1] : " ";
}

QString IntCDOW(const QDate& dDate) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  // DayOfWeek gives 1 for Sunday, so Sunday is index 0 here.
  return dDate.isValid() ? kDays[DayOfWeek(dDate) - 1] : "";
}

// Qt numbers Monday 1 to Sunday 7; % 7 + 1 turns Sunday's 7 into 1 and shifts the rest up one,
// e.g. Monday 1 becomes 2 and Saturday 6 becomes 7.
int DayOfWeek(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

CALENDAR::CALENDAR(QPoint aPos, QSize aSize, QWidget* oParent)
    : QWidget(oParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      CurrDate(rt::Today()) {
  // Closing the calendar does not by itself end the application's event loop.
  setAttribute(Qt::WA_QuitOnClose, false);
  rt::SetGeometry(this, aPos, aSize);
  setFixedSize(aSize);
  setWindowTitle(MonthTitle(CurrDate));
  setFont(HelvFont(8, false));
  BuildNavigationButtons();
  // The header sits 45 above Hgt(), the line the grid rows step away from, and stays hidden until
  // Create().
  Header = new QLabel(kHeaderText, this);
  rt::SetGeometry(Header, {0, Hgt() - 45}, {210, 15});
  Header->hide();
  // The cells exist from construction, hidden, so PaintMonth only relabels and shows them.
  BuildGrid();
}

CALENDAR::~CALENDAR() = default;

// Each entry ties a button member to its caption, its vertical offset and the slot its click runs.
// The offsets step by 15, one button height, and all buttons share the column at x 225.
void CALENDAR::BuildNavigationButtons() {
  const struct {
    QPushButton** button;
    const char* caption;
    int below_top;
    void (CALENDAR::*action)();
  } buttons[] = {
      {&oButnext, "+Month", 60, &CALENDAR::NextMonth},
      {&oButprev, "-Month", 75, &CALENDAR::PrevMonth},
      {&oButnextY, "+Year", 90, &CALENDAR::NextYear},
      {&oButprevY, "-Year", 105, &CALENDAR::PrevYear},
      {&oButCurrDate, "Current", 120, &CALENDAR::CurrentDate},
  };
  for (const auto& b : buttons) {
    *b.button = new QPushButton(b.caption, this);
    rt::SetGeometry(*b.button, {225, Hgt() - b.below_top}, {65, 15});
    connect(*b.button, &QPushButton::clicked, this, b.action);
  }
}

void CALENDAR::BuildGrid() {
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 7; ++col) {
      auto* cell = new QLabel(this);
      cell->setAlignment(Qt::AlignCenter);
      // Each cell sits at column × 30 and steps 15 per row from the header line. With the default
      // height 145, Hgt() is 137, the header is at 92, row 0 at 77 and row 5 at 2.
      rt::SetGeometry(cell, {col * kCellWidth, Hgt() - 45 - (row + 1) * kCellHeight},
                      {kCellWidth, kCellHeight});
      // The filter routes clicks on the cells to eventFilter; the header label gets no filter.
      cell->installEventFilter(this);
      cell->hide();
      aDays[row][col].cell = cell;
    }
  }
}

table::Status CALENDAR::Create() {
  // The user filter is turned into its table key form before any painting reads it. An empty
  // filter stays empty and means all users.
  if (!FilterOnUserID.isEmpty())
    FilterOnUserID = QString::fromLatin1(tables::UserKey(FilterOnUserID));
  ApplyPresentation();
  Header->setText(kHeaderText);
  Header->show();
  show();
  // The window is shown before the tables open, so a failed open still leaves the empty grid on
  // screen, and its status goes back to the caller.
  table::Status s = tables::OpenCalendarTables(tables::MainSession());
  if (s.ok()) PaintMonth(CurrDate);
  return s;
}

void CALENDAR::ApplyPresentation() {
  QPalette window = palette();
  // With a picture, the window brush is the bitmap resource named by the number, e.g. 1003 loads
  // ":/bitmaps/1003.png"; otherwise the plain background colour index is used. The header fills
  // its own background only in the plain presentation, so it does not cover the picture.
  if (BackGroundBitMap) {
    window.setBrush(QPalette::Window,
                    QBrush(QPixmap(QString(":/bitmaps/%1.png").arg(*BackGroundBitMap))));
  } else {
    window.setColor(QPalette::Window, rt::PaletteColor(BackgroundColor));
  }
  window.setColor(QPalette::WindowText, rt::PaletteColor(ForegroundColor));
  setPalette(window);
  setAutoFillBackground(true);
  Header->setAutoFillBackground(!BackGroundBitMap);
}

void CALENDAR::SetCloseAction(std::function<void()> action) { close_action_ = std::move(action); }

void CALENDAR::closeEvent(QCloseEvent* event) {
  // The event is accepted first, so the window closes whichever of the replacement action or
  // Destroy() runs.
  event->accept();
  if (close_action_) {
    close_action_();
  } else {
    Destroy();
  }
}

bool CALENDAR::eventFilter(QObject* watched, QEvent* event) {
  // Only a left press on one of the grid labels is taken. It is consumed (true) so the label sees
  // no press, and any other event goes to the base class.
  auto* cell = qobject_cast<QLabel*>(watched);
  if (cell && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (DayCodeblock) {
      DayCodeblock(cell);
    } else {
      DispDay(cell);
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CALENDAR::Destroy() {
  // Both tables are closed in the shared main session, so day windows that read APPT afterwards
  // find no area.
  tables::MainSession().Close("APPT");
  tables::MainSession().Close("HOLIDAYS");
  // deleteLater defers the deletion until control returns to the event loop, so the current
  // handler can still finish.
  deleteLater();
}

void CALENDAR::NextMonth() {
  // Outside December the day is capped at 27, so the target day exists in every month; e.g.
  // January 31 becomes February 27. December to January keeps the day, since both months have 31
  // days.
  const QDate& c = CurrDate;
  Navigate(c.month() == 12 ? QDate(c.year() + 1, 1, c.day())
                           : QDate(c.year(), c.month() + 1, std::min(c.day(), 27)));
}

void CALENDAR::PrevMonth() {
  // January to December keeps the day; other months cap it at 27, so March 30 becomes February 27.
  const QDate& c = CurrDate;
  Navigate(c.month() == 1 ? QDate(c.year() - 1, 12, c.day())
                          : QDate(c.year(), c.month() - 1, std::min(c.day(), 27)));
}

// Year steps go to day 1 of the same month, which exists in any year.
void CALENDAR::NextYear() { Navigate(QDate(CurrDate.year() + 1, CurrDate.month(), 1)); }

void CALENDAR::PrevYear() { Navigate(QDate(CurrDate.year() - 1, CurrDate.month(), 1)); }

void CALENDAR::CurrentDate() { Navigate(rt::Today()); }

void CALENDAR::Navigate(QDate next) {
  // A date QDate rejects is ignored, and the view stays as it is.
  if (!next.isValid()) return;
  const QDate today = rt::Today();
  // Landing anywhere in today's month selects today itself, so NextMonth into the current month
  // shows today's day rather than the capped one.
  if (next.year() == today.year() && next.month() == today.month()) next = today;
  CurrDate = next;
  // Every cell is hidden first, because PaintMonth only visits cells up to the month's last day
  // and would otherwise leave the previous month's trailing cells showing.
  HideAllCells();
  PaintMonth(CurrDate);
}

void CALENDAR::HideAllCells() {
  for (auto& row : aDays) {
    for (DayCell& day : row) day.cell->hide();
  }
}

void CALENDAR::PaintMonth(const QDate& dCurrDate) {
  const QDate start(dCurrDate.year(), dCurrDate.month(), 1);
  table::Session& session = tables::MainSession();
  // PaintMonth works through the shared APPT area, so its selected alias, order and record are
  // saved here and restored at the end for the caller.
  const std::string previous_area = session.SelectedAlias();
  table::WorkArea* appt = session.Select("APPT");
  table::WorkArea* holidays = session.Area("HOLIDAYS");
  const uint32_t previous_recno = appt ? appt->RecNo() : 0;
  const int previous_order = appt ? appt->Order() : 0;
  const std::string user_key = FilterOnUserID.isEmpty() ? "" : tables::UserKey(FilterOnUserID);
  // Order 1 is searched with the user key plus the date key, order 2 with the date key alone,
  // matching whether user_key is empty.
  if (appt) appt->SetOrder(user_key.empty() ? 2 : 1);

  setWindowTitle(MonthTitle(CurrDate));
  if (BackGroundBitMap) Header->setText(kHeaderText);

  QDate scan = start;
  // Both loops stop once scan passes into the next month. A 31-day month starting on a Saturday
  // uses all six rows: 1 day in row 0, 28 in rows 1 to 4 and 2 in row 5.
  for (int row = 0; row < 6 && scan.month() == start.month(); ++row) {
    for (int col = 0; col < 7 && scan.month() == start.month(); ++col) {
      QLabel* cell = aDays[row][col].cell;
      cell->hide();
      // Columns before the first weekday stay blank; a month starting on a Wednesday (DayOfWeek 4)
      // skips columns 0 to 2.
      if (row == 0 && col + 1 < DayOfWeek(start)) continue;
      const std::string date_key = rt::DateToKey(scan).toStdString();
      // Appointments are looked up in the key form the order expects, so with a filter only that
      // user's records mark the day.
      const bool has_appts = SeekFinds(appt, user_key + date_key);
      const bool is_holiday = SeekFinds(holidays, date_key);
      PaintCell(cell, scan, has_appts, is_holiday);
      cell->show();
      // The stored date is what the cell now shows; skipped or unvisited cells keep their earlier
      // date.
      aDays[row][col].date = scan;
      scan = scan.addDays(1);
    }
  }

  if (appt) {
    appt->SetOrder(previous_order);
    appt->GoTo(previous_recno);
  }
  // An empty alias means nothing was selected before, and APPT stays selected.
  if (!previous_area.empty()) session.Select(previous_area);
}

void CALENDAR::PaintCell(QLabel* cell, const QDate& day, bool has_appts, bool is_holiday) {
  const QString d = QString::number(day.day());
  // Plain captions are right-justified to four characters, e.g. day 7 becomes "   7"; DayNumberOf
  // in the day view trims them back.
  const QString day_text = d.rightJustified(4);
  const bool today = day == rt::Today();
  QPalette colours = cell->palette();
  colours.setColor(QPalette::WindowText, rt::PaletteColor(ForegroundColor));
  QString caption = day_text;
  // In picture mode the markers are in the text: "|d|" for today with appointments, "<d>" for
  // other days with appointments and "(d)" for today without. A holiday without appointments is
  // shown in bold 10-point instead.
  if (BackGroundBitMap) {
    if (has_appts) {
      caption = today ? "|" + d + "|" : "<" + d + ">";
    } else if (today) {
      caption = "(" + d + ")";
    }
    cell->setFont(is_holiday && !has_appts ? HelvFont(10, true) : HelvFont(8, false));
    cell->setAutoFillBackground(false);
  } else {
    // In plain mode colour carries the markers. A day that is both a holiday and has appointments
    // gets HolidayApptColor and keeps its plain caption even when it is today.
    int background = HolidayApptColor;
    if (!(has_appts && is_holiday)) {
      background = has_appts ? ApptDayColor : is_holiday ? HolidayColor : BackgroundColor;
      if (today) caption = "(" + d + ")";
    }
    colours.setColor(QPalette::Window, rt::PaletteColor(background));
    cell->setAutoFillBackground(true);
  }
  cell->setPalette(colours);
  cell->setText(caption);
}

QString CALENDAR::Appt_CDate(int mDay) {
  const QString number = QString::number(mDay);
  // Suffixes follow the last digit, except 11 to 13 within each hundred: 22 gives "22nd" and 112
  // gives "112th". Zero and negative numbers get "th".
  const int last = std::abs(mDay) % 10;
  const int hundred = std::abs(mDay) % 100;
  if (mDay <= 0 || (hundred >= 11 && hundred <= 13) || last == 0 || last > 3) return number + "th";
  static const char* const kSuffix[] = {"", "st", "nd", "rd"};
  return number + kSuffix[last];
}

// Days 1-7 give 1 and days 8-14 give 2; day 29 gives 28 / 7 + 1 = 5.
int CALENDAR::Appt_Dom(const QDate& mDate) { return (mDate.day() - 1) / 7 + 1; }
