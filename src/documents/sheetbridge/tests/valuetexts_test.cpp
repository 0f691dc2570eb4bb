// The texts of a code in the exchanged files: value, unit and attributes.
#include <gtest/gtest.h>

#include "paramcatalog/funcode.h"
#include "servobench.h"
#include "valuetexts.h"

using servobench::MakeCode;
using namespace sheetbridge;

// In a signed 16-bit code 0xFFF6 is -10, which two decimals turn into "-0.10"; unsigned it is
// 65526 and prints "655.26". A signed 0xFFFF is extended to 32 bits before it is printed in
// hexadecimal, hence eight digits. The rows with 5 or 7 decimals, or with radix 3, expect an empty
// text.
TEST(ValueTextTest, RawValuesPrintByRadixDecimalsSignAndWidth) {
  struct Case {
    int raw, decimals, radix;
    bool isSigned;
    int width;
    const char* value;  // the value column (with "0x")
    const char* plain;  // FormatFunCodeValue
  } cases[] = {
      {0xFFF6, 2, 1, true, 16, "-0.10", "-0.10"},
      {0xFFF6, 2, 1, false, 16, "655.26", "655.26"},
      {0xFFFF, 0, 2, true, 16, "0xFFFFFFFF", "FFFFFFFF"},
      {0xFFFF, 0, 2, false, 16, "0xFFFF", "FFFF"},
      {0x1F, 0, 2, false, 32, "0x1F", "1F"},
      {-5, 0, 1, true, 32, "-5", "-5"},
      {12345, 4, 1, false, 32, "1.2345", "1.2345"},
      {5, 1, 1, false, 16, "0.5", "0.5"},
      {1, 3, 1, false, 16, "0.001", "0.001"},
      {7, 5, 1, false, 16, "", ""},
      {7, 7, 1, false, 16, "", ""},
      {7, 0, 3, false, 16, "", ""},
      {0, 0, 1, false, 16, "0", "0"},
  };
  for (const Case& c : cases) {
    const CFunCode code = MakeCode("P00-01", c.raw, c.decimals, c.radix, c.isSigned, c.width);
    EXPECT_EQ(ValueText(code), c.value) << c.raw << "/" << c.decimals << "/" << c.radix;
    EXPECT_EQ(::FormatFunCodeValue(c.raw, code), c.plain) << c.raw << "/" << c.decimals << "/" << c.radix;
  }
}

TEST(ValueTextTest, UnitsAndAttributes) {
  const char* units[] = {"1 Hz", "0.1 Hz", "0.01 Hz", "0.001 Hz", "0.0001 Hz", "0.00001 Hz", "0.000001 Hz", "", ""};
  for (int d = 0; d <= 8; ++d) {
    // The last round passes -1 decimals, so the two empty entries cover both ends: 7 is above the
    // limit and -1 below it.
    EXPECT_EQ(UnitText(MakeCode("P00-01", 0, d == 8 ? -1 : d)), units[d]) << d;
  }
  // A code without a unit (a module address) has no unit text: its step alone is none.
  for (int d : {0, 2}) {
    CFunCode bare = MakeCode("P00-01", 0, d);
    bare.unit.clear();
    EXPECT_EQ(UnitText(bare), "") << d;
  }
  EXPECT_EQ(ChangeAttrText(0), "Any time");
  EXPECT_EQ(ChangeAttrText(2), "Read only");
  EXPECT_EQ(AttributeText(1), "Immediately");
  EXPECT_EQ(AttributeText(3), "After power cycle");
  // 0 and 4 lie just outside the valid attributes 1 to 3 and give the dash.
  EXPECT_EQ(AttributeText(0), " - ");
  EXPECT_EQ(AttributeText(4), " - ");
}

TEST(ValueTextTest, VersionsCompareAsNumbersWhenBothAreNumbers) {
  EXPECT_TRUE(SameVersion("1.00", "1.0"));
  // The difference of 0.0000005 is within the tolerance of 0.000001.
  EXPECT_TRUE(SameVersion("1", "1.0000005"));
  EXPECT_FALSE(SameVersion("1.01", "1.0"));
  EXPECT_TRUE(SameVersion("V1.0a", "V1.0a"));
  // Texts that are no numbers must match exactly.
  EXPECT_FALSE(SameVersion("V1.0a", "V1.0"));
  EXPECT_FALSE(SameVersion("", "1.0"));
  EXPECT_EQ(ReadBackValue("0x1F"), "1F");
  EXPECT_EQ(ReadBackValue("0"), "0");
  EXPECT_EQ(ReadBackValue("0.5"), "0.5");
  // Only a full "0x" prefix is removed, so a lone "x" stays.
  EXPECT_EQ(ReadBackValue("x7"), "x7");
  // The written "1.50" is stored as the number 1.5 and reads back as "1.5"; 1.51 keeps its last
  // digit and differs.
  EXPECT_TRUE(SameCellText("1.5", "1.50"));
  EXPECT_FALSE(SameCellText("1.5", "1.51"));
}
