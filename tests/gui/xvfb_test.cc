// The real program binary on a virtual X screen (xvfb-run), driven with
// xdotool: what a person sees at start-up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Starts the program, waits for its first window, lists every visible
// window of it ("name|WxH+X+Y" lines after "WINDOWS"), then runs `then`.
constexpr char kScript[] = R"sh(
"$SCHEDULE" & pid=$!
first=$(timeout 30 xdotool search --sync --onlyvisible --class schedule | head -1)
[ -n "$first" ] || { echo NO-WINDOW; kill $pid; exit 0; }
sleep 0.5
echo WINDOWS
for w in $(xdotool search --onlyvisible --class schedule); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  echo "$(xdotool getwindowname "$w")|${WIDTH}x${HEIGHT}+${X}+${Y}"
done
echo END
eval "$THEN"
)sh";

// windows holds the lines between the WINDOWS and END markers and stays empty if either marker is
// missing or out of order; output keeps all of standard output for failure messages.
struct ProgramRun {
  QStringList windows;
  QString output;
};

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails at once when xvfb-run or xdotool is not on the PATH, rather than letting the script
    // fail later with unclear output.
    for (const char* tool : {"xvfb-run", "xdotool"}) {
      ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
          << tool << " is missing: run scripts/deps.sh";
    }
    // The program is looked up relative to the test binary's own directory, so both must come from
    // the same build tree.
    schedule_ = QCoreApplication::applicationDirPath() + "/../gui/schedule/schedule";
    ASSERT_TRUE(QFileInfo::exists(schedule_)) << "build the schedule target first";
  }

  // screen is the Xvfb screen spec "WxHxDepth"; then is shell code the script evaluates after
  // listing windows, with $first and $pid in scope.
  ProgramRun Start(const QString& screen, const QString& then) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this variable the program uses the X display that xvfb-run provides, not a platform
    // the test environment may have set.
    env.remove("QT_QPA_PLATFORM");
    // A fresh empty config directory makes every run a first start and lets tests check that
    // nothing was written there.
    env.insert("XDG_CONFIG_HOME", config_.path());
    env.insert("SCHEDULE", schedule_);
    env.insert("THEN", then);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work_.path());
    process.start("xvfb-run", {"-a", "-s", "-screen 0 " + screen, "bash", "-c", kScript});
    // A timeout is recorded as a failure, but whatever output was gathered is still parsed.
    EXPECT_TRUE(process.waitForFinished(90000));
    ProgramRun run;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    const QStringList lines = run.output.split('\n');
    const qsizetype begin = lines.indexOf("WINDOWS"), end = lines.indexOf("END");
    // Example: lines "WINDOWS", "a", "b", "END" give begin 0 and end 3, so mid(1, 2) yields "a"
    // and "b".
    if (begin >= 0 && end > begin) run.windows = lines.mid(begin + 1, end - begin - 1);
    return run;
  }

  QStringList Files(const QTemporaryDir& dir) const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  }

  QString schedule_;
  QTemporaryDir work_;
  QTemporaryDir config_;
};

// On a screen one pixel narrower than 800, only a window titled Schedule shows; Return closes it,
// and the program exits with status 1.
TEST_F(RealProgram, NarrowScreenShowsOnlyTheMessageAndWritesNothing) {
  const ProgramRun run =
      Start("799x600x24",
            R"sh(xdotool windowfocus --sync "$first" key Return; wait $pid; echo "EXIT:$?")sh");
  ASSERT_EQ(run.windows.size(), 1) << run.output.toStdString();
  EXPECT_TRUE(run.windows[0].startsWith("Schedule|")) << run.windows[0].toStdString();
  EXPECT_TRUE(run.output.contains("EXIT:1")) << run.output.toStdString();
  EXPECT_TRUE(Files(work_).isEmpty());
  EXPECT_TRUE(Files(config_).isEmpty());
}

TEST_F(RealProgram, MainWindowStandsCentredOnA1024By768Screen) {
  const ProgramRun run = Start("1024x768x24", "kill $pid; wait $pid");
  // A first start also opens the settings dialog.
  ASSERT_EQ(run.windows.size(), 2) << run.output.toStdString();
  // 287, 134 from the lower-left corner is 287, 768 - 134 - 500 = 134 from the top.
  EXPECT_EQ(run.windows.filter(QRegularExpression("\\|450x500\\+287\\+134$")).size(), 1)
      << run.output.toStdString();
  // 150, 200 is 150, 768 - 200 - 250 = 318 from the top.
  EXPECT_TRUE(run.windows.contains("User Settings|250x250+150+318")) << run.output.toStdString();
  // A normal start creates Appt.dbf in its working directory.
  EXPECT_TRUE(Files(work_).contains("Appt.dbf"));
}

}  // namespace
