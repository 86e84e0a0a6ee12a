// The day window of a clicked day cell: the browse of the day's
// appointments, its navigation, the note window and the delete.
#include <QLabel>
#include <QPlainTextEdit>

#include "gui/schedule/calendar.h"
#include "gui/schedule/day_window.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/dates.h"
#include "runtime/ui/browse.h"
#include "runtime/ui/geometry.h"

namespace {

// The day number a cell caption shows, by the month view's markers:
// "(12)" today, "<12>" with appointments, "|12|" both, "  12" neither.
int DayNumberOf(QString caption) {
  // The brackets are tested in this order. With "|12|", mid starts after the first bar and takes
  // lastIndexOf - indexOf - 1 = 3 - 0 - 1 = 2 characters, which is "12".
  caption = caption.trimmed();
  if (caption.contains('(')) {
    caption = caption.section('(', 1).section(')', 0, 0);
  } else if (caption.contains('<')) {
    caption = caption.section('<', 1).section('>', 0, 0);
  } else if (caption.contains('|')) {
    caption =
        caption.mid(caption.indexOf('|') + 1, caption.lastIndexOf('|') - caption.indexOf('|') - 1);
  }
  // A caption without a number yields 0, which makes DispDay's date invalid, so it returns.
  return caption.trimmed().toInt();
}

// The appointment work area; nullptr once the calendar closed its tables
// (the day windows go with the calendar a moment later).
table::WorkArea* Appt() { return tables::MainSession().Area("APPT"); }

// The stored name of the day's first holiday; blank when there is none.
QString HolidayName(const QDate& day) {
  // The lookup goes by the date key alone and reads HNAME from wherever the seek leaves the record
  // pointer. With HOLIDAYS closed the name is empty.
  table::WorkArea* holidays = tables::MainSession().Area("HOLIDAYS");
  if (!holidays) return QString();
  holidays->Seek(rt::DateToKey(day).toStdString());
  return tables::FromTable(holidays->GetText("HNAME"));
}

// The day window: its date, the record it last showed as current, the work
// area that was selected when it opened, and the browse.
class DayWindow : public ApptWindow {
 public:
  // The constructor reads the APPT record number, so the area must be open. DispDay checks this
  // and first puts the pointer on the day's first appointment, which becomes the remembered
  // record.
  DayWindow(CALENDAR* calendar, const QDate& day, const QString& title, QPoint pos,
            std::string prev_area)
      : ApptWindow(calendar, *calendar, pos, {430, 250}, title, true),
        calendar_(calendar),
        dDay_(day),
        Prev_area_(std::move(prev_area)),
        CurrRec_(Appt()->RecNo()) {
    // The browse is built before the buttons, whose actions read oAppt_.
    BuildBrowse();
    BuildButtons();
    // On losing the focus the window remembers its current row's record. On regaining it, GetFocus
    // puts the shared pointer back there, since other windows may have moved it.
    on_focus_out = [this] { CurrRec_ = CurrentRecNo(); };
    on_focus_in = [this] { GetFocus(); };
    on_close = [this] { Close(); };
  }

  rt::Browse* browse() const { return oAppt_; }

 private:
  void BuildBrowse();
  void BuildButtons();
  void GetFocus();
  void Close();
  // Puts the record pointer on the browse's current row; false when the
  // day has no appointment to act on.
  bool ToCurrentRow();
  // The record of the browse's current row. The window may lose the focus
  // after another window moved the shared record pointer (a click on the
  // month view that opens another day), so the row, not the pointer, is
  // what the window last showed.
  uint32_t CurrentRecNo() const;

