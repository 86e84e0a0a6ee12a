/*
 * Repairs the text of an entry field after each key has already reached it, so the field keeps a
 * fixed shape. MaskedKey is the shared frame for the masked handlers. It reads the caret and text
 * back and, guided by a Mask of allowed separators, sign and decimal point, does one of four
 * things: restarts the field, beeps, deletes the character just typed, or moves a digit behind an
 * automatic separator. Each masked SLE* handler only builds its Mask and calls MaskedKey. All
 * positions are 1-based, and a key the field took in stands at caret - 1. SLEValidateDate reads
 * its day and month positions from RegionalDateLayout and DatePieceValue.
 */
#include "gui/schedule/picsle.h"

#include "runtime/dates.h"
#include "runtime/ui/messages.h"

#include <QString>

#include <initializer_list>
#include <vector>

using rt::EntryField;
namespace keys = rt::keys;

namespace {

// An allowed separator: `ch` may stand only at `pos`. With `auto_insert`, a digit typed onto `pos`
// is moved behind it and the separator is written in.
struct Separator {
  QChar ch;
  int pos;  // 1-based position in the text
  bool auto_insert;
};

// What one masked handler accepts besides digits.
struct Mask {
  std::vector<Separator> separators = {};
  QString restart_extra = {};  // characters that also restart the field at position 1
  bool sign = false;           // a leading minus
  bool decimal = false;        // one decimal point
};

bool IsDigit(int key) { return key >= '0' && key <= '9'; }
bool IsPrintable(int key) { return key >= 32 && key <= 255; }

// A typed key the field took in stands right before the caret; a full field
// refuses it and the caret does not move.
bool WasTakenIn(int key, const EntryField& o) {
  const int caret = o.Caret();
  const QString text = o.Text();
  // `caret - 2` is the 0-based index of 1-based position caret - 1. A caret of 1 has nothing
  // before it, so the key counts as refused.
  return caret > 1 && caret - 2 < text.size() && rt::CharCode(text.at(caret - 2)) == key;
}

void DeleteBeforeCaret(EntryField& o) {
  const int caret = o.Caret();
  // Mark(start, start + 1) marks the single character at `start`.
  const int start = caret > 1 ? caret - 1 : 1;
  o.Mark(start, start + 1);
  o.DeleteMarked();
  rt::Beep();
}

void Restart(int key, EntryField& o) {
  // Mark(2, 2) marks nothing and leaves the caret right after the one character, as Mark(n, n)
  // does throughout this file.
  o.SetText(QString(QChar(key)));
  o.Mark(2, 2);
}

bool MoveOn(int key, rt::KeyTarget& o) {
  if (key == keys::kEnter || key == keys::kDown) {
    o.PostKey(keys::kTab);
  } else if (key == keys::kUp) {
    o.PostKey(keys::kShiftTab);
  } else {
    return false;
  }
  return true;
}

bool IsSeparatorChar(int key, const Mask& mask) {
  for (const Separator& s : mask.separators) {
    if (s.ch == QChar(key)) return true;
  }
  return false;
}

bool IsSeparatorAt(int key, int pos, const Mask& mask) {
  for (const Separator& s : mask.separators) {
    if (s.ch == QChar(key) && s.pos == pos) return true;
  }
  return false;
}

// A minus stays only as the one leading sign.
bool IsLeadingSign(const QString& text, int pos) {
  int first = 0;
  while (first < text.size() && text.at(first) == ' ') ++first;
  // `first` is the 0-based index of the first non-blank and `pos - 1` is that of the typed minus.
  // Example: in "  -5" the minus typed at 3 gives first 2 and a single '-', so it stays.
  return first == pos - 1 && text.count('-') == 1;
}

// A digit typed onto an automatic separator's place moves behind it.
void InsertSeparatorBefore(int key, EntryField& o, int nPos, const Mask& mask) {
  for (const Separator& s : mask.separators) {
    if (!s.auto_insert || s.pos != nPos - 1) continue;
    const QString text = o.Text();
    // Example: "12" plus a typed 3 gives "123" with the caret at 4. nPos - 1 is the separator
    // position 3, so the text becomes "12:3" with the caret at 5. mid(s.pos + 1) also drops the
    // character after the digit, the one an overwrite replaces.
    o.SetText(text.left(s.pos - 1) + s.ch + QChar(key) + text.mid(s.pos + 1));
    o.Mark(nPos + 1, nPos + 1);
    return;
  }
}

// The common frame of the masked handlers.
void MaskedKey(int key, EntryField& o, const Mask& mask) {
  const int nPos = o.Caret();
  const bool typed = IsPrintable(key);
  // At position 1, a digit or a restart_extra character starts the field over instead of being
  // checked against the mask.
  if (nPos == 1 && (IsDigit(key) || (typed && mask.restart_extra.contains(QChar(key))))) {
    Restart(key, o);
  } else if (typed && !WasTakenIn(key, o)) {
    rt::Beep();
  } else if (typed && IsSeparatorChar(key, mask)) {
    // The typed separator stands at nPos - 1. Example: a '-' typed at 5 of a phone number (dash
    // allowed at 4) is deleted.
    if (!IsSeparatorAt(key, nPos - 1, mask)) RemoveCurrentChr(key, o);
  } else if (key == '-' && mask.sign) {
    if (!IsLeadingSign(o.Text(), nPos - 1)) RemoveCurrentChr(key, o);
  } else if (key == '.' && mask.decimal) {
    if (o.Text().count('.') > 1) RemoveCurrentChr(key, o);
  } else if (IsDigit(key)) {
    InsertSeparatorBefore(key, o, nPos, mask);
  } else if (key != keys::kDelete && key != keys::kBackspace && !MoveOn(key, o)) {
    // Delete and Backspace have already done their work, and navigation keys were posted on. Any
    // other printable non-digit is deleted.
    RemoveNonNumChr(key, o);
  }
}

// Puts the decimal point in once the whole part has no room for more digits.
void PlaceDecimalPoint(EntryField& o, int nPos, int nlen, int ndec) {
  // Example: nlen 7 and ndec 2 give a whole part of 4. A fifth digit turning 1234 into 12345 makes
  // it 1234.5, with the caret one place further so it stays after the 5.
  const int whole = nlen - ndec - 1;
  if (nlen == 0 || ndec == 0 || whole < 0) return;
  const QString text = o.Text();
  if (text.contains('.') || text.size() <= whole) return;
  o.SetText(text.left(whole) + '.' + text.mid(whole));
  o.Mark(nPos + 1, nPos + 1);
}

Mask DateMask(std::initializer_list<int> positions) {
  Mask mask;
  for (int pos : positions) mask.separators.push_back({rt::Regional().date_separator, pos, true});
  return mask;
}

Mask DashMask(std::initializer_list<int> positions, bool auto_insert) {
  Mask mask;
  for (int pos : positions) mask.separators.push_back({'-', pos, auto_insert});
  return mask;
}

}  // namespace

