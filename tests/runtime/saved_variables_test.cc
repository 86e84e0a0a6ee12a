/*
 * Checks that SavedVariables saves bound variables under their names and restores them. Bindings
 * records a pointer to each member, so Save reads, and Restore writes, the fields of the Variables
 * object that built it. Restore reads a JSON object and changes only the names present with the
 * matching type. It lists the bound names whose value has another type. It reports read false for
 * missing, empty or non-object files.
 */
#include "runtime/saved_variables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The settings variables of the program, bound under their names.
struct Variables {
  QString cUserID;
  int nBackground = 1000;
  bool lIsmaster = false;
  QString cDformat = "mm/dd/yy";

  // The bound C++ type decides which JSON type Restore accepts for each name.
  rt::SavedVariables Bindings() {
    rt::SavedVariables vars;
    vars.Bind("cUserID", &cUserID);
    vars.Bind("nBackground", &nBackground);
    vars.Bind("lIsmaster", &lIsmaster);
    vars.Bind("cDformat", &cDformat);
    return vars;
  }
};

class SavedVariablesTest : public ::testing::Test {
 protected:
  // This path's subfolder does not exist yet, so Save must create it. WriteFile and WrittenPath
  // use the temporary folder itself.
  QString Path() const { return dir_.filePath("sub/calendar.xpf"); }
  void WriteFile(const QByteArray& content) {
    QFile file(dir_.filePath("calendar.xpf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  QString WrittenPath() const { return dir_.filePath("calendar.xpf"); }

  QTemporaryDir dir_;
};

TEST_F(SavedVariablesTest, SavedValuesComeBackWithTheirTypes) {
  Variables saved{"OFFICE1", 1005, true, "dd.mm.yy"};
  ASSERT_TRUE(saved.Bindings().Save(Path()));
  Variables restored;
  const auto result = restored.Bindings().Restore(Path());
  EXPECT_TRUE(result.read);
  EXPECT_TRUE(result.wrong_type.isEmpty());
  EXPECT_EQ(restored.cUserID, "OFFICE1");
  EXPECT_EQ(restored.nBackground, 1005);
  EXPECT_TRUE(restored.lIsmaster);
  EXPECT_EQ(restored.cDformat, "dd.mm.yy");
}

// Only names in the file change. The unbound somethingElse is ignored, and absent names keep their
// values.
TEST_F(SavedVariablesTest, RestoreIsAdditive) {
  WriteFile(R"({"nBackground": 1003, "somethingElse": "x"})");
  Variables vars{"KEEP", 1000, true, "yy.mm.dd"};
  const auto result = vars.Bindings().Restore(WrittenPath());
  EXPECT_TRUE(result.read);
  EXPECT_EQ(vars.nBackground, 1003);
  EXPECT_EQ(vars.cUserID, "KEEP");
  EXPECT_TRUE(vars.lIsmaster);
  EXPECT_EQ(vars.cDformat, "yy.mm.dd");
}

TEST_F(SavedVariablesTest, ValuesOfAnotherTypeAreReportedAndLeftAlone) {
  // Quoted numbers, 1 or "true" for a bool, null, numbers for a string and 1004.5 for an int are
  // all refused. The refused names are listed in binding order, not file order.
  const QByteArray files[] = {
      R"({"cDformat": 5, "nBackground": "1004", "lIsmaster": 1, "cUserID": "OK"})",
      R"({"cDformat": null, "nBackground": 1004.5, "lIsmaster": "true", "cUserID": "OK"})",
  };
  for (const QByteArray& content : files) {
    WriteFile(content);
    Variables vars;
    const auto result = vars.Bindings().Restore(WrittenPath());
    EXPECT_TRUE(result.read);
    EXPECT_EQ(result.wrong_type, QStringList({"nBackground", "lIsmaster", "cDformat"}));
    EXPECT_EQ(vars.cDformat, "mm/dd/yy");
    EXPECT_EQ(vars.nBackground, 1000);
    EXPECT_FALSE(vars.lIsmaster);
    EXPECT_EQ(vars.cUserID, "OK");
  }
}

TEST_F(SavedVariablesTest, DamagedOrMissingFilesChangeNothing) {
  // These are empty, cut off, an array, a bare string and binary bytes; none is read and nothing
  // changes.
  const QByteArray damaged[] = {"", "{\"cUserID\": \"A", "[1, 2]", "\"text\"",
                                "\x00\xff\x13garbage"};
  for (const QByteArray& content : damaged) {
    WriteFile(content);
    Variables vars;
    const auto result = vars.Bindings().Restore(WrittenPath());
    EXPECT_FALSE(result.read) << content.toStdString();
    EXPECT_EQ(vars.cUserID, "");
    EXPECT_EQ(vars.nBackground, 1000);
  }
  Variables vars;
  EXPECT_FALSE(vars.Bindings().Restore(dir_.filePath("none.xpf")).read);
  EXPECT_FALSE(vars.Bindings().Restore(dir_.path()).read);  // a folder, not a file
}

TEST_F(SavedVariablesTest, AFailedSaveLeavesTheOldFileAndSaysWhy) {
  WriteFile("{}");
  Variables vars{"NEW"};
  QString error;
  // The folder cannot be made: a file stands where it would be.
  EXPECT_FALSE(vars.Bindings().Save(WrittenPath() + "/calendar.xpf", &error));
  EXPECT_FALSE(error.isEmpty());
  QFile file(WrittenPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "{}");
}

}  // namespace
