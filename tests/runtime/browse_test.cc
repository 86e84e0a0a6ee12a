/*
 * Tests rt::Browse against FakeTable, a vector of record numbers with a position that acts as the
 * table's record pointer. The fake hands Browse navigator callbacks (go top, skip, end test,
 * record number, go to record) and two columns that read the current row. Each test builds a
 * Browse over the fake, then checks the rows and cells it lists, the row it selects and where it
 * leaves the pointer: at end of file, on an empty table, after choosing a row and after a refresh.
 */
#include "runtime/ui/browse.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// A record pointer over a list of record numbers, standing in for a table
// walked in some order: position == rows.size() is end of file.
struct FakeTable {
  std::vector<uint32_t> rows;
  size_t pos = 0;

  rt::BrowseNavigator Navigator() {
    rt::BrowseNavigator nav;
    nav.go_top = [this] { pos = 0; };
    // Moves at most n rows, stops on the first or last row and returns how far it went; rows {7,
    // 3, 9, 4} at pos 2 with skip(5) reach pos 3 and return 1, never end of file.
    nav.skip = [this](int64_t n) -> int64_t {
      int64_t moved = 0;
      while (moved < n && pos + 1 < rows.size()) ++pos, ++moved;
      while (moved > n && pos > 0) --pos, --moved;
      return moved;
    };
    nav.at_end = [this] { return pos >= rows.size(); };
    // Off the end this gives 999, which is not a record number in any of these tests.
    nav.recno = [this] { return pos < rows.size() ? rows[pos] : 999u; };
    nav.go_to = [this](uint32_t recno) {
      // An unknown record leaves pos at rows.size(), which is end of file.
      pos = rows.size();
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == recno) pos = i;
    };
    return nav;
  }
  std::vector<rt::BrowseColumn> Columns() {
    // Both columns read rows[pos], so Browse must put the pointer on a row before it reads a cell.
    return {{"Rec", 4, [this] { return QString::number(rows[pos]); }},
            {"Twice", 6, [this] { return QString::number(rows[pos] * 2); }}};
  }
};

TEST(Browse, ListsEveryRowAndKeepsThePointerOnItsRecord) {
  FakeTable t{{7, 3, 9, 4}};
  t.pos = 2;  // on record 9
  rt::Browse browse(nullptr, t.Navigator(), t.Columns());
  ASSERT_EQ(browse.RowCount(), 4);
  EXPECT_EQ(browse.Cell(0, 0), "7");
  // Row 3 holds record 4, and column 1 doubles it to 8.
  EXPECT_EQ(browse.Cell(3, 1), "8");
  EXPECT_EQ(browse.CurrentRow(), 2);
  EXPECT_EQ(browse.CurrentRecNo(), 9u);
  // Listing every row moves the pointer, yet it ends back on record 9.
  EXPECT_EQ(t.rows[t.pos], 9u);
}

TEST(Browse, PointerAtEndOfFileSelectsTheFirstRow) {
  FakeTable t{{5, 6}};
  t.pos = 2;
  rt::Browse browse(nullptr, t.Navigator(), t.Columns());
  EXPECT_EQ(browse.CurrentRow(), 0);
  // pos 2 equals rows.size(), which is end of file, so Browse moves the pointer to the first row.
  EXPECT_EQ(t.pos, 0u);
}

TEST(Browse, EmptyViewHasNoRowAndLeavesThePointerAtEnd) {
  FakeTable t{{}};
  rt::Browse browse(nullptr, t.Navigator(), t.Columns());
  EXPECT_EQ(browse.RowCount(), 0);
  EXPECT_EQ(browse.CurrentRow(), -1);
  EXPECT_EQ(browse.CurrentRecNo(), 0u);
}

TEST(Browse, ChoosingARowMovesThePointerAndSignalsOnce) {
  FakeTable t{{1, 2, 3}};
  rt::Browse browse(nullptr, t.Navigator(), t.Columns());
  QSignalSpy chosen(&browse, &rt::Browse::rowChosen);
  browse.SelectRow(2);
  EXPECT_EQ(t.rows[t.pos], 3u);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toUInt(), 3u);

  browse.show();
  browse.setFocus();
  // Up from row 2 (record 3) selects row 1 and moves the pointer to record 2.
  QTest::keyClick(&browse, Qt::Key_Up);
  EXPECT_EQ(t.rows[t.pos], 2u);
}

TEST(Browse, RefreshShowsChangedRowsAndFollowsThePointer) {
  FakeTable t{{1, 2, 3}};
  rt::Browse browse(nullptr, t.Navigator(), t.Columns());
  t.rows = {4, 1, 2, 3};
  t.pos = 3;  // record 3, now the fourth row
  browse.Refresh();
  EXPECT_EQ(browse.RowCount(), 4);
  // Record 3 moved from index 2 to index 3, and the selection follows it.
  EXPECT_EQ(browse.CurrentRow(), 3);
  EXPECT_EQ(browse.Cell(0, 0), "4");
}

}  // namespace
