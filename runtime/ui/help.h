// The program's help: its own HTML pages, shown in a help window that opens
// at the contents page. The window is made on first use and reused.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

class QWidget;

namespace rt {

class HelpViewer : public QObject {
  Q_OBJECT

 public:
  // `owner` owns the help window; `contents` is the contents page (a qrc:
  // or file: URL); `title` the help window's title.
  HelpViewer(QWidget* owner, QString title, QUrl contents);

  // Shows the help window at the contents page and brings it to the front.
  void ShowContents();
  // The help window, or nullptr before the first ShowContents.
  QTextBrowser* window() const { return browser_; }

 private:
  QWidget* owner_;
  QString title_;
  QUrl contents_;
  QPointer<QTextBrowser> browser_;
};

}  // namespace rt
