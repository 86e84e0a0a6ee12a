// A session: the work areas of one thread, addressed by alias, with one of
// them selected. The program's event-loop thread keeps one session; a check
// running elsewhere opens its own.
//
// Thread safety: one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/table/work_area.h"

namespace table {

class Session {
 public:
  Session() = default;
  ~Session();  // closes every work area
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens a table in a new work area under `alias` and selects it. Fails when
  // the alias is in use.
  Status Open(const std::string& path, std::string_view alias, OpenMode mode,
              WorkArea** out = nullptr);
  bool Used(std::string_view alias) const;
  WorkArea* Area(std::string_view alias) const;  // nullptr when not open
  WorkArea* Select(std::string_view alias);      // selects it; nullptr when not open
  WorkArea* Selected() const;                    // nullptr when none
  std::string SelectedAlias() const;
  void Close(std::string_view alias);
  void CloseAll();
  Status CommitAll();

 private:
  std::map<std::string, std::unique_ptr<WorkArea>> areas_;  // key: upper-case alias
  std::string selected_;
};

}  // namespace table
