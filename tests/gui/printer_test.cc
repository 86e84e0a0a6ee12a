// The presentation space on a real printer: the private CUPS server's PDF
// printer, found as the default printer, gets the document whole, and a
// printer that refuses it is reported with nothing printed.
#include <gtest/gtest.h>

#include "runtime/print.h"
#include "tests/gui/cups_server.h"

namespace {

using testing_support::CupsServer;

class DefaultPrinterTest : public ::testing::Test {
 protected:
  // Each test stops here when the private CUPS server reported a failure while starting, and
  // prints that failure text, so no test runs against a half-started server.
  void SetUp() override { ASSERT_TRUE(cups_.failure().isEmpty()) << cups_.failure().toStdString(); }

  // An empty printer name asks ForPrinter for the default printer. The helper then writes one line
  // on each of two pages and leaves the document open, so each test chooses how it ends:
  // EndDocument, a refusal, or dropping it. When no printer is found it returns nullptr after the
  // error text is recorded as a failure.
  std::unique_ptr<rt::PresentationSpace> StartOnDefaultPrinter() {
    QString error;
    auto ps = rt::PresentationSpace::ForPrinter(QString(), &error);
    EXPECT_NE(ps, nullptr) << error.toStdString();
    if (!ps) return ps;
    ps->SetFont(QFont("Arial", 12));
    EXPECT_TRUE(ps->StartDocument("Printer test"));
    ps->DrawText({250, 2870}, "First page line");
    EXPECT_TRUE(ps->NewPage());
    ps->DrawText({250, 2870}, "Second page line");
    return ps;
  }

  CupsServer cups_;
};

TEST_F(DefaultPrinterTest, TheDocumentReachesTheDefaultPrinterWhole) {
  auto ps = StartOnDefaultPrinter();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->printer_name(), CupsServer::kPrinter);
  ASSERT_TRUE(ps->EndDocument()) << ps->error().toStdString();

  QString why;
  const QStringList pdfs = cups_.WaitForPdfs(1, &why);
  ASSERT_EQ(pdfs.size(), 1) << why.toStdString();
  EXPECT_EQ(CupsServer::PdfPages(pdfs[0]), 2);
  const QString text = CupsServer::PdfText(pdfs[0]);
  // This order check alone would pass if only the second line were found (-1 is less than any
  // position), so the next check requires the first line to be present.
  EXPECT_LT(text.indexOf("First page line"), text.indexOf("Second page line"));
  EXPECT_GE(text.indexOf("First page line"), 0);
}

TEST_F(DefaultPrinterTest, ARefusingPrinterIsReportedAndPrintsNothing) {
  ASSERT_TRUE(cups_.RejectJobs()) << cups_.failure().toStdString();
  auto ps = StartOnDefaultPrinter();
  ASSERT_NE(ps, nullptr);
  // Jobs were refused before the document started, so the refusal only shows when EndDocument
  // hands the document over.
  EXPECT_FALSE(ps->EndDocument());
  EXPECT_TRUE(ps->error().startsWith(
      QString("The printer \"%1\" did not accept the document: ").arg(CupsServer::kPrinter)))
      << ps->error().toStdString();
  EXPECT_EQ(cups_.JobCount(), 0);
}

TEST_F(DefaultPrinterTest, AGivenUpDocumentNeverReachesThePrinter) {
  auto ps = StartOnDefaultPrinter();
  ASSERT_NE(ps, nullptr);
  // The document is destroyed without EndDocument, and the server must then hold no job.
  ps.reset();
  EXPECT_EQ(cups_.JobCount(), 0);
}

}  // namespace
