// The main window: the month view with two rows of tool buttons, a scratch
// pad with Cut, Copy and Paste, and the help. The program makes exactly one
// and keeps it for the whole run. The tools are methods of this class, each
// in the source file of its tool.
//
// Thread safety: event-loop thread only.
#pragma once

#include "gui/schedule/calendar.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace rt {
class HelpViewer;
}

class SCHEDULE : public CALENDAR {
  Q_OBJECT

 public:
  // Builds the window with its controls at `aPos` (lower-left corner on the
  // desktop), 450 x 500 unless told otherwise; nothing is shown yet.
  explicit SCHEDULE(QPoint aPos = {220, 80}, QSize aSize = {450, 500}, QWidget* oParent = nullptr);

  // The month view's Create, then the pad's single blank and the occasion
  // table.
  table::Status Create() override;

  // Appends `cMsg` and a line break to the scratch pad.
  void AddToStatus(const QString& cMsg);

  QPlainTextEdit* oStatus = nullptr;  // the scratch pad
  QLabel* oStatic = nullptr;          // "Scratch Pad"
  rt::HelpViewer* oHelp = nullptr;
  QString CurrentUser;  // the user the window works for
  int HolidayCount = 0;

  // --- Meetings.
  // Writes the meeting's appointment for the user ID of `aSLE` on the date
  // of `oDay` through SaveDay's checks, then freezes the date and times.
  // False, after its message or a declined conflict, when nothing was
  // written.
  bool SaveMeeting(QLineEdit* oDay, const ApptControls& aSLE);

  // --- Appointment search.
  // Searches every appointment for the text of `oSearch` in the part the
  // checked one of `aRadio` names (user ID, description, note) and opens a
  // results window owned by `oXbp`. False, after its message, when the
  // text is blank or nothing was found.
  bool FindIt(QLineEdit* oSearch, const std::array<QRadioButton*, 3>& aRadio, QWidget* oXbp);
  // Opens the edit dialog of the current appointment (of `dDay`), owned by
  // `oCaller`; its "Save" writes through SaveDay.
  void ViewAppt(const QDate& dDay, QWidget* oCaller);

 public slots:
  void EditHoliday();
  void MakeMeeting();
  void Search();
  void OccasionList();
  // Announces the occasions that are due; true when one was announced.
  // `OverrideStop` true also announces those whose reminders were declined.
  bool ScanOccasion(bool OverrideStop);
  void ReportQuery();

 private:
  void BuildToolButtons();
  void BuildScratchPad();
  QPushButton* AddButton(const char* caption, QPoint pos, QSize size);
};
