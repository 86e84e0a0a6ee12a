// The appointment report on the default printer.
#include "gui/schedule/report.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <array>

#include "gui/schedule/picsle.h"
#include "gui/schedule/publics.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/ui/entry_field.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"
#include "runtime/ui/palette.h"

namespace {

constexpr int kTitleX = 250;
// Left edges of the USER, DATE, START, END and REASON columns. They use the same units as the
// margins, where 100 is 1 cm.
constexpr std::array<int, 5> kColumnX = {150, 300, 500, 700, 850};
constexpr int kNoteX = 300;
// Descriptions are cut to 45 characters, and notes are wrapped at 50.
constexpr int kBriefLength = 45;
constexpr int kNoteWidth = 50;
// The top line sits 1 cm below the top edge; no line goes lower than 1 cm
// above the bottom edge.
constexpr int kTopMargin = 100;
constexpr int kBottomMargin = 100;
constexpr int kRightMargin = 100;
constexpr int kColumnGap = 20;
// The order WriteReport seeks with a date key, so records arrive by date.
constexpr int kApptDateOrder = 2;

QString Tr(const char* text) { return QCoreApplication::translate("PrintReport", text); }

// Arial 12 points; where Arial is missing, its metric twin Liberation Sans.
QFont ReportFont() {
  QFont::insertSubstitution("Arial", "Liberation Sans");  // added once, however often asked
  return QFont("Arial", 12);
}

// Twice the part of a text line above its baseline in the current font.
int LineStep(const rt::PresentationSpace& oPS) {
  return 2 * oPS.MeasureText("Appointment Report").top;
}

// Each column's text is narrowed where it would run into the next column
// (a long user ID) or off the paper (a wide description).
void PrintColumns(rt::PresentationSpace& oPS, int nY, const std::array<QString, 5>& texts) {
  // Example: USER at 150 may use 300 - 20 - 150 = 130 units. The last column runs to the paper
  // width less the right margin and the gap.
  for (size_t i = 0; i < texts.size(); ++i) {
    const int next =
        i + 1 < kColumnX.size() ? kColumnX[i + 1] : oPS.PaperSize().width() - kRightMargin;
    oPS.DrawText({kColumnX[i], nY}, texts[i], next - kColumnGap - kColumnX[i]);
  }
}

// Keeps the selected work area and APPT's order and record, and puts them
// back when the report is done, whichever way it ends.
class KeptPosition {
 public:
  // Constructed before PrintReport selects APPT and changes its order, so the destructor restores
  // the caller's state.
  KeptPosition(table::Session& session, table::WorkArea& appt)
      : session_(session),
        appt_(appt),
        alias_(session.SelectedAlias()),
        order_(appt.Order()),
        recno_(appt.RecNo()) {}
  ~KeptPosition() {
    appt_.GoTo(recno_);
    appt_.SetOrder(order_);
    if (!alias_.empty()) session_.Select(alias_);
  }

 private:
  table::Session& session_;
  table::WorkArea& appt_;
  std::string alias_;
  int order_;
  uint32_t recno_;
};

// One print job of the report: the page header on every page, and a page
// break whenever the next line would go below the bottom margin.
class ReportJob {
 public:
  // The y axis points up: the first line is the paper height less the top margin, and NextLine
  // lowers nY_ one step at a time. nYb_ is declared before nY_, which is initialised from it. The
  // first header is drawn at once, so the document must already be started.
  ReportJob(rt::PresentationSpace& oPS, const QDate& dStart, const QDate& dEnd)
      : oPS_(oPS),
        dStart_(dStart),
        dEnd_(dEnd),
        nStep_(LineStep(oPS)),
        nYb_(oPS.PaperSize().height() - kTopMargin),
        nY_(nYb_) {
    Appt_Headd(nPage_, dStart_, dEnd_, nY_, oPS_);
  }

  bool PrintAppointment(const std::array<QString, 5>& columns) {
    if (!NextLine()) return false;
    PrintColumns(oPS_, nY_, columns);
    return true;
  }

  bool PrintNote(const QString& line) {
    if (!NextLine()) return false;
    oPS_.DrawText({kNoteX, nY_}, line);
    return true;
  }

 private:
  // Example: with nY_ at 150 and a step of 60, the next line would be at 90, below the 100 margin.
  // So a new page and its header come first.
  bool NextLine() {
    if (nY_ - nStep_ < kBottomMargin) {
      // A failed NewPage is passed up and ends the report.
      if (!oPS_.NewPage()) return false;
      nY_ = nYb_;
      Appt_Headd(nPage_, dStart_, dEnd_, nY_, oPS_);
    }
    nY_ -= nStep_;
    return true;
  }

