// Entry fields as the key handlers see them, and the binding of a handler to
// a real widget.
//
// A key handler is a plain function called after every key press, once the
// field has applied the key in its usual way (a typed character already
// stands before the caret, Backspace and Delete have already deleted). It
// repairs the field through the small EntryField interface, so handlers can
// be tested without windows.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QChar>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace rt {

// The program's key codes. Printable characters arrive as their code 32 to
// 255 (characters beyond Latin-1 as 255, so masks treat them as printable
// non-digits); every other key has a code outside these.
namespace keys {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kPageUp = 0x10021;
inline constexpr int kPageDown = 0x10022;
inline constexpr int kEnd = 0x10023;
inline constexpr int kHome = 0x10024;
inline constexpr int kLeft = 0x10025;
inline constexpr int kUp = 0x10026;
inline constexpr int kRight = 0x10027;
inline constexpr int kDown = 0x10028;
inline constexpr int kInsert = 0x1002D;
inline constexpr int kDelete = 0x1002E;
inline constexpr int kShiftTab = 0x20009;
}  // namespace keys

// The key code of a key press; 0 for a press of a modifier key alone (Shift,
// Ctrl, ...), which handlers never see.
int KeyCode(const QKeyEvent& event);
// The code a typed character arrives as.
inline int CharCode(QChar c) { return c.unicode() < 255 ? c.unicode() : 255; }

// What every handler may do with the field it serves.
class KeyTarget {
 public:
  virtual ~KeyTarget() = default;
  // Queues a key press for the field; it is processed after the handler
  // returns. kTab / kShiftTab move the focus to the next / previous field.
  virtual void PostKey(int code) = 0;
  virtual void TakeFocus() = 0;
  // The widget messages about the field belong to; null when there is none.
  virtual QWidget* widget() const = 0;
};

// A single-line entry field. Positions are 1-based: position p is the place
// before the p-th character, so after typing three characters into an empty
// field the caret is at 4.
class EntryField : public KeyTarget {
 public:
  struct Range {
    int start;
    int end;  // the caret
  };

  virtual QString Text() const = 0;
  virtual void SetText(const QString& text) = 0;
  virtual Range Marked() const = 0;
  // Marks start..end (end is where the caret goes); Mark(p, p) only places
  // the caret. Positions are clamped to the text.
  virtual void Mark(int start, int end) = 0;
  virtual void DeleteMarked() = 0;
  // The most characters the field accepts.
  virtual int BufferLength() const = 0;

  int Caret() const { return Marked().end; }
};

// EntryField over a QLineEdit (not owned); the buffer length is its maxLength.
class LineEditField : public EntryField {
 public:
  explicit LineEditField(QLineEdit* edit) : edit_(edit) {}

  QString Text() const override;
  void SetText(const QString& text) override;
  Range Marked() const override;
  void Mark(int start, int end) override;
  void DeleteMarked() override;
  int BufferLength() const override;
  void PostKey(int code) override;
  void TakeFocus() override;
  QWidget* widget() const override;

 private:
  QLineEdit* edit_;
};

using EntryKeyHandler = std::function<void(int key, EntryField& field)>;
using KeyHandler = std::function<void(int key, KeyTarget& target)>;

enum class TypingMode { kInsert, kOverwrite };

// Runs `handler` after `edit` has applied each key press. In overwrite mode a
// typed character replaces the one after the caret. Enter, Up and Down stop
// at the field once the handler has seen them.
void BindKeyHandler(QLineEdit* edit, EntryKeyHandler handler,
                    TypingMode mode = TypingMode::kInsert);

// Binds a navigation handler to a check box, spin box or combo box. Enter,
// Up and Down go to the handler only, so moving on never steps a value or
// changes a choice; every other key is applied by the widget first.
void BindMoveHandler(QWidget* widget, KeyHandler handler);

}  // namespace rt
