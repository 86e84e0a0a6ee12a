/*
 * Compiles an index key expression into a flat list of fixed-length segments and evaluates it
 * against raw record bytes. Parser works by recursive descent: Expr joins Terms with '+', Term
 * reads literals, parentheses, field names (bare, or after this table's alias or FIELD->) and
 * function calls, and each function rewrites its argument's segments instead of building a tree. A
 * field of another type than character travels as a bare field index until DTOS or STR turns it
 * into a segment, and RequireText refuses it anywhere else. KeyExpression::Parse hands the
 * segments to CompiledExpression, whose Evaluate appends them in order, so the key length is fixed
 * when parsing ends.
 */
#include "runtime/table/key_expr.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/table/text_util.h"

namespace table {

namespace {

// Longest key an NTX page can hold with at least two keys per page, and the
// longest expression text its header has room for.
constexpr int kMaxKeySize = 250;
constexpr size_t kMaxExpressionLength = 255;

// One piece of a key. Every piece has a fixed length, so LEFT() and SUBSTR()
// are resolved while parsing by narrowing the pieces they cover.
struct Segment {
  enum class Kind { kField, kLiteral, kNumber };
  Kind kind = Kind::kField;
  int offset = 0;  // kField: first byte in the record; kNumber: the field's offset
  int len = 0;     // bytes this piece adds to the key
  // Set by UPPER() on field and number pieces, whose bytes are known only at evaluation; literals
  // are upper-cased while parsing instead.
  bool upper = false;
  std::string literal;  // kLiteral: the bytes themselves, already upper-cased when asked
  // kNumber: STR(field, width, dec); `skip` bytes of the formatted text are
  // left out in front.
  int field_len = 0;
  int width = 0;
  int dec = 0;
  // For example, SUBSTR(STR(n, 10, 2), 4) keeps a number piece with skip 3 and len 7.
  int skip = 0;
};

// A parsed operand: a character value made of segments, or a bare field of
// another type, which only a function (DTOS, STR) can turn into text.
struct Operand {
  // 'C' when `segments` hold the value; otherwise the type of the bare field in `field`.
  char type = 'C';
  int field = -1;  // for 'D', 'N', 'L', 'M': the field
  std::vector<Segment> segments;

