// The generated appointment tables the program benchmarks work on: made
// once into a folder under the temporary folder and reused by later runs.
#pragma once

#include <QString>

#include <functional>

namespace table {
class WorkArea;
}

// The folder `name` under the temporary folder holding an appointment table
// that `fill` appended its records to, with both index files built in one
// pass each. Empty when it could not be made.
QString CachedAppointmentFolder(const QString& name,
                                const std::function<bool(table::WorkArea& appt)>& fill);
