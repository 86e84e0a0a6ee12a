// The dBASE III table file (.dbf): a 32-byte header, 32-byte field
// descriptors ended by 0x0D, then fixed-size records that begin with the
// deleted flag (' ' or '*'). doc/table_format.md lays it out byte by byte.
//
// Open() validates the whole header against the file before any record is
// read: afterwards reads and writes stay inside the records it validated
// (the record count is re-validated whenever it is re-read).
//
// Thread safety: one thread at a time (it belongs to one work area).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/table/field.h"
#include "runtime/table/file.h"
#include "runtime/table/status.h"

namespace table {

inline constexpr char kDeletedFlag = '*';
inline constexpr char kEndOfFileMark = 0x1A;

class DbfFile {
 public:
  // Writes a new, empty table (header, descriptors, end mark); fails when
  // the file exists. `fields` must have passed ValidateFieldDefs.
  static Status Create(const std::string& path, const std::vector<FieldDef>& fields);
  // Checks names, types and lengths of a new table's fields and fills in
  // their offsets.
  static Status ValidateFieldDefs(std::vector<FieldDef>* fields);

  Status Open(const std::string& path, bool exclusive);

  const std::vector<FieldDef>& fields() const { return fields_; }
  bool has_memo_fields() const { return has_memo_fields_; }
  int record_size() const { return record_size_; }
  int header_size() const { return header_size_; }
  uint32_t record_count() const { return record_count_; }
  File& file() { return file_; }
  const File& file() const { return file_; }

  // Re-reads the record count from the header and checks that the file
  // holds that many records.
  Status RefreshCount();
  // Reads `n` records starting at `first` (1-based, inside record_count()).
  Status ReadRecords(uint32_t first, uint32_t n, char* buf) const;
  Status ReadRecord(uint32_t recno, char* buf) const { return ReadRecords(recno, 1, buf); }
  // Reads record `recno` for a sequential scan, through a buffer holding the
  // records after it. The buffer is dropped by every write through this
  // object and is trusted only for a few milliseconds after it was read, so
  // a scan misses other copies' changes only for that long.
  Status ReadRecordAhead(uint32_t recno, char* buf);
  Status WriteRecord(uint32_t recno, const char* record);
  // Appends `record` under the append lock when `shared`: re-reads the
  // count, locks the new record (left locked for the caller), writes the
  // record, the end mark and the new count. *recno is the new record.
  Status Append(const char* record, bool shared, uint32_t* recno);

 private:
  Status ParseHeader(const unsigned char* head, uint64_t file_size);
  Status ParseDescriptors(const std::string& header);
  Status CheckRecordsFit(uint32_t count, uint64_t file_size) const;
  Status WriteAppended(uint32_t recno, const char* record);
  bool InReadAhead(uint32_t recno) const;
  uint64_t RecordOffset(uint32_t recno) const {
    return header_size_ + static_cast<uint64_t>(recno - 1) * record_size_;
  }

  File file_;
  std::vector<FieldDef> fields_;
  bool has_memo_fields_ = false;
  int header_size_ = 0;
  int record_size_ = 0;
  uint32_t record_count_ = 0;
  std::string append_buffer_;
  std::string ahead_;
  uint32_t ahead_first_ = 0;
  uint32_t ahead_count_ = 0;
  std::chrono::steady_clock::time_point ahead_time_;
};

}  // namespace table
