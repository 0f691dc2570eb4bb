// Parameter CSV files byte for byte, read back with their checks, and cam
// tables through workbooks.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "office/officefiles.h"
#include "office/workbook.h"
#include "officetestfiles.h"
#include "paramcatalog/funcode.h"
#include "servobench.h"
#include "sheetbridge/msexcelhelper.h"
#include "win/codepage.h"
#include "winui/msgbox.h"

using servobench::MakeCode;

namespace {

// Matches an export time such as 2024-05-06 07:08:09, the one part of a written file that differs
// from run to run.
const QRegularExpression kTime("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");

// Holds three codes that cover the kinds of value cell: a scaled decimal, a hexadecimal number and
// a value that yields no text. The tests point into these members, so the lists they build must
// not outlive the fixture.
class ParamCsvTest : public servobench::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    speed_.name = QString::fromUtf8("速度增益");
    // The default equals the raw value 10, so the value and default cells of P00-01 both read
    // 0.10.
    speed_.defaultValue = 10;
  }
  // The file's bytes with the export time replaced by "TIME".
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character and back, so bytes of another encoding pass through
    // the replacement unchanged; decoding them as UTF-8 could lose some.
    QString text = QString::fromLatin1(f.readAll());
    // Exactly one time must be found: none would mean a changed time format, and two would let the
    // replacement hide an unexpected cell.
    EXPECT_EQ(text.count(kTime), 1);
    return text.replace(kTime, "TIME").toLatin1();
  }
  // ASSERT_TRUE returns from this helper alone, so a caller goes on after a failed open. The QFile
  // closes at the end of the scope, which puts the bytes on disk before the caller reads them.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Raw 10 with two decimals is written as 0.10.
  CFunCode speed_ = MakeCode("P00-01", 10, 2);
  CFunCode hex_ = MakeCode("P00-03", 0x1F, 0, 2);
  CFunCode fine_ = MakeCode("P00-04", 3, 5);  // five decimals: no value text
};

TEST_F(ParamCsvTest, IntegrationFileByteForByte) {
  // The null entry must be skipped without leaving an empty line: P00-03 follows P00-01 directly
  // in the expected bytes.
  std::vector<CFunCode*> list{&speed_, nullptr, &hex_, &fine_};
  ASSERT_EQ(helper_.WriteIntegrationDataToCSV(Path("i.csv"), servobench::kDeviceName, servobench::Qs7Model(), &list),
            0);
  // Each cell ends with a comma and a tab, and each line with CR LF, also after its last cell. The
  // name of P00-01 takes eight bytes for four characters, where UTF-8 would need twelve, so the
  // file is written in a double-byte code page. Unlike a workbook, the CSV text keeps trailing
  // zeros, as in 1.0 and 0.10.
  const QByteArray expected =
      "Sign,\tTime,\t\r\n"
      "Quorvane,\tTIME,\t\r\n"
      "Equipment,\t\r\n"
      "Elehydraulic_ProductLine,\t\r\n"
      "DeviceModel,\tDeviceName,\tDeviceVersion,\t\r\n"
      "QS7,\tQS7_1,\t1.0,\t\r\n"
      "ModuleModel,\tModuleAdd,\tModuleName,\tModuleVersion,\t\r\n"
      "QS7,\t0,\t,\t1.0,\t\r\n"
      "ModuleType,\t\r\n"
      "Servo,\t\r\n"
      "Code,\tName,\tValue,\tDefault,\tRange,\tChange,\tTakes effect,\t\r\n"
      "P00-01,\t\xCB\xD9\xB6\xC8\xD4\xF6\xD2\xE6,\t0.10,\t0.10,\t0~65535,\tAt stop,\tAfter stop,\t\r\n"
      "P00-03,\tName of P00-03,\t0x1F,\t0x0000,\t0~65535,\tAt stop,\tAfter stop,\t\r\n"
      "P00-04,\tName of P00-04,\t,\t0.00000,\t0~65535,\tAt stop,\tAfter stop,\t\r\n";
  EXPECT_EQ(Bytes(Path("i.csv")).toStdString(), expected.toStdString());
}

