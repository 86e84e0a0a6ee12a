/*
 * Starts a private cupsd for print tests in a fixed order from the constructor: check root and the
 * needed files, write the server and cups-pdf configurations, start cupsd and poll its Unix socket
 * until it accepts, then add the PDF printer with lpadmin and make it the default. The first step
 * that fails stores its reason in failure_ and ends the chain. Tests then count jobs through
 * libcups, poll the out folder for PDF files, and read those files back with pdftotext and
 * pdfinfo. The destructor stops cupsd and removes the one file written outside the temporary
 * folder.
 */
#include "tests/gui/cups_server.h"

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstring>

namespace testing_support {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kCupsReject = "/usr/sbin/cupsreject";
constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
// cups-pdf reads the configuration of instance X from this folder (fixed
// when it was built) as cups-pdf-X.conf.
constexpr const char* kBackendConfigDir = "/etc/cups";
// The PostScript cups-pdf takes is made by pdftocairo: the other renderers
// turn the text into Type 3 glyphs that pdftotext cannot read back.
constexpr const char* kRenderer = "pdftops-renderer-default=pdftocairo";

// Timeouts in milliseconds: 20 s for cupsd to start listening, 30 s for each tool, 60 s for jobs
// to finish, with polls 50 ms apart.
constexpr int kStartMs = 20000;
constexpr int kToolMs = 30000;
constexpr int kJobsMs = 60000;
constexpr int kPollMs = 50;

// False when the file cannot be opened or not every UTF-8 byte was written.
bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.toUtf8()) == text.toUtf8().size();
}

// A successful connect shows that cupsd is listening. Because the address starts zeroed and the
// copy stops one byte short, sun_path always ends in a zero, even for a path that is cut off.
bool Accepts(const QString& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socket_path);
  std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

int CountJobs(int which) {
  cups_job_t* jobs = nullptr;
  // Asks the server CUPS_SERVER names for the test printer's jobs of every user (myjobs 0); which
  // is CUPS_WHICHJOBS_ALL or _ACTIVE. Only the count is kept, and the list is freed at once.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, CupsServer::kPrinter, 0, which);
  cupsFreeJobs(count, jobs);
  return count;
}

// Standard output as far as the tool wrote it within 30 s; the exit status is not checked.
QString Output(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(kToolMs);
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

CupsServer::CupsServer() {
  // Keeps the reason Start gave and adds a general one only when it set none.
  if (!Start() && failure_.isEmpty()) failure_ = "the private CUPS server did not start";
}

CupsServer::~CupsServer() {
  // Asks cupsd to stop, and kills it if it has not ended within 10 s.
  if (cupsd_.state() != QProcess::NotRunning) {
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(10000)) {
      cupsd_.kill();
      cupsd_.waitForFinished(10000);
    }
  }
  // backend_config_ is empty unless this server wrote the file, so no other instance's
  // configuration is removed.
  if (!backend_config_.isEmpty()) QFile::remove(backend_config_);
}

bool CupsServer::Start() {
  if (::geteuid() != 0) {
    failure_ = "the private CUPS server needs root (cupsd runs the cups-pdf backend as root only)";
    return false;
  }
  for (const char* needed : {kCupsd, kLpadmin, kCupsReject, kBackend, kPpd}) {
    if (!QFileInfo::exists(needed)) {
      failure_ = QString("%1 is missing; scripts/deps.sh installs it").arg(needed);
      return false;
    }
  }
  if (!dir_.isValid()) {
    failure_ = "no temporary folder: " + dir_.errorString();
    return false;
  }
  // && stops at the first step that fails, and that step has already set failure_.
  return WriteConfiguration() && WaitUntilListening() && AddDefaultPrinter();
}

