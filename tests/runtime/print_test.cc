// The presentation space: tenths of a millimetre from the lower-left corner,
// text boxes in the print font, pages, and documents that are handed over
// whole or not at all. Checked on the PDF file it writes.
#include "runtime/print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace {

// Runs a poppler tool on `pdf`; its standard output.
QString Poppler(const QString& tool, QStringList args, const QString& pdf) {
  // The trailing "-" sends the tool's text to standard output. The function waits up to 60 s and
  // returns whatever output exists, even if the tool failed.
  QProcess process;
  args << pdf << "-";
  process.start(tool, args);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The -1 values remain when the word is missing, so the later position checks fail.
struct WordBox {
  double x_min = -1;
  double y_min = -1;
  double y_max = -1;
};

// The box of `word` on the first page, in points from the top-left corner.
WordBox FindWord(const QString& pdf, const QString& word) {
  // pdftotext -bbox writes each word as a <word> element with its box. The pattern takes the first
  // element whose text is exactly word, and word is inserted as regex text.
  const QString html = Poppler("pdftotext", {"-bbox"}, pdf);
  const QRegularExpression pattern(
      QString(
          R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">%1</word>)re")
          .arg(word));
  const QRegularExpressionMatch match = pattern.match(html);
  if (!match.hasMatch()) return {};
  return {match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble()};
}

// Takes the number from pdfinfo's "Pages:" line, or 0 when that line is absent.
int PageCount(const QString& pdf) {
  const QRegularExpression pages(R"(Pages:\s+(\d+))");
  QProcess process;
  process.start("pdfinfo", {pdf});
  process.waitForFinished(60000);
  return pages.match(QString::fromUtf8(process.readAllStandardOutput())).captured(1).toInt();
}

// There are 254 tenths of a millimetre and 72 points in an inch, so 2970 units, the paper height,
// is about 841.9 points.
double UnitsToPoints(int tenths_of_mm) { return tenths_of_mm / 254.0 * 72.0; }

class PresentationSpaceTest : public ::testing::Test {
 protected:
  // Writes to out.pdf in the temporary folder. If the space can't be made, the error text becomes
  // a test failure.
  std::unique_ptr<rt::PresentationSpace> OpenPdf() {
    QString error;
    auto ps = rt::PresentationSpace::ForPdfFile(pdf_, &error);
    EXPECT_NE(ps, nullptr) << error.toStdString();
    if (ps) ps->SetFont(QFont("Arial", 12));
    return ps;
  }

  QTemporaryDir dir_;
  QString pdf_ = dir_.filePath("out.pdf");
};

TEST_F(PresentationSpaceTest, TextLandsAtItsPlaceMeasuredFromTheLowerLeftCorner) {
  auto ps = OpenPdf();
  ASSERT_TRUE(ps->StartDocument("Places"));
  EXPECT_EQ(ps->PaperSize(), QSize(2100, 2970));
  const struct {
    QString word;
    QPoint at;
  } cases[] = {{"TopLeft", {250, 2870}}, {"Middle", {1000, 1500}}, {"Bottom", {1500, 100}}};
  for (const auto& c : cases) ps->DrawText(c.at, c.word);
  ASSERT_TRUE(ps->EndDocument()) << ps->error().toStdString();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.word.toStdString());
    const WordBox box = FindWord(pdf_, c.word);
    // The test's y counts up from the bottom and pdftotext counts down from the top, so the
    // baseline is 2970 − y units from the top. The word's box must straddle it.
    const double baseline_from_top = UnitsToPoints(2970 - c.at.y());
    EXPECT_NEAR(box.x_min, UnitsToPoints(c.at.x()), 1.0);
    EXPECT_LT(box.y_min, baseline_from_top);
    EXPECT_GT(box.y_max, baseline_from_top);
  }
}

