// The workbook model and its files: numbers as a spreadsheet shows them, the
// used range, .xlsx written and read back (by us and by openpyxl), legacy
// .xls through FreeXL, CSV, damaged files and atomic saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include "childprocess.h"
#include "office/docxdocument.h"
#include "office/officefiles.h"
#include "office/workbook.h"
#include "officetestfiles.h"
#include "win/codepage.h"

using namespace office;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The parts of a hand-made package with one sheet.
const char* const kOneSheetWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* const kOneSheetRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";
const char* const kSheetHead =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const char* const kSheetTail = "</sheetData></worksheet>";
const char* const kSharedHead = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

std::string SheetXml(const std::string& rows) { return kSheetHead + rows + kSheetTail; }

}  // namespace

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

TEST(WorkbookTextTest, NumbersShowAsPrintfsGeneralFormWithFifteenDigits) {
  std::vector<double> values = {1,
                                -1,
                                0.1,
                                1e15,
                                1e16,
                                123456789012345.0,
                                1234567890123455.0,
                                0.0001,
                                0.00001,
                                1e-7,
                                1.5e300,
                                -2.5e-300,
                                4.9e-324,
                                1.7976931348623157e308,
                                65535,
                                0.333333333333333,
                                2.0 / 3.0,
                                100,
                                1e20,
                                999999999999999.5};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) values.push_back(std::ldexp(mantissa(random), exponent(random) * 3));
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<double>(random() % 100000000) / 100.0);
  for (double v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", v);
    // printf writes the locale's decimal mark; a workbook's text never does.
    EXPECT_EQ(GeneralNumberText(v), QString::fromLatin1(expected).replace(QLatin1Char(','), QLatin1Char('.'))) << v;
  }
}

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
  for (const char* bad : {"12", "A", "A0", "XFE1", "A1048577", "A-1", ""}) {
    EXPECT_FALSE(ParseCellReference(QString::fromLatin1(bad), &r, &c)) << bad;
  }
}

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
  EXPECT_EQ(s.UsedRangeText(8, 3), "bottom");
  s.SetText(3, 2, "");
  EXPECT_EQ(s.FirstRow(), 10);
  s.SetText(0, 1, "outside");
  s.SetText(1, kMaxColumns + 1, "outside");
  EXPECT_EQ(s.FirstRow(), 10);
}

class WorkbookFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every workbook the writer made (the hand-made packages aside).
    for (const char* name :
         {"truncated.xlsx", "foreign.xlsx", "fine.xlsx", "missing-shared.xlsx", "bad-ref.xlsx", "not-xml.xlsx"})
      QFile::remove(Path(name));
    officetest::ExpectIndependentReadersOpenAll(dir_.path());
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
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
  EXPECT_TRUE(s.Value(2, 2)->numeric);
  EXPECT_EQ(s.Text(3, 1), QString::fromUtf8("速度增益"));
  EXPECT_EQ(s.Text(3, 3), "0x1F");
  EXPECT_EQ(s.Text(4, 2), "-12");
  EXPECT_EQ(s.LastRow(), 4);  // formatted empty cells are no used cells
  EXPECT_EQ(s.RedRows(), (std::set<int>{4, 6}));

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
  WriteAll(Path("truncated.xlsx"), bytes.left(bytes.size() / 2));
  WriteAll(Path("foreign.xlsx"), "this is no workbook");
  WriteAll(Path("foreign.xls"), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x01'));
  for (const char* name : {"truncated.xlsx", "foreign.xlsx", "foreign.xls", "missing.xlsx"}) {
    Workbook book;
    book.sheets.emplace_back("left over");
    QString error;
    EXPECT_FALSE(ReadWorkbookFile(Path(name), &book, &error)) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
    EXPECT_TRUE(book.sheets.empty()) << name;
  }
}

TEST_F(WorkbookFileTest, PackagesWithBadPartsAreRefused) {
  const char* workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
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
  ASSERT_GE(book.sheets.size(), 1u);
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.Name(), "Params");
  EXPECT_EQ(s.Text(1, 1), "Sign");
  EXPECT_EQ(s.Text(2, 1), "Quorvane");
  EXPECT_EQ(s.Text(2, 2), "0.1");
  EXPECT_EQ(s.Text(3, 3), "0x1F");
  EXPECT_EQ(s.Text(4, 1), "-12");
}

