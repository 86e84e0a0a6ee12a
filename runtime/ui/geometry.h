// Window geometry measured the program's way: a position {x, y} is the
// lower-left corner of a control, counted from the lower-left corner of its
// parent's drawing area (of the desktop for a window), y growing upward; a
// size is {width, height}. One conversion to and from Qt's top-left geometry
// serves every window, so positions in code read as the layouts give them.
//
// Sizes are drawing-area sizes: Qt adds the window frame outside them.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace rt {

// Qt's top-left rectangle of a control at `pos` with `size` inside a parent
// whose drawing area is `parent_height` pixels high: qtY = parentHeight - y - h.
QRect FromBottomLeft(int parent_height, QPoint pos, QSize size);

// The height positions of `widget` are measured in: its parent's drawing
// area, or the desktop for a window.
int ReferenceHeight(const QWidget* widget);

// Places `widget` at `pos` with `size` (lower-left origin).
void SetGeometry(QWidget* widget, QPoint pos, QSize size);

// The lower-left position of `widget`, the inverse of SetGeometry (for a
// window: the frame's left edge, and its top edge less the drawing-area height).
QPoint Position(const QWidget* widget);

// The desktop's size in pixels (the primary screen).
QSize DesktopSize();

}  // namespace rt
