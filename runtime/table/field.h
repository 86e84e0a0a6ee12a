// Field descriptions of a dBASE table and a read-only view of one record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table {

// One column of a table. Types: 'C' character, 'D' date (YYYYMMDD or eight
// blanks), 'L' logical ('T', 'F', or a blank never written), 'N' numeric
// (right-aligned text), 'M' memo (the record holds a block number as text).
struct FieldDef {
  std::string name;  // stored upper-case, at most 10 characters
  char type = 'C';
  int len = 0;
  int dec = 0;
  int offset = 0;  // byte offset inside the record; byte 0 is the deleted flag
};

// The raw bytes of one record, as stored, with its field layout.
struct RecordView {
  const char* data = nullptr;  // record_size bytes, data[0] is the deleted flag
  const std::vector<FieldDef>* fields = nullptr;

  std::string_view Field(int i) const {
    const FieldDef& f = (*fields)[i];
    return std::string_view(data + f.offset, f.len);
  }
};

// Finds a field by name, ignoring letter case. Returns -1 when absent.
int FindField(const std::vector<FieldDef>& fields, std::string_view name);

}  // namespace table