  // A bare non-character operand has no segments and so a size of 0.
  int size() const {
    int n = 0;
    for (const Segment& s : segments) n += s.len;
    return n;
  }
};

// Keeps the bytes [from, from + count) of a character value.
std::vector<Segment> Slice(const std::vector<Segment>& in, int from, int count) {
  // `pos` is where each input piece starts in the value, and [lo, hi) is its overlap with the
  // window. For example, pieces of length 10 and 8 sliced at 8 for 4 give bytes 8..9 of the first
  // and bytes 0..1 of the second. A window past the end simply yields fewer bytes.
  std::vector<Segment> out;
  int pos = 0;
  for (const Segment& s : in) {
    int lo = std::max(pos, from);
    int hi = std::min(pos + s.len, from + count);
    if (lo < hi) {
      Segment piece = s;
      int cut = lo - pos;
      piece.len = hi - lo;
      switch (s.kind) {
        case Segment::Kind::kField:
          piece.offset += cut;
          break;
        case Segment::Kind::kLiteral:
          piece.literal = s.literal.substr(cut, piece.len);
          break;
        case Segment::Kind::kNumber:
          piece.skip += cut;
          break;
      }
      out.push_back(std::move(piece));
    }
    pos += s.len;
  }
  return out;
}

void UpperInPlace(char* p, int n) {
  for (int i = 0; i < n; ++i) p[i] = AsciiUpper(p[i]);
}

// Writes STR(value, width, dec) of a numeric field's text into out[0, width):
// right-aligned, rounded half away from zero, asterisks when it does not fit.
// A blank or unreadable field counts as 0, as the field reads.
void FormatNumber(std::string_view text, int width, int dec, char* out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // digits: a spare leading zero for the carry, the integer digits, then
  // exactly `dec` fraction digits.
  char digits[kMaxKeySize * 2 + 2];
  int n = 0;
  // The spare leading zero gives a carry somewhere to go, as when 999.5 rounds to 1000.
  digits[n++] = '0';
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n <= kMaxKeySize) {
    digits[n++] = text[i++];
  }
  int point = n;
  bool round_up = false;
  if (i < text.size() && text[i] == '.') ++i;
  for (int f = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++f, ++i) {
    if (f < dec) digits[n++] = text[i];
    // Only the first dropped digit decides rounding; the sign is kept apart, so -2.5 with no
    // decimals rounds to -3.
    if (f == dec) round_up = text[i] >= '5';
  }
  while (n < point + dec) digits[n++] = '0';
  // The carry runs leftward: "9.96" with 1 decimal holds 0,9,9 and rounds up to 1,0,0, which
  // prints as "10.0".
  for (int d = n - 1; round_up && d >= 0; --d) {
    round_up = digits[d] == '9';
    digits[d] = round_up ? '0' : static_cast<char>(digits[d] + 1);
  }
  int lead = 0;
  while (lead < point - 1 && digits[lead] == '0') ++lead;
  // A value that rounds to zero loses its sign, so "-0.001" with 2 decimals gives "0.00".
  bool zero = std::all_of(digits, digits + n, [](char c) { return c == '0'; });
  // Sign, integer digits, then the point and the decimals: "-12.345" with 2 decimals rounds to
  // 12.35 and needs 6 places, which gives " -12.35" in a width of 7.
  int size = (negative && !zero) + (point - lead) + (dec > 0 ? dec + 1 : 0);
  if (size > width) {
    // For example, 12345 in STR(n, 3) gives "***".
    std::fill(out, out + width, '*');
    return;
  }
  char* p = std::fill_n(out, width - size, ' ');
  if (negative && !zero) *p++ = '-';
  p = std::copy(digits + lead, digits + point, p);
  if (dec > 0) {
    *p++ = '.';
    std::copy(digits + point, digits + n, p);
  }
}

class CompiledExpression : public KeyExpression {
 public:
  CompiledExpression(std::string text, std::vector<Segment> segments)
      : segments_(std::move(segments)) {
    // text_ is a member of KeyExpression, so it is set in the body.
    text_ = std::move(text);
    for (const Segment& s : segments_) key_size_ += s.len;
  }

  int key_size() const override { return key_size_; }

  // Bytes are appended to whatever `key` already holds; `at` marks where each piece starts, so
  // upper-casing touches only that piece.
  void Evaluate(const RecordView& record, std::string* key) const override {
    for (const Segment& s : segments_) {
      size_t at = key->size();
      switch (s.kind) {
        case Segment::Kind::kField:
          key->append(record.data + s.offset, s.len);
          break;
        case Segment::Kind::kLiteral:
          key->append(s.literal);
          break;
        case Segment::Kind::kNumber: {
          // 256 bytes hold any width, since Number caps it at kMaxKeySize.
          char buf[256];
          FormatNumber(std::string_view(record.data + s.offset, s.field_len), s.width, s.dec, buf);
          // `skip` and `len` pick the window of the formatted text that a slice kept.
          key->append(buf + s.skip, s.len);
          break;
        }
      }
      if (s.upper) UpperInPlace(key->data() + at, s.len);
    }
  }

 private:
  std::vector<Segment> segments_;
  int key_size_ = 0;
};

// Recursive-descent parser over the grammar in key_expr.h.
class Parser {
 public:
  // Only views are kept, so the text, fields and alias must outlive the parser.
  Parser(std::string_view text, const std::vector<FieldDef>& fields, std::string_view alias)
      : text_(text), fields_(fields), alias_(alias) {}

  Status Parse(std::vector<Segment>* out) {
    if (text_.size() > kMaxExpressionLength) return Error("longer than 255 characters");
    Operand value;
    Status s = Expr(&value);
    if (!s.ok()) return s;
    SkipBlanks();
    // Text left after a full expression, as in "NAME X", is an error.
    if (pos_ < text_.size()) return Unexpected();
    s = RequireText(value);
    if (!s.ok()) return s;
    if (value.size() == 0) return Error("the key is empty");
    if (value.size() > kMaxKeySize) return Error("the key is longer than 250 bytes");
    *out = std::move(value.segments);
    return Status::OK();
  }

 private:
  Status Error(std::string_view what) const {
    return Status::InvalidArgument("key expression \"" + std::string(text_) + "\"", what);
  }

