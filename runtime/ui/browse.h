// A table browse: a QTableView whose rows are the records a navigator walks
// through, with the work area's record pointer as the row cursor.
//
// The navigator is the window's own view of its table (a day's appointments,
// one user's occasions, every holiday...): go to its first row, skip rows,
// and read or set the physical position (the record number). The columns
// read the current record. Refresh() walks the rows once, caches their
// texts, and puts the record pointer back where it was; choosing a row moves
// the record pointer to that row's record.
//
// Thread safety: event-loop thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

namespace table {
class WorkArea;
}

namespace rt {

struct BrowseNavigator {
  std::function<void()> go_top;               // to the first row (or end of file)
  std::function<int64_t(int64_t n)> skip;     // moves up to n rows; returns rows moved
  std::function<bool()> at_end;               // no current row (end of file)
  std::function<uint32_t()> recno;            // the physical position
  std::function<void(uint32_t recno)> go_to;  // back to a physical position

  // Every record of `area` in its current order (deleted records hidden as
  // the engine's switch says).
  static BrowseNavigator AllRecords(table::WorkArea* area);
};

struct BrowseColumn {
  QString heading;
  int width_chars = 10;
  std::function<QString()> value;  // reads the current record

  // A column showing a field's stored text (trailing blanks kept as stored).
  static BrowseColumn Field(table::WorkArea* area, const QString& heading, const char* field);
};

class Browse : public QTableView {
  Q_OBJECT
 public:
  Browse(QWidget* parent, BrowseNavigator navigator, std::vector<BrowseColumn> columns);

  // Reloads every row from the navigator and selects the row of the record
  // the pointer stands on (the first row when it stands on none).
  void Refresh();
  int RowCount() const;
  QString Cell(int row, int column) const;
  int CurrentRow() const;         // -1 when there is no row
  uint32_t CurrentRecNo() const;  // 0 when there is no row
  // Selects a row and moves the record pointer to its record.
  void SelectRow(int row);

 signals:
  // The user (or SelectRow) moved the row cursor; the record pointer stands
  // on `recno`.
  void rowChosen(uint32_t recno);

 private:
  class Model;
  void OnCurrentChanged(const QModelIndex& current);

  BrowseNavigator navigator_;
  Model* model_;
};

}  // namespace rt