  rt::PresentationSpace& oPS_;
  const QDate dStart_;
  const QDate dEnd_;
  const int nStep_;
  const int nYb_;
  int nY_;
  int nPage_ = 1;
};

QString Field(table::WorkArea& appt, std::string_view name) {
  return tables::FromTable(appt.GetTrimmed(name));
}

// The date checks of "Print", in their order; empty when the range is good.
QString DateRangeRefusal(const QDate& dStart, const QDate& dEnd) {
  if (!dStart.isValid()) return "Bad Start date format!  Add Aborted!";
  if (!dEnd.isValid()) return "Bad End date format!  Add Aborted!";
  if (dEnd < dStart) return "End date is earlier than Start Date!  Add Aborted!";
  return QString();
}

QString NotPrinted(const QString& why) { return Tr("The report was not printed. %1").arg(why); }

}  // namespace

// Each paragraph is cut at the last space within nWidth + 1 characters, so a word ending exactly
// at the width still fits. Example with width 10: "hello wonderful world" gives hello, wonderful,
// world. A word with no space in reach is cut hard at nWidth. Inner empty paragraphs stay as empty
// lines, trailing empty lines are dropped, and a blank note gives none.
QStringList NoteLines(const QString& cNote, int nWidth) {
  static const QRegularExpression kLineBreak("\r\n|\n|\r");
  QStringList lines;
  if (cNote.trimmed().isEmpty()) return lines;
  for (QString rest : cNote.split(kLineBreak)) {
    do {
      int cut = rest.size() <= nWidth ? rest.size() : rest.left(nWidth + 1).lastIndexOf(' ');
      if (cut <= 0) cut = qMin<int>(nWidth, rest.size());
      QString line = rest.left(cut);
      rest = rest.mid(cut);
      while (rest.startsWith(' ')) rest.remove(0, 1);
      while (line.endsWith(' ')) line.chop(1);
      lines << line;
    } while (!rest.isEmpty());
  }
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString WriteReport(table::WorkArea& appt, rt::PresentationSpace& oPS, const QDate& dStart,
                    const QDate& dEnd, bool lNotes, const QString& cOnlyUser) {
  ReportJob job(oPS, dStart, dEnd);
  // The soft seek lands on the first record at or after dStart. A failing seek or skip ends the
  // loop, and its status text is returned.
  table::Status s = appt.Seek(rt::DateToKey(dStart).toStdString(), /*soft=*/true);
  for (; s.ok() && !appt.Eof(); s = appt.Skip(1)) {
    const QDate date = rt::KeyToDate(QString::fromStdString(appt.GetDate("DATE")));
    // Date order lets the first record after dEnd end the report.
    if (date > dEnd) break;
    const QString user = Field(appt, "USERID");
    // A null cOnlyUser means every user.
    if (!cOnlyUser.isNull() && user != cOnlyUser) continue;
    const QString time = Field(appt, "TIME");
    const QString brief = Field(appt, "BRIEF");
    // Records with neither a start time nor a description are left out.
    if (time.isEmpty() && brief.isEmpty()) continue;
    bool printed = job.PrintAppointment(
        {user, rt::DateToText(date), time, Field(appt, "ENDTIME"), brief.left(kBriefLength)});
    const QStringList notes =
        lNotes ? NoteLines(Field(appt, "COMMENTS"), kNoteWidth) : QStringList();
    // Once a line fails, later notes are not drawn, and the printer's error text is returned.
    for (const QString& line : notes) printed = printed && job.PrintNote(line);
    if (!printed) return oPS.error();
  }
  return s.ok() ? QString() : QString::fromStdString(s.ToString());
}

// nPage is the number printed on this page and is then advanced for the next one. nY comes back
// one step lower, at the column heading line.
void Appt_Headd(int& nPage, const QDate& dStart, const QDate& dEnd, int& nY,
                rt::PresentationSpace& oPS) {
  const QString title = "Appointment Report From   " + rt::DateToText(dStart) + " To " +
                        rt::DateToText(dEnd) + "              Printed " +
                        rt::DateToText(rt::Today()) + "               Page " +
                        QString::number(nPage).rightJustified(3);
  oPS.DrawText({kTitleX, nY}, title);
  ++nPage;
  nY -= LineStep(oPS);
  PrintColumns(oPS, nY, {"USER", "DATE", "START", "END", "REASON"});
}

std::unique_ptr<rt::PresentationSpace> PrinterPS(const QString& cPrinterObjectName,
                                                 QString* error) {
  return rt::PresentationSpace::ForPrinter(cPrinterObjectName, error);
}

void DestroyDevice(std::unique_ptr<rt::PresentationSpace>& oPS) { oPS.reset(); }

void PrintReport(SCHEDULE& oSchedule, const QDate& dStart, const QDate& dEnd, bool lNotes,
                 QWidget* oDlg) {
  // Bad dates are refused before the table or the printer is touched.
  const QString refusal = DateRangeRefusal(dStart, dEnd);
  if (!refusal.isEmpty()) {
    rt::ShowMessage(oDlg, refusal);
    return;
  }
  table::Session& session = tables::MainSession();
  table::WorkArea* appt = session.Area("APPT");
  if (!appt) {
    rt::ShowMessage(oDlg, NotPrinted(Tr("The appointment table is not open.")));
    return;
  }
  // From here on, every return restores the caller's area, order and record through this object's
  // destructor.
  const KeptPosition kept(session, *appt);
  session.Select("APPT");
  appt->SetOrder(kApptDateOrder);

  QString error;
  // An empty printer name is passed, and the report goes to the default printer.
  std::unique_ptr<rt::PresentationSpace> oPS = PrinterPS(QString(), &error);
  if (!oPS) {
    rt::ShowMessage(oDlg, NotPrinted(error));
    return;
  }
  oPS->SetFont(ReportFont());
  if (!oPS->StartDocument("Appointment Report")) {
    rt::ShowMessage(oDlg, NotPrinted(oPS->error()));
    return;
  }
  // With a user filter set on the schedule, only the current user's appointments are printed.
  const QString only_user =
      oSchedule.FilterOnUserID.trimmed().isEmpty() ? QString() : oSchedule.CurrentUser.trimmed();
  const QString failure = WriteReport(*appt, *oPS, dStart, dEnd, lNotes, only_user);
  if (!failure.isEmpty()) {
    // oPS is a unique_ptr, so the other early returns also release the device when they leave the
    // scope.
    DestroyDevice(oPS);
    rt::ShowMessage(oDlg, NotPrinted(failure));
    return;
  }
  if (!oPS->EndDocument()) {
    rt::ShowMessage(oDlg, NotPrinted(oPS->error()));
    return;
  }
  DestroyDevice(oPS);
  // The dialog closes only after a printed report. WA_DeleteOnClose then deletes it, and the
  // destroyed handler reactivates the schedule window.
  oDlg->close();
}

namespace {

QLineEdit* AddDateField(QWidget* oDlg, const char* name, QPoint pos, const QDate& date) {
  auto* field = new QLineEdit(rt::DateToText(date), oDlg);
  field->setObjectName(name);
  // Eight characters, the nn/nn/nn shape CalDate keeps, typed in overwrite mode.
  field->setMaxLength(8);
  rt::SetGeometry(field, pos, {60, 20});
  rt::BindKeyHandler(field, CalDate, rt::TypingMode::kOverwrite);
  return field;
}

void AddLabel(QWidget* oDlg, const char* text, QPoint pos) {
  auto* label = new QLabel(text, oDlg);
  rt::SetGeometry(label, pos, label->sizeHint());
}

// The main window's picture behind the dialog, with the text in nHue.
void ShowPicture(QWidget* oDlg, int picture) {
  QPalette colours = oDlg->palette();
  // The picture is the resource named by its number, such as :/bitmaps/1000.png.
  colours.setBrush(QPalette::Window, QBrush(QPixmap(QString(":/bitmaps/%1.png").arg(picture))));
  colours.setColor(QPalette::WindowText, rt::PaletteColor(Public().nHue));
  oDlg->setPalette(colours);
  oDlg->setAutoFillBackground(true);
}

}  // namespace

void SCHEDULE::ReportQuery() {
  auto* oDlg =
      new QWidget(this, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  oDlg->setAttribute(Qt::WA_DeleteOnClose);
  oDlg->setObjectName("ReportQuery");
  oDlg->setWindowTitle("Appointment Report");
  rt::SetGeometry(oDlg, {100, 190}, {250, 175});
  oDlg->setFixedSize(250, 175);
  if (BackGroundBitMap) ShowPicture(oDlg, *BackGroundBitMap);

  AddLabel(oDlg, "Start Date", {20, 120});
  QLineEdit* start = AddDateField(oDlg, "StartDate", {100, 120}, rt::Today());
  AddLabel(oDlg, "End Date", {20, 90});
  QLineEdit* end = AddDateField(oDlg, "EndDate", {100, 90}, rt::Today().addDays(7));
  auto* memo = new QCheckBox("Print Memo", oDlg);
  memo->setObjectName("PrintMemo");
  // Click focus only keeps the box out of the Tab chain, so the Tab that Enter or Down posts from
  // a date field skips it.
  memo->setFocusPolicy(Qt::ClickFocus);
  rt::SetGeometry(memo, {60, 60}, memo->sizeHint());
  auto* print = new QPushButton("Print", oDlg);
  print->setObjectName("Print");
  rt::SetGeometry(print, {150, 5}, {50, 25});

  // The field texts are converted as they stand, and PrintReport refuses an invalid date with its
  // own message.
  connect(print, &QPushButton::clicked, oDlg, [this, oDlg, start, end, memo] {
    PrintReport(*this, rt::TextToDate(start->text()), rt::TextToDate(end->text()),
                memo->isChecked(), oDlg);
  });
  connect(oDlg, &QObject::destroyed, this, [this] { activateWindow(); });
  oDlg->show();
}
