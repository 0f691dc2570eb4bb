// The workbook model and its files: numbers as a spreadsheet shows them, the
// used range, .xlsx written and read back (by us and by openpyxl), legacy
// .xls through FreeXL, CSV, damaged files and atomic saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "office/officefiles.h"
#include "office/workbook.h"
#include "officetestfiles.h"
#include "win/codepage.h"

using namespace office;

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces earlier content; the file is flushed and closed when f goes out of scope.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// Text that reads as a decimal number is stored as one and loses its typed form: spaces around it,
// leading zeros, a plus sign and trailing zeros go, and 15 significant digits remain. Other text
// keeps each character, which is why " - " keeps its spaces while " 2.50 " does not, and "1F" and
// "0x1F" are not taken as numbers.
TEST(WorkbookTextTest, TypedTextsBecomeWhatTheSpreadsheetShows) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"0.10", "0.1"},
      {"7", "7"},
      {"007", "7"},
      {"-0.10", "-0.1"},
      {"1.00", "1"},
      {" 2.50 ", "2.5"},
      {"1e20", "1E+20"},
      {".5", "0.5"},
      {"0x1F", "0x1F"},
      {"1F", "1F"},
      {"", ""},
      {" - ", " - "},
      {"0.01 Hz", "0.01 Hz"},
      {"1~100", "1~100"},
      {"2026-12-14 00:00:00", "2026-12-14 00:00:00"},
      {"H02-00", "H02-00"},
      {"1.", "1"},
      {"+3", "3"},
      {"0.333333333333333333", "0.333333333333333"},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.SetText(1, 1, QString::fromUtf8(c.typed));
    EXPECT_EQ(s.Text(1, 1), QString::fromUtf8(c.shown)) << c.typed;
  }
}

// Columns count in base 26 without a zero digit: AB is 1 * 26 + 2 = 28, and the last one, XFD, is
// 24 * 676 + 6 * 26 + 4 = 16384.
TEST(WorkbookTextTest, CellReferencesAndColumnNames) {
  EXPECT_EQ(ColumnName(1), "A");
  EXPECT_EQ(ColumnName(26), "Z");
  EXPECT_EQ(ColumnName(27), "AA");
  EXPECT_EQ(ColumnName(kMaxColumns), "XFD");
  EXPECT_EQ(ColumnName(0), "");
  int r = 0, c = 0;
  EXPECT_TRUE(ParseCellReference("AB12", &r, &c));
  EXPECT_EQ(r, 12);
  EXPECT_EQ(c, 28);
  // Missing row, missing column, row zero, one column past XFD, one row past 1048576, a sign, and
  // nothing at all.
  for (const char* bad : {"12", "A", "A0", "XFE1", "A1048577", "A-1", ""}) {
    EXPECT_FALSE(ParseCellReference(QString::fromLatin1(bad), &r, &c)) << bad;
  }
}

// An empty sheet still reports row 1 and one used row. With cells at (3,2) and (10,4) the range
// spans rows 3 to 10, so eight rows.
TEST(WorkbookSheetTest, UsedRangeStartsAtTheFirstUsedCell) {
  Sheet s;
  EXPECT_EQ(s.FirstRow(), 1);
  EXPECT_EQ(s.UsedRowCount(), 1);
  s.SetText(3, 2, "top");
  s.SetText(10, 4, "bottom");
  EXPECT_EQ(s.FirstRow(), 3);
  EXPECT_EQ(s.FirstColumn(), 2);
  EXPECT_EQ(s.UsedRowCount(), 8);
  EXPECT_EQ(s.UsedRangeText(1, 1), "top");
  // Positions count from the range's own corner: (8,3) is row 3 + 8 - 1 = 10 and column 2 + 3 - 1
  // = 4.
  EXPECT_EQ(s.UsedRangeText(8, 3), "bottom");
  // Setting an empty text removes the cell, so the range shrinks to the remaining one.
  s.SetText(3, 2, "");
  EXPECT_EQ(s.FirstRow(), 10);
  // Row 0 and the column after the last are ignored; had either been stored, the first row would
  // have moved from 10.
  s.SetText(0, 1, "outside");
  s.SetText(1, kMaxColumns + 1, "outside");
  EXPECT_EQ(s.FirstRow(), 10);
}

