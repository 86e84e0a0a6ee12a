// The scan behind the appointment search: the appointments whose user ID
// begins with a text, or whose description or note contains it, compared
// in capitals, the text taken literally (no character has a special
// meaning).
//
// It reads the appointment file through a work area of its own, in record
// order with read-ahead, so the shared APPT work area and the windows that
// position it are not disturbed, and the events processed while it runs
// cannot move it.
//
// Thread safety: one thread at a time; it opens its own work area.
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/table/status.h"

namespace appt_search {

enum class Part { kUserId, kDescription, kNote };

// A found appointment: its entry in the results window, its record number
// and its date.
struct Find {
  QString entry;
  uint32_t recno = 0;
  QDate date;
};

// Searches every appointment of the table at `table_path` that the
// engine's deleted-records switch lets through for `text` (blanks around
// it removed, capitals) in `part`. The finds come in the order of the
// index `order` would walk them (1: user, date, time; 2: date, user, time;
// 0: record order). `progress`, when set, is called every few thousand
// records with the records examined and their total.
table::Status FindAppointments(const std::string& table_path, Part part, const QString& text,
                               int order, const std::function<void(uint32_t, uint32_t)>& progress,
                               std::vector<Find>* finds);

}  // namespace appt_search
