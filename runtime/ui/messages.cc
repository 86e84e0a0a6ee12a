/*
 * Shows messages and asks yes/no questions through one replaceable Messages service. RealMessages
 * uses QMessageBox: Show and Ask block in exec, while AskLater shows a non-modal box and reports
 * through a callback. ScriptedMessages installs itself and logs each call as an Entry. It answers
 * questions from a queue of scripted answers, No when the queue is empty. When hold_later_ is set
 * it keeps AskLater callbacks until AnswerHeld.
 */
#include "runtime/ui/messages.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <memory>

#include "runtime/ui/tone.h"

namespace rt {
namespace {

QString TitleOrAppName(const QString& title) {
  // An empty title falls back to the application's display name.
  return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Texts separate their lines with a carriage return (code 13), which Qt's
// labels would show as a blank.
QString ShownText(QString text) { return text.replace("\r\n", "\n").replace('\r', '\n'); }

QMessageBox::Icon BoxIcon(QuestionIcon icon) {
  // Any icon other than kQuestion shows as Information.
  return icon == QuestionIcon::kQuestion ? QMessageBox::Question : QMessageBox::Information;
}

QMessageBox* NewQuestionBox(QWidget* parent, const QString& title, const QString& text,
                            QuestionIcon icon, bool default_yes) {
  auto* box = new QMessageBox(BoxIcon(icon), TitleOrAppName(title), ShownText(text),
                              QMessageBox::Yes | QMessageBox::No, parent);
  box->setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
  // Escape and closing the box answer No.
  box->setEscapeButton(QMessageBox::No);
  return box;
}

// The production service: real message boxes and a real tone.
class RealMessages : public Messages {
 public:
  void Show(QWidget* parent, const QString& text, const QString& title) override {
    QMessageBox box(QMessageBox::NoIcon, TitleOrAppName(title), ShownText(text), QMessageBox::Ok,
                    parent);
    // exec blocks in a local event loop until the box is dismissed.
    box.exec();
  }

  bool Ask(QWidget* parent, const QString& title, const QString& text, QuestionIcon icon,
           bool default_yes) override {
    // The unique_ptr deletes the box after exec; parenting alone would keep it until the parent
    // went away.
    std::unique_ptr<QMessageBox> box(NewQuestionBox(parent, title, text, icon, default_yes));
    return box->exec() == QMessageBox::Yes;
  }

  void AskLater(QWidget* parent, const QString& title, const QString& text, QuestionIcon icon,
                bool default_yes, std::function<void(bool yes)> answered) override {
    QMessageBox* box = NewQuestionBox(parent, title, text, icon, default_yes);
    // The box deletes itself once closed, so nothing else owns it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Using the box as context drops the connection when the box is deleted.
    QObject::connect(box, &QMessageBox::finished, box,
                     [answered = std::move(answered)](int result) {
                       // Any result but Yes, including Escape, counts as no; an empty callback is
                       // skipped.
                       if (answered) answered(result == QMessageBox::Yes);
                     });
    box->show();
  }

  void Tone(int hz, int ms) override { PlayTone(hz, ms); }
};

// Null means the real service is in force.
Messages* installed = nullptr;

}  // namespace

Messages& Messages::Get() {
  static RealMessages real;
  return installed ? *installed : real;
}

void Messages::Install(Messages* service) { installed = service; }

ScriptedMessages::ScriptedMessages() { Install(this); }

ScriptedMessages::~ScriptedMessages() {
  // Uninstalls only if still installed, so a service installed later is not dropped.
  if (installed == this) Install(nullptr);
}

bool ScriptedMessages::AnswerHeld(bool yes) {
  // Held callbacks run first in, first out; false when none is waiting.
  if (held_.empty()) return false;
  auto answered = std::move(held_.front());
  held_.pop_front();
  if (answered) answered(yes);
  return true;
}

std::vector<QString> ScriptedMessages::MessageTexts() const {
  std::vector<QString> texts;
  for (const Entry& e : log_) {
    if (e.kind == Entry::kMessage) texts.push_back(e.text);
  }
  return texts;
}

std::vector<QString> ScriptedMessages::QuestionTexts() const {
  std::vector<QString> texts;
  for (const Entry& e : log_) {
    if (e.kind == Entry::kQuestion) texts.push_back(e.text);
  }
  return texts;
}

int ScriptedMessages::ToneCount() const {
  int count = 0;
  // Each tone entry adds true, that is 1, to the count.
  for (const Entry& e : log_) count += e.kind == Entry::kTone;
  return count;
}

void ScriptedMessages::Show(QWidget*, const QString& text, const QString& title) {
  log_.push_back({Entry::kMessage, title, text});
}

bool ScriptedMessages::Ask(QWidget*, const QString& title, const QString& text, QuestionIcon icon,
                           bool default_yes) {
  log_.push_back({Entry::kQuestion, title, text, 0, default_yes, icon});
  return NextAnswer();
}

void ScriptedMessages::AskLater(QWidget*, const QString& title, const QString& text,
                                QuestionIcon icon, bool default_yes,
                                std::function<void(bool yes)> answered) {
  log_.push_back({Entry::kQuestion, title, text, 0, default_yes, icon});
  // Holding lets a test answer later, as a user would, after the call has returned.
  if (hold_later_) {
    held_.push_back(std::move(answered));
  } else if (answered) {
    answered(NextAnswer());
  }
}

void ScriptedMessages::Tone(int hz, int) { log_.push_back({Entry::kTone, {}, {}, hz}); }

bool ScriptedMessages::NextAnswer() {
  // A question with no scripted answer is answered No.
  if (answers_.empty()) return false;
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

}  // namespace rt
