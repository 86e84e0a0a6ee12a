// Opening a file with the application the desktop associates with its type
// (a shortcut with the browser, say), through one replaceable service. The
// program asks the desktop itself and never builds a command line from
// text. Tests install a RecordingDesktop that notes every file instead.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QString>

#include <vector>

namespace rt {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Hands the file at `path` to its associated application and returns
  // without waiting for it. False when the desktop could not open it.
  virtual bool OpenFile(const QString& path) = 0;

  // The service in force; the real one unless a test installed another.
  static Desktop& Get();
  // Installs `service` (not owned); nullptr restores the real one.
  static void Install(Desktop* service);
};

// What a test sees: the path of every file the program opened, in order.
class RecordingDesktop : public Desktop {
 public:
  RecordingDesktop();   // installs itself
  ~RecordingDesktop();  // restores the real service

  bool OpenFile(const QString& path) override;
  const std::vector<QString>& opened() const { return opened_; }

 private:
  std::vector<QString> opened_;
};

}  // namespace rt
