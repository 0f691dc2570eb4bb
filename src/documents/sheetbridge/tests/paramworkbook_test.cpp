// Parameter workbooks: the ServoBench QS7 drive's set written as integration
// and cascade workbooks, read back by us and by openpyxl, and the read checks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "office/officefiles.h"
#include "office/workbook.h"
#include "officetestfiles.h"
#include "paramcatalog/funcode.h"
#include "servobench.h"
#include "sheetbridge/msexcelhelper.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

using servobench::MakeCode;

// The session operations, for the tests.
struct ExcelSessionAccess {
  // A reference, so the calls work on the fixture's own helper and share its open session.
  CMSExcelHelper& h;
  int Open(const QString& p) { return h.OpenWorkbook(p); }
  int Create(const QString& p) { return h.CreateWorkbook(p); }
  int Save() { return h.SaveAndQuit(); }
  void Quit() { h.QuitWithoutSaving(); }
  int Sheet(const QString& n) { return h.FindOrAddSheet(n); }
  QStringList Names() const { return h.sheetNames_; }
  // The argument order differs between these two: a column is read with the first row before the
  // column, a single cell with the column before the row. The Text and SetText calls of
  // office::Sheet take the row first.
  int Column(const QString& n, int first, int c, std::vector<QString>& out) {
    return h.GetColumnTexts(n, first, c, out);
  }
  int Cell(const QString& n, int c, int r, QString& out) { return h.GetCellText(n, c, r, out); }
};

namespace {

class ParamWorkbookTest : public servobench::ExchangeTest {
 protected:
  // Returns a copy, since the workbook ends with the function. A failed read or an index past the
  // last sheet gives an empty sheet, so the caller's checks fail instead of reading out of bounds.
  static office::Sheet LoadSheet(const QString& path, int index = 0) {
    office::Workbook book;
    QString error;
    EXPECT_TRUE(office::ReadWorkbookFile(path, &book, &error)) << error.toStdString();
    return book.sheets.size() > static_cast<size_t>(index) ? book.sheets[static_cast<size_t>(index)] : office::Sheet();
  }
};

TEST_F(ParamWorkbookTest, IntegrationWorkbookOfTheServoBenchDrive) {
  servobench::Qs7Parameters qs7;
  const _DeviceModel model = servobench::Qs7Model();
  // The user picked an .xls name: the workbook is written as .xlsx beside it.
  ASSERT_EQ(helper_.WriteIntegrationDataToExcel(Info("params.xls"), model, qs7.Codes(), true), 0);
  const QString path = Path("params.xlsx");
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(Path("params.xls")));
  EXPECT_TRUE(Shown().empty());

