/*
 * Ties dialogs to table records. EditControl links one line edit or check box to a field of a
 * named work area in the main session: it copies the field in (setData) and out (getData) and
 * carries the key, move and leave handlers that Set_SLEPic picks by field type. OrviDialog keeps
 * its record in CurrentRec and moves it by skip, top, bottom, add and delete, each of which first
 * writes the controls back under a record lock. Pause holds Use_Notify false during that work.
 * When Use_Notify is set at create(), the dialog also follows moves made elsewhere through Notify.
 * Translate swaps captions through a caption table, adding unknown ones.
 */
#include "gui/schedule/multidialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <utility>

#include "gui/schedule/picsle.h"
#include "gui/schedule/tables.h"
#include "runtime/dates.h"
#include "runtime/table/file_names.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"

namespace {

// Shown by getData when the dialog's record cannot be locked.
constexpr char kLockedMessage[] = "Record is currently locked! Not updated.";

// The caption table: the text as shown, and the text to show instead.
const std::vector<table::FieldDef>& CaptionFields() {
  // Used only to create the caption table when its file is missing; Translator indexes it on BASE.
  static const std::vector<table::FieldDef> fields = {{"BASE", 'C', 75}, {"TRANSLATE", 'C', 100}};
  return fields;
}

// A negative index, from a field name not found, gives nullptr, and callers then skip the control.
const table::FieldDef* FieldOf(table::WorkArea* area, int index) {
  return index < 0 ? nullptr : &area->fields()[index];
}

}  // namespace

// --- EditControl -------------------------------------------------------------

EditControl::EditControl(QWidget* widget, DataLink link)
    : QObject(widget), widget_(widget), link_(std::move(link)) {}

EditControl* EditControl::Bind(QLineEdit* edit, DataLink link) {
  return new EditControl(edit, std::move(link));
}

EditControl* EditControl::Bind(QCheckBox* box, DataLink link) {
  auto* control = new EditControl(box, std::move(link));
  // Only user clicks set the flag; setChecked in setData emits no clicked signal, so loading a
  // record leaves it false.
  QObject::connect(box, &QCheckBox::clicked, control, [control] { control->box_changed_ = true; });
  return control;
}

QLineEdit* EditControl::entryField() const { return qobject_cast<QLineEdit*>(widget_); }
QCheckBox* EditControl::checkBox() const { return qobject_cast<QCheckBox*>(widget_); }

// Looked up by alias at each use, so a closed table yields nullptr rather than a stale pointer.
table::WorkArea* EditControl::Area() const {
  return tables::MainSession().Area(link_.alias.toStdString());
}

int EditControl::FieldIndex(table::WorkArea* area) const {
  return area ? area->FieldIndex(link_.field.toStdString()) : -1;
}

// Shows the current record's field; when the field or its area is missing, the control shows an
// empty text or an unchecked box.
void EditControl::setData() {
  table::WorkArea* area = Area();
  const table::FieldDef* f = area ? FieldOf(area, FieldIndex(area)) : nullptr;
  if (QCheckBox* box = checkBox()) {
    box->setChecked(f && area->GetLogical(f->name));
    box_changed_ = false;
    return;
  }
  QString shown;
  if (f) {
    switch (f->type) {
      case 'C':
        shown = tables::FromTable(area->GetTrimmed(f->name));
        break;
      case 'D':
        shown = rt::DateToText(rt::KeyToDate(QString::fromLatin1(area->GetDate(f->name))));
        // A date equal to the empty-date text is shown blank.
        if (shown.trimmed() == rt::EmptyDateText().trimmed()) shown.clear();
        break;
      case 'L':
        shown = area->GetLogical(f->name) ? "Y" : "N";
        break;
      case 'N':
        shown = tables::FromTable(area->GetText(f->name)).trimmed();
        break;
      default:
        shown = tables::FromTable(area->GetText(f->name));
    }
  }
  entryField()->setText(shown);  // also clears the modified flag
}

// Writes the control into the current record's field. A date that does not parse leaves the field
// unchanged; every type except date and logical goes in as text.
void EditControl::getData() {
  table::WorkArea* area = Area();
  const table::FieldDef* f = area ? FieldOf(area, FieldIndex(area)) : nullptr;
  if (!f) return;
  if (QCheckBox* box = checkBox()) {
    area->PutLogical(f->name, box->isChecked());
    return;
  }
  const QString text = entryField()->text();
  if (f->type == 'D') {
    bool ok = false;
    const QDate date = rt::TextToDate(text, &ok);
    if (ok) area->PutDate(f->name, rt::DateToKey(date).toStdString());
    return;
  }
  // A value the field cannot hold (a number that is none) leaves it as it was.
  area->PutText(f->name, tables::ToTable(text));
}

