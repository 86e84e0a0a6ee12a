/*
 * Builds the search results window. The constructor lays out the frame, the list box and the Close
 * button. create() then applies the look and shows the window. addItem keeps the list rows and
 * aBlocks in step, so activating a row calls itemSelected, which runs that row's action with its
 * 1-based index. Closing by button or title bar goes through Destroy.
 */
#include "gui/schedule/apptselection.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "gui/schedule/fonts.h"
#include "gui/schedule/publics.h"
#include "runtime/ui/geometry.h"
#include "runtime/ui/palette.h"

APPTSELECTION::APPTSELECTION(QWidget* oOwner, std::optional<QPoint> aPos,
                             std::optional<QSize> aSize, bool lVisible)
    : QWidget(oOwner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      visible_(lVisible) {
  // Closing this tool window must not end the application, even when it is the last visible
  // window.
  setAttribute(Qt::WA_QuitOnClose, false);
  setObjectName("APPTSELECTION");
  setWindowIcon(QIcon(":/schedule.png"));
  setWindowTitle("Found Appointments");
  rt::SetGeometry(this, aPos.value_or(QPoint(76, 162)), aSize.value_or(QSize(347, 360)));
  staticBox = new QFrame(this);
  staticBox->setFrameShape(QFrame::Box);
  rt::SetGeometry(staticBox, {17, 57}, {308, 248});
  listBox = new QListWidget(this);
  rt::SetGeometry(listBox, {21, 60}, {299, 242});
  buttonOK = new QPushButton("Close", this);
  rt::SetGeometry(buttonOK, {120, 13}, {96, 30});
  connect(buttonOK, &QPushButton::clicked, this, &APPTSELECTION::Destroy);
  // Activation (double-click or Enter) runs the chosen entry's action.
  connect(listBox, &QListWidget::itemActivated, this, [this] { itemSelected(); });
}

APPTSELECTION& APPTSELECTION::create() {
  QPalette look = palette();
  if (backgroundBitmap) {
    look.setBrush(QPalette::Window,
                  QBrush(QPixmap(QString(":/bitmaps/%1.png").arg(*backgroundBitmap))));
    look.setColor(QPalette::WindowText, rt::PaletteColor(Public().nHue));
  } else {
    look.setColor(QPalette::Window, rt::PaletteColor(15));
  }
  setPalette(look);
  setAutoFillBackground(true);
  setFont(HelvFont(8, false));
  if (visible_) show();
  return *this;
}

APPTSELECTION& APPTSELECTION::addItem(const QString& cItem, Block bBlock) {
  // Skipping an entry without an action keeps row r paired with aBlocks[r].
  if (!bBlock) return *this;
  listBox->addItem(cItem);
  aBlocks.push_back(std::move(bBlock));
  return *this;
}

APPTSELECTION& APPTSELECTION::itemSelected() {
  const QList<QListWidgetItem*> selected = listBox->selectedItems();
  // With the second row selected, row 1 gives index 2 and runs aBlocks[1](2); with nothing
  // selected the index is 0 and nothing runs.
  const int index = selected.isEmpty() ? 0 : listBox->row(selected.front()) + 1;
  if (index > 0) aBlocks[index - 1](index);
  return *this;
}

bool APPTSELECTION::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && on_focus_in) on_focus_in();
  return QWidget::event(event);
}

void APPTSELECTION::closeEvent(QCloseEvent* event) {
  // The close is refused so that Destroy hides the window, schedules its deletion and returns the
  // focus to the owner.
  event->ignore();
  Destroy();
}

void APPTSELECTION::Destroy() {
  hide();
  // Deferred, because Destroy can run from the Close button's own signal.
  deleteLater();
  if (QWidget* owner = parentWidget()) owner->activateWindow();
}
