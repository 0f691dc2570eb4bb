// CExcelAutomation: a sheet laid out cell by cell and range by range, as the
// saved file shows it to an independent reader (openpyxl): values, fonts,
// alignment, the text format, merged ranges and column widths; cells outside
// the range refused with the box that names them; saving under ".xls" names,
// over an old file, and into a folder that cannot take it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "office/excelautomation.h"
#include "officetestfiles.h"
#include "winui/msgbox.h"

namespace {

// Each test gets its own folder and a freshly started workbook. The message box service is shared
// by the whole process, so SetUp resets it; otherwise boxes of one test would count in the next.
class ExcelAutomation : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    // A failed assertion in SetUp makes the test body be skipped, so no test runs without a
    // workbook.
    ASSERT_EQ(xl.StartExcel(), 1);
  }
  // Reads back SavedPath() and not the given name, because "styles.xls" is written as
  // "styles.xlsx". An empty object means the reader failed, with its reason in error.
  QJsonObject Saved(const QString& name) {
    QString error;
    EXPECT_TRUE(xl.SaveAs(dir.filePath(name), &error)) << error.toStdString();
    const QJsonObject json = officetest::ReadWithIndependentReader("read_xlsx_styles.py", xl.SavedPath(), &error);
    EXPECT_FALSE(json.isEmpty()) << error.toStdString();
    return json;
  }
  static QJsonObject Sheet(const QJsonObject& book, int i = 0) { return book["sheets"].toArray()[i].toObject(); }
  std::vector<QString> Boxes() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    return out;
  }

  QTemporaryDir dir;
  CExcelAutomation xl;
};

TEST_F(ExcelAutomation, ARangeGetsFontAlignmentTextFormatAndValues) {
  ASSERT_TRUE(xl.AddSheet("Mapping"));
  ASSERT_TRUE(xl.SelectRange("A1", "Q1"));
  EXPECT_EQ(xl.GetRowCount(), 1);
  // Q is the 17th column.
  EXPECT_EQ(xl.GetColumnCount(), 17);
  // Unmerging a range that was not merged has to be harmless.
  xl.MergeRange(0);
  xl.SetRangeAlignment(CExcelAutomation::PackAlignment(CExcelAutomation::kCentre, CExcelAutomation::kCentre));
  QString format;
  EXPECT_EQ(CExcelAutomation::GetTextNumberFormat(format), "@");
  EXPECT_EQ(format, "@");
  xl.SetNumberFormat(format);
  // Fields not set here keep their defaults; size 12, black and no underline are checked in the
  // saved file.
  tagExcelFont font;
  font.name = "宋体";
  font.bold = 1;
  font.shadow = 1;
  xl.SetRangeFont(font);
  // Positions count from the selected range: (1,1) is A1 here and becomes A2 once A2:Q2 is
  // selected.
  EXPECT_EQ(xl.SetCellText("Drives", 1, 1), 1);
  EXPECT_EQ(xl.SetCellText("12", 1, 2), 1) << "kept as text under the text format";
  ASSERT_TRUE(xl.SelectRange("A2", "Q2"));
  xl.SetRangeAlignment(CExcelAutomation::PackAlignment(CExcelAutomation::kCentre, CExcelAutomation::kCentre));
  EXPECT_EQ(xl.SetCellText("3", 1, 1), 1) << "a number without it";
  EXPECT_EQ(xl.SetCellText("0x200E", 1, 2), 1);

  const QJsonObject sheet = Sheet(Saved("styles.xls"));
  EXPECT_EQ(sheet["name"].toString(), "Mapping");
  const QJsonObject cells = sheet["cells"].toObject();
  EXPECT_EQ(cells["A1"].toString(), "Drives");
  EXPECT_TRUE(cells["B1"].isString());
  EXPECT_EQ(cells["B1"].toString(), "12");
  // The same call stored "12" as text in B1, under the text format, and stores "3" as a number
  // here, where the format is General.
  EXPECT_TRUE(cells["A2"].isDouble());
  EXPECT_EQ(cells["A2"].toInt(), 3);
  EXPECT_EQ(cells["B2"].toString(), "0x200E");

  const QJsonObject styles = sheet["styles"].toObject();
  // The first and last cells of the range. Q1 got no text, so this also shows that styles reach
  // empty cells.
  for (const char* cell : {"A1", "Q1"}) {
    SCOPED_TRACE(cell);
    const QJsonObject s = styles[cell].toObject();
    EXPECT_EQ(s["h"].toString(), "center");
    EXPECT_EQ(s["v"].toString(), "center");
    EXPECT_EQ(s["format"].toString(), "@");
    // The reader lists name, size, bold, italic, shadow, underline and colour, in that order.
    const QJsonArray f = s["font"].toArray();
    EXPECT_EQ(f[0].toString(), "宋体");
    EXPECT_EQ(f[1].toDouble(), 12.0);
    EXPECT_TRUE(f[2].toBool()) << "bold";
    EXPECT_FALSE(f[3].toBool()) << "italic";
    EXPECT_TRUE(f[4].toBool()) << "shadow";
    EXPECT_TRUE(f[5].isNull()) << "no underline";
    EXPECT_EQ(f[6].toString(), "FF000000");
  }
  // C2 was aligned but got neither text nor number format; A3 lies outside both ranges and must
  // have no style at all.
  EXPECT_EQ(styles["C2"].toObject()["h"].toString(), "center");
  EXPECT_EQ(styles["C2"].toObject()["format"].toString(), "General");
  EXPECT_FALSE(styles.contains("A3"));
}

