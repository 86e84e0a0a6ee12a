/*
 * Reads, checks and writes dBASE III table files. Open reads the fixed header, then the descriptor
 * block, then checks the record count against the file size. After that every record access goes
 * through RecordOffset, which puts record 1 right after the header. Sequential reads may use a
 * short-lived read-ahead buffer that every write clears. A shared Append serialises appenders with
 * a byte-range lock, re-reads the count and locks the new record before writing it, its end mark
 * and the updated header.
 */
#include "runtime/table/dbf_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/table/text_util.h"

namespace table {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kNameSize = 11;
constexpr unsigned char kVersion = 0x03;
constexpr unsigned char kVersionWithMemo = 0x83;
constexpr char kFieldTerminator = 0x0D;
// 32 KiB per fill: with 100-byte records one read brings in 327 records.
constexpr size_t kReadAheadBytes = 32 << 10;
constexpr auto kReadAheadLifetime = std::chrono::milliseconds(5);

// What is wrong with a field's type and size, or nullptr when nothing is.
const char* FieldProblem(const FieldDef& f) {
  switch (f.type) {
    case 'C':
      return f.len >= 1 && f.len <= 254 ? nullptr : "a character field takes 1 to 254 bytes";
    case 'D':
      return f.len == 8 ? nullptr : "a date field takes 8 bytes";
    case 'L':
      return f.len == 1 ? nullptr : "a logical field takes 1 byte";
    case 'M':
      return f.len == 10 ? nullptr : "a memo field takes 10 bytes";
    case 'N':
      if (f.len < 1 || f.len > 20) return "a numeric field takes 1 to 20 bytes";
      // Decimals need room for the point and at least one digit before it, so a length of 5 allows
      // up to 3 decimals.
      return f.dec == 0 || (f.dec > 0 && f.dec + 2 <= f.len) ? nullptr : "bad number of decimals";
    default:
      return "unknown field type";
  }
}

// Reads one field descriptor; returns what is wrong with it, or nullptr.
const char* DecodeDescriptor(const char* d, int offset, FieldDef* f) {
  // The name slot is 11 bytes and may lack a NUL, so strnlen bounds it; names are kept
  // upper-cased.
  f->name = ToUpper(std::string(d, strnlen(d, kNameSize)));
  // Type is at byte 11, length at 16 and decimals at 17, read unsigned so lengths up to 255 come
  // out positive.
  f->type = d[11];
  f->len = static_cast<unsigned char>(d[16]);
  f->dec = static_cast<unsigned char>(d[17]);
  f->offset = offset;
  if (f->name.empty()) return "empty field name";
  // Spaces, control characters and bytes from 0x7F up all make a name unreadable.
  auto printable = [](char c) { return c > ' ' && c < 0x7F; };
  if (!std::all_of(f->name.begin(), f->name.end(), printable)) return "unreadable field name";
  return FieldProblem(*f);
}

bool IsNameChar(char c, bool first) {
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '_'));
}

Status CheckNewFieldName(const std::string& name) {
  // At most 10 characters, so a name never fills the 11-byte slot.
  if (name.empty() || name.size() > 10) {
    return Status::InvalidArgument("field name \"" + name + "\"", "1 to 10 characters");
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (!IsNameChar(name[i], i == 0)) {
      return Status::InvalidArgument("field name \"" + name + "\"",
                                     "letters, digits and '_', beginning with a letter");
    }
  }
  return Status::OK();
}

void StoreToday(unsigned char* p) {
  time_t now = ::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  // tm_year counts years since 1900 and the month is made 1-based; each is stored in one byte.
  p[0] = static_cast<unsigned char>(local.tm_year);
  p[1] = static_cast<unsigned char>(local.tm_mon + 1);
  p[2] = static_cast<unsigned char>(local.tm_mday);
}

