/*
 * Runs the program's start, its ten-second timer and its end, all around one ProgramState reached
 * through State(). StartProgram resets the public variables and restores the settings, builds the
 * main window, runs the login and loads the scratch pad. It then installs SnapshotFilter and
 * starts the timer. RunEventLoop runs until AppQuit exits the loop that State() points at. AppQuit
 * saves the pad, then undoes the timer, filter and tables.
 */
#include "gui/schedule/startup.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>

#include "gui/schedule/fonts.h"
#include "gui/schedule/publics.h"
#include "gui/schedule/reminders.h"
#include "gui/schedule/schedule.h"
#include "gui/schedule/settings_dialog.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/user_login.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/paths.h"
#include "runtime/table/work_area.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/messages.h"

namespace {

constexpr char kNarrowScreen[] = "Corvel Edition must be run in 800X600 Video mode or greater";
constexpr int kTimerMs = 10000;
const QSize kMainWindowSize(450, 500);

// Copies cUserID and nNotifyme for the timer action after every event the
// event loop hands out (the copy made as the next event arrives).
class SnapshotFilter : public QObject {
 public:
  // Returning false lets every event reach its target; the copy is only a side effect.
  bool eventFilter(QObject*, QEvent*) override {
    Refresh();
    return false;
  }
  void Refresh() {
    snapshots.clUserid = Public().cUserID;
    snapshots.nlNotifyme = Public().nNotifyme;
  }
  ReminderSnapshots snapshots;
};

// MAIN's state that outlives the start-up sequence.
struct ProgramState {
  ProgramState() {
    // The timer is only configured here; StartProgram starts it after the login has succeeded.
    timer.setInterval(kTimerMs);
    QObject::connect(&timer, &QTimer::timeout, &TimerAction);
  }
  QPointer<SCHEDULE> oCal;
  QPointer<CALENDAR> oEventcal;
  SnapshotFilter filter;
  QTimer timer;
  QEventLoop* loop = nullptr;
};

ProgramState& State() {
  static ProgramState* state = new ProgramState;  // lives until the process ends
  return *state;
}

// Text files of the pad may come from older copies in the Windows code page.
QString DecodePad(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // One invalid UTF-8 sequence anywhere makes the whole file read as Latin-1.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  // SaveScratchPad writes in Text mode, so the platform's line ends come back on the next load.
  return text.replace("\r\n", "\n");
}

void LoadScratchPad(SCHEDULE* oCal) {
  QFile file(rt::MachineFile(kScratchPadFile));
  // A missing or unreadable file leaves the pad as built, with no message.
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
  oCal->oStatus->setPlainText(DecodePad(file.readAll()));
}

bool SaveScratchPad(const QString& text, QString* error) {
  const QString path = rt::MachineFile(kScratchPadFile);
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile replaces the pad only on commit, so a failed write keeps the previous file; `error`
  // must not be null.
  QSaveFile file(path);
  const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Text) &&
                     file.write(text.toUtf8()) >= 0 && file.commit();
  if (!saved) *error = file.errorString();
  return saved;
}

// Steps 1 to 5: public variables, date rules, settings.
bool SetUpVariables() {
  Public() = PublicVars();
  rt::SetDateFormat("mm/dd/yy");
  // Two-digit years fall in a 100-year window starting 85 years back: in 2001 it runs 1916 to
  // 2015, so "16" is 1916 and "15" is 2015.
  rt::SetCenturyWindow(rt::Today().year() - 85);
  table::SetHideDeleted(true);
  const bool restored = RestoreSettings();
  // The snapshots hold the restored settings before any event has passed the filter.
  State().filter.Refresh();
  return restored;
}

SCHEDULE* BuildMainWindow(const QString& bitnum) {
  const QSize desktop = rt::DesktopSize();
  // On an 800x600 desktop the top left is (400-225, 300-250) = (175, 50).
  const QPoint centred(desktop.width() / 2 - kMainWindowSize.width() / 2,
                       desktop.height() / 2 - kMainWindowSize.height() / 2);
  auto* oCal = new SCHEDULE(centred, kMainWindowSize);
  const PublicVars& p = Public();
  oCal->BackGroundBitMap = bitnum.isEmpty() ? p.nBackground : BackgroundFromArgument(bitnum);
  oCal->setWindowFlag(Qt::WindowMinimizeButtonHint);
  if (!p.lIsmaster) oCal->FilterOnUserID = p.cUserID;
  oCal->CurrentUser = p.cUserID;
  oCal->ForegroundColor = p.nHue;
  const table::Status s = oCal->Create();
  // The tables opened so far are closed and the window deleted, so the caller needs no cleanup.
  if (!s.ok()) {
    rt::ShowMessage(oCal, QString::fromStdString(s.ToString()));
    tables::MainSession().CloseAll();
    delete oCal;
    return nullptr;
  }
  return oCal;
}

}  // namespace