// Each test gets its own fixture and so its own temporary folder, which is deleted with the
// fixture, after TearDown has examined what the test left there.
class WorkbookFileTest : public ::testing::Test {
 protected:
  // A new test that builds a broken or minimal .xlsx by hand must add its name to this list, or
  // the independent reader is asked to open it too. Removing a name the test did not create does
  // no harm. "foreign.xls" needs no entry because only .xlsx and .docx files are collected.
  void TearDown() override {
    // Every workbook the writer made (the hand-made packages aside).
    for (const char* name :
         {"truncated.xlsx", "foreign.xlsx", "fine.xlsx", "missing-shared.xlsx", "bad-ref.xlsx", "not-xml.xlsx"})
      QFile::remove(Path(name));
    officetest::ExpectIndependentReadersOpenAll(dir_.path());
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Mixes the cases a writer can get wrong: a number typed with a trailing zero, a negative one,
  // non-ASCII text, text that resembles a number, gaps between cells, and a second sheet without
  // cells.
  static Workbook Sample() {
    Workbook book;
    book.sheets.emplace_back(QStringLiteral("SV660N"));
    Sheet& s = book.sheets.back();
    s.SetText(1, 1, "Sign");
    s.SetText(2, 1, "Quorvane");
    s.SetText(2, 2, "0.10");
    s.SetText(3, 1, QString::fromUtf8("速度增益"));
    s.SetText(3, 3, "0x1F");
    s.SetText(4, 2, "-12");
    s.MarkRowRed(4);
    s.MarkRowRed(6);  // a red row without texts
    book.sheets.emplace_back(QStringLiteral("Sheet1"));
    return book;
  }
  QTemporaryDir dir_;
};

TEST_F(WorkbookFileTest, XlsxRoundTripKeepsSheetsCellsAndRedRows) {
  const QString path = Path("book.xlsx");
  QString error;
  ASSERT_TRUE(WriteXlsxFile(path, Sample(), &error)) << error.toStdString();
  Workbook back;
  ASSERT_TRUE(ReadWorkbookFile(path, &back, &error)) << error.toStdString();
  ASSERT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[0].Name(), "SV660N");
  EXPECT_EQ(back.sheets[1].Name(), "Sheet1");
  const Sheet& s = back.sheets[0];
  EXPECT_EQ(s.Text(2, 2), "0.1");
  // The cell must come back as a number, not as a text that happens to read "0.1".
  EXPECT_TRUE(s.Value(2, 2)->numeric);
  EXPECT_EQ(s.Text(3, 1), QString::fromUtf8("速度增益"));
  EXPECT_EQ(s.Text(3, 3), "0x1F");
  EXPECT_EQ(s.Text(4, 2), "-12");
  EXPECT_EQ(s.LastRow(), 4);  // formatted empty cells are no used cells
  EXPECT_EQ(s.RedRows(), (std::set<int>{4, 6}));

  // A second implementation reads the same file, since an error shared by our writer and reader
  // would cancel out in the checks above.
  QJsonObject indep = officetest::ReadWithIndependentReader("read_xlsx.py", path, &error);
  ASSERT_FALSE(indep.isEmpty()) << error.toStdString();
  const QJsonArray sheets = indep["sheets"].toArray();
  ASSERT_EQ(sheets.size(), 2);
  const QJsonObject first = sheets[0].toObject();
  EXPECT_EQ(first["name"].toString(), "SV660N");
  EXPECT_EQ(first["cells"].toObject()["B2"].toDouble(), 0.1);
  EXPECT_EQ(first["cells"].toObject()["C3"].toString(), "0x1F");
  EXPECT_EQ(first["red_rows"].toArray(), (QJsonArray{4, 6}));
}

