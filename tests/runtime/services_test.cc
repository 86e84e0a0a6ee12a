// The small services: clock, per-machine paths, palette, help window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "runtime/clock.h"
#include "runtime/paths.h"
#include "runtime/ui/desktop.h"
#include "runtime/ui/help.h"
#include "runtime/ui/palette.h"

namespace {

// While a FixedClock exists, Today and TimeNow give its moment, and Set moves it. 28 February 2001
// plus one day is 1 March because 2001 is not a leap year. Once the clock is gone, the real date
// is back.
TEST(Clock, AFixedClockStandsUntilMovedAndLeavesTheRealOneBehind) {
  const QDateTime moment(QDate(2001, 2, 28), QTime(9, 50));
  {
    rt::FixedClock clock(moment);
    EXPECT_EQ(rt::Today(), QDate(2001, 2, 28));
    EXPECT_EQ(rt::TimeNow(), QTime(9, 50));
    clock.Set(moment.addDays(1));
    EXPECT_EQ(rt::Today(), QDate(2001, 3, 1));
  }
  EXPECT_GT(rt::Today().year(), 2020);
}

// A RecordingDesktop is the Desktop service while it exists and notes each path passed to
// OpenFile. Destroying it brings back the previous service.
TEST(Desktop, ARecordingDesktopNotesEveryFileUntilItGoes) {
  rt::Desktop* real = &rt::Desktop::Get();
  {
    rt::RecordingDesktop desktop;
    EXPECT_EQ(&rt::Desktop::Get(), &desktop);
    EXPECT_TRUE(rt::Desktop::Get().OpenFile("/work/MTOB.url"));
    EXPECT_EQ(desktop.opened(), std::vector<QString>{"/work/MTOB.url"});
  }
  EXPECT_EQ(&rt::Desktop::Get(), real);
}

// A file at the root of drive c: maps to the same name in the application's folder under
// XDG_CONFIG_HOME.
TEST(MachineFile, DriveRootMapsToTheConfigurationFolder) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  const QString app = QCoreApplication::applicationName();
  EXPECT_EQ(rt::MachineFile("c:\\calendar.xpf"), config.path() + "/" + app + "/calendar.xpf");
  EXPECT_EQ(rt::MachineFile("c:\\schnote.txt"), config.path() + "/" + app + "/schnote.txt");
}

// The table lists 15 names, from BLACK at index 1 to PALEGRAY at 15, and matching is
// case-sensitive. PaletteColor(0) is white, and an index beyond the palette gives black.
TEST(Palette, ColourNamesGiveTheirPaletteIndices) {
  ASSERT_EQ(rt::ColourTable().size(), 15u);
  EXPECT_EQ(rt::ColourTable().front().name, "BLACK");
  EXPECT_EQ(rt::ColourTable().back().name, "PALEGRAY");
  EXPECT_EQ(rt::ColourIndex("BLACK"), 1);
  EXPECT_EQ(rt::ColourIndex("DARKRED"), 10);
  EXPECT_EQ(rt::ColourIndex("PALEGRAY"), 15);
  EXPECT_EQ(rt::ColourIndex("DARKPINK"), -1);  // in the palette, not offered
  EXPECT_EQ(rt::ColourIndex("darkred"), -1);
  EXPECT_EQ(rt::PaletteColor(1), QColor(Qt::black));
  EXPECT_EQ(rt::PaletteColor(0), QColor(Qt::white));
  EXPECT_EQ(rt::PaletteColor(99), QColor(Qt::black));
}

// No window exists until ShowContents first runs. Later calls reuse the same window and return it
// to the contents page after a link was followed.
TEST(HelpViewer, OpensOneWindowAtTheContentsPage) {
  QTemporaryDir dir;
  QFile page(dir.filePath("index.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><body><h1>Contents</h1><a href='other.html'>x</a></body></html>");
  page.close();
  QWidget owner;
  const QUrl contents = QUrl::fromLocalFile(page.fileName());
  rt::HelpViewer help(&owner, "Schedule", contents);
  EXPECT_EQ(help.window(), nullptr);
  help.ShowContents();
  QTextBrowser* window = help.window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Schedule");
  EXPECT_EQ(window->source(), contents);
  EXPECT_TRUE(window->toPlainText().contains("Contents"));
  window->setSource(QUrl::fromLocalFile(dir.filePath("other.html")));
  help.ShowContents();
  EXPECT_EQ(help.window(), window);
  EXPECT_EQ(window->source(), contents);
}

}  // namespace
