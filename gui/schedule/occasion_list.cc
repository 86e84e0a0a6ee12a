// The occasion list window and the occasion dialog.
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include "gui/schedule/list_window.h"
#include "gui/schedule/picsle.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/dates.h"
#include "runtime/table/session.h"
#include "runtime/ui/geometry.h"

namespace {

using table::WorkArea;

// The open list window; empty (the guard down) when none is open.
QPointer<QWidget> Called;

// Looked up at each use: the tables close at the program's end while
// windows may still exist.
WorkArea* Occasions() { return tables::MainSession().Area("OCCASION"); }
// Unlike Occasions, this goes through the session's Select. A null result means there is no
// OCCASION area, and every caller then does nothing.
WorkArea* SelectOccasions() { return tables::MainSession().Select("OCCASION"); }

// The current record's field with FromTable applied, or an empty string when the OCCASION area is
// absent.
QString Stored(const char* field) {
  WorkArea* area = Occasions();
  return area ? tables::FromTable(area->GetText(field)) : QString();
}

// DATE is stored as a key, so it is converted to the program's date format for display.
QString StoredDate() {
  WorkArea* area = Occasions();
  return area ? rt::DateToText(rt::KeyToDate(QString::fromLatin1(area->GetDate("DATE"))))
              : QString();
}

QRadioButton* AddRadio(QGroupBox* group, const char* caption, int y, bool checked) {
  auto* radio = new QRadioButton(caption, group);
  radio->setObjectName(caption);
  rt::SetGeometry(radio, {20, y}, {80, 20});
  radio->setChecked(checked);
  return radio;
}

// The dialog's value controls under the date field, filled from the
// current record when `edit`.
OccasionControls BuildOccasionControls(QWidget* dialog, bool edit) {
  // A new occasion starts as a birthday ("B") with 5 days of notice. An edit takes both values
  // from the current record.
  const QString type = edit ? Stored("TYPE") : "B";
  OccasionControls aSLE;
  aSLE.occasion = tools::AddEntry(dialog, "Occ/Person", {20, 260}, {100, 260}, {125, 20}, 35,
                                  CalatK, edit ? Stored("OCCASION").trimmed() : QString());
  tools::AddLabel(dialog, "Days to Notify", {20, 235});
  aSLE.notify = new QSpinBox(dialog);
  aSLE.notify->setObjectName("Days to Notify");
  // This matches the range SaveOccasion accepts. QSpinBox clamps an out-of-range stored
  // ORIGNOTIFY, so 45 would show as 30.
  aSLE.notify->setRange(1, 30);
  aSLE.notify->setValue(edit ? Stored("ORIGNOTIFY").toInt() : 5);
  rt::SetGeometry(aSLE.notify, {100, 235}, {35, 20});
  auto* group = new QGroupBox(dialog);
  rt::SetGeometry(group, {50, 122}, {120, 100});
  aSLE.birthday = AddRadio(group, "Birthday", 65, type == "B");
  aSLE.anniversary = AddRadio(group, "Anniversary", 40, type == "A");
  // Any type other than "A" or "B" checks Other, so exactly one button starts checked.
  aSLE.other = AddRadio(group, "Other", 15, type != "A" && type != "B");
  aSLE.note =
      tools::AddNote(dialog, {20, 110}, {20, 30}, {200, 80}, edit ? Stored("COMMENTS") : QString());
  return aSLE;
}

}  // namespace

void SCHEDULE::OccasionList() {
  // Only one list window at a time. Called is cleared by the window's close callback, and a
  // QPointer also empties when the window is destroyed.
  if (Called || !SelectOccasions()) return;
  if (FilterOnUserID.isEmpty()) {
    DBOccasiongotop();
  } else {
    // With a user filter, the list starts at that user's first key rather than at the first
    // occasion that is not a free slot.
    Occasions()->Seek(tables::UserKey(FilterOnUserID));
  }
  ListWindow::Setup setup{
      "OCCASION",
      {[this] { DBOccasiongotop(); }, [this](int64_t n) { return DBOccasionSkipper(n); },
       [] { return !Occasions() || Occasions()->Eof(); },
       [] { return Occasions() ? Occasions()->RecNo() : 0u; },
       [](uint32_t recno) {
         if (WorkArea* area = SelectOccasions()) area->GoTo(recno);
       }},
      {{"Date", 8, StoredDate},
       {"Occasion", 35, [] { return Stored("OCCASION"); }},
       {"Notify", 4, [] { return Stored("ORIGNOTIFY"); }}},
      {245, 165},
      [this](ListWindow* list) { Occasion(list, false); },
      [this](ListWindow* list) { Occasion(list, true); },
      [this] { OccasionDel(); },
      [] { Called = nullptr; },
  };
  // The window shifts right 20 pixels per holiday. For example, with HolidayCount 2 its x is
  // at.x() - 85.
  const QPoint at = rt::Position(this);
  auto* window =
      new ListWindow(this, {at.x() - 125 + 20 * HolidayCount, at.y() + height() - 350}, {270, 250},
                     "Occasion List  User ID " + CurrentUser, std::move(setup));
  window->setObjectName("OccasionList");
  Called = window;
  window->show();
  window->activateWindow();
}

void SCHEDULE::Occasion(QWidget* oOwner, bool lEdit) {
  WorkArea* area = SelectOccasions();
  if (!area) return;
  // The list may move the work area while this dialog is open, so the record shown here is noted
  // and restored before use.
  const uint32_t remembered = area->RecNo();
  auto* dialog = new ApptWindow(oOwner, *this, {150, 140}, {250, 340}, "Occasions", false);
  dialog->setObjectName("OccasionDialog");
  QLineEdit* date = tools::AddEntry(dialog, "Actual Date", {20, 285}, {100, 285}, {65, 20}, 8,
                                    CalDate, lEdit ? StoredDate() : QString());
  const OccasionControls aSLE = BuildOccasionControls(dialog, lEdit);
  const auto to_record = [remembered] {
    if (WorkArea* occasions = SelectOccasions()) occasions->GoTo(remembered);
  };
  // Regaining focus puts the area back on the edited record, undoing moves made by the list.
  dialog->on_focus_in = to_record;
  dialog->on_close = [this, dialog] {
    dialog->Destroy();
    activateWindow();
  };
  // Guarded so that reactivation is skipped if the owner was closed while the dialog stayed open.
  QPointer<QWidget> owner = oOwner;
  tools::AddButton(dialog, "Save", {100, 5}, {50, 25}, [=, this] {
    // This restore comes first so an edit locks and writes the record the dialog was opened on.
    to_record();
    if (SaveOccasion(date, !lEdit, aSLE)) {
      dialog->Destroy();
      if (owner) owner->activateWindow();
    } else {
      // SaveOccasion returns false only for a bad date or bad notice days. The dialog then stays
      // open for correction.
      date->setFocus();
    }
  });
  dialog->show();
  dialog->activateWindow();
  date->setFocus();
}
