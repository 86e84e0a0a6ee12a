// The appointment report, printed for real: the dialog is filled in and
// "Print" pressed; the private CUPS server's PDF printer writes the report,
// whose text and pages are read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/schedule/report.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/ui/messages.h"
#include "tests/gui/cups_server.h"

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using testing_support::CupsServer;

// One appointment as the tests write it into the APPT table through Add. An all-empty Appt gives a
// record with no user, date or time, which the report must skip.
struct Appt {
  QString user;
  // Passed to PutDate as it stands, so it must be eight digits, e.g. "20260302" for 2 March 2026.
  QString date;  // YYYYMMDD
  QString time;
  QString end;
  QString brief;
  QString note;
};

// The first title line after Lines() has collapsed its blanks. The range is the one the tests
// type, and "Printed 03/02/26" is the fixed clock's day in the mm/dd/yy format set in SetUp. The
// paging test swaps "Page 1" for "Page 2" to get the second page's title.
const QString kTitlePage1 = "Appointment Report From 03/01/26 To 03/08/26 Printed 03/02/26 Page 1";
const QString kHeads = "USER DATE START END REASON";

// The lines of a page of pdftotext -layout output, blanks collapsed.
QStringList Lines(const QString& page) {
  // pdftotext -layout pads its columns with runs of blanks. Lines drops all-blank lines, and
  // simplified() trims each line and turns every run of whitespace into one blank, so "ANN
  // 03/02/26" compares as "ANN 03/02/26" whatever the column widths.
  QStringList lines;
  for (const QString& line : page.split('\n')) {
    if (!line.trimmed().isEmpty()) lines << line.simplified();
  }
  return lines;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Settings read or written during the test land under the temporary directory, not in the real
    // user's configuration.
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toLocal8Bit());
    // Kept so TearDown can return to it; files opened by relative path meanwhile go into the
    // temporary directory.
    previous_dir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    rt::SetDateFormat("mm/dd/yy");
    // With the window at 1941, two-digit years are read so that "26" in the typed dates means
    // 2026, matching the YYYYMMDD dates the tests store.
    rt::SetCenturyWindow(1941);
    rt::SetRegional({});
    window_ = std::make_unique<SCHEDULE>();
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(window_->Create().ok());
  }

  void TearDown() override {
    // The window goes first. The session's tables are then closed while the working directory
    // still points at the temporary directory, and only after that is the old directory restored.
    window_.reset();
    tables::MainSession().CloseAll();
    QDir::setCurrent(previous_dir_);
    rt::ResetRegional();
  }

  // Appends one record, writes every column, commits and unlocks. A failing step only returns from
  // this helper. It marks the test failed, but the caller keeps running.
  void Add(const Appt& a) {
    table::WorkArea* appt = tables::MainSession().Area("APPT");
    ASSERT_TRUE(appt->Append().ok());
    // ToTable turns the QString into the text form PutText takes. The same is done for every text
    // column below.
    ASSERT_TRUE(appt->PutText("USERID", tables::ToTable(a.user)).ok());
    ASSERT_TRUE(appt->PutDate("DATE", a.date.toStdString()).ok());
    ASSERT_TRUE(appt->PutText("TIME", tables::ToTable(a.time)).ok());
    ASSERT_TRUE(appt->PutText("ENDTIME", tables::ToTable(a.end)).ok());
    ASSERT_TRUE(appt->PutText("BRIEF", tables::ToTable(a.brief)).ok());
    ASSERT_TRUE(appt->PutText("COMMENTS", tables::ToTable(a.note)).ok());
    ASSERT_TRUE(appt->Commit().ok());
    appt->Unlock();
  }

  // Opens the dialog, types the dates, sets "Print Memo" and presses "Print".
  void Print(const QString& start, const QString& end, bool memo) {
    window_->ReportQuery();
    dialog_ = window_->findChild<QWidget*>("ReportQuery");
    ASSERT_NE(dialog_, nullptr);
    Type("StartDate", start);
    Type("EndDate", end);
    dialog_->findChild<QCheckBox*>("PrintMemo")->setChecked(memo);
    // A real mouse click, so the button's clicked signal runs the dialog's own validation and
    // printing path.
    QTest::mouseClick(dialog_->findChild<QPushButton*>("Print"), Qt::LeftButton);
    // The dialog closes itself through deferred deletion. Flushing those events here deletes it at
    // once, so dialog_ already reads null when a test checks whether it closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Type(const char* field_name, const QString& text) {
    auto* field = dialog_->findChild<QLineEdit*>(field_name);
    field->clear();
    // Keys rather than setText, so the field handles them as it would typing. The ASSERT that
    // follows catches any character the field refused.
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->text(), text);
  }

  // The pages of the one report printed.
  QStringList PrintedPages() {
    QString why;
    // Waits for exactly one PDF from the private server. On a timeout or a different count, why
    // holds the reason, and an empty list is returned after the failure is recorded.
    const QStringList pdfs = cups_.WaitForPdfs(1, &why);
    if (pdfs.size() != 1) {
      ADD_FAILURE() << why.toStdString();
      return {};
    }
    // pdftotext ends each page with a form feed. Splitting on it therefore leaves one empty piece
    // after the last page, which is removed before the pages are counted.
    QStringList pages = CupsServer::PdfText(pdfs[0]).split('\f');
    if (pages.last().trimmed().isEmpty()) pages.removeLast();
    // Cross-checks the text split against the page count stored in the PDF itself.
    EXPECT_EQ(pages.size(), CupsServer::PdfPages(pdfs[0]));
    return pages;
  }

  // A refused print must leave no job at the server. The dialog must still exist: dialog_ is a
  // QPointer, so it would read null had the dialog been deleted.
  void ExpectNothingPrinted() {
    EXPECT_EQ(cups_.JobCount(), 0);
    EXPECT_FALSE(dialog_.isNull()) << "the dialog stays open for a correction";
  }

  // Members are destroyed in reverse order, so the server also outlives window_.
  CupsServer cups_;  // first: the printer must be known before Qt asks for one
  QTemporaryDir dir_;
  QString previous_dir_;
  // Fixes "today" at 2 March 2026, 09:00. This gives the dialog's default range and the "Printed"
  // date in the title.
  rt::FixedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
  // Collects the texts of message boxes so the tests can compare them with MessageTexts.
  rt::ScriptedMessages messages_;
  std::unique_ptr<SCHEDULE> window_;
  QPointer<QWidget> dialog_;
};

