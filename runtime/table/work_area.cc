/*
 * Opens work areas, reads and writes fields of the current record, and manages notification
 * clients. It also creates tables and holds the run-wide hide-deleted switch. Field reads come
 * from the current record buffer, except memo text, which is read from the memo file and cached
 * per field. Field writes all pass through Impl::PutField. Errors from calls that return no Status
 * are kept in last_error.
 */
#include "runtime/table/work_area.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "runtime/table/field_value.h"
#include "runtime/table/file_names.h"
#include "runtime/table/text_util.h"
#include "runtime/table/work_area_impl.h"

namespace table {

namespace {

// Atomic because every work area reads the switch, whichever thread owns it.
std::atomic<bool> hide_deleted{false};

// The file name without its extension: the name the memo file shares.
std::string Stem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "/a.b/tbl" is returned whole, while
  // "tbl.dbf" gives "tbl".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The memo file of a new table: its extension in the letter case of the
// table's.
std::string NewMemoPath(const std::string& dbf_path) {
  std::string ext = dbf_path.substr(Stem(dbf_path).size());
  // ext[1] is the first character after the dot: "X.DBF" gives ".DBT", while "x.dbf" or a name
  // with no extension gives ".dbt".
  bool upper = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
  return Stem(dbf_path) + (upper ? ".DBT" : ".dbt");
}

bool HasMemoField(const std::vector<FieldDef>& fields) {
  return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
}

Status RefuseExisting(const std::string& path) {
  // When there is no slash, npos + 1 wraps to 0, so a bare name is kept whole.
  return Status::IOError(path.substr(path.find_last_of('/') + 1), "file exists");
}

}  // namespace

void SetHideDeleted(bool hide) { hide_deleted.store(hide); }
bool HideDeleted() { return hide_deleted.load(); }

Status CreateTable(const std::string& path, const std::vector<FieldDef>& fields) {
  std::vector<FieldDef> defs = fields;
  Status s = DbfFile::ValidateFieldDefs(&defs);
  if (!s.ok()) return s;
  std::string dbf_path = ResolveFile(path, ".dbf");
  // Both files are checked before either is made, so an existing memo file stops the create with
  // no table left behind.
  if (FileExists(dbf_path, ".dbf")) return RefuseExisting(dbf_path);
  std::string memo_path = NewMemoPath(dbf_path);
  bool memo = HasMemoField(defs);
  if (memo && FileExists(memo_path, ".dbt")) return RefuseExisting(memo_path);
  if (memo) s = MemoFile::Create(memo_path);
  if (s.ok()) {
    s = DbfFile::Create(dbf_path, defs);
    // The memo file is made first and is removed again when the table cannot be made.
    if (!s.ok() && memo) ::unlink(memo_path.c_str());
  }
  return s;
}

// --- Impl helpers ----------------------------------------------------------

bool WorkArea::Impl::Hidden() const {
  // A record is hidden only when it carries the deleted flag, the area does not show deleted
  // records, and the run-wide switch is on.
  return record[0] == kDeletedFlag && !show_deleted && HideDeleted();
}

void WorkArea::Impl::ComputeKey(const IndexOrder& o, const std::string& rec,
                                std::string* key) const {
  key->clear();
  o.key->Evaluate(RecordView{rec.data(), &fields()}, key);
}

void WorkArea::Impl::EnsureEntry() {
  // Computed once and kept until entry_valid is cleared. Nothing is computed in record order or at
  // EOF. Order n uses orders[n - 1].
  if (entry_valid || order == 0 || eof) return;
  ComputeKey(orders[order - 1], record, &entry.key);
  entry.recno = recno;
  entry_valid = true;
}

void WorkArea::Impl::Notify(int code) {
  if (notifications_suspended || clients.empty()) return;
  auto copy = clients;  // a client may remove itself while being told
  for (auto& [id, client] : copy) client(code);
}

// --- Opening ---------------------------------------------------------------

WorkArea::WorkArea(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WorkArea::~WorkArea() { impl_->UnlockAll(); }

Status WorkArea::Open(const std::string& path, std::string_view alias, OpenMode mode,
                      std::unique_ptr<WorkArea>* out) {
  auto impl = std::make_unique<Impl>();
  impl->path = ResolveFile(path, ".dbf");
  impl->mode = mode;
  bool exclusive = mode == OpenMode::kExclusive;
  Status s = impl->dbf.Open(impl->path, exclusive);
  if (s.ok() && impl->dbf.has_memo_fields()) {
    s = impl->memo.Open(ResolveFile(Stem(impl->path), ".dbt"), exclusive);
  }
  if (!s.ok()) return s;
  std::string name = impl->path.substr(impl->path.find_last_of('/') + 1);
  // With no alias, "/data/Appt.dbf" opens as APPT.
  impl->alias = ToUpper(alias.empty() ? Stem(name) : alias);
  impl->blank.assign(impl->dbf.record_size(), ' ');
  impl->record = impl->blank;
  impl->memo_texts.resize(impl->fields().size());
  impl->memo_loaded.assign(impl->fields().size(), 0);
  s = impl->MoveToEnd(Direction::kForward);
  // A failure of the first positioning fails the open, and the area is never handed out.
  if (!s.ok()) return s;
  out->reset(new WorkArea(std::move(impl)));
  return Status::OK();
}

const std::string& WorkArea::alias() const { return impl_->alias; }
const std::string& WorkArea::table_path() const { return impl_->path; }
OpenMode WorkArea::mode() const { return impl_->mode; }
const std::vector<FieldDef>& WorkArea::fields() const { return impl_->fields(); }
int WorkArea::FieldIndex(std::string_view name) const { return FindField(fields(), name); }

// --- Fields ----------------------------------------------------------------

std::string WorkArea::GetText(int field) {
  Impl& a = *impl_;
  if (field < 0 || field >= static_cast<int>(a.fields().size())) {
    // The error names the field by its 1-based number. Callers must check last_error to tell this
    // case from an empty value.
    a.last_error = Status::InvalidArgument(a.alias, "no field " + std::to_string(field + 1));
    return std::string();
  }
  const FieldDef& f = a.fields()[field];
  if (f.type != 'M') return a.record.substr(f.offset, f.len);
  // memo_loaded is set only after a successful read, so a failed read is tried again on the next
  // call.
  if (!a.memo_loaded[field]) {
    Status s = a.ReadMemo(field, &a.memo_texts[field]);
    if (!s.ok()) {
      a.last_error = s;
      return std::string();
    }
    a.memo_loaded[field] = 1;
  }
  return a.memo_texts[field];
}

std::string WorkArea::GetText(std::string_view name) {
  int field = FieldIndex(name);
  if (field < 0) {
    impl_->last_error = Status::InvalidArgument(impl_->alias, "no field " + std::string(name));
    return std::string();
  }
  return GetText(field);
}

std::string WorkArea::GetTrimmed(std::string_view name) {
  std::string text = GetText(name);
  // An all-blank field gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

double WorkArea::GetNumber(std::string_view name) { return DecodeNumber(GetText(name)); }
bool WorkArea::GetLogical(std::string_view name) { return DecodeLogical(GetText(name)); }
std::string WorkArea::GetDate(std::string_view name) { return GetText(name); }

std::string WorkArea::MemoPointer(int field) {
  const Impl& a = *impl_;
  if (field < 0 || field >= static_cast<int>(a.fields().size())) return std::string();
  const FieldDef& f = a.fields()[field];
  return a.record.substr(f.offset, f.len);
}

Status WorkArea::PutText(int field, std::string_view value) {
  return impl_->PutField(field, value);
}

Status WorkArea::PutText(std::string_view name, std::string_view value) {
  int field = FieldIndex(name);
  if (field < 0) return Status::InvalidArgument(impl_->alias, "no field " + std::string(name));
  return impl_->PutField(field, value);
}

Status WorkArea::PutNumber(std::string_view name, double value) {
  int field = FieldIndex(name);
  if (field < 0 || fields()[field].type != 'N') {
    return Status::InvalidArgument(impl_->alias, "no numeric field " + std::string(name));
  }
  char buf[32];
  Status s = EncodeNumber(fields()[field], value, buf);
  return s.ok() ? impl_->PutField(field, std::string_view(buf, fields()[field].len)) : s;
}

Status WorkArea::PutLogical(std::string_view name, bool value) {
  return PutText(name, value ? "T" : "F");
}

Status WorkArea::PutDate(std::string_view name, std::string_view yyyymmdd) {
  int field = FieldIndex(name);
  if (field < 0 || fields()[field].type != 'D') {
    return Status::InvalidArgument(impl_->alias, "no date field " + std::string(name));
  }
  return impl_->PutField(field, yyyymmdd);
}

bool WorkArea::Deleted() const { return impl_->record[0] == kDeletedFlag; }

// --- Clients ---------------------------------------------------------------

int WorkArea::AddClient(Client client) {
  // Ids increase with each call, so a removed id is not handed out again.
  int id = impl_->next_client_id++;
  impl_->clients.emplace_back(id, std::move(client));
  return id;
}

void WorkArea::RemoveClient(int id) {
  auto& clients = impl_->clients;
  // Removes every client with that id; an unknown id changes nothing.
  clients.erase(
      std::remove_if(clients.begin(), clients.end(), [id](const auto& c) { return c.first == id; }),
      clients.end());
}

std::vector<int> WorkArea::ClientIds() const {
  std::vector<int> ids;
  for (const auto& c : impl_->clients) ids.push_back(c.first);
  return ids;
}

void WorkArea::NotifyClients(int code) { impl_->Notify(code); }
// While suspended, Notify drops codes rather than queuing them.
void WorkArea::SuspendNotifications(bool suspended) { impl_->notifications_suspended = suspended; }

const Status& WorkArea::last_error() const { return impl_->last_error; }

}  // namespace table
