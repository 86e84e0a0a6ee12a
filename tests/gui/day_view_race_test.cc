// Two copies of the program adding appointments to the same day at the same
// time, as two workstations do: each is a real process (this test binary
// running the disabled part below) saving through SaveDay into the shared
// tables. Afterwards the engine reads every record back.
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <iostream>
#include <map>

#include "day_view_fixture.h"

namespace {

constexpr char kRaceDir[] = "SCHEDULE_RACE_DIR";
constexpr char kRaceId[] = "SCHEDULE_RACE_ID";
constexpr int kCopies = 2;
constexpr int kPerCopy = 40;
constexpr int kStartRecords = 90;  // every third one kept, the others free slots

using TwoCopies = DayViewTest;

// One copy's part, run in a child process: says "ready", waits for a line
// on its input, then adds its appointments to one day.
TEST_F(TwoCopies, DISABLED_AddAppointments) {
  const QString dir = qEnvironmentVariable(kRaceDir);
  const QString id = qEnvironmentVariable(kRaceId);
  ASSERT_FALSE(dir.isEmpty() || id.isEmpty());
  tables::MainSession().CloseAll();
  ASSERT_TRUE(QDir::setCurrent(dir));
  CALENDAR* calendar = Calendar();
  QLineEdit user, start, end, reason;
  QPlainTextEdit note;
  const ApptControls aSLE{&user, &start, &end, &reason, &note};
  std::printf("ready\n");
  std::fflush(stdout);
  std::string go;
  std::getline(std::cin, go);
  for (int i = 0; i < kPerCopy; ++i) {
    user.setText(QString("C%1N%2").arg(id).arg(i));
    start.setText("09:00");
    end.setText("10:00");
    reason.setText(QString("copy %1 appointment %2").arg(id).arg(i));
    note.setPlainText(reason.text());
    ASSERT_TRUE(calendar->SaveDay(kMarch12, true, aSLE));
  }
  EXPECT_TRUE(messages_.log().empty());
}

TEST_F(TwoCopies, NeitherLosesAnAppointmentNorTakesTheOthersSlot) {
  for (int i = 0; i < kStartRecords; ++i) {
    Put({"KEEP", kMarch12, std::to_string(10 + i / 3) + ":00", "23:00", "kept " + std::to_string(i),
         ""});
  }
  for (uint32_t n = 1; n <= kStartRecords; ++n) {
    if (n % 3 != 1) Free(n);
  }
  tables::MainSession().CloseAll();

  std::vector<std::unique_ptr<QProcess>> copies;
  for (int id = 1; id <= kCopies; ++id) {
    auto copy = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRaceDir, QDir::currentPath());
    env.insert(kRaceId, QString::number(id));
    copy->setProcessEnvironment(env);
    copy->start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=TwoCopies.DISABLED_AddAppointments", "--gtest_also_run_disabled_tests"});
    copies.push_back(std::move(copy));
  }
  std::vector<QByteArray> output(kCopies);
  for (int c = 0; c < kCopies; ++c) {
    while (!output[c].contains("ready\n") && copies[c]->waitForReadyRead(60000)) {
      output[c] += copies[c]->readAllStandardOutput();
    }
    ASSERT_TRUE(output[c].contains("ready\n")) << output[c].toStdString();
  }
  for (auto& copy : copies) {
    copy->write("go\n");
    ASSERT_TRUE(copy->waitForBytesWritten(10000));
  }
  for (int c = 0; c < kCopies; ++c) {
    ASSERT_TRUE(copies[c]->waitForFinished(120000));
    output[c] += copies[c]->readAllStandardOutput();
    EXPECT_EQ(copies[c]->exitCode(), 0) << output[c].toStdString();
    EXPECT_TRUE(output[c].contains("[  PASSED  ] 1 test")) << output[c].toStdString();
  }

  // Every appointment exactly once, in a record of its own; the free slots
  // were all used before the table grew.
  std::map<std::string, int> count;
  for (const Stored& r : Records()) {
    ++count[r.brief];
    if (r.user.rfind("C", 0) == 0) {
      EXPECT_EQ(r.date, "20010312");
      EXPECT_EQ(r.note, r.brief);
    }
  }
  EXPECT_EQ(count.size(), static_cast<size_t>(kStartRecords / 3 + kCopies * kPerCopy));
  for (int id = 1; id <= kCopies; ++id) {
    for (int i = 0; i < kPerCopy; ++i) {
      EXPECT_EQ(count["copy " + std::to_string(id) + " appointment " + std::to_string(i)], 1);
    }
  }
  EXPECT_EQ(Records().size(), static_cast<size_t>(kStartRecords / 3 + kCopies * kPerCopy));

  // Both indexes hold every record once, under its current key.
  ASSERT_TRUE(tables::OpenCalendarTables(tables::MainSession()).ok());
  table::WorkArea* appt = tables::MainSession().Area("APPT");
  for (int order : {1, 2}) {
    ASSERT_TRUE(appt->SetOrder(order).ok());
    size_t walked = 0;
    for (appt->GoTop(); !appt->Eof(); appt->Skip(1)) ++walked;
    EXPECT_EQ(walked, Records().size()) << order;
    for (const Stored& r : Records()) {
      ASSERT_TRUE(appt->GoTo(r.recno).ok());
      const std::string user = appt->GetText("USERID");
      const std::string date = appt->GetDate("DATE");
      const std::string time = appt->GetText("TIME");
      appt->Seek(order == 1 ? user + date + time : date + user + time);
      EXPECT_TRUE(appt->Found()) << order << " " << r.brief;
      EXPECT_EQ(appt->RecNo(), r.recno) << order << " " << r.brief;
    }
  }
}

}  // namespace
