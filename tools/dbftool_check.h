// dbftool check: judges tables and their indexes, a line per file.
#pragma once

#include <string>
#include <vector>

namespace dbftool {

// Checks the table at `path` (a .dbf file) or every table in the folder at
// `path`, each with `indexes` or, when none are given, the index files
// beside it that belong to it. Returns an exit code.
int Check(const std::string& path, const std::vector<std::string>& indexes);

}  // namespace dbftool
