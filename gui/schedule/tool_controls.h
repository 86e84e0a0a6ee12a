// The controls the tool dialogs (holidays, meetings, search) are built of,
// placed by their lower-left corner in the dialog's drawing area. Each
// control is named after its caption, so it can be found by it.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

#include "runtime/ui/entry_field.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tools {

// An auto-sized static text.
void AddLabel(QWidget* dialog, const QString& caption, QPoint pos);

// The static text `caption` at `label_at` and, at `field_at`, a single-line
// entry of `size` in overwrite mode holding at most `buffer` characters,
// showing `text`, with `handler` run after every key (none when empty).
QLineEdit* AddEntry(QWidget* dialog, const QString& caption, QPoint label_at, QPoint field_at,
                    QSize size, int buffer, rt::EntryKeyHandler handler,
                    const QString& text = QString());

// The static text "Note" at `label_at` and a multi-line note at `pos`:
// word wrap, no horizontal scrolling, Tab moves on.
QPlainTextEdit* AddNote(QWidget* dialog, QPoint label_at, QPoint pos, QSize size,
                        const QString& text = QString());

// A push button that runs `action` when pressed.
QPushButton* AddButton(QWidget* dialog, const QString& caption, QPoint pos, QSize size,
                       std::function<void()> action);

}  // namespace tools
