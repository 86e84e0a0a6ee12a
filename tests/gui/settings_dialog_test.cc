// The settings dialog driven through its own controls: keys typed into its
// fields, its buttons pressed, its frame closed.
#include "gui/schedule/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "program_fixture.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/palette.h"

namespace {

// Starts the program with or without a machine settings file and works the settings dialog through
// its own fields and buttons.
class Settings : public ProgramTest {
 protected:
  // Starts with a settings file for OFFICE1 (so no dialog opens by itself).
  SCHEDULE* StartAsOffice1() {
    // With a saved user ID, Start opens no settings dialog by itself. The notification value of 10
    // is what later tests expect to stay.
    WriteMachineFile(kSettingsFile, R"({"cUserID": "OFFICE1", "nNotifyme": 10})");
    return Start();
  }

  static QList<QWidget*> Dialogs(SCHEDULE* window) {
    QList<QWidget*> open;
    // Only visible dialogs count. A dialog that has ended its turn but still exists hidden is left
    // out.
    for (QWidget* w : window->findChildren<QWidget*>("SettingsDialog")) {
      if (w->isVisible()) open << w;
    }
    return open;
  }
  static QWidget* TheDialog(SCHEDULE* window) {
    const QList<QWidget*> open = Dialogs(window);
    return open.size() == 1 ? open.front() : nullptr;
  }

  static void Click(QWidget* parent, const QString& caption) {
    for (auto* button : parent->findChildren<QPushButton*>()) {
      if (button->text() == caption) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Closed dialogs are deleted later. Flushing those deletions lets the checks after a click
        // see them gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
  }

  static void TypeUserID(QWidget* dialog, const char* text) {
    auto* field = dialog->findChild<QLineEdit*>("UserID");
    field->selectAll();
    // Select-all then Delete empties the field through keys, so the typed text replaces the old
    // one.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  static void TypeInto(QWidget* dialog, const char* spin_name, const char* digits) {
    auto* spin = dialog->findChild<QSpinBox*>(spin_name);
    spin->selectAll();
    QTest::keyClicks(spin, digits);
  }
  static void Choose(QWidget* dialog, const char* box_name, const QString& item) {
    auto* box = dialog->findChild<QComboBox*>(box_name);
    // findText gives -1 for a caption not listed, which leaves the box with no current item.
    box->setCurrentIndex(box->findText(item));
  }

  QJsonObject SettingsFile() const {
    // A missing or unparsable file gives an empty object, so every key read from it comes out
    // empty or 0.
    return QJsonDocument::fromJson(ReadMachineFile(kSettingsFile)).object();
  }
};

TEST_F(Settings, FirstStartAsksAndCloseSavesForTheNextStart) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  QWidget* dialog = TheDialog(window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("UserID")->text(), "");
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("ViewAllUsers")->isChecked());
  EXPECT_EQ(dialog->findChild<QComboBox*>("DateFormat")->currentText(), "mm/dd/yy");
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Background")->value(), 0);
  EXPECT_EQ(dialog->findChild<QComboBox*>("Foreground")->currentText(), "BLACK");
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Notification")->value(), 0);

  TypeUserID(dialog, "OFFICE1");
  TypeInto(dialog, "Notification", "25");
  Click(dialog, "Close");

  EXPECT_TRUE(Dialogs(window).isEmpty());
  EXPECT_EQ(window->CurrentUser, "OFFICE1");
  // The filter is the user ID padded to eight characters.
  EXPECT_EQ(window->FilterOnUserID, "OFFICE1 ");
  const QJsonObject saved = SettingsFile();
  EXPECT_EQ(saved["cUserID"].toString(), "OFFICE1");
  EXPECT_EQ(saved["nNotifyme"].toInt(), 25);
  EXPECT_EQ(saved["cDformat"].toString(), "mm/dd/yy");
  // BLACK, the default foreground, is saved as hue 1.
  EXPECT_EQ(saved["nHue"].toInt(), 1);
  EXPECT_TRUE(messages_.log().empty());

