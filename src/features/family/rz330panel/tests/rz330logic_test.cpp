// The RZ330 pages' rules without a window: motor numbers, fault codes and
// their help, the motor and UV checks, value cells and the motor files
// with every refusal.
#include <gtest/gtest.h>

#include <memory>

#include "paramcatalog/funcode.h"
#include "rz330panel/rz330logic.h"
#include "utilbox/iutilbox.h"

using namespace rz330;

// Numbers are matched after padding to five digits: "1201" and "01201" find the same model. A text
// of six digits is not cut down to fit, so "140000" gives "--" and not the model of 14000.
TEST(RZ330Logic, MotorNumbersCompareInFiveDigitForm) {
  struct Case {
    const char* text;
    const char* model;
  } cases[] = {
      {"14000", "VQTA-04C30CB-A1"},
      {"14041", "VQTA-110C15GB-A1"},
      {"1201", "VQTA-02C30SB-S1"},
      {"01201", "VQTA-02C30SB-S1"},
      {"401", "VQTA-01C30SB-S1"},
      {"14999", "--"},
      {"", "--"},
      {"abc", "--"},
      {"140000", "--"},
  };
  for (const Case& c : cases) EXPECT_EQ(MotorModelName(c.text), QString::fromUtf8(c.model)) << c.text;
  EXPECT_EQ(MotorTable().size(), 24u);
}

// The raw value arrives as decimal text and becomes lower-case hexadecimal of its low twelve bits,
// without leading zeros: 0x1A33 is passed as "6707", loses its top digit 1 and gives "a33"; 0x000A
// gives "a".
TEST(RZ330Logic, FaultCodesAndTheirHelp) {
  struct Case {
    unsigned raw;
    const char* code;
    bool help;
  } cases[] = {
      {0x0201, "201", true}, {0x000A, "a", false}, {0x1A33, "a33", true}, {0x0103, "103", false},
      {0x0B00, "b00", true}, {0, "0", false},      {0xD03, "d03", true},
  };
  for (const Case& c : cases) {
    const QString code = FaultCodeText(QString::number(c.raw));
    EXPECT_EQ(code, c.code) << c.raw;
    EXPECT_EQ(HasFaultHelp(code), c.help) << c.raw;
  }
  EXPECT_FALSE(HasFaultHelp(QString()));
  EXPECT_EQ(FaultHelpTopic("a33"), "Err/a33.html");
  // The help path is the .chm path with its suffix dropped, used as a folder, followed by the
  // topic. A code without help or an empty help file gives an empty path.
  EXPECT_EQ(FaultHelpFile("/opt/z/device/Elehydraulic_ProductLine/ERRRZ330_ENG.chm", "a33"),
            "/opt/z/device/Elehydraulic_ProductLine/ERRRZ330_ENG/Err/a33.html");
  EXPECT_TRUE(FaultHelpFile("/x/help.chm", "103").isEmpty());
  EXPECT_TRUE(FaultHelpFile(QString(), "a33").isEmpty());
}

TEST(RZ330Logic, MotorAndUvChecks) {
  // The accepted motor numbers are 14000 to 14999, both ends included.
  EXPECT_FALSE(IsAbsoluteEncoderMotor(13999));
  EXPECT_TRUE(IsAbsoluteEncoderMotor(14000));
  EXPECT_TRUE(IsAbsoluteEncoderMotor(14999));
  EXPECT_FALSE(IsAbsoluteEncoderMotor(15000));
  // Both accepted ends lie 3276 from the middle 32768 (32768 - 3276 = 29492, 32768 + 3276 =
  // 36044), which is just inside ten percent; one step further out fails.
  EXPECT_FALSE(UvBalanceWithin(29491));
  EXPECT_TRUE(UvBalanceWithin(29492));
  EXPECT_TRUE(UvBalanceWithin(36044));
  EXPECT_FALSE(UvBalanceWithin(36045));
  // Zero means no refusal. The low twelve bits do not count, so 0x1FFF passes like 0x1000; the
  // other three states each have their own message number.
  EXPECT_EQ(UvStateRefusal(0x1000), 0);
  EXPECT_EQ(UvStateRefusal(0x1FFF), 0);
  EXPECT_EQ(UvStateRefusal(0x0000), 870);
  EXPECT_EQ(UvStateRefusal(0x2000), 871);
  EXPECT_EQ(UvStateRefusal(0x3000), 872);
}

