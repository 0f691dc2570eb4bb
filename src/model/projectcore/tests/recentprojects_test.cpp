// The recent-project list "projList.dat".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "log/log.h"
#include "recentprojects.h"
#include "utilbox/iutilbox.h"
#include "win/singleton.h"

namespace {

// Each test works on a list file in its own temporary folder. The delete-to-trash setting belongs
// to a singleton shared by the whole test program, so TearDown must put it back to true.
class RecentProjects : public ::testing::Test {
 protected:
  void SetUp() override { CSingleton<CIUtilBox>::Instance()->SetDeleteToTrash(false); }
  void TearDown() override { CSingleton<CIUtilBox>::Instance()->SetDeleteToTrash(true); }

  QString folder() const { return dir.path() + "/"; }
  QString listPath() const { return dir.filePath("projList.dat"); }
  void writeList(const QByteArray& bytes) {
    QFile f(listPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray readList() const {
    QFile f(listPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir;
};

TEST_F(RecentProjects, ReadsEntriesAndNamesThem) {
  // The name is what follows the last slash or backslash, so "/x/" gives an empty name. Names are
  // appended to the caller's list, which is why "kept" stays in front.
  writeList("C:\\p\\A\r\n./projects/B\r\nplain\r\n/x/\r\n");
  CRecentProjects list(folder());
  QStringList names{"kept"};
  QStringList folders;
  ASSERT_EQ(list.GetRecentlyProjPath(&names, &folders), 1);
  EXPECT_EQ(folders, QStringList({"C:\\p\\A", "./projects/B", "plain", "/x/"}));
  EXPECT_EQ(names, QStringList({"kept", "A", "B", "plain", ""}));
  EXPECT_EQ(list.List(), folders);
  EXPECT_EQ(CRecentProjects::ProjectFileOf("./projects/B"), "./projects/B/B.inx");
}

// A missing list file is reported as 0 and the caller's lists are left alone, but it does not keep
// a later add from creating the file.
TEST_F(RecentProjects, MissingFileGivesZeroAndNamesStayUntouched) {
  CRecentProjects list(folder());
  QStringList names{"a"};
  QStringList folders;
  EXPECT_EQ(list.GetRecentlyProjPath(&names, &folders), 0);
  EXPECT_EQ(names, QStringList({"a"}));
  // Nothing to keep: the first add writes a new list.
  ASSERT_EQ(list.AddRecentProject("/p/X"), 1);
  EXPECT_EQ(readList(), "/p/X\r\n");
}

TEST_F(RecentProjects, OpeningAnEntryMovesItToTheEnd) {
  writeList("A\r\nB\r\nC\r\n");
  CRecentProjects list(folder());
  // Both output lists may be null; the call then just reads the file into the object.
  ASSERT_EQ(list.GetRecentlyProjPath(nullptr, nullptr), 1);
  // B leaves the middle and is appended: A, B, C becomes A, C, B, with no second B.
  ASSERT_EQ(list.AddRecentProject("B"), 1);
  EXPECT_EQ(readList(), "A\r\nC\r\nB\r\n");
  ASSERT_EQ(list.AddRecentProject("b"), 1);  // another case is another entry
  EXPECT_EQ(list.List(), QStringList({"A", "C", "B", "b"}));
}

TEST_F(RecentProjects, AFirstAddBeforeAnyReadKeepsTheFile) {
  writeList("A\r\nB\r\n");
  CRecentProjects list(folder());
  // This object has not read the file yet. The add must take in A and B first, or it would write a
  // list holding C alone.
  ASSERT_EQ(list.AddRecentProject("C"), 1);
  EXPECT_EQ(readList(), "A\r\nB\r\nC\r\n");
  CRecentProjects other(folder());
  // The same holds for a delete: index 0 means A, the first line of the file, although this object
  // has not read it before.
  ASSERT_EQ(other.DeleteCurrentProjPath(0), 1);
  EXPECT_EQ(readList(), "B\r\nC\r\n");
}

TEST_F(RecentProjects, DeleteAndReplace) {
  writeList("A\r\nB\r\n");
  CRecentProjects list(folder());
  ASSERT_EQ(list.GetRecentlyProjPath(nullptr, nullptr), 1);
  // An index past the end counts as success, and the file keeps its content.
  ASSERT_EQ(list.DeleteCurrentProjPath(5), 1);  // outside: nothing removed
  EXPECT_EQ(readList(), "A\r\nB\r\n");
  ASSERT_EQ(list.DeleteCurrentProjPath(0), 1);
  EXPECT_EQ(list.List(), QStringList({"B"}));
  const QStringList replacement{"X", "Y"};
  ASSERT_EQ(list.ReplaceRecProjPath(&replacement), 1);
  EXPECT_EQ(readList(), "X\r\nY\r\n");
  EXPECT_EQ(list.List(), replacement);
  // Null stands for an empty list. The file is still there afterwards, with no bytes in it;
  // otherwise readList would return "<missing>".
  ASSERT_EQ(list.ReplaceRecProjPath(nullptr), 1);
  EXPECT_EQ(readList(), "");
}

TEST_F(RecentProjects, AnUnwritableListChangesNothing) {
  writeList("A\r\n");
  // The list written above lies one folder higher and is not seen here. As the write fails, B must
  // not stay in the list in memory either.
  CRecentProjects list(folder() + "missing/");  // its folder does not exist
  EXPECT_EQ(list.AddRecentProject("B"), 0);
  EXPECT_TRUE(list.List().isEmpty());
}

TEST_F(RecentProjects, DeletingAFolderNeedsItsProjectFile) {
  QDir d(dir.path());
  d.mkpath("P1/Dev1/FuncData");
  // Opening for writing is enough to create the empty file; the delete goes by the file's name,
  // not its content.
  QFile(dir.filePath("P1/P1.inx")).open(QIODevice::WriteOnly);
  d.mkpath("Other/Dev1");
  QFile(dir.filePath("Other/P1.inx")).open(QIODevice::WriteOnly);
  CRecentProjects list(folder());
  EXPECT_EQ(list.DeleteProjSys(dir.filePath("Other")), 0);  // holds another project's file
  EXPECT_EQ(list.DeleteProjSys(dir.path()), 0);
  EXPECT_EQ(list.DeleteProjSys(dir.filePath("missing")), 0);
  EXPECT_TRUE(d.exists("Other/Dev1"));
  // The slash at the end must not hide the folder's name: P1 is still matched with P1.inx.
  ASSERT_EQ(list.DeleteProjSys(dir.filePath("P1") + "/"), 1);
  EXPECT_FALSE(d.exists("P1"));
}

}  // namespace
