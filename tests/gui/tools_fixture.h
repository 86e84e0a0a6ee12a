// A fixture for the main window's tools (holidays, meetings, search): the
// program started for user OFFICE1 on Monday 26 March 2001 with the month
// view on March 2001, and the day view fixture's helpers for typing into
// fields, pressing buttons and reading the appointment table back.
#pragma once

#include <QCheckBox>

#include <string>
#include <vector>

#include "day_view_fixture.h"

class ToolsTest : public DayViewTest {
 protected:
  void SetUp() override {
    DayViewTest::SetUp();
    WriteMachineFile(kSettingsFile, R"({"cUserID": "OFFICE1"})");
    main_ = Start();
    ASSERT_NE(main_, nullptr);
    messages_.Clear();
  }

  // The visible windows of that object name.
  static std::vector<QWidget*> Named(const char* name) {
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->objectName() == name) found.push_back(w);
    }
    return found;
  }
  static QWidget* OnlyNamed(const char* name) {
    const std::vector<QWidget*> found = Named(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.size() == 1 ? found[0] : nullptr;
  }

  // Lets windows closed by the last action go.
  static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  SCHEDULE* main_ = nullptr;
};
