/*
 * Shows the records a navigator walks as rows of a read-only, single-selection table. The private
 * Model walks the navigator once per Load and caches each row's record number and column texts, up
 * to kMaxRows rows. The view then maps rows back to record numbers. Refresh remembers the record
 * pointer, reloads with selection signals blocked, and puts the pointer back on a row, or where it
 * was when there are no rows. Every later change of the current row goes through OnCurrentChanged,
 * which moves the navigator and emits rowChosen.
 */
#include "runtime/ui/browse.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace rt {

namespace {

// A browse never holds more rows than this; the rest of a larger table is
// reached through the tools that search it.
constexpr int kMaxRows = 200000;

}  // namespace

// Table model over a snapshot: rows_ changes only in Load, so scrolling never moves the navigator.
class Browse::Model : public QAbstractTableModel {
 public:
  // One cached row: the record it came from and its cell texts in column order.
  struct Row {
    uint32_t recno;
    QStringList cells;
  };

  explicit Model(std::vector<BrowseColumn> columns) : columns_(std::move(columns)) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
    // QStringList::value gives an empty string for a column past the cached cells.
    return rows_[index.row()].cells.value(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QVariant();
    return columns_[section].heading;
  }

  // Leaves the navigator on the last row read, or at end of file; callers must put the pointer
  // back themselves. A skip that moves fewer than one row means there is no next row, so the walk
  // stops there as well as at end of file or at kMaxRows.
  void Load(const BrowseNavigator& nav) {
    beginResetModel();
    rows_.clear();
    nav.go_top();
    while (!nav.at_end() && static_cast<int>(rows_.size()) < kMaxRows) {
      rows_.push_back(ReadRow(nav.recno()));
      if (nav.skip(1) != 1) break;
    }
    endResetModel();
  }

  // Linear search of the cache; -1 when the record is not among the loaded rows, for example past
  // the kMaxRows cap.
  int RowOf(uint32_t recno) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].recno == recno) return static_cast<int>(i);
    }
    return -1;
  }

  const Row& At(int row) const { return rows_[row]; }
  const std::vector<BrowseColumn>& columns() const { return columns_; }

 private:
  // The columns read whatever record the navigator stands on, so this must run while it stands on
  // recno.
  Row ReadRow(uint32_t recno) const {
    Row row{recno, {}};
    for (const auto& column : columns_) row.cells << column.value();
    return row;
  }

  std::vector<BrowseColumn> columns_;
  std::vector<Row> rows_;
};

Browse::Browse(QWidget* parent, BrowseNavigator navigator, std::vector<BrowseColumn> columns)
    : QTableView(parent), navigator_(std::move(navigator)), model_(new Model(std::move(columns))) {
  // Parented to the view so the model is deleted with it.
  model_->setParent(this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  // Widths are counted in widths of the digit '0'; e.g. 10 chars at 7 px give 70, a 50 px heading
  // loses to that, and the column gets 70 + 12 = 82 px.
  int char_width = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < model_->columnCount(); ++c) {
    const BrowseColumn& column = model_->columns()[c];
    int text = char_width * column.width_chars;
    int heading = fontMetrics().horizontalAdvance(column.heading);
    setColumnWidth(c, std::max(text, heading) + 12);
  }
  // Connected after setModel, since setModel gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(current); });
  Refresh();
}

void Browse::Refresh() {
  // At end of file there is no record to find again, so 0 is searched for; resting keeps the raw
  // position for when no row is chosen.
  uint32_t pointer = navigator_.at_end() ? 0 : navigator_.recno();
  uint32_t resting = navigator_.recno();
  {
    // Without the blocker the model reset could fire currentRowChanged and move the navigator in
    // the middle of the walk.
    QSignalBlocker block(selectionModel());
    model_->Load(navigator_);
  }
  int row = model_->RowOf(pointer);
  // A pointer off the loaded rows falls back to the first row.
  if (row < 0 && model_->rowCount() > 0) row = 0;
  // Load left the navigator at the end of its walk, so it is put back on the selected row's
  // record, or where it was when the browse is empty.
  navigator_.go_to(row >= 0 ? model_->At(row).recno : resting);
  if (row >= 0) {
    // Selecting silently keeps Refresh from emitting rowChosen.
    QSignalBlocker block(selectionModel());
    setCurrentIndex(model_->index(row, 0));
  }
}

int Browse::RowCount() const { return model_->rowCount(); }

QString Browse::Cell(int row, int column) const {
  return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

int Browse::CurrentRow() const {
  QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

uint32_t Browse::CurrentRecNo() const {
  int row = CurrentRow();
  return row >= 0 ? model_->At(row).recno : 0;
}

void Browse::SelectRow(int row) {
  // Rows out of range are ignored without any signal.
  if (row < 0 || row >= model_->rowCount()) return;
  QModelIndex index = model_->index(row, 0);
  if (CurrentRow() == row) {
    OnCurrentChanged(index);  // no change signal comes for the row already current
  } else {
    setCurrentIndex(index);
  }
}

void Browse::OnCurrentChanged(const QModelIndex& current) {
  // An invalid index, as when the selection is cleared, leaves the navigator alone.
  if (!current.isValid()) return;
  uint32_t recno = model_->At(current.row()).recno;
  navigator_.go_to(recno);
  emit rowChosen(recno);
}

}  // namespace rt
