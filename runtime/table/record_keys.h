// The index keys of every record of a table, for building an index and for
// checking one against its table.
#pragma once

#include <string>

#include "runtime/table/dbf_file.h"
#include "runtime/table/key_expr.h"
#include "runtime/table/status.h"

namespace table {

// Appends the key of records 1 to record_count(), deleted ones included, to
// *keys, back to back (key.key_size() bytes each). Reads the table in large
// batches.
Status ComputeAllKeys(const DbfFile& dbf, const KeyExpression& key, std::string* keys);

}  // namespace table
