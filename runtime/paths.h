// Per-machine files, named the way the program names them ("c:\calendar.xpf").
// On Windows that is the real path; elsewhere the drive root stands for the
// application's configuration folder (which follows XDG_CONFIG_HOME), and the
// file name is kept.
//
// Thread safety: any thread.
#pragma once

#include <QString>

namespace rt {

QString MachineFile(const QString& drive_path);

}  // namespace rt
