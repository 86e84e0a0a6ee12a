// The results window of an appointment search: the found appointments in a
// framed list box with a "Close" button below. Choosing an entry runs the
// action that was added with it.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QListWidget;
class QPushButton;

class APPTSELECTION : public QWidget {
  Q_OBJECT

 public:
  // An action of an entry; it gets the entry's index (1 for the first).
  using Block = std::function<void(int index)>;

  // init: a window owned by `oOwner` (it moves with it and stays out of
  // the task list) at `aPos` (lower-left corner on the desktop, 76, 162
  // when missing) with the drawing area `aSize` (347 x 360 when missing),
  // titled "Found Appointments", with its frame, list box and button.
  explicit APPTSELECTION(QWidget* oOwner, std::optional<QPoint> aPos = std::nullopt,
                         std::optional<QSize> aSize = std::nullopt, bool lVisible = true);

  // Gives the drawing area its look (the picture `backgroundBitmap` with the
  // text in nHue, else pale gray) and its font, and shows the window when
  // it was made visible.
  APPTSELECTION& create();
  // Appends `cItem` to the list and `bBlock` to aBlocks; nothing without an
  // action.
  APPTSELECTION& addItem(const QString& cItem, Block bBlock);
  // Runs the action of the first selected entry, if any.
  APPTSELECTION& itemSelected();

  std::vector<Block> aBlocks;
  QFrame* staticBox = nullptr;
  QListWidget* listBox = nullptr;
  QPushButton* buttonOK = nullptr;
  std::optional<int> backgroundBitmap;  // picture 1000..1011, set by the creator

  std::function<void()> on_focus_in;  // run whenever the window gets the focus

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Destroys the window and gives the focus to its owner.
  void Destroy();

  bool visible_;
};