  CALENDAR* calendar_;
  QDate dDay_;
  std::string Prev_area_;
  uint32_t CurrRec_;
  rt::Browse* oAppt_ = nullptr;
};

void DayWindow::BuildBrowse() {
  table::WorkArea* appt = Appt();
  // The navigator gives the browse only the day's records: top and skip go through the calendar's
  // day walkers, and a closed APPT area counts as end of data with record 0.
  rt::BrowseNavigator navigator{
      [this] { calendar_->dbDayGoTop(dDay_); },
      [this](int64_t n) { return calendar_->dbDaySkipper(n, dDay_); },
      [] { return !Appt() || Appt()->Eof(); },
      [] { return Appt() ? Appt()->RecNo() : 0; },
      [this](uint32_t recno) { GoToAppt(*calendar_, recno); },
  };
  // Each column as wide as its field: 8, 8, 5, 5 and 50 characters.
  std::vector<rt::BrowseColumn> columns{
      rt::BrowseColumn::Field(appt, "User ID", "USERID"),
      {"Date", 8,
       [appt] {
         // DATE holds the key form; it is turned back into a QDate and shown as date text.
         return rt::DateToText(rt::KeyToDate(QString::fromStdString(appt->GetDate("DATE"))));
       }},
      rt::BrowseColumn::Field(appt, "Start", "TIME"),
      rt::BrowseColumn::Field(appt, "End", "ENDTIME"),
      rt::BrowseColumn::Field(appt, "Reason", "BRIEF"),
  };
  oAppt_ = new rt::Browse(this, std::move(navigator), std::move(columns));
  rt::SetGeometry(oAppt_, {1, 50}, {425, 165});
}

void DayWindow::BuildButtons() {
  const struct {
    const char* caption;
    int x;
    std::function<void()> action;
  } buttons[] = {
      {"Add", 5,
       [this] {
         // Add remembers the current row first, so GetFocus can return to it after the dialog.
         CurrRec_ = CurrentRecNo();
         calendar_->AddAppt(dDay_, this, false, oAppt_);
       }},
      {"Edit", 75,
       [this] {
         // Edit, Delete, Note and Recurring act on the record pointer, so each first puts it on
         // the browse's row and does nothing when the day is empty.
         if (ToCurrentRow()) calendar_->AddAppt(dDay_, this, true, oAppt_);
       }},
      {"Delete", 145,
       [this] {
         if (ToCurrentRow()) calendar_->ApptDel(dDay_, oAppt_);
       }},
      {"Note", 215,
       [this] {
         if (ToCurrentRow()) calendar_->ViewNote(dDay_, this);
       }},
      {"Recurring", 285,
       [this] {
         if (ToCurrentRow()) calendar_->Appt_Recur(dDay_, this, oAppt_);
       }},
      {"Close", 355, [this] { Close(); }},
  };
  // Buttons are 70 wide and their x steps by 70, so the six sit side by side along the top.
  for (const auto& b : buttons) tools::AddButton(this, b.caption, {b.x, 5}, {70, 25}, b.action);
}

void DayWindow::GetFocus() {
  // Reselecting APPT also resets its order to the calendar's filter, which another window may have
  // changed.
  table::WorkArea* appt = SelectApptArea(*calendar_);
  if (!appt) return;
  // At end of data the day's first record is sought instead of the remembered one.
  if (appt->Eof()) {
    calendar_->dbDayGoTop(dDay_);
  } else {
    appt->GoTo(CurrRec_);
  }
  oAppt_->Refresh();
  update();
}

void DayWindow::Close() {
  // Forgetting the day first lets a later click on that date open a new window instead of raising
  // this one. The earlier selected area is restored after the window is queued for deletion.
  calendar_->CloseDay(dDay_);
  --calendar_->DayCount;
  Destroy();
  if (!Prev_area_.empty()) tables::MainSession().Select(Prev_area_);
  calendar_->activateWindow();
}

uint32_t DayWindow::CurrentRecNo() const {
  // With no rows the browse has no current record, so the pointer's own record is returned.
  if (oAppt_->RowCount() > 0) return oAppt_->CurrentRecNo();
  return Appt() ? Appt()->RecNo() : 0;
}

bool DayWindow::ToCurrentRow() {
  if (oAppt_->RowCount() == 0) return false;
  // GoToAppt reselects APPT with the filter's order before moving. A pointer at end of data
  // afterwards counts as no row.
  table::WorkArea* appt = GoToAppt(*calendar_, oAppt_->CurrentRecNo());
  return appt && !appt->Eof();
}

}  // namespace

void CALENDAR::DispDay(QLabel* O) {
  // The day comes from the clicked cell's caption, within CurrDate's month. A caption giving 0, or
  // APPT not open, stops here.
  const QDate dDay(CurrDate.year(), CurrDate.month(), DayNumberOf(O->text()));
  if (!dDay.isValid() || !tables::MainSession().Used("APPT")) return;
  // At most one window exists per date; a second click on the same day raises the open one.
  for (const auto& [date, window] : DaysOpen) {
    if (date == dDay) {
      window->raise();
      window->activateWindow();
      return;
    }
  }
  // The counter is raised before the position is computed, so each new window shifts by 20 on both
  // axes: the first opens at x - 80, the second at x - 60.
  ++DayCount;
  // The selected alias is taken before SelectApptArea replaces it, so Close can restore it.
  std::string prev_area = tables::MainSession().SelectedAlias();
  const QString title = IntCDOW(dDay) + " " + rt::DateToText(dDay) + " " + HolidayName(dDay);
  SelectApptArea(*this);
  // Positioning on the day's first appointment comes before the hook and the window, whose
  // constructor records it as the current record.
  dbDayGoTop(dDay);
  if (PreDayCodeBlock) PreDayCodeBlock(dDay, title, this);
  const QPoint at = rt::Position(this);
  auto* window = new DayWindow(
      this, dDay, title, {at.x() - 100 + 20 * DayCount, at.y() + height() - 350 - 20 * DayCount},
      std::move(prev_area));
  // The window is registered before it is shown, and CloseDay removes the entry when it closes.
  DaysOpen.emplace_back(dDay, window);
  window->show();
  window->activateWindow();
  window->browse()->setFocus();
}

void CALENDAR::CloseDay(const QDate& dDay) {
  // Only the first matching entry is removed; DispDay keeps at most one per date.
  for (auto it = DaysOpen.begin(); it != DaysOpen.end(); ++it) {
    if (it->first == dDay) {
      DaysOpen.erase(it);
      return;
    }
  }
}

