// Drives the windows a blocking call opens. Each step waits until a visible
// window of its type shows that no earlier step acted on, then acts on it: type into it, press a
// button, close it. Steps are polled through zero-time timers, so they run inside whatever event
// loop the code under test waits in; no real time passes. A step whose window never shows fails the
// test after a bounded number of polls, and the form windows are closed so that the waiting code
// returns.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "gui/schedule/multidialog.h"

class WindowScript {
 public:
  WindowScript() = default;
  WindowScript(const WindowScript&) = delete;
  WindowScript& operator=(const WindowScript&) = delete;
  ~WindowScript() {
    *alive_ = false;
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted window step(s) never ran";
  }

  // Adds a step for the next visible window of type T.
  template <class T>
  WindowScript& On(std::function<void(T*)> action) {
    steps_.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                      [action](QWidget* w) { action(qobject_cast<T*>(w)); }});
    Arm();
    return *this;
  }

  bool Done() const { return steps_.empty(); }

  // The visible window of type T that takes input: the active modal one,
  // else any visible one.
  template <class T>
  static T* Find() {
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        modal && modal->isVisible())
      return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* typed = qobject_cast<T*>(window); typed && typed->isVisible()) return typed;
    }
    return nullptr;
  }

  static void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
    QCoreApplication::sendPostedEvents();
  }

 private:
  struct Step {
    std::function<bool(QWidget*)> accepts;
    std::function<void(QWidget*)> act;
  };
  static constexpr int kMaxPolls = 20000;

  void Arm() {
    if (armed_ || steps_.empty()) return;
    armed_ = true;
    QTimer::singleShot(0, qApp, [this, alive = alive_] {
      if (!*alive) return;
      armed_ = false;
      Poll();
    });
  }

  void Poll() {
    if (steps_.empty()) return;
    QWidget* window = Target(steps_.front());
    if (!window) {
      if (++polls_ > kMaxPolls) return GiveUp();
      return Arm();
    }
    polls_ = 0;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    acted_.emplace_back(window);
    Arm();  // before acting: the action may wait in an event loop of its own
    step.act(window);
  }

  // A window that takes input, is of the step's type, and no earlier step
  // acted on.
  QWidget* Target(const Step& step) const {
    const auto fits = [&](QWidget* w) {
      return w->isVisible() && step.accepts(w) &&
             std::find(acted_.begin(), acted_.end(), w) == acted_.end();
    };
    if (QWidget* modal = QApplication::activeModalWidget()) return fits(modal) ? modal : nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (fits(window)) return window;
    }
    return nullptr;
  }

  void GiveUp() {
    ADD_FAILURE() << "a scripted window never showed";
    steps_.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<OrviDialog*>(window); dialog && dialog->isVisible())
        dialog->close();
    }
  }

  std::deque<Step> steps_;
  std::vector<QPointer<QWidget>> acted_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool armed_ = false;
  int polls_ = 0;
};
