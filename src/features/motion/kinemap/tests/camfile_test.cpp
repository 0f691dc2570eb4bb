// Cam files: the .ecam writer byte for byte, the reader and its refusals,
// the comma fields, and the special points exchanged with workbooks
// (written and read back by openpyxl, and a legacy .xls).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "kinemap/camfile.h"
#include "officetestfiles.h"
#include "sheetbridge/msexcelhelper.h"
#include "win/codepage.h"
#include "winui/msgbox.h"

namespace kinemap {
namespace {

// A file that cannot be opened reads as empty, so a caller must rule out an empty result before
// comparing two files; otherwise two missing files would look equal.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three points with both types, a negative slave and fractions. The refusal tests also start from
// this cam: its three points show whether a failed read touched the caller's data.
tagECamFile ServoBenchCam() {
  tagECamFile file;
  file.units = {"3600", "mm", "1048576", "10", "10000", "100"};
  file.points = {{0, 0, 0, kECamLinear}, {1800, -25.5, 1.25, kECamPoly}, {3600, 100, 0, kECamPoly}};
  return file;
}

// Month, day, hour, minute and second all have one digit, so a missing leading zero would show in
// the text.
const QDateTime kSaved(QDate(2024, 3, 5), QTime(6, 7, 8));

TEST(ECamFile, TheWriterMatchesTheGoldenFileByteForByte) {
  const QByteArray golden = ReadAll(ZELK_KINEMAP_TEST_DATA "/servobench.ecam");
  ASSERT_FALSE(golden.isEmpty());
  // The version goes in once with commas and once, below, with dots; both must give the golden
  // bytes, so the writer brings them to one form.
  EXPECT_EQ(WriteECamBytes(ServoBenchCam(), "2, 2, 9", kSaved), golden);
  QTemporaryDir dir;
  ASSERT_TRUE(SaveECamFile(dir.filePath("cam.ecam"), ServoBenchCam(), "2.2.9", kSaved, nullptr));
  EXPECT_EQ(ReadAll(dir.filePath("cam.ecam")), golden);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cam.ecam"}) << "no temporary left";
}

TEST(ECamFile, VersionAndTimeTexts) {
  EXPECT_EQ(ECamVersionText("2.2.9"), "2.2.9");
  EXPECT_EQ(ECamVersionText("2, 2, 9"), "2.2.9");
  EXPECT_EQ(ECamTimeText(kSaved), QString::fromUtf8("2024年03月05日06:07:08"));
  // An invalid time gives an empty text instead of a date made of zeros.
  EXPECT_EQ(ECamTimeText(QDateTime()), "");
}

TEST(ECamFile, TheGoldenFileReadsBackAsItWasWritten) {
  tagECamFile read;
  tagECamFileProblem problem;
  ASSERT_TRUE(LoadECamFile(ZELK_KINEMAP_TEST_DATA "/servobench.ecam", read, &problem)) << problem.text.toStdString();
  const tagECamFile cam = ServoBenchCam();
  EXPECT_EQ(read.units.masterLength, "3600");
  EXPECT_EQ(read.units.unit, "mm");
  EXPECT_EQ(read.units.slavePulses, "1048576");
  EXPECT_EQ(read.units.slaveUnits, "10");
  EXPECT_EQ(read.units.masterPulses, "10000");
  EXPECT_EQ(read.units.masterUnits, "100");
  ASSERT_EQ(read.points.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Exact comparison holds here because values such as -25.5 and 1.25 have exact binary forms
    // and survive the way through decimal text.
    EXPECT_EQ(read.points[i].master, cam.points[i].master);
    EXPECT_EQ(read.points[i].slave, cam.points[i].slave);
    EXPECT_EQ(read.points[i].speed, cam.points[i].speed);
    EXPECT_EQ(read.points[i].type, cam.points[i].type);
  }
}

QByteArray Head(const QString& length, const QString& count, const QString& unitLine = "单位, mm",
                const QString& slave = "1000/10") {
  return win::UnicodeToAnsi(
      QString("后台软件版本, 1.0\r\n文件保存时间, x\r\n主轴长度,%1\r\n%2\r\n从轴单位转换率, %3\r\n"
              "主轴单位转换率, 5\r\n凸轮点数量,   %4\r\n M, S, V, T\r\n")
          .arg(length, unitLine, slave, count));
}

TEST(ECamFile, TheReaderTakesWhatFollowsTheFirstCommaHoweverItIsPadded) {
  tagECamFile read;
  tagECamFileProblem problem;
  // The first point is padded with blanks and tabs and ends in a tab, the second has no padding
  // and no line end; both must read.
  const QByteArray text = Head(" 3600", "2", "单位,mm") +
                          "    10.000000,\t     5.500000,\t     0.000000,\t            7\t\r\n" + "20,30,-1.5,1";
  ASSERT_TRUE(ParseECamBytes(text, read, &problem)) << problem.kind;
  EXPECT_EQ(read.units.masterLength, "3600");
  EXPECT_EQ(read.units.unit, "mm");
  EXPECT_EQ(read.units.slavePulses, "1000");
  EXPECT_EQ(read.units.slaveUnits, "10");
  EXPECT_EQ(read.units.masterPulses, "") << "no '/': the whole field is the unit amount";
  EXPECT_EQ(read.units.masterUnits, "5");
  ASSERT_EQ(read.points.size(), 2u);
  EXPECT_EQ(read.points[0].master, 10);
  EXPECT_EQ(read.points[0].slave, 5.5);
  EXPECT_EQ(read.points[0].type, kECamLinear) << "type 7 reads as Linear";
  EXPECT_EQ(read.points[1].speed, -1.5);
  EXPECT_EQ(read.points[1].type, kECamPoly);
}

TEST(ECamFile, BrokenFilesAreRefusedWholeAndNameTheirLine) {
  const QByteArray point = "1, 2, 3, 1\r\n";
  // A valid point followed by 1 << 20 = 1048576 blanks, for the check after the loop that a line's
  // length alone is no reason to refuse it.
  const QByteArray longLine = "1, 2, 3, 1" + QByteArray(1 << 20, ' ') + "\r\n";
  struct Case {
    const char* what;
    QByteArray bytes;
    tagECamFileProblem::Kind kind;
    int line;
  };
  const Case cases[] = {
      {"five lines", Head("10", "1").left(60), tagECamFileProblem::kTooShort, 0},
      {"no points", Head("10", "0"), tagECamFileProblem::kCount, 7},
      {"a negative count", Head("10", "-3"), tagECamFileProblem::kCount, 7},
      {"a count beyond the bound", Head("10", "100001") + point, tagECamFileProblem::kCount, 7},
      {"a count that is not a number", Head("10", "many") + point, tagECamFileProblem::kCount, 7},
      {"fewer lines than points", Head("10", "3") + point + point, tagECamFileProblem::kMissingPoints, 11},
      {"master length 0", Head("0", "1") + point, tagECamFileProblem::kMasterLength, 3},
      {"master length beyond 2147483", Head("2147484", "1") + point, tagECamFileProblem::kMasterLength, 3},
      {"a field that is not a number", Head("10", "2") + point + "1, abc, 3, 1\r\n", tagECamFileProblem::kNotANumber,
       10},
      {"a field that is not finite", Head("10", "1") + "nan, 2, 3, 1\r\n", tagECamFileProblem::kNotANumber, 9},
      {"junk after the points", Head("10", "1") + point + "\r\nGARBAGE\r\n", tagECamFileProblem::kTrailing, 11},
      {"a second cam after the points", Head("10", "1") + point + point, tagECamFileProblem::kTrailing, 10},
      {"a NUL inside a number", Head("10", "1") + QByteArray("1\0002, 2, 3, 1\r\n", 15), tagECamFileProblem::kNotText,
       9},
      {"text after a number", Head("10", "1") + "12abc, 2, 3, 1\r\n", tagECamFileProblem::kNotANumber, 9},
      {"a huge master", Head("10", "1") + "1e308, 2, 3, 1\r\n", tagECamFileProblem::kNotANumber, 9},
      {"a huge negative speed", Head("10", "1") + "1, 2, -1e308, 1\r\n", tagECamFileProblem::kNotANumber, 9},
      {"more bytes than any cam file", Head("10", "1") + point + QByteArray(kMaxFileBytes, '\n'),
       tagECamFileProblem::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    // Filled before each case, so that a reader which clears or partly fills its output before
    // failing is caught by the size check below.
    tagECamFile read = ServoBenchCam();
    tagECamFileProblem problem;
    EXPECT_FALSE(ParseECamBytes(c.bytes, read, &problem)) << c.what;
    EXPECT_EQ(problem.kind, c.kind) << c.what;
    if (c.line > 0) {
      EXPECT_EQ(problem.line, c.line) << c.what;
    }
    EXPECT_EQ(read.points.size(), 3u) << c.what << ": the caller's cam stays";
  }
  tagECamFile read;
  // 2147483 is the largest master length taken, one below the refused case above. The null problem
  // pointer shows that a caller may leave the details out.
  EXPECT_TRUE(ParseECamBytes(Head("2147483", "1") + longLine, read, nullptr)) << "long lines read safely";
  EXPECT_TRUE(ParseECamBytes(Head("10", "1") + point + "\r\n \t\r\n\r\n", read, nullptr)) << "blank lines may end it";
  tagECamFileProblem problem;
  EXPECT_FALSE(LoadECamFile("/no/such/file.ecam", read, &problem));
  EXPECT_EQ(problem.kind, tagECamFileProblem::kUnreadable);
}

// A file far larger than any cam (a valid cam, then empty lines) is refused
// from its size, before its bytes are read; the caller's cam stays.
TEST(ECamFile, AFileLargerThanAnyCamIsNotRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("padded.ecam");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Head("10", "1") + "1, 2, 3, 1\r\n");
  // Makes the file 157286400 bytes long.
  ASSERT_TRUE(f.resize(150LL * 1024 * 1024));  // sparse: the test writes a few bytes only
  f.close();
  tagECamFile read = ServoBenchCam();
  tagECamFileProblem problem;
  EXPECT_FALSE(LoadECamFile(path, read, &problem));
  EXPECT_EQ(problem.kind, tagECamFileProblem::kTooLarge);
  EXPECT_EQ(read.points.size(), 3u);
}

TEST(ECamFile, CommaFields) {
  // Blanks around a field are dropped, but an empty field keeps its place, so c stays at index 3.
  // An index past the end gives an empty text, not an error.
  const CCommaSubStr s(" a , b,,c ");
  EXPECT_EQ(s.Field(0), "a");
  EXPECT_EQ(s.Field(1), "b");
  EXPECT_EQ(s.Field(2), "");
  EXPECT_EQ(s.Field(3), "c");
  EXPECT_EQ(s.Field(4), "");
  EXPECT_EQ(CCommaSubStr("").Field(0), "");
  EXPECT_EQ(CCommaSubStr("no comma").Field(0), "no comma");
}

TEST(SpecialPoints, TheOriginIsAddedOnlyWhenTheFirstRowIsNotIt) {
  std::vector<tagECamKeyPoint> keys;
  int bad = -1;
  // The rows are (0, 0), (5, 1), an incomplete one and (9, 3). The first is already the origin, so
  // none is added and three points remain, the last of them Poly.
  ASSERT_TRUE(BuildSpecialPoints(std::vector<QString>{"0", "5", "", "9"}, std::vector<QString>{"0", "1", "2", "3"},
                                 keys, &bad));
  ASSERT_EQ(keys.size(), 3u) << "the row with an empty cell is skipped";
  EXPECT_EQ(keys[0].master, 0);
  EXPECT_EQ(keys[0].type, kECamLinear);
  EXPECT_EQ(keys[1].master, 5);
  EXPECT_EQ(keys[2].type, kECamPoly) << "the last row's point";

  // The first row is (5, 1), so (0, 0) is put before it. The size 2 also shows that the earlier
  // points in keys are replaced, not added to.
  ASSERT_TRUE(BuildSpecialPoints(std::vector<QString>{"5"}, std::vector<QString>{"1"}, keys, &bad));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].master, 0);
  EXPECT_EQ(keys[0].slave, 0);
  EXPECT_EQ(keys[1].master, 5);