std::string BuildHeader(const std::vector<FieldDef>& fields) {
  bool memo = false;
  // The record starts at 1 for the deleted flag before the fields.
  int record_size = 1;
  for (const FieldDef& f : fields) {
    memo = memo || f.type == 'M';
    record_size += f.len;
  }
  // 32 bytes, 32 per field, then the terminator and one more byte: 3 fields give 130 bytes with
  // 0x0D at offset 128.
  int header_size = kHeaderSize + kDescriptorSize * static_cast<int>(fields.size()) + 2;
  std::string header(header_size, '\0');
  auto* p = reinterpret_cast<unsigned char*>(header.data());
  p[0] = memo ? kVersionWithMemo : kVersion;
  StoreToday(p + 1);
  StoreU16(p + 8, static_cast<uint16_t>(header_size));
  StoreU16(p + 10, static_cast<uint16_t>(record_size));
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + kHeaderSize + kDescriptorSize * i;
    // The name is copied without a terminator; the rest of its slot stays zero from the string's
    // initial fill.
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].len);
    d[17] = static_cast<unsigned char>(fields[i].dec);
  }
  header[header_size - 2] = kFieldTerminator;
  return header;
}

}  // namespace

Status DbfFile::ValidateFieldDefs(std::vector<FieldDef>* fields) {
  if (fields->empty() || fields->size() > 255) {
    return Status::InvalidArgument("table structure", "1 to 255 fields");
  }
  // Field offsets begin at 1, after the deleted flag.
  int offset = 1;
  for (size_t i = 0; i < fields->size(); ++i) {
    FieldDef& f = (*fields)[i];
    Status s = CheckNewFieldName(f.name);
    if (!s.ok()) return s;
    f.name = ToUpper(f.name);
    f.type = AsciiUpper(f.type);
    if (const char* problem = FieldProblem(f)) {
      return Status::InvalidArgument("field " + f.name, problem);
    }
    // Earlier names are already upper-cased, so a repeat such as "NAME" after "Name" is caught at
    // the second field.
    if (FindField(*fields, f.name) != static_cast<int>(i)) {
      return Status::InvalidArgument("field " + f.name, "appears twice");
    }
    f.offset = offset;
    offset += f.len;
  }
  return Status::OK();
}

Status DbfFile::Create(const std::string& path, const std::vector<FieldDef>& fields) {
  File file;
  Status s = file.Create(path);
  if (!s.ok()) return s;
  std::string content = BuildHeader(fields);
  // A new table holds zero records, so the end mark directly follows the header.
  content += kEndOfFileMark;
  s = file.WriteAt(0, content.data(), content.size());
  if (s.ok()) s = file.Sync();
  // A partly written file is removed so the path stays free for another Create.
  if (!s.ok()) ::unlink(path.c_str());
  return s;
}

Status DbfFile::Open(const std::string& path, bool exclusive) {
  Status s = file_.Open(path, exclusive);
  uint64_t size = 0;
  if (s.ok()) s = file_.Size(&size);
  // Checked first so the 32-byte read below never runs past a shorter file.
  if (s.ok() && size < kHeaderSize) {
    s = Status::Corruption(
        file_.name(), "file is " + std::to_string(size) + " bytes, too short for a table header");
  }
  unsigned char head[kHeaderSize];
  if (s.ok()) s = file_.ReadExact(0, head, sizeof head);
  if (s.ok()) s = ParseHeader(head, size);
  // Built on every path, but read only when every earlier step succeeded.
  std::string header(header_size_, '\0');
  if (s.ok()) s = file_.ReadExact(0, header.data(), header.size());
  if (s.ok()) s = ParseDescriptors(header);
  if (s.ok()) s = CheckRecordsFit(record_count_, size);
  // Any failure leaves the file closed.
  if (!s.ok()) file_.Close();
  return s;
}

Status DbfFile::ParseHeader(const unsigned char* head, uint64_t file_size) {
  if (head[0] != kVersion && head[0] != kVersionWithMemo) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x", head[0]);
    return Status::Corruption(file_.name(),
                              std::string("not a dBASE III table (version byte ") + byte + ")");
  }
  record_count_ = LoadU32(head + 4);
  header_size_ = LoadU16(head + 8);
  record_size_ = LoadU16(head + 10);
  // The smallest header has one descriptor and the terminator: 32 + 32 + 1 = 65 bytes.
  if (header_size_ < kHeaderSize + kDescriptorSize + 1 ||
      static_cast<uint64_t>(header_size_) > file_size) {
    return Status::Corruption(file_.name(), "header length " + std::to_string(header_size_) +
                                                " does not fit a file of " +
                                                std::to_string(file_size) + " bytes");
  }
  return Status::OK();
}