TEST_F(ParamCsvTest, CascadeFileByteForByte) {
  std::vector<CFunCode*> list{&speed_, &hex_};
  ASSERT_EQ(helper_.WriteCascadeDataToCSV(Info("c.csv"), servobench::Qs7Model(), &list), 0);
  const QByteArray expected =
      "Sign,\tTime,\t\r\n"
      "Quorvane,\tTIME,\t\r\n"
      ",\t\r\n"
      "Equipment,\tDriveModel,\tDriveDetail,\tDriveType,\tDriveVersion,\t\r\n"
      "Elehydraulic_ProductLine,\tQS7,\tQS7,\tServo,\t1.0,\t\r\n"
      "DeviceName,\tDriveName,\tDriveAddr,\t\r\n"
      "QS7_1,\tAxis1,\t1,\t\r\n"
      ",\t\r\n"
      "Code,\tName,\tValue,\tDefault,\tUnit,\tRange,\tChange,\tTakes effect,\t\r\n"
      "P00-01,\t\xCB\xD9\xB6\xC8\xD4\xF6\xD2\xE6,\t0.10,\t0.10,\t0.01 Hz,\t0~65535,\tAt stop,\tAfter stop,\t\r\n"
      "P00-03,\tName of P00-03,\t0x1F,\t0x0000,\t1 Hz,\t0~65535,\tAt stop,\tAfter stop,\t\r\n";
  EXPECT_EQ(Bytes(Path("c.csv")).toStdString(), expected.toStdString());
}

