/*
 * Converts between user text or numbers and the fixed-width, blank-padded bytes a record stores
 * for each field type. EncodeText dispatches on the field type: dates and logicals have their own
 * encoders, numbers are parsed by ParseNumber and re-formatted by EncodeNumber, and every other
 * type is copied and padded. Parsing and formatting use from_chars and to_chars, so neither
 * depends on the process locale. Encoding failures come back as InvalidArgument naming the field,
 * while the decoders never fail and read bad text as 0 or false.
 */
#include "runtime/table/field_value.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace table {

namespace {

// Only blanks are removed, not tabs, since stored fields are padded with blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The message quotes the caller's text before trimming.
Status Refuse(const FieldDef& f, std::string_view text, const char* what) {
  return Status::InvalidArgument("field " + f.name, "\"" + std::string(text) + "\" " + what);
}

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Parses the whole of `s` as a decimal number, whatever the process's
// locale; false when anything is left over.
bool ParseNumber(std::string_view s, double* value) {
  // from_chars takes a leading '-' but not '+', so "+3.5" is read as "3.5".
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const char* end = s.data() + s.size();
  // With the fixed format an exponent is not consumed, so "1e3" stops at 'e' and fails the ptr ==
  // end test.
  auto [ptr, ec] = std::from_chars(s.data(), end, *value, std::chars_format::fixed);
  // The empty test comes after dropping '+', so a lone "+" fails; isfinite keeps out "inf" and
  // "nan", which from_chars accepts.
  return ec == std::errc() && ptr == end && !s.empty() && std::isfinite(*value);
}

Status EncodeDate(const FieldDef& f, std::string_view text, char* out) {
  std::string_view date = Trim(text);
  if (date.empty()) {
    std::memset(out, ' ', f.len);
    return Status::OK();
  }
  // Only the shape is checked: exactly eight digits once blanks are trimmed.
  if (date.size() != 8 || !AllDigits(date)) return Refuse(f, text, "is not a date YYYYMMDD");
  std::memcpy(out, date.data(), 8);
  return Status::OK();
}

Status EncodeLogical(const FieldDef& f, std::string_view text, char* out) {
  std::string_view v = Trim(text);
  // Only one byte is written; a blank text stores a blank logical.
  if (v.empty()) {
    *out = ' ';
  } else if (v.size() == 1 && std::strchr("TtYy", v[0])) {
    *out = 'T';
  } else if (v.size() == 1 && std::strchr("FfNn", v[0])) {
    *out = 'F';
  } else {
    return Refuse(f, text, "is not T or F");
  }
  return Status::OK();
}

}  // namespace

// Each branch writes the whole field, so no earlier bytes of `out` survive.
Status EncodeText(const FieldDef& f, std::string_view text, char* out) {
  switch (f.type) {
    case 'D':
      return EncodeDate(f, text, out);
    case 'L':
      return EncodeLogical(f, text, out);
    case 'N': {
      std::string_view v = Trim(text);
      double value = 0;
      // Blank text stores a blank field rather than a 0.
      if (v.empty()) {
        std::memset(out, ' ', f.len);
        return Status::OK();
      }
      if (!ParseNumber(v, &value)) return Refuse(f, text, "is not a number");
      // For example "3.14159" in an N field of length 6 with 2 decimals is stored as "  3.14".
      return EncodeNumber(f, value, out);
    }
    default: {
      // Character and any other type: "AB" in a field of length 5 becomes "AB   ", and longer text
      // is cut at f.len.
      size_t n = std::min<size_t>(text.size(), f.len);
      std::memcpy(out, text.data(), n);
      std::memset(out + n, ' ', f.len - n);
      return Status::OK();
    }
  }
}

// Right-aligned with f.dec decimals and a '.' whatever the process's locale.
Status EncodeNumber(const FieldDef& f, double value, char* out) {
  char buf[64];
  // to_chars with precision f.dec rounds to that many decimals; a non-finite value is given an
  // error, so it fails the same way as a number that is too wide.
  auto [end, ec] = std::isfinite(value) ? std::to_chars(buf, buf + sizeof buf, value,
                                                        std::chars_format::fixed, f.dec)
                                        : std::to_chars_result{buf, std::errc::invalid_argument};
  int n = static_cast<int>(end - buf);
  // For example 12345.6 with 2 decimals formats as "12345.60", eight characters, which fails for a
  // field of length 7.
  if (ec != std::errc() || n > f.len) {
    return Status::InvalidArgument("field " + f.name,
                                   "number does not fit " + std::to_string(f.len) + " places");
  }
  std::memset(out, ' ', f.len - n);
  std::memcpy(out + f.len - n, buf, n);
  return Status::OK();
}

double DecodeNumber(std::string_view stored) {
  double value = 0;
  // Text that does not parse reads as 0, as a blank field does.
  return ParseNumber(Trim(stored), &value) ? value : 0;
}

bool DecodeLogical(std::string_view stored) {
  // Only the first byte decides; a stored blank reads false.
  return !stored.empty() && std::strchr("TtYy", stored[0]) != nullptr && stored[0] != '\0';
}

}  // namespace table