// A legacy workbook whose structure lies is refused before FreeXL reads it
// (FreeXL read far past a buffer of its own on some), whatever the file's
// suffix, with the file's name and why: legacy.xls's compound-file header
// followed by seeded random bytes, and legacy.xls with one lie each.
TEST_F(WorkbookFileTest, LegacyXlsWhoseStructureLiesIsRefusedBeforeItIsRead) {
  const QByteArray good = ReadAll(QStringLiteral(ZELK_OFFICE_TEST_DATA "/legacy.xls"));
  ASSERT_EQ(good.size(), 6144);
  const auto patched = [&](qsizetype at, const char* hex) {
    QByteArray bytes = good;
    const QByteArray lie = QByteArray::fromHex(hex);
    bytes.replace(at, lie.size(), lie);
    return bytes;
  };
  struct Case {
    QString name;
    QByteArray bytes;
    QString why;  // in the message after the file's name
  };
  std::vector<Case> cases = {
      // The directory's entry 1 (the Workbook stream) gives its name 21,640 bytes.
      {"long-name.xls", patched(5120 + 128 + 64, "8854"), "gives its name 21640 bytes"},
      {"sector-size.xls", patched(30, "0a00"), "sector size"},
      // The directory's chain leads back to its own sector.
      {"circle.xls", patched(512 + 9 * 4, "09000000"), "runs in a circle"},
      // The CODEPAGE record (1200 here) names code page 65277.
      {"code-page.xls", patched(2204, "fdfe"), "code page 65277"},
      // The sheet "Params" is given a name of 255 characters.
      {"sheet-name.xls", patched(3008, "ff"), "sheet name of 255 characters"},
  };
  std::mt19937 random(20261218);
  for (int n = 0; n < 12; ++n) {
    QByteArray bytes = good.left(512);
    while (bytes.size() < good.size()) bytes.append(static_cast<char>(random() & 0xFF));
    cases.push_back({QStringLiteral("random-%1.%2").arg(n).arg(n % 3 == 0 ? "xlsx" : "xls"), bytes, QString()});
  }
  for (const Case& c : cases) {
    const QString path = Path(qPrintable(c.name));
    WriteAll(path, c.bytes);
    Workbook book;
    book.sheets.emplace_back("left over");
    QString error;
    EXPECT_FALSE(ReadWorkbookFile(path, &book, &error)) << c.name.toStdString();
    EXPECT_TRUE(error.startsWith(path + ": not a readable .xls workbook: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
    EXPECT_TRUE(book.sheets.empty()) << c.name.toStdString();
    QFile::remove(path);  // no workbook for the independent readers
  }
}

TEST_F(WorkbookFileTest, CsvCellsAreSplitAtEveryCommaAndTrimmed) {
  const QString path = Path("cam.csv");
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
  EXPECT_EQ(s.LastRow(), 3);

  // Written back as CSV in the ANSI code page.
  const QString out = Path("out.csv");
  ASSERT_TRUE(WriteWorkbookFile(out, book, &error));
  EXPECT_EQ(ReadAll(out),
            win::UnicodeToAnsi(QString::fromUtf8("1,2.5,\r\n\"a,b\",,\"say \"\"hi\"\"\"\r\n速度,x,\r\n")));
}

// A CSV file in UTF-16 (either byte order, known by its mark) reads as the
// same cells as its UTF-8 twin.
TEST_F(WorkbookFileTest, CsvInUtf16ReadsItsCells) {
  const QString text = QString::fromUtf8("速度,1.00\r\n\"a,b\",x\r\n");
  QByteArray le("\xFF\xFE"), be("\xFE\xFF");
  for (const QChar c : text) {
    le += static_cast<char>(c.unicode() & 0xFF);
    le += static_cast<char>(c.unicode() >> 8);
    be += static_cast<char>(c.unicode() >> 8);
    be += static_cast<char>(c.unicode() & 0xFF);
  }
  for (const auto& [what, bytes] : {std::pair<const char*, QByteArray>{"LE", le}, {"BE", be}}) {
    SCOPED_TRACE(what);
    const QString path = Path("utf16.csv");
    WriteAll(path, bytes);
    Workbook book;
    QString error;
    ASSERT_TRUE(ReadWorkbookFile(path, &book, &error)) << error.toStdString();
    const Sheet& s = book.sheets[0];
    EXPECT_EQ(s.Text(1, 1), QString::fromUtf8("速度"));
    EXPECT_EQ(s.Text(1, 2), "1");
    EXPECT_EQ(s.Text(2, 1), "a,b");
    EXPECT_EQ(s.Text(2, 2), "x");
    EXPECT_EQ(s.LastRow(), 2);
  }
}

// A CSV file is refused, not cut, at the sheet's last row and column: a file
// of nothing but commas (tens of megabytes of them) is refused at its
// 16,385th cell instead of being read for seconds into an empty sheet.
TEST_F(WorkbookFileTest, CsvRowsAndCellsBeyondTheSheetsLimitsAreRefused) {
  const QByteArray lastRow(kMaxRows, '\n');  // empty cells: nothing stored
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;  // empty: read
  } cases[] = {
      {"last-column.csv", QByteArray(kMaxColumns - 1, ',') + "x\r\n", ""},
      {"column-after-the-last.csv", QByteArray(kMaxColumns, ',') + "\r\n", "more cells than a sheet holds"},
      {"only-commas.csv", QByteArray(8 * 1024 * 1024, ','), "more cells than a sheet holds"},
      {"last-row.csv", lastRow, ""},
      {"row-after-the-last.csv", lastRow + "1\n", "more rows than a sheet holds"},
  };
  for (const Case& c : cases) {
    const QString path = Path(c.name);
    WriteAll(path, c.bytes);
    Workbook book;
    QString error;
    const bool readable = *c.reason == 0;
    EXPECT_EQ(ReadWorkbookFile(path, &book, &error), readable) << c.name << " " << error.toStdString();
    EXPECT_EQ(book.sheets.empty(), !readable) << c.name;
    if (!readable) {
      EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << " " << error.toStdString();
    }
    QFile::remove(path);
  }
}

// A CSV file is read and decoded in pieces: a character, a CR LF or a doubled
// quote that a piece's end cuts reads as one, in UTF-8 (with its BOM) and in
// GBK. Every byte of the text after the filler meets the end of a piece once.
TEST_F(WorkbookFileTest, CsvTextCutBetweenPiecesReadsWhole) {
  constexpr int kPiece = 256 * 1024;  // what the reader takes of the file at a time
  const QString tail = QString::fromUtf8("速度,\"a\"\"b\"\r\nend\r\n");
  for (const bool gbk : {false, true}) {
    const QByteArray text = gbk ? win::UnicodeToAnsi(tail) : tail.toUtf8();
    for (int at = 0; at <= static_cast<int>(text.size()); ++at) {
      SCOPED_TRACE(::testing::Message() << (gbk ? "GBK" : "UTF-8") << ", cut before byte " << at);
      const QByteArray row = "1234567,\r\n";
      QByteArray bytes = gbk ? QByteArray() : QByteArray("\xEF\xBB\xBF");
      int rows = 0;
      while (bytes.size() + row.size() < kPiece - 64) {
        bytes += row;
        ++rows;
      }
      // One more row of filler, so that the piece ends before byte `at` of the text.
      const QByteArray filler(kPiece - at - static_cast<int>(bytes.size()) - 2, 'p');
      bytes += filler + "\r\n";
      ++rows;
      bytes += text;
      ASSERT_EQ(bytes.indexOf(text), kPiece - at);
      const QString path = Path("cut.csv");
      WriteAll(path, bytes);
      Workbook book;
      QString error;
      ASSERT_TRUE(ReadCsvWorkbookFile(path, &book, &error)) << error.toStdString();
      const Sheet& s = book.sheets[0];
      EXPECT_EQ(s.Text(rows, 1), QString::fromLatin1(filler));
      EXPECT_EQ(s.Text(rows + 1, 1), QString::fromUtf8("速度"));
      EXPECT_EQ(s.Text(rows + 1, 2), "a\"b");
      EXPECT_EQ(s.Text(rows + 2, 1), "end");
      EXPECT_EQ(s.LastRow(), rows + 2);
    }
  }
}

// A file of commas far beyond a row's cells, below the file size bound, is
// refused with the column limit's message having read a small part of it:
// the file comes through a pipe, and what the reader took of it is counted.
TEST_F(WorkbookFileTest, ACsvFileIsRefusedAtItsFirstLimitNotAfterItWasReadWhole) {
  constexpr qint64 kStream = 63LL * 1024 * 1024;
  const QString path = Path("commas.csv");
  ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);  // the refusal closes the pipe on the writer
  std::atomic<qint64> written{0};
  std::thread writer([&] {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    if (fd < 0) return;
    const QByteArray commas(64 * 1024, ',');
    while (written.load() < kStream) {
      const ssize_t n = ::write(fd, commas.constData(), static_cast<size_t>(commas.size()));
      if (n <= 0) break;
      written += n;
    }
    ::close(fd);
  });
  Workbook book;
  QString error;
  EXPECT_FALSE(ReadCsvWorkbookFile(path, &book, &error));
  writer.join();
  sigaction(SIGPIPE, &before, nullptr);
  EXPECT_TRUE(error.contains(QLatin1String("more cells than a sheet holds"))) << error.toStdString();
  EXPECT_TRUE(book.sheets.empty());
  EXPECT_LT(written.load(), 4LL * 1024 * 1024) << "bytes the reader took before it refused the file";
}

