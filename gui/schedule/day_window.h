// The windows of the day view: the day window itself, the appointment
// entry, the note and the recurring series. Each is a fixed-frame dialog
// owned by another window, placed by its lower-left corner on the desktop,
// showing the calendar's background picture in its text colour. The program
// gives each one actions for getting and losing the focus (every window
// re-selects its own order and record in the shared appointment work area)
// and for its title-bar close button.
//
// Also the few lookups these windows share over the appointment work area.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <string>

class CALENDAR;
namespace table {
class WorkArea;
}

class ApptWindow : public QWidget {
 public:
  // `in_task_list` false makes a tool window, kept out of the task list.
  ApptWindow(QWidget* owner, const CALENDAR& calendar, QPoint aPos, QSize aSize,
             const QString& title, bool in_task_list);

  std::function<void()> on_focus_in;
  std::function<void()> on_focus_out;
  std::function<void()> on_close;  // the title-bar button; Destroy() when unset

  // Hides the window and deletes it once control is back in the event loop.
  void Destroy();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// The appointment work area of the main session, selected and in the
// calendar's working order (2 without a user filter, 1 with one); nullptr
// when the table is not open.
table::WorkArea* SelectApptArea(const CALENDAR& calendar);

// SelectApptArea, then on to record `recno`.
table::WorkArea* GoToAppt(const CALENDAR& calendar, uint32_t recno);

// The key of the first appointment of `day` in that order: the date key,
// after the padded user ID when the calendar is filtered.
std::string DayKey(const CALENDAR& calendar, const QDate& day);

// True when the current record is an appointment of `day` that the calendar
// shows (its user, when filtered).
bool BelongsToDay(const CALENDAR& calendar, table::WorkArea& appt, const QDate& day);
