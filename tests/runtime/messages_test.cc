/*
 * Checks the message service reached through Messages::Get. A ScriptedMessages installs itself on
 * construction and is removed on destruction; it records messages, questions and tones and answers
 * questions from its script. The real service shows QMessageBox dialogs. Those tests find the
 * visible box among the top-level widgets and click a button: directly for the non-modal AskLater,
 * and from a zero-delay timer for the modal Ask.
 */
#include "runtime/ui/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Returns the first visible message box among the top-level windows, or null.
QMessageBox* OpenMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

TEST(ScriptedMessages, RecordsEverythingAndAnswersFromTheScript) {
  rt::ScriptedMessages scripted;
  EXPECT_EQ(&rt::Messages::Get(), &scripted);
  // The scripted yes covers only the next question; the later unscripted Ask returns false.
  scripted.AnswerNext(true);
  rt::ShowMessage(nullptr, "Add Aborted!");
  EXPECT_TRUE(rt::Messages::Get().Ask(nullptr, "T", "Sure?", rt::QuestionIcon::kQuestion, true));
  EXPECT_FALSE(
      rt::Messages::Get().Ask(nullptr, "T", "Unscripted?", rt::QuestionIcon::kInformation, false));
  rt::Beep();
  EXPECT_EQ(scripted.MessageTexts(), std::vector<QString>{"Add Aborted!"});
  EXPECT_EQ(scripted.QuestionTexts(), (std::vector<QString>{"Sure?", "Unscripted?"}));
  EXPECT_EQ(scripted.ToneCount(), 1);
  // The log keeps calls in order (message, two questions, tone), so index 1 is "Sure?". Beep is
  // logged as 400 Hz.
  EXPECT_EQ(scripted.log().back().hz, 400);
  EXPECT_TRUE(scripted.log()[1].default_yes);
  EXPECT_EQ(scripted.log()[1].icon, rt::QuestionIcon::kQuestion);
}

TEST(ScriptedMessages, HeldQuestionsWaitForTheirAnswer) {
  rt::ScriptedMessages scripted;
  // While holding, AskLater keeps each callback unanswered. AnswerHeld answers one per call and
  // returns false when none is left.
  scripted.HoldLaterQuestions(true);
  std::vector<bool> answers;
  for (int i = 0; i < 2; ++i) {
    rt::Messages::Get().AskLater(nullptr, "T", "Later?", rt::QuestionIcon::kInformation, true,
                                 [&](bool yes) { answers.push_back(yes); });
  }
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(scripted.HeldCount(), 2);
  EXPECT_TRUE(scripted.AnswerHeld(true));
  EXPECT_TRUE(scripted.AnswerHeld(false));
  EXPECT_FALSE(scripted.AnswerHeld(true));
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST(ScriptedMessages, UninstallingRestoresTheRealService) {
  rt::Messages* real = &rt::Messages::Get();
  {
    rt::ScriptedMessages scripted;
    EXPECT_NE(&rt::Messages::Get(), real);
  }
  EXPECT_EQ(&rt::Messages::Get(), real);
}

// AskLater returns at once. The callback runs only when a button is clicked, and No gives false.
TEST(RealMessages, AQuestionLaterLeavesTheCallerRunningAndReportsTheAnswer) {
  std::vector<bool> answers;
  rt::Messages::Get().AskLater(nullptr, "OFFICE1 has appointments!", "Again?",
                               rt::QuestionIcon::kInformation, true,
                               [&](bool yes) { answers.push_back(yes); });
  QMessageBox* box = OpenMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(box->windowTitle(), "OFFICE1 has appointments!");
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
  EXPECT_TRUE(answers.empty());
  box->button(QMessageBox::No)->click();
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST(RealMessages, CarriageReturnsShowAsLineBreaks) {
  rt::Messages::Get().AskLater(nullptr, "T", QString("first\rsecond\r\nthird"),
                               rt::QuestionIcon::kInformation, true, nullptr);
  QMessageBox* box = OpenMessageBox();
  ASSERT_NE(box, nullptr);
  // A lone \r and a \r\n both become \n.
  EXPECT_EQ(box->text(), "first\nsecond\nthird");
  box->button(QMessageBox::No)->click();
}

TEST(RealMessages, AModalQuestionReturnsTheDefaultButtonOnEnter) {
  for (bool default_yes : {true, false}) {
    // Ask blocks in its own event loop, so the timer fires inside that loop. Clicking the default
    // button stands in for Enter.
    QTimer::singleShot(0, [] {
      QMessageBox* box = OpenMessageBox();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      box->defaultButton()->click();
    });
    EXPECT_EQ(
        rt::Messages::Get().Ask(nullptr, "T", "Delete?", rt::QuestionIcon::kQuestion, default_yes),
        default_yes);
  }
}

}  // namespace