TEST_F(WorkbookFileTest, FailedSavesLeaveTheOldFileAndReportWhy) {
  const QString path = Path("keep.xlsx");
  ASSERT_TRUE(WriteXlsxFile(path, Sample(), nullptr));
  const QByteArray before = ReadAll(path);
  Workbook bad;
  bad.sheets.emplace_back(QStringLiteral("no[brackets]"));  // a name no sheet may have
  QString error;
  EXPECT_FALSE(WriteXlsxFile(path, bad, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left

  const QString nowhere = Path("no/such/folder/book.xlsx");
  EXPECT_FALSE(CanCreateFileAt(nowhere, &error));
  EXPECT_FALSE(WriteXlsxFile(nowhere, Sample(), &error));
  EXPECT_FALSE(SaveBytesAtomically(nowhere, "x", &error));
  EXPECT_FALSE(QFile::exists(nowhere));
  EXPECT_TRUE(CanCreateFileAt(path, &error));
}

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

// Numbers a reader must bound before it counts on them, and texts longer than
// a cell holds: such a file is refused, never read into wrapped rows.
TEST_F(WorkbookFileTest, RowsColumnsAndTextsBeyondTheSheetsLimitsAreRefused) {
  const std::string longText(kMaxCellChars + 1, 'a');
  const std::string longestText(kMaxCellChars, 'a');
  struct Case {
    const char* name;
    std::string sheet;
    std::string shared;  // the shared texts' part, when not empty
    bool readable;
  } cases[] = {
      {"last-row-then-next.xlsx", SheetXml("<row r=\"2147483647\"/><row><c r=\"A1\"><v>1</v></c></row>"), "", false},
      {"row-past-the-sheet.xlsx", SheetXml("<row r=\"1048577\"><c r=\"A1\"><v>1</v></c></row>"), "", false},
      {"row-after-the-last.xlsx", SheetXml("<row r=\"1048576\"/><row><c r=\"A1\"><v>1</v></c></row>"), "", false},
      {"negative-row.xlsx", SheetXml("<row r=\"-5\"><c r=\"A1\"><v>1</v></c></row>"), "", false},
      {"column-after-the-last.xlsx", SheetXml("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"), "",
       false},
      {"long-shared-text.xlsx", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
       kSharedHead + ("<si><t>" + longText + "</t></si></sst>"), false},
      {"long-inline-text.xlsx",
       SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>"), "", false},
      {"document-type.xlsx",
       "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]>" + SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"),
       "", false},
      {"last-row-and-column.xlsx", SheetXml("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"), "", true},
      {"longest-text.xlsx", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
       kSharedHead + ("<si><r><t>" + longestText.substr(1) + "</t></r><r><t>a</t></r></si></sst>"), true},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> parts = {{"xl/workbook.xml", kOneSheetWorkbook},
                                                              {"xl/_rels/workbook.xml.rels", kOneSheetRels},
                                                              {"xl/worksheets/sheet1.xml", c.sheet}};
    if (!c.shared.empty()) parts.push_back({"xl/sharedStrings.xml", c.shared});
    officetest::WriteZip(Path(c.name), parts);
    Workbook book;
    QString error;
    EXPECT_EQ(ReadWorkbookFile(Path(c.name), &book, &error), c.readable) << c.name << " " << error.toStdString();
    EXPECT_EQ(error.isEmpty(), c.readable) << c.name;
    EXPECT_EQ(book.sheets.empty(), !c.readable) << c.name;
    QFile::remove(Path(c.name));
  }
}

// Rows, cells, styles and numbers as other writers write them: blanks, signs,
// lower case and exponents read as a spreadsheet reads them.
TEST_F(WorkbookFileTest, AttributesAndNumbersInEveryWrittenFormRead) {
  const std::string sheet = SheetXml(
      "<row r=\" 2 \" customFormat=\"true\"><c r=\"b2\"><v>+1.5E+3</v></c><c s=\"+0\" t=\"n\"><v> 7 </v></c>"
      "<c r=\"D2\"><v>-0.25e-2</v></c><c r=\"E2\" t=\"str\"><v>12</v></c><c r=\"F2\" t=\"b\"><v>0</v></c>"
      "<c r=\"G2\"><v>1.</v></c><c r=\"H2\"><v>12abc</v></c><c r=\"I2\"><v>   </v></c><c r=\"J2\"><v>007</v></c>"
      "</row><row><c><v>-12</v></c></row>");
  officetest::WriteZip(Path("forms.xlsx"), {{"xl/workbook.xml", kOneSheetWorkbook},
                                            {"xl/_rels/workbook.xml.rels", kOneSheetRels},
                                            {"xl/worksheets/sheet1.xml", sheet}});
  Workbook book;
  QString error;
  ASSERT_TRUE(ReadWorkbookFile(Path("forms.xlsx"), &book, &error)) << error.toStdString();
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.Text(2, 2), "1500");
  EXPECT_TRUE(s.Value(2, 2)->numeric);
  EXPECT_EQ(s.Text(2, 3), "7");
  EXPECT_EQ(s.Text(2, 4), "-0.0025");
  EXPECT_EQ(s.Text(2, 5), "12");
  EXPECT_FALSE(s.Value(2, 5)->numeric);
  EXPECT_EQ(s.Text(2, 6), "FALSE");
  EXPECT_EQ(s.Text(2, 7), "1");
  EXPECT_EQ(s.Text(2, 8), "12abc");
  EXPECT_FALSE(s.Value(2, 8)->numeric);
  EXPECT_EQ(s.Value(2, 9), nullptr) << "blanks alone are no value";
  EXPECT_EQ(s.Text(2, 10), "7");
  EXPECT_EQ(s.Text(3, 1), "-12");
  QFile::remove(Path("forms.xlsx"));  // a hand-made package: no reader but ours checks it
}

// Packages of a few hundred kilobytes that inflate to 200 MB: refused within a
// stated memory bound (the read runs in a child process that may not grow by
// more), for what they would take, not read into gigabytes.
TEST_F(WorkbookFileTest, WorkbookBombsAreRefusedWithinAMemoryBound) {
  constexpr std::int64_t kBound = 256LL * 1024 * 1024;
  constexpr std::int64_t kInflated = 200LL * 1024 * 1024;
  const std::string sharedUnit = "<si><t>x</t></si>";
  const std::string rowUnit = "<row><c><v>1</v></c><c><v>2</v></c></row>";
  const std::string textUnit(1024, 'a');
  struct Bomb {
    const char* name;
    std::string sheet;  // empty: the repeated part is the sheet
    officetest::RepeatedPart part;
    const char* reason;
  } bombs[] = {
      {"shared-texts-bomb.xlsx",
       SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
       {"xl/sharedStrings.xml", kSharedHead, sharedUnit, kInflated / static_cast<std::int64_t>(sharedUnit.size()),
        "</sst>"},
       "memory"},
      {"cells-bomb.xlsx",
       "",
       {"xl/worksheets/sheet1.xml", kSheetHead, rowUnit, kInflated / static_cast<std::int64_t>(rowUnit.size()),
        kSheetTail},
       "memory"},
      {"one-text-bomb.xlsx",
       SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
       {"xl/sharedStrings.xml", std::string(kSharedHead) + "<si><t>", textUnit,
        kInflated / static_cast<std::int64_t>(textUnit.size()), "</t></si></sst>"},
       "longer than a cell holds"},
  };
  for (const Bomb& b : bombs) {
    std::vector<std::pair<std::string, std::string>> parts = {{"xl/workbook.xml", kOneSheetWorkbook},
                                                              {"xl/_rels/workbook.xml.rels", kOneSheetRels}};
    if (!b.sheet.empty()) parts.push_back({"xl/worksheets/sheet1.xml", b.sheet});
    ASSERT_NO_FATAL_FAILURE(officetest::WriteZipWithRepeatedPart(Path(b.name), parts, b.part));
    EXPECT_LT(QFileInfo(Path(b.name)).size(), 2 * 1024 * 1024) << b.name;
    const QString path = Path(b.name);
    const QString reason = QString::fromLatin1(b.reason);
    // 0: refused for that reason; 1: read; 2: refused for another reason.
    const zelktest::ChildResult r = zelktest::RunWithinMemory(kBound, [&] {
      Workbook book;
      QString error;
      if (ReadWorkbookFile(path, &book, &error)) return 1;
      return error.contains(reason) && book.sheets.empty() ? 0 : 2;
    });
    EXPECT_EQ(r.status, zelktest::ChildResult::kExited) << b.name;
    EXPECT_EQ(r.code, 0) << b.name;
    QFile::remove(path);
  }
}

// The hidden temporaries of the workbook and document writers beside `folder`'s files.
QStringList Temporaries(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden);
}

// Killed during a save, the workbook and document writers leave the file
// whole (the old one or the new one); what they left beside it goes with the
// next save of the file, as does a temporary of an earlier run.
TEST_F(WorkbookFileTest, KilledSavesLeaveTheFileWholeAndTheNextSaveRemovesTheirTemporaries) {
  Workbook big;
  big.sheets.emplace_back(QStringLiteral("Codes"));
  for (int r = 1; r <= 1000; ++r) {
    for (int c = 1; c <= 6; ++c)
      big.sheets[0].SetText(r, c, QStringLiteral("H%1-%2 value %3").arg(r).arg(c).arg(r * c));
  }
  DocxDocument doc;
  for (int p = 0; p < 150; ++p) {
    doc.TypeText(QStringLiteral("Paragraph %1 of the commissioning report, with some words in it.").arg(p));
    doc.TypeParagraph();
  }
  struct Writer {
    const char* name;
    std::function<bool(const QString&)> save;
    std::function<bool(const QString&)> whole;
  } writers[] = {
      {"book.xlsx", [&](const QString& path) { return WriteXlsxFile(path, big, nullptr); },
       [](const QString& path) {
         Workbook back;
         return ReadWorkbookFile(path, &back, nullptr) && back.sheets.size() == 1 && back.sheets[0].LastRow() == 1000;
       }},
      {"report.docx", [&](const QString& path) { return doc.Save(path, nullptr); },
       [](const QString& path) {
         QByteArray part;
         return ReadZipPart(path, QStringLiteral("word/document.xml"), &part, nullptr) &&
                part.contains("Paragraph 149");
       }},
  };
  for (const Writer& w : writers) {
    const QString path = Path(w.name);
    ASSERT_TRUE(w.save(path)) << w.name;
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
      int saved[2];
      ASSERT_EQ(::pipe(saved), 0);
      // The child saves again and again and says so after each save; it is
      // killed as soon as it has said so (round % 3 + 1) times.
      const pid_t child = zelktest::StartChild([&] {
        ::close(saved[0]);
        for (;;) {
          if (!w.save(path)) return 1;
          const char done = 1;
          if (::write(saved[1], &done, 1) != 1) return 1;
        }
      });
      ASSERT_GT(child, 0);
      ::close(saved[1]);
      char done = 0;
      for (int k = 0; k <= round % 3; ++k) ASSERT_EQ(::read(saved[0], &done, 1), 1) << w.name << " " << round;
      ::kill(child, SIGKILL);
      zelktest::WaitForChild(child);
      ::close(saved[0]);
      EXPECT_TRUE(w.whole(path)) << w.name << " round " << round;
    }
    // One more left by an earlier run.
    const QString stale = dir_.filePath(QStringLiteral(".%1.0123456789ab.tmp").arg(w.name));
    WriteAll(stale, "left over");
    ASSERT_TRUE(w.save(path)) << w.name;
    EXPECT_EQ(Temporaries(dir_.path()), QStringList()) << w.name;
    EXPECT_TRUE(w.whole(path)) << w.name;
    QFile::remove(path);
  }
}
