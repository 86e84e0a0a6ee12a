// OrviDialog: the base of the form windows (login, user list, user edit). A
// dialog that may be bound to one work area of the main session and to one
// record of it: its edit controls carry data links to fields of that
// record; the dialog moves through the table, shows a record, writes the
// controls back under a record lock, appends and deletes records and, when
// Use_Notify is set at creation, follows the work area's notifications. It
// also gives every edit control the key handler that suits its field,
// translates its captions through a caption table, and centres itself.
//
// A dialog whose DbArea is empty is a plain dialog: the record operations do
// nothing, and getData returns false.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/ui/entry_field.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace table {
class Status;
class WorkArea;
}  // namespace table

// The event number the table engine's notifications arrive under.
inline constexpr int kTableNotifyEvent = 1049600;

// The field an edit control is bound to: a field of a work area of the main
// session, kept by name.
struct DataLink {
  QString alias;  // the work area
  QString field;  // the field's name as the table spells it
};

// An edit control bound to one field of the current record. Entry fields
// show character fields without their trailing blanks, numbers as stored,
// dates in the program's date format, logical fields as "Y" or "N"; check
// boxes show logical fields. The object lives as long as its widget.
class EditControl : public QObject {
 public:
  static EditControl* Bind(QLineEdit* edit, DataLink link);
  static EditControl* Bind(QCheckBox* box, DataLink link);

  QWidget* widget() const { return widget_; }
  QLineEdit* entryField() const;  // nullptr for a check box
  QCheckBox* checkBox() const;    // nullptr for an entry field
  const DataLink& link() const { return link_; }

  void setData();        // shows the value the link reads from the current record
  void getData();        // stores the shown value into the current record
  bool changed() const;  // edited by the user since it was last shown

  // The key handler, run after the control applied each key; replaces the
  // previous one. An entry field's handler sees it as an entry field, a check
  // box's only as a key target.
  void SetKeyHandler(std::function<void(int key, rt::EntryField& field)> handler);
  void SetMoveHandler(std::function<void(int key, rt::KeyTarget& target)> handler);
  // Run when the entry field loses the input focus; replaces the previous one.
  void SetLeaveHandler(std::function<void(rt::EntryField& field)> handler);

 private:
  EditControl(QWidget* widget, DataLink link);
  table::WorkArea* Area() const;
  int FieldIndex(table::WorkArea* area) const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QWidget* widget_;
  DataLink link_;
  bool box_changed_ = false;
  bool key_bound_ = false;
  bool in_leave_ = false;
  std::function<void(int, rt::EntryField&)> key_handler_;
  std::function<void(int, rt::KeyTarget&)> move_handler_;
  std::function<void(rt::EntryField&)> leave_handler_;
};

class OrviDialog : public QDialog {
  Q_OBJECT

 public:
  using Hook = std::function<void(OrviDialog*)>;
  using Check = std::function<bool(OrviDialog*)>;

  // init: a dialog placed inside `oParent` (the desktop when null) at `aPos`
  // (lower-left corner) with the drawing-area size `aSize`, owned by
  // `oOwner`. Closing it from its frame runs destroy() until another close
  // action is set.
  OrviDialog(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize);
  ~OrviDialog() override;

  QString DbArea;  // alias of the bound work area; empty: none
  bool Use_Notify = false;
  Check OKExit;  // false refuses the write of getData
  Hook GetHook;  // after the controls were written and committed
  Hook SetHook;  // after the controls were loaded
  Hook AddHook;  // after a new record was appended and shown
  std::vector<EditControl*> EdControls;
  Check ConfirmDelete;  // false cancels DelRec
  uint32_t CurrentRec = 1;
  QString TranslationDB;  // caption table; empty: no translation
  std::vector<QWidget*> aCaptionObjs;
  bool lCenter = true;

  // Takes the work area's current record as the one shown, gives every edit
  // control its key handler, registers for notifications (Use_Notify),
  // focuses the first edit control and centres the dialog (lCenter).
  virtual OrviDialog* create();

  void skip(int64_t n);
  void setData();
  bool getData();  // true only when the record was locked and written
  void DbGoTop();
  void DBGoBottom();
  void AddRec();
  void DelRec();
  // The reaction to the work area's notification `nCode`.
  OrviDialog* Notify(int nEvent, int nCode, int nExtra = 0);
  // Translates the title and the captions of aCaptionObjs through the
  // caption table (created with its index on first use), then repaints.
  void Translate();
  // Gives `control` the key handler for the type of its bound field, found
  // by exact (case-sensitive) name: SLENumeric with the field's width and
  // decimals, SLELogical, SLEDate (checked on leaving the field), none for
  // a memo, SLEatK otherwise and for a field the table lacks. A check box
  // has no text to mask: it gets SLEMove unless its field is a memo.
  void Set_SLEPic(EditControl* control);
  // Deregisters, forgets the binding and the hooks, and destroys the window
  // (the object is deleted once control returns to the event loop).
  virtual void destroy();

  // The action of the frame's close button.
  void SetCloseAction(std::function<void()> action);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes nothing: the form windows end through their close action.
  void reject() override {}

 private:
  class Pause;
  table::WorkArea* Area() const;
  void Translator();
  void SetCenter();
  void SaveAndGoToEnd(table::Status (table::WorkArea::*go)());
  QSize ParentSize() const;  // of the parent's drawing area, or the desktop
  void PlaceAt(QPoint pos);  // lower-left corner in the parent's coordinates
  void TranslateCaption(table::WorkArea& captions, QString* caption);
  void Register(table::WorkArea* area);
  void Deregister();

  QWidget* placement_parent_;
  std::function<void()> close_action_;
  table::WorkArea* notify_area_ = nullptr;
  int notify_client_ = -1;
};

// The controls of `window` that carry a caption (statics, group boxes, check
// boxes, push buttons, radio buttons), direct children only, in creation
// order.
std::vector<QWidget*> GetCaptionObj(QWidget* window);

// A control's caption, and setting it.
QString Caption(const QWidget* control);
void SetCaption(QWidget* control, const QString& text);

// Static texts right-aligned and vertically centred, as the forms label
// their fields.
inline constexpr Qt::Alignment kAlignRightCentred = Qt::AlignRight | Qt::AlignVCenter;

// Controls of the form layouts, placed at `pos` (lower-left corner) inside
// `parent`.
QLabel* FormLabel(QWidget* parent, const char* caption, Qt::Alignment align, QPoint pos,
                  QSize size);
QLineEdit* FormEntryField(QWidget* parent, int max_length, QPoint pos, QSize size);
QPushButton* FormButton(QWidget* parent, const char* caption, QPoint pos, QSize size);