class PrintedReportTest : public ReportTest {
 protected:
  // Checked before the window is created, so a server that failed to start fails each printing
  // test with its own reason rather than with a timeout.
  void SetUp() override {
    ASSERT_TRUE(cups_.failure().isEmpty()) << cups_.failure().toStdString();
    ReportTest::SetUp();
  }
};

TEST_F(ReportTest, DialogStartsWithAWeekFromTodayAndNoMemo) {
  window_->ReportQuery();
  QWidget* dialog = window_->findChild<QWidget*>("ReportQuery");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Appointment Report");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("StartDate")->text(), "03/02/26");
  // Today plus seven days: 03/02/26 to 03/09/26.
  EXPECT_EQ(dialog->findChild<QLineEdit*>("EndDate")->text(), "03/09/26");
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("PrintMemo")->isChecked());
  EXPECT_EQ(dialog->findChild<QCheckBox*>("PrintMemo")->text(), "Print Memo");
}

TEST_F(ReportTest, DialogShowsTheMainWindowsPicture) {
  // The picture number is set on the main window before the dialog opens. The dialog must take
  // that picture as its window brush's texture.
  window_->BackGroundBitMap = 1003;
  window_->ReportQuery();
  QWidget* dialog = window_->findChild<QWidget*>("ReportQuery");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->autoFillBackground());
  EXPECT_FALSE(dialog->palette().brush(QPalette::Window).texture().isNull());
}

TEST_F(PrintedReportTest, BadDatesAreRefusedAndTheDialogStays) {
  const struct {
    QString start, end, message;
  } cases[] = {
      {"13/01/26", "03/08/26", "Bad Start date format!  Add Aborted!"},
      {"03/01/26", "02/30/26", "Bad End date format!  Add Aborted!"},
      {"03/09/26", "03/08/26", "End date is earlier than Start Date!  Add Aborted!"},
  };
  // An appointment lies inside every range tried, so nothing printed means the refusal, not an
  // empty report.
  Add({"ANN", "20260302", "09:00", "10:00", "Visit", ""});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    messages_.Clear();
    Print(c.start, c.end, false);
    EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{c.message});
    ExpectNothingPrinted();
    // Deleting the refused dialog makes the next Print open a fresh one that findChild can find.
    // The QPointer then reads null.
    delete dialog_;
  }
}