namespace {

// The limits are raw values, before the decimals are applied. The name is built from the number
// because the saved-lines test expects texts such as "name of H00-09".
std::unique_ptr<CFunCode> Code(const char* number, int min, int max, int decimals = 0) {
  auto c = std::make_unique<CFunCode>();
  c->number = number;
  c->name = QStringLiteral("name of ") + number;
  c->minimum = min;
  c->maximum = max;
  c->decimals = decimals;
  return c;
}

// The fixture holds four parameters. Tests name them by position, and the readers return the same
// positions in their value pairs, so reordering the rows changes the expected results.
class MotorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    codes.push_back(Code("H00-09", 0, 1));
    codes.back()->displayType = 1;
    tagParamOption low, high;
    low.value = 0;
    low.text = "220 V";
    high.value = 1;
    high.text = "380 V";
    codes.back()->options = {low, high};
    // With two decimals the raw limits 1 and 65535 stand for 0.01 and 655.35.
    codes.push_back(Code("H00-10", 1, 65535, 2));
    codes.push_back(Code("H00-30", 0, 0xFFF));
    codes.push_back(Code("H00-17", 2, 360));
    rows = {{codes[0].get(), "Mt_07"}, {codes[1].get(), "Mt_08"}, {codes[2].get(), "Mt_28"}, {codes[3].get(), "Mt_15"}};
  }
  // Builds the five head lines: model, version, two separators and the motor number. Parameter
  // lines start at index 5, and the head alone is already an acceptable file.
  QStringList Csv(const QStringList& params, const QString& motor = "14020") const {
    QStringList l = {QStringLiteral("设备型号,Elehydraulic_ProductLineRZ330"), QStringLiteral("软件版本号,1.0"), "-",
                     "-", "H00-00,Motor number," + motor};
    return l + params;
  }
  // Owns the parameters; the rows below hold only plain pointers to them, so these must live as
  // long as the rows are used.
  std::vector<std::unique_ptr<CFunCode>> codes;
  std::vector<struMTParamInfo> rows;
};

}  // namespace

TEST_F(MotorFiles, ValueCellsStandForTheirNumbers) {
  // With options, the number before the dash is the value, and it need not be a listed option: 3
  // is read although only 0 and 1 exist.
  EXPECT_EQ(CellNumber(*codes[0], QStringLiteral("3-380 V")), 3);
  EXPECT_EQ(CellNumber(*codes[0], QStringLiteral("12-")), 12);
  EXPECT_EQ(CellNumber(*codes[0], QStringLiteral("40")), 40);
  EXPECT_EQ(CellNumber(*codes[3], QStringLiteral("40")), 40);
  // Without options a leading dash is a sign. The empty text below reads as 0, so a caller cannot
  // tell it from a real zero.
  EXPECT_EQ(CellNumber(*codes[3], QStringLiteral("-7")), -7);
  EXPECT_EQ(CellNumber(*codes[3], QString()), 0);
  EXPECT_EQ(ValueCellText(*codes[0], 1), QStringLiteral("1-380 V"));
  // A value with no matching option is shown as the bare number.
  EXPECT_EQ(ValueCellText(*codes[0], 5), QStringLiteral("5"));
}