bool CupsServer::WriteConfiguration() {
  const QDir dir(dir_.path());
  // The filters run as the lp user: they must reach the folder.
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
  for (const char* sub : {"conf", "spool", "cache", "state", "log", "out", "pdf-spool"}) {
    dir.mkpath(sub);
  }
  dir.mkpath("tmp");
  ::chmod(QFile::encodeName(dir.filePath("tmp")).constData(), 01777);

  const QString socket = dir.filePath("cups.sock");
  // cupsd listens only on the socket in the temporary folder, with no web interface, browsing or
  // authentication, and allows every request.
  const QString cupsd_conf = QString(
                                 "Listen %1\n"
                                 "LogLevel warn\n"
                                 "WebInterface No\n"
                                 "Browsing No\n"
                                 "DefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                 "  </Limit>\n</Policy>\n")
                                 .arg(socket);
  // Every folder cupsd writes to lies in the temporary folder (%6, the log folder, serves three
  // logs), while ServerBin and DataDir use the installed filters and data.
  const QString files_conf =
      QString(
          "ServerRoot %1\n"
          "RequestRoot %2\n"
          "CacheDir %3\n"
          "StateDir %4\n"
          "TempDir %5\n"
          "ErrorLog %6/error_log\n"
          "AccessLog %6/access_log\n"
          "PageLog %6/page_log\n"
          "ServerBin /usr/lib/cups\n"
          "DataDir /usr/share/cups\n")
          .arg(dir.filePath("conf"), dir.filePath("spool"), dir.filePath("cache"),
               dir.filePath("state"), dir.filePath("tmp"), dir.filePath("log"));
  // The temporary folder's unique name makes the instance, and so its configuration file in
  // /etc/cups, differ between servers.
  instance_ = "schedule-test-" + QFileInfo(dir_.path()).fileName();
  backend_config_ = QString("%1/cups-pdf-%2.conf").arg(kBackendConfigDir, instance_);
  const QString backend_conf =
      QString(
          "Out %1\n"
          "Spool %2\n"
          "Log %3\n"
          "AnonDirName %1\n"
          "Label 0\n")
          .arg(dir.filePath("out"), dir.filePath("pdf-spool"), dir.filePath("log"));
  if (!WriteText(dir.filePath("conf/cupsd.conf"), cupsd_conf) ||
      !WriteText(dir.filePath("conf/cups-files.conf"), files_conf)) {
    failure_ = "cannot write the server configuration in " + dir_.path();
    return false;
  }
  // Clearing backend_config_ stops the destructor from removing a file this server did not write.
  if (!WriteText(backend_config_, backend_conf)) {
    backend_config_.clear();
    failure_ = QString("cannot write the cups-pdf configuration in %1").arg(kBackendConfigDir);
    return false;
  }
  qputenv("CUPS_SERVER", QFile::encodeName(socket));
  cupsSetServer(nullptr);  // forget a server an earlier test of this process used
  // These would override the server's default printer.
  qunsetenv("PRINTER");
  qunsetenv("LPDEST");
  return true;
}

bool CupsServer::WaitUntilListening() {
  const QDir dir(dir_.path());
  // Both streams go to one file, which LogTail reads first.
  cupsd_.setStandardOutputFile(dir.filePath("log/cupsd.out"));
  cupsd_.setStandardErrorFile(dir.filePath("log/cupsd.out"));
  // -f keeps cupsd in the foreground so that QProcess tracks it; -c and -s name the two files
  // written before.
  cupsd_.start(kCupsd, {"-f", "-c", dir.filePath("conf/cupsd.conf"), "-s",
                        dir.filePath("conf/cups-files.conf")});
  if (!cupsd_.waitForStarted(kStartMs)) {
    failure_ = "cupsd could not be started: " + cupsd_.errorString();
    return false;
  }
  // waitForStarted only shows that the process runs. Polling the socket shows when cupsd listens,
  // and if cupsd exits first the wait ends at once with the log's tail.
  const QDeadlineTimer deadline(kStartMs);
  while (!deadline.hasExpired()) {
    if (Accepts(dir.filePath("cups.sock"))) return true;
    if (cupsd_.state() == QProcess::NotRunning) {
      failure_ = "cupsd stopped at once: " + LogTail();
      return false;
    }
    QThread::msleep(kPollMs);
  }
  failure_ = "cupsd did not listen within 20 s: " + LogTail();
  return false;
}

bool CupsServer::AddDefaultPrinter() {
  // -p adds the printer with this instance's cups-pdf URI and the PPD, -E enables it and accepts
  // jobs, -o sets the renderer; then -d makes it the default.
  return RunTool(kLpadmin, {"-p", kPrinter, "-v", "cups-pdf:/" + instance_, "-P", kPpd, "-E", "-o",
                            kRenderer}) &&
         RunTool(kLpadmin, {"-d", kPrinter});
}

bool CupsServer::RunTool(const QString& program, const QStringList& args) {
  QProcess tool;
  tool.start(program, args);
  // A tool succeeds only if it finishes within 30 s, exits normally and returns 0; otherwise
  // failure_ holds the command line and its standard error.
  if (tool.waitForFinished(kToolMs) && tool.exitStatus() == QProcess::NormalExit &&
      tool.exitCode() == 0) {
    return true;
  }
  failure_ = QString("%1 %2 failed: %3")
                 .arg(program, args.join(' '), QString::fromUtf8(tool.readAllStandardError()));
  return false;
}

QString CupsServer::LogTail() const {
  QString tail;
  for (const char* name : {"log/cupsd.out", "log/error_log"}) {
    QFile file(QDir(dir_.path()).filePath(name));
    // The last 2000 bytes of each log, cupsd's own output first; a file that is missing adds
    // nothing.
    if (file.open(QIODevice::ReadOnly)) tail += QString::fromUtf8(file.readAll().right(2000));
  }
  return tail;
}

int CupsServer::JobCount() const { return CountJobs(CUPS_WHICHJOBS_ALL); }

QStringList CupsServer::WaitForPdfs(int count, QString* why) const {
  const QDir out(QDir(dir_.path()).filePath("out"));
  const QDeadlineTimer deadline(kJobsMs);
  QStringList pdfs;
  int active = 0;
  // Each pass recounts active jobs and lists the PDF files again, oldest first. Success needs an
  // empty queue and at least count files. An empty queue with at least count jobs given but fewer
  // files (say 2 jobs and 1 file) will not improve, so the loop stops early. The do-while runs one
  // pass even if the deadline has already expired.
  do {
    active = CountJobs(CUPS_WHICHJOBS_ACTIVE);
    pdfs.clear();
    for (const QFileInfo& file :
         out.entryInfoList({"*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed)) {
      pdfs << file.filePath();
    }
    if (active == 0 && pdfs.size() >= count) return pdfs;
    if (active == 0 && JobCount() >= count) break;  // the jobs ended without their files
    QThread::msleep(kPollMs);
  } while (!deadline.hasExpired());
  *why = QString("%1 of %2 PDF file(s) arrived, %3 job(s) still queued; server log: %4")
             .arg(pdfs.size())
             .arg(count)
             .arg(active)
             .arg(LogTail());
  // On failure the list that arrived so far is returned, possibly empty, with why filled in.
  return pdfs;
}

bool CupsServer::RejectJobs() { return RunTool(kCupsReject, {kPrinter}); }

QString CupsServer::PdfText(const QString& pdf) {
  return Output("pdftotext", {"-layout", pdf, "-"});
}

int CupsServer::PdfPages(const QString& pdf) {
  static const QRegularExpression pages(R"(Pages:\s+(\d+))");
  // If pdfinfo prints no "Pages:" line, the capture is empty and toInt gives 0.
  return pages.match(Output("pdfinfo", {pdf})).captured(1).toInt();
}

}  // namespace testing_support
