// The month view: a window showing one month as a grid of 6 x 7 day cells
// that marks days with appointments, holidays and today, with five buttons
// to move through months and years. A click on a day opens its day window.
// It opens the appointment and holiday tables in the main session.
//
// The members are the ones the other windows read and write (the main
// window, the settings, the tools); the day view, the recurring series and
// the reminder check are further methods of this class, each in its own
// source file.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QDate>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/table/status.h"

namespace table {
class Session;
}

class QLabel;
class QPushButton;

// The month's name from the program's own list ("Febuary" included); a
// single blank for the empty date.
QString IntCmonth(const QDate& dDate);
// The weekday's name, "Sunday" to "Saturday"; "" for the empty date.
QString IntCDOW(const QDate& dDate);
// Weekday number, Sunday 1 to Saturday 7.
int DayOfWeek(const QDate& date);

class CALENDAR : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and its controls at `aPos` (lower-left corner on the
  // desktop) with the drawing-area size `aSize`; nothing is shown yet.
  explicit CALENDAR(QPoint aPos = {250, 350}, QSize aSize = {305, 145}, QWidget* oParent = nullptr);
  ~CALENDAR() override;

  // Shows the window with its month grid, opens the appointment and holiday
  // tables and paints the month of CurrDate. A table that cannot be created
  // or opened is returned and nothing is painted.
  virtual table::Status Create();

  // The close action of the title-bar button; Destroy() unless replaced.
  void SetCloseAction(std::function<void()> action);
  // Applies the picture or the plain background and the text colour.
  void ApplyPresentation();

  // "1st", "22nd", "13th", "75th", "111th".
  static QString Appt_CDate(int mDay);
  // The week of the month the date falls in, 1 to 5.
  static int Appt_Dom(const QDate& mDate);

  // The record number of the first appointment today of `Muserid` (of any
  // user without one) that is running now or overlaps the next
  // `nCheckPeriod` minutes; 0 when there is none. The window's end goes
  // round the clock past midnight but the search stays on today's date.
  // Works in `session`, the caller's own work areas (it opens APPT there
  // when missing and closes it again), and leaves their selected area,
  // record and order as they were.
  uint32_t CheckForAppts(int nCheckPeriod, const std::optional<QString>& Muserid,
                         table::Session& session) const;

  struct DayCell {
    QLabel* cell = nullptr;
    QDate date;  // the date painted into the cell
  };

  QDate CurrDate;                               // the month shown
  std::array<std::array<DayCell, 7>, 6> aDays;  // [row][column], column 0 = Sunday
  int DayCount = 0;                             // open day windows
  std::vector<std::pair<QDate, QWidget*>> DaysOpen;
  int ApptDayColor = 3;  // palette indices of the plain presentation
  int BackgroundColor = 15;
  int HolidayColor = 5;
  int HolidayApptColor = 4;
  std::optional<int> BackGroundBitMap;        // picture 1000..1011, or the plain presentation
  std::function<void(QLabel*)> DayCodeblock;  // replaces the day-cell click when set
  QString FilterOnUserID;                     // user the calendar is limited to; "" = all
  int ForegroundColor = 1;                    // palette index of the text

 public slots:
  void NextMonth();
  void PrevMonth();
  void NextYear();
  void PrevYear();
  void CurrentDate();
  // Labels the grid for the month of `dCurrDate`; the title names CurrDate.
  void PaintMonth(const QDate& dCurrDate);
  // Opens the day window of a clicked day cell.
  void DispDay(QLabel* O);
  // Closes the appointment and holiday tables and destroys the window.
  void Destroy();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Drawing-area height less 8: the grid hangs from the top edge.
  int Hgt() const { return height() - 8; }

 private:
  void BuildNavigationButtons();
  void BuildGrid();
  void Navigate(QDate next);
  void PaintCell(QLabel* cell, const QDate& day, bool has_appts, bool is_holiday);
  void HideAllCells();

  QLabel* Header = nullptr;
  QPushButton* oButnext = nullptr;
  QPushButton* oButprev = nullptr;
  QPushButton* oButnextY = nullptr;
  QPushButton* oButprevY = nullptr;
  QPushButton* oButCurrDate = nullptr;
  std::function<void()> close_action_;
};
