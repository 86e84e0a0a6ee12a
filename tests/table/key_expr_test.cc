// Key expressions: the keys they give for records, and the errors that name
// what cannot be evaluated.
#include "runtime/table/key_expr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using table::FieldDef;
using table::KeyExpression;
using table::Status;

// The occasions table's layout, with a numeric field that has decimals.
std::vector<FieldDef> Fields() {
  std::vector<FieldDef> fields = {
      {"USERID", 'C', 8, 0},    {"DATE", 'D', 8, 0},       {"CHKDATE", 'D', 8, 0},
      {"OCCASION", 'C', 35, 0}, {"ORIGNOTIFY", 'N', 2, 0}, {"NEXTNOTIFY", 'N', 2, 0},
      {"STOP", 'L', 1, 0},      {"COMMENTS", 'M', 10, 0},  {"AMOUNT", 'N', 7, 2},
  };
  // Offsets start at 1, after the leading byte that Record writes. USERID therefore sits at 1,
  // DATE at 9 and CHKDATE at 17.
  int offset = 1;
  for (FieldDef& f : fields) {
    f.offset = offset;
    offset += f.len;
  }
  return fields;
}

// A record with the given stored texts, blanks elsewhere.
std::string Record(const std::vector<FieldDef>& fields,
                   const std::map<std::string, std::string>& values) {
  // One leading blank, then each field's text padded with blanks or cut to its length.
  std::string data(1, ' ');
  for (const FieldDef& f : fields) {
    std::string text = values.count(f.name) ? values.at(f.name) : "";
    text.resize(f.len, ' ');
    data += text;
  }
  return data;
}

std::string Evaluate(const KeyExpression& expr, const std::vector<FieldDef>& fields,
                     const std::string& record) {
  // The "<" prefix checks that Evaluate appends to the string and adds exactly key_size bytes.
  std::string key = "<";
  expr.Evaluate(table::RecordView{record.data(), &fields}, &key);
  EXPECT_EQ(key.size(), 1 + static_cast<size_t>(expr.key_size())) << expr.text();
  return key.substr(1);
}

struct KeyCase {
  const char* expression;
  std::map<std::string, std::string> values;
  const char* key;
};

// Sample traces: a blank CHKDATE gives eight blanks, so "JIM" padded to 8 plus 8 blanks makes 16
// bytes. STR rounds half up, so 2.50 at width 3 gives "  3". 99.96 becomes "100.0", which fits
// width 5 but fills width 4 with asterisks.
const KeyCase kKeyCases[] = {
    {"OCCASION->USERID + DTOS(OCCASION->CHKDATE)",
     {{"USERID", "OFFICE1"}, {"CHKDATE", "20240229"}},
     "OFFICE1 20240229"},
    {"occasion -> userid+dtos( chkdate )", {{"USERID", "JIM"}}, "JIM             "},
    {"USERID", {{"USERID", "M\x9aLLER"}}, "M\x9aLLER  "},
    {"UPPER(USERID) + 'x'", {{"USERID", "jdoe\x81"}}, "JDOE\x81   x"},
    {"UPPER(\"ab\" + USERID)", {{"USERID", "q"}}, "ABQ       "},
    {"LEFT(OCCASION, 4) + DTOS(DATE)",
     {{"OCCASION", "Birthday"}, {"DATE", "19991231"}},
     "Birt19991231"},
    {"SUBSTR(DTOS(DATE), 5, 2)", {{"DATE", "19991231"}}, "12"},
    {"SUBSTR(USERID + DTOS(DATE), 7)", {{"USERID", "ADMIN"}, {"DATE", "20000101"}}, "  20000101"},
    {"SUBS(USERID, 2, 3)", {{"USERID", "SALESMGR"}}, "ALE"},
    {"FIELD->USERID", {{"USERID", "A"}}, "A       "},
    {"STR(ORIGNOTIFY)", {{"ORIGNOTIFY", " 7"}}, " 7"},
    {"STR(NEXTNOTIFY, 4)", {{"NEXTNOTIFY", "-2"}}, "  -2"},
    {"STR(NEXTNOTIFY, 3)", {}, "  0"},
    {"STR(AMOUNT)", {{"AMOUNT", "  12.50"}}, "  12.50"},
    {"STR(AMOUNT, 6, 1)", {{"AMOUNT", "  -0.04"}}, "   0.0"},
    {"STR(AMOUNT, 5, 1)", {{"AMOUNT", "  99.96"}}, "100.0"},
    {"STR(AMOUNT, 4, 1)", {{"AMOUNT", "  99.96"}}, "****"},
    {"STR(AMOUNT, 3)", {{"AMOUNT", "   2.50"}}, "  3"},
    {"LEFT(STR(AMOUNT, 8, 2), 6)", {{"AMOUNT", "   1.25"}}, "    1."},
};

TEST(KeyExpression, GivesTheKeysOfRecords) {
  std::vector<FieldDef> fields = Fields();
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.expression);
    std::unique_ptr<KeyExpression> expr;
    // The alias is written "Occasion" here while the first case writes OCCASION->, so the alias is
    // matched regardless of case.
    Status s = KeyExpression::Parse(c.expression, fields, "Occasion", &expr);
    ASSERT_TRUE(s.ok()) << s.ToString();
    // text() returns the expression exactly as given, spaces and case included.
    EXPECT_EQ(expr->text(), c.expression);
    EXPECT_EQ(Evaluate(*expr, fields, Record(fields, c.values)), c.key);
  }
}

struct ErrorCase {
  const char* expression;
  const char* reason;
};

// "position 8" counts from 1: the second USERID starts at index 7. Eight 35-byte OCCASION fields
// make 280 bytes, past the 250 limit.
const ErrorCase kErrorCases[] = {
    {"APPT->USERID + DTOS(APPT->DATE)", "alias APPT is not this table's alias OCCASION"},
    {"USERID + NAME", "unknown field NAME"},
    {"USERID + COMMENTS", "memo field COMMENTS cannot be part of a key"},
    {"ORIGNOTIFY", "numeric field ORIGNOTIFY needs STR()"},
    {"USERID + DATE", "date field DATE needs DTOS()"},
    {"STOP", "logical field STOP cannot be part of a key"},
    {"DTOS(USERID)", "DTOS() needs a date field"},
    {"STR(USERID)", "STR() needs a numeric field"},
    {"TRIM(USERID)", "unknown function TRIM()"},
    {"USERID + 'open", "unterminated string"},
    {"USERID USERID", "unexpected 'U' at position 8"},
    {"LEFT(USERID, 3", "unexpected end"},
    {"SUBSTR(USERID, 0, 2)", "SUBSTR() starts at 1"},
    {"LEFT(USERID, 0)", "the key is empty"},
    {"", "unexpected end"},
    {"OCCASION + OCCASION + OCCASION + OCCASION + OCCASION + OCCASION + OCCASION + OCCASION",
     "the key is longer than 250 bytes"},
};

TEST(KeyExpression, ErrorsNameTheExpressionAndTheFault) {
  std::vector<FieldDef> fields = Fields();
  for (const ErrorCase& c : kErrorCases) {
    std::unique_ptr<KeyExpression> expr;
    Status s = KeyExpression::Parse(c.expression, fields, "OCCASION", &expr);
    EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << c.expression;
    EXPECT_EQ(s.message(), "key expression \"" + std::string(c.expression) + "\": " + c.reason);
    // A failed parse leaves the output pointer empty.
    EXPECT_FALSE(expr);
  }
}

}  // namespace
