// Index key expressions: the text stored in an NTX header, evaluated over a
// record to give the key bytes.
//
// Grammar (case-insensitive names, blanks ignored between tokens):
//   expr    := term ('+' term)*
//   term    := field | ALIAS '->' field | 'string' | "string" | call
//   call    := DTOS(date field) | UPPER(expr) | LEFT(expr, n)
//            | SUBSTR(expr, start[, count]) | STR(numeric field[, len[, dec]])
// Only character results are supported; a memo field, an unknown field, an
// alias other than the table's, or anything else is an InvalidArgument
// error naming the expression.
//
// Thread safety: a parsed expression is immutable; share it freely.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/field.h"
#include "runtime/table/status.h"

namespace table {

class KeyExpression {
 public:
  // `alias` is the work area's alias; "ALIAS->" prefixes must name it.
  static Status Parse(std::string_view text, const std::vector<FieldDef>& fields,
                      std::string_view alias, std::unique_ptr<KeyExpression>* out);
  virtual ~KeyExpression() = default;

  const std::string& text() const { return text_; }
  // Length in bytes of every key this expression yields.
  virtual int key_size() const = 0;
  // Appends the key of `record` to *key (exactly key_size() bytes).
  virtual void Evaluate(const RecordView& record, std::string* key) const = 0;

 protected:
  std::string text_;
};

}  // namespace table