// A line edit reports its own modified flag, which the setText in setData clears.
bool EditControl::changed() const { return checkBox() ? box_changed_ : entryField()->isModified(); }

// A key handler replaces any move handler. The widget is bound once, and only when it is a line
// edit; later calls only swap the stored function.
void EditControl::SetKeyHandler(std::function<void(int, rt::EntryField&)> handler) {
  key_handler_ = std::move(handler);
  move_handler_ = nullptr;
  if (key_bound_ || !entryField()) return;
  key_bound_ = true;
  rt::BindKeyHandler(entryField(), [this](int key, rt::EntryField& field) {
    if (key_handler_) key_handler_(key, field);
  });
}

// Binds only a widget that is not a line edit, such as a check box. Because key_bound_ is shared,
// a control already bound keeps that binding and only the stored handler changes.
void EditControl::SetMoveHandler(std::function<void(int, rt::KeyTarget&)> handler) {
  move_handler_ = std::move(handler);
  key_handler_ = nullptr;
  if (key_bound_ || entryField()) return;
  key_bound_ = true;
  rt::BindMoveHandler(widget_, [this](int key, rt::KeyTarget& target) {
    if (move_handler_) move_handler_(key, target);
  });
}

void EditControl::SetLeaveHandler(std::function<void(rt::EntryField&)> handler) {
  // The filter is installed on the first non-null handler; clearing the handler leaves the filter
  // in place, and eventFilter then does nothing.
  if (!leave_handler_ && handler) widget_->installEventFilter(this);
  leave_handler_ = std::move(handler);
}

bool EditControl::eventFilter(QObject* watched, QEvent* event) {
  // A message shown by the handler takes the focus again; one check at a time.
  if (watched == widget_ && event->type() == QEvent::FocusOut && leave_handler_ && !in_leave_ &&
      entryField()) {
    in_leave_ = true;
    rt::LineEditField field(entryField());
    leave_handler_(field);
    in_leave_ = false;
  }
  // Returns false so the focus-out still reaches the widget.
  return false;
}

// --- OrviDialog ----------------------------------------------------------------

// Keeps Use_Notify false while the dialog works on its table itself, and
// puts the former value back when the work is done.
class OrviDialog::Pause {
 public:
  // Saves the dialog's flag and turns it off until Restore or the destructor puts it back.
  explicit Pause(OrviDialog* dialog) : dialog_(dialog), saved_(dialog->Use_Notify) {
    dialog->Use_Notify = false;
  }
  ~Pause() { Restore(); }
  // Safe to call twice: both calls write the same saved value.
  void Restore() { dialog_->Use_Notify = saved_; }

 private:
  OrviDialog* dialog_;
  bool saved_;
};

OrviDialog::OrviDialog(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize)
    : QDialog(oOwner), placement_parent_(oParent) {
  // A fixed-size dialog with only a title and a close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(aSize);
  PlaceAt(aPos);
  // The default close action; SetCloseAction replaces it.
  close_action_ = [this] { destroy(); };
}

OrviDialog::~OrviDialog() { Deregister(); }

table::WorkArea* OrviDialog::Area() const {
  return DbArea.isEmpty() ? nullptr : tables::MainSession().Area(DbArea.toStdString());
}

// Reads the starting record and installs each control's handlers. It registers for notifications
// only when Use_Notify is set at this point. A dialog without a table still focuses its first
// control and centres when lCenter is set.
OrviDialog* OrviDialog::create() {
  if (table::WorkArea* area = Area()) {
    CurrentRec = area->RecNo();
    for (EditControl* control : EdControls) Set_SLEPic(control);
    if (Use_Notify) Register(area);
  }
  if (!EdControls.empty()) EdControls.front()->widget()->setFocus(Qt::OtherFocusReason);
  if (lCenter) SetCenter();
  return this;
}

// Writes the controls back first; a veto from OKExit or a refused lock stops the move. Stepping
// past the end steps back, so on the last record skip(1) reaches Eof, Skip(-1) returns to that
// record, and CurrentRec stays the same.
void OrviDialog::skip(int64_t n) {
  table::WorkArea* area = Area();
  if (!area) return;
  Pause pause(this);
  area->GoTo(CurrentRec);
  if (!getData()) return;
  area->Skip(n);
  if (area->Eof()) area->Skip(-1);
  CurrentRec = area->RecNo();
  setData();
}

