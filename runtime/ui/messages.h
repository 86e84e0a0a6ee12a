// Message boxes, Yes/No questions and the tone, through one replaceable
// service. In the program they show real QMessageBox windows and play a real
// tone; tests install a ScriptedMessages that records every message and
// answers each question from a script.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace rt {

enum class QuestionIcon { kInformation, kQuestion };

class Messages {
 public:
  virtual ~Messages() = default;

  // An OK box; returns when it was acknowledged.
  virtual void Show(QWidget* parent, const QString& text, const QString& title = QString()) = 0;
  // A modal Yes/No box; true for Yes. `default_yes` picks the default button.
  virtual bool Ask(QWidget* parent, const QString& title, const QString& text, QuestionIcon icon,
                   bool default_yes) = 0;
  // A Yes/No box that does not block the caller: the windows behind it stay
  // usable, and `answered` runs with the answer once the user gave it.
  virtual void AskLater(QWidget* parent, const QString& title, const QString& text,
                        QuestionIcon icon, bool default_yes,
                        std::function<void(bool yes)> answered) = 0;
  // A tone of `hz` for `ms` milliseconds (the rejected-key beep is 400 Hz).
  virtual void Tone(int hz, int ms) = 0;

  // The service in force; the real one unless a test installed another.
  static Messages& Get();
  // Installs `service` (not owned); nullptr restores the real one.
  static void Install(Messages* service);
};

// Shorthands for the common calls.
inline void ShowMessage(QWidget* parent, const QString& text, const QString& title = QString()) {
  Messages::Get().Show(parent, text, title);
}
inline void Beep() { Messages::Get().Tone(400, 100); }

// What a test sees: every message, question and tone in order, and the
// answers it scripted. An unscripted question is answered No and recorded.
class ScriptedMessages : public Messages {
 public:
  struct Entry {
    enum Kind { kMessage, kQuestion, kTone } kind;
    QString title;
    QString text;
    int hz = 0;
    bool default_yes = false;
    QuestionIcon icon = QuestionIcon::kInformation;
  };

  ScriptedMessages();   // installs itself
  ~ScriptedMessages();  // restores the real service

  void AnswerNext(bool yes) { answers_.push_back(yes); }
  // Questions asked with AskLater are held until Answer() when true.
  void HoldLaterQuestions(bool hold) { hold_later_ = hold; }
  // Answers the oldest held AskLater question. False when none is held.
  bool AnswerHeld(bool yes);
  int HeldCount() const { return static_cast<int>(held_.size()); }

  const std::vector<Entry>& log() const { return log_; }
  std::vector<QString> MessageTexts() const;  // texts of kMessage entries
  std::vector<QString> QuestionTexts() const;
  int ToneCount() const;
  void Clear() { log_.clear(); }

  void Show(QWidget* parent, const QString& text, const QString& title) override;
  bool Ask(QWidget* parent, const QString& title, const QString& text, QuestionIcon icon,
           bool default_yes) override;
  void AskLater(QWidget* parent, const QString& title, const QString& text, QuestionIcon icon,
                bool default_yes, std::function<void(bool yes)> answered) override;
  void Tone(int hz, int ms) override;

 private:
  bool NextAnswer();

  std::vector<Entry> log_;
  std::deque<bool> answers_;
  bool hold_later_ = false;
  std::deque<std::function<void(bool)>> held_;
};

}  // namespace rt
