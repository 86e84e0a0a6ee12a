// A private CUPS server for print tests. It runs cupsd with its own
// configuration, spool and Unix socket in a temporary folder, sets up one PDF
// printer (Debian's cups-pdf) as the default printer, and points CUPS_SERVER
// at itself, so that Qt and libcups in this process see that printer alone.
// The printer writes each job as a PDF file into the folder.
//
// cupsd and its cups-pdf backend need root. Where the server cannot start,
// failure() says why; tests fail with that text rather than skip.
//
// Create it before the first printer query of the process: libcups reads
// CUPS_SERVER once per thread. Thread safety: one thread.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

class CupsServer {
 public:
  static constexpr const char* kPrinter = "ReportPDF";

  CupsServer();
  ~CupsServer();  // stops cupsd, removes its files
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // Empty when the server runs with its default printer; else why not.
  const QString& failure() const { return failure_; }

  // Jobs the server has been given so far, finished or not.
  int JobCount() const;
  // Waits until no job is left in the queue and `count` PDF files have
  // arrived (at most a minute); the files oldest first. On a timeout the
  // list is shorter and `why` holds the state of the queue and its log.
  QStringList WaitForPdfs(int count, QString* why) const;

  // Makes the printer refuse new jobs.
  bool RejectJobs();

  // pdftotext -layout of a PDF file, and its page count from pdfinfo.
  static QString PdfText(const QString& pdf);
  static int PdfPages(const QString& pdf);

 private:
  bool Start();
  bool WriteConfiguration();
  bool WaitUntilListening();
  bool AddDefaultPrinter();
  bool RunTool(const QString& program, const QStringList& args);
  QString LogTail() const;

  QTemporaryDir dir_;
  QString instance_;        // the cups-pdf instance: names its config file
  QString backend_config_;  // /etc/cups/cups-pdf-<instance>.conf
  QProcess cupsd_;
  QString failure_;
};

}  // namespace testing_support