// Loads CurrentRec into the controls, then puts the pointer back where it was, so other users of
// the shared area find it unmoved.
void OrviDialog::setData() {
  table::WorkArea* area = Area();
  if (!area) return;
  Pause pause(this);
  const uint32_t former = area->RecNo();
  area->GoTo(CurrentRec);
  for (EditControl* control : EdControls) control->setData();
  if (SetHook) SetHook(this);
  // Use_Notify is restored before the pointer returns to former, so that move is seen with the
  // dialog's usual setting.
  pause.Restore();
  area->GoTo(former);
}

// OKExit can veto the write. Otherwise the dialog's record is locked, each control written, the
// record committed and unlocked, and then GetHook runs. A refused lock shows the message and
// returns false.
bool OrviDialog::getData() {
  table::WorkArea* area = Area();
  if (!area) return false;
  Pause pause(this);
  if (OKExit && !OKExit(this)) return false;
  area->GoTo(CurrentRec);
  const bool locked = area->RLock();
  if (locked) {
    for (EditControl* control : EdControls) control->getData();
    area->Commit();
    area->Unlock(CurrentRec);
    if (GetHook) GetHook(this);
  } else {
    rt::ShowMessage(this, kLockedMessage);
  }
  // Clients are told of a write whether or not the lock was taken.
  area->NotifyClients(table::kNotifyRecordWritten);
  return locked;
}

void OrviDialog::DbGoTop() { SaveAndGoToEnd(&table::WorkArea::GoTop); }

void OrviDialog::DBGoBottom() { SaveAndGoToEnd(&table::WorkArea::GoBottom); }

// Shared by DbGoTop and DBGoBottom: go is the WorkArea member that moves the pointer once the
// current record has been saved.
void OrviDialog::SaveAndGoToEnd(table::Status (table::WorkArea::*go)()) {
  table::WorkArea* area = Area();
  if (!area) return;
  Pause pause(this);
  if (!getData()) return;
  (area->*go)();
  CurrentRec = area->RecNo();
  setData();
}

// Saves the current record, then appends one. The controls and AddHook see the new record before
// it is unlocked.
void OrviDialog::AddRec() {
  table::WorkArea* area = Area();
  if (!area) return;
  Pause pause(this);
  if (!getData() || !area->Append().ok()) return;
  CurrentRec = area->RecNo();
  for (EditControl* control : EdControls) control->setData();
  if (AddHook) AddHook(this);
  area->Unlock(CurrentRec);
}

// ConfirmDelete may refuse. The record under the pointer is deleted; skip(-1) then moves from
// CurrentRec, and setData reloads the controls.
void OrviDialog::DelRec() {
  table::WorkArea* area = Area();
  if (!area) return;
  Pause pause(this);
  if (ConfirmDelete && !ConfirmDelete(this)) return;
  const uint32_t recno = area->RecNo();
  if (!area->RLock()) return;
  area->Delete();
  area->Unlock(recno);
  skip(-1);
  setData();
}

// Notifications are suspended while this runs, so the moves made here do not call back in. With
// Use_Notify set, edited controls are written to the record under the pointer before it moves
// (skipped without a word when the lock is refused), and the controls are reloaded; after a write
// or a move, the dialog follows the pointer. Without it, only events on the dialog's own record
// refresh it.
OrviDialog* OrviDialog::Notify(int, int nCode, int) {
  table::WorkArea* area = Area();
  if (!area) return this;
  area->SuspendNotifications(true);
  if (Use_Notify) {
    if (nCode == table::kNotifyBeforeMove) {
      const bool edited = std::any_of(EdControls.begin(), EdControls.end(),
                                      [](EditControl* c) { return c->changed(); });
      const uint32_t recno = area->RecNo();
      if (edited && area->RLock()) {
        for (EditControl* control : EdControls) control->getData();
        area->Commit();
        area->Unlock(recno);
        if (GetHook) GetHook(this);
      }
      setData();
    } else if (nCode >= table::kNotifyRecordWritten && nCode <= table::kNotifyGoBottom) {
      CurrentRec = area->RecNo();
      setData();
    }
  } else if (CurrentRec == area->RecNo()) {
    if (nCode == table::kNotifyRecordWritten) {
      for (EditControl* control : EdControls) control->setData();
    } else if (nCode == table::kNotifyAppended) {
      CurrentRec = area->RecNo();
      setData();
    }
  }
  area->SuspendNotifications(false);
  return this;
}

