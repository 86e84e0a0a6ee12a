/*
 * Checks the conversion between positions measured up from a lower-left corner and Qt's top-left
 * rectangles. A child is placed using its parent's height, and a top-level window using the
 * desktop's height. Position converts the result back.
 */
#include "runtime/ui/geometry.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// The top is parent_height − y − height: 500 − 5 − 20 = 475 for the button. A widget filling its
// parent gets top 0.
TEST(Geometry, LowerLeftPositionsBecomeTopLeftRectangles) {
  const struct {
    int parent_height;
    QPoint pos;
    QSize size;
    QRect expected;
  } cases[] = {
      {500, {10, 5}, {85, 20}, {10, 475, 85, 20}},  // a button at the bottom edge
      {500, {295, 55}, {140, 180}, {295, 265, 140, 180}},
      {768, {287, 134}, {450, 500}, {287, 134, 450, 500}},  // the main window, centred
      {100, {0, 0}, {100, 100}, {0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::FromBottomLeft(c.parent_height, c.pos, c.size), c.expected);
  }
}

TEST(Geometry, ChildrenAreMeasuredFromTheirParentsLowerLeftCorner) {
  QWidget parent;
  parent.resize(450, 500);
  auto* child = new QWidget(&parent);
  rt::SetGeometry(child, {225, 65}, {65, 15});
  // 500 − 65 − 15 = 420.
  EXPECT_EQ(child->geometry(), QRect(225, 420, 65, 15));
  EXPECT_EQ(rt::Position(child), QPoint(225, 65));
}

TEST(Geometry, WindowsAreMeasuredFromTheDesktopsLowerLeftCorner) {
  const QSize desktop = rt::DesktopSize();
  ASSERT_TRUE(desktop.isValid());
  QWidget window;
  rt::SetGeometry(&window, {100, 50}, {200, 150});
  EXPECT_EQ(window.size(), QSize(200, 150));
  EXPECT_EQ(window.pos(), QPoint(100, desktop.height() - 50 - 150));
  EXPECT_EQ(rt::Position(&window), QPoint(100, 50));
}

}  // namespace
