// A fixture for the day windows: a month view of March 2001 over the tables
// of a fresh working folder, appointments written straight into the table,
// and the clicks and keys that drive the day window, its entry dialog and
// its recurring dialog. Regional settings: month-day-year with "/", ":";
// two-digit years in the window the program sets at start-up (1916-2015).
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "program_fixture.h"
#include "runtime/ui/browse.h"

class DayViewTest : public ProgramTest {
 protected:
  static inline const QDate kMarch12{2001, 3, 12};  // a Monday

  struct Appt {
    std::string user;
    QDate date;
    std::string time;
    std::string end;
    std::string brief;
    std::string note;
  };

  // A record as the table holds it, trailing blanks removed.
  struct Stored {
    uint32_t recno;
    std::string user, date, time, end, brief, note;
    bool operator==(const Stored&) const = default;
  };

  void SetUp() override {
    ProgramTest::SetUp();
    rt::SetRegional({});
    previous_window_ = rt::CenturyWindow();
    rt::SetCenturyWindow(kToday.year() - 85);
    ASSERT_TRUE(tables::OpenCalendarTables(tables::MainSession()).ok());
  }
  void TearDown() override {
    rt::ResetRegional();
    rt::SetCenturyWindow(previous_window_);
    ProgramTest::TearDown();
  }

  int previous_window_ = 0;

  CALENDAR* Calendar(QDate shown = kMarch12, const QString& filter = "") {
    return OpenMonthView(shown, 1000, filter);
  }

  // Appends an appointment; returns its record number.
  static uint32_t Put(const Appt& a) {
    table::WorkArea* appt = tables::MainSession().Area("APPT");
    if (!appt || !appt->Append().ok()) {
      ADD_FAILURE() << "cannot append";
      return 0;
    }
    appt->PutText("USERID", a.user);
    appt->PutDate("DATE", rt::DateToKey(a.date).toStdString());
    appt->PutText("TIME", a.time);
    appt->PutText("ENDTIME", a.end);
    appt->PutText("BRIEF", a.brief);
    appt->PutText("COMMENTS", a.note);
    EXPECT_TRUE(appt->Commit().ok());
    appt->Unlock();
    return appt->RecNo();
  }

  // Turns record `recno` into a free slot, as a delete does.
  static void Free(uint32_t recno) {
    table::WorkArea* appt = tables::MainSession().Area("APPT");
    ASSERT_TRUE(appt->GoTo(recno).ok() && appt->RLock());
    ASSERT_TRUE(tables::BlankAppt(*appt).ok());
    appt->Unlock();
  }
  // Frees every record: no appointment is left.
  static void FreeAll() {
    for (const Stored& r : Records()) Free(r.recno);
  }

  // Every record of the table in record order.
  static std::vector<Stored> Records() {
    std::unique_ptr<table::WorkArea> area;
    EXPECT_TRUE(table::WorkArea::Open("Appt", "CHECK", table::OpenMode::kShared, &area).ok());
    std::vector<Stored> records;
    for (uint32_t n = 1; area && n <= area->RecCount(); ++n) {
      area->GoTo(n);
      records.push_back({n, area->GetTrimmed("USERID"), area->GetDate("DATE"),
                         area->GetTrimmed("TIME"), area->GetTrimmed("ENDTIME"),
                         area->GetTrimmed("BRIEF"), area->GetTrimmed("COMMENTS")});
    }
    return records;
  }

  // The records of one date, "USER TIME-END BRIEF", in record order.
  static std::vector<std::string> On(const QDate& date) {
    std::vector<std::string> found;
    for (const Stored& r : Records()) {
      if (r.date == rt::DateToKey(date).toStdString())
        found.push_back(r.user + " " + r.time + "-" + r.end +
                        (r.brief.empty() ? "" : " " + r.brief));
    }
    return found;
  }

  // Clicks the cell of `day` and returns the day window it opened or focused.
  static QWidget* OpenDay(CALENDAR* calendar, int day) {
    QLabel* cell = CellOf(calendar, day);
    EXPECT_NE(cell, nullptr) << day;
    if (!cell) return nullptr;
    QTest::mouseClick(cell, Qt::LeftButton);
    const QDate date(calendar->CurrDate.year(), calendar->CurrDate.month(), day);
    for (const auto& [open, window] : calendar->DaysOpen) {
      if (open == date) return window;
    }
    return nullptr;
  }

  static QPushButton* Button(QWidget* window, const QString& caption) {
    for (auto* button : window->findChildren<QPushButton*>()) {
      if (button->text() == caption && button->window() == window) return button;
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
  }
  static void Press(QWidget* window, const QString& caption) {
    if (QPushButton* button = Button(window, caption)) QTest::mouseClick(button, Qt::LeftButton);
  }

  static rt::Browse* BrowseOf(QWidget* day_window) {
    return day_window->findChild<rt::Browse*>(QString(), Qt::FindDirectChildrenOnly);
  }
  // The browse's rows as "USER TIME".
  static std::vector<std::string> Rows(QWidget* day_window) {
    std::vector<std::string> rows;
    rt::Browse* browse = BrowseOf(day_window);
    for (int r = 0; r < browse->RowCount(); ++r) {
      rows.push_back((browse->Cell(r, 0).trimmed() + " " + browse->Cell(r, 2)).toStdString());
    }
    return rows;
  }

  // The visible windows whose title begins with `prefix`.
  static std::vector<QWidget*> Windows(const QString& prefix) {
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle().startsWith(prefix)) found.push_back(w);
    }
    return found;
  }
  static QWidget* OnlyWindow(const QString& prefix) {
    const std::vector<QWidget*> found = Windows(prefix);
    EXPECT_EQ(found.size(), 1u) << prefix.toStdString();
    return found.size() == 1 ? found[0] : nullptr;
  }

  static QLineEdit* Field(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(name);
  }
  // Empties a field and types `text` into it key by key.
  static void Type(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
    QCoreApplication::sendPostedEvents();
  }

  // Presses "Add" (or "Edit"), types the entry and presses "Save".
  void Enter(QWidget* day_window, const char* button, const char* user, const char* start,
             const char* end, const char* reason = "", const char* note = "") {
    Press(day_window, button);
    QWidget* dialog = OnlyWindow(QString(button) + " Appointment for: ");
    ASSERT_NE(dialog, nullptr);
    Type(Field(dialog, "User ID"), user);
    Type(Field(dialog, "Start Time"), start);
    Type(Field(dialog, "End Time"), end);
    Type(Field(dialog, "Reason"), reason);
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("Note"), note);
    Press(dialog, "Save");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Processes events until `window` is the active window. (A window whose
  // owner is active counts as active for QTest::qWaitForWindowActive.)
  static bool BecomesActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
  }

  // Selects a row of the day window's browse as a click would.
  static void Choose(QWidget* day_window, int row) { BrowseOf(day_window)->SelectRow(row); }
};
