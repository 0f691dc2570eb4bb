/*
 * Checks the folder and file operations of CIUtilBox on real temporary folders, and at the end its
 * hex parsing, list copying and workbook check. Tests build a small tree with writeAll() and
 * mkpath(), run one operation and compare the result code and what is on disk, often through the
 * snapshot made by tree(). Paths are passed both with forward slashes and in the backslash form of
 * winFolder(), and both have to work. Deleting to the trash is off in the fixture and is switched
 * on only by the test that gives it a home of its own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "testfiles.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"

using testfiles::readAll;
using testfiles::writeAll;

namespace {

// Every file below `root`, relative, sorted, with its content.
QStringList tree(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const QString rel = QDir(root).relativeFilePath(p);
    // A folder is written as "sub/" and a file as "sub/b.txt=b", so one string comparison covers
    // kind, place and content.
    out.append(QFileInfo(p).isDir() ? rel + "/" : rel + "=" + QString::fromUtf8(readAll(p)));
  }
  // The directory iterator promises no order; without sorting, equal trees could compare as
  // different.
  out.sort();
  return out;
}

class FolderTest : public ::testing::Test {
 protected:
  // Deleted folders would otherwise pile up in the trash of whoever runs the tests.
  void SetUp() override { box.SetDeleteToTrash(false); }
  QString path(const QString& name) const { return dir.filePath(name); }
  // The folder the workbench's way: backslashes and a trailing separator.
  QString winFolder(const QString& name) const {
    QString p = path(name);
    p.replace('/', '\\');
    return p + "\\";
  }
  QTemporaryDir dir;
  CIUtilBox box;
};

TEST_F(FolderTest, CreateListAndFindFolders) {
  EXPECT_EQ(box.CreateFolder(winFolder(""), "Proj"), 1);
  EXPECT_TRUE(QFileInfo(path("Proj")).isDir());
  EXPECT_EQ(box.CreateFolder(winFolder(""), "Proj"), 0);  // exists already
  // With an empty name the first argument is itself the folder to make.
  EXPECT_EQ(box.CreateFolder(winFolder("Proj") + "FuncData", ""), 1);
  EXPECT_EQ(box.CreateFolder(winFolder("no\\such"), "x"), 0);  // no parent
  QDir().mkpath(path("Proj/WaveData"));
  writeAll(path("Proj/Proj.inx"), "<x/>");

  QStringList names = {"earlier"};
  ASSERT_EQ(box.FindFlorderFileInfo(winFolder("Proj"), &names), 1);
  // Names are appended to what the list held. "." and ".." are part of the answer, so callers have
  // to skip them, while the file Proj.inx is left out.
  EXPECT_EQ(names, QStringList({"earlier", ".", "..", "FuncData", "WaveData"}));
  EXPECT_EQ(box.FindFlorderFileInfo(winFolder("missing"), &names), 0);
  EXPECT_EQ(box.FindFlorderFileInfo(winFolder("Proj") + "Proj.inx", &names), 0);

  EXPECT_EQ(box.FindChooseFolder(winFolder("Proj"), "FuncData"), 1);
  EXPECT_EQ(box.FindChooseFolder(winFolder("Proj"), "funcdata"), 0);  // case-sensitive
  EXPECT_EQ(box.FindChooseFolder(winFolder("Proj"), "Proj.inx"), 0);  // a file is not a folder
  EXPECT_EQ(box.FindChooseFolder(winFolder("missing"), "x"), 0);
}

TEST_F(FolderTest, DeleteSubfoldersWithLongNamesOnly) {
  for (const char* d : {"abc", "abcd", "1.0.0", "x"}) QDir().mkpath(path(QString("v/") + d + "/inner"));
  writeAll(path("v/file.long"), "f");
  // With `true` the folder itself stays and only its sub-folders with names of more than three
  // characters go: "abcd" and "1.0.0" are deleted, "abc" and "x" stay with their content. Files
  // are not touched, however long their names.
  EXPECT_EQ(box.DeleteFolder(winFolder("v"), true), 1);
  EXPECT_EQ(tree(path("v")), QStringList({"abc/", "abc/inner/", "file.long=f", "x/", "x/inner/"}));
  EXPECT_EQ(box.DeleteFolder(winFolder("missing"), true), 0);
}

TEST_F(FolderTest, DeleteFolderItself) {
  writeAll(path("P1/P1.inx"), "p");
  QDir().mkpath(path("P1/Dev1/FuncData"));
  EXPECT_EQ(box.DeleteFolder(winFolder("P1"), false), 1);
  EXPECT_FALSE(QFileInfo::exists(path("P1")));
  EXPECT_EQ(box.DeleteFolder(winFolder("P1"), false), 0);  // gone already
  EXPECT_EQ(box.DeleteFolder("", false), 0);

  // A linked folder is removed as a link; what it points at stays.
  writeAll(path("target/keep.txt"), "k");
  ASSERT_TRUE(QFile::link(path("target"), path("link")));
  EXPECT_EQ(box.DeleteFolder(path("link"), false), 1);
  EXPECT_EQ(readAll(path("target/keep.txt")), QByteArray("k"));
}

TEST_F(FolderTest, DeleteFolderGoesToTheTrashWhenThereIsOne) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
  // HOME and XDG_DATA_HOME decide where the user's trash lies. Both point to the temporary home
  // while the folder is deleted, so the real trash is not used.
  qputenv("HOME", home.path().toLocal8Bit());
  QDir().mkpath(home.path() + "/data");
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  box.SetDeleteToTrash(true);
  writeAll(path("Old/Old.inx"), "p");
  EXPECT_EQ(box.DeleteFolder(winFolder("Old"), false), 1);
  EXPECT_FALSE(QFileInfo::exists(path("Old")));
  qputenv("HOME", oldHome);
  // qgetenv() gives an empty value for an unset variable, so an empty old value is restored by
  // unsetting it.
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
  // The project and the file-system's trash are on one device: it can be restored.
  EXPECT_EQ(readAll(home.path() + "/data/Trash/files/Old/Old.inx"), QByteArray("p"));
}

TEST_F(FolderTest, DeleteFilesButNotFolders) {
  writeAll(path("d/a.txt"), "a");
  writeAll(path("d/.hidden"), "h");
  writeAll(path("d/sub/b.txt"), "b");
  // The hidden file goes too, while the sub-folder stays with everything in it.
  EXPECT_EQ(box.DeleteFileInFolder(path("d")), 1);
  EXPECT_EQ(tree(path("d")), QStringList({"sub/", "sub/b.txt=b"}));
  EXPECT_EQ(box.DeleteFileInFolder(path("missing")), 1);  // nothing to delete
}

TEST_F(FolderTest, RenameReportsTheMove) {
  writeAll(path("A/f.txt"), "f");
  EXPECT_EQ(box.RenameFolder(winFolder("A"), path("B")), 1);
  EXPECT_EQ(readAll(path("B/f.txt")), QByteArray("f"));
  EXPECT_EQ(box.RenameFolder(path("A"), path("C")), 0);                 // no such folder
  // The parent of the new name is not created, and the failed move leaves B where it was.
  EXPECT_EQ(box.RenameFolder(path("B"), path("no/such/parent/B")), 0);  // the move failed
  EXPECT_TRUE(QFileInfo::exists(path("B/f.txt")));
}

TEST_F(FolderTest, CopyFolderTreeAndItsResult) {
  writeAll(path("src/P.inx"), "project");
  writeAll(path("src/Dev1/FuncData/codes.txt"), "c");
  QDir().mkpath(path("src/Dev1/WaveData"));
  writeAll(path("dst/P.inx"), "older");  // overwritten
  EXPECT_EQ(box.CopyFolder(winFolder("src"), path("dst")), 1);
  EXPECT_EQ(tree(path("dst")), tree(path("src")));

  // Only sub-folders directly in the source: the tree is copied, the result is 0.
  QDir().mkpath(path("only/a/b"));
  writeAll(path("only/a/f.txt"), "f");
  // The result 1 above came with a file directly in the source, P.inx. Here the source holds only
  // the folder `a`, so 0 is returned although the copy is complete; a caller cannot read 0 as
  // "nothing was copied".
  EXPECT_EQ(box.CopyFolder(path("only"), path("only2")), 0);
  EXPECT_EQ(tree(path("only2")), tree(path("only")));

  // Into itself: refused, nothing made.
  EXPECT_EQ(box.CopyFolder(path("src"), path("src/copy")), 0);
  EXPECT_FALSE(QFileInfo::exists(path("src/copy")));
  EXPECT_EQ(box.CopyFolder(path("missing"), path("x")), 0);
}

TEST_F(FolderTest, CopyFolderDoesNotFollowLinkedFolders) {
  writeAll(path("loop/f.txt"), "f");
  // The link points back to the folder that holds it, so following it would descend again and
  // again. The expected tree shows that the link itself is not copied either.
  ASSERT_TRUE(QFile::link(path("loop"), path("loop/self")));
  EXPECT_EQ(box.CopyFolder(path("loop"), path("out")), 1);
  EXPECT_EQ(tree(path("out")), QStringList({"f.txt=f"}));
}

TEST_F(FolderTest, CopyOneFileOverAnother) {
  writeAll(path("a.txt"), "new content");
  writeAll(path("b.txt"), "old");
  EXPECT_NE(box.CopySelectFileAndStick(path("a.txt"), path("b.txt")), 0);
  EXPECT_EQ(readAll(path("b.txt")), QByteArray("new content"));
  // A missing source is noticed before the target is touched, so the content copied earlier
  // remains.
  EXPECT_EQ(box.CopySelectFileAndStick(path("missing"), path("b.txt")), 0);
  EXPECT_EQ(readAll(path("b.txt")), QByteArray("new content"));
  EXPECT_EQ(box.CopySelectFileAndStick(path("a.txt"), path("no/dir/c.txt")), 0);
}

TEST(UtilStrings, HexTextsAndArrays) {
  CIUtilBox box;
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"0x1F", 31},
      {"1f", 31},
      {"", 0},
      {"0X10", 16},
      {"  a", 10},
      {"-A", -10},
      {"1CZ", 28},
      {"zz", 0},
      {"0x", 0},
      {"0x0x2", 2},
      {"7FFFFFFF", 0x7FFFFFFF},
      {"FFFFFFFF", 0x7FFFFFFF},
      {"-FFFFFFFFF", INT_MIN},
  };
  // Reading stops at the first character that is no hex digit: "1CZ" gives 1 * 16 + 12 = 28 and
  // "zz" gives 0. Values outside the int range are held at its ends, so "FFFFFFFF" gives
  // 0x7FFFFFFF and not -1.
  for (const Case& c : cases) EXPECT_EQ(box.TrunHexStringToDevNum(c.text), c.value) << c.text;

  QStringList to = {"a"};
  const QStringList from = {"b", "c"};
  box.CopyStringArray(&to, &from);
  EXPECT_EQ(to, QStringList({"a", "b", "c"}));
}

// Whether workbooks can be written is the office back-end's answer, asked once.
TEST(UtilBox, WorkbooksAreWrittenOnlyWhenTheBackEndSaysSo) {
  CIUtilBox box;
  CIUtilBox::SetWorkbookProbe(nullptr);
  EXPECT_EQ(box.CheckHasExcel(), 0) << "no back-end known";
  int asked = 0;
  CIUtilBox::SetWorkbookProbe([&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(box.CheckHasExcel(), 0);
  EXPECT_EQ(box.CheckHasExcel(), 0);
  EXPECT_EQ(asked, 1) << "the answer lasts for the process";
  // Setting a probe also drops the remembered answer, otherwise the 0 from before would still be
  // returned below.
  CIUtilBox::SetWorkbookProbe([] { return true; });
  EXPECT_EQ(box.CheckHasExcel(), 1);
  // The probe is static, so it is taken out again for the tests that follow.
  CIUtilBox::SetWorkbookProbe(nullptr);
}

}  // namespace
