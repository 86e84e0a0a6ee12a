// The appointment report: the "Appointment Report" dialog that the main
// window's ReportQuery opens, and the printing of the appointments of a date
// range on the default printer, in date, user and time order, with a header
// on every page and, on request, the notes under each appointment.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

#include "runtime/print.h"

class QWidget;
class SCHEDULE;
namespace table {
class WorkArea;
}

// Prints the appointments from dStart to dEnd (both included) of the
// appointment table, with their notes when lNotes; with the calendar's user
// filter on, only those of oSchedule's CurrentUser. Bad dates, a missing or
// refusing printer and a table read error are shown in a message; nothing
// is printed then and oDlg stays open. When the report is printed, oDlg is
// closed. The selected work area, APPT's order and record are kept.
void PrintReport(SCHEDULE& oSchedule, const QDate& dStart, const QDate& dEnd, bool lNotes,
                 QWidget* oDlg);

// The pages of the report on oPS, whose document is started in the print
// font: the appointments of `appt` (in its date order) from dStart to dEnd,
// with their notes when lNotes, of the user cOnlyUser alone unless it is
// null. Free slots (no date) sort before every real date and are never met.
// Empty when done, else what went wrong.
QString WriteReport(table::WorkArea& appt, rt::PresentationSpace& oPS, const QDate& dStart,
                    const QDate& dEnd, bool lNotes, const QString& cOnlyUser);

// The page header at nY: the title line with the range, today's date and
// page nPage, then the column heads one line step lower, where nY is left.
// nPage grows by one.
void Appt_Headd(int& nPage, const QDate& dStart, const QDate& dEnd, int& nY,
                rt::PresentationSpace& oPS);

// A presentation space on the printer cPrinterObjectName (the default
// printer when empty) with its paper, in tenths of a millimetre. Null with
// *error saying why when there is no such printer.
std::unique_ptr<rt::PresentationSpace> PrinterPS(const QString& cPrinterObjectName, QString* error);

// Releases the printer: an unfinished document is given up (nothing of it
// is printed) and the device is destroyed.
void DestroyDevice(std::unique_ptr<rt::PresentationSpace>& oPS);

// A note as printed: wrapped at nWidth characters at blanks (a word longer
// than a line is cut), line breaks kept, trailing blanks of each line
// removed. A note of blanks only has no lines.
QStringList NoteLines(const QString& cNote, int nWidth);
