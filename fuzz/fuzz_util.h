// What the fuzz targets share: a scratch folder per process, companion
// files written once and copied before every run, and a bounded tour of a
// work area that reads every field, walks every order, seeks and writes.
//
// Nothing here may loop without bound: a run that does not end is a find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/table/field.h"
#include "runtime/table/work_area.h"

namespace fuzz {

// A folder of its own for this process, removed when it exits.
const std::string& ScratchDir();

void WriteFile(const std::string& path, const uint8_t* data, size_t size);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The appointment table's fields and key expressions.
std::vector<table::FieldDef> AppointmentFields();
inline constexpr char kUserKey[] = "APPT->USERID + DTOS(APPT->DATE) + APPT->TIME";
inline constexpr char kDateKey[] = "DTOS(APPT->DATE) + APPT->USERID + APPT->TIME";

// Creates `dir`/Appt.dbf and Appt.dbt with `records` appointments, some of
// them free slots, with memos of several lengths.
void CreateAppointments(const std::string& dir, int records);

// Reads every field of every record it reaches, walks each order both ways,
// seeks, and writes through a record lock, a free-slot add and an append.
// Every step is bounded; failures are answers, not finds.
void Tour(table::WorkArea& area);

}  // namespace fuzz