  office::Workbook book;
  ASSERT_TRUE(office::ReadWorkbookFile(path, &book, nullptr));
  // One sheet, named by the model once (series and model texts are both
  // "QS7"): the new workbook's empty sheet is not saved beside it.
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].Name(), "QS7");
  const office::Sheet& s = book.sheets[0];
  // Texts that look like numbers are read back as numbers, so the version 1.0 appears as 1 in C6
  // and C8. The module's ID and name have titles but empty cells in this layout. B2 is not listed
  // because the time changes with each run; it is matched by pattern below.
  const struct {
    const char* cell;
    QString text;
  } header[] = {{"A1", "Sign"},
                {"A2", "Quorvane"},
                {"B1", "Time"},
                {"A3", "Equipment"},
                {"A4", model.strEquipment},
                {"A5", "DeviceModel"},
                {"A6", "QS7"},
                {"B5", "DeviceDetail"},
                {"B6", "QS7"},
                {"C5", "DeviceVersion"},
                {"C6", "1"},
                {"D5", "DeviceName"},
                {"D6", "QS7_1"},
                {"A7", "DeviceModel"},
                {"A8", "QS7"},
                {"B7", "ModuleID"},
                {"B8", ""},
                {"C7", "ModuleVersion"},
                {"C8", "1"},
                {"D7", "ModuleName"},
                {"D8", ""},
                {"A9", "ModuleType"},
                {"A10", "Servo"}};
  for (const auto& h : header) {
    int r = 0, c = 0;
    // Gives row and column counted from 1: A2 becomes row 2, column 1.
    ASSERT_TRUE(office::ParseCellReference(h.cell, &r, &c));
    EXPECT_EQ(s.Text(r, c), h.text) << h.cell;
  }
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(s.Text(2, 2)).hasMatch());
  // These numbers repeat the writer's title table on purpose, so a change of order there is
  // noticed here.
  const int titles[] = {165, 166, 167, 168, 981, 169, 354, 896};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(s.Text(11, c + 1), LanText(titles[c]));

  // Every code from row 12, the changed ones red.
  const std::vector<CFunCode*>& codes = *qs7.Codes();
  std::vector<int> expectedRed;
  for (size_t i = 0; i < codes.size(); ++i) {
    // Index and row run in step because the export includes codes at their default and the drive's
    // list has no null entries; either kind of skipped entry would move the later codes up.
    const int row = 12 + static_cast<int>(i);
    ASSERT_EQ(s.Text(row, 1), codes[i]->number) << row;
    EXPECT_EQ(s.Text(row, 2), codes[i]->name) << row;
    // Uses the same comparison as the writer, which marks a row red when a full export meets a
    // value that differs from its default.
    if (!codes[i]->ValueEqualDefValue(1)) expectedRed.push_back(row);
  }
  // With titles in row 11 and n codes below them, the last used row is 11 + n, so nothing stray
  // follows the table.
  EXPECT_EQ(s.LastRow(), 11 + static_cast<int>(codes.size()));
  // Ties the red rows to the codes the bench changed, so the comparison with the other reader
  // below does not rest on this loop alone.
  EXPECT_EQ(expectedRed.size(), qs7.Changed().size());

  // The independent reader sees the same sheets, header and red rows.
  QString error;
  const QJsonObject indep = officetest::ReadWithIndependentReader("read_xlsx.py", path, &error);
  // An empty object means the outside reader did not deliver; its message is then shown, and the
  // lookups below are not reached.
  ASSERT_FALSE(indep.isEmpty()) << error.toStdString();
  const QJsonObject first = indep["sheets"].toArray()[0].toObject();
  EXPECT_EQ(first["name"].toString(), "QS7");
  EXPECT_EQ(first["cells"].toObject()["A2"].toString(), "Quorvane");
  EXPECT_EQ(first["cells"].toObject()["A12"].toString(), codes[0]->number);
  QJsonArray red;
  for (int r : expectedRed) red.append(r);
  EXPECT_EQ(first["red_rows"].toArray(), red);

  // Read back: every code's value as the sheet shows it.
  std::map<QString, QString> values;
  // Reads by the .xls name the user picked, although only params.xlsx exists, so opening has to
  // find the workbook beside it.
  ASSERT_EQ(helper_.ReadIntegrationDataFromExcel(Path("params.xls"), model, values), 0);
  EXPECT_TRUE(Shown().empty());  // same version: no question
  // Equal sizes also show that no code number occurs twice, since a repeated number would add no
  // entry.
  ASSERT_EQ(values.size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    const QString written = s.Text(12 + static_cast<int>(i), 3);
    // Reading strips the hexadecimal prefix, so a cell 0x1F gives 1F; other cells come back as the
    // sheet shows them.
    EXPECT_EQ(values[codes[i]->number], written.startsWith("0x") ? written.mid(2) : written)
        << codes[i]->number.toStdString();
  }
  EXPECT_FALSE(values.count(LanText(165)));  // the title row is no code

  // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
  QFile::remove(officetest::TestOutputFolder() + "office-servobench.xlsx");
  EXPECT_TRUE(QFile::copy(path, officetest::TestOutputFolder() + "office-servobench.xlsx"));
}