Status DbfFile::ParseDescriptors(const std::string& header) {
  fields_.clear();
  has_memo_fields_ = false;
  int offset = 1;
  int pos = kHeaderSize;
  for (; pos < header_size_ && header[pos] != kFieldTerminator; pos += kDescriptorSize) {
    // A descriptor that would run past the header length stops the loop, and the check below
    // reports it.
    if (pos + kDescriptorSize > header_size_) break;
    FieldDef f;
    if (const char* problem = DecodeDescriptor(header.data() + pos, offset, &f)) {
      return Status::Corruption(file_.name(), "field " + std::to_string(fields_.size() + 1) + " (" +
                                                  f.name + "): " + problem);
    }
    has_memo_fields_ = has_memo_fields_ || f.type == 'M';
    offset += f.len;
    fields_.push_back(std::move(f));
  }
  // Fails when the header ends before a terminator, when the terminator is missing at the stop
  // position, or when there are no fields.
  if (pos >= header_size_ || header[pos] != kFieldTerminator || fields_.empty()) {
    return Status::Corruption(file_.name(),
                              "field descriptors do not end with 0x0D inside the "
                              "header length " +
                                  std::to_string(header_size_));
  }
  // offset is 1 plus every field length and must equal the stored record length.
  if (offset != record_size_) {
    return Status::Corruption(file_.name(), "record length " + std::to_string(record_size_) +
                                                " differs from the fields' total " +
                                                std::to_string(offset));
  }
  return Status::OK();
}

Status DbfFile::CheckRecordsFit(uint32_t count, uint64_t file_size) const {
  // The end of the last record: with a 130-byte header, 20-byte records and a count of 3 that is
  // 190. The end mark after it is not required.
  uint64_t needed = RecordOffset(count + 1);
  if (file_size >= needed) return Status::OK();
  uint64_t last_start = RecordOffset(count);
  // With the numbers above, a 185-byte file ends inside record 3, which starts at 170, and is
  // reported as cut short.
  if (count > 0 && file_size > last_start) {
    return Status::Corruption(file_.name(), "record " + std::to_string(count) +
                                                " is cut short: the file ends at byte " +
                                                std::to_string(file_size));
  }
  // A 160-byte file is instead reported as holding (160 − 130) / 20 = 1 record.
  uint64_t holds = file_size > static_cast<uint64_t>(header_size_)
                       ? (file_size - header_size_) / record_size_
                       : 0;
  return Status::Corruption(file_.name(), "the header counts " + std::to_string(count) +
                                              " records but the file holds " +
                                              std::to_string(holds));
}

Status DbfFile::RefreshCount() {
  unsigned char bytes[4];
  // The record count lives at header bytes 4 to 7.
  Status s = file_.ReadExact(4, bytes, sizeof bytes);
  if (!s.ok()) return s;
  uint32_t count = LoadU32(bytes);
  // Only a larger count is checked against the file size; a smaller one is taken as it is.
  if (count > record_count_) {
    uint64_t size = 0;
    s = file_.Size(&size);
    if (s.ok()) s = CheckRecordsFit(count, size);
    if (!s.ok()) return s;
  }
  record_count_ = count;
  return Status::OK();
}

Status DbfFile::ReadRecords(uint32_t first, uint32_t n, char* buf) const {
  // Records are 1-based. Comparing n with count − first + 1 rules out running past the end without
  // computing first + n: with 10 records and first 8, n may be at most 3.
  if (first == 0 || first > record_count_ || n > record_count_ - first + 1) {
    return Status::NotFound(file_.name(), "no record " + std::to_string(first + n - 1));
  }
  return file_.ReadExact(RecordOffset(first), buf, static_cast<size_t>(n) * record_size_);
}

