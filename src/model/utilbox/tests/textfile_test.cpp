/*
 * Checks how CIUtilBox writes and reads text files: as whole lists of lines, line by line through
 * a CTextFile, and as tables of fields split at blanks. Lines are written in GBK with CR LF to a
 * temporary beside the target, which takes the target's place only when the file is closed.
 * Reading accepts CR LF and LF, takes GBK as well as UTF-8 with a byte order mark, and for lists
 * and tables ends at the first empty line. Lists and tables are appended to what the caller's
 * container already holds, and a failed read leaves it as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../filetxtanalyze.h"
#include "testfiles.h"
#include "utilbox/iutilbox.h"
#include "win/atomicsave.h"

using testfiles::readAll;
using testfiles::writeAll;

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  CIUtilBox box;
};

TEST_F(TextFileTest, LinesAreWrittenInGbkWithCrLf) {
  const QStringList lines = {"H02-00", QString::fromUtf8("项目一"), ".\\projects\\P1"};
  ASSERT_EQ(box.SaveAllDataAndOutputFile(path("list.dat"), &lines), 1);
  // The three Chinese characters take two bytes each, and the last line gets its line end too.
  // Backslashes are written as they are.
  EXPECT_EQ(readAll(path("list.dat")), QByteArray("H02-00\r\n\xcf\xee\xc4\xbf\xd2\xbb\r\n.\\projects\\P1\r\n"));

  QStringList back = {"kept"};
  ASSERT_EQ(box.OpenAndGetAllFileData(path("list.dat"), &back), 1);
  EXPECT_EQ(back, QStringList({"kept"}) + lines);

  const QStringList none;
  ASSERT_EQ(box.SaveAllDataAndOutputFile(path("list.dat"), &none), 1);
  // An empty list replaces the old content with a file of no bytes, not with one empty line.
  EXPECT_EQ(readAll(path("list.dat")), QByteArray());
}

TEST_F(TextFileTest, ReadingStopsAtTheFirstEmptyLine) {
  struct Case {
    QByteArray content;
    QStringList lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n\r\nc\r\n", {"a", "b"}},                                      // third line empty: two lines
      {"a\nb", {"a", "b"}},                                                     // LF line ends, no final line end
      {"\r\nlater\r\n", {}},                                                    // empty first line
      {"", {}},                                                                 // empty file
      {"  \r\nx\r\n", {"  ", "x"}},                                             // blanks are not empty
      {"\xef\xbb\xbf\xe9\xa1\xb9\xe7\x9b\xae\n", {QString::fromUtf8("项目")}},  // a UTF-8 file
      {"\xcf\xee\xc4\xbf\n", {QString::fromUtf8("项目")}},                      // the same in GBK
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.toStdString());
    writeAll(path("t.txt"), c.content);
    QStringList got;
    // The result 1 says only that the file could be read. An empty file and one that starts with
    // an empty line both give 1 and no lines.
    ASSERT_EQ(box.OpenAndGetAllFileData(path("t.txt"), &got), 1);
    EXPECT_EQ(got, c.lines);
  }
  QStringList got = {"kept"};
  EXPECT_EQ(box.OpenAndGetAllFileData(path("missing.txt"), &got), 0);
  EXPECT_EQ(got, QStringList({"kept"}));
}

TEST_F(TextFileTest, OpenFileObjectLineByLine) {
  CTextFile out;
  // The first argument chooses the direction: `true` opens for writing, `false` for reading.
  ASSERT_EQ(box.OpenSelectFile(true, path("f.txt"), &out), 1);
  EXPECT_EQ(box.SaveDataInFile(QString("first"), &out), 1);
  const QStringList more = {"second", "third"};
  EXPECT_EQ(box.SaveDataInFile(&more, &out), 1);
  EXPECT_FALSE(QFile::exists(path("f.txt")));  // nothing visible until closed
  // Close() is the step that puts the file in place, so its result tells whether the save worked.
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(readAll(path("f.txt")), QByteArray("first\r\nsecond\r\nthird\r\n"));

  CTextFile in;
  ASSERT_EQ(box.OpenSelectFile(false, path("f.txt"), &in), 1);
  QString line;
  EXPECT_EQ(box.GetFileDataByLine(line, &in), 1);
  EXPECT_EQ(line, "first");
  QStringList rest;
  // Continues where the single read stopped, so "first" is not delivered again.
  box.GetFileAllDataByLine(&rest, &in);
  EXPECT_EQ(rest, QStringList({"second", "third"}));
  // At the end of the file the result is 0 and the line is emptied, so the last text is not left
  // behind to be taken for a new line.
  EXPECT_EQ(box.GetFileDataByLine(line, &in), 0);
  EXPECT_EQ(line, "");
}

TEST_F(TextFileTest, AFailedOrAbandonedWriteLeavesTheOldFile) {
  writeAll(path("keep.txt"), "old\r\n");
  {
    CTextFile out;
    ASSERT_EQ(box.OpenSelectFile(true, path("keep.txt"), &out), 1);
    box.SaveDataInFile(QString("new"), &out);
    // After Abort() the destructor has nothing left to commit. In the next block it is the
    // destructor alone that completes the save.
    out.Abort();
  }
  EXPECT_EQ(readAll(path("keep.txt")), QByteArray("old\r\n"));
  {
    CTextFile out;  // closed by its destructor: the write is committed
    ASSERT_EQ(box.OpenSelectFile(true, path("keep.txt"), &out), 1);
    box.SaveDataInFile(QString("new"), &out);
  }
  EXPECT_EQ(readAll(path("keep.txt")), QByteArray("new\r\n"));

  const QStringList lines = {"x"};
  // Saving does not create missing folders, neither here nor through OpenSelectFile() below.
  EXPECT_EQ(box.SaveAllDataAndOutputFile(path("no/such/dir/f.txt"), &lines), 0);
  CTextFile out;
  EXPECT_EQ(box.OpenSelectFile(true, path("no/such/dir/f.txt"), &out), 0);
  EXPECT_EQ(box.OpenSelectFile(false, path("missing.txt"), &out), 0);
  EXPECT_FALSE(out.IsOpen());
}

// Text tables: fields split at blanks only, reading up to the first empty line.
TEST_F(TextFileTest, AnalyzeAllStringTable) {
  struct Case {
    QByteArray content;
    std::vector<QStringList> lines;
  };
  const Case cases[] = {
      {"H02 00 1\r\n\r\nH03 01 2\r\n", {{"H02", "00", "1"}}},
      {"a  b \r\n", {{"a", "b"}}},
      {"   \r\nx\r\n", {{}, {"x"}}},          // blanks only: a line without fields
      {"H02\t00 1\r\n", {{"H02\t00", "1"}}},  // a tab stays inside its field
      {" F0-08  50.00 \r\nF0-09 1\n", {{"F0-08", "50.00"}, {"F0-09", "1"}}},
  };
  // Several blanks in a row, and blanks at either end, produce no empty fields. A line of blanks
  // alone counts as a line with no fields and reading goes on, while a truly empty line ends it:
  // the H03 line of the first case is not read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.toStdString());
    writeAll(path("t.txt"), c.content);
    std::vector<tagTxtFileLine> table(1);  // appended to, not emptied
    table[0].fields = QStringList({"earlier"});
    ASSERT_EQ(box.AnalyzeAllString(path("t.txt"), table), 1);
    ASSERT_EQ(table.size(), c.lines.size() + 1);
    EXPECT_EQ(table[0].fields, QStringList({"earlier"}));
    // Entry 0 is the preset one, so line i of the file is found at i + 1.
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(table[i + 1].fields, c.lines[i]) << i;
  }
  std::vector<tagTxtFileLine> table;
  EXPECT_EQ(box.AnalyzeAllString(path("missing.txt"), table), 0);
  EXPECT_TRUE(table.empty());
}

// A table file holds short lines: one line past the bound, or a file past the
// size bound, is refused whole before it is split, and the table stays.
TEST_F(TextFileTest, ATableBeyondItsBoundsIsRefusedWhole) {
  // The first line is valid on its own. It must not reach the table either, because the file is
  // refused as a whole.
  writeAll(path("long.txt"), "H02 00 1\r\n" + QByteArray(CFileTxtAnalyze::kMaxLineChars + 1, 'a') + "\r\n");
  QByteArray spaced;
  // 3000 fields of one letter and a blank make a line of 6000 characters, so the refusal does not
  // depend on a single long field.
  for (int i = 0; i < 3000; ++i) spaced += "a ";
  writeAll(path("spaced.txt"), spaced + "\r\n");
  {
    QFile huge(path("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("H02 00 1\r\n");
    // Growing the file by resize() gives it its size without writing 64 MiB of data.
    ASSERT_TRUE(huge.resize(64LL * 1024 * 1024));  // sparse
  }
  for (const char* name : {"long.txt", "spaced.txt", "huge.txt"}) {
    std::vector<tagTxtFileLine> table(1);
    table[0].fields = QStringList({"earlier"});
    EXPECT_EQ(box.AnalyzeAllString(path(name), table), 0) << name;
    ASSERT_EQ(table.size(), 1u) << name;
    EXPECT_EQ(table[0].fields, QStringList({"earlier"})) << name;
  }
  // At the bound the line is read.
  writeAll(path("edge.txt"), QByteArray(CFileTxtAnalyze::kMaxLineChars, 'a') + "\r\n");
  std::vector<tagTxtFileLine> table;
  // The bound is inclusive, and the line end is not counted: kMaxLineChars letters plus CR LF are
  // accepted.
  EXPECT_EQ(box.AnalyzeAllString(path("edge.txt"), table), 1);
  EXPECT_EQ(table.size(), 1u);
}

// A temporary that a killed save left beside its file is removed by the
// next save of that file.
TEST_F(TextFileTest, TheNextSaveRemovesAKilledSavesTemporary) {
  // The name is worked out from the target's path, and the save has to arrive at the same one;
  // that is how it finds what an earlier run left behind.
  const QString stale = win::TemporaryPathBeside(path("list.dat"));
  writeAll(stale, "half a save");
  ASSERT_TRUE(QFile::exists(stale));
  const QStringList lines = {"x"};
  ASSERT_EQ(box.SaveAllDataAndOutputFile(path("list.dat"), &lines), 1);
  EXPECT_FALSE(QFile::exists(stale));
  // Hidden files are listed as well, so a leftover with a leading dot would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"list.dat"}));
}

TEST_F(TextFileTest, AnalyzeLineArrayAndLineString) {
  writeAll(path("t.txt"), "one\r\ntwo\r\n\r\nthree\r\n");
  QStringList lines;
  // The result is 0 here and for the missing file below, so it tells a caller nothing; only the
  // list shows whether lines were read.
  EXPECT_EQ(box.AnalyzeLineArray(path("t.txt"), lines), 0);
  EXPECT_EQ(lines, QStringList({"one", "two"}));
  EXPECT_EQ(box.AnalyzeLineArray(path("missing.txt"), lines), 0);
  EXPECT_EQ(lines, QStringList({"one", "two"}));

  struct Case {
    QString line;
    QChar sep;
    QStringList pieces;
  };
  const Case cases[] = {
      {"a  b ", ' ', {"a", "b"}},
      {"", ',', {}},
      {",,x,,y,", ',', {"x", "y"}},
      {"H02-00", '-', {"H02", "00"}},
      {"no separator", ';', {"no separator"}},
  };
  for (const Case& c : cases) {
    QStringList pieces = {"pre"};
    // Empty pieces are dropped, so ",,x,,y," gives just x and y. The pieces follow those already
    // in the list, and the result is 0 for each of these cases.
    EXPECT_EQ(box.AnalyzeLineString(c.line, pieces, c.sep), 0);
    EXPECT_EQ(pieces, QStringList({"pre"}) + c.pieces) << c.line.toStdString();
  }
}

}  // namespace