// A value cell shows the drive's value as the parameter does, with its
// decimals (rated current 480 of two decimals is 4.80 A, stator resistance
// 500 of three is 0.500 ohm) or its hexadecimal digits after "0x" (as
// every page shows a hexadecimal code), and reads back to the same raw value.
TEST_F(MotorFiles, ValueCellsShowTheParametersDecimals) {
  CFunCode hex;
  hex.number = "H00-30";
  hex.radixKind = 2;
  hex.maximum = 0xFFF;
  const std::unique_ptr<CFunCode> milli = Code("H00-18", 0, 65535, 3);
  struct Case {
    const CFunCode* code;
    unsigned raw;
  } const cases[] = {{codes[1].get(), 480}, {codes[1].get(), 75}, {codes[1].get(), 1},  {codes[1].get(), 65535},
                     {milli.get(), 500},    {milli.get(), 0},     {milli.get(), 12345}, {codes[3].get(), 360},
                     {&hex, 0x1A},          {&hex, 0xFFF}};
  for (const Case& c : cases) {
    QString expected;
    if (c.code->radixKind == 2) {
      // Only the digits are raised to upper case, since the prefix is added separately: 0x1A
      // becomes "0x001A".
      expected = "0x" + QString::number(c.raw, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    } else {
      // Integer division and remainder keep the expected text free of rounding. Raw 75 with two
      // decimals gives 75 / 100 = 0 and 75 % 100 = 75, so "0.75"; raw 1 needs the zero padding to
      // become "0.01" and not "0.1".
      long long scale = 1;
      for (int i = 0; i < c.code->decimals; ++i) scale *= 10;
      expected = QString::number(c.raw / scale);
      if (c.code->decimals > 0)
        expected += "." + QString::number(c.raw % scale).rightJustified(c.code->decimals, QLatin1Char('0'));
    }
    EXPECT_EQ(ValueCellText(*c.code, c.raw), expected) << c.code->number.toStdString() << " " << c.raw;
    EXPECT_EQ(CellNumber(*c.code, expected), c.raw) << expected.toStdString();
    EXPECT_EQ(LimitText(*c.code, c.raw), expected);
  }
  // Typed texts: fewer decimals than shown, a sign, and texts that are no value.
  EXPECT_EQ(CellNumber(*codes[1], QStringLiteral("4.8")), 480);
  // Missing decimals count as zeros, so "5" is 5 * 100 = 500. Text with a stray letter gives 0,
  // not the number in front of it.
  EXPECT_EQ(CellNumber(*codes[1], QStringLiteral("5")), 500);
  EXPECT_EQ(CellNumber(*milli, QStringLiteral(" 0.5 ")), 500);
  EXPECT_EQ(CellNumber(*codes[1], QStringLiteral("4.8A")), 0);
  EXPECT_EQ(CellNumber(*codes[1], QString()), 0);
}

// Unlike a cell, a file value reports failure apart from zero. Too many decimals are refused, not
// rounded ("0.755" with two), and the prefix must be a lower-case "0x". Limits are not checked at
// this step: "-3" parses although H00-17 starts at 2.
TEST_F(MotorFiles, FileValuesFollowTheirParameter) {
  struct Case {
    const char* tag;
    int row;
    const char* text;
    bool ok;
    long long raw;
  } cases[] = {
      {"Mt_28", 2, "0x00a", true, 10}, {"Mt_28", 2, "10", true, 10},     {"Mt_28", 2, "0X00A", false, 0},
      {"Mt_28", 2, "0x", false, 0},    {"Mt_28", 2, "0xg1", false, 0},   {"Mt_08", 1, "0.75", true, 75},
      {"Mt_08", 1, "3", true, 300},    {"Mt_08", 1, "0.755", false, 0},  {"Mt_15", 3, "12abc", false, 0},
      {"Mt_15", 3, "12.5", false, 0},  {"Mt_15", 3, " 120 ", true, 120}, {"Mt_15", 3, "", false, 0},
      {"Mt_15", 3, "-3", true, -3},
  };
  for (const Case& c : cases) {
    long long raw = -1;
    EXPECT_EQ(ParseFileValue(c.tag, c.text, *codes[c.row], &raw), c.ok) << c.tag << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(raw, c.raw) << c.text;
    }
  }
}

// The motor number is the third field of its line and a parameter's value the fourth. Further
// fields are ignored, and a line too short to hold a value is skipped.
TEST_F(MotorFiles, TextFilesSetPendingValuesByTag) {
  auto line = [](QStringList f) { return tagTxtFileLine{std::move(f)}; };
  const std::vector<tagTxtFileLine> good = {
      line({"H0000", "x", "14020"}),      line({"Mt_07", "a", "b", "1"}),
      line({"mt_15", "a", "b", "99"}),    line({"Mt_15", "a", "b", "120", "extra"}),
      line({"Mt_28", "a", "b", "0x01f"}), line({"short", "x"})};
  const tagMotorFileData d = ReadMotorTxt(good, rows);
  ASSERT_TRUE(d.ok) << d.error.toStdString();
  EXPECT_TRUE(d.hasMotorNumber);
  EXPECT_EQ(d.motorNumber, 14020);
  // Each pair is a row index and a raw value, in the order of the file: Mt_15 (row 3) comes before
  // Mt_28 (row 2).
  const std::vector<std::pair<int, unsigned>> want = {{0, 1}, {3, 120}, {2, 0x1F}};
  EXPECT_EQ(d.values, want);  // mt_15 (lower case) sets nothing

  // One above the maximum of 360.
  EXPECT_EQ(ReadMotorTxt({line({"Mt_15", "a", "b", "361"})}, rows).errorText, kTextFileRange);
  EXPECT_EQ(ReadMotorTxt({line({"Mt_15", "a", "b", "12abc"})}, rows).errorText, kTextFileBadValue);
  EXPECT_EQ(ReadMotorTxt({line({"H0000", "a", "14x"})}, rows).errorText, kTextFileBadMotor);
  EXPECT_EQ(ReadMotorTxt({}, rows).errorText, kTextFileTooShort);
}