TEST_F(ParamWorkbookTest, OnlyChangedCodesWithoutAllAndNoGapsForNullEntries) {
  CFunCode atDefault = MakeCode("P00-01", 0), changed = MakeCode("P00-02", 10, 2), hex = MakeCode("P00-03", 0x1F, 0, 2);
  // The first entry is dropped for being at its default and the second for being null. The row
  // number advances only after a row is written, so P00-02 lands in row 12 and P00-03 in row 13.
  std::vector<CFunCode*> list{&atDefault, nullptr, &changed, &hex};
  const _DeviceModel model = servobench::Qs7Model();
  ASSERT_EQ(helper_.WriteIntegrationDataToExcel(Info("few.xlsx"), model, &list, false), 0);
  office::Sheet s = LoadSheet(Path("few.xlsx"));
  EXPECT_EQ(s.Text(12, 1), "P00-02");
  EXPECT_EQ(s.Text(12, 3), "0.1");  // 0.10 as the spreadsheet shows it
  // The unit cell carries the step of the value: raw 10 at 0.01 Hz is the 0.1 shown in column C.
  EXPECT_EQ(s.Text(12, 5), "0.01 Hz");
  EXPECT_EQ(s.Text(13, 1), "P00-03");
  EXPECT_EQ(s.Text(13, 3), "0x1F");
  EXPECT_EQ(s.LastRow(), 13);
  // Rows are marked red only in a full export; here each listed code differs from its default, so
  // a mark would tell nothing.
  EXPECT_TRUE(s.RedRows().empty());

  std::vector<CFunCode*> none{&atDefault};
  // A list with nothing to export and a missing list must both give a sheet with the titles alone.
  // The cast gives both items of the braces one type, which the loop needs. The second pass also
  // writes over the file of the first.
  for (const std::vector<CFunCode*>* codes : {&none, static_cast<std::vector<CFunCode*>*>(nullptr)}) {
    ASSERT_EQ(helper_.WriteIntegrationDataToExcel(Info("none.xlsx"), model, codes, false), 0);
    s = LoadSheet(Path("none.xlsx"));
    EXPECT_EQ(s.LastRow(), 11);
    EXPECT_EQ(s.Text(11, 1), LanText(165));
  }
}

TEST_F(ParamWorkbookTest, ReadingKeepsValuesAsTheyAreAndEarlierEntries) {
  // P00-01 occurs twice, with 0 and then 7, and P00-04 has six decimals, for which no value text
  // is made.
  CFunCode zero = MakeCode("P00-01", 0), half = MakeCode("P00-02", 5, 1), hex = MakeCode("P00-03", 0x100, 0, 2),
           dup = MakeCode("P00-01", 7), empty = MakeCode("P00-04", 3, 6), old = MakeCode("P00-05", 9);
  std::vector<CFunCode*> list{&zero, &half, &hex, &dup, &empty, &old};
  const _DeviceModel model = servobench::Qs7Model();
  ASSERT_EQ(helper_.WriteIntegrationDataToExcel(Info("values.xlsx"), model, &list, true), 0);
  std::map<QString, QString> values{{"P00-05", "kept"}};
  ASSERT_EQ(helper_.ReadIntegrationDataFromExcel(Path("values.xlsx"), model, values), 0);
  // Reading inserts without overwriting, so the first P00-01 row gives 0 and the later 7 is
  // ignored, and P00-05 stays as it was before the read although the sheet holds 9. P00-04 has a
  // code number, so its empty cell is stored too.
  EXPECT_EQ(values, (std::map<QString, QString>{
                        {"P00-01", "0"}, {"P00-02", "0.5"}, {"P00-03", "100"}, {"P00-04", ""}, {"P00-05", "kept"}}));
}

