/*
 * Converts between the program's lower-left positions and Qt's top-left geometry. Positions are
 * measured against the parent's height, or the primary screen's height for a window.
 */
#include "runtime/ui/geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace rt {

QRect FromBottomLeft(int parent_height, QPoint pos, QSize size) {
  // E.g. a parent 300 high, pos (10, 20) and height 50 give a Qt top of 300 - 20 - 50 = 230.
  return QRect(QPoint(pos.x(), parent_height - pos.y() - size.height()), size);
}

int ReferenceHeight(const QWidget* widget) {
  if (!widget->isWindow() && widget->parentWidget()) return widget->parentWidget()->height();
  return DesktopSize().height();
}

void SetGeometry(QWidget* widget, QPoint pos, QSize size) {
  const QRect rect = FromBottomLeft(ReferenceHeight(widget), pos, size);
  if (widget->isWindow()) {
    // move places a window's frame, so the drawing area gets its size from resize and the frame
    // gets its top-left corner from move.
    widget->resize(size);
    widget->move(rect.topLeft());
  } else {
    widget->setGeometry(rect);
  }
}

QPoint Position(const QWidget* widget) {
  // For a window the frame's corner is read, matching what SetGeometry passed to move.
  const QPoint top_left = widget->isWindow() ? widget->frameGeometry().topLeft() : widget->pos();
  return QPoint(top_left.x(), ReferenceHeight(widget) - top_left.y() - widget->height());
}

QSize DesktopSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

}  // namespace rt
