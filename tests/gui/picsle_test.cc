// Key handlers of the masked entry fields, driven by real key presses into
// real QLineEdit fields.
#include "gui/schedule/picsle.h"

#include "runtime/dates.h"
#include "runtime/ui/entry_field.h"
#include "runtime/ui/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

using Input = std::variant<const char*, Qt::Key>;

// Three fields in an active window; the middle one is under test.
class FieldsWindow {
 public:
  // Builds three line edits in one window, shows it and waits until it is active before focusing
  // the middle field, so focus moves and key presses behave as in real use; a failed wait is
  // recorded but construction still goes on.
  FieldsWindow() {
    // The layout and all three edits have window_ as parent, so Qt deletes them with the window
    // and the raw pointers below are never deleted here.
    auto* layout = new QVBoxLayout(&window_);
    before_ = new QLineEdit(&window_);
    field_ = new QLineEdit(&window_);
    after_ = new QLineEdit(&window_);
    for (QLineEdit* edit : {before_, field_, after_}) layout->addWidget(edit);
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    field_->setFocus();
  }

  QLineEdit* field() { return field_; }
  // Returns whichever widget of the window holds focus; tests compare it with before() or after()
  // to see where a key sent focus.
  QWidget* Focused() { return window_.focusWidget(); }
  QLineEdit* before() { return before_; }
  QLineEdit* after() { return after_; }

  void Type(const std::vector<Input>& inputs) { Type(field_, inputs); }
  // A string input is sent one key click per character, a Qt::Key as one press and release; posted
  // events are flushed after each input so anything queued in reaction to it is handled before the
  // next input arrives.
  static void Type(QWidget* target, const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
      if (const auto* text = std::get_if<const char*>(&input)) {
        QTest::keyClicks(target, QString::fromUtf8(*text));
      } else {
        QTest::keyClick(target, std::get<Qt::Key>(input));
      }
      QCoreApplication::sendPostedEvents();
    }
  }

 private:
  QWidget window_;
  QLineEdit* before_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLineEdit* after_ = nullptr;
};

// Fits SLENumeric to the one-handler signature by fixing its extra arguments at 8 and 2; the cases
// show what that gives: "1234567" becomes "12345.67" and "-123456" becomes "-1234.56", eight
// characters with at most two after the point.
void Numeric82(int key, rt::EntryField& o) { SLENumeric(key, o, 8, 2); }