TEST_F(ParamWorkbookTest, IntegrationReadChecks) {
  CFunCode code = MakeCode("P00-01", 3);
  std::vector<CFunCode*> list{&code};
  const _DeviceModel model = servobench::Qs7Model();
  // The written model varies here and the reader stays the same. For series QS8 with detail QS7
  // the sheet is named QS8QS7, while the reader tries QS7 and then QS7QS7. Neither exists, so the
  // maker's mark is not found and the answer is 141, before the series check could give 143.
  const servobench::ReadCheck cases[] = {
      {"same", [](_DeviceModel&) {}, {}, 0, {}},
      {"other product line", [](_DeviceModel& m) { m.strEquipment = "Inv_ProductLine"; }, {}, 0, {142}},
      {"other series (other sheet)", [](_DeviceModel& m) { m.strModel = "QS8"; }, {}, -1, {141}},
      {"version 1.00 is 1.0", [](_DeviceModel& m) { m.strVersion = "1.00"; }, {}, 0, {}},
      {"other version, go on", [](_DeviceModel& m) { m.strVersion = "1.1"; }, {IDYES}, 0, {920}},
      {"other version, stop", [](_DeviceModel& m) { m.strVersion = "1.1"; }, {IDNO}, -1, {920}},
  };
  for (const servobench::ReadCheck& c : cases) {
    _DeviceModel written = model;
    c.change(written);
    ASSERT_EQ(helper_.WriteIntegrationDataToExcel(Info("check.xlsx"), written, &list, true), 0);
    Script(c.answers);
    std::map<QString, QString> values;
    // The written sheet is named after the written model: read with that name
    // and the expected device's texts.
    _DeviceModel reader = model;
    // Comes out as QS7 in each case, the name under which the reader looks for its sheet.
    reader.strModel = written.strModel == "QS8" ? model.strModel : written.strModel;
    EXPECT_EQ(helper_.ReadIntegrationDataFromExcel(Path("check.xlsx"), reader, values), c.result) << c.what;
    EXPECT_EQ(Shown(), c.shown) << c.what;
    // Stopping at the version question ends the read before the code columns are taken, so the map
    // stays empty.
    EXPECT_EQ(values.size(), c.result == 0 ? 1u : 0u) << c.what;
  }
}

TEST_F(ParamWorkbookTest, CascadeWorkbookAndItsChecks) {
  // The second code is shown as a signed number: 0xFFF6 is 65526, and minus 65536 that is -10,
  // which with two decimals makes -0.10 and reads as -0.1 in the cell.
  CFunCode a = MakeCode("H00-00", 1), b = MakeCode("H00-01", 0xFFF6, 2, 1, true);
  std::vector<CFunCode*> module0{&a}, module1{&a, &b};
  std::vector<std::vector<CFunCode*>*> modules{&module0, &module1};
  _DeviceModel model = servobench::Qs7Model();
  _DeviceRWInfo info = Info("cascade.xlsx");
  // Picks the second list. Index 0 would write H00-00 alone, so row 13 shows that the index was
  // followed.
  info.nModuleIndex = 1;
  ASSERT_EQ(helper_.WriteCascadeDataToExcel(info, model, &modules, true), 0);
  const office::Sheet s = LoadSheet(Path("cascade.xlsx"));
  // Row comes before column here. Rows 8 to 10 stay empty because the cascade header ends at row 7
  // while the code table starts at row 11 in both layouts.
  const struct {
    int row, column;
    const char* text;
  } cells[] = {{1, 1, "Sign"},
               {2, 1, "Quorvane"},
               {1, 2, "Time"},
               {3, 1, ""},
               {4, 1, "Equipment"},
               {5, 1, "Elehydraulic_ProductLine"},
               {4, 2, "DriveModel"},
               {5, 2, "QS7"},
               {4, 3, "DriveDetail"},
               {5, 3, "QS7"},
               {4, 4, "DriveType"},
               {5, 4, "Servo"},
               {4, 5, "DriveVersion"},
               {5, 5, "1"},
               {6, 1, "DeviceName"},
               {7, 1, "QS7_1"},
               {6, 2, "DriveName"},
               {7, 2, "Axis1"},
               {6, 3, "DriveAddr"},
               {7, 3, "1"},
               {8, 1, ""},
               {9, 1, ""},
               {10, 1, ""},
               {12, 1, "H00-00"},
               {13, 1, "H00-01"},
               {13, 3, "-0.1"}};
  for (const auto& c : cells) EXPECT_EQ(s.Text(c.row, c.column), c.text) << c.row << "," << c.column;
  EXPECT_EQ(s.RedRows(), (std::set<int>{12, 13}));

  // The workbook stays the same and the expected model varies. Another product line refuses the
  // read, where an integration workbook only warns. With detail QS7X the reader tries the sheets
  // QS7X, QS7QS7X and the module's name, finds none and answers 141; the detail cell is never
  // compared.
  const servobench::ReadCheck cases[] = {
      {"same", [](_DeviceModel&) {}, {}, 0, {}},
      {"product line", [](_DeviceModel& m) { m.strEquipment = "Other"; }, {}, -1, {142}},
      {"detail", [](_DeviceModel& m) { m.strDetail = "QS7X"; }, {}, -1, {141}},  // another sheet
      {"type", [](_DeviceModel& m) { m.strType = "Inverter"; }, {}, -1, {921}},
      {"version 1.00", [](_DeviceModel& m) { m.strVersion = "1.00"; }, {}, 0, {}},
      {"version 2, stop", [](_DeviceModel& m) { m.strVersion = "2"; }, {IDNO}, -1, {920}},
  };
  for (const servobench::ReadCheck& c : cases) {
    _DeviceModel expected = model;
    c.change(expected);
    Script(c.answers);
    std::map<QString, QString> values;
    EXPECT_EQ(helper_.ReadCascadeDataFromExcel(info, expected, values), c.result) << c.what;
    EXPECT_EQ(Shown(), c.shown) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(values, (std::map<QString, QString>{{"H00-00", "1"}, {"H00-01", "-0.1"}})) << c.what;
    }
  }
}

