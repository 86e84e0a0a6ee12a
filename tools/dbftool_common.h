// What the dbftool commands share: their command line, finding the index
// files that belong to a table, and the text escaping of dumps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/field.h"
#include "runtime/table/status.h"

namespace dbftool {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFault = 1;   // something is wrong, or not found
inline constexpr int kExitNoFile = 2;  // a file cannot be opened, or bad usage

struct Args {
  std::vector<std::string> positional;  // after the command name
  std::vector<std::string> indexes;     // every --index FILE
  bool json = false;
  bool soft = false;
};

// Parses the words after the command name; false (with *error) on an
// unknown option or a --index without its file.
bool ParseArgs(const std::vector<std::string>& words, Args* args, std::string* error);

// The key expression stored in an index file's header, read without
// trusting the rest of the file (so that a damaged index can be rebuilt).
table::Status ReadKeyExpression(const std::string& ntx_path, std::string* expression);

// The files in `folder` (ending in '/', or empty for the current folder)
// whose name ends in `ext`, ignoring case; sorted.
std::vector<std::string> FilesWithExtension(const std::string& folder, std::string_view ext);

// The .ntx files in the table's folder whose key expression can be
// evaluated over the table (naming its alias, or only its fields).
// `unreadable` receives those whose key expression cannot be read.
std::vector<std::string> IndexesOf(const std::string& dbf_path,
                                   const std::vector<table::FieldDef>& fields,
                                   std::vector<std::string>* unreadable = nullptr);

// The alias a table is opened under: its file name without extension, in
// capitals ("Appt.dbf" -> "APPT").
std::string AliasOf(const std::string& dbf_path);
std::string FileName(const std::string& path);

// The reference escaping: a backslash as two, any byte outside 0x20-0x7E
// as \xHH; the result is printable ASCII.
std::string Escape(std::string_view bytes);
// `text` as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace dbftool