TEST_F(PrintedReportTest, PrintsTheRangeInDateUserAndTimeOrder) {
  const QString long_brief = "Quarterly budget review with the whole finance team, room 4";
  Add({"BOB", "20260303", "14:00", "15:00", "Dentist", ""});
  // An empty record between the others must not reach the report.
  Add({"", "", "", "", "", ""});  // a free slot
  Add({"ANN", "20260303", "16:30", "17:00", "Call supplier", ""});
  Add({"BOB", "20260301", "08:15", "09:00", long_brief, ""});
  Add({"ANN", "20260303", "09:00", "09:30", "Standup", ""});
  // 28 February and 9 March fall just outside 03/01–03/08, while the records on 03/01 and 03/08
  // are printed, so both ends of the range count.
  Add({"ANN", "20260228", "10:00", "11:00", "Before the range", ""});
  Add({"ANN", "20260309", "10:00", "11:00", "After the range", ""});
  // A record with no time and no reason is left out entirely, including its note, although Print
  // Memo is on.
  Add({"CAROL", "20260308", "", "", "", "blank time and reason"});
  Add({"CAROL", "20260308", "23:00", "23:30", "Last day", ""});
  Add({"MARGARET", "20260308", "23:00", "23:30", "Long user ID", ""});
  table::Session& session = tables::MainSession();
  // The selected area, order and record are moved away from what the report uses. The checks after
  // printing show the report puts all three back.
  session.Select("HOLIDAYS");
  ASSERT_TRUE(session.Area("APPT")->SetOrder(1).ok());
  ASSERT_TRUE(session.Area("APPT")->GoTo(3).ok());

  Print("03/01/26", "03/08/26", true);

  EXPECT_TRUE(messages_.MessageTexts().empty());
  EXPECT_TRUE(dialog_.isNull()) << "the dialog closes once the report is printed";
  const QStringList pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1);
  // The expected order is date, then user, then start time: on 03/03 ANN's 09:00 and 16:30 come
  // before BOB's 14:00. The reason column keeps 45 characters, so the long reason ends mid-word as
  // "…whole financ". An eight-character user ID is printed whole.
  EXPECT_EQ(
      Lines(pages[0]),
      (QStringList{kTitlePage1, kHeads, "BOB 03/01/26 08:15 09:00 " + long_brief.left(45).trimmed(),
                   "ANN 03/03/26 09:00 09:30 Standup", "ANN 03/03/26 16:30 17:00 Call supplier",
                   "BOB 03/03/26 14:00 15:00 Dentist", "CAROL 03/08/26 23:00 23:30 Last day",
                   "MARGARET 03/08/26 23:00 23:30 Long user ID"}));
  EXPECT_EQ(session.SelectedAlias(), "HOLIDAYS");
  EXPECT_EQ(session.Area("APPT")->Order(), 1);
  EXPECT_EQ(session.Area("APPT")->RecNo(), 3u);
}

TEST_F(PrintedReportTest, NotesFollowTheirAppointmentWrappedAtFiftyCharacters) {
  // 120 characters: three lines of at most 50.
  const QString note =
      "Bring the signed contract, the two invoices from January and the keys of the storage "
      "room; ask Mr Lee about parking.    ";
  // 116 characters of text plus four trailing blanks, which the wrapping drops.
  ASSERT_EQ(note.size(), 120);
  Add({"ANN", "20260302", "09:00", "10:00", "Lawyer", note});
  Add({"ANN", "20260302", "11:00", "12:00", "Lunch", ""});

  Print("03/01/26", "03/08/26", true);

  const QStringList pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1);
  const QStringList notes = {"Bring the signed contract, the two invoices from",
                             "January and the keys of the storage room; ask Mr",
                             "Lee about parking."};
  // Checks the expected lines themselves, so the expectation cannot exceed the 50-character width.
  for (const QString& line : notes) EXPECT_LE(line.size(), 50);
  EXPECT_EQ(Lines(pages[0]),
            (QStringList{kTitlePage1, kHeads, "ANN 03/02/26 09:00 10:00 Lawyer", notes[0], notes[1],
                         notes[2], "ANN 03/02/26 11:00 12:00 Lunch"}));
}

TEST_F(PrintedReportTest, WithoutMemoNoNotesArePrinted) {
  Add({"ANN", "20260302", "09:00", "10:00", "Lawyer", "Bring the contract"});
  Print("03/01/26", "03/08/26", false);
  const QStringList pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(Lines(pages[0]), (QStringList{kTitlePage1, kHeads, "ANN 03/02/26 09:00 10:00 Lawyer"}));
}

TEST_F(PrintedReportTest, AUserFilterPrintsTheCurrentUsersAppointmentsOnly) {
  Add({"ANN", "20260302", "09:00", "10:00", "Ann's", ""});
  Add({"BOB", "20260302", "09:00", "10:00", "Bob's", ""});
  Add({"BOB", "20260303", "11:00", "12:00", "Bob's second", ""});
  // The filter is padded to eight characters, the user ID width. Both it and CurrentUser name the
  // same user here.
  window_->FilterOnUserID = "BOB     ";
  window_->CurrentUser = "BOB";

  Print("03/01/26", "03/08/26", false);

  const QStringList pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(Lines(pages[0]), (QStringList{kTitlePage1, kHeads, "BOB 03/02/26 09:00 10:00 Bob's",
                                          "BOB 03/03/26 11:00 12:00 Bob's second"}));
}