TEST_F(ExcelAutomation, FontFieldsCountWithTheirLow16BitsAndColoursAreCOLORREFs) {
  ASSERT_TRUE(xl.AddSheet("Fonts"));
  struct Case {
    const char* cell;
    int size, bold, colour;
    short underline;
    double wantSize;
    bool wantBold;
    const char* wantColour;
    const char* wantUnderline;
  };
  // A COLORREF holds blue, green, red from high byte to low, the file holds alpha, red, green,
  // blue: 0xE68240 has red 40, green 82 and blue E6, hence FF4082E6. For the flags, 0x10000 has a
  // zero low half and means not bold, while 0x10001 means bold.
  const Case cases[] = {
      {"A1", 12, 0, 0x0000FF, CExcelAutomation::kUnderlineSingle, 12, false, "FFFF0000", "single"},
      {"A2", 0x10000 + 14, 0x10000, 0xE68240, CExcelAutomation::kUnderlineDouble, 14, false, "FF4082E6", "double"},
      {"A3", 9, 0x10001, 0x00FF00, CExcelAutomation::kUnderlineNone, 9, true, "FF00FF00", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(xl.SelectRange(c.cell, c.cell));
    tagExcelFont font;
    font.size = c.size;
    font.bold = c.bold;
    font.colour = c.colour;
    font.underline = c.underline;
    xl.SetRangeFont(font);
    xl.SetCellText("x", 1, 1);
  }
  const QJsonObject styles = Sheet(Saved("fonts.xlsx"))["styles"].toObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const QJsonArray f = styles[c.cell].toObject()["font"].toArray();
    EXPECT_EQ(f[0].toString(), "Microsoft Sans Serif");
    EXPECT_EQ(f[1].toDouble(), c.wantSize);
    EXPECT_EQ(f[2].toBool(), c.wantBold);
    EXPECT_EQ(f[6].toString(), c.wantColour);
    // A null wantUnderline stands for no underline, which the reader reports as a JSON null.
    if (c.wantUnderline) EXPECT_EQ(f[5].toString(), c.wantUnderline);
    else EXPECT_TRUE(f[5].isNull());
  }
}