  AppQuit(window);
  // The quit window is dropped so Start builds a new one from the saved file alone.
  windows_.clear();
  SCHEDULE* next = Start();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(Dialogs(next).isEmpty());
  EXPECT_EQ(next->CurrentUser, "OFFICE1");
  EXPECT_EQ(Public().nNotifyme, 25);
  Click(next, "Settings");
  QWidget* again = TheDialog(next);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->findChild<QLineEdit*>("UserID")->text(), "OFFICE1");
  EXPECT_EQ(again->findChild<QSpinBox*>("Notification")->value(), 25);
}

TEST_F(Settings, FirstStartFrameCloseSavesToo) {
  SCHEDULE* window = Start();
  ASSERT_NE(window, nullptr);
  QWidget* dialog = TheDialog(window);
  ASSERT_NE(dialog, nullptr);
  TypeUserID(dialog, "OFFICE1");
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Dialogs(window).isEmpty());
  EXPECT_EQ(SettingsFile()["cUserID"].toString(), "OFFICE1");
}

TEST_F(Settings, CloseAppliesForThisRunSaveAlsoWritesTheFile) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  const QByteArray before = ReadMachineFile(kSettingsFile);

  Click(window, "Settings");
  TypeInto(TheDialog(window), "Notification", "30");
  Click(TheDialog(window), "Close");
  EXPECT_EQ(Public().nNotifyme, 30);
  // Close applies the values for this run, but the file stays byte for byte the same.
  EXPECT_EQ(ReadMachineFile(kSettingsFile), before);

  Click(window, "Settings");
  TypeInto(TheDialog(window), "Notification", "45");
  // Closing the frame applies the values just as Close does.
  TheDialog(window)->close();  // the frame: as Close
  EXPECT_EQ(Public().nNotifyme, 45);
  EXPECT_EQ(ReadMachineFile(kSettingsFile), before);

  Click(window, "Settings");
  // The reopened dialog shows the value applied at 45, not the 10 in the file.
  EXPECT_EQ(TheDialog(window)->findChild<QSpinBox*>("Notification")->value(), 45);
  TypeInto(TheDialog(window), "Notification", "60");
  Click(TheDialog(window), "Save");
  EXPECT_TRUE(Dialogs(window).isEmpty());
  EXPECT_EQ(SettingsFile()["nNotifyme"].toInt(), 60);
  EXPECT_EQ(SettingsFile()["cUserID"].toString(), "OFFICE1");
}

TEST_F(Settings, EmptyUserIDIsRefusedAndTheDialogStays) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  const QByteArray before = ReadMachineFile(kSettingsFile);
  Click(window, "Settings");
  QWidget* dialog = TheDialog(window);
  TypeUserID(dialog, "   ");
  TypeInto(dialog, "Notification", "99");
  Click(dialog, "Save");

  EXPECT_EQ(messages_.MessageTexts(), std::vector<QString>{"You must enter a User ID!"});
  EXPECT_TRUE(dialog->isVisible());
  // After the refusal, nothing typed is applied and the file is untouched. The public user ID
  // reads empty while CurrentUser keeps OFFICE1.
  EXPECT_EQ(Public().cUserID, "");
  EXPECT_EQ(Public().nNotifyme, 10);
  EXPECT_EQ(window->CurrentUser, "OFFICE1");
  EXPECT_EQ(ReadMachineFile(kSettingsFile), before);

  // The refusal ended the dialog's turn, so the button opens another one.
  Click(window, "Settings");
  EXPECT_EQ(Dialogs(window).size(), 2);

  // Typing goes into the first, still-open dialog. Its Close then applies both the new ID and the
  // 99 typed before the refusal.
  TypeUserID(dialog, "OFFICE2");
  Click(dialog, "Close");
  EXPECT_EQ(window->CurrentUser, "OFFICE2");
  EXPECT_EQ(Public().nNotifyme, 99);
}

