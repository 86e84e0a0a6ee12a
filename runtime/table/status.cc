/*
 * Builds a status message from two parts and renders it behind a prefix naming its code.
 */
#include "runtime/table/status.h"

namespace table {

Status::Status(Code code, std::string_view a, std::string_view b) : code_(code), message_(a) {
  // An empty detail leaves the first part alone, with no trailing colon.
  if (!b.empty()) {
    message_ += ": ";
    message_ += b;
  }
}

std::string Status::ToString() const {
  const char* prefix = "";
  switch (code_) {
    case Code::kOk:
      // An OK status prints as OK, with no message.
      return "OK";
    case Code::kNotFound:
      prefix = "Not found: ";
      break;
    case Code::kCorruption:
      prefix = "Corruption: ";
      break;
    case Code::kIOError:
      prefix = "IO error: ";
      break;
    case Code::kInvalidArgument:
      prefix = "Invalid argument: ";
      break;
    case Code::kLocked:
      prefix = "Locked: ";
      break;
    case Code::kNotSupported:
      prefix = "Not supported: ";
      break;
  }
  return prefix + message_;
}

}  // namespace table
