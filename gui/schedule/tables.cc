/*
 * Creates the program's dBase tables and index files when they are missing and opens them shared
 * in a session. An index file is built with its table opened exclusively and released again. Only
 * then is the table opened shared, with its index files attached in order, which fixes their order
 * numbers. The Blank procedures write the values that make a record a free slot. ToTable,
 * FromTable and UserKey convert text to and from the Latin-1 character fields.
 */
#include "gui/schedule/tables.h"

#include "runtime/table/file_names.h"

namespace tables {
namespace {

using table::FieldDef;
using table::OpenMode;
using table::Status;
using table::WorkArea;

// Keys join fixed-width fields: 8 for USERID, 8 for DTOS of the date and 5 for TIME, so an
// apptuser key is 21 characters.
constexpr char kApptUserKey[] = "APPT->USERID + DTOS(APPT->DATE) + APPT->TIME";
constexpr char kApptDateKey[] = "DTOS(APPT->DATE) + APPT->USERID + APPT->TIME";
constexpr char kHolidayKey[] = "DTOS(HOLIDAYS->DATE)";
constexpr char kOccasionKey[] = "OCCASION->USERID + DTOS(OCCASION->CHKDATE)";

std::string Ntx(std::string_view name) { return table::ResolveFile(name, ".ntx"); }

Status CreateIfMissing(std::string_view name, const std::vector<FieldDef>& fields) {
  if (table::FileExists(name, ".dbf")) return Status::OK();
  return table::CreateTable(table::ResolveFile(name, ".dbf"), fields);
}

struct IndexDef {
  std::string_view file;
  const char* key;
};

// Opens the table for exclusive use, builds the indexes and closes it again.
Status BuildIndexes(std::string_view table_name, std::string_view alias,
                    std::initializer_list<IndexDef> indexes) {
  std::unique_ptr<WorkArea> area;
  // A failed exclusive open skips every index; the first failed index stops the rest. The area is
  // released when `area` goes out of scope.
  Status s = WorkArea::Open(std::string(table_name), alias, OpenMode::kExclusive, &area);
  for (const IndexDef& index : indexes) {
    if (!s.ok()) break;
    s = area->CreateIndex(Ntx(index.file), index.key);
  }
  return s;
}

// Opens the table shared under `alias` and attaches the index files in order.
Status OpenShared(table::Session& session, std::string_view table_name, std::string_view alias,
                  std::initializer_list<std::string_view> index_files) {
  // An alias already in use is left as it is, with whatever indexes it has, and counts as success.
  if (session.Used(alias)) return Status::OK();
  table::WorkArea* area = nullptr;
  Status s = session.Open(std::string(table_name), alias, OpenMode::kShared, &area);
  for (std::string_view file : index_files) {
    if (!s.ok()) break;
    s = area->AttachIndex(Ntx(file));
  }
  // A table that opened but failed to take an index is closed again, so the alias is not left half
  // set up.
  if (!s.ok() && area) session.Close(alias);
  return s;
}

// One missing file is enough for the caller to rebuild every index of the table.
bool AnyMissing(std::initializer_list<std::string_view> index_files) {
  for (std::string_view file : index_files) {
    if (!table::FileExists(file, ".ntx")) return true;
  }
  return false;
}

// Writes `value` to every named field, stopping at the first failure.
Status PutAll(WorkArea& area, std::initializer_list<std::string_view> names,
              std::string_view value) {
  for (std::string_view name : names) {
    Status s = area.PutText(name, value);
    if (!s.ok()) return s;
  }
  return Status::OK();
}

}  // namespace

table::Session& MainSession() {
  static table::Session session;
  return session;
}

const std::vector<FieldDef>& ApptFields() {
  // dBase type letters: C character, D date, M memo, N numeric, L logical; the number is the field
  // width.
  static const std::vector<FieldDef> fields = {
      {"USERID", 'C', 8},  {"DATE", 'D', 8},   {"TIME", 'C', 5},
      {"ENDTIME", 'C', 5}, {"BRIEF", 'C', 50}, {"COMMENTS", 'M', 10},
  };
  return fields;
}

const std::vector<FieldDef>& HolidayFields() {
  static const std::vector<FieldDef> fields = {{"DATE", 'D', 8}, {"HNAME", 'C', 15}};
  return fields;
}

const std::vector<FieldDef>& OccasionFields() {
  static const std::vector<FieldDef> fields = {
      {"USERID", 'C', 8},    {"DATE", 'D', 8},       {"CHKDATE", 'D', 8},
      {"OCCASION", 'C', 35}, {"ORIGNOTIFY", 'N', 2}, {"NEXTNOTIFY", 'N', 2},
      {"TYPE", 'C', 1},      {"STOP", 'L', 1},       {"COMMENTS", 'M', 10},
  };
  return fields;
}

const std::vector<FieldDef>& UserFields() {
  static const std::vector<FieldDef> fields = {
      {"USERID", 'C', 8},  {"USERNAME", 'C', 20}, {"LOGINPW", 'C', 10}, {"EDITPW", 'C', 10},
      {"ADDPW", 'C', 10},  {"DELPW", 'C', 10},    {"GLOBED", 'L', 1},   {"GLOBADD", 'L', 1},
      {"GLOBDEL", 'L', 1}, {"TRUSTED", 'M', 10},
  };
  return fields;
}

Status BlankAppt(WorkArea& appt) {
  // A blank USERID and DTOS of a blank date are each eight spaces, which gives the kApptFreeSlot
  // prefix in both orders. COMMENTS is written only after the others succeed.
  Status s = PutAll(appt, {"USERID", "TIME", "ENDTIME", "BRIEF", "DATE"}, "");
  return s.ok() ? appt.PutText("COMMENTS", " ") : s;
}

Status BlankHoliday(WorkArea& holidays) { return PutAll(holidays, {"DATE", "HNAME"}, ""); }

Status BlankOccasion(WorkArea& occasion) {
  Status s = PutAll(occasion, {"USERID", "DATE", "CHKDATE", "OCCASION", "TYPE", "COMMENTS"}, "");
  if (s.ok()) s = occasion.PutNumber("ORIGNOTIFY", 0);
  if (s.ok()) s = occasion.PutNumber("NEXTNOTIFY", 0);
  if (s.ok()) s = occasion.PutLogical("STOP", false);
  return s;
}

Status OpenCalendarTables(table::Session& session) {
  Status s = CreateIfMissing("Appt", ApptFields());
  if (s.ok() && AnyMissing({"Apptuser", "Apptdate"})) {
    s = BuildIndexes("Appt", "APPT", {{"Apptuser", kApptUserKey}, {"Apptdate", kApptDateKey}});
  }
  if (s.ok()) s = OpenHolidays(session);
  if (s.ok()) s = OpenAppt(session);
  return s;
}

Status OpenAppt(table::Session& session) {
  return OpenShared(session, "appt", "APPT", {"apptuser", "apptdate"});
}

Status OpenHolidays(table::Session& session) {
  // Returning here means no exclusive index build is tried on a table this session holds open.
  if (session.Used("HOLIDAYS")) return Status::OK();
  Status s = CreateIfMissing("holidays", HolidayFields());
  if (s.ok() && AnyMissing({"holidays"})) {
    s = BuildIndexes("holidays", "HOLIDAYS", {{"holidays", kHolidayKey}});
  }
  return s.ok() ? OpenShared(session, "holidays", "HOLIDAYS", {"holidays"}) : s;
}

Status OpenOccasion(table::Session& session) {
  // Unlike OpenHolidays, the create and index checks run even when OCCASION is open; OpenShared
  // then returns at once.
  Status s = CreateIfMissing("Occasion", OccasionFields());
  if (s.ok() && AnyMissing({"occasion"})) {
    s = BuildIndexes("occasion", "OCCASION", {{"occasion", kOccasionKey}});
  }
  return s.ok() ? OpenShared(session, "occasion", "OCCASION", {"occasion"}) : s;
}

Status OpenUsers(table::Session& session, bool* opened_here) {
  *opened_here = false;
  if (session.Used("USERS")) return Status::OK();
  Status s = CreateIfMissing("Users", UserFields());
  // Opened with no index file.
  if (s.ok()) s = OpenShared(session, "Users", "USERS", {});
  *opened_here = s.ok();
  return s;
}

// Characters outside Latin-1 become '?'.
std::string ToTable(const QString& text) { return text.toLatin1().toStdString(); }

QString FromTable(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string UserKey(const QString& user_id) {
  // Cut before conversion, then padded: "bob" gives "bob     " and "ABCDEFGHIJ" gives "ABCDEFGH".
  std::string key = ToTable(user_id.left(8));
  key.resize(8, ' ');
  return key;
}

}  // namespace tables
