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
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace rt {
class Browse;
}

// The month's name from the program's own list ("Febuary" included); a
// single blank for the empty date.
QString IntCmonth(const QDate& dDate);
// The weekday's name, "Sunday" to "Saturday"; "" for the empty date.
QString IntCDOW(const QDate& dDate);
// Weekday number, Sunday 1 to Saturday 7.
int DayOfWeek(const QDate& date);

// The five value controls of an appointment entry (aSLE), in their order:
// user ID, start time, end time, reason, note.
struct ApptControls {
  QLineEdit* user_id = nullptr;
  QLineEdit* start = nullptr;
  QLineEdit* end = nullptr;
  QLineEdit* reason = nullptr;
  QPlainTextEdit* note = nullptr;
};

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

  // Hooks of the appointment operations, unset unless a host sets them. A
  // check that answers std::nullopt refuses its operation; a value lets it
  // go on (CheckifUserCodeBlock's value becomes the user ID text,
  // CheckDescCodeBlock's the start time text).
  std::function<void(const QDate& dDay, const QString& title, CALENDAR* cal)> PreDayCodeBlock;
  std::function<std::optional<QString>(const ApptControls& aSLE, const QDate& CurrDate,
                                       CALENDAR* cal, bool lAppend)>
      CheckifUserCodeBlock;
  std::function<std::optional<QString>(const ApptControls& aSLE, const QDate& CurrDate,
                                       CALENDAR* cal)>
      CheckDescCodeBlock;
  std::function<std::optional<QString>(const QString& userid)> CheckDeleteCodeBlock;
  std::function<std::optional<QString>(const QString& userid, const QDate& CurrDate, CALENDAR* cal)>
      CheckRecurCodeBlock;

  // --- Day view: the appointments of one day in the shared APPT work area.
  // Forgets the open day window of `dDay`.
  void CloseDay(const QDate& dDay);
  // The key positions of the day's first and last appointment ({0, 0} for
  // a day without any); the record pointer stays where it was.
  std::pair<uint32_t, uint32_t> NumberAppt(const QDate& dDay);
  // Moves up to `nToSkip` rows within the day (backwards when negative);
  // returns the rows moved.
  int64_t dbDaySkipper(int64_t nToSkip, const QDate& dDay);
  void dbDayGoTop(const QDate& dDay);
  void dbDayGoBottom(const QDate& dDay);
  // Opens the entry dialog of `oCaller` (a day window) to add an
  // appointment, or to edit the current one when `lEdit`.
  void AddAppt(const QDate& dDay, QWidget* oCaller, bool lEdit, rt::Browse* oAppt);
  // Checks the entry and writes it: into a free slot or a new record when
  // `lAppend`, else over the current record. False when a check refused it
  // (after its message); true when written, or when a record lock was
  // refused (nothing written, nothing shown).
  bool SaveDay(const QDate& dDay, bool lAppend, const ApptControls& aSLE);
  // Completes a time field to HH:MM ("9" -> "09:00", "10:" -> "10:00").
  static void formattime(QLineEdit* O);
  // Shows the current appointment's note.
  void ViewNote(const QDate& dDay, QWidget* oCaller);
  // Turns the current appointment into a free slot; false when a hook refused.
  bool ApptDel(const QDate& dDay, rt::Browse* oCaller);

  // --- Conflicts and recurring series.
  // False when an appointment of the user on that date overlaps Start-End
  // and the user declined to add it anyway.
  bool NoConflict(const QDate& dDate, const QString& Muserid, const QString& Start,
                  const QString& End_It, bool Recurring);
  // Opens the recurring dialog for the current appointment of a day window.
  void Appt_Recur(const QDate& tDate, QWidget* oCaller, rt::Browse* oAppt);
  // Checks an end date text, showing every fault found.
  bool CheckDate(const QString& cDate);
  // Creates (or, with `ldel`, deletes) the series of the current
  // appointment by choice `Sel` (1 to 6) up to `End_it`; false when the
  // input was refused.
  bool SaveRecurring(int Sel, const QDate& tDate, const std::optional<QDate>& End_it, bool ldel,
                     rt::Browse* oAppt);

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