  Status Unexpected() const {
    if (pos_ >= text_.size()) return Error("unexpected end");
    return Error("unexpected '" + std::string(1, text_[pos_]) + "' at position " +
                 std::to_string(pos_ + 1));
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // Tokens match exactly; leading blanks stay consumed even when the token does not match.
  bool Accept(std::string_view token) {
    SkipBlanks();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }

  Status Expect(std::string_view token) { return Accept(token) ? Status::OK() : Unexpected(); }

  // Digits may come first, so "2X" is read as an identifier; the result is empty when no name
  // character follows.
  std::string_view Identifier() {
    SkipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

  Status Number(int* out) {
    SkipBlanks();
    size_t start = pos_;
    int value = 0;
    // Accumulation stops once the value passes 250, so the int cannot overflow: "99999" stops at
    // 999 and reports an error.
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) &&
           value <= kMaxKeySize) {
      value = value * 10 + (text_[pos_++] - '0');
    }
    if (pos_ == start) return Unexpected();
    if (value > kMaxKeySize)
      return Error("number too large at position " + std::to_string(start + 1));
    *out = value;
    return Status::OK();
  }

  // A value that is not text can only be used through DTOS() or STR().
  Status RequireText(const Operand& value) const {
    if (value.type == 'C') return Status::OK();
    // For a non-character operand, `field` is always set by Field.
    const std::string& name = fields_[value.field].name;
    switch (value.type) {
      case 'D':
        return Error("date field " + name + " needs DTOS()");
      case 'N':
        return Error("numeric field " + name + " needs STR()");
      case 'M':
        return Error("memo field " + name + " cannot be part of a key");
      default:
        return Error("logical field " + name + " cannot be part of a key");
    }
  }

  Status Expr(Operand* out) {
    Status s = Term(out);
    // Both sides of '+' must be text, so "DTOS(D)+NAME" joins, while "D+NAME" fails at the first
    // operand.
    while (s.ok() && Accept("+")) {
      s = RequireText(*out);
      Operand next;
      if (s.ok()) s = Term(&next);
      if (s.ok()) s = RequireText(next);
      if (s.ok()) {
        for (Segment& seg : next.segments) out->segments.push_back(std::move(seg));
      }
    }
    return s;
  }

  Status Term(Operand* out) {
    SkipBlanks();
    if (pos_ >= text_.size()) return Unexpected();
    char c = text_[pos_];
    if (c == '\'' || c == '"') return Literal(out);
    if (c == '(') {
      ++pos_;
      Status s = Expr(out);
      return s.ok() ? Expect(")") : s;
    }
    std::string_view name = Identifier();
    if (name.empty()) return Unexpected();
    if (Accept("(")) return Call(name, out);
    if (Accept("->")) {
      std::string_view field = Identifier();
      if (field.empty()) return Unexpected();
      // The alias is compared ignoring case, and FIELD-> is always accepted.
      if (!EqualsIgnoreCase(name, alias_) && !EqualsIgnoreCase(name, "FIELD")) {
        return Error("alias " + std::string(name) + " is not this table's alias " +
                     std::string(alias_));
      }
      return Field(field, out);
    }
    return Field(name, out);
  }

  // There are no escapes: the text runs to the next quote of the same kind, and "" makes a
  // zero-length piece.
  Status Literal(Operand* out) {
    char quote = text_[pos_++];
    size_t end = text_.find(quote, pos_);
    if (end == std::string_view::npos) return Error("unterminated string");
    Segment s;
    s.kind = Segment::Kind::kLiteral;
    s.literal = std::string(text_.substr(pos_, end - pos_));
    s.len = static_cast<int>(s.literal.size());
    pos_ = end + 1;
    out->type = 'C';
    out->segments = {std::move(s)};
    return Status::OK();
  }

  Status Field(std::string_view name, Operand* out) {
    int i = FindField(fields_, name);
    if (i < 0) return Error("unknown field " + std::string(name));
    const FieldDef& f = fields_[i];
    out->type = f.type;
    out->field = i;
    out->segments.clear();
    // Other types keep no segments and only record their type and index.
    if (f.type == 'C') out->segments = {FieldCopy(f)};
    return Status::OK();
  }

  static Segment FieldCopy(const FieldDef& f) {
    Segment s;
    s.kind = Segment::Kind::kField;
    s.offset = f.offset;
    s.len = f.len;
    return s;
  }