// The workbook of every module (the debugging report's): each sheet is
// named by its module, the first too, and each module's list reads its own
// sheet back by that name, not the first module's.
TEST_F(ParamWorkbookTest, AWorkbookOfEveryModuleNamesAndReadsEachSheetByItsModule) {
  // Both modules carry the same code number with different values, so the value read back tells
  // which sheet it came from.
  CFunCode first = MakeCode("H00-00", 1), second = MakeCode("H00-00", 7);
  std::vector<CFunCode*> codes0{&first}, codes1{&second};
  const _DeviceModel model = servobench::Qs7Model();
  std::vector<CMSExcelHelper::tagModuleSheet> modules(2);
  for (int i = 0; i < 2; ++i) {
    modules[i].info = Info("every.xlsx");
    // The drive names are what tells the two apart: both modules share one model, so names made
    // from the model would be the same.
    modules[i].info.strDriveName = QStringLiteral("Axis%1").arg(i + 1);
    modules[i].info.nModuleIndex = i;
    modules[i].model = model;
    modules[i].codes = i == 0 ? &codes0 : &codes1;
  }
  ASSERT_EQ(helper_.WriteCascadeModulesToExcel(Path("every.xlsx"), modules, true), 0);
  office::Workbook book;
  ASSERT_TRUE(office::ReadWorkbookFile(Path("every.xlsx"), &book, nullptr));
  std::vector<QString> names;
  for (const office::Sheet& sheet : book.sheets) names.push_back(sheet.Name());
  // The writer adds the last module first, because a new sheet goes in front of the others; the
  // finished workbook therefore has the modules in list order.
  EXPECT_EQ(names, (std::vector<QString>{"Axis1", "Axis2"}));
  for (int i = 0; i < 2; ++i) {
    std::map<QString, QString> values;
    Script({});
    // No sheet is called QS7 or QS7QS7 here, so the reader falls back to its third choice, the
    // module's own name. A fallback to the first sheet would give 1 for both.
    EXPECT_EQ(helper_.ReadCascadeDataFromExcel(modules[i].info, model, values), 0) << i;
    EXPECT_EQ(values, (std::map<QString, QString>{{"H00-00", i == 0 ? "1" : "7"}})) << i;
  }
}

