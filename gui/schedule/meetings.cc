// Meetings: one appointment written for several users in turn, each through
// the day view's checking writer, all on the date and times of the first.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "gui/schedule/day_window.h"
#include "gui/schedule/picsle.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/dates.h"
#include "runtime/ui/messages.h"

void SCHEDULE::MakeMeeting() {
  table::WorkArea* appt = tables::MainSession().Select("APPT");
  if (!appt) return;
  // The record under the pointer when the dialog opens; a focus gain returns the APPT area to it.
  const uint32_t Curr_rec = appt->RecNo();
  // Passing false makes a tool window that stays out of the task list.
  auto* dialog = new ApptWindow(this, *this, {100, 150}, {250, 280}, "Create Meeting", false);
  dialog->setObjectName("MeetingDialog");
  // The date field sits outside ApptControls and is passed separately to SaveMeeting.
  QLineEdit* oDay =
      tools::AddEntry(dialog, "Meeting Date", {20, 225}, {100, 225}, {52, 20}, 8, CalDate);
  const ApptControls aSLE{
      tools::AddEntry(dialog, "User ID", {20, 200}, {100, 200}, {52, 20}, 8, CalatK),
      tools::AddEntry(dialog, "Start Time", {20, 175}, {100, 175}, {35, 20}, 5, CalTime),
      tools::AddEntry(dialog, "End Time", {20, 150}, {100, 150}, {35, 20}, 5, CalTime),
      tools::AddEntry(dialog, "Reason", {20, 125}, {100, 125}, {130, 20}, 50, CalatK),
      tools::AddNote(dialog, {20, 110}, {20, 30}, {200, 80}),
  };
  // Reselects APPT on each activation, because other windows share the work area and may have
  // moved its pointer.
  dialog->on_focus_in = [Curr_rec] {
    if (table::WorkArea* area = tables::MainSession().Select("APPT")) area->GoTo(Curr_rec);
  };
  // The close box destroys the dialog and hands the focus back to the main window.
  dialog->on_close = [this, dialog] {
    dialog->Destroy();
    activateWindow();
  };
  const QSize size(50, 25);
  tools::AddButton(dialog, "Paste", {45, 5}, size, [note = aSLE.note] { note->paste(); });
  tools::AddButton(dialog, "Copy", {100, 5}, size, [note = aSLE.note] { note->copy(); });
  // Saves for the typed user, then clears only the user ID, leaving the other fields for the next
  // participant.
  tools::AddButton(dialog, "Next User", {155, 5}, size, [this, oDay, aSLE] {
    SaveMeeting(oDay, aSLE);
    aSLE.user_id->clear();
    aSLE.user_id->setFocus();
  });
  dialog->show();
  dialog->activateWindow();
  oDay->setFocus();
}

bool SCHEDULE::SaveMeeting(QLineEdit* oDay, const ApptControls& aSLE) {
  // An empty or malformed date gives an invalid QDate and stops before anything is written.
  const QDate date = rt::TextToDate(oDay->text());
  if (!date.isValid()) {
    rt::ShowMessage(oDay->window(), "Bad Date format Add Aborted!");
    return false;
  }
  // A refused save leaves every field editable, so the first participant's slot can still be
  // changed.
  if (!SaveDay(date, true, aSLE)) return false;
  // Every later participant gets the slot the first one got.
  oDay->setText(rt::DateToText(date));
  // After the first successful save, the date and both times can no longer be edited.
  for (QLineEdit* frozen : {oDay, aSLE.start, aSLE.end}) frozen->setEnabled(false);
  return true;
}