  // Function names may be shortened to four letters, as in other engines.
  static bool Names(std::string_view written, std::string_view function) {
    // At least four letters are needed, or the whole name when it is shorter: "UPPE" and "STR"
    // match, "SUB" and "DTOSX" do not.
    if (written.size() < std::min<size_t>(4, function.size()) || written.size() > function.size())
      return false;
    return EqualsIgnoreCase(written, function.substr(0, written.size()));
  }

  Status Call(std::string_view name, Operand* out) {
    Operand arg;
    // The first argument is parsed before the name is checked, so an error inside it is reported
    // first.
    Status s = Expr(&arg);
    if (!s.ok()) return s;
    if (Names(name, "DTOS")) {
      // Only a bare date field is accepted, and its stored YYYYMMDD bytes are copied as they are.
      if (arg.type != 'D' || !arg.segments.empty()) return Error("DTOS() needs a date field");
      *out = Operand{'C', -1, {FieldCopy(fields_[arg.field])}};
    } else if (Names(name, "STR")) {
      s = Str(arg, out);
    } else if (Names(name, "UPPER")) {
      s = RequireText(arg);
      if (s.ok()) Upper(&arg);
      *out = std::move(arg);
    } else if (Names(name, "LEFT")) {
      int count = 0;
      s = RequireText(arg);
      if (s.ok()) s = Expect(",");
      if (s.ok()) s = Number(&count);
      *out = Operand{'C', -1, Slice(arg.segments, 0, count)};
    } else if (Names(name, "SUBSTR")) {
      s = Substr(arg, out);
    } else {
      return Error("unknown function " + std::string(name) + "()");
    }
    return s.ok() ? Expect(")") : s;
  }

  static void Upper(Operand* value) {
    for (Segment& seg : value->segments) {
      if (seg.kind == Segment::Kind::kLiteral) {
        UpperInPlace(seg.literal.data(), seg.len);
      } else {
        seg.upper = true;
      }
    }
  }

  // `start` counts from 1, and the count defaults to the rest of the value: SUBSTR(NAME, 3, 4) on
  // a field of length 10 keeps its bytes 2..5.
  Status Substr(const Operand& arg, Operand* out) {
    int start = 0;
    Status s = RequireText(arg);
    if (s.ok()) s = Expect(",");
    if (s.ok()) s = Number(&start);
    if (s.ok() && start < 1) return Error("SUBSTR() starts at 1");
    int count = arg.size();
    if (s.ok() && Accept(",")) s = Number(&count);
    if (s.ok()) *out = Operand{'C', -1, Slice(arg.segments, start - 1, count)};
    return s;
  }

  Status Str(const Operand& arg, Operand* out) {
    if (arg.type != 'N' || !arg.segments.empty()) return Error("STR() needs a numeric field");
    const FieldDef& f = fields_[arg.field];
    Segment seg;
    seg.kind = Segment::Kind::kNumber;
    seg.offset = f.offset;
    seg.field_len = f.len;
    // Without arguments, STR uses the field's own length and decimals.
    seg.width = f.len;
    seg.dec = f.dec;
    Status s;
    if (Accept(",")) {
      s = Number(&seg.width);
      // An explicit width resets the decimals to 0 unless a third argument follows, so STR(n, 10)
      // has no decimals.
      seg.dec = 0;
      if (s.ok() && Accept(",")) s = Number(&seg.dec);
    }
    if (!s.ok()) return s;
    // The decimals must leave at least one place before them.
    if (seg.width < 1 || seg.dec >= seg.width) return Error("STR() length too small");
    seg.len = seg.width;
    *out = Operand{'C', -1, {seg}};
    return Status::OK();
  }

  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  std::string_view alias_;
  size_t pos_ = 0;
};

}  // namespace

// The parser's segments become the compiled expression, and `*out` is set only when parsing
// succeeds.
Status KeyExpression::Parse(std::string_view text, const std::vector<FieldDef>& fields,
                            std::string_view alias, std::unique_ptr<KeyExpression>* out) {
  std::vector<Segment> segments;
  Status s = Parser(text, fields, alias).Parse(&segments);
  if (!s.ok()) return s;
  *out = std::make_unique<CompiledExpression>(std::string(text), std::move(segments));
  return Status::OK();
}

}  // namespace table
