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
class QSpinBox;
namespace rt {
class HelpViewer;
}

// The six value controls of an occasion dialog (aSLE), in their order.
struct OccasionControls {
  QLineEdit* occasion = nullptr;  // "Occ/Person"
  QSpinBox* notify = nullptr;     // "Days to Notify"
  QRadioButton* birthday = nullptr;
  QRadioButton* anniversary = nullptr;
  QRadioButton* other = nullptr;
  QPlainTextEdit* note = nullptr;
};

// The two value controls of the holiday dialog (aSLE): date, name.
struct HolidayControls {
  QLineEdit* date = nullptr;
  QLineEdit* name = nullptr;
};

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

  // --- Occasions: yearly dates announced some days ahead, kept in the
  // OCCASION work area of the main session.
  // Opens an occasion dialog owned by `oOwner`: to add an occasion, or to
  // edit the current one when `lEdit`.
  void Occasion(QWidget* oOwner, bool lEdit);
  // Checks the dialog's entries and writes them, into a free slot or a new
  // record when `lAppend`, else over the current record. False, after a
  // message, when the date or the notice days are refused; true when
  // written, or when a record lock was refused (nothing written).
  bool SaveOccasion(QLineEdit* oDay, bool lAppend, const OccasionControls& aSLE);
  // Turns the current occasion into a free slot. Always true.
  bool OccasionDel();
  // The occurrence of `dDate` to check next: `dDate` itself from today on,
  // else its month and day in this year, or in the next once that has
  // passed too. 29 February falls on 28 February in other years.
  static QDate FindChkDate(const QDate& dDate);
  // The list's rows: FilterOnUserID's occasions, or every occasion when it
  // is empty. NumberOccasion gives the key positions of the first and last
  // row ({0, 0} when there is none) and leaves the record pointer as it was.
  std::pair<uint32_t, uint32_t> NumberOccasion();
  void DBOccasiongotop();
  void DBOccasiongobottom();
  // Moves up to `nToSkip` rows (backwards when negative); the rows moved.
  int64_t DBOccasionSkipper(int64_t nToSkip);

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

  // --- Holidays, in the HOLIDAYS work area in date order. Free slots
  // (empty dates) sort first; the list passes over them.
  // Opens the holiday dialog owned by `oCaller` (the list window): to add a
  // holiday, or to edit the current one when `lEdit`.
  void AddHoliday(QWidget* oCaller, bool lEdit, rt::Browse* oHoliday);
  // Checks the dialog's date and writes the holiday: over the current
  // record, or when `lAppend` into a free slot or a new record, for ten
  // years in a row when `lSaveten` (29 February falls on the 28th in years
  // without one). False, after a message, when the date is refused; else
  // the dialog `oCaller` is destroyed and the result is true.
  bool SaveHoliday(bool lAppend, QWidget* oCaller, const HolidayControls& aSLE,
                   rt::Browse* oHoliday, bool lSaveten);
  // Turns the current holiday into a free slot. Always true.
  bool HolidayDel();
  // The key positions of the first listed and of the last holiday; the
  // record pointer stays where it was.
  std::pair<uint32_t, uint32_t> NumberHoliday();
  void DBHolidaygotop();
  void DBHolidaygobottom();
  // Moves up to `nToSkip` listed holidays (backwards when negative);
  // returns the rows moved.
  int64_t DBHolidaySkipper(int64_t nToSkip);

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
