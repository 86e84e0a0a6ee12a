/*
 * Builds the login dialog's two labels, its button and its two length-limited entry fields.
 * LOGIN_WND then centres the dialog, binds the CalatK key handler to both fields and forwards
 * button clicks to LoginAction when that is set. create() runs the base create, collects the
 * caption controls for Translate, and shows the window application-modal. destroy() hides the
 * window and clears its modality before the base destroy.
 */
#include "gui/schedule/login_wnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/schedule/picsle.h"

_LOGIN_WND::_LOGIN_WND(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize)
    : OrviDialog(oParent, oOwner, aPos, aSize) {
  setFont(QFont("Arial", 8));
  setWindowTitle("Login_Wnd");
  Static1 = FormLabel(this, "Login Password:", kAlignRightCentred, {16, 56}, {88, 24});
  Static2 = FormLabel(this, "User ID:", kAlignRightCentred, {24, 96}, {80, 24});
  LoginButton = FormButton(this, "Login", {56, 16}, {104, 32});
  User_ID = FormEntryField(this, 6, {112, 96}, {80, 24});
  User_PW = FormEntryField(this, 10, {112, 56}, {80, 24});
  User_PW->setEchoMode(QLineEdit::Password);
}

LOGIN_WND::LOGIN_WND(QWidget* oParent, QWidget* oOwner, QPoint aPos, QSize aSize)
    : _LOGIN_WND(oParent, oOwner, aPos, aSize) {
  lCenter = true;
  setWindowTitle("Login");
  rt::BindKeyHandler(User_ID, CalatK);
  rt::BindKeyHandler(User_PW, CalatK);
  connect(LoginButton, &QPushButton::clicked, this, [this] {
    if (LoginAction) LoginAction();
  });
}

OrviDialog* LOGIN_WND::create() {
  _LOGIN_WND::create();
  // Collected before Translate, which walks this list to replace each caption.
  aCaptionObjs = GetCaptionObj(this);
  Translate();
  setWindowModality(Qt::ApplicationModal);
  show();
  return this;
}

void LOGIN_WND::destroy() {
  hide();
  // Modality is cleared before the base destroy so the rest of the application is no longer
  // blocked while deletion waits for the event loop.
  setWindowModality(Qt::NonModal);
  OrviDialog::destroy();
}
