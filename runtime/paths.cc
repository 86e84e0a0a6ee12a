/*
 * Turns a drive-style file name into a real path: on Windows the path itself, elsewhere its last
 * backslash-separated name under the application configuration folder.
 */
#include "runtime/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace rt {

QString MachineFile(const QString& drive_path) {
#ifdef Q_OS_WIN
  return QDir::fromNativeSeparators(drive_path);
#else
  // Without a backslash lastIndexOf gives -1, so the whole text becomes the name.
  const QString name = drive_path.mid(drive_path.lastIndexOf('\\') + 1);
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + '/' + name;
#endif
}

}  // namespace rt