  // The bad row counts from 1: x2 stands in the second row.
  EXPECT_FALSE(BuildSpecialPoints(std::vector<QString>{"1", "x2"}, std::vector<QString>{"1", "2"}, keys, &bad));
  EXPECT_EQ(bad, 2);
  // No rows at all is a refusal too, told apart by row 0.
  EXPECT_FALSE(BuildSpecialPoints(std::vector<QString>{}, std::vector<QString>{}, keys, &bad));
  EXPECT_EQ(bad, 0);
  // Master and slave follow each other in one flat list. The double nearest 1.005 lies just below
  // it and gives 1.00; 4.125 is exactly halfway and goes to the even digit, 4.12.
  EXPECT_EQ(SpecialPointTexts({{1.005, -2, 0, 0}, {3, 4.125, 0, 1}}),
            (std::vector<QString>{"1.00", "-2.00", "3.00", "4.12"}));
}

class SpecialWorkbooks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message box service is shared by the tests, so boxes left by an earlier one are cleared
    // before this one looks at Shown().
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  QTemporaryDir dir;
  CMSExcelHelper excel;
};

TEST_F(SpecialWorkbooks, PointsWrittenByOpenpyxlAndByALegacyXlsAreRead) {
  const QString book = dir.filePath("points.xlsx");
  QProcess p;
  p.start(ZELK_SYSTEM_PYTHON, {ZELK_KINEMAP_TEST_DATA "/write_points.py", book, "40"});
  ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
  std::vector<QString> a, b;
  ASSERT_EQ(excel.ReadEcamFromCSV(book, a, b), 1);
  std::vector<tagECamKeyPoint> keys;
  ASSERT_TRUE(BuildSpecialPoints(a, b, keys, nullptr));
  // 40 rows from the script and the origin put before them.
  ASSERT_EQ(keys.size(), 41u);
  for (int i = 1; i <= 40; ++i) {
    // Index 0 is the added origin, so the script's rows start at 1; row 3, for example, is master
    // 7.5 and slave 2.25.
    EXPECT_DOUBLE_EQ(keys[i].master, 2.5 * i);
    EXPECT_DOUBLE_EQ(keys[i].slave, i * i / 4.0);
  }

  // a and b still hold the 40 rows of the first workbook; the five points expected below show that
  // a read replaces them.
  ASSERT_EQ(excel.ReadEcamFromCSV(ZELK_KINEMAP_TEST_DATA "/points-legacy.xls", a, b), 1);
  ASSERT_TRUE(BuildSpecialPoints(a, b, keys, nullptr));
  const std::vector<std::pair<double, double>> expected{{0, 0}, {5, 1}, {10.5, 2.25}, {20, 8}, {40, 16}};
  ASSERT_EQ(keys.size(), expected.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].master, expected[i].first);
    EXPECT_EQ(keys[i].slave, expected[i].second);
  }
  // Neither read may have raised a message box, even though its return value was 1.
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
}

