// Printing: a presentation space on a printer, addressed in tenths of a
// millimetre from the lower-left corner of the paper with y growing upward.
//
// The pages are drawn into a private PDF file and handed over whole by
// EndDocument, to the printer (through CUPS) or to a file. A document that
// fails or is given up half way therefore never reaches the printer, and the
// private file is removed on every path.
//
// Thread safety: event-loop thread only (fonts and painters are not
// thread-safe).
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

namespace rt {

class PresentationSpace {
 public:
  // The box a text takes in the current font, relative to the point its
  // baseline starts at, in tenths of a millimetre: `top` above the baseline,
  // `bottom` below it (negative), `right` its advance.
  struct TextBox {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
  };

  // A presentation space on the printer called `printer_name`, or on the
  // default printer when the name is empty, with the printer's paper. Null,
  // with *error saying why, when there is no such printer.
  static std::unique_ptr<PresentationSpace> ForPrinter(const QString& printer_name, QString* error);
  // A presentation space on A4 paper whose document goes to the PDF file
  // `path` (replaced only when the document is complete).
  static std::unique_ptr<PresentationSpace> ForPdfFile(const QString& path, QString* error);

  ~PresentationSpace();  // discards an unfinished document
  PresentationSpace(const PresentationSpace&) = delete;
  PresentationSpace& operator=(const PresentationSpace&) = delete;

  const QString& printer_name() const;  // empty for a PDF file
  QSize PaperSize() const;              // tenths of a millimetre

  void SetFont(const QFont& font);
  TextBox MeasureText(const QString& text) const;

  // Starts the document on its first page. False, with error(), when the
  // private file cannot be written.
  bool StartDocument(const QString& title);
  // Draws `text` with its baseline starting at `at`. When `max_width` is
  // given and the text is wider, it is narrowed to fit that width.
  void DrawText(QPoint at, const QString& text, int max_width = 0);
  bool NewPage();
  // Finishes the document and hands it over. False, with error(), when the
  // printer or the file refused it; nothing is printed then.
  bool EndDocument();
  // Gives up the document; nothing reaches the printer or the file.
  void AbortDocument();

  const QString& error() const;

 private:
  struct Impl;
  explicit PresentationSpace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