void CALENDAR::dbDayGoTop(const QDate& dDay) {
  // Seeks the day's key in the filter's key form: user plus date, or the date alone.
  if (table::WorkArea* appt = SelectApptArea(*this)) appt->Seek(DayKey(*this, dDay));
}

void CALENDAR::dbDayGoBottom(const QDate& dDay) {
  table::WorkArea* appt = SelectApptArea(*this);
  if (!appt) return;
  appt->Seek(DayKey(*this, dDay));
  // An empty day leaves the pointer at end of data. Otherwise the walk runs past the day's last
  // record and then steps back one.
  if (appt->Eof()) return;
  while (BelongsToDay(*this, *appt, dDay)) appt->Skip(1);
  appt->Skip(-1);
}

int64_t CALENDAR::dbDaySkipper(int64_t nToSkip, const QDate& dDay) {
  table::WorkArea* appt = SelectApptArea(*this);
  if (!appt) return 0;
  // A pointer outside the day is first moved to the day's first record.
  if (!BelongsToDay(*this, *appt, dDay)) appt->Seek(DayKey(*this, dDay));
  if (appt->Eof() || nToSkip == 0) return 0;
  const int direction = nToSkip > 0 ? 1 : -1;
  int64_t moved = 0;
  // Only steps that stay in the day are counted. With three records and the pointer on the first,
  // a request of 5 moves twice; the third skip leaves the day, is undone, and 2 is returned. Going
  // backwards, reaching the start of the file ends the walk without counting.
  while (moved < nToSkip * direction) {
    appt->Skip(direction);
    if (direction < 0 && appt->Bof()) break;
    if (!BelongsToDay(*this, *appt, dDay)) {
      appt->Skip(-direction);
      break;
    }
    ++moved;
  }
  return moved * direction;
}

std::pair<uint32_t, uint32_t> CALENDAR::NumberAppt(const QDate& dDay) {
  table::WorkArea* appt = SelectApptArea(*this);
  if (!appt) return {0, 0};
  // The pointer is saved before both walks move it. A pointer that was at end of data is put back
  // by seeking the day, not by record number.
  const uint32_t remembered = appt->RecNo();
  const bool at_end = appt->Eof();
  dbDayGoBottom(dDay);
  // KeyNo is read at the bottom and then at the top, giving the positions of the day's last and
  // first record in the current order.
  const uint32_t last = appt->KeyNo();
  dbDayGoTop(dDay);
  const uint32_t first = appt->KeyNo();
  if (at_end) {
    appt->Seek(DayKey(*this, dDay));
  } else {
    appt->GoTo(remembered);
  }
  return {first, last};
}

bool CALENDAR::ApptDel(const QDate& dDay, rt::Browse* oCaller) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  if (!appt || appt->Eof()) return false;
  // The hook receives the record's user ID and can refuse the delete.
  if (CheckDeleteCodeBlock && !CheckDeleteCodeBlock(tables::FromTable(appt->GetText("USERID"))))
    return false;
  // When the record lock is refused nothing is written, yet the browse and the month are still
  // refreshed and true is returned.
  if (appt->RLock()) {
    // The record is blanked into a free slot, not removed, and committed before the lock is
    // released.
    tables::BlankAppt(*appt);
    appt->Commit();
    appt->Unlock();
  }
  dbDayGoTop(dDay);
  oCaller->Refresh();
  // The month is repainted so the day's appointment marker matches the table after the change.
  PaintMonth(CurrDate);
  return true;
}

void CALENDAR::ViewNote(const QDate& dDay, QWidget* oCaller) {
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  if (!appt || appt->Eof()) return;
  // The record number is captured so each activation of the note window rereads that record,
  // wherever the shared pointer has moved since.
  const uint32_t Curr_rec = appt->RecNo();
  const QString title = "Note " + tables::FromTable(appt->GetText("USERID")) + " " +
                        tables::FromTable(appt->GetText("TIME")) + "-" +
                        tables::FromTable(appt->GetText("ENDTIME")) + " " + rt::DateToText(dDay);
  auto* window = new ApptWindow(oCaller, *this, {100, 150}, {250, 250}, title, false);
  auto* note = new QPlainTextEdit(window);
  note->setObjectName("Note");
  note->setReadOnly(true);
  note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rt::SetGeometry(note, {20, 30}, {200, 190});
  const auto show_note = [this, note, Curr_rec] {
    if (table::WorkArea* area = GoToAppt(*this, Curr_rec))
      note->setPlainText(tables::FromTable(area->GetText("COMMENTS")).trimmed());
  };
  show_note();
  window->on_focus_in = show_note;
  // Both the Close button and the title-bar close run this: the note window is hidden and queued
  // for deletion, and focus returns to the calendar.
  window->on_close = [this, window] {
    window->Destroy();
    activateWindow();
  };
  tools::AddButton(window, "Close", {90, 5}, {70, 25}, window->on_close);
  window->show();
  window->activateWindow();
}
