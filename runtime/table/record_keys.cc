/*
 * Evaluates a key expression over every record, reading the table in batches into one reused
 * buffer. An empty table appends nothing, and on a read error the keys of earlier batches stay
 * appended.
 */
#include "runtime/table/record_keys.h"

#include <algorithm>

namespace table {

namespace {

constexpr size_t kBatchBytes = 1 << 20;

}  // namespace

Status ComputeAllKeys(const DbfFile& dbf, const KeyExpression& key, std::string* keys) {
  uint32_t count = dbf.record_count();
  size_t record_size = static_cast<size_t>(dbf.record_size());
  // Records per batch: as many as fit in 1 MiB, but at least one. A 100-byte record gives 10485.
  uint32_t batch = static_cast<uint32_t>(std::max<size_t>(1, kBatchBytes / record_size));
  std::string buffer(static_cast<size_t>(batch) * record_size, ' ');
  keys->reserve(keys->size() + static_cast<size_t>(count) * key.key_size());
  for (uint32_t first = 1; first <= count; first += batch) {
    // The last batch reads what is left: with 25000 records and batches of 10485, the batch at
    // 20971 reads 4030.
    uint32_t n = std::min(batch, count - first + 1);
    Status s = dbf.ReadRecords(first, n, buffer.data());
    if (!s.ok()) return s;
    for (uint32_t i = 0; i < n; ++i) {
      key.Evaluate(RecordView{buffer.data() + i * record_size, &dbf.fields()}, keys);
    }
  }
  return Status::OK();
}

}  // namespace table