// An unknown field name is treated as a character field. Any leave handler is cleared first, so a
// control re-typed away from date loses the date check.
void OrviDialog::Set_SLEPic(EditControl* control) {
  table::WorkArea* area = Area();
  if (!area) return;
  const std::string name = control->link().field.toStdString();
  const auto& fields = area->fields();
  const auto found = std::find_if(fields.begin(), fields.end(),
                                  [&](const table::FieldDef& f) { return f.name == name; });
  const char type = found == fields.end() ? 'C' : found->type;
  control->SetLeaveHandler(nullptr);
  // A check box has no text to mask: whatever its field, it only moves on.
  if (control->checkBox()) {
    // A check box on a memo field gets no move handler at all.
    if (type == 'M') {
      control->SetMoveHandler(nullptr);
    } else {
      control->SetMoveHandler(SLEMove);
    }
    return;
  }
  switch (type) {
    case 'N': {
      // Reached only when the field was found, because an unknown field is typed 'C'.
      const int len = found->len;
      const int dec = found->dec;
      control->SetKeyHandler(
          [len, dec](int key, rt::EntryField& field) { SLENumeric(key, field, len, dec); });
      break;
    }
    case 'L':
      control->SetKeyHandler(SLELogical);
      break;
    case 'D':
      control->SetKeyHandler(SLEDate);
      // Leaving a date field that holds an invalid date pulls the focus back to it.
      control->SetLeaveHandler([](rt::EntryField& field) {
        if (!SLEValidateDate(field)) field.TakeFocus();
      });
      break;
    case 'M':
      control->SetKeyHandler(nullptr);
      break;
    default:
      control->SetKeyHandler(SLEatK);
  }
}

// Adds .DBF when the name lacks it in any case; for example, "captions" becomes "captions.DBF". It
// creates an empty caption table when the file is missing and repaints in every case; a failed
// create skips translation.
void OrviDialog::Translate() {
  if (!TranslationDB.isEmpty()) {
    QString file = TranslationDB;
    if (!file.toUpper().contains(".DBF")) file += ".DBF";
    const std::string path = file.toLocal8Bit().toStdString();
    if (!table::FileExists(path, ".dbf") && !table::CreateTable(path, CaptionFields()).ok()) {
      update();
      return;
    }
    Translator();
  }
  update();
}

// Opens the caption table shared, under the file's base name as alias. Without an index file, it
// reopens the table exclusively to build one on BASE, then reopens it shared and attaches that
// index. Then it translates the window title and each collected caption. The table is closed and
// the former selected alias restored whatever the outcome.
void OrviDialog::Translator() {
  table::Session& session = tables::MainSession();
  const std::string former = session.SelectedAlias();
  QString base = TranslationDB;
  const qsizetype ext = base.toUpper().indexOf(".DBF");
  // Example: "data/caps.dbf" gives the path "data/caps", the alias "caps" and the index
  // "data/caps.ntx".
  if (ext >= 0) base.chop(4);
  const std::string path = base.toLocal8Bit().toStdString();
  const std::string alias = QFileInfo(base).fileName().toStdString();
  const std::string index = path + ".ntx";

  table::WorkArea* captions = nullptr;
  table::Status s = session.Open(path, alias, table::OpenMode::kShared, &captions);
  if (s.ok() && table::FileExists(index, ".ntx")) {
    s = captions->AttachIndex(table::ResolveFile(index, ".ntx"));
  } else if (s.ok()) {
    // The shared handle is closed so the table can be reopened exclusively for CreateIndex.
    session.Close(alias);
    s = session.Open(path, alias, table::OpenMode::kExclusive, &captions);
    if (s.ok()) s = captions->CreateIndex(index, "BASE");
    session.Close(alias);
    if (s.ok()) s = session.Open(path, alias, table::OpenMode::kShared, &captions);
    if (s.ok()) s = captions->AttachIndex(index);
  }
  if (s.ok()) {
    QString title = windowTitle();
    if (!title.isEmpty()) {
      TranslateCaption(*captions, &title);
      setWindowTitle(title);
    }
    for (QWidget* control : aCaptionObjs) {
      QString caption = Caption(control);
      TranslateCaption(*captions, &caption);
      SetCaption(control, caption);
    }
  }
  session.Close(alias);
  if (!former.empty()) session.Select(former);
}

