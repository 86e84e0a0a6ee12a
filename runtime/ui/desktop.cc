/*
 * Opens files through one replaceable Desktop service. Get returns the installed service, or a
 * RealDesktop kept for the program's life. A RecordingDesktop installs itself when built and
 * uninstalls on destruction.
 */
#include "runtime/ui/desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace rt {
namespace {

// The production service: the desktop's own file associations.
class RealDesktop : public Desktop {
 public:
  bool OpenFile(const QString& path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
};

// Null means the real service is in force.
Desktop* installed = nullptr;

}  // namespace

Desktop& Desktop::Get() {
  static RealDesktop real;
  return installed ? *installed : real;
}

void Desktop::Install(Desktop* service) { installed = service; }

RecordingDesktop::RecordingDesktop() { Install(this); }

RecordingDesktop::~RecordingDesktop() {
  // Uninstalls only if still installed, so a service installed later is not dropped.
  if (installed == this) Install(nullptr);
}

bool RecordingDesktop::OpenFile(const QString& path) {
  opened_.push_back(path);
  return true;
}

}  // namespace rt
