// A fixture for tests of the program's windows: a fresh working folder (the
// current directory while the test runs), a fresh configuration folder for
// the per-machine files, a clock standing at Monday 26 March 2001, 09:50,
// and scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

#include "gui/schedule/calendar.h"
#include "gui/schedule/publics.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/startup.h"
#include "gui/schedule/tables.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/paths.h"
#include "runtime/ui/messages.h"

class ProgramTest : public ::testing::Test {
 protected:
  static inline const QDate kToday{2001, 3, 26};

  void SetUp() override {
    APPSYS();
    ASSERT_TRUE(work_.isValid() && config_.isValid());
    previous_dir_ = QDir::currentPath();
    QDir::setCurrent(work_.path());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void TearDown() override {
    AppQuit(nullptr);
    windows_.clear();
    tables::MainSession().CloseAll();
    rt::SetDateFormat("mm/dd/yy");
    QDir::setCurrent(previous_dir_);
  }

  // Runs the start-up; the window is deleted with the fixture.
  SCHEDULE* Start(const QString& bitnum = QString()) {
    SCHEDULE* window = StartProgram(bitnum);
    if (window) windows_.emplace_back(window);
    return window;
  }

  // A bare month view over the tables of the working folder.
  CALENDAR* OpenMonthView(QDate shown, std::optional<int> picture, const QString& filter = "") {
    auto* calendar = new CALENDAR();
    windows_.emplace_back(calendar);
    calendar->CurrDate = shown;
    calendar->BackGroundBitMap = picture;
    calendar->FilterOnUserID = filter;
    EXPECT_TRUE(calendar->Create().ok());
    return calendar;
  }

  QString MachineFile(const char* drive_path) const { return rt::MachineFile(drive_path); }

  void WriteMachineFile(const char* drive_path, const QByteArray& content) {
    const QString path = MachineFile(drive_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QByteArray ReadMachineFile(const char* drive_path) const {
    QFile file(MachineFile(drive_path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  static QStringList FilesIn(const QString& dir) {
    QStringList files;
    QDir root(dir);
    for (const QString& entry : root.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString path = root.filePath(entry);
      files << (QFileInfo(path).isDir() ? FilesIn(path) : QStringList{entry});
    }
    files.sort();
    return files;
  }
  QStringList WorkFiles() const { return FilesIn(work_.path()); }
  QStringList ConfigFiles() const { return FilesIn(config_.path()); }

  // Adds an appointment (or a holiday) through the open work areas.
  static void AddAppt(const QString& user, QDate date, const char* time = "10:00") {
    table::WorkArea* appt = tables::MainSession().Area("APPT");
    ASSERT_NE(appt, nullptr);
    ASSERT_TRUE(appt->Append().ok());
    ASSERT_TRUE(appt->PutText("USERID", tables::ToTable(user)).ok());
    ASSERT_TRUE(appt->PutDate("DATE", rt::DateToKey(date).toStdString()).ok());
    ASSERT_TRUE(appt->PutText("TIME", time).ok());
    ASSERT_TRUE(appt->Commit().ok());
    appt->Unlock();
  }
  static void AddHoliday(QDate date, const char* name) {
    table::WorkArea* holidays = tables::MainSession().Area("HOLIDAYS");
    ASSERT_NE(holidays, nullptr);
    ASSERT_TRUE(holidays->Append().ok());
    ASSERT_TRUE(holidays->PutDate("DATE", rt::DateToKey(date).toStdString()).ok());
    ASSERT_TRUE(holidays->PutText("HNAME", name).ok());
    ASSERT_TRUE(holidays->Commit().ok());
    holidays->Unlock();
  }

  // The cell showing day `day` of the month painted, or nullptr.
  static QLabel* CellOf(CALENDAR* calendar, int day) {
    for (auto& row : calendar->aDays) {
      for (auto& cell : row) {
        if (cell.cell->isVisibleTo(calendar) && cell.date.day() == day) return cell.cell;
      }
    }
    return nullptr;
  }

  rt::FixedClock clock_{QDateTime(kToday, QTime(9, 50))};
  rt::ScriptedMessages messages_;
  QTemporaryDir work_;
  QTemporaryDir config_;
  QString previous_dir_;
  std::vector<std::unique_ptr<QWidget>> windows_;
};
