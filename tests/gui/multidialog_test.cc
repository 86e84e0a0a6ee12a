// The table-bound record dialog: moving, loading, writing under locks,
// appending, deleting, notifications, key handlers by field type, caption
// translation and centring.
#include "gui/schedule/multidialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "gui/schedule/tables.h"
#include "runtime/dates.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/messages.h"
#include "table_folder.h"

namespace {

// The message shown when another user's lock refuses a write.
constexpr char kLocked[] = "Record is currently locked! Not updated.";

// One field per type letter C, N, L, D and M. AMOUNT has width 5 and 2 decimals, and CODE is upper
// case, so the form's "code" link finds no field.
const std::vector<table::FieldDef> kFormFields = {
    {"NAME", 'C', 10}, {"AMOUNT", 'N', 5, 2}, {"ACTIVE", 'L', 1},
    {"BORN", 'D', 8},  {"NOTE", 'M', 10},     {"CODE", 'C', 4},
};

// A form over the table FORMS: one control per field, plus controls whose
// links name no field of the table.
class Form : public OrviDialog {
 public:
  // Controls are created in layout order, which is also their focus order; the key-handler test
  // expects Return on active_box to land on born. ACTIVE is bound twice, to an entry and to a
  // check box. missing and lower_case name no field, and last is unbound and only serves as a
  // place to move the focus.
  explicit Form(QWidget* parent = nullptr) : OrviDialog(parent, nullptr, {0, 0}, {300, 260}) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    name = Entry(layout, "NAME");
    amount = Entry(layout, "AMOUNT");
    active_entry = Entry(layout, "ACTIVE");
    active_box = new QCheckBox("Active", this);
    layout->addWidget(active_box);
    EdControls.push_back(EditControl::Bind(active_box, {"FORMS", "ACTIVE"}));
    born = Entry(layout, "BORN");
    note = Entry(layout, "NOTE");
    missing = Entry(layout, "NOSUCH");
    lower_case = Entry(layout, "code");
    last = new QLineEdit(this);
    layout->addWidget(last);
    DbArea = "FORMS";
  }

  // Public so tests can type into and read each control directly.
  QLineEdit* name;
  QLineEdit* amount;
  QLineEdit* active_entry;
  QCheckBox* active_box;
  QLineEdit* born;
  QLineEdit* note;
  QLineEdit* missing;
  QLineEdit* lower_case;
  QLineEdit* last;

 private:
  // Creates a line edit, adds it to the layout and binds it to the named field of FORMS.
  QLineEdit* Entry(QVBoxLayout* layout, const char* field) {
    auto* edit = new QLineEdit(this);
    layout->addWidget(edit);
    EdControls.push_back(EditControl::Bind(edit, {"FORMS", field}));
    return edit;
  }
};

// Fixture with a table FORMS of three records named one, two and three (record numbers 1 to 3), a
// shared work area on it, and scripted messages whose log the tests check.
class RecordDialog : public TableFolderTest {
 protected:
  void SetUp() override {
    TableFolderTest::SetUp();
    // With mm/dd/yy and a century window of 1950, "03/26/01" reads as 26 March 2001 and is stored
    // as 20010326.
    rt::SetDateFormat("mm/dd/yy");
    rt::SetCenturyWindow(1950);
    rt::SetRegional({});
    // Opened shared, so a second work area on the same file can read what was written and hold
    // locks against the dialog.
    ASSERT_TRUE(table::CreateTable("forms.dbf", kFormFields).ok());
    ASSERT_TRUE(
        tables::MainSession().Open("forms", "FORMS", table::OpenMode::kShared, &forms_).ok());
    // AddRecord unlocks each record after committing, so the dialog meets no leftover lock.
    for (const char* name : {"one", "two", "three"}) AddRecord(name);
    forms_->GoTop();
  }
  void TearDown() override {
    // The form goes first, while the session and regional settings still stand.
    form_.reset();
    rt::ResetRegional();
    TableFolderTest::TearDown();
  }

