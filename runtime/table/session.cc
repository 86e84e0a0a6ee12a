/*
 * Holds a session's work areas in a map keyed by upper-case alias and keeps the selected alias by
 * name. Selected looks that name up on every call, so closing an area leaves no dangling pointer.
 */
#include "runtime/table/session.h"

#include "runtime/table/text_util.h"

namespace table {

Session::~Session() { CloseAll(); }

Status Session::Open(const std::string& path, std::string_view alias, OpenMode mode,
                     WorkArea** out) {
  if (Used(alias)) return Status::InvalidArgument("alias " + ToUpper(alias), "already in use");
  std::unique_ptr<WorkArea> area;
  Status s = WorkArea::Open(path, alias, mode, &area);
  if (!s.ok()) return s;
  // The alias is checked a second time here because an empty alias is replaced by the table's name
  // only inside WorkArea::Open. A clash frees the new area before returning.
  std::string key = area->alias();  // the table's name when no alias was given
  if (areas_.count(key) != 0) return Status::InvalidArgument("alias " + key, "already in use");
  WorkArea* opened = area.get();
  areas_[key] = std::move(area);
  selected_ = key;
  if (out != nullptr) *out = opened;
  return s;
}

bool Session::Used(std::string_view alias) const { return Area(alias) != nullptr; }

WorkArea* Session::Area(std::string_view alias) const {
  auto it = areas_.find(ToUpper(alias));
  return it == areas_.end() ? nullptr : it->second.get();
}

WorkArea* Session::Select(std::string_view alias) {
  WorkArea* area = Area(alias);
  // Stored upper-cased so that later lookups through Area match the map key.
  if (area != nullptr) selected_ = ToUpper(alias);
  return area;
}

WorkArea* Session::Selected() const { return Area(selected_); }

std::string Session::SelectedAlias() const { return Selected() ? selected_ : std::string(); }

void Session::Close(std::string_view alias) {
  std::string key = ToUpper(alias);
  areas_.erase(key);
  if (selected_ == key) selected_.clear();
}

void Session::CloseAll() {
  areas_.clear();
  selected_.clear();
}

// Commits every area even after one fails, in alias order, and returns only the first failure.
Status Session::CommitAll() {
  Status first_error;
  for (auto& [alias, area] : areas_) {
    Status s = area->Commit();
    if (!s.ok() && first_error.ok()) first_error = s;
  }
  return first_error;
}

}  // namespace table