TEST_F(WorkbookFileTest, DamagedOrForeignFilesAreRefusedWithAReason) {
  const QString good = Path("good.xlsx");
  ASSERT_TRUE(WriteXlsxFile(good, Sample(), nullptr));
  const QByteArray bytes = ReadAll(good);
  // A zip archive keeps its directory at the end, so the first half alone cannot be opened.
  WriteAll(Path("truncated.xlsx"), bytes.left(bytes.size() / 2));
  WriteAll(Path("foreign.xlsx"), "this is no workbook");
  WriteAll(Path("foreign.xls"), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x01'));
  for (const char* name : {"truncated.xlsx", "foreign.xlsx", "foreign.xls", "missing.xlsx"}) {
    Workbook book;
    // Filled beforehand to prove that a failed read empties the workbook instead of leaving old
    // sheets behind.
    book.sheets.emplace_back("left over");
    QString error;
    EXPECT_FALSE(ReadWorkbookFile(Path(name), &book, &error)) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
    EXPECT_TRUE(book.sheets.empty()) << name;
  }
}

// Builds packages of three parts with neither styles nor shared strings, so the readable case also
// proves that those two are optional.
TEST_F(WorkbookFileTest, PackagesWithBadPartsAreRefused) {
  const char* workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // The target is relative to the folder of xl/workbook.xml and so leads to
  // xl/worksheets/sheet1.xml, the name the part is stored under below.
  const char* rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>";
  auto sheet = [](const char* cells) {
    return std::string("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>") +
           cells + "</sheetData></worksheet>";
  };
  struct Case {
    const char* name;
    std::string sheetXml;
    bool readable;
  } cases[] = {
      {"fine.xlsx", sheet("<row r=\"2\"><c r=\"B2\"><v>0.50</v></c><c t=\"b\"><v>1</v></c></row>"), true},
      {"missing-shared.xlsx", sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"), false},
      {"bad-ref.xlsx", sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"), false},
      {"not-xml.xlsx", "<worksheet><sheetData><row>", false},
  };
  // In the readable package the second cell has no reference and takes the column after B2, hence
  // the check at (2,3). The others fail on shared text 5 where no table exists, on a reference
  // with its digit before its letter, and on XML that ends with open elements.
  for (const Case& c : cases) {
    officetest::WriteZip(Path(c.name), {{"xl/workbook.xml", workbook},
                                        {"xl/_rels/workbook.xml.rels", rels},
                                        {"xl/worksheets/sheet1.xml", c.sheetXml}});
    Workbook book;
    QString error;
    EXPECT_EQ(ReadWorkbookFile(Path(c.name), &book, &error), c.readable) << c.name << " " << error.toStdString();
    if (c.readable) {
      EXPECT_EQ(book.sheets[0].Text(2, 2), "0.5");
      EXPECT_EQ(book.sheets[0].Text(2, 3), "TRUE");
    }
  }
}

TEST_F(WorkbookFileTest, LegacyXlsIsReadThroughFreeXL) {
  // data/legacy.xls: a BIFF8 workbook saved by an office suite from cells we
  // wrote (sheet "Params": A1 Sign, A2 Quorvane, B2 0.1, C3 0x1F, A4 -12; sheet "Sheet2" empty).
  Workbook book;
  QString error;
  ASSERT_TRUE(ReadWorkbookFile(QStringLiteral(ZELK_OFFICE_TEST_DATA "/legacy.xls"), &book, &error))
      << error.toStdString();
  // At least one sheet is enough, so the result does not depend on whether the empty second sheet
  // is delivered.
  ASSERT_GE(book.sheets.size(), 1u);
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.Name(), "Params");
  EXPECT_EQ(s.Text(1, 1), "Sign");
  EXPECT_EQ(s.Text(2, 1), "Quorvane");
  EXPECT_EQ(s.Text(2, 2), "0.1");
  EXPECT_EQ(s.Text(3, 3), "0x1F");
  EXPECT_EQ(s.Text(4, 1), "-12");
}

TEST_F(WorkbookFileTest, CsvCellsAreSplitAtEveryCommaAndTrimmed) {
  const QString path = Path("cam.csv");
  // Encoded in the ANSI code page, as the reader expects. The input mixes tabs after commas, a
  // quoted comma, doubled quotes, an empty cell, and both CRLF and LF line ends.
  WriteAll(path, win::UnicodeToAnsi(QString::fromUtf8("1.00,\t2.50,\t\r\n\"a,b\",,\"say \"\"hi\"\"\"\r\n速度,x\n")));
  Workbook book;
  QString error;
  ASSERT_TRUE(ReadWorkbookFile(path, &book, &error)) << error.toStdString();
  ASSERT_EQ(book.sheets.size(), 1u);
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.Name(), "cam");
  EXPECT_EQ(s.Text(1, 1), "1");
  EXPECT_EQ(s.Text(1, 2), "2.5");
  EXPECT_EQ(s.Text(2, 1), "a,b");
  EXPECT_EQ(s.Text(2, 2), "");
  EXPECT_EQ(s.Text(2, 3), "say \"hi\"");
  EXPECT_EQ(s.Text(3, 1), QString::fromUtf8("速度"));
  // The line end after the last row does not start a fourth one.
  EXPECT_EQ(s.LastRow(), 3);

  // Written back as CSV in the ANSI code page.
  const QString out = Path("out.csv");
  ASSERT_TRUE(WriteWorkbookFile(out, book, &error));
  // Each row is filled up to the three used columns, so the last gains a comma. Numbers appear as
  // shown (1.00 as 1), quotes return only where the text needs them, and each row ends in CRLF.
  EXPECT_EQ(ReadAll(out),
            win::UnicodeToAnsi(QString::fromUtf8("1,2.5,\r\n\"a,b\",,\"say \"\"hi\"\"\"\r\n速度,x,\r\n")));
}

TEST_F(WorkbookFileTest, FailedSavesLeaveTheOldFileAndReportWhy) {
  const QString path = Path("keep.xlsx");
  ASSERT_TRUE(WriteXlsxFile(path, Sample(), nullptr));
  const QByteArray before = ReadAll(path);
  Workbook bad;
  // The save has to fail after a good file already exists at the path, so that the byte comparison
  // below means something.
  bad.sheets.emplace_back(QStringLiteral("no[brackets]"));  // a name no sheet may have
  QString error;
  EXPECT_FALSE(WriteXlsxFile(path, bad, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadAll(path), before);
  // Hidden files are listed as well, because names that start with a dot, as temporaries here do,
  // would otherwise escape the count.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left

  // Missing folders are not created: the probe and both kinds of save fail instead.
  const QString nowhere = Path("no/such/folder/book.xlsx");
  EXPECT_FALSE(CanCreateFileAt(nowhere, &error));
  EXPECT_FALSE(WriteXlsxFile(nowhere, Sample(), &error));
  EXPECT_FALSE(SaveBytesAtomically(nowhere, "x", &error));
  EXPECT_FALSE(QFile::exists(nowhere));
  // An existing file is no obstacle, since the probe uses a different name beside it.
  EXPECT_TRUE(CanCreateFileAt(path, &error));
}

// Each function knows only its own family of extensions: a foreign one counts as part of the name
// and gets a second one after it. The ".csv" ending is kept for workbooks but not for documents.
TEST(WorkbookPathTest, WrittenExtensionsMatchTheContent) {
  struct Case {
    const char* chosen;
    const char* workbook;
    const char* document;
  } cases[] = {
      {"/t/params.xls", "/t/params.xlsx", "/t/params.xls.docx"},
      {"/t/params.XLS", "/t/params.XLSx", "/t/params.XLS.docx"},
      {"/t/params.xlsx", "/t/params.xlsx", "/t/params.xlsx.docx"},
      {"/t/cam.csv", "/t/cam.csv", "/t/cam.csv.docx"},
      {"/t/report.doc", "/t/report.doc.xlsx", "/t/report.docx"},
      {"/t/report.docx", "/t/report.docx.xlsx", "/t/report.docx"},
      {"/t/noext", "/t/noext.xlsx", "/t/noext.docx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorkbookPathFor(c.chosen), c.workbook) << c.chosen;
    EXPECT_EQ(DocumentPathFor(c.chosen), c.document) << c.chosen;
  }
}

TEST(WorkbookBackendTest, TheBackEndAnswersFromARealRoundTrip) { EXPECT_TRUE(WorkbookBackendAvailable()); }
