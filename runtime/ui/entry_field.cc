/*
 * Turns Qt key presses into the program's key codes and runs handlers after a widget has applied
 * each key. KeyCode gives 0 for a press of a modifier alone, the table's code for named keys,
 * CharCode for a typed character, and kOtherKeyBase | key for any other key. Two event filters,
 * each a child of its widget, send the key on to the widget and then call the handler.
 * LineEditBinding hands the handler a LineEditField, and MoveBinding holds back Enter, Up and
 * Down. LineEditField converts the program's 1-based positions to QLineEdit's 0-based cursor.
 * PostKeyTo reads the table backwards to queue a key press.
 */
#include "runtime/ui/entry_field.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace rt {
namespace {

// One row of the two-way table between a Qt key and a program code.
struct NamedKey {
  Qt::Key key;
  int code;
};

// Keys with a code of their own. Return comes before Enter so that posting
// kEnter sends Return.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Backspace, keys::kBackspace},
    {Qt::Key_Tab, keys::kTab},
    {Qt::Key_Return, keys::kEnter},
    {Qt::Key_Enter, keys::kEnter},
    {Qt::Key_Escape, keys::kEscape},
    {Qt::Key_PageUp, keys::kPageUp},
    {Qt::Key_PageDown, keys::kPageDown},
    {Qt::Key_End, keys::kEnd},
    {Qt::Key_Home, keys::kHome},
    {Qt::Key_Left, keys::kLeft},
    {Qt::Key_Up, keys::kUp},
    {Qt::Key_Right, keys::kRight},
    {Qt::Key_Down, keys::kDown},
    {Qt::Key_Insert, keys::kInsert},
    {Qt::Key_Delete, keys::kDelete},
    {Qt::Key_Backtab, keys::kShiftTab},
};

// Codes of the keys that no Qt key maps to, kept clear of every code above.
constexpr int kOtherKeyBase = 0x40000000;

// Presses of these keys alone produce no code, so handlers never see them.
bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

// A character the line edit inserts: Ctrl, Alt and Meta make shortcuts,
// except Ctrl+Alt, which is AltGr on some keyboards.
bool TypesCharacter(const QKeyEvent& event) {
  const QString text = event.text();
  // Dead keys and multi-character input give no single printable character, so they are not typed
  // characters.
  if (text.size() != 1 || !text.at(0).isPrint()) return false;
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool alt_gr = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
  return alt_gr || !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The range CharCode produces, so every typed character counts, including those folded to 255.
bool IsTyped(int code) { return code >= 32 && code <= 255; }

// The keys that move on from a field rather than edit it.
bool IsNavigation(int code) {
  return code == keys::kEnter || code == keys::kUp || code == keys::kDown;
}

void PostKeyTo(QWidget* widget, int code) {
  // find_if takes the first match, so a code shared by two keys posts the earlier one.
  auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                            [code](const NamedKey& k) { return k.code == code; });
  // Codes with no named key, such as typed characters, are dropped.
  if (named == std::end(kNamedKeys)) return;
  // Shift is added because kShiftTab maps to Key_Backtab, which Qt reports with Shift held.
  const Qt::KeyboardModifiers mods = code == keys::kShiftTab ? Qt::ShiftModifier : Qt::NoModifier;
  // postEvent takes ownership of the event and delivers it once control returns to the event loop.
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, named->key, mods));
}

// KeyTarget over any widget, for navigation-only handlers.
class WidgetTarget : public KeyTarget {
 public:
  // Not owned; the binding holding this target is a child of the widget.
  explicit WidgetTarget(QWidget* widget) : widget_(widget) {}
  void PostKey(int code) override { PostKeyTo(widget_, code); }
  void TakeFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
  QWidget* widget() const override { return widget_; }

 private:
  QWidget* widget_;
};

// Event filter that lets the line edit apply each key press, then calls the
// handler with the key's code.
class LineEditBinding : public QObject {
 public:
  LineEditBinding(QLineEdit* edit, EntryKeyHandler handler, TypingMode mode)
      : QObject(edit), edit_(edit), field_(edit), handler_(std::move(handler)), mode_(mode) {
    edit->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* key_event = static_cast<QKeyEvent*>(event);
    const int code = KeyCode(*key_event);
    // Modifier-only presses go on to the edit untouched.
    if (code == 0) return false;
    // Selecting the next character makes the typed one replace it; e.g. "abc" with the cursor at 1
    // and 'x' typed gives "axc". At the end of the text, or with text already selected, nothing is
    // marked.
    if (mode_ == TypingMode::kOverwrite && IsTyped(code)) MarkCharacterAfterCaret();
    QPointer<QLineEdit> alive(edit_);
    // The edit applies the key here, before the handler runs; returning true keeps Qt from
    // delivering it a second time.
    static_cast<QObject*>(edit_)->event(event);
    // If the key destroyed the edit, the handler is not called and the binding does not touch it
    // again.
    if (!alive) return true;
    handler_(code, field_);
    // An ignored key press goes on to the parent widgets even when the filter returns true, so
    // accepting keeps navigation keys at the field.
    if (IsNavigation(code)) event->accept();
    return true;
  }