// A model's texts name the sheet as a sheet may be named: never a path's
// part, never a character a sheet refuses, at most 31 characters; such a
// workbook is written and read back.
TEST_F(ParamWorkbookTest, ModelTextsBecomeValidSheetNames) {
  // In ../QS7 with detail QS7 the slash becomes an underscore and then the two dots become
  // another, which gives __QS7QS7. A detail that begins with the series stands alone, R is
  // appended to make QS7R, empty texts fall back to Parameters, and 36 characters are cut to 31.
  const struct {
    const char* series;
    const char* detail;
    const char* sheet;
  } cases[] = {
      {"QS7", "QS7-4T", "QS7-4T"},   {"QS7", "R", "QS7R"},
      {"../QS7", "QS7", "__QS7QS7"}, {"QS7", "..\\..\\x", "QS7____x"},
      {"[Q]:*?", "", "_Q____"},      {"'QS7'", "", "QS7"},
      {"", "", "Parameters"},        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"}};
  CFunCode code = MakeCode("P00-01", 3);
  std::vector<CFunCode*> list{&code};
  for (const auto& c : cases) {
    _DeviceModel model = servobench::Qs7Model();
    model.strModel = QString::fromUtf8(c.series);
    model.strDetail = QString::fromUtf8(c.detail);
    Script({});
    // Without the old file, a write that did nothing could not pass on the sheet of the case
    // before.
    QFile::remove(Path("named.xlsx"));
    ASSERT_EQ(helper_.WriteIntegrationDataToExcel(Info("named.xlsx"), model, &list, true), 0) << c.series;
    EXPECT_TRUE(Shown().empty()) << c.series;
    const office::Sheet s = LoadSheet(Path("named.xlsx"));
    EXPECT_EQ(s.Name(), QString::fromUtf8(c.sheet)) << c.series << " " << c.detail;
    // Only the sheet's name is altered. Cell A6 must keep the model text unchanged, because the
    // reader compares it with the model and refuses the workbook when they differ.
    EXPECT_EQ(s.Text(6, 1), model.strModel) << "the cell keeps the text as it is";
    std::map<QString, QString> values;
    Script({});
    // The reader builds the sheet name from the same model texts by the same rule, so altered and
    // shortened names are found again.
    EXPECT_EQ(helper_.ReadIntegrationDataFromExcel(Path("named.xlsx"), model, values), 0) << c.series;
    EXPECT_EQ(values, (std::map<QString, QString>{{"P00-01", "3"}})) << c.series;
  }
}

TEST_F(ParamWorkbookTest, DamagedForeignAndUnwritableFilesChangeNothing) {
  QFile f(Path("foreign.xlsx"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Starts with the signature of a zip archive but holds none, so opening must fail on the content
  // and not merely on the first bytes.
  f.write("PK\x03\x04 not really a zip");
  f.close();
  office::Workbook other;
  // This is the former sheet name, series and detail joined. The reader therefore finds the sheet
  // by its second choice and has to refuse it for the foreign text in A2, where the maker's mark
  // belongs.
  other.sheets.emplace_back("QS7QS7");
  other.sheets.back().SetText(2, 1, "Someone else");
  ASSERT_TRUE(office::WriteXlsxFile(Path("other.xlsx"), other, nullptr));
  const _DeviceModel model = servobench::Qs7Model();
  for (const char* name : {"foreign.xlsx", "other.xlsx", "missing.xlsx"}) {
    Script({});
    std::map<QString, QString> values{{"P00-01", "1"}};
    // A damaged, a foreign and a missing file give the same result and text, and the entry already
    // in the map stays.
    EXPECT_EQ(helper_.ReadIntegrationDataFromExcel(Path(name), model, values), -1) << name;
    EXPECT_EQ(Shown(), std::vector<int>{141}) << name;
    EXPECT_EQ(values.size(), 1u);
  }
  QFile::remove(Path("foreign.xlsx"));  // made damaged on purpose

  Script({});
  CFunCode code = MakeCode("P00-01", 3);
  std::vector<CFunCode*> list{&code};
  _DeviceRWInfo info = Info("no/such/folder/params.xlsx");
  // The folder does not exist and is not created: the write fails with text 170 and leaves no
  // file.
  EXPECT_EQ(helper_.WriteIntegrationDataToExcel(info, model, &list, true), -1);
  EXPECT_EQ(Shown(), std::vector<int>{170});
  EXPECT_FALSE(QFile::exists(info.strFilePath));
}

TEST_F(ParamWorkbookTest, LegacyXlsWorkbooksAreRead) {
  // data/integration.xls: an integration workbook of ours saved as .xls by an
  // office suite (codes P00-01 = 0.1, P00-02 = 0x1F, P00-03 = 0).
  std::map<QString, QString> values;
  // The data folder comes in as a string literal at build time, so it joins with the file name. A
  // result of 0 means the workbook passed the mark and series checks and was not stopped at the
  // version.
  ASSERT_EQ(helper_.ReadIntegrationDataFromExcel(ZELK_SHEETBRIDGE_TEST_DATA "/integration.xls", servobench::Qs7Model(),
                                                 values),
            0);
  EXPECT_EQ(values, (std::map<QString, QString>{{"P00-01", "0.1"}, {"P00-02", "1F"}, {"P00-03", "0"}}));
}

TEST_F(ParamWorkbookTest, SessionSheetsAndUsedRange) {
  ExcelSessionAccess s{helper_};
  ASSERT_EQ(s.Create(Path("session.xlsx")), 1);
  EXPECT_EQ(s.Sheet("Sheet1"), 1);  // an existing sheet: nothing added
  EXPECT_EQ(s.Names(), QStringList{"Sheet1"});
  // A new sheet goes in front, so Sheet1 moves from 1 to 2. An index obtained earlier no longer
  // fits after an insertion, which is why the writers look up a sheet right before filling it.
  EXPECT_EQ(s.Sheet("Data"), 1);  // a new one becomes the first
  EXPECT_EQ(s.Sheet("Sheet1"), 2);
  EXPECT_EQ(s.Names(), (QStringList{"Data", "Sheet1"}));
  ASSERT_EQ(s.Save(), 0);
  ASSERT_TRUE(QFile::exists(Path("session.xlsx")));
  // A sheet whose first used cell is B3: rows and columns count from there.
  office::Workbook book;
  book.sheets.emplace_back("Sheet1");
  // Row 3, column 2 is B3, the first used cell.
  book.sheets.back().SetText(3, 2, "top");
  book.sheets.back().SetText(4, 2, "second");
  ASSERT_TRUE(office::WriteXlsxFile(Path("below.xlsx"), book, nullptr));
  ASSERT_EQ(s.Open(Path("below.xlsx")), 1);
  std::vector<QString> column;
  // Row 1 and column 1 here mean B3, as positions count from the first used cell and not from A1.
  s.Column("Sheet1", 1, 1, column);
  EXPECT_EQ(column, (std::vector<QString>{"top", "second"}));
  QString text = "unchanged";
  // A missing sheet returns -1 and leaves the text alone. CellText builds on this: it starts with
  // an empty text, so a missing sheet has no maker's mark and the reader moves on to its next
  // sheet name.
  EXPECT_EQ(s.Cell("Nothing", 1, 1, text), -1);
  EXPECT_EQ(text, "unchanged");
  column.clear();
  s.Column("Nothing", 1, 1, column);
  EXPECT_TRUE(column.empty());
  // Ends the session of below.xlsx before another file is opened.
  s.Quit();
  EXPECT_EQ(s.Open(Path("missing.xlsx")), -1);
  EXPECT_EQ(CMSExcelHelper::CheckHasExcel(), 1);
}

}  // namespace