// An empty caption is left alone: as a key it would match every row.
void OrviDialog::TranslateCaption(table::WorkArea& captions, QString* caption) {
  if (caption->isEmpty()) return;
  const std::string key = tables::ToTable(*caption);
  // Seeks on the BASE index. A hit replaces the caption only when its TRANSLATE text is not blank.
  captions.Seek(key);
  if (captions.Found()) {
    const QString translated = tables::FromTable(captions.GetText("TRANSLATE")).trimmed();
    if (!translated.isEmpty()) *caption = translated;
    return;
  }
  // An unknown caption is appended with an empty TRANSLATE, so later runs find it. The append's
  // lock is released, and then all tables are committed.
  if (!captions.Append().ok()) return;
  captions.PutText("BASE", key);
  captions.Unlock();
  tables::MainSession().CommitAll();
}

QSize OrviDialog::ParentSize() const {
  // The placement parent's size, or the desktop's when there is no parent.
  return placement_parent_ ? placement_parent_->size() : rt::DesktopSize();
}

void OrviDialog::PlaceAt(QPoint pos) {
  // pos counts from the bottom-left corner of the parent or desktop; FromBottomLeft turns it into
  // a top-left rectangle, which is mapped to screen coordinates when there is a parent.
  const QRect inside = rt::FromBottomLeft(ParentSize().height(), pos, size());
  move(placement_parent_ ? placement_parent_->mapToGlobal(inside.topLeft()) : inside.topLeft());
}

// Example: in an 800×600 parent, a 221×168 dialog gets pos (289, 216), that is (800−221)/2 and
// (600−168)/2. Equal margins make the bottom-up measure land centred too.
void OrviDialog::SetCenter() {
  const QSize outer = ParentSize();
  PlaceAt(QPoint((outer.width() - width()) / 2, (outer.height() - height()) / 2));
}

// Clears the table link and hooks before hiding, so later calls or notifications find no area and
// return; deletion waits for the event loop.
void OrviDialog::destroy() {
  Deregister();
  DbArea.clear();
  OKExit = nullptr;
  GetHook = nullptr;
  SetHook = nullptr;
  EdControls.clear();
  ConfirmDelete = nullptr;
  CurrentRec = 0;
  hide();
  deleteLater();
}

void OrviDialog::SetCloseAction(std::function<void()> action) { close_action_ = std::move(action); }

void OrviDialog::closeEvent(QCloseEvent* event) {
  // Qt's own close is refused; close_action_ decides what happens, and by default that is
  // destroy().
  event->ignore();
  if (close_action_) close_action_();
}

void OrviDialog::Register(table::WorkArea* area) {
  Deregister();
  // The guard drops any notification that arrives after the dialog is deleted.
  QPointer<OrviDialog> self(this);
  notify_area_ = area;
  notify_client_ = area->AddClient([self](int code) {
    if (self) self->Notify(kTableNotifyEvent, code);
  });
}

// The work area may be gone (closed with its table); then so are its clients.
void OrviDialog::Deregister() {
  // The client is removed only while the alias still resolves to the same work area.
  if (notify_client_ < 0) return;
  if (Area() == notify_area_ && notify_area_) notify_area_->RemoveClient(notify_client_);
  notify_area_ = nullptr;
  notify_client_ = -1;
}

// --- Layout helpers -------------------------------------------------------------

QLabel* FormLabel(QWidget* parent, const char* caption, Qt::Alignment align, QPoint pos,
                  QSize size) {
  auto* label = new QLabel(caption, parent);
  label->setAlignment(align);
  rt::SetGeometry(label, pos, size);
  return label;
}

QLineEdit* FormEntryField(QWidget* parent, int max_length, QPoint pos, QSize size) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(max_length);
  rt::SetGeometry(edit, pos, size);
  return edit;
}

QPushButton* FormButton(QWidget* parent, const char* caption, QPoint pos, QSize size) {
  auto* button = new QPushButton(caption, parent);
  rt::SetGeometry(button, pos, size);
  return button;
}

// --- Captions ------------------------------------------------------------------

std::vector<QWidget*> GetCaptionObj(QWidget* window) {
  // Only direct children are examined; nested widgets and child windows are not collected.
  std::vector<QWidget*> controls;
  for (QObject* child : window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow()) continue;
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget) ||
        qobject_cast<QCheckBox*>(widget) || qobject_cast<QPushButton*>(widget) ||
        qobject_cast<QRadioButton*>(widget)) {
      controls.push_back(widget);
    }
  }
  return controls;
}

QString Caption(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  // QAbstractButton covers the check boxes, radio buttons and push buttons that GetCaptionObj
  // collects.
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return QString();
}

void SetCaption(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  }
}