TEST_F(ExcelAutomation, MergingEmptiesTheOtherCellsAndOneCellMergesNothing) {
  ASSERT_TRUE(xl.AddSheet("Merges"));
  ASSERT_TRUE(xl.SelectRange("A8", "B10"));
  for (int r = 1; r <= 3; ++r) {
    // Each text is the row and column within the range, "11" to "32", so a surviving cell can be
    // told by its value. A8 comes back as the number 11.
    for (int c = 1; c <= 2; ++c) xl.SetCellText(QStringLiteral("%1%2").arg(r).arg(c), r, c);
  }
  xl.MergeRange(1);
  ASSERT_TRUE(xl.SelectRange("C8", "C8"));
  xl.SetCellText("alone", 1, 1);
  // Merging a single cell must keep its text and add no entry to the merge list.
  xl.MergeRange(1);
  EXPECT_EQ(xl.Book()->sheets[0].Text(8, 3), "alone");
  // A merged range taken apart again, and a merge over an older one replaces it.
  ASSERT_TRUE(xl.SelectRange("E1", "F1"));
  xl.MergeRange(1);
  xl.MergeRange(0);
  ASSERT_TRUE(xl.SelectRange("H1", "I2"));
  xl.MergeRange(1);
  // I2 also belongs to the merged H1:I2. The new merge must remove that older one, since the saved
  // list holds I2:J2 without it.
  ASSERT_TRUE(xl.SelectRange("I2", "J2"));
  xl.MergeRange(1);

  const QJsonObject sheet = Sheet(Saved("merges.xlsx"));
  const QJsonObject cells = sheet["cells"].toObject();
  EXPECT_EQ(cells["A8"].toInt(), 11) << "the top-left text stays";
  for (const char* gone : {"B8", "A9", "B9", "A10", "B10"}) EXPECT_FALSE(cells.contains(gone)) << gone;
  QStringList merges;
  for (const QJsonValue& m : sheet["merges"].toArray()) merges << m.toString();
  EXPECT_EQ(merges, QStringList({"A8:B10", "I2:J2"}));
  // MergeRange empties cells through SetCellText, which shows a box for a position outside the
  // range; none may appear here.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExcelAutomation, ACellOutsideTheRangeIsRefusedWithItsBox) {
  ASSERT_TRUE(xl.AddSheet("Range"));
  ASSERT_TRUE(xl.SelectRange("B2", "C3"));
  // The range has two rows and two columns, so (2,2) is its last cell, C3.
  EXPECT_EQ(xl.SetCellText("in", 2, 2), 1);
  EXPECT_EQ(xl.SetCellText("out", 3, 1), 0);
  EXPECT_EQ(xl.SetCellText("out", 1, 3), 0);
  // Row 2 + 0 - 1 = 1, so the text lands in B1.
  EXPECT_EQ(xl.SetCellText("above", 0, 1), 1) << "row 0 is the row above the range, as in a spreadsheet";
  ASSERT_TRUE(xl.SelectRange("A1", "A1"));
  // Here the same offset gives row 1 + 0 - 1 = 0, which is off the sheet.
  EXPECT_EQ(xl.SetCellText("off the sheet", 0, 1), 0);
  const std::vector<QString> boxes = Boxes();
  // Rows 3 and 1 with columns 1 and 3 gave the first two, the cell off the sheet the third;
  // writing above the range gave none.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "由于(3,1)已经超过了(2,2)的范围,所以在(3,1)设置失败!");
  EXPECT_EQ(boxes[1], "由于(1,3)已经超过了(2,2)的范围,所以在(1,3)设置失败!");
  const office::Sheet& s = xl.Book()->sheets[0];
  EXPECT_EQ(s.Text(3, 3), "in");
  EXPECT_EQ(s.Text(1, 2), "above");
  EXPECT_FALSE(xl.SelectRange("A1", "no cell"));
  // A range that cannot be parsed is refused without changing the current one.
  EXPECT_EQ(xl.CurrentRange(), (office::CellRange{1, 1, 1, 1})) << "the range stays";
}

TEST_F(ExcelAutomation, ColumnWidthsAreSetInCharactersOfEightPixels) {
  ASSERT_TRUE(xl.AddSheet("Widths"));
  ASSERT_TRUE(xl.SelectRange("J1", "J1"));
  xl.SetColumnWidth(80);
  // Column 10 is J, and 80 / 8.08 is about 9.90 characters.
  EXPECT_NEAR(xl.Book()->sheets[0].ColumnWidths().at(10), 9.90, 0.005);
  // Five rows high, but the width goes to columns B and C as a whole.
  ASSERT_TRUE(xl.SelectRange("B1", "C5"));
  xl.SetColumnWidth(190);
  const QJsonObject widths = Sheet(Saved("widths.xlsx"))["widths"].toObject();
  // The file keeps a width as the characters plus the cell padding, in whole
  // pixels of a 7-pixel digit (Office Open XML's column width).
  const auto stored = [](double characters) { return std::trunc((characters * 7 + 5) / 7 * 256) / 256; };
  // 9.90 characters are stored as about 10.61 once the padding is added. The tolerance is one
  // pixel of a 7-pixel digit.
  EXPECT_NEAR(widths["J"].toDouble(), stored(80 / 8.08), 1.0 / 7);
  EXPECT_NEAR(widths["B"].toDouble(), stored(190 / 8.08), 1.0 / 7);
  EXPECT_NEAR(widths["C"].toDouble(), stored(190 / 8.08), 1.0 / 7);
  // Column A was not part of a selected range, so the file must carry no width for it.
  EXPECT_FALSE(widths.contains("A"));
}