void RemoveNonNumChr(int nKey, EntryField& o) {
  if (IsPrintable(nKey) && !IsDigit(nKey)) DeleteBeforeCaret(o);
}

void RemoveCurrentChr(int /*nKey*/, EntryField& o) { DeleteBeforeCaret(o); }

void SLETime(int nKey, EntryField& o) { MaskedKey(nKey, o, {.separators = {{':', 3, true}}}); }

void SLEDate(int nKey, EntryField& o) { MaskedKey(nKey, o, DateMask({3, 6})); }

void SLEMonthYear(int nKey, EntryField& o) { MaskedKey(nKey, o, DateMask({3})); }

void SLEPhone(int nKey, EntryField& o) { MaskedKey(nKey, o, DashMask({4}, true)); }

void SLEPhonePerenth(int nKey, EntryField& o) {
  MaskedKey(nKey, o,
            {.separators = {{'(', 1, true}, {')', 5, true}, {'-', 9, true}}, .restart_extra = "("});
}

void SLEPhoneDash(int nKey, EntryField& o) { MaskedKey(nKey, o, DashMask({4, 8}, true)); }

void SLESSnumber(int nKey, EntryField& o) { MaskedKey(nKey, o, DashMask({4, 7}, true)); }

void SLEZip(int nKey, EntryField& o) { MaskedKey(nKey, o, {}); }

