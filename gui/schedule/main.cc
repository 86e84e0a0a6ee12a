// Schedule: the office appointment calendar.
#include <QApplication>

#include "gui/schedule/startup.h"
#include "gui/schedule/user_login.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  APPSYS();
  // mid(1) drops the program name, leaving only the given arguments.
  QStringList arguments = app.arguments().mid(1);
  RequestUserRegistry(TakeCreateUsersSwitch(&arguments));
  // value(0) yields an empty string when no argument remains.
  return MAIN(arguments.value(0));
}
