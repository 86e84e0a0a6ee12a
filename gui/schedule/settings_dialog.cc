/*
 * The "User Settings" window: at most one is open at a time, its controls are filled from
 * Public(), and its Save button, Close button and close box all go through Leave. Leave calls
 * SaveSettings, which copies the controls back into Public(), applies them to the main window and,
 * when asked, writes the settings file. The window is destroyed only when the values were taken,
 * so an empty User ID keeps it open. The Called flag is set by SettingsDialog and cleared by Leave
 * and by the destructor.
 */
#include "gui/schedule/settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "gui/schedule/picsle.h"
#include "gui/schedule/publics.h"
#include "gui/schedule/schedule.h"
#include "runtime/dates.h"
#include "runtime/ui/entry_field.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"
#include "runtime/ui/palette.h"

namespace {

// True while a settings dialog is open.
bool Called = false;

// Height of a drop-down list's box; the rest of its layout height is the list.
constexpr int kBoxHeight = 20;

// Names come in the order of rt::ColourTable; SaveSettings turns the chosen name back into an
// index with rt::ColourIndex.
QStringList ColourNames() {
  QStringList names;
  for (const rt::ColourName& colour : rt::ColourTable()) names << colour.name;
  return names;
}

class SettingsWindow : public QWidget {
 public:
  // The window is a fixed-size 250 x 250 tool window owned by the main window.
  SettingsWindow(SCHEDULE* owner, bool lOverride)
      : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
        owner_(owner),
        lOverride_(lOverride) {
    setObjectName("SettingsDialog");
    setWindowTitle("User Settings");
    rt::SetGeometry(this, {150, 200}, {250, 250});
    setFixedSize(250, 250);
    BuildControls();
  }
  // Clearing the flag here also lets a new dialog open when this one is deleted along with its
  // owner.
  ~SettingsWindow() override { Called = false; }

 protected:
  // The close box is refused so that it acts like the Close button: it applies the values, saves
  // them only when lOverride_ is set, and closes only when they were taken.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (Leave(lOverride_)) Destroy();
  }

 private:
  void BuildControls();
  void AddLabel(const char* caption, QPoint pos);
  QComboBox* AddDropDown(const char* name, const QStringList& items, const QString& shown,
                         QPoint pos, QSize size);
  QSpinBox* AddSpin(const char* name, int max, int value, QPoint pos);
  void AddButton(const char* caption, QPoint pos, bool lSaveit);

  // The three ways out: apply, close when the values were taken, then in
  // any case repaint the month and give the focus back to the main window.
  bool Leave(bool lSaveit) {
    // The month is repainted and the focus handed back even when the values were refused.
    const bool taken = SaveSettings(aSle_, lSaveit, owner_);
    Called = false;
    owner_->PaintMonth(owner_->CurrDate);
    owner_->activateWindow();
    return taken;
  }
  // deleteLater is used because Destroy runs from inside this window's own event and signal
  // handlers.
  void Destroy() {
    hide();
    deleteLater();
  }

  SCHEDULE* owner_;
  bool lOverride_;
  SettingsControls aSle_;
};

void SettingsWindow::BuildControls() {
  const PublicVars& p = Public();
  AddLabel("User ID", {20, 170});
  // At most 8 characters, typed in overwrite mode.
  aSle_.user_id = new QLineEdit(p.cUserID, this);
  aSle_.user_id->setObjectName("UserID");
  aSle_.user_id->setMaxLength(8);
  rt::SetGeometry(aSle_.user_id, {100, 170}, {52, 20});
  rt::BindKeyHandler(aSle_.user_id, CalatK, rt::TypingMode::kOverwrite);

  aSle_.all_users = new QCheckBox("View all users?", this);
  aSle_.all_users->setObjectName("ViewAllUsers");
  aSle_.all_users->setChecked(p.lIsmaster);
  rt::SetGeometry(aSle_.all_users, {100, 145}, {90, 20});
  rt::BindMoveHandler(aSle_.all_users, CalMove);

  AddLabel("Date Format", {20, 115});
  // With the layout area {100, 35} and {80, 100}, the box goes to y 115 and the list uses the 80
  // units below it.
  aSle_.date_format =
      AddDropDown("DateFormat", rt::DateFormats(), p.cDformat, {100, 35}, {80, 100});
  AddLabel("Background", {20, 90});
  // The spin shows the background number less 1000, from 0 to 11; for example, 1005 shows as 5,
  // and SaveSettings adds the 1000 back.
  aSle_.background = AddSpin("Background", 11, p.nBackground - 1000, {100, 90});
  AddLabel("Foreground", {20, 65});
  aSle_.foreground = AddDropDown("Foreground", ColourNames(), p.cHue, {100, 15}, {80, 70});
  AddLabel("Notification", {20, 40});
  aSle_.notification = AddSpin("Notification", 120, p.nNotifyme, {100, 40});
  AddButton("Save", {100, 5}, true);
  // Close saves the file only when lOverride_ is set; with false it just applies the values.
  AddButton("Close", {175, 5}, lOverride_);
}

