// The four tables of the program: appointments (alias APPT), holidays
// (HOLIDAYS), occasions (OCCASION) and users (USERS). Their structures, the
// blank values that turn a record into a free slot, the text conversion of
// their character fields, and the procedures that create a missing table or
// index file and open the tables for shared use in a session.
//
// Thread safety: each session belongs to one thread; MainSession() is the
// event-loop thread's.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/field.h"
#include "runtime/table/session.h"

namespace tables {

// The work areas of the event-loop thread.
table::Session& MainSession();

const std::vector<table::FieldDef>& ApptFields();
const std::vector<table::FieldDef>& HolidayFields();
const std::vector<table::FieldDef>& OccasionFields();
const std::vector<table::FieldDef>& UserFields();

// Key prefixes of a free slot in every order of its table.
inline constexpr std::string_view kApptFreeSlot = "        ";
inline constexpr std::string_view kHolidayFreeSlot = "        ";
inline constexpr std::string_view kOccasionFreeSlot = "                ";

// Write the blank values into the current (locked) record.
table::Status BlankAppt(table::WorkArea& appt);
table::Status BlankHoliday(table::WorkArea& holidays);
table::Status BlankOccasion(table::WorkArea& occasion);

// The appointment and holiday tables, opened by the calendar: creates
// "Appt.dbf" when missing and rebuilds both of its index files when either
// is missing; then the holiday table (OpenHolidays); then opens "appt" with
// "apptuser" (order 1) and "apptdate" (order 2), the last area opened.
table::Status OpenCalendarTables(table::Session& session);
// Opens "appt" shared with its two index files unless the session has it
// open. The files must exist (OpenCalendarTables made them).
table::Status OpenAppt(table::Session& session);
// Creates "holidays.dbf" and its index "holidays" when missing, then opens
// them shared unless the session has them open.
table::Status OpenHolidays(table::Session& session);
// Creates "Occasion.dbf" and its index "occasion" when missing, then opens
// them shared unless the session has them open.
table::Status OpenOccasion(table::Session& session);
// Creates "Users.dbf" when missing and opens it shared under the alias
// USERS unless the session has it open; `opened_here` tells which.
table::Status OpenUsers(table::Session& session, bool* opened_here);

// Character fields hold Latin-1 text.
std::string ToTable(const QString& text);
QString FromTable(std::string_view text);
// A user ID as index keys hold it: blank-padded (or cut) to 8 characters.
std::string UserKey(const QString& user_id);

}  // namespace tables