 private:
  void MarkCharacterAfterCaret() {
    const int caret = edit_->cursorPosition();
    // Marks one character only when there is no selection and a character follows the cursor.
    if (!edit_->hasSelectedText() && caret < edit_->text().size()) edit_->setSelection(caret, 1);
  }

  QLineEdit* edit_;
  LineEditField field_;
  EntryKeyHandler handler_;
  TypingMode mode_;
};

// Event filter that keeps Enter, Up and Down from the widget and gives them
// to the handler; other keys reach the handler after the widget.
class MoveBinding : public QObject {
 public:
  MoveBinding(QWidget* widget, KeyHandler handler)
      : QObject(widget), widget_(widget), target_(widget), handler_(std::move(handler)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::KeyPress) return false;
    const int code = KeyCode(*static_cast<QKeyEvent*>(event));
    if (code == 0) return false;
    // The widget never sees these, so a spin box does not step and a combo box keeps its choice.
    if (IsNavigation(code)) {
      handler_(code, target_);
      event->accept();
      return true;
    }
    QPointer<QWidget> alive(widget_);
    static_cast<QObject*>(widget_)->event(event);
    if (alive) handler_(code, target_);
    return true;
  }

 private:
  QWidget* widget_;
  WidgetTarget target_;
  KeyHandler handler_;
};

}  // namespace

int KeyCode(const QKeyEvent& event) {
  const int key = event.key();
  if (IsModifierKey(key)) return 0;
  // Checked before the table because Shift+Tab can arrive as Key_Tab with Shift held.
  if (key == Qt::Key_Tab && (event.modifiers() & Qt::ShiftModifier)) return keys::kShiftTab;
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return named.code;
  }
  if (TypesCharacter(event)) return CharCode(event.text().at(0));
  // The high bit keeps these codes clear of the table's codes and of 32..255.
  return kOtherKeyBase | key;
}

QString LineEditField::Text() const { return edit_->text(); }

void LineEditField::SetText(const QString& text) { edit_->setText(text); }

EntryField::Range LineEditField::Marked() const {
  const int caret = edit_->cursorPosition();
  // No selection: an empty range at the cursor, 1-based.
  if (!edit_->hasSelectedText()) return {caret + 1, caret + 1};
  // The anchor is the end of the selection away from the cursor; e.g. text selected from 2 to 5
  // with the cursor at 2 gives {6, 3}.
  const int anchor =
      edit_->selectionStart() == caret ? edit_->selectionEnd() : edit_->selectionStart();
  return {anchor + 1, caret + 1};
}

void LineEditField::Mark(int start, int end) {
  // Valid positions run from 1 to length + 1; e.g. in "abc", Mark(0, 9) clamps to 1..4 and selects
  // all three characters.
  const int last = edit_->text().size() + 1;
  start = std::clamp(start, 1, last);
  end = std::clamp(end, 1, last);
  if (start == end) {
    edit_->setCursorPosition(end - 1);
  } else {
    // When start > end the length is negative and QLineEdit selects backwards, leaving the cursor
    // at end.
    edit_->setSelection(start - 1, end - start);
  }
}

void LineEditField::DeleteMarked() {
  // Without a selection nothing is deleted.
  if (edit_->hasSelectedText()) edit_->del();
}

int LineEditField::BufferLength() const { return edit_->maxLength(); }

void LineEditField::PostKey(int code) { PostKeyTo(edit_, code); }

void LineEditField::TakeFocus() { edit_->setFocus(Qt::OtherFocusReason); }

QWidget* LineEditField::widget() const { return edit_; }

void BindKeyHandler(QLineEdit* edit, EntryKeyHandler handler, TypingMode mode) {
  // Not leaked: the binding is a child of the edit.
  new LineEditBinding(edit, std::move(handler), mode);
}

void BindMoveHandler(QWidget* widget, KeyHandler handler) {
  new MoveBinding(widget, std::move(handler));
}

}  // namespace rt
