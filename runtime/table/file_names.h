// File names resolved without regard to letter case: "Appt", "appt" and
// "APPT.DBF" name one file. Callers give the name as the program writes it;
// an existing file of any letter case wins, else the name as given is used.
#pragma once

#include <string>
#include <string_view>

namespace table {

// Adds `default_ext` (".dbf", ".ntx", ".dbt") when `name` has no extension,
// then looks in the folder of `name` for an existing entry that matches
// ignoring case. Returns that entry's path, or the completed name.
std::string ResolveFile(std::string_view name, std::string_view default_ext);

// True when ResolveFile finds an existing file.
bool FileExists(std::string_view name, std::string_view default_ext);

}  // namespace table
