/*
 * Implements the presentation space by painting through a QPrinter into a PDF inside a private
 * temporary folder. Deliver then either submits that PDF to a CUPS queue or renames it onto the
 * target path. ForPrinter or ForPdfFile builds the Impl and runs Prepare. Callers then use
 * SetFont, StartDocument, DrawText and NewPage, and finish with EndDocument or AbortDocument.
 * Positions arrive in tenths of a millimetre with y upward and are turned into device dots with y
 * downward.
 */
#include "runtime/print.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <cmath>

namespace rt {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("rt::PresentationSpace", text); }

// Hands the finished file to the CUPS queue of `printer_name` (an instance
// name "queue/instance" prints on its queue). Empty on success, else why not.
QString SubmitToPrinter(const QString& printer_name, const QString& file, const QString& title,
                        const QPageSize& page_size) {
  // Only the text before the first slash names the queue, so "office/duplex" prints on "office"; a
  // name without a slash is used whole.
  const QByteArray queue = printer_name.section(u'/', 0, 0).toLocal8Bit();
  const QByteArray media = page_size.key().toLocal8Bit();
  // One CUPS option carries the page size key as media; const_cast is needed because cups_option_t
  // holds non-const char pointers.
  cups_option_t option{const_cast<char*>("media"), const_cast<char*>(media.constData())};
  const int job = cupsPrintFile(queue.constData(), QFile::encodeName(file).constData(),
                                title.toLocal8Bit().constData(), 1, &option);
  // cupsPrintFile returns a job id above zero on success and 0 on failure.
  if (job > 0) return QString();
  return QString::fromLocal8Bit(cupsLastErrorString());
}

}  // namespace

struct PresentationSpace::Impl {
  QString printer_name;  // empty: the document goes to `pdf_path`
  QString pdf_path;
  // QTemporaryDir deletes its folder with everything in it when Impl is destroyed.
  QTemporaryDir work_dir;
  QString work_file;
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  QFont font;
  QString title;
  QString error;

