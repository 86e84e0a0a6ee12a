// Index orders of a work area: attaching NTX files, building them from the
// table, choosing the current order.
#include <algorithm>
#include <numeric>

#include "runtime/table/file_names.h"
#include "runtime/table/record_keys.h"
#include "runtime/table/work_area_impl.h"

namespace table {

Status WorkArea::Impl::ParseKey(std::string_view text, std::string_view file,
                                std::unique_ptr<KeyExpression>* key) const {
  Status s = KeyExpression::Parse(text, fields(), alias, key);
  if (!s.ok()) return Status::InvalidArgument(file, s.message());
  return s;
}

// Writes the index file of `o` from the table's records and opens it. The
// new file replaces the old one by renaming, so a copy holding the old file
// open would go on reading it: the old file is held exclusively meanwhile,
// which fails while another copy has it open and keeps others out.
Status WorkArea::Impl::BuildOrder(IndexOrder* o) {
  o->ntx.reset();
  entry_valid = false;
  File old_file;
  Status s = old_file.Open(o->path, true);
  if (s.IsNotFound()) s = Status::OK();
  if (s.ok() && shared()) s = dbf.RefreshCount();
  std::string keys;
  if (s.ok()) s = ComputeAllKeys(dbf, *o->key, &keys);
  std::vector<uint32_t> recnos(dbf.record_count());
  std::iota(recnos.begin(), recnos.end(), 1u);
  if (s.ok()) s = NtxIndex::Build(o->path, o->key->text(), o->key->key_size(), keys, recnos);
  if (s.ok()) s = NtxIndex::Open(o->path, mode == OpenMode::kExclusive, &o->ntx);
  return s;
}

// Detaches an order whose file could not be rebuilt; later orders move up.
void WorkArea::Impl::DropOrder(size_t i) {
  orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(i));
  if (order == static_cast<int>(i) + 1) {
    order = 0;
  } else if (order > static_cast<int>(i) + 1) {
    --order;
  }
  entry_valid = false;
}

Status WorkArea::AttachIndex(const std::string& path) {
  Impl& a = *impl_;
  IndexOrder o;
  o.path = ResolveFile(path, ".ntx");
  Status s = NtxIndex::Open(o.path, a.mode == OpenMode::kExclusive, &o.ntx);
  if (s.ok()) s = a.ParseKey(o.ntx->key_expression(), o.path, &o.key);
  if (s.ok() && o.key->key_size() != o.ntx->key_size()) {
    s = Status::Corruption(o.path, "key size " + std::to_string(o.ntx->key_size()) +
                                       " differs from the " + std::to_string(o.key->key_size()) +
                                       " bytes its key expression gives");
  }
  if (!s.ok()) return s;
  a.orders.push_back(std::move(o));
  if (a.order == 0) {
    a.order = 1;
    a.entry_valid = false;
  }
  return Status::OK();
}

Status WorkArea::CreateIndex(const std::string& path, const std::string& key_expression) {
  Impl& a = *impl_;
  Status s = a.FlushRecord();
  std::unique_ptr<KeyExpression> key;
  if (s.ok()) s = a.ParseKey(key_expression, key_expression, &key);
  if (!s.ok()) return s;
  std::string resolved = ResolveFile(path, ".ntx");
  auto same = [&](const IndexOrder& o) { return o.path == resolved; };
  size_t i = std::find_if(a.orders.begin(), a.orders.end(), same) - a.orders.begin();
  if (i == a.orders.size()) a.orders.push_back(IndexOrder{resolved, nullptr, nullptr});
  a.orders[i].key = std::move(key);
  s = a.BuildOrder(&a.orders[i]);
  if (!s.ok()) {
    a.DropOrder(i);
  } else if (a.order == 0) {
    a.order = 1;
  }
  return s;
}

// Rebuilds every attached index; one that cannot be rebuilt is detached.
Status WorkArea::Reindex() {
  Impl& a = *impl_;
  Status s = a.FlushRecord();
  for (size_t i = 0; s.ok() && i < a.orders.size(); ++i) {
    s = a.BuildOrder(&a.orders[i]);
    if (!s.ok()) a.DropOrder(i);
  }
  return s;
}

void WorkArea::CloseIndexes() {
  Status s = impl_->FlushRecord();
  if (!s.ok()) impl_->last_error = s;
  impl_->orders.clear();
  impl_->order = 0;
  impl_->entry_valid = false;
}

int WorkArea::OrderCount() const { return static_cast<int>(impl_->orders.size()); }
int WorkArea::Order() const { return impl_->order; }

Status WorkArea::SetOrder(int order) {
  Impl& a = *impl_;
  if (order < 0 || order > OrderCount()) {
    return Status::InvalidArgument(a.alias, "no order " + std::to_string(order));
  }
  a.order = order;
  a.entry_valid = false;
  return Status::OK();
}

std::string WorkArea::OrderKeyExpression(int order) const {
  if (order < 1 || order > OrderCount()) return std::string();
  return impl_->orders[order - 1].ntx->key_expression();
}

std::string WorkArea::OrderFile(int order) const {
  if (order < 1 || order > OrderCount()) return std::string();
  return impl_->orders[order - 1].path;
}

int WorkArea::OrderKeySize(int order) const {
  if (order < 1 || order > OrderCount()) return 0;
  return impl_->orders[order - 1].ntx->key_size();
}

std::string WorkArea::CurrentKey() {
  Impl& a = *impl_;
  if (a.order == 0 || a.eof) return std::string();
  a.EnsureEntry();
  return a.entry.key;
}

}  // namespace table