void APPSYS() {
  Q_INIT_RESOURCE(schedule);
  QCoreApplication::setApplicationName("Schedule");
  QGuiApplication::setWindowIcon(QIcon(":/schedule.png"));
  // The windows are laid out in pixels for an 8-point dialog face; a larger
  // default face would cut captions such as "View all users?".
  QApplication::setFont(HelvFont(8, false));
}

SCHEDULE* StartProgram(const QString& bitnum) {
  // A false result means no settings were restored; the dialog for that waits until the window is
  // fully set up.
  const bool lnosettings = !SetUpVariables();
  if (rt::DesktopSize().width() < 800) {
    rt::ShowMessage(nullptr, kNarrowScreen);
    return nullptr;
  }
  SCHEDULE* oCal = BuildMainWindow(bitnum);
  if (!oCal) return nullptr;
  ProgramState& state = State();
  state.oCal = oCal;
  oCal->SetCloseAction([oCal] { AppQuit(oCal); });
  const LoginOutcome login = AttachUserRegistry(oCal);
  if (login == LoginOutcome::kQuit || login == LoginOutcome::kFailed) {
    delete oCal;
    return nullptr;
  }
  oCal->ScanOccasion(false);
  LoadScratchPad(oCal);
  // Set only after a successful login, so TimerAction does nothing before then.
  state.oEventcal = oCal;
  qApp->installEventFilter(&state.filter);
  state.timer.start();
  // SettingsDialog returns at once, so the window is returned while the dialog is still open.
  if (lnosettings) SettingsDialog(oCal, true);
  return oCal;
}

int RunEventLoop() {
  QEventLoop loop;
  // AppQuit ends the loop through this pointer; clearing it afterwards means a later AppQuit finds
  // no loop.
  State().loop = &loop;
  const int code = loop.exec();
  State().loop = nullptr;
  return code;
}

int MAIN(const QString& bitnum) {
  // Closing the last window does not quit by itself; the loop ends through AppQuit.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  SCHEDULE* oCal = StartProgram(bitnum);
  if (!oCal) return 1;
  const int code = RunEventLoop();
  delete oCal;
  return code;
}

void AppQuit(SCHEDULE* ob) {
  ProgramState& state = State();
  QString error;
  // The pad is saved while `ob` still exists; a failed save is reported, and the shutdown goes on.
  if (ob && !SaveScratchPad(ob->oStatus->toPlainText(), &error)) {
    rt::ShowMessage(ob, QObject::tr("The scratch pad could not be saved: %1").arg(error));
  }
  state.timer.stop();
  qApp->removeEventFilter(&state.filter);
  tables::MainSession().CloseAll();
  if (state.loop) state.loop->exit(0);
}

void TimerAction() {
  ProgramState& state = State();
  // oEventcal is a QPointer, so once the window is destroyed it is null and the action does
  // nothing.
  if (!state.oEventcal) return;
  state.oEventcal->setWindowTitle(TitleWithToday(state.oEventcal->CurrDate, rt::Today()));
  Checkit(state.oEventcal, state.filter.snapshots.nlNotifyme, state.filter.snapshots.clUserid);
}

bool TimerRunning() { return State().timer.isActive(); }

ReminderSnapshots Snapshots() { return State().filter.snapshots; }

int BackgroundFromArgument(const QString& bitnum) {
  const QString text = bitnum.trimmed();
  qsizetype digits = 0;
  while (digits < text.size() && digits < 9 && text.at(digits).isDigit()) ++digits;
  const int number = text.left(digits).toInt();
  return number >= 1000 && number <= 1011 ? number : 1000;
}

QString TitleWithToday(const QDate& shown, const QDate& today) {
  const QLocale english(QLocale::English);
  // English names whatever the system locale; year 99 shows as "0099".
  const auto year = [](const QDate& d) { return QString::number(d.year()).rightJustified(4, '0'); };
  return IntCmonth(shown) + " " + year(shown) + "   Today is " +
         english.dayName(today.dayOfWeek()) + " the " + CALENDAR::Appt_CDate(today.day()) +
         " of  " + english.monthName(today.month()) + " " + year(today);
}