// DrawText's third argument is the room in units. The W run measures wider than 300, so it must
// end at 150 + 300 = 450, while "Fits" keeps its own narrower width.
TEST_F(PresentationSpaceTest, TextWiderThanItsRoomIsNarrowedToFit) {
  auto ps = OpenPdf();
  ASSERT_TRUE(ps->StartDocument("Narrowed"));
  const QString wide = "WWWWWWWWWWWW";
  ASSERT_GT(ps->MeasureText(wide).right, 300);
  ps->DrawText({150, 1500}, wide, 300);
  ps->DrawText({150, 1000}, "Fits", 300);
  ASSERT_TRUE(ps->EndDocument());

  const QString html = Poppler("pdftotext", {"-bbox"}, pdf_);
  const QRegularExpression word(
      R"re(xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">(\w+)<)re");
  // Maps each word's text to its left and right edges in points.
  std::map<QString, std::pair<double, double>> spans;
  for (const auto& m : word.globalMatch(html)) {
    spans[m.captured(3)] = {m.captured(1).toDouble(), m.captured(2).toDouble()};
  }
  ASSERT_EQ(spans.count(wide), 1u) << html.toStdString();
  EXPECT_NEAR(spans[wide].first, UnitsToPoints(150), 1.0);
  EXPECT_NEAR(spans[wide].second, UnitsToPoints(450), 1.5);
  EXPECT_LT(spans["Fits"].second, UnitsToPoints(450) - 10) << "a text that fits keeps its width";
}

TEST_F(PresentationSpaceTest, TextBoxIsMeasuredInTheCurrentFont) {
  auto ps = OpenPdf();
  // Arial 12 points: 4.2 mm em; the part above the baseline is about 90 % of it.
  const auto box = ps->MeasureText("Appointment");
  // Top is above the baseline and positive; bottom is below it and negative. The bounds allow
  // 35..42 units around the expected 38.
  EXPECT_GE(box.top, 35);
  EXPECT_LE(box.top, 42);
  EXPECT_LT(box.bottom, 0);
  EXPECT_GT(box.right, ps->MeasureText("Appoint").right);
  ps->SetFont(QFont("Arial", 24));
  EXPECT_NEAR(ps->MeasureText("Appointment").top, 2 * box.top, 2);
}

// Two NewPage calls after StartDocument give three pages, with the text in page order.
TEST_F(PresentationSpaceTest, NewPagesMakeAPageEach) {
  auto ps = OpenPdf();
  ASSERT_TRUE(ps->StartDocument("Pages"));
  ps->DrawText({250, 2870}, "one");
  ASSERT_TRUE(ps->NewPage());
  ps->DrawText({250, 2870}, "two");
  ASSERT_TRUE(ps->NewPage());
  ps->DrawText({250, 2870}, "three");
  ASSERT_TRUE(ps->EndDocument());
  EXPECT_EQ(PageCount(pdf_), 3);
  EXPECT_EQ(Poppler("pdftotext", {}, pdf_).simplified(), "one two three");
}

// Only a successful EndDocument replaces the target. An aborted document makes EndDocument fail,
// and one destroyed unfinished is dropped. Either way out.pdf still holds "earlier" and no other
// file remains.
TEST_F(PresentationSpaceTest, AnUnfinishedDocumentLeavesTheTargetAlone) {
  {
    QFile previous(pdf_);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("earlier");
  }
  {
    auto ps = OpenPdf();
    ASSERT_TRUE(ps->StartDocument("Given up"));
    ps->DrawText({250, 2870}, "half");
    ps->AbortDocument();
    EXPECT_FALSE(ps->EndDocument());
  }
  {
    auto ps = OpenPdf();
    ASSERT_TRUE(ps->StartDocument("Dropped"));
    ps->DrawText({250, 2870}, "half");
  }
  QFile target(pdf_);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "earlier");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"out.pdf"});
}

TEST(PrinterPresentationSpace, NoDefaultPrinterIsAClearError) {
  QTemporaryDir dir;
  // A CUPS server that is not there knows no printer.
  qputenv("CUPS_SERVER", dir.filePath("no-server.sock").toLocal8Bit());
  QString error;
  EXPECT_EQ(rt::PresentationSpace::ForPrinter(QString(), &error), nullptr);
  EXPECT_TRUE(error.contains("no default printer")) << error.toStdString();
  EXPECT_EQ(rt::PresentationSpace::ForPrinter("Nowhere", &error), nullptr);
  EXPECT_TRUE(error.contains("\"Nowhere\"")) << error.toStdString();
}

}  // namespace
