// Appointment search: the "Search for String" dialog, the search with its
// results windows, and the edit dialog of a found appointment.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>

#include <algorithm>
#include <climits>

#include "gui/schedule/appt_search.h"
#include "gui/schedule/apptselection.h"
#include "gui/schedule/day_window.h"
#include "gui/schedule/picsle.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/dates.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"

namespace {

// The open search dialog; empty (the guard down) when none is open.
QPointer<QWidget> Called;

// Makes APPT the selected work area of the main session and returns it. Search opens no dialog
// when the result is null.
table::WorkArea* SelectAppt() { return tables::MainSession().Select("APPT"); }

// Shows how far a long search has come. The bar appears once the search
// has run a moment and then blocks input to the other windows; until then
// only repaints and timers are let through, so no click can start a second
// search or close a window the search reports to.
class SearchProgress {
 public:
  // The range 0..0 shows a busy bar until the first Step sets a maximum. The bar appears only
  // after 400 ms. Auto close and auto reset are off so reaching the maximum neither hides nor
  // resets it; the dialog goes away only when this object is destroyed.
  explicit SearchProgress(QWidget* owner)
      : dialog_(QObject::tr("Searching the appointments..."), QString(), 0, 0, owner) {
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setMinimumDuration(400);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
  }

  // The total is clamped to INT_MAX because the dialog counts in int, and the examined count never
  // exceeds the total; for example, 3 of 10 shows 3 with a maximum of 10. Events are pumped here
  // only while the bar is hidden, because once a modal progress dialog is shown its own setValue
  // processes events.
  void Step(uint32_t examined, uint32_t total) {
    dialog_.setMaximum(static_cast<int>(std::min<uint32_t>(total, INT_MAX)));
    dialog_.setValue(static_cast<int>(std::min(examined, total)));
    if (!dialog_.isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  QProgressDialog dialog_;
};

// The first checked button in the order user ID, description, note wins; when neither of the first
// two is checked, the note is searched.
appt_search::Part CheckedPart(const std::array<QRadioButton*, 3>& aRadio) {
  if (aRadio[0]->isChecked()) return appt_search::Part::kUserId;
  if (aRadio[1]->isChecked()) return appt_search::Part::kDescription;
  return appt_search::Part::kNote;
}

QRadioButton* AddRadio(QGroupBox* group, const char* caption, int y) {
  auto* radio = new QRadioButton(caption, group);
  radio->setObjectName(caption);
  rt::SetGeometry(radio, {20, y}, {80, 20});
  return radio;
}

}  // namespace

// Only one search dialog can exist: the QPointer guard clears itself when the dialog is deleted,
// and on_close also clears it first. Nothing opens when APPT cannot be selected. Each focus-in
// selects APPT again because other windows may select another work area.
void SCHEDULE::Search() {
  if (Called || !SelectAppt()) return;
  auto* dialog = new ApptWindow(this, *this, {200, 150}, {260, 190}, "Search for String", false);
  dialog->setObjectName("SearchDialog");
  Called = dialog;
  QLineEdit* oSearch =
      tools::AddEntry(dialog, "Search String", {5, 135}, {90, 135}, {150, 20}, 50, nullptr);
  auto* group = new QGroupBox("Search in", dialog);
  rt::SetGeometry(group, {50, 35}, {120, 100});
  const std::array<QRadioButton*, 3> aRadio{AddRadio(group, "User ID", 60),
                                            AddRadio(group, "Description", 35),
                                            AddRadio(group, "Note", 10)};
  aRadio[0]->setChecked(true);
  dialog->on_focus_in = [] { SelectAppt(); };
  dialog->on_close = [this, dialog] {
    Called = nullptr;
    dialog->Destroy();
    activateWindow();
  };
  tools::AddButton(dialog, "Search", {100, 5}, {50, 25}, [this, oSearch, aRadio, dialog] {
    FindIt(oSearch, aRadio, dialog);
    oSearch->setFocus();
  });
  dialog->show();
  dialog->activateWindow();
  oSearch->setFocus();
}

// A text made only of blanks counts as empty, but the search itself uses the text with its blanks.
bool SCHEDULE::FindIt(QLineEdit* oSearch, const std::array<QRadioButton*, 3>& aRadio,
                      QWidget* oXbp) {
  const QString text = oSearch->text();
  if (QString(text).remove(' ').isEmpty()) {
    rt::ShowMessage(oXbp, "Must have a Search String");
    return false;
  }
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  if (!appt) return false;
  std::vector<appt_search::Find> finds;
  table::Status s;
  {
    // The progress bar lives only in this block, so the modal bar is gone before any message or
    // results window appears.
    SearchProgress progress(oXbp);
    s = appt_search::FindAppointments(
        appt->table_path(), CheckedPart(aRadio), text, appt->Order(),
        [&progress](uint32_t examined, uint32_t total) { progress.Step(examined, total); }, &finds);
  }
  // A failed read shows the status text, and no results window opens even when some finds were
  // collected.
  if (!s.ok()) {
    rt::ShowMessage(
        oXbp,
        tr("The appointments could not be searched: %1").arg(QString::fromStdString(s.ToString())));
    return false;
  }
  if (finds.empty()) {
    rt::ShowMessage(oXbp, "No records found!");
    return false;
  }
  // Each row keeps its own copy of the find. Picking a row moves APPT to that record before
  // ViewAppt opens, because ViewAppt edits the current record and remembers its number.
  auto* results = new APPTSELECTION(oXbp);
  results->backgroundBitmap = BackGroundBitMap;
  results->setWindowTitle("Found Appointments for :" + text);
  results->on_focus_in = [] { SelectAppt(); };
  results->create();
  for (const appt_search::Find& find : finds) {
    results->addItem(find.entry, [this, find, results](int) {
      if (table::WorkArea* area = SelectAppt()) area->GoTo(find.recno);
      ViewAppt(find.date, results);
    });
  }
  return true;
}

void SCHEDULE::ViewAppt(const QDate& dDay, QWidget* oCaller) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  // Nothing opens when there is no APPT area or it stands at end of file.
  if (!appt || appt->Eof()) return;
  // The record number is remembered so focus and Save return to this record even if another window
  // moved the record pointer while the dialog was open.
  const uint32_t Curr_rec = appt->RecNo();
  auto* dialog =
      new ApptWindow(oCaller, *this, {100, 150}, {250, 250},
                     "Edit Appointment for: " + IntCDOW(dDay) + " " + rt::DateToText(dDay), false);
  dialog->setObjectName("SearchEditDialog");
  // Each field is converted from its table form and trimmed before it fills its entry.
  const auto stored = [appt](const char* field) {
    return tables::FromTable(appt->GetText(field)).trimmed();
  };
  const ApptControls aSLE{
      tools::AddEntry(dialog, "User ID", {20, 200}, {100, 200}, {52, 20}, 8, nullptr,
                      stored("USERID")),
      tools::AddEntry(dialog, "Start Time", {20, 175}, {100, 175}, {35, 20}, 5, CalTime,
                      stored("TIME")),
      tools::AddEntry(dialog, "End Time", {20, 150}, {100, 150}, {35, 20}, 5, CalTime,
                      stored("ENDTIME")),
      tools::AddEntry(dialog, "Reason", {20, 125}, {100, 125}, {130, 20}, 50, CalatK,
                      stored("BRIEF")),
      tools::AddNote(dialog, {20, 110}, {20, 30}, {200, 80}, stored("COMMENTS")),
  };
  const auto to_record = [this, Curr_rec] {
    if (table::WorkArea* area = SelectApptArea(*this)) area->GoTo(Curr_rec);
  };
  dialog->on_focus_in = to_record;
  dialog->on_close = [this, dialog] {
    dialog->Destroy();
    activateWindow();
  };
  QPointer<QWidget> results = oCaller;
  // to_record runs before SaveDay, so the values overwrite the record shown (lAppend false). The
  // dialog is destroyed whatever SaveDay returned. The results window is guarded because it may
  // have been closed meanwhile.
  tools::AddButton(dialog, "Save", {100, 5}, {50, 25}, [=, this] {
    to_record();
    SaveDay(dDay, false, aSLE);
    dialog->Destroy();
    if (results) results->activateWindow();
  });
  dialog->show();
  dialog->activateWindow();
  aSLE.user_id->setFocus();
}
