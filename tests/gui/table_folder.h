// A fixture for window tests over tables: a fresh working folder as the
// current directory, records with the deleted flag hidden (as the program
// runs), and the main session's tables closed at the end.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "gui/schedule/tables.h"
#include "runtime/table/work_area.h"

class TableFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    table::SetHideDeleted(true);
  }
  void TearDown() override {
    tables::MainSession().CloseAll();
    QDir::setCurrent(previous_);
  }

  QTemporaryDir dir_;
  QString previous_;
};