  bool Prepare(const QPageLayout& layout) {
    if (!work_dir.isValid()) {
      error =
          Tr("No private folder for the print job could be made: %1").arg(work_dir.errorString());
      return false;
    }
    work_file = work_dir.filePath(QStringLiteral("job.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work_file);
    printer.setPageLayout(layout);
    // Full-page mode puts the painter origin at the paper corner rather than the printable area,
    // which the y flip in DrawText relies on.
    printer.setFullPage(true);
    return true;
  }

  // 254 tenths of a millimetre make an inch, so at 1200 dpi one unit is about 4.72 dots.
  double DotsPerUnit() const { return printer.resolution() / 254.0; }
  double PaperHeightDots() const {
    return printer.pageLayout().fullRectPixels(printer.resolution()).height();
  }

  bool Deliver() {
    if (!printer_name.isEmpty()) {
      const QString refusal =
          SubmitToPrinter(printer_name, work_file, title, printer.pageLayout().pageSize());
      if (refusal.isEmpty()) return true;
      error = Tr("The printer \"%1\" did not accept the document: %2").arg(printer_name, refusal);
      return false;
    }
    // QFile::rename does not overwrite, so an existing target is removed first.
    if (QFile::exists(pdf_path) && !QFile::remove(pdf_path)) {
      error = Tr("The file \"%1\" could not be replaced.").arg(pdf_path);
      return false;
    }
    if (QFile::rename(work_file, pdf_path)) return true;
    error = Tr("The file \"%1\" could not be written.").arg(pdf_path);
    return false;
  }
};

PresentationSpace::PresentationSpace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// An unfinished document is ended and its private file deleted, so it is never delivered.
PresentationSpace::~PresentationSpace() { AbortDocument(); }

std::unique_ptr<PresentationSpace> PresentationSpace::ForPrinter(const QString& printer_name,
                                                                 QString* error) {
  // isNull covers both a missing default printer and an unknown name.
  const QPrinterInfo info = printer_name.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                   : QPrinterInfo::printerInfo(printer_name);
  if (info.isNull()) {
    *error = printer_name.isEmpty()
                 ? Tr("There is no default printer. Set up a printer as the default printer, "
                      "then print again.")
                 : Tr("The printer \"%1\" is not available.").arg(printer_name);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->printer_name = info.printerName();
  // This printer object is built only to read the chosen printer's default page layout.
  const QPrinter device(info, QPrinter::HighResolution);
  if (!impl->Prepare(device.pageLayout())) {
    *error = impl->error;
    return nullptr;
  }
  return std::unique_ptr<PresentationSpace>(new PresentationSpace(std::move(impl)));
}

std::unique_ptr<PresentationSpace> PresentationSpace::ForPdfFile(const QString& path,
                                                                 QString* error) {
  auto impl = std::make_unique<Impl>();
  impl->pdf_path = path;
  // A4 portrait with zero margins, so PaperSize reports the whole sheet.
  const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
  if (!impl->Prepare(a4)) {
    *error = impl->error;
    return nullptr;
  }
  return std::unique_ptr<PresentationSpace>(new PresentationSpace(std::move(impl)));
}

const QString& PresentationSpace::printer_name() const { return impl_->printer_name; }

QSize PresentationSpace::PaperSize() const {
  const QSizeF mm = impl_->printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
  // Millimetres times ten: A4's 210 × 297 mm gives 2100 × 2970.
  return QSize(qRound(mm.width() * 10), qRound(mm.height() * 10));
}

void PresentationSpace::SetFont(const QFont& font) {
  impl_->font = font;
  if (impl_->painter.isActive()) impl_->painter.setFont(font);
}

PresentationSpace::TextBox PresentationSpace::MeasureText(const QString& text) const {
  // Metrics are measured against the printer, so they come in its dots and are divided back into
  // units. left stays 0 and bottom is negated to lie below the baseline.
  const QFontMetricsF metrics(impl_->font, &impl_->printer);
  const double per_unit = impl_->DotsPerUnit();
  TextBox box;
  box.right = qRound(metrics.horizontalAdvance(text) / per_unit);
  box.top = qRound(metrics.ascent() / per_unit);
  box.bottom = -qRound(metrics.descent() / per_unit);
  return box;
}

bool PresentationSpace::StartDocument(const QString& title) {
  impl_->title = title;
  impl_->printer.setDocName(title);
  if (!impl_->painter.begin(&impl_->printer)) {
    impl_->error = Tr("The print job could not be started.");
    return false;
  }
  impl_->painter.setFont(impl_->font);
  return true;
}

void PresentationSpace::DrawText(QPoint at, const QString& text, int max_width) {
  const double per_unit = impl_->DotsPerUnit();
  // y is flipped against the paper height: at.y() of 0 is the bottom edge, and 100 units up lands
  // 10 mm above it.
  const QPointF device(at.x() * per_unit, impl_->PaperHeightDots() - at.y() * per_unit);
  const int width = MeasureText(text).right;
  // A max_width of zero or less means no limit.
  if (max_width <= 0 || width <= max_width) {
    impl_->painter.drawText(device, text);
    return;
  }
  impl_->painter.save();
  impl_->painter.translate(device);
  // Only the width is scaled: a 300-unit text with max_width 200 is drawn at two thirds of its
  // width and full height. save/restore keep the transform off later drawing.
  impl_->painter.scale(double(max_width) / width, 1.0);
  impl_->painter.drawText(QPointF(0, 0), text);
  impl_->painter.restore();
}

bool PresentationSpace::NewPage() {
  if (impl_->printer.newPage()) return true;
  impl_->error = Tr("A new page could not be started.");
  return false;
}

bool PresentationSpace::EndDocument() {
  // Without StartDocument there is nothing to deliver, so no file or job is produced.
  if (!impl_->painter.isActive()) {
    impl_->error = Tr("The print job was not started.");
    return false;
  }
  impl_->painter.end();
  // The printer state is read after end() because write errors to the PDF surface only there.
  if (impl_->printer.printerState() == QPrinter::Error) {
    impl_->error = Tr("The print job could not be finished.");
    return false;
  }
  return impl_->Deliver();
}

void PresentationSpace::AbortDocument() {
  if (impl_->painter.isActive()) impl_->painter.end();
  // After a PDF delivery the file has been renamed away, so this removal finds nothing.
  QFile::remove(impl_->work_file);
}

const QString& PresentationSpace::error() const { return impl_->error; }

}  // namespace rt
