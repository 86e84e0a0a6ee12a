/*
 * Creates labelled controls as children of a dialog and places each with rt::SetGeometry. Each
 * control is named after its caption, so the dialog can look it up by that name. The dialog owns
 * every control through Qt's parent link.
 */
#include "gui/schedule/tool_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "runtime/ui/geometry.h"

namespace tools {

void AddLabel(QWidget* dialog, const QString& caption, QPoint pos) {
  auto* label = new QLabel(caption, dialog);
  rt::SetGeometry(label, pos, label->sizeHint());
}

QLineEdit* AddEntry(QWidget* dialog, const QString& caption, QPoint label_at, QPoint field_at,
                    QSize size, int buffer, rt::EntryKeyHandler handler, const QString& text) {
  AddLabel(dialog, caption, label_at);
  auto* edit = new QLineEdit(dialog);
  edit->setObjectName(caption);
  edit->setMaxLength(buffer);
  edit->setText(text);
  rt::SetGeometry(edit, field_at, size);
  // An empty handler becomes one that does nothing, so BindKeyHandler always gets a callable.
  if (!handler) handler = [](int, rt::EntryField&) {};
  rt::BindKeyHandler(edit, std::move(handler), rt::TypingMode::kOverwrite);
  return edit;
}

QPlainTextEdit* AddNote(QWidget* dialog, QPoint label_at, QPoint pos, QSize size,
                        const QString& text) {
  AddLabel(dialog, "Note", label_at);
  auto* note = new QPlainTextEdit(text, dialog);
  note->setObjectName("Note");
  note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setTabChangesFocus(true);
  rt::SetGeometry(note, pos, size);
  return note;
}

QPushButton* AddButton(QWidget* dialog, const QString& caption, QPoint pos, QSize size,
                       std::function<void()> action) {
  auto* button = new QPushButton(caption, dialog);
  button->setObjectName(caption);
  rt::SetGeometry(button, pos, size);
  // The dialog is the connection's context, so the action stops running once the dialog is
  // destroyed.
  QObject::connect(button, &QPushButton::clicked, dialog, std::move(action));
  return button;
}

}  // namespace tools