TEST_F(PrintedReportTest, AFullPageGoesOnOnTheNextWithTitleAndHeads) {
  const int count = 50;
  for (int i = 0; i < count; ++i) {
    // Six appointments per hour from 08:00: i = 0–5 gives 08:00 and i = 48–49 gives 16:00. The
    // two-digit number in each reason lets the order be checked across the page break.
    Add({"ANN", "20260302", QString("%1:00").arg(i / 6 + 8, 2, 10, QChar('0')), "",
         QString("Appointment %1").arg(i, 2, 10, QChar('0')), ""});
  }
  Print("03/01/26", "03/08/26", false);

  const QStringList pages = PrintedPages();
  ASSERT_EQ(pages.size(), 2);
  const QStringList first = Lines(pages[0]);
  const QStringList second = Lines(pages[1]);
  EXPECT_EQ(first.mid(0, 2), (QStringList{kTitlePage1, kHeads}));
  EXPECT_EQ(first.filter("Appointment Report").size(), 1) << "the first page has one header";
  EXPECT_EQ(second.mid(0, 2),
            (QStringList{QString(kTitlePage1).replace("Page 1", "Page 2"), kHeads}));
  const QStringList lines = first.mid(2) + second.mid(2);
  // All 50 appointments appear once, split across the two pages, with nothing lost at the break.
  ASSERT_EQ(lines.size(), count);
  for (int i = 0; i < count; ++i) {
    EXPECT_TRUE(lines[i].endsWith(QString("Appointment %1").arg(i, 2, 10, QChar('0'))))
        << lines[i].toStdString();
  }
  EXPECT_GT(first.size() - 2, 30) << "a page holds more than 30 lines";
}

TEST_F(PrintedReportTest, ARefusingPrinterIsReportedAndTheDialogStays) {
  Add({"ANN", "20260302", "09:00", "10:00", "Visit", ""});
  // The server then refuses jobs. The message carries the server's reason after a fixed opening,
  // so only the opening is compared.
  ASSERT_TRUE(cups_.RejectJobs());
  Print("03/01/26", "03/08/26", false);
  ASSERT_EQ(messages_.MessageTexts().size(), 1u);
  EXPECT_TRUE(messages_.MessageTexts()[0].startsWith(
      "The report was not printed. The printer \"ReportPDF\" did not accept the document: "))
      << messages_.MessageTexts()[0].toStdString();
  ExpectNothingPrinted();
}

TEST(ReportWithoutPrinter, NoDefaultPrinterIsReportedAndTheDialogStays) {
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  // A socket path inside a fresh, empty directory, so no CUPS server answers and no default
  // printer exists.
  qputenv("CUPS_SERVER", dir.filePath("no-server.sock").toLocal8Bit());
  rt::FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  rt::ScriptedMessages messages;
  rt::SetDateFormat("mm/dd/yy");
  rt::SetCenturyWindow(1941);
  {
    // Scoped so the window is destroyed before the session's tables are closed below.
    SCHEDULE window;
    ASSERT_TRUE(window.Create().ok());
    window.ReportQuery();
    QPointer<QWidget> dialog = window.findChild<QWidget*>("ReportQuery");
    // The default dates are valid, so the only possible refusal is the missing printer.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Print"), Qt::LeftButton);
    EXPECT_EQ(messages.MessageTexts(),
              std::vector<QString>{"The report was not printed. There is no default printer. Set "
                                   "up a printer as the default printer, then print again."});
    EXPECT_FALSE(dialog.isNull());
  }
  tables::MainSession().CloseAll();
}

TEST(NoteLines, WrapAtBlanksCutLongWordsAndKeepLineBreaks) {
  const struct {
    QString note;
    int width;
    QStringList lines;
  } cases[] = {
      {"", 10, {}},
      {"     ", 10, {}},
      {"short", 10, {"short"}},
      {"exactly 10", 10, {"exactly 10"}},
      {"one two three four", 10, {"one two", "three four"}},
      {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
      {"first\r\nsecond line here\n\nlast   \r\n",
       10,
       {"first", "second", "line here", "", "last"}},
      {"trailing     blanks      go", 10, {"trailing", "blanks", "go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note.toStdString());
    EXPECT_EQ(NoteLines(c.note, c.width), c.lines);
  }
}

}  // namespace
