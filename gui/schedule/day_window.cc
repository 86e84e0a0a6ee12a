/*
 * Gives the day and note windows a common frame: a fixed size, the calendar's picture background
 * when one is set, activation hooks, and a close path that runs on_close or else hides and deletes
 * the window. The free helpers keep every day walk on the main session's APPT area, in the order
 * that matches the calendar's user filter. They build the seek key and test whether the current
 * record belongs to a day, both in that same key form.
 */
#include "gui/schedule/day_window.h"

#include <QCloseEvent>
#include <QPixmap>

#include "gui/schedule/calendar.h"
#include "gui/schedule/tables.h"
#include "runtime/dates.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/palette.h"

namespace {

Qt::WindowFlags Frame(bool in_task_list) {
  // A false flag makes a tool window instead of a normal top-level window.
  return (in_task_list ? Qt::Window : Qt::Tool) | Qt::MSWindowsFixedSizeDialogHint |
         Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

}  // namespace

ApptWindow::ApptWindow(QWidget* owner, const CALENDAR& calendar, QPoint aPos, QSize aSize,
                       const QString& title, bool in_task_list)
    : QWidget(owner, Frame(in_task_list)) {
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(title);
  rt::SetGeometry(this, aPos, aSize);
  setFixedSize(aSize);
  if (calendar.BackGroundBitMap) {
    QPalette look = palette();
    look.setBrush(QPalette::Window,
                  QBrush(QPixmap(QString(":/bitmaps/%1.png").arg(*calendar.BackGroundBitMap))));
    look.setColor(QPalette::WindowText, rt::PaletteColor(calendar.ForegroundColor));
    setPalette(look);
    setAutoFillBackground(true);
  }
}

void ApptWindow::Destroy() {
  hide();
  deleteLater();
}

bool ApptWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && on_focus_in) on_focus_in();
  if (event->type() == QEvent::WindowDeactivate && on_focus_out) on_focus_out();
  return QWidget::event(event);
}

void ApptWindow::closeEvent(QCloseEvent* event) {
  // The close itself is ignored; on_close or Destroy decides when the window goes.
  event->ignore();
  if (on_close) {
    on_close();
  } else {
    Destroy();
  }
}

table::WorkArea* SelectApptArea(const CALENDAR& calendar) {
  table::WorkArea* appt = tables::MainSession().Select("APPT");
  // Order 1 matches a user-plus-date key and order 2 the date alone, as DayKey builds them.
  if (appt) appt->SetOrder(calendar.FilterOnUserID.isEmpty() ? 2 : 1);
  return appt;
}

table::WorkArea* GoToAppt(const CALENDAR& calendar, uint32_t recno) {
  table::WorkArea* appt = SelectApptArea(calendar);
  if (appt) appt->GoTo(recno);
  return appt;
}

std::string DayKey(const CALENDAR& calendar, const QDate& day) {
  const std::string date_key = rt::DateToKey(day).toStdString();
  if (calendar.FilterOnUserID.isEmpty()) return date_key;
  return tables::UserKey(calendar.FilterOnUserID) + date_key;
}

bool BelongsToDay(const CALENDAR& calendar, table::WorkArea& appt, const QDate& day) {
  // A record belongs to the day when it is not at end of data, its DATE equals the day's key and,
  // with a filter, its USERID equals the user's key.
  if (appt.Eof() || appt.GetDate("DATE") != rt::DateToKey(day).toStdString()) return false;
  return calendar.FilterOnUserID.isEmpty() ||
         appt.GetText("USERID") == tables::UserKey(calendar.FilterOnUserID);
}
