// Conversions between field values and the text a record stores for them.
#pragma once

#include <string_view>

#include "runtime/table/field.h"
#include "runtime/table/status.h"

namespace table {

// Writes the stored form of `text` for a C, D, L or N field into `out`
// (f.len bytes). C: padded with blanks or cut. D: "YYYYMMDD", or "" / blanks
// for the empty date. L: T, F, Y or N in either case, or a blank. N: a
// number, re-formatted right-aligned with f.dec decimals; "" for blanks.
Status EncodeText(const FieldDef& f, std::string_view text, char* out);
// Writes `value` right-aligned with f.dec decimals; fails when it does not fit.
Status EncodeNumber(const FieldDef& f, double value, char* out);
// The value of a stored numeric field; blanks and text that is no number read 0.
double DecodeNumber(std::string_view stored);
// True for T or Y in either case; blanks read false.
bool DecodeLogical(std::string_view stored);

}  // namespace table