bool DbfFile::InReadAhead(uint32_t recno) const {
  // The subtraction runs only after recno ≥ ahead_first_, so it cannot wrap. The timestamp keeps
  // the buffer usable for 5 ms only.
  return recno >= ahead_first_ && recno - ahead_first_ < ahead_count_ &&
         std::chrono::steady_clock::now() - ahead_time_ < kReadAheadLifetime;
}

Status DbfFile::ReadRecordAhead(uint32_t recno, char* buf) {
  if (!InReadAhead(recno)) {
    ahead_count_ = 0;
    // An out-of-range number goes to ReadRecord only for its NotFound status.
    if (recno == 0 || recno > record_count_) return ReadRecord(recno, buf);
    // At least one record per fill, even when a record is larger than 32 KiB.
    uint32_t n = static_cast<uint32_t>(std::max<size_t>(1, kReadAheadBytes / record_size_));
    // Clamped at the last record: from record 99 of 100 only 2 are read.
    n = std::min(n, record_count_ - recno + 1);
    ahead_.resize(static_cast<size_t>(n) * record_size_);
    Status s = ReadRecords(recno, n, ahead_.data());
    if (!s.ok()) return s;
    ahead_first_ = recno;
    ahead_count_ = n;
    ahead_time_ = std::chrono::steady_clock::now();
  }
  std::memcpy(buf, ahead_.data() + static_cast<size_t>(recno - ahead_first_) * record_size_,
              record_size_);
  return Status::OK();
}

Status DbfFile::WriteRecord(uint32_t recno, const char* record) {
  // Cleared before the range check, so every write call drops the buffer.
  ahead_count_ = 0;
  if (recno == 0 || recno > record_count_) {
    return Status::NotFound(file_.name(), "no record " + std::to_string(recno));
  }
  return file_.WriteAt(RecordOffset(recno), record, record_size_);
}

Status DbfFile::Append(const char* record, bool shared, uint32_t* recno) {
  // A shared append waits for the write lock on kAppendLockOffset, so only one appender at a time
  // gets past here.
  Status s = shared ? file_.LockWait(kAppendLockOffset, 1, File::LockType::kWrite) : Status::OK();
  if (!s.ok()) return s;
  // The count is re-read because another copy may have appended since it was last read.
  s = RefreshCount();
  uint32_t next = record_count_ + 1;
  // next wraps to 0 only when the count is already at the uint32_t maximum.
  if (s.ok() && next == 0) s = Status::NotSupported(file_.name(), "table is full");
  // On success this record lock stays held for the caller.
  if (s.ok() && shared && !file_.TryLock(kLockBase + next, 1, File::LockType::kWrite)) {
    s = Status::Locked(file_.name(), "record " + std::to_string(next) + " is locked");
  }
  if (s.ok()) {
    s = WriteAppended(next, record);
    // The record lock is released only when the write fails.
    if (!s.ok() && shared) file_.Unlock(kLockBase + next, 1);
  }
  // The append lock is released on every path once it was taken.
  if (shared) file_.Unlock(kAppendLockOffset, 1);
  if (s.ok()) *recno = next;
  return s;
}

Status DbfFile::WriteAppended(uint32_t recno, const char* record) {
  ahead_count_ = 0;
  append_buffer_.assign(record, record_size_);
  // Record and end mark go in one write that starts where the old end mark was, overwriting it.
  append_buffer_ += kEndOfFileMark;
  Status s = file_.WriteAt(RecordOffset(recno), append_buffer_.data(), append_buffer_.size());
  if (!s.ok()) return s;
  // Bytes 1 to 3 hold the date and bytes 4 to 7 the count, so one 7-byte write at offset 1 updates
  // both.
  unsigned char update[7];
  StoreToday(update);
  StoreU32(update + 3, recno);
  s = file_.WriteAt(1, update, sizeof update);
  // The count in memory moves only after the header write succeeds.
  if (s.ok()) record_count_ = recno;
  return s;
}

}  // namespace table