TEST_F(Settings, OnlyOneDialogAtATime) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  Click(window, "Settings");
  Click(window, "Settings");
  // A direct call also finds the open dialog and opens no other.
  SettingsDialog(window, false);
  EXPECT_EQ(Dialogs(window).size(), 1);
  Click(TheDialog(window), "Close");
  EXPECT_TRUE(Dialogs(window).isEmpty());
  Click(window, "Settings");
  EXPECT_EQ(Dialogs(window).size(), 1);
}

TEST_F(Settings, DayFirstFormatTakesEffectAtOnce) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  Click(window, "Settings");
  Choose(TheDialog(window), "DateFormat", "dd.mm.yy");
  Click(TheDialog(window), "Save");
  EXPECT_EQ(rt::DateFormat(), "dd.mm.yy");
  // Day-first order is used at once both for writing and for reading dates.
  EXPECT_EQ(rt::DateToText(QDate(2001, 8, 26)), "26.08.01");
  EXPECT_EQ(rt::TextToDate("05.04.01"), QDate(2001, 4, 5));
  // The title names the month in words, so the format leaves it unchanged.
  EXPECT_EQ(window->windowTitle(), "March 2001");
  EXPECT_EQ(SettingsFile()["cDformat"].toString(), "dd.mm.yy");
  Click(window, "Report");
  auto* start = window->findChild<QLineEdit*>("StartDate");
  ASSERT_NE(start, nullptr);
  // The report dialog's default start date is written in the new order.
  EXPECT_EQ(start->text(), "26.03.01");
}

TEST_F(Settings, PictureElevenAndPaleGrayReachTheMainWindow) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  Click(window, "Settings");
  TypeInto(TheDialog(window), "Background", "11");
  Choose(TheDialog(window), "Foreground", "PALEGRAY");
  Click(TheDialog(window), "Close");

  // Background 11 becomes picture 1011. PALEGRAY is item 14 of the list and is stored as hue 15,
  // as BLACK at item 0 gives 1.
  EXPECT_EQ(Public().nBackground, 1011);
  EXPECT_EQ(Public().cHue, "PALEGRAY");
  EXPECT_EQ(Public().nHue, 15);
  EXPECT_EQ(window->BackGroundBitMap, 1011);
  EXPECT_EQ(window->ForegroundColor, 15);
  EXPECT_EQ(window->palette().brush(QPalette::Window).texture().toImage(),
            QPixmap(":/bitmaps/1011.png").toImage());
  EXPECT_EQ(window->oStatic->palette().color(QPalette::WindowText), rt::PaletteColor(15));
  EXPECT_EQ(CellOf(window, 12)->palette().color(QPalette::WindowText), rt::PaletteColor(15));
}

TEST_F(Settings, ViewAllUsersWidensTheMonthToEveryUser) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  AddAppt("OFFICE2", QDate(2001, 3, 12));
  AddAppt("OFFICE1", QDate(2001, 3, 14));
  window->PaintMonth(window->CurrDate);
  EXPECT_EQ(CellOf(window, 12)->text(), "  12");
  // Angle brackets mark a day with an appointment of the filtered user. OFFICE2's day 12 stays
  // unmarked.
  EXPECT_EQ(CellOf(window, 14)->text(), "<14>");

  Click(window, "Settings");
  QTest::mouseClick(TheDialog(window)->findChild<QCheckBox*>("ViewAllUsers"), Qt::LeftButton);
  Click(TheDialog(window), "Close");
  EXPECT_EQ(window->FilterOnUserID, "");
  EXPECT_EQ(window->CurrentUser, "OFFICE1");
  // View All Users empties the filter but keeps CurrentUser, so day 12 is now marked too.
  EXPECT_EQ(CellOf(window, 12)->text(), "<12>");

  Click(window, "Settings");
  QTest::mouseClick(TheDialog(window)->findChild<QCheckBox*>("ViewAllUsers"), Qt::LeftButton);
  Click(TheDialog(window), "Close");
  // Clicking the box again restores the padded filter, and day 12 loses its mark.
  EXPECT_EQ(window->FilterOnUserID, "OFFICE1 ");
  EXPECT_EQ(CellOf(window, 12)->text(), "  12");
}

