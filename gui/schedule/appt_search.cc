#include "gui/schedule/appt_search.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "gui/schedule/tables.h"
#include "runtime/dates.h"
#include "runtime/table/work_area.h"

namespace appt_search {
namespace {

using table::Status;
using table::WorkArea;

// Records examined between two progress calls.
constexpr uint32_t kBatch = 4096;

// Latin-1 capitals, byte by byte: the tables hold Latin-1 text, and a
// letter whose capital lies outside it stays as it is.
const std::array<char, 256>& Capitals() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const char16_t upper = QChar(static_cast<char16_t>(c)).toUpper().unicode();
      t[c] = static_cast<char>(upper < 256 ? upper : c);
    }
    return t;
  }();
  return table;
}

void ToCapitals(std::string_view text, std::string* out) {
  const std::array<char, 256>& capitals = Capitals();
  out->resize(text.size());
  std::transform(text.begin(), text.end(), out->begin(),
                 [&](char c) { return capitals[static_cast<unsigned char>(c)]; });
}

// The search text as the table would hold it: blanks around it removed, in
// capitals. False when it has a character the tables cannot hold, so that
// nothing can match it.
bool Pattern(const QString& text, std::string* pattern) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  const QString trimmed = text.mid(first, last - first);
  for (QChar c : trimmed) {
    if (c.unicode() > 255) return false;
  }
  ToCapitals(tables::ToTable(trimmed), pattern);
  return true;
}

// The key the current record has in `order`: the same fields the index
// keys are made of, so that sorting by it walks the finds as the index
// would.
std::string OrderKey(WorkArea& appt, int order) {
  const std::string user = appt.GetText("USERID");
  const std::string date = appt.GetDate("DATE");
  const std::string time = appt.GetText("TIME");
  return order == 1 ? user + date + time : order == 2 ? date + user + time : std::string();
}

Find FindOf(WorkArea& appt) {
  const QDate date = rt::KeyToDate(QString::fromLatin1(appt.GetDate("DATE")));
  const QString entry = tables::FromTable(appt.GetText("USERID")) + " " + rt::DateToText(date) +
                        " " + tables::FromTable(appt.GetText("TIME")) + " " +
                        tables::FromTable(appt.GetText("ENDTIME")) + " " +
                        tables::FromTable(appt.GetText("BRIEF"));
  return {entry, appt.RecNo(), date};
}

}  // namespace

Status FindAppointments(const std::string& table_path, Part part, const QString& text, int order,
                        const std::function<void(uint32_t, uint32_t)>& progress,
                        std::vector<Find>* finds) {
  finds->clear();
  std::string pattern;
  if (!Pattern(text, &pattern) || pattern.empty()) return Status::OK();
  std::unique_ptr<WorkArea> appt;
  Status s = WorkArea::Open(table_path, "APPTSEARCH", table::OpenMode::kShared, &appt);
  if (!s.ok()) return s;
  const int field = appt->FieldIndex(part == Part::kUserId ? "USERID"
                                     : part == Part::kNote ? "COMMENTS"
                                                           : "BRIEF");
  const uint32_t total = appt->RecCount();
  std::vector<std::pair<std::string, Find>> found;
  std::string capitals;
  uint32_t examined = 0;
  for (s = appt->GoTop(); s.ok() && !appt->Eof(); s = appt->Skip(1)) {
    if (progress && ++examined % kBatch == 0) progress(examined, total);
    ToCapitals(appt->GetText(field), &capitals);
    const bool match = part == Part::kUserId ? capitals.starts_with(pattern)
                                             : capitals.find(pattern) != std::string::npos;
    if (match) found.emplace_back(OrderKey(*appt, order), FindOf(*appt));
  }
  if (!s.ok()) return s;
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  finds->reserve(found.size());
  for (auto& [key, find] : found) finds->push_back(std::move(find));
  return Status::OK();
}

}  // namespace appt_search
