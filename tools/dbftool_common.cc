/*
 * Shared helpers for the dbftool commands: option parsing, sorted folder listing by extension,
 * reading an NTX key expression straight from the header bytes, and text escaping. IndexesOf ties
 * these together: it lists the .ntx files beside a table, reads each header's expression, and
 * keeps those whose expression parses against the table's fields and alias.
 */
#include "tools/dbftool_common.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "runtime/table/file.h"
#include "runtime/table/key_expr.h"
#include "runtime/table/text_util.h"

namespace dbftool {

namespace {

// Header facts of an NTX file needed before it can be opened.
constexpr size_t kSignatureValue = 6;
// The key expression is NUL-terminated text starting at byte 22 of the header, within 256 bytes;
// the first 16-bit value must equal kSignatureValue.
constexpr size_t kExpressionOffset = 22;
constexpr size_t kExpressionRoom = 256;

bool HasExtension(const std::string& name, std::string_view ext) {
  // The name must be strictly longer than the extension, so a file called just ".ntx" is not
  // matched; "APPT.NTX" matches ".ntx".
  return name.size() > ext.size() &&
         table::EqualsIgnoreCase(std::string_view(name).substr(name.size() - ext.size()), ext);
}

std::string FolderOf(const std::string& path) {
  // The trailing slash is kept ("a/b.dbf" gives "a/"), and no slash gives "", the current-folder
  // form FilesWithExtension expects.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> FilesWithExtension(const std::string& folder, std::string_view ext) {
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  // A folder that cannot be opened gives an empty list rather than an error.
  if (dir == nullptr) return paths;
  while (const dirent* entry = ::readdir(dir)) {
    if (HasExtension(entry->d_name, ext)) paths.push_back(folder + entry->d_name);
  }
  ::closedir(dir);
  // Sorting fixes the order in which tables are checked and indexes discovered.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool ParseArgs(const std::vector<std::string>& words, Args* args, std::string* error) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // A trailing "--index" with no file falls through to the "--" branch and reports "--index
    // needs a file".
    if (w == "--index" && i + 1 < words.size()) {
      args->indexes.push_back(words[++i]);
    } else if (w == "--json") {
      args->json = true;
    } else if (w == "--soft") {
      args->soft = true;
    } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      *error = w == "--index" ? "--index needs a file" : "unknown option " + w;
      return false;
    } else {
      args->positional.push_back(w);
    }
  }
  return true;
}

table::Status ReadKeyExpression(const std::string& ntx_path, std::string* expression) {
  table::File file;
  table::Status s = file.Open(ntx_path, false);
  unsigned char head[kExpressionOffset + kExpressionRoom];
  // The full 278 bytes must be readable, so a file shorter than that fails with the read error.
  if (s.ok()) s = file.ReadExact(0, head, sizeof head);
  if (!s.ok()) return s;
  if (table::LoadU16(head) != kSignatureValue) {
    return table::Status::Corruption(file.name(), "not an NTX index (bad signature)");
  }
  const char* text = reinterpret_cast<const char*>(head + kExpressionOffset);
  size_t length = strnlen(text, kExpressionRoom);
  // Empty text, or 256 bytes with no NUL, is rejected.
  if (length == 0 || length == kExpressionRoom) {
    return table::Status::Corruption(file.name(), "bad key expression text");
  }
  expression->assign(text, length);
  return table::Status::OK();
}

std::vector<std::string> IndexesOf(const std::string& dbf_path,
                                   const std::vector<table::FieldDef>& fields,
                                   std::vector<std::string>* unreadable) {
  std::vector<std::string> indexes;
  for (const std::string& ntx : FilesWithExtension(FolderOf(dbf_path), ".ntx")) {
    std::string expression;
    std::unique_ptr<table::KeyExpression> key;
    if (!ReadKeyExpression(ntx, &expression).ok()) {
      if (unreadable != nullptr) unreadable->push_back(ntx);
    } else if (table::KeyExpression::Parse(expression, fields, AliasOf(dbf_path), &key).ok()) {
      indexes.push_back(ntx);
    }
  }
  return indexes;
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AliasOf(const std::string& dbf_path) {
  std::string name = FileName(dbf_path);
  // The name is cut at the first dot, not the last: "my.data.dbf" gives "MY".
  return table::ToUpper(name.substr(0, name.find('.')));
}

std::string Escape(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c > 0x7E) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped, so control bytes pass through unchanged; values
    // reach here already escaped by Escape.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace dbftool
