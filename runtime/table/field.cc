/*
 * Finds a field's index by scanning names in order, ignoring letter case; the first match wins.
 */
#include "runtime/table/field.h"

#include "runtime/table/text_util.h"

namespace table {

int FindField(const std::vector<FieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (EqualsIgnoreCase(fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace table
