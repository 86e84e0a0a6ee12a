// Occasions: the next occurrence of a date, saving and deleting an
// occasion, and the scan that announces the occasions that are due.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/table/file_names.h"
#include "runtime/table/session.h"
#include "runtime/ui/desktop.h"
#include "runtime/ui/messages.h"

namespace {

using table::WorkArea;

// True while a scan runs, its boxes included.
bool Called = false;

constexpr char kBadDate[] = "Bad Date format Add Aborted!";

// The fields of an occasion as the scan reads them.
struct OccasionRecord {
  std::string userid;  // as stored, 8 characters
  QDate date;
  QDate chkdate;
  QString occasion;  // as stored, trailing blanks included
  int orignotify = 0;
  int nextnotify = 0;
  QString type;
  bool stop = false;
};

QDate DateField(WorkArea& area, const char* name) {
  return rt::KeyToDate(QString::fromLatin1(area.GetDate(name)));
}

std::string DateKey(const QDate& date) { return rt::DateToKey(date).toStdString(); }

OccasionRecord ReadOccasion(WorkArea& area) {
  return {area.GetText("USERID"),
          DateField(area, "DATE"),
          DateField(area, "CHKDATE"),
          tables::FromTable(area.GetText("OCCASION")),
          static_cast<int>(area.GetNumber("ORIGNOTIFY")),
          static_cast<int>(area.GetNumber("NEXTNOTIFY")),
          tables::FromTable(area.GetText("TYPE")),
          area.GetLogical("STOP")};
}

// The same month and day in `year`; 29 February is 28 February in a year
// without it.
QDate SameDayIn(int year, const QDate& date) {
  const QDate day(year, date.month(), date.day());
  return day.isValid() ? day : QDate(year, date.month(), date.day() - 1);
}

// Writes each field's stored text (dates YYYYMMDD, numbers in digits,
// logicals T or F) and commits, stopping at the first failure.
table::Status WriteFields(WorkArea& area,
                          std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  for (const auto& [name, value] : fields) {
    table::Status s = area.PutText(name, value);
    if (!s.ok()) return s;
  }
  return area.Commit();
}

void ReportFailure(QWidget* parent, const table::Status& s) {
  if (s.ok()) return;
  rt::ShowMessage(parent, QObject::tr("The occasion could not be written: %1")
                              .arg(QString::fromStdString(s.ToString())));
}

// Locks occasion `recno` and hands it to `change`, then unlocks. A refused
// lock, or a record that became a free slot in the meantime, is left alone.
template <typename Change>
void UpdateOccasion(QWidget* parent, WorkArea& area, uint32_t recno, Change change) {
  if (!area.GoTo(recno).ok() || !area.RLock()) return;
  if (DateField(area, "DATE").isValid()) ReportFailure(parent, change(area));
  area.Unlock();
}

std::string Number(int n) { return std::to_string(n); }

// Announcement texts: "TODAY!!!" or "in  5 days!!!"; numbers of one digit
// get a leading blank, numbers past 99 take the room they need.
QString Width2(int n) { return QString::number(n).rightJustified(2); }

QString When(int days) { return days > 0 ? "in " + Width2(days) + " days!!!" : "TODAY!!!"; }

struct Announcement {
  QString title;
  QString text;
};

Announcement Announce(const OccasionRecord& r, const QDate& today) {
  const QChar cr(13);
  const QString when = When(today.daysTo(r.chkdate));
  // Years are counted to the occurrence announced, which may fall in the
  // next year.
  const int years = r.chkdate.year() - r.date.year();
  const QString ordinal = CALENDAR::Appt_CDate(std::abs(years));
  if (r.type == "B") {
    return {"There is a BIRTHDAY " + when, r.occasion + cr + "will be " + Width2(years) +
                                               " years old!" + cr +
                                               "Do you wish to send a special gift?"};
  }
  if (r.type == "A") {
    return {"There is an ANNIVERSARY " + when, "This will be the " + ordinal + " anniversary of" +
                                                   cr + r.occasion + cr +
                                                   "Do you wish to send a special gift?"};
  }
  return {"There is an OCCASION " + when, "This will be the " + ordinal + " occurrence of" + cr +
                                              r.occasion + cr + "Do you wish a special gift?"};
}

// The gift shortcut of an occasion type, in the working folder.
QString GiftShortcut(const QString& type) {
  const char* name = type == "A" ? "MTOA.url" : type == "B" ? "MTOB.url" : "MTOO.url";
  const QString path = QDir::current().absoluteFilePath(name);
  return QString::fromStdString(table::ResolveFile(path.toStdString(), ".url"));
}

void OpenGiftShortcut(QWidget* parent, const QString& type) {
  const QString path = GiftShortcut(type);
  if (QFileInfo(path).isFile() && rt::Desktop::Get().OpenFile(path)) return;
  rt::ShowMessage(parent, QObject::tr("The gift shortcut %1 could not be opened.").arg(path));
}

// The occasions in index order as they stand before the scan changes any:
// a rewritten check date moves a record in that order, and the walk must
// meet every record once.
std::vector<uint32_t> RecordsInOrder(WorkArea& area) {
  std::vector<uint32_t> records;
  for (area.GoTop(); !area.Eof(); area.Skip(1)) records.push_back(area.RecNo());
  return records;
}

// What makes an occasion due in one scan.
struct ScanRules {
  QDate today;
  bool override_stop;  // the on-demand scan: full notice, declined ones too
  std::string user;    // the only user whose occasions count; "" for all
};

bool IsDue(const OccasionRecord& r, const ScanRules& rules) {
  const int lead = rules.override_stop ? r.orignotify : r.nextnotify;
  return r.date.isValid() && rules.today >= r.chkdate.addDays(-lead) &&
         (rules.override_stop || !r.stop) && (rules.user.empty() || r.userid == rules.user);
}

// An occurrence that has passed moves on to the next one, unannounced.
void RollOn(QWidget* parent, WorkArea& area, uint32_t recno, const OccasionRecord& r) {
  UpdateOccasion(parent, area, recno, [&](WorkArea& o) {
    return WriteFields(o, {{"CHKDATE", DateKey(SCHEDULE::FindChkDate(r.date))},
                           {"NEXTNOTIFY", Number(r.orignotify)},
                           {"STOP", "F"}});
  });
}

// The tone, the announcement with its gift offer, and the question whether
// to remind again tomorrow: Yes opens the notice window again tomorrow, No
// stops the reminders of this occurrence.
void AnnounceOccasion(QWidget* parent, WorkArea& area, uint32_t recno, const OccasionRecord& r,
                      const QDate& today) {
  const Announcement a = Announce(r, today);
  rt::Beep();
  rt::Messages& messages = rt::Messages::Get();
  if (messages.Ask(parent, a.title, a.text, rt::QuestionIcon::kInformation, true)) {
    OpenGiftShortcut(parent, r.type);
  }
  const bool again = messages.Ask(parent, "Continue Notification?",
                                  "Do you want to continue notification tomorrow?",
                                  rt::QuestionIcon::kQuestion, true);
  UpdateOccasion(parent, area, recno, [&](WorkArea& o) {
    if (again) {
      return WriteFields(o, {{"NEXTNOTIFY", Number(today.daysTo(r.chkdate) - 1)}, {"STOP", "F"}});
    }
    return WriteFields(
        o, {{"CHKDATE", DateKey(r.date)}, {"NEXTNOTIFY", Number(r.orignotify)}, {"STOP", "T"}});
  });
}

// Rolls on or announces occasion `recno` when it is due; true when announced.
bool ScanRecord(QWidget* parent, WorkArea& area, uint32_t recno, const ScanRules& rules) {
  if (!area.GoTo(recno).ok() || area.Eof()) return false;
  const OccasionRecord r = ReadOccasion(area);
  if (!IsDue(r, rules)) return false;
  if (r.chkdate < rules.today) {
    RollOn(parent, area, recno, r);
    return false;
  }
  AnnounceOccasion(parent, area, recno, r, rules.today);
  return true;
}

}  // namespace