  void AddRecord(const char* name) {
    ASSERT_TRUE(forms_->Append().ok());
    ASSERT_TRUE(forms_->PutText("NAME", name).ok());
    ASSERT_TRUE(forms_->Commit().ok());
    forms_->Unlock();
  }

  // The form created over the record the table stands on.
  Form* Open() {
    // create binds the dialog to the work area; setData then loads the controls from the current
    // record.
    form_ = std::make_unique<Form>();
    form_->create();
    form_->setData();
    return form_.get();
  }

  // Another copy of the program on the same table.
  std::unique_ptr<table::WorkArea> OtherUser() {
    std::unique_ptr<table::WorkArea> other;
    EXPECT_TRUE(table::WorkArea::Open("forms", "OTHER", table::OpenMode::kShared, &other).ok());
    return other;
  }

  // Reads through a fresh work area, so the result is what was written, not what the form shows.
  QString NameOf(uint32_t recno) {
    auto other = OtherUser();
    other->GoTo(recno);
    return QString::fromLatin1(other->GetTrimmed("NAME"));
  }

  // Makes the form the active window, for typing and focus moves.
  void Activate() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  table::WorkArea* forms_ = nullptr;
  rt::ScriptedMessages messages_;
  std::unique_ptr<Form> form_;
};

// A plain OrviDialog has no DbArea and no bound controls. Moving the table to record 2 first shows
// that none of these calls moves, appends to or deletes from it. Notify hands back the dialog
// itself.
TEST_F(RecordDialog, WithoutAWorkAreaEveryRecordOperationDoesNothing) {
  OrviDialog dialog(nullptr, nullptr, {0, 0}, {100, 100});
  dialog.create();
  forms_->GoTo(2);
  dialog.skip(1);
  dialog.DbGoTop();
  dialog.DBGoBottom();
  dialog.setData();
  dialog.AddRec();
  dialog.DelRec();
  EXPECT_EQ(dialog.Notify(kTableNotifyEvent, table::kNotifySkipped), &dialog);
  EXPECT_FALSE(dialog.getData());
  EXPECT_EQ(forms_->RecNo(), 2u);
  EXPECT_EQ(forms_->RecCount(), 3u);
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(RecordDialog, ShowsTheRecordCurrentAtCreationAndLeavesThePointer) {
  forms_->GoTo(2);
  Form* form = Open();
  // Creation records the number of the record the table stood on.
  EXPECT_EQ(form->CurrentRec, 2u);
  EXPECT_EQ(form->name->text(), "two");
  forms_->GoTo(3);
  // setData reloads CurrentRec, not the table's current record, and leaves the table's pointer on
  // record 3.
  form->setData();
  EXPECT_EQ(form->name->text(), "two");
  EXPECT_EQ(forms_->RecNo(), 3u);
}

TEST_F(RecordDialog, SkipWritesTheShownRecordThenShowsTheNext) {
  Form* form = Open();
  form->name->setText("uno");
  form->amount->setText("12.5");
  form->active_box->setChecked(true);
  form->born->setText("03/26/01");
  form->note->setText("a note");
  // skip first writes each bound control into record 1, then moves to record 2 and loads it.
  form->skip(1);
  EXPECT_EQ(form->CurrentRec, 2u);
  EXPECT_EQ(form->name->text(), "two");
  // The check box is reloaded too, since record 2's ACTIVE is false.
  EXPECT_FALSE(form->active_box->isChecked());
  auto other = OtherUser();
  other->GoTo(1);
  EXPECT_EQ(other->GetTrimmed("NAME"), "uno");
  EXPECT_EQ(other->GetNumber("AMOUNT"), 12.5);
  EXPECT_TRUE(other->GetLogical("ACTIVE"));
  EXPECT_EQ(other->GetDate("BORN"), "20010326");
  EXPECT_EQ(other->GetText("NOTE"), "a note");
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(RecordDialog, SkipPastEitherEndStaysOnTheEndRecord) {
  forms_->GoTo(3);
  Form* form = Open();
  form->skip(1);
  // skip(1) from the last record stays on record 3, and skip(-1) from the first stays on record 1.
  // Each reloads the record shown.
  EXPECT_EQ(form->CurrentRec, 3u);
  EXPECT_EQ(form->name->text(), "three");
  form->DbGoTop();
  form->skip(-1);
  EXPECT_EQ(form->CurrentRec, 1u);
  EXPECT_EQ(form->name->text(), "one");
  form->DBGoBottom();
  EXPECT_EQ(form->name->text(), "three");
}

TEST_F(RecordDialog, ALockedRecordIsNotWrittenAndTheDialogStays) {
  Form* form = Open();
  auto other = OtherUser();
  // The other work area holds the lock, so the dialog's write of record 1 fails.
  ASSERT_TRUE(other->RLock(1));
  form->name->setText("changed");
  form->skip(1);
  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{kLocked});
  // The pointer does not move when the write fails.
  EXPECT_EQ(form->CurrentRec, 1u);
  // DBGoBottom and AddRec also write first. Under the lock both stay on record 1, and nothing is
  // appended.
  form->DBGoBottom();
  form->AddRec();
  EXPECT_EQ(form->CurrentRec, 1u);
  EXPECT_EQ(forms_->RecCount(), 3u);
  other->Unlock();
  // Once the lock is released, record 1 still holds its old name, so the refused edit never
  // reached the table.
  EXPECT_EQ(NameOf(1), "one");
}

TEST_F(RecordDialog, ARefusingOKExitWritesNothingSaysNothingAndStays) {
  Form* form = Open();
  int asked = 0;
  // The comma operator counts the call, then refuses.
  form->OKExit = [&](OrviDialog*) { return ++asked, false; };
  form->name->setText("changed");
  form->skip(1);
  EXPECT_FALSE(form->getData());
  // OKExit is asked twice, once by skip and once by getData. Each refusal writes nothing and shows
  // no message.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(form->CurrentRec, 1u);
  EXPECT_EQ(NameOf(1), "one");
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(RecordDialog, HooksRunAfterLoadingWritingAndAppending) {
  Form* form = Open();
  std::vector<std::string> calls;
  form->SetHook = [&](OrviDialog*) { calls.push_back("set"); };
  form->GetHook = [&](OrviDialog*) { calls.push_back("get"); };
  form->AddHook = [&](OrviDialog*) { calls.push_back("add"); };
  form->AddRec();
  // AddRec writes the shown record (GetHook) and then appends (AddHook). The blank new record runs
  // no SetHook.
  EXPECT_EQ(calls, (std::vector<std::string>{"get", "add"}));
  calls.clear();
  form->skip(-1);
  // skip writes (GetHook) before it loads the next record (SetHook).
  EXPECT_EQ(calls, (std::vector<std::string>{"get", "set"}));
}

TEST_F(RecordDialog, AddRecWritesTheShownRecordAndShowsANewUnlockedOne) {
  Form* form = Open();
  form->name->setText("first");
  form->AddRec();
  EXPECT_EQ(forms_->RecCount(), 4u);
  // The new record is number 4 and is shown with empty controls.
  EXPECT_EQ(form->CurrentRec, 4u);
  EXPECT_EQ(form->name->text(), "");
  EXPECT_EQ(NameOf(1), "first");
  // Another user can lock record 4 right after the append, so the dialog holds no lock on the
  // record it appended.
  EXPECT_TRUE(OtherUser()->RLock(4));
  form->name->setText("fourth");
  EXPECT_TRUE(form->getData());
  EXPECT_EQ(NameOf(4), "fourth");
}

TEST_F(RecordDialog, DelRecAsksConfirmDeleteThenDeletesAndShowsThePrevious) {
  forms_->GoTo(2);
  Form* form = Open();
  // A ConfirmDelete returning false vetoes the deletion.
  form->ConfirmDelete = [](OrviDialog*) { return false; };
  form->DelRec();
  // Reads record 2 explicitly, whatever record the table stood on after DelRec.
  forms_->GoTo(2);
  EXPECT_FALSE(forms_->Deleted());

  // With no ConfirmDelete, the deletion goes ahead without asking.
  form->ConfirmDelete = nullptr;
  form->DelRec();
  // After deleting, the dialog shows the previous record, here 1.
  EXPECT_EQ(form->CurrentRec, 1u);
  EXPECT_EQ(form->name->text(), "one");
  auto other = OtherUser();
  other->GoTo(2);
  EXPECT_TRUE(other->Deleted());
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(RecordDialog, DelRecOnALockedRecordDoesNothing) {
  forms_->GoTo(2);
  Form* form = Open();
  auto other = OtherUser();
  ASSERT_TRUE(other->RLock(2));
  // A record locked elsewhere is silently left alone: no deletion, no move, no message.
  form->DelRec();
  other->GoTo(2);
  EXPECT_FALSE(other->Deleted());
  EXPECT_EQ(form->CurrentRec, 2u);
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(RecordDialog, WithNotificationsTheDialogFollowsTheWorkArea) {
  // Made by hand so Use_Notify can be set before create, and handed to form_ so TearDown deletes
  // it.
  Form* form = new Form();
  form_.reset(form);
  form->Use_Notify = true;
  form->create();
  form->setData();
  // With notifications on, moving the table itself makes the dialog follow and reload.
  forms_->GoTo(3);
  EXPECT_EQ(form->CurrentRec, 3u);
  EXPECT_EQ(form->name->text(), "three");
  forms_->GoTop();
  EXPECT_EQ(form->name->text(), "one");
  EXPECT_TRUE(form->Use_Notify);
}

TEST_F(RecordDialog, AnEditIsSavedWhenSomethingElseMovesThePointerAway) {
  Form* form = new Form();
  form_.reset(form);
  form->Use_Notify = true;
  form->create();
  form->setData();
  Activate();
  form->name->setFocus();
  // Puts the cursor at the end, so the typed "x" makes "onex".
  form->name->end(false);
  QTest::keyClicks(form->name, "x");
  // The move comes from the table, not the dialog. The pending edit is still written to record 1
  // before record 2 is shown.
  forms_->Skip(1);
  EXPECT_EQ(NameOf(1), "onex");
  EXPECT_EQ(form->name->text(), "two");
}

TEST_F(RecordDialog, DestroyDeregistersForgetsTheBindingAndDeletesTheWindow) {
  // Not owned by form_, so the QPointer alone tells whether destroy deleted the window.
  QPointer<Form> form = new Form();
  form->Use_Notify = true;
  form->OKExit = [](OrviDialog*) { return true; };
  form->create();
  // With Use_Notify set, the dialog is registered as the table's one client.
  EXPECT_EQ(forms_->ClientIds().size(), 1u);
  form->destroy();
  EXPECT_TRUE(forms_->ClientIds().empty());
  EXPECT_TRUE(form->DbArea.isEmpty());
  EXPECT_TRUE(form->EdControls.empty());
  EXPECT_FALSE(form->OKExit);
  EXPECT_EQ(form->CurrentRec, 0u);
  EXPECT_FALSE(form->isVisible());
  // Only after deferred deletions are processed does the QPointer read null, so destroy deletes
  // the window later, not at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(RecordDialog, ClosingFromTheFrameRunsTheCloseAction) {
  Form* form = Open();
  form->show();
  int closed = 0;
  form->SetCloseAction([&] { ++closed; });
  // A close from the frame runs the close action once and leaves the window shown.
  form->close();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(form->isVisible());
}

// Typing shows which key handler each control got for its field.
TEST_F(RecordDialog, SetSlePicChoosesTheHandlerByFieldType) {
  // The regional settings give month-day-year order with '/' between date parts, which the
  // "03/26/01" case relies on.
  rt::SetRegional({rt::RegionalSettings::Order::kMonthDayYear, '/', false, ':'});
  Form* form = Open();
  Activate();
  // enter_moves_on says whether Return took the focus off the control.
  struct Case {
    QLineEdit* field;
    const char* typed;
    const char* shown;
    bool enter_moves_on;
  } cases[] = {
      {form->name, "ab", "ab", true},            // C: SLEatK
      {form->amount, "1a23", "12.3", true},      // N 5,2: SLENumeric(5, 2)
      {form->active_entry, "y", "Y", true},      // L in an entry field: SLELogical
      {form->born, "032601", "03/26/01", true},  // D: SLEDate
      {form->note, "a b", "a b", false},         // M: no handler
      {form->missing, "x1", "x1", true},         // no such field: SLEatK
      {form->lower_case, "1a", "1a", true},      // names compare case-sensitively: SLEatK
  };
  for (const Case& c : cases) {
    // Cleared first so the shown text comes only from this case's keys.
    c.field->clear();
    c.field->setFocus();
    QTest::keyClicks(c.field, c.typed);
    QTest::keyClick(c.field, Qt::Key_Return);
    // Flushes posted events so that a focus move posted by a handler has happened before the
    // check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(c.field->text(), c.shown) << c.typed;
    EXPECT_EQ(form->focusWidget() != c.field, c.enter_moves_on) << c.typed;
  }
  form->active_box->setFocus();
  QTest::keyClick(form->active_box, Qt::Key_Return);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(form->focusWidget(), form->born) << "a check box of a logical field gets SLEMove";
}

TEST_F(RecordDialog, LeavingABadDateFieldShowsWhyAndTakesTheFocusBack) {
  rt::SetRegional({rt::RegionalSettings::Order::kMonthDayYear, '/', false, ':'});
  Form* form = Open();
  Activate();
  // No month has a day 32. Nothing is checked until the focus leaves the field.
  form->born->setText("05/32/01");
  form->born->setFocus();
  // Moving the focus away runs the check, which shows the message and puts the focus back on born.
  form->last->setFocus();
  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{"Bad date format! Day MM/DD/YY"});
  EXPECT_EQ(form->focusWidget(), form->born);
}

// Only direct children with a caption count, in creation order. The line edit has none, and the
// check box inside the group is a grandchild.
TEST(Captions, GetCaptionObjKeepsTheDirectChildrenThatCarryACaption) {
  QDialog window;
  auto* label = new QLabel("Label", &window);
  new QLineEdit(&window);
  auto* group = new QGroupBox("Group", &window);
  new QCheckBox("Inside", group);
  auto* box = new QCheckBox("Box", &window);
  auto* button = new QPushButton("Button", &window);
  EXPECT_EQ(GetCaptionObj(&window), (std::vector<QWidget*>{label, group, box, button}));
}

class Translation : public RecordDialog {
 protected:
  // A dialog with a title, a label and a button whose captions are collected for translation
  // through the table captions.
  std::unique_ptr<OrviDialog> Dialog() {
    auto dialog = std::make_unique<OrviDialog>(nullptr, nullptr, QPoint(0, 0), QSize(200, 100));
    dialog->setWindowTitle("Title");
    new QLabel("Name:", dialog.get());
    new QPushButton("Save", dialog.get());
    dialog->TranslationDB = "captions";
    dialog->aCaptionObjs = GetCaptionObj(dialog.get());
    return dialog;
  }

  // Every row's BASE and TRANSLATE texts, trimmed, in the order the table is walked from its top.
  std::vector<std::pair<std::string, std::string>> Rows() {
    std::unique_ptr<table::WorkArea> captions;
    EXPECT_TRUE(table::WorkArea::Open("captions", "C", table::OpenMode::kShared, &captions).ok());
    std::vector<std::pair<std::string, std::string>> rows;
    for (captions->GoTop(); !captions->Eof(); captions->Skip(1)) {
      rows.emplace_back(captions->GetTrimmed("BASE"), captions->GetTrimmed("TRANSLATE"));
    }
    return rows;
  }
};

TEST_F(Translation, WithoutATableNothingIsTranslated) {
  auto dialog = Dialog();
  // An empty TranslationDB makes Translate do nothing, not even create the table.
  dialog->TranslationDB.clear();
  dialog->Translate();
  EXPECT_FALSE(QFile::exists("captions.DBF"));
  EXPECT_EQ(dialog->windowTitle(), "Title");
}

TEST_F(Translation, FirstRunCollectsTheCaptionsSecondRunAddsNothing) {
  // Selects FORMS first, so the test can show that Translate restores the selected area and closes
  // the captions table.
  tables::MainSession().Select("FORMS");
  auto dialog = Dialog();
  dialog->Translate();
  EXPECT_TRUE(QFile::exists("captions.DBF"));
  EXPECT_TRUE(QFile::exists("captions.ntx"));
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // The first run stores each caption, title first, with an empty translation, so nothing on
  // screen changes.
  const Rows first = {{"Title", ""}, {"Name:", ""}, {"Save", ""}};
  EXPECT_EQ(this->Rows(), first);
  EXPECT_EQ(dialog->windowTitle(), "Title");
  EXPECT_EQ(Caption(dialog->aCaptionObjs[0]), "Name:");
  EXPECT_EQ(tables::MainSession().SelectedAlias(), "FORMS");
  EXPECT_FALSE(tables::MainSession().Used("CAPTIONS"));

  // A second dialog with the same captions adds no duplicate rows.
  Dialog()->Translate();
  EXPECT_EQ(this->Rows(), first);
}

TEST_F(Translation, TranslatedRowsReplaceTheirTexts) {
  Dialog()->Translate();
  {
    std::unique_ptr<table::WorkArea> captions;
    ASSERT_TRUE(table::WorkArea::Open("captions", "C", table::OpenMode::kShared, &captions).ok());
    // Row 2 holds "Name:", as the first run stored it.
    captions->GoTo(2);
    ASSERT_TRUE(captions->RLock());
    ASSERT_TRUE(captions->PutText("TRANSLATE", "  Nom:  ").ok());
    ASSERT_TRUE(captions->Commit().ok());
    captions->Unlock();
  }
  auto dialog = Dialog();
  dialog->Translate();
  // The padded translation is trimmed. Rows with an empty translation leave their text as it was.
  EXPECT_EQ(Caption(dialog->aCaptionObjs[0]), "Nom:");
  EXPECT_EQ(Caption(dialog->aCaptionObjs[1]), "Save");
  EXPECT_EQ(dialog->windowTitle(), "Title");
}

TEST(Centring, CentresOnItsParent) {
  QWidget parent;
  parent.resize(801, 600);
  parent.move(40, 30);
  parent.show();
  OrviDialog dialog(&parent, nullptr, {0, 0}, {300, 200});
  dialog.create();
  // top_left is the dialog's place relative to the parent's origin; lower_left measures y up from
  // the parent's bottom edge. Worked: x = (801 - 300) / 2 = 250.5, which comes out as 250, and y =
  // (600 - 200) / 2 = 200 from either edge.
  const QPoint top_left = dialog.pos() - parent.mapToGlobal(QPoint(0, 0));
  const QPoint lower_left(top_left.x(), 600 - top_left.y() - dialog.height());
  EXPECT_EQ(lower_left, QPoint(250, 200));
}

}  // namespace