// One typing scenario: buffer_length becomes the field's maximum length, date_separator goes into
// the regional settings, initial is the starting text, and text, caret and tones are what must
// hold after the inputs. The caret counts from 1, so after "09:30" (five characters) it is 6.
struct TypingCase {
  const char* name;
  rt::EntryKeyHandler handler;
  int buffer_length;
  QChar date_separator;
  const char* initial;
  std::vector<Input> inputs;
  const char* text;
  int caret;
  int tones;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const TypingCase kTypingCases[] = {
    {"TimeFromDigits", SLETime, 5, '/', "", {"0930"}, "09:30", 6, 0},
    {"TimeColonAfterHours", SLETime, 5, '/', "", {"12:30"}, "12:30", 6, 0},
    {"TimeAutoColonAfterThirdDigit", SLETime, 5, '/', "", {"123"}, "12:3", 5, 0},
    {"TimeColonFirstIsRemoved", SLETime, 5, '/', "", {":"}, "", 1, 1},
    {"TimeColonMisplacedIsRemoved", SLETime, 5, '/', "", {"1:"}, "1", 2, 1},
    {"TimeLetterIsRemoved", SLETime, 5, '/', "", {"09a"}, "09", 3, 1},
    {"TimeDigitOverColonPlace", SLETime, 5, '/', "12:3", {Qt::Key_Left, Qt::Key_Left, "4"}, "12:43", 5, 0},
    {"TimeBackspaceKeepsTheRest", SLETime, 5, '/', "12:3", {Qt::Key_Backspace}, "12:", 4, 0},
    {"TimeFullFieldRefusesAndBeeps", SLETime, 5, '/', "12:30", {"a"}, "12:30", 6, 1},
    {"TimeFullFieldRestartsAtStart", SLETime, 5, '/', "12:30", {Qt::Key_Home, "4"}, "4", 2, 0},
    {"TimeArrowsPass", SLETime, 5, '/', "12:30", {Qt::Key_Left, Qt::Key_End}, "12:30", 6, 0},
    {"DateSlash", SLEDate, 8, '/', "", {"260801"}, "26/08/01", 9, 0},
    {"DateFullStop", SLEDate, 8, '.', "", {"260801"}, "26.08.01", 9, 0},
    {"DateSeparatorTyped", SLEDate, 8, '.', "", {"26.08.01"}, "26.08.01", 9, 0},
    {"DateOtherSeparatorRemoved", SLEDate, 8, '/', "", {"26-"}, "26", 3, 1},
    {"DateSeparatorMisplacedRemoved", SLEDate, 8, '/', "", {"2/"}, "2", 2, 1},
    {"MonthYear", SLEMonthYear, 5, '-', "", {"0801"}, "08-01", 6, 0},
    {"Phone", SLEPhone, 8, '/', "", {"5551234"}, "555-1234", 9, 0},
    {"PhoneTypedDash", SLEPhone, 8, '/', "", {"555-1234"}, "555-1234", 9, 0},
    {"PhoneParenthesesAuto", SLEPhonePerenth, 13, '/', "", {"5551234567"}, "(555)123-4567", 14, 0},
    {"PhoneParenthesesTyped", SLEPhonePerenth, 13, '/', "", {"(555)123-4567"}, "(555)123-4567", 14, 0},
    {"PhoneParenthesisMisplaced", SLEPhonePerenth, 13, '/', "", {"(5("}, "(5", 3, 1},
    {"PhoneDashAuto", SLEPhoneDash, 12, '/', "", {"5551234567"}, "555-123-4567", 13, 0},
    {"PhoneDashTyped", SLEPhoneDash, 12, '/', "", {"555-123-4567"}, "555-123-4567", 13, 0},
    {"PhoneDashMisplaced", SLEPhoneDash, 12, '/', "", {"55-"}, "55", 3, 1},
    {"SocialSecurityAuto", SLESSnumber, 11, '/', "", {"123456789"}, "123-45-6789", 12, 0},
    {"SocialSecurityTyped", SLESSnumber, 11, '/', "", {"123-45-6789"}, "123-45-6789", 12, 0},
    {"SocialSecurityDashMisplaced", SLESSnumber, 11, '/', "", {"12-"}, "12", 3, 1},
    {"ZipDigitsOnly", SLEZip, 5, '/', "", {"12a34"}, "1234", 5, 1},
    {"ZipLongDashTyped", SLEZipLong, 10, '/', "", {"12345-6789"}, "12345-6789", 11, 0},
    {"ZipLongNoAutoDash", SLEZipLong, 10, '/', "", {"123456"}, "123456", 7, 0},
    {"ZipLongDashMisplaced", SLEZipLong, 10, '/', "", {"1234-"}, "1234", 5, 1},
    {"IntegerLeadingMinus", SLEInteger, 6, '/', "", {"-12"}, "-12", 4, 0},
    {"IntegerMinusAfterDigits", SLEInteger, 6, '/', "", {"12-"}, "12", 3, 1},
    {"IntegerMinusPutInFront", SLEInteger, 6, '/', "12", {Qt::Key_Home, "-"}, "-12", 2, 0},
    {"IntegerSecondMinusInFront", SLEInteger, 6, '/', "-12", {Qt::Key_Home, "-"}, "-12", 1, 1},
    {"IntegerPointRemoved", SLEInteger, 6, '/', "", {"1.5"}, "15", 3, 1},
    {"NumericPointByItself", Numeric82, 8, '/', "", {"123456"}, "12345.6", 8, 0},
    {"NumericFull", Numeric82, 8, '/', "", {"1234567"}, "12345.67", 9, 0},
    {"NumericNegative", Numeric82, 8, '/', "", {"-123456"}, "-1234.56", 9, 0},
    {"NumericMinusAfterDigits", Numeric82, 8, '/', "", {"12-"}, "12", 3, 1},
    {"NumericMinusFirstStays", Numeric82, 8, '/', "", {"-"}, "-", 2, 0},
    {"NumericPointTyped", Numeric82, 8, '/', "", {"12.5"}, "12.5", 5, 0},
    {"NumericSecondPointRemoved", Numeric82, 8, '/', "", {"1.2."}, "1.2", 4, 1},
    {"NumericLetterRemoved", Numeric82, 8, '/', "", {"1x"}, "1", 2, 1},
    {"NumericPointDeletedComesBack", Numeric82, 8, '/', "12345.67", {Qt::Key_Left, Qt::Key_Left, Qt::Key_Backspace}, "12345.67", 7, 0},
    {"LogicalLowerY", SLELogical, 1, '/', "", {"y"}, "Y", 2, 0},
    {"LogicalLowerNOverY", SLELogical, 1, '/', "Y", {"n"}, "N", 2, 0},
    {"LogicalOtherLetter", SLELogical, 1, '/', "", {"x"}, "", 1, 1},
    {"LogicalLeftArrowDeletes", SLELogical, 1, '/', "", {"y", Qt::Key_Left}, "", 1, 1},
    {"FreeText", SLEatK, 8, '/', "", {"Ab 1:-."}, "Ab 1:-.", 8, 0},
    {"FreeTextRestartsFullField", SLEatK, 3, '/', "abc", {Qt::Key_Home, "x"}, "x", 2, 0},
    {"CalNamesServeTheSame", CalTime, 5, '/', "", {"0930"}, "09:30", 6, 0},
};
// clang-format on

class Typing : public ::testing::TestWithParam<TypingCase> {
 protected:
  // Puts regional settings back after each case, so the separator one case sets cannot reach the
  // next.
  void TearDown() override { rt::ResetRegional(); }
  // Collects the tones raised during a case; the test reads the count and each logged entry from
  // it.
  rt::ScriptedMessages messages_;
};

// The regional separator is set before the window and handler exist; the date cases rely on it,
// since the same digits "260801" give "26/08/01" under '/' and "26.08.01" under '.'.
TEST_P(Typing, LeavesTextCaretAndTones) {
  const TypingCase& c = GetParam();
  rt::RegionalSettings regional;
  regional.date_separator = c.date_separator;
  rt::SetRegional(regional);
  FieldsWindow fields;
  QLineEdit* edit = fields.field();
  // The maximum length is what makes a field full: with 5 and "12:30", typing "a" leaves the text,
  // puts the caret at 6 and gives one tone.
  edit->setMaxLength(c.buffer_length);
  edit->setText(c.initial);
  rt::BindKeyHandler(edit, c.handler);

  fields.Type(c.inputs);

  EXPECT_EQ(edit->text(), c.text);
  EXPECT_EQ(rt::LineEditField(edit).Caret(), c.caret);
  EXPECT_EQ(messages_.ToneCount(), c.tones);
  // Every logged tone must be at 400 Hz, not just the number of tones.
  for (const auto& entry : messages_.log()) EXPECT_EQ(entry.hz, 400);
}

// Each case's name becomes its test name, so names must stay unique and be made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Handlers, Typing, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only a name and a handler: the navigation keys are expected to act alike for every listed
// handler, CalMove among them.
struct MoveCase {
  const char* name;
  rt::EntryKeyHandler handler;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

const MoveCase kMoveCases[] = {
    {"Time", SLETime},
    {"Date", CalDate},
    {"MonthYear", SLEMonthYear},
    {"Phone", SLEPhone},
    {"PhoneParentheses", SLEPhonePerenth},
    {"PhoneDash", SLEPhoneDash},
    {"SocialSecurity", SLESSnumber},
    {"Zip", SLEZip},
    {"ZipLong", SLEZipLong},
    {"Integer", SLEInteger},
    {"Numeric", Numeric82},
    {"Logical", SLELogical},
    {"FreeText", CalatK},
    {"Move", CalMove},
};

class Moving : public ::testing::TestWithParam<MoveCase> {
 protected:
  rt::ScriptedMessages messages_;
};

// For each key, focus goes back to the field and the caret goes after its single "1", because the
// previous key moved focus away. Return, Enter and Down must land on the next field, Up on the
// previous one, and the text must stay "1".
TEST_P(Moving, EnterAndDownGoForwardUpGoesBackTextStays) {
  FieldsWindow fields;
  QLineEdit* edit = fields.field();
  edit->setText("1");
  rt::BindKeyHandler(edit, GetParam().handler);

  const std::pair<Qt::Key, QLineEdit*> moves[] = {
      {Qt::Key_Return, fields.after()},
      {Qt::Key_Enter, fields.after()},
      {Qt::Key_Down, fields.after()},
      {Qt::Key_Up, fields.before()},
  };
  for (const auto& [key, target] : moves) {
    edit->setFocus();
    // Qt counts positions from 0, so 1 is just after the "1", the end of the text.
    edit->setCursorPosition(1);
    fields.Type({key});
    // The key's name is streamed so a failure says which of the four keys moved focus wrongly.
    EXPECT_EQ(fields.Focused(), target) << QTest::toString(key);
    EXPECT_EQ(edit->text(), "1");
  }
  // Checked once after all four keys: none of them may give a tone.
  EXPECT_EQ(messages_.ToneCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Handlers, Moving, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tab and Shift+Tab are not among the Moving keys; they are checked here with SLETime only, sent
// straight to the field without flushing posted events.
TEST(EntryField, TabAndShiftTabTypedStillMove) {
  rt::ScriptedMessages messages;
  FieldsWindow fields;
  rt::BindKeyHandler(fields.field(), SLETime);
  QTest::keyClick(fields.field(), Qt::Key_Tab);
  EXPECT_EQ(fields.Focused(), fields.after());
  fields.field()->setFocus();
  QTest::keyClick(fields.field(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(fields.Focused(), fields.before());
  EXPECT_EQ(messages.ToneCount(), 0);
}

// Positions count from 1 and sit between characters: in "abcdef", Mark(5, 2) selects from before
// 'b' to before 'e', that is "bcd", and Marked() gives start 5 and end 2 in the order passed.
// Deleting it leaves "aef" with the caret at 2, between 'a' and 'e'; Mark(2, 3) then covers only
// 'e', leaving "af".
TEST(EntryField, MarkedRangeIsOneBasedWithTheCaretLast) {
  FieldsWindow fields;
  rt::LineEditField field(fields.field());
  field.SetText("abcdef");
  field.Mark(5, 2);
  EXPECT_EQ(field.Marked().start, 5);
  EXPECT_EQ(field.Marked().end, 2);
  EXPECT_EQ(fields.field()->selectedText(), "bcd");
  field.DeleteMarked();
  EXPECT_EQ(field.Text(), "aef");
  EXPECT_EQ(field.Caret(), 2);
  field.Mark(2, 3);
  field.DeleteMarked();
  EXPECT_EQ(field.Text(), "af");
  field.Mark(0, 99);  // clamped to the text
  EXPECT_EQ(fields.field()->selectedText(), "af");
}

// Home then "ab" replaces the "OF" of "OFFICE9"; at End there is nothing after the caret, so "1"
// is added, giving eight characters, exactly the maximum length.
TEST(EntryField, OverwriteModeReplacesTheCharacterAfterTheCaret) {
  FieldsWindow fields;
  QLineEdit* edit = fields.field();
  edit->setMaxLength(8);
  edit->setText("OFFICE9");
  rt::BindKeyHandler(edit, CalatK, rt::TypingMode::kOverwrite);
  fields.Type({Qt::Key_Home, "ab", Qt::Key_End, "1"});
  EXPECT_EQ(edit->text(), "abFICE91");
}

// The field is full with "Y", so any key passed to the handler as typed input could change the
// text or give a tone; both stay as they were after Shift and Control alone.
TEST(EntryField, ModifierKeysAloneNeverReachTheHandler) {
  rt::ScriptedMessages messages;
  FieldsWindow fields;
  QLineEdit* edit = fields.field();
  edit->setMaxLength(1);
  rt::BindKeyHandler(edit, SLELogical);
  fields.Type({"Y"});
  QTest::keyClick(edit, Qt::Key_Shift);
  QTest::keyClick(edit, Qt::Key_Control);
  EXPECT_EQ(edit->text(), "Y");
  EXPECT_EQ(messages.ToneCount(), 0);
}

// Check boxes, spin boxes and combo boxes only move on: Up and Down never
// change their value.
TEST(EntryField, MoveHandlerOnChoiceWidgetsOnlyNavigates) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QLineEdit(&window);
  auto* check = new QCheckBox("View all users?", &window);
  auto* spin = new QSpinBox(&window);
  auto* combo = new QComboBox(&window);
  auto* last = new QLineEdit(&window);
  // The spin box and combo box start mid-range (5 of 0 to 11, index 1 of 3), so a step either way
  // by Up or Down would show in the final checks.
  spin->setRange(0, 11);
  spin->setValue(5);
  combo->addItems({"a", "b", "c"});
  combo->setCurrentIndex(1);
  QWidget* chain[] = {first, check, spin, combo, last};
  for (QWidget* w : chain) layout->addWidget(w);
  // The casts give the braced list a single element type so it can be iterated.
  for (QWidget* w :
       {static_cast<QWidget*>(check), static_cast<QWidget*>(spin), static_cast<QWidget*>(combo)}) {
    // Lets each of the three widgets take keyboard focus so setFocus can land on it; only these
    // three get the move handler, while the two line edits at the ends of the chain stay unbound.
    w->setFocusPolicy(Qt::StrongFocus);
    rt::BindMoveHandler(w, CalMove);
  }
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // i runs over the three bound widgets only, so chain[i - 1] and chain[i + 1] always stay within
  // the five entries.
  for (int i = 1; i <= 3; ++i) {
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
      chain[i]->setFocus();
      FieldsWindow::Type(chain[i], {key});
      EXPECT_EQ(window.focusWidget(), chain[i + 1]) << i;
    }
    chain[i]->setFocus();
    FieldsWindow::Type(chain[i], {Qt::Key_Up});
    EXPECT_EQ(window.focusWidget(), chain[i - 1]) << i;
  }
  EXPECT_EQ(spin->value(), 5);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_FALSE(check->isChecked());

  // Selecting all first makes "1" replace the 5 rather than join it, so the spin box shows exactly
  // "1".
  spin->selectAll();
  FieldsWindow::Type(spin, {"1"});  // other keys still reach the widget
  EXPECT_EQ(spin->text(), "1");
}

// One date check: order, separator and four_digit_year form the regional settings, program_format
// is set as the program's date format, messages are the texts expected in order, and focus_back
// tells whether validation must return focus to the field.
struct ValidateCase {
  const char* name;
  rt::RegionalSettings::Order order;
  QChar separator;
  bool four_digit_year;
  const char* program_format;
  const char* text;
  std::vector<QString> messages;
  bool valid;
  bool focus_back;
};

void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.name; }

using Order = rt::RegionalSettings::Order;

// clang-format off
const ValidateCase kValidateCases[] = {
    {"Empty", Order::kMonthDayYear, '/', false, "mm/dd/yy", "",
     {}, true, false},
    {"GoodMonthFirst", Order::kMonthDayYear, '/', false, "mm/dd/yy", "05/13/01",
     {}, true, false},
    {"BadMonth", Order::kMonthDayYear, '/', false, "mm/dd/yy", "13/05/01",
     {"Bad date format! Month MM/DD/YY", "Bad date format! Unable to parse."}, false, true},
    {"FirstDelimiterMissing", Order::kMonthDayYear, '/', false, "mm/dd/yy", "05-13-01",
     {"Bad date format! Missing Delimiter."}, false, false},
    {"SecondDelimiterMissing", Order::kMonthDayYear, '/', false, "mm/dd/yy", "05/13-01",
     {"Bad date format! Missing Delimiter."}, false, false},
    {"YearFirstTwoDigits", Order::kYearMonthDay, '/', false, "yy/mm/dd", "01/08/26",
     {}, true, false},
    {"BadDayDayFirst", Order::kDayMonthYear, '.', false, "dd.mm.yy", "32.05.01",
     {"Bad date format! Day DD/MM/YY"}, false, true},
    {"BadMonthAndDayYearFirstFourDigits", Order::kYearMonthDay, '/', true, "yy/mm/dd", "2001/00/00",
     {"Bad date format! Month YYYY/MM/DD", "Bad date format! Day YYYY/MM/DD"}, false, true},
    {"BadDayYearFirstTwoDigits", Order::kYearMonthDay, '-', false, "yy/mm/dd", "01-05-x1",
     {"Bad date format! Day YY/MM/DD"}, false, true},
    {"NoSuchDay", Order::kMonthDayYear, '/', false, "mm/dd/yy", "02/30/01",
     {"Bad date format! Unable to parse."}, false, true},
    {"ShortText", Order::kMonthDayYear, '/', false, "mm/dd/yy", "1",
     {"Bad date format! Day MM/DD/YY", "Bad date format! Missing Delimiter."}, false, false},
};
// clang-format on

class ValidateDate : public ::testing::TestWithParam<ValidateCase> {
 protected:
  // Every case sets both the regional settings and the program date format, so both go back to a
  // fixed state afterwards: defaults and "mm/dd/yy".
  void TearDown() override {
    rt::ResetRegional();
    rt::SetDateFormat("mm/dd/yy");
  }
  rt::ScriptedMessages messages_;
};

TEST_P(ValidateDate, ShowsMessagesInOrderAndReturnsValidity) {
  const ValidateCase& c = GetParam();
  rt::RegionalSettings regional;
  regional.order = c.order;
  regional.date_separator = c.separator;
  regional.four_digit_year = c.four_digit_year;
  rt::SetRegional(regional);
  // A format the runtime refuses would make the rest meaningless, so the case stops here.
  ASSERT_TRUE(rt::SetDateFormat(c.program_format));
  FieldsWindow fields;
  fields.field()->setText(c.text);
  // Focus is moved off the field first, so a case that expects focus back on the field can only
  // pass if validation itself moved it there.
  fields.after()->setFocus();
  rt::LineEditField field(fields.field());

  EXPECT_EQ(SLEValidateDate(field), c.valid);

  // The exact list in order is compared: "BadMonth" expects the month message and then "Unable to
  // parse.", while a missing delimiter gives its message alone, leaves focus on the next field and
  // makes the date invalid.
  EXPECT_EQ(messages_.MessageTexts(), c.messages);
  EXPECT_EQ(fields.Focused(), c.focus_back ? fields.field() : fields.after());
}

// Test names come from the case names, as for the other suites.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateDate, ::testing::ValuesIn(kValidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