TEST_F(Settings, EnterAndArrowsMoveThroughTheFields) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  Click(window, "Settings");
  QWidget* dialog = TheDialog(window);
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  const char* order[] = {"UserID",     "ViewAllUsers", "DateFormat",
                         "Background", "Foreground",   "Notification"};
  dialog->findChild<QWidget*>(order[0])->setFocus();
  for (int i = 1; i < 6; ++i) {
    // Return and Down take turns moving forward, one field at a time, through all six controls.
    QTest::keyClick(dialog->focusWidget(), i % 2 ? Qt::Key_Return : Qt::Key_Down);
    // Focus changes may be posted, so they are delivered before focusWidget is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog->focusWidget(), dialog->findChild<QWidget*>(order[i])) << order[i];
  }
  for (int i = 4; i >= 0; --i) {
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Up);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog->focusWidget(), dialog->findChild<QWidget*>(order[i])) << order[i];
  }
  // Arrows used for moving must not step the spin boxes or change the combo box, so every value is
  // still the one the dialog opened with.
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Background")->value(), 0);
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Notification")->value(), 10);
  EXPECT_EQ(dialog->findChild<QComboBox*>("DateFormat")->currentText(), "mm/dd/yy");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("UserID")->text(), "OFFICE1");
}

TEST_F(Settings, DialogIsLaidOutAsDesigned) {
  SCHEDULE* window = StartAsOffice1();
  ASSERT_NE(window, nullptr);
  Click(window, "Settings");
  QWidget* dialog = TheDialog(window);
  EXPECT_EQ(dialog->windowTitle(), "User Settings");
  EXPECT_EQ(dialog->size(), QSize(250, 250));
  EXPECT_EQ(rt::Position(dialog), QPoint(150, 200));
  // A tool window with no minimize or maximize button, owned by the main window.
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(dialog->windowFlags() &
               (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(dialog->parentWidget(), window);

  const struct {
    const char* name;
    QPoint pos;
    QSize size;
  } controls[] = {
      {"UserID", {100, 170}, {52, 20}},     {"ViewAllUsers", {100, 145}, {90, 20}},
      {"DateFormat", {100, 115}, {80, 20}}, {"Background", {100, 90}, {50, 20}},
      {"Foreground", {100, 65}, {80, 20}},  {"Notification", {100, 40}, {50, 20}},
  };
  for (const auto& c : controls) {
    auto* control = dialog->findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(rt::Position(control), c.pos) << c.name;
    EXPECT_EQ(control->size(), c.size) << c.name;
  }
  // Eight characters is the user ID width that the padded filter uses. Background's maximum of 11
  // gives picture 1011.
  EXPECT_EQ(dialog->findChild<QLineEdit*>("UserID")->maxLength(), 8);
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Background")->maximum(), 11);
  EXPECT_EQ(dialog->findChild<QSpinBox*>("Notification")->maximum(), 120);
  QStringList formats;
  auto* box = dialog->findChild<QComboBox*>("DateFormat");
  for (int i = 0; i < box->count(); ++i) formats << box->itemText(i);
  EXPECT_EQ(formats, QStringList({"mm/dd/yy", "yy.mm.dd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy",
                                  "yy/mm/dd", "mm-dd-yy"}));
  EXPECT_EQ(dialog->findChild<QComboBox*>("Foreground")->itemText(14), "PALEGRAY");
}

}  // namespace