void SettingsWindow::AddLabel(const char* caption, QPoint pos) {
  auto* label = new QLabel(caption, this);
  rt::SetGeometry(label, pos, label->sizeHint());
}

// The layout gives a drop-down list's size with its list open: the box
// stands at the top of that area and the list shows the whole items that
// fit below it.
QComboBox* SettingsWindow::AddDropDown(const char* name, const QStringList& items,
                                       const QString& shown, QPoint pos, QSize size) {
  auto* box = new QComboBox(this);
  box->setObjectName(name);
  box->addItems(items);
  // The match ignores case; a name that is not found (-1) selects the first item.
  box->setCurrentIndex(std::max(0, box->findText(shown, Qt::MatchFixedString)));
  // Whole rows that fit below the box, at least one; for example, (100 − 20) / 16 = 5 with a
  // 16-pixel font.
  box->setMaxVisibleItems(std::max(1, (size.height() - kBoxHeight) / box->fontMetrics().height()));
  rt::SetGeometry(box, {pos.x(), pos.y() + size.height() - kBoxHeight}, {size.width(), kBoxHeight});
  rt::BindMoveHandler(box, CalMove);
  return box;
}

QSpinBox* SettingsWindow::AddSpin(const char* name, int max, int value, QPoint pos) {
  auto* spin = new QSpinBox(this);
  spin->setObjectName(name);
  spin->setRange(0, max);
  spin->setValue(value);
  rt::SetGeometry(spin, pos, {50, 20});
  rt::BindMoveHandler(spin, CalMove);
  return spin;
}

// Each button leaves with its own lSaveit and closes the window only when the values were taken.
void SettingsWindow::AddButton(const char* caption, QPoint pos, bool lSaveit) {
  auto* button = new QPushButton(caption, this);
  rt::SetGeometry(button, pos, {60, 25});
  connect(button, &QPushButton::clicked, this, [this, lSaveit] {
    if (Leave(lSaveit)) Destroy();
  });
}

// Puts the new user filter, picture and text colour into the main window.
void ApplyToMainWindow(const PublicVars& p, SCHEDULE* oCal) {
  // An empty filter shows every user; otherwise the ID is padded with blanks to 8 characters, the
  // entry's maximum length, so "ann" becomes "ann     ".
  oCal->FilterOnUserID = p.lIsmaster ? QString() : p.cUserID.leftJustified(8, ' ');
  oCal->CurrentUser = p.cUserID;
  oCal->BackGroundBitMap = p.nBackground;
  oCal->ForegroundColor = p.nHue;
  // The "Scratch Pad" label takes the new text colour.
  QPalette label = oCal->oStatic->palette();
  label.setColor(QPalette::WindowText, rt::PaletteColor(p.nHue));
  oCal->oStatic->setPalette(label);
  oCal->ApplyPresentation();
  oCal->update();
}

}  // namespace

// A second call while a dialog is open does nothing.
void SettingsDialog(SCHEDULE* oOwner, bool lOverride) {
  if (Called) return;
  Called = true;
  auto* dialog = new SettingsWindow(oOwner, lOverride);
  dialog->show();
  dialog->activateWindow();
}

// An empty (trimmed) User ID stops here with a message, before any other control is read.
bool SaveSettings(const SettingsControls& aSle, bool lSaveit, SCHEDULE* oCal) {
  PublicVars& p = Public();
  QWidget* dialog = aSle.user_id->window();
  p.cUserID = aSle.user_id->text().trimmed();
  if (p.cUserID.isEmpty()) {
    rt::ShowMessage(dialog, "You must enter a User ID!");
    return false;
  }
  p.lIsmaster = aSle.all_users->isChecked();
  p.nBackground = aSle.background->value() + 1000;
  p.nNotifyme = aSle.notification->value();
  p.cDformat = aSle.date_format->currentText();
  p.cHue = aSle.foreground->currentText();
  p.nHue = rt::ColourIndex(p.cHue);
  // DSET receives the chosen date format before the main window is updated and Leave repaints the
  // month.
  DSET(p.cDformat);
  ApplyToMainWindow(p, oCal);
  QString error;
  // A failed file write is only reported: the values are already applied and the result stays
  // true, so the window still closes.
  if (lSaveit && !SaveSettingsFile(&error)) {
    rt::ShowMessage(dialog, QObject::tr("The settings could not be saved: %1").arg(error));
  }
  return true;
}