TEST_F(ParamCsvTest, ReadBackCellsAsTheyAre) {
  // P00-05 appears twice, with 0 and then 9, to show which of two rows with one number counts.
  CFunCode zero = MakeCode("P00-05", 0), hundred = MakeCode("P00-06", 0x100, 0, 2), again = MakeCode("P00-05", 9),
           old = MakeCode("P00-07", 4);
  std::vector<CFunCode*> list{&speed_, &hex_, &fine_, &zero, &hundred, &again, &old};
  const _DeviceModel model = servobench::Qs7Model();
  ASSERT_EQ(helper_.WriteIntegrationDataToCSV(Path("i.csv"), servobench::kDeviceName, model, &list), 0);
  // An entry that is there before the read must survive it, although the file carries 4 for
  // P00-07.
  std::map<QString, QString> values{{"P00-07", "kept"}};
  ASSERT_EQ(helper_.ReadIntegrationDataFromCSV(Path("i.csv"), model, values), 0);
  // The first row of a repeated number wins, so P00-05 is 0 and not 9. Hexadecimal cells lose
  // their prefix (0x100 reads as 100), and the empty cell of P00-04 is stored as an empty text
  // rather than left out.
  EXPECT_EQ(values, (std::map<QString, QString>{{"P00-01", "0.10"},
                                                {"P00-03", "1F"},
                                                {"P00-04", ""},
                                                {"P00-05", "0"},
                                                {"P00-06", "100"},
                                                {"P00-07", "kept"}}));
  EXPECT_TRUE(Shown().empty());

  _DeviceRWInfo info = Info("c.csv");
  ASSERT_EQ(helper_.WriteCascadeDataToCSV(info, model, &list), 0);
  values.clear();
  ASSERT_EQ(helper_.ReadCascadeDataFromCSV(info, model, values), 0);
  // Seven codes with one repeated number give six entries; P00-07 now comes from the file, since
  // the map was cleared.
  EXPECT_EQ(values.size(), 6u);
  EXPECT_EQ(values["P00-04"], "");

  // The same file saved as UTF-16 (either byte order, with its mark) or as
  // UTF-8 with a mark reads the same values.
  std::map<QString, QString> plain;
  ASSERT_EQ(helper_.ReadIntegrationDataFromCSV(Path("i.csv"), model, plain), 0);
  QFile written(Path("i.csv"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(written.readAll());
  written.close();
  QByteArray le("\xFF\xFE"), be("\xFE\xFF");
  // Each UTF-16 unit is split into its low and high byte: the comma, 0x002C, becomes 2C 00 in the
  // little-endian text and 00 2C in the big-endian one.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  const std::pair<const char*, QByteArray> encodings[] = {
      {"UTF-16 LE", le}, {"UTF-16 BE", be}, {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8()}};
  for (const auto& [what, bytes] : encodings) {
    Write(Path("u.csv"), bytes);
    std::map<QString, QString> again;
    EXPECT_EQ(helper_.ReadIntegrationDataFromCSV(Path("u.csv"), model, again), 0) << what;
    EXPECT_EQ(again, plain) << what;
    // Pins one real value, since two empty maps would also compare equal above.
    EXPECT_EQ(again["P00-03"], "1F") << what;
  }
  EXPECT_TRUE(Shown().empty());

  // The files a person may open.
  for (const char* name : {"i.csv", "c.csv"}) {
    const QString out =
        officetest::TestOutputFolder() + (name[0] == 'i' ? "office-servobench.csv" : "office-servobench-cascade.csv");
    // QFile::copy refuses to overwrite, so the copy of an earlier run goes first; the result is
    // ignored because there may be none.
    QFile::remove(out);
    EXPECT_TRUE(QFile::copy(Path(name), out));
  }
}

TEST_F(ParamCsvTest, IntegrationChecks) {
  std::vector<CFunCode*> list{&speed_};
  const _DeviceModel model = servobench::Qs7Model();
  ASSERT_EQ(helper_.WriteIntegrationDataToCSV(Path("i.csv"), servobench::kDeviceName, model, &list), 0);
  // Each case changes the expected model, not the file. Another product line only warns with text
  // 142 and the read goes on, while another series refuses it with 143. A version of 2.0 against
  // the file's 1.0 raises no question here, unlike in the cascade read.
  const servobench::ReadCheck cases[] = {
      {"product line: a warning", [](_DeviceModel& m) { m.strEquipment = "Other"; }, {}, 0, {142}},
      {"series", [](_DeviceModel& m) { m.strModel = "QS8"; }, {}, -1, {143}},
      {"version: not checked in integration files", [](_DeviceModel& m) { m.strVersion = "2.0"; }, {}, 0, {}},
  };
  for (const servobench::ReadCheck& c : cases) {
    _DeviceModel expected = model;
    c.change(expected);
    Script({});
    std::map<QString, QString> values;
    EXPECT_EQ(helper_.ReadIntegrationDataFromCSV(Path("i.csv"), expected, values), c.result) << c.what;
    EXPECT_EQ(Shown(), c.shown) << c.what;
    // The file holds one code, so a read that goes through gives one entry and a refused one
    // leaves the map empty.
    EXPECT_EQ(values.size(), c.result == 0 ? 1u : 0u) << c.what;
  }
}

TEST_F(ParamCsvTest, CascadeChecks) {
  std::vector<CFunCode*> list{&speed_};
  const _DeviceModel model = servobench::Qs7Model();
  _DeviceRWInfo info = Info("c.csv");
  ASSERT_EQ(helper_.WriteCascadeDataToCSV(info, model, &list), 0);
  // The cascade read is stricter: another product line refuses the file instead of warning, and
  // the detail and the type are compared as well. Versions are compared by meaning, so 1.00
  // matches 1.0, while 1.5 asks question 920 and the scripted answer decides the result.
  const servobench::ReadCheck cases[] = {
      {"product line", [](_DeviceModel& m) { m.strEquipment = "Other"; }, {}, -1, {142}},
      {"series", [](_DeviceModel& m) { m.strModel = "QS8"; }, {}, -1, {143}},
      {"model", [](_DeviceModel& m) { m.strDetail = "QS7X"; }, {}, -1, {143}},
      {"type", [](_DeviceModel& m) { m.strType = "Inverter"; }, {}, -1, {921}},
      {"version 1.00 is 1.0", [](_DeviceModel& m) { m.strVersion = "1.00"; }, {}, 0, {}},
      {"other version, go on", [](_DeviceModel& m) { m.strVersion = "1.5"; }, {IDYES}, 0, {920}},
      {"other version, stop", [](_DeviceModel& m) { m.strVersion = "1.5"; }, {IDNO}, -1, {920}},
  };
  for (const servobench::ReadCheck& c : cases) {
    _DeviceModel expected = model;
    c.change(expected);
    Script(c.answers);
    std::map<QString, QString> values;
    EXPECT_EQ(helper_.ReadCascadeDataFromCSV(info, expected, values), c.result) << c.what;
    EXPECT_EQ(Shown(), c.shown) << c.what;
    EXPECT_EQ(values.size(), c.result == 0 ? 1u : 0u) << c.what;
  }
}

TEST_F(ParamCsvTest, DamagedForeignAndUnwritableFiles) {
  std::vector<CFunCode*> list{&speed_, &hex_};
  const _DeviceModel model = servobench::Qs7Model();
  ASSERT_EQ(helper_.WriteIntegrationDataToCSV(Path("good.csv"), servobench::kDeviceName, model, &list), 0);
  QFile good(Path("good.csv"));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  const QByteArray bytes = good.readAll();
  // Cuts the file before its module type line, so the whole code table is missing too.
  Write(Path("truncated.csv"), bytes.left(bytes.indexOf("ModuleType")));
  Write(Path("foreign.csv"), "name,value\r\nspeed,3\r\n");
  // One row without a value cell at the end is enough to refuse the file, although the rows before
  // it are complete.
  Write(Path("shortline.csv"), bytes + "P00-09,\tonly two\r\n");
  Write(Path("empty.csv"), "");
  for (const char* name : {"truncated.csv", "foreign.csv", "shortline.csv", "empty.csv", "missing.csv"}) {
    Script({});
    std::map<QString, QString> values{{"P00-01", "before"}};
    // A refused read must not touch the map, not even for a file whose first rows could be read.
    EXPECT_EQ(helper_.ReadIntegrationDataFromCSV(Path(name), model, values), -1) << name;
    EXPECT_EQ(Shown(), std::vector<int>{922}) << name;
    EXPECT_EQ(values, (std::map<QString, QString>{{"P00-01", "before"}})) << name;
    Script({});
    _DeviceRWInfo info = Info(name);
    EXPECT_EQ(helper_.ReadCascadeDataFromCSV(info, model, values), -1) << name;
    // The cascade read reports the same files with text 141, where the integration read shows 922.
    EXPECT_EQ(Shown(), std::vector<int>{141}) << name;
  }

  // More than a parameter file holds: refused as such, before it is split.
  Write(Path("longline.csv"), bytes + "P00-09,\t" + QByteArray(8000, 'x') + ",\t1,\t\r\n");
  // Each of these files starts with valid content and breaks one limit: a cell of 8000 characters,
  // a row of about 100 cells, or a size of 64 MiB.
  Write(Path("manycells.csv"), bytes + "P00-09,\tname,\t1" + QByteArray(100, ',') + "\r\n");
  {
    QFile huge(Path("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(bytes);
    ASSERT_TRUE(huge.resize(64LL * 1024 * 1024));  // sparse
  }
  for (const char* name : {"longline.csv", "manycells.csv", "huge.csv"}) {
    Script({});
    std::map<QString, QString> values{{"P00-01", "before"}};
    EXPECT_EQ(helper_.ReadIntegrationDataFromCSV(Path(name), model, values), -1) << name;
    // Both readers answer 926 here, so the size limits take precedence over the texts for a file
    // that is not ours.
    EXPECT_EQ(Shown(), std::vector<int>{926}) << name;
    EXPECT_EQ(values, (std::map<QString, QString>{{"P00-01", "before"}})) << name;
    Script({});
    _DeviceRWInfo info = Info(name);
    EXPECT_EQ(helper_.ReadCascadeDataFromCSV(info, model, values), -1) << name;
    EXPECT_EQ(Shown(), std::vector<int>{926}) << name;
    EXPECT_EQ(values, (std::map<QString, QString>{{"P00-01", "before"}})) << name;
  }

  Script({});
  const QString nowhere = Path("no/such/folder/params.csv");
  EXPECT_EQ(helper_.WriteIntegrationDataToCSV(nowhere, servobench::kDeviceName, model, &list), -1);
  EXPECT_EQ(Shown(), std::vector<int>{170});
  EXPECT_FALSE(QFile::exists(nowhere));
  // A failed rewrite leaves the old file as it was.
  Script({});
  // Without write permission on the folder no new file can be created in it, even though good.csv
  // itself stays writable.
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool readOnlyFolder = !office::CanCreateFileAt(Path("probe.csv"), nullptr);
  if (readOnlyFolder) {  // (root may write anyway)
    // The device name differs from the first export, so a rewrite that went through would change
    // the bytes.
    EXPECT_EQ(helper_.WriteIntegrationDataToCSV(Path("good.csv"), "Other", model, &list), -1);
    // The handle stands at the end after the first readAll, so it has to be rewound before reading
    // again.
    good.seek(0);
    EXPECT_EQ(good.readAll(), bytes);
  }
  // Gives the folder its write permission back, without which its files could not be removed
  // afterwards.
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ParamCsvTest, CamTablesGoThroughWorkbooks) {
  // The flat list holds pairs, one for each row: 0.00 and 1.50 make row 1, 10.00 and 20.25 row 2.
  std::vector<QString> texts{"0.00", "1.50", "10.00", "20.25"};
  // The cam functions return 1 for success and 0 for failure, unlike the parameter functions with
  // 0 and -1. The .xls name is written as .xlsx beside it.
  ASSERT_EQ(helper_.WriteEcamToCSV(Path("cam.xls"), "ECamInfo", texts), 1);
  office::Workbook book;
  ASSERT_TRUE(office::ReadWorkbookFile(Path("cam.xlsx"), &book, nullptr));
  ASSERT_EQ(book.sheets[0].Name(), "ECamInfo");
  // The cells come back as numbers, so trailing zeros are gone: 0.00 reads as 0 and 1.50 as 1.5.
  EXPECT_EQ(book.sheets[0].Text(1, 1), "0");
  EXPECT_EQ(book.sheets[0].Text(1, 2), "1.5");
  EXPECT_EQ(book.sheets[0].Text(2, 1), "10");
  EXPECT_EQ(book.sheets[0].Text(2, 2), "20.25");
  EXPECT_EQ(book.sheets[0].LastRow(), 2);

  // The old entry must be gone after the read: the cam reader replaces its lists, where the
  // parameter reader keeps earlier entries.
  std::vector<QString> first{"old"}, second;
  ASSERT_EQ(helper_.ReadEcamFromCSV(Path("cam.xls"), first, second), 1);
  EXPECT_EQ(first, (std::vector<QString>{"0", "10"}));
  EXPECT_EQ(second, (std::vector<QString>{"1.5", "20.25"}));

  // A .csv name keeps CSV content; 50 rows read back as 50 entries each.
  std::vector<QString> many;
  for (int i = 0; i < 50; ++i) {
    many.push_back(QString::asprintf("%.2f", i * 0.5));
    // Row 7 gets an empty second cell, which must keep its place; dropping it would shift later
    // entries against the first column.
    many.push_back(i == 7 ? QString() : QString::asprintf("%.2f", i * 2.0));
  }
  ASSERT_EQ(helper_.WriteEcamToCSV(Path("cam.csv"), "ECamInfo", many), 1);
  ASSERT_EQ(helper_.ReadEcamFromCSV(Path("cam.csv"), first, second), 1);
  EXPECT_EQ(first.size(), 50u);
  EXPECT_EQ(second.size(), 50u);
  EXPECT_EQ(first[3], "1.5");
  EXPECT_EQ(second[7], "");

  std::vector<QString> none;
  // An empty list counts as success, yet no file is made and no box is shown.
  EXPECT_EQ(helper_.WriteEcamToCSV(Path("none.xlsx"), "ECamInfo", none), 1);
  EXPECT_FALSE(QFile::exists(Path("none.xlsx")));
  EXPECT_TRUE(Shown().empty());

  EXPECT_EQ(helper_.ReadEcamFromCSV(Path("missing.xlsx"), first, second), 0);
  EXPECT_EQ(helper_.WriteEcamToCSV(Path("no/folder/cam.xlsx"), "ECamInfo", texts), 0);
  // No Script call separates the two failures, so both texts are collected in the order of the
  // calls.
  EXPECT_EQ(Shown(), (std::vector<int>{924, 170}));
}

}  // namespace
