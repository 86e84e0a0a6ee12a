// The main window's own controls: tool buttons, scratch pad, help.
#include "gui/schedule/schedule.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/schedule/settings_dialog.h"
#include "gui/schedule/tables.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/help.h"

// The help viewer is made before the buttons because the Help button connects to oHelp, and a
// connection to a null receiver would not be made.
SCHEDULE::SCHEDULE(QPoint aPos, QSize aSize, QWidget* oParent) : CALENDAR(aPos, aSize, oParent) {
  oHelp = new rt::HelpViewer(this, "Schedule", QUrl("qrc:/help/index.html"));
  BuildToolButtons();
  BuildScratchPad();
}

QPushButton* SCHEDULE::AddButton(const char* caption, QPoint pos, QSize size) {
  auto* button = new QPushButton(caption, this);
  rt::SetGeometry(button, pos, size);
  return button;
}

// Two rows of 85 x 20 buttons at heights 5 and 30. Settings passes false, so that dialog's Close
// button applies the values without writing the settings file. Scan Occasions passes true, so
// reminders the user declined are announced again.
void SCHEDULE::BuildToolButtons() {
  const QSize size(85, 20);
  connect(AddButton("Holidays", {10, 5}, size), &QPushButton::clicked, this,
          &SCHEDULE::EditHoliday);
  connect(AddButton("Meetings", {10, 30}, size), &QPushButton::clicked, this,
          &SCHEDULE::MakeMeeting);
  connect(AddButton("Search", {105, 5}, size), &QPushButton::clicked, this, &SCHEDULE::Search);
  connect(AddButton("Occasions", {105, 30}, size), &QPushButton::clicked, this,
          &SCHEDULE::OccasionList);
  connect(AddButton("Scan Occasions", {200, 30}, size), &QPushButton::clicked, this,
          [this] { ScanOccasion(true); });
  connect(AddButton("Settings", {200, 5}, size), &QPushButton::clicked, this,
          [this] { SettingsDialog(this, false); });
  connect(AddButton("Report", {290, 30}, size), &QPushButton::clicked, this,
          &SCHEDULE::ReportQuery);
  connect(AddButton("Help", {290, 5}, size), &QPushButton::clicked, oHelp,
          &rt::HelpViewer::ShowContents);
}

// The pad wraps at word boundaries, or anywhere when a word is wider than the pad, so no
// horizontal scroll bar is needed. Cut, Copy and Paste call the pad's own clipboard slots, so they
// act on the pad's selection.
void SCHEDULE::BuildScratchPad() {
  oStatic = new QLabel("Scratch Pad", this);
  rt::SetGeometry(oStatic, {300, 235}, oStatic->sizeHint());
  oStatus = new QPlainTextEdit(this);
  oStatus->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  oStatus->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  oStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rt::SetGeometry(oStatus, {295, 55}, {140, 180});
  const QSize size(65, 15);
  connect(AddButton("Cut", {225, 95}, size), &QPushButton::clicked, oStatus, &QPlainTextEdit::cut);
  connect(AddButton("Copy", {225, 80}, size), &QPushButton::clicked, oStatus,
          &QPlainTextEdit::copy);
  connect(AddButton("Paste", {225, 65}, size), &QPushButton::clicked, oStatus,
          &QPlainTextEdit::paste);
}

// The pad gets its blank whatever the calendar's Create returned, but the occasion table is opened
// only when that Create succeeded; otherwise its failure is returned unchanged.
table::Status SCHEDULE::Create() {
  table::Status s = CALENDAR::Create();
  oStatus->setPlainText(" ");
  return s.ok() ? tables::OpenOccasion(tables::MainSession()) : s;
}

// The cursor belongs to the document, not to the widget, so the text always goes at the end while
// the user's caret and selection in the pad stay where they were.
void SCHEDULE::AddToStatus(const QString& cMsg) {
  QTextCursor cursor(oStatus->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(cMsg + "\r\n");
}