TEST_F(ExcelAutomation, SavingWritesXlsxNamesAndReplacesAnOldFileWhole) {
  ASSERT_TRUE(xl.AddSheet("First"));
  // No range was selected: AddSheet set the whole sheet, so cells can be written at once.
  xl.SetCellText("one", 1, 1);
  QString error;
  ASSERT_TRUE(xl.SaveAs(dir.filePath("plan.xls"), &error)) << error.toStdString();
  EXPECT_EQ(xl.SavedPath(), dir.filePath("plan.xlsx"));
  EXPECT_FALSE(QFile::exists(dir.filePath("plan.xls")));
  EXPECT_EQ(CExcelAutomation::WrittenPathFor("plan"), "plan.xlsx");
  EXPECT_EQ(CExcelAutomation::WrittenPathFor("plan.xlsx"), "plan.xlsx");
  // .csv is not replaced but extended, because the content is xlsx.
  EXPECT_EQ(CExcelAutomation::WrittenPathFor("plan.csv"), "plan.csv.xlsx");
  // Ends the first workbook, so whatever "First" left in the file could come only from the old
  // file on disk.
  xl.Close();

  ASSERT_EQ(xl.StartExcel(), 1);
  ASSERT_TRUE(xl.AddSheet("Second"));
  xl.SetCellText("two", 1, 1);
  ASSERT_TRUE(xl.SaveAs(dir.filePath("plan.xls"), &error)) << error.toStdString();
  const QJsonObject book = officetest::ReadWithIndependentReader("read_xlsx_styles.py", xl.SavedPath(), &error);
  // A single sheet named "Second" shows that the old file was replaced and not added to.
  ASSERT_EQ(book["sheets"].toArray().size(), 1);
  EXPECT_EQ(Sheet(book)["name"].toString(), "Second");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plan.xlsx"}) << "no temporary left";

  // A folder that cannot take the file: false with a reason, the old file kept.
  EXPECT_FALSE(xl.SaveAs(dir.filePath("missing/plan.xls"), &error));
  EXPECT_FALSE(error.isEmpty());
  // The failed save must not change the remembered path.
  EXPECT_EQ(xl.SavedPath(), dir.filePath("plan.xlsx"));
  EXPECT_TRUE(CExcelAutomation::FindFileOrFolder(dir.filePath("plan.xlsx"), false));
  // With true as second argument an existing plain file does not count as found.
  EXPECT_FALSE(CExcelAutomation::FindFileOrFolder(dir.filePath("plan.xlsx"), true));
  EXPECT_TRUE(CExcelAutomation::FindFileOrFolder(dir.path(), true));
}

TEST_F(ExcelAutomation, SheetNamesAFileCannotCarryAreRefused) {
  EXPECT_TRUE(xl.AddSheet("在线驱动器网桥配置"));
  // Each refused name still adds a sheet, numbered by its position: the slash gives Sheet2, the
  // duplicate Sheet3, and 32 characters, one over the limit, Sheet4.
  EXPECT_FALSE(xl.AddSheet("a/b"));
  EXPECT_FALSE(xl.AddSheet("在线驱动器网桥配置"));
  EXPECT_FALSE(xl.AddSheet(QString(32, u'x')));
  QStringList names;
  for (const office::Sheet& s : xl.Book()->sheets) names << s.Name();
  EXPECT_EQ(names, QStringList({"在线驱动器网桥配置", "Sheet2", "Sheet3", "Sheet4"}));
  xl.Close();
  // Close leaves no current sheet, so the text is dropped with 0, and AddSheet fails without
  // adding anything.
  EXPECT_EQ(xl.SetCellText("x", 1, 1), 0) << "nothing after the close";
  EXPECT_FALSE(xl.AddSheet("late"));
}

}  // namespace