TEST_F(SpecialWorkbooks, SavedPointsAreReadBackByOpenpyxl) {
  const QString book = dir.filePath("saved.xlsx");
  // The flat list fills two columns row by row: the second point becomes 12.50 in A2 and -3.25 in
  // B2.
  std::vector<QString> texts = SpecialPointTexts({{0, 0, 0, 0}, {12.5, -3.25, 0, 0}, {1000, 7, 0, 1}});
  ASSERT_EQ(excel.WriteEcamToCSV(book, "ECamInfo", texts), 1);
  QString error;
  // The file is read by a separate script, so a mistake shared by the helper's own writer and
  // reader cannot hide.
  const QJsonObject doc = officetest::ReadWithIndependentReader("read_xlsx.py", book, &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QJsonObject sheet = doc["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["name"].toString(), "ECamInfo");
  const QJsonObject cells = sheet["cells"].toObject();
  // The texts are numbers, as a spreadsheet program keeps them.
  EXPECT_EQ(cells["A1"].toDouble(), 0.0);
  EXPECT_EQ(cells["A2"].toDouble(), 12.5);
  EXPECT_EQ(cells["B2"].toDouble(), -3.25);
  EXPECT_EQ(cells["A3"].toDouble(), 1000.0);
  EXPECT_EQ(cells["B3"].toDouble(), 7.0);
}

}  // namespace
}  // namespace kinemap