void SLEZipLong(int nKey, EntryField& o) { MaskedKey(nKey, o, DashMask({6}, false)); }

void SLEInteger(int nKey, EntryField& o) {
  MaskedKey(nKey, o, {.restart_extra = "-", .sign = true});
}

void SLENumeric(int nKey, EntryField& o, int nlen, int ndec) {
  const int nPos = o.Caret();
  MaskedKey(nKey, o, {.restart_extra = "-.", .sign = true, .decimal = true});
  PlaceDecimalPoint(o, nPos, nlen, ndec);
}

void SLELogical(int nKey, EntryField& o) {
  const QChar c = QChar(nKey).toUpper();
  if (IsPrintable(nKey) && (c == 'Y' || c == 'N')) {
    o.SetText(QString(c));
    o.Mark(2, 2);
  } else if (!MoveOn(nKey, o) && nKey != keys::kTab && nKey != keys::kShiftTab) {
    RemoveCurrentChr(nKey, o);
  }
}

void SLEatK(int nKey, EntryField& o) {
  // Only a key at position 1 is acted on, by starting the text over; later keys stay as typed,
  // apart from navigation.
  if (o.Caret() == 1 && nKey >= 32 && nKey <= 254) {
    Restart(nKey, o);
  } else {
    MoveOn(nKey, o);
  }
}

void SLEMove(int nKey, rt::KeyTarget& o) { MoveOn(nKey, o); }

DateLayout RegionalDateLayout() {
  using Order = rt::RegionalSettings::Order;
  const rt::RegionalSettings& regional = rt::Regional();
  switch (regional.order) {
    case Order::kMonthDayYear:
      return {1, 4, {3, 6}, "MM/DD/YY"};
    case Order::kDayMonthYear:
      return {4, 1, {3, 6}, "DD/MM/YY"};
    case Order::kYearMonthDay:
      break;
  }
  // Year-first order: with a two-digit year, the month starts at 4 and the day at 7, behind
  // separators at 3 and 6. A four-digit year moves each of these two places later. Any order the
  // switch does not list also ends here.
  if (regional.four_digit_year) return {6, 9, {5, 8}, "YYYY/MM/DD"};
  return {4, 7, {3, 6}, "YY/MM/DD"};
}

int DatePieceValue(const QString& text, int pos) {
  int value = 0;
  // Example: "07/15/24" read at 4 gives 15, and read at 1 gives 7. A piece past the end, or one
  // starting with a non-digit, gives 0.
  for (QChar c : text.mid(pos - 1, 2)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

bool SLEValidateDate(EntryField& o) {
  const QString text = o.Text();
  if (text.isEmpty()) return true;
  const DateLayout layout = RegionalDateLayout();
  const QString pattern = QString::fromLatin1(layout.pattern);
  bool valid = true;
  const int month = DatePieceValue(text, layout.month);
  if (month == 0 || month > 12) rt::ShowMessage(o.widget(), "Bad date format! Month " + pattern);
  const int day = DatePieceValue(text, layout.day);
  if (day == 0 || day > 31) {
    rt::ShowMessage(o.widget(), "Bad date format! Day " + pattern);
    valid = false;
  }
  for (int pos : layout.separators) {
    // A separator position beyond the text counts as missing, so a short text fails here.
    if (pos > text.size() || text.at(pos - 1) != rt::Regional().date_separator) {
      rt::ShowMessage(o.widget(), "Bad date format! Missing Delimiter.");
      return false;
    }
  }
  bool parsed = false;
  // The text is parsed only when the day passed.
  if (valid) rt::TextToDate(text, &parsed);
  if (valid && !parsed) {
    rt::ShowMessage(o.widget(), "Bad date format! Unable to parse.");
    valid = false;
  }
  if (!valid) o.TakeFocus();
  return valid;
}
