// Status: the result of every engine operation. Errors are values, never
// exceptions. A failed status names the file and what is wrong with it.
//
// Thread safety: a Status is a plain value; copies may be used anywhere.
#pragma once

#include <string>
#include <string_view>

namespace table {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,         // no such record, key or file
    kCorruption,       // a file's content breaks its format
    kIOError,          // the operating system refused a read, write or open
    kInvalidArgument,  // a caller's request makes no sense (bad field, bad key expression)
    kLocked,           // a lock or exclusive open was refused because another holder has it
    kNotSupported,     // a valid format feature this engine does not implement
  };

  Status() = default;
  static Status OK() { return Status(); }
  static Status NotFound(std::string_view what, std::string_view detail = {}) {
    return Status(Code::kNotFound, what, detail);
  }
  static Status Corruption(std::string_view file, std::string_view detail = {}) {
    return Status(Code::kCorruption, file, detail);
  }
  static Status IOError(std::string_view file, std::string_view detail = {}) {
    return Status(Code::kIOError, file, detail);
  }
  static Status InvalidArgument(std::string_view what, std::string_view detail = {}) {
    return Status(Code::kInvalidArgument, what, detail);
  }
  static Status Locked(std::string_view what, std::string_view detail = {}) {
    return Status(Code::kLocked, what, detail);
  }
  static Status NotSupported(std::string_view what, std::string_view detail = {}) {
    return Status(Code::kNotSupported, what, detail);
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsLocked() const { return code_ == Code::kLocked; }

  // "Corruption: Appt.ntx: page 3 has 99 keys (at most 30)".
  std::string ToString() const;
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string_view a, std::string_view b);

  Code code_ = Code::kOk;
  std::string message_;  // "a: b", or "a" when b is empty
};

}  // namespace table