TEST_F(MotorFiles, CsvFilesAreReadWholeOrRefused) {
  const tagMotorFileData d = ReadMotorCsv(Csv({"Mt_07,H00-09,Rated voltage,1", "Mt_08,H00-10,Rated power,7.50",
                                               "Unknown,H99-99,x,5", "", "Mt_28,H00-30,Encoder,0x00a,"}),
                                          rows, "Elehydraulic_ProductLineRZ330", "1.0");
  ASSERT_TRUE(d.ok) << d.error.toStdString();
  EXPECT_TRUE(d.warnings.isEmpty());
  EXPECT_EQ(d.motorNumber, 14020);
  // The unknown tag and the blank line add nothing, and the trailing comma does no harm. "7.50"
  // with two decimals becomes 750.
  const std::vector<std::pair<int, unsigned>> want = {{0, 1}, {1, 750}, {2, 10}};
  EXPECT_EQ(d.values, want);

  // Another drive's file: warned, still read.
  const tagMotorFileData other = ReadMotorCsv(Csv({}), rows, "Elehydraulic_ProductLineQS7", "2.0");
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.warnings, QStringList({"model", "version"}));

  // A parameter line needs its tag, the matching code number, a name and a value. The comma in
  // "Pole, pairs" pushes the value out of its field, and H00-18 is not the code of Mt_15, so both
  // count as shifted.
  struct Refusal {
    QStringList lines;
    int text;
  } refusals[] = {
      {{"a,b", "c,d", "-", "-"}, kTextFileTooShort},
      {{"no comma", "c,d", "-", "-", "H00-00,x,14000"}, kTextFileHeader},
      {{"a,b", "no comma", "-", "-", "H00-00,x,14000"}, kTextFileHeader},
      {Csv({}, "14x"), kTextFileBadMotor},
      {Csv({"Mt_15,H00-17,Pole pairs,12abc"}), kTextFileBadValue},
      {Csv({"Mt_15,H00-17,Pole pairs,400"}), kTextFileRange},
      {Csv({"Mt_15,H00-17,Pole, pairs,5"}), kTextFileShifted},
      {Csv({"Mt_15,H00-18,Pole pairs,5"}), kTextFileShifted},
      {Csv({"Mt_15,H00-17"}), kTextFileShifted},
  };
  for (const Refusal& r : refusals) {
    // "m" and "v" match none of the headers, but that only warns, so the error checked below comes
    // from the line at fault.
    const tagMotorFileData x = ReadMotorCsv(r.lines, rows, "m", "v");
    EXPECT_FALSE(x.ok) << r.lines.join('|').toStdString();
    EXPECT_EQ(x.errorText, r.text) << r.lines.join('|').toStdString();
    // A refused file hands back no values, so a caller has nothing to apply by halves.
    EXPECT_TRUE(x.values.empty());
  }
}

TEST_F(MotorFiles, SavedLinesReadBackAsTheSameValues) {
  codes[0]->SetCurValue(1);
  codes[1]->SetCurValue(75);
  codes[2]->SetCurValue(10);
  codes[3]->SetCurValue(5);
  codes[3]->name = "Pole, pairs";  // a comma in a name keeps the line's fields
  const QStringList lines = MotorCsvLines("ModelX", "1.0", "Motor number", 14000, rows);
  // Five head lines and one line for each of the four rows.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[4], "H00-00,Motor number,14000");
  EXPECT_EQ(lines[5], "Mt_07,H00-09,name of H00-09,1");
  EXPECT_EQ(lines[6], "Mt_08,H00-10,name of H00-10,0.75");
  // Files write three lower-case digits, where a value cell shows four in upper case.
  EXPECT_EQ(lines[7], "Mt_28,H00-30,name of H00-30,0x00a");
  // The comma became a space, leaving two in a row; kept as it was, it would make the reader
  // refuse the line as shifted.
  EXPECT_EQ(lines[8], "Mt_15,H00-17,Pole  pairs,5");
  const tagMotorFileData back = ReadMotorCsv(lines, rows, "ModelX", "1.0");
  ASSERT_TRUE(back.ok) << back.error.toStdString();
  EXPECT_TRUE(back.warnings.isEmpty());
  const std::vector<std::pair<int, unsigned>> want = {{0, 1}, {1, 75}, {2, 10}, {3, 5}};
  EXPECT_EQ(back.values, want);
  EXPECT_EQ(back.motorNumber, 14000);
}