QDate SCHEDULE::FindChkDate(const QDate& dDate) {
  const QDate today = rt::Today();
  if (!dDate.isValid() || dDate >= today) return dDate;
  const QDate this_year = SameDayIn(today.year(), dDate);
  return this_year >= today ? this_year : SameDayIn(today.year() + 1, dDate);
}

bool SCHEDULE::SaveOccasion(QLineEdit* oDay, bool lAppend, const OccasionControls& aSLE) {
  QWidget* dialog = oDay->window();
  const QDate date = rt::TextToDate(oDay->text());
  if (!date.isValid()) {
    rt::ShowMessage(dialog, kBadDate);
    return false;
  }
  const int days = aSLE.notify->cleanText().toInt();
  if (days < 1) {
    rt::ShowMessage(dialog, tr("Days to Notify must be a number from 1 to 30. Add Aborted!"));
    return false;
  }
  WorkArea* occasion = tables::MainSession().Select("OCCASION");
  if (!occasion) return true;
  table::Status s = lAppend             ? occasion->LockFreeSlotOrAppend(tables::kOccasionFreeSlot)
                    : occasion->RLock() ? table::Status::OK()
                                        : table::Status::Locked("OCCASION");
  if (s.ok()) {
    const char* type = aSLE.birthday->isChecked() ? "B" : aSLE.anniversary->isChecked() ? "A" : "O";
    s = WriteFields(*occasion, {{"DATE", DateKey(date)},
                                {"CHKDATE", DateKey(FindChkDate(date))},
                                {"USERID", tables::UserKey(CurrentUser)},
                                {"OCCASION", tables::ToTable(aSLE.occasion->text())},
                                {"ORIGNOTIFY", Number(days)},
                                {"NEXTNOTIFY", Number(days)},
                                {"STOP", "F"},
                                {"TYPE", type},
                                {"COMMENTS", tables::ToTable(aSLE.note->toPlainText())}});
    occasion->Unlock();
  }
  // A refused lock is silent: another copy is writing that record.
  if (!s.IsLocked()) ReportFailure(dialog, s);
  return true;
}

bool SCHEDULE::OccasionDel() {
  WorkArea* occasion = tables::MainSession().Select("OCCASION");
  if (occasion && occasion->RLock()) {
    table::Status s = tables::BlankOccasion(*occasion);
    if (s.ok()) s = occasion->Commit();
    ReportFailure(this, s);
    occasion->Unlock();
  }
  return true;
}

bool SCHEDULE::ScanOccasion(bool OverrideStop) {
  if (Called) return false;
  Called = true;
  table::Session& session = tables::MainSession();
  const std::string previous_area = session.SelectedAlias();
  bool announced = false;
  if (WorkArea* area = session.Select("OCCASION")) {
    const uint32_t noted = area->RecNo();
    const ScanRules rules{rt::Today(), OverrideStop,
                          FilterOnUserID.isEmpty() ? "" : tables::UserKey(FilterOnUserID)};
    for (uint32_t recno : RecordsInOrder(*area)) {
      announced = ScanRecord(this, *area, recno, rules) || announced;
    }
    area->GoTo(noted);
  }
  if (!previous_area.empty()) session.Select(previous_area);
  Called = false;
  return announced;
}
