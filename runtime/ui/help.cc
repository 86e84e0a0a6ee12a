/*
 * Shows the help pages in one QTextBrowser window that ShowContents builds on demand.
 */
#include "runtime/ui/help.h"

#include <QTextBrowser>

namespace rt {

HelpViewer::HelpViewer(QWidget* owner, QString title, QUrl contents)
    : QObject(owner), owner_(owner), title_(std::move(title)), contents_(std::move(contents)) {}

void HelpViewer::ShowContents() {
  // The QPointer clears when WA_DeleteOnClose deletes a closed window, so the next call builds a
  // new one.
  if (!browser_) {
    browser_ = new QTextBrowser(owner_);
    browser_->setWindowFlag(Qt::Window);
    browser_->setAttribute(Qt::WA_DeleteOnClose);
    browser_->setWindowTitle(title_);
    browser_->setOpenExternalLinks(true);
    browser_->resize(560, 480);
  }
  browser_->setSource(contents_);
  browser_->show();
  browser_->raise();
  browser_->activateWindow();
}

}  // namespace rt
