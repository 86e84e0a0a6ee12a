// Schedule: the office appointment calendar.
#include <QApplication>

#include "gui/schedule/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  APPSYS();
  return MAIN(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
}
