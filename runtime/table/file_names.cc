/*
 * Maps a name the program writes to a file on disk, ignoring letter case. ResolveFile appends the
 * default extension when the last path component has no dot and tries that exact path first. Only
 * then does it scan the folder for entries that are equal ignoring case, taking the first regular
 * file in sorted order. When nothing matches, it returns the completed name, so a later create
 * uses the spelling given.
 */
#include "runtime/table/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "runtime/table/text_util.h"

namespace table {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entries of `folder` whose names equal `name` ignoring case, sorted so
// that the choice among several spellings does not depend on the directory.
std::vector<std::string> CaseInsensitiveMatches(const std::string& folder, std::string_view name) {
  std::vector<std::string> matches;
  // An empty folder means the current directory.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (EqualsIgnoreCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // Sorting is by byte value, so "APPT.DBF" comes before "appt.dbf".
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::string CompleteName(std::string_view name, std::string_view default_ext) {
  size_t slash = name.find_last_of('/');
  size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  std::string completed(name);
  // The dot is looked for only after the last slash, so "old.dir/appt" still becomes
  // "old.dir/appt.dbf".
  if (name.find('.', base) == std::string_view::npos) completed += default_ext;
  return completed;
}

}  // namespace

std::string ResolveFile(std::string_view name, std::string_view default_ext) {
  std::string completed = CompleteName(name, default_ext);
  if (IsRegularFile(completed)) return completed;
  size_t slash = completed.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : completed.substr(0, slash + 1);
  std::string base = completed.substr(folder.size());
  for (const std::string& match : CaseInsensitiveMatches(folder, base)) {
    // A match may be a directory, so each one is checked again.
    if (IsRegularFile(folder + match)) return folder + match;
  }
  return completed;
}

bool FileExists(std::string_view name, std::string_view default_ext) {
  return IsRegularFile(ResolveFile(name, default_ext));
}

}  // namespace table
