/*
 * Checks the register model's rules on the built-in codes: which addresses a read may span, how
 * 32-bit values split into words, and which exception a refused write returns. The fixture loads a
 * new model for each of its tests, so writes do not carry over. The last test builds its own model
 * to try codes that must not be added.
 */
#include <gtest/gtest.h>

#include "drivesim/registermodel.h"
#include "drivesim/registermodelloader.h"

namespace drivesim {
namespace {

class BuiltinModel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CBuiltinModelLoader().Load(model, nullptr)); }
  CRegisterModel model;
};

TEST_F(BuiltinModel, ReadsSpanCodesAndSplit32BitValuesHighWordFirst) {
  ASSERT_TRUE(model.SetValue(0x0201, -2));  // 0xFFFFFFFE
  std::vector<WORD> r;
  ASSERT_EQ(model.ReadRegisters(0x0200, 4, r), kExceptionNone);
  EXPECT_EQ(r, (std::vector<WORD>{0, 0xFFFF, 0xFFFE, 3000}));
  // 125 registers are the most that one Modbus read may ask for.
  EXPECT_EQ(model.ReadRegisters(0x0600, 125, r), kExceptionNone);
  EXPECT_EQ(r.size(), 125u);
  EXPECT_EQ(model.ReadRegisters(0x0203, 2, r), kExceptionIllegalAddress);  // 0x0204 is no code's
  // The second register would lie past 0xFFFF; the address must not wrap round to 0x0000, which is
  // a code.
  EXPECT_EQ(model.ReadRegisters(0xFFFF, 2, r), kExceptionIllegalAddress);
}

TEST_F(BuiltinModel, WritesAreCheckedWholeBeforeAnythingChanges) {
  struct Case {
    const char* what;
    WORD first;
    std::vector<WORD> values;
    BYTE expected;
  };
  const Case cases[] = {
      {"in range", 0x0200, {6}, kExceptionNone},
      {"above maximum", 0x0200, {7}, kExceptionIllegalValue},
      {"signed below minimum", 0x0203, {static_cast<WORD>(-6001)}, kExceptionIllegalValue},
      {"signed in range", 0x0203, {static_cast<WORD>(-6000)}, kExceptionNone},
      {"read-only", 0x0000, {1}, kExceptionDeviceFailure},
      {"no such register", 0x0204, {1}, kExceptionIllegalAddress},
      {"32-bit in range", 0x0201, {0x000F, 0x4240}, kExceptionNone},  // 1000000
      {"32-bit above maximum", 0x0201, {0x000F, 0x4241}, kExceptionIllegalValue},
      {"32-bit negative", 0x0201, {0xFFF0, 0xBDC0}, kExceptionNone},  // -1000000
  };
  // The cases share one model, so each compares with what it read just before its own write. A
  // refused write must leave those words as they were.
  for (const Case& c : cases) {
    std::vector<WORD> before, after;
    model.ReadRegisters(c.first, static_cast<int>(c.values.size()), before);
    EXPECT_EQ(model.WriteRegisters(c.first, c.values), c.expected) << c.what;
    model.ReadRegisters(c.first, static_cast<int>(c.values.size()), after);
    EXPECT_EQ(after, c.expected == kExceptionNone ? c.values : before) << c.what;
  }
  // A write that is good at first and bad later changes nothing.
  qint64 v = 0;
  ASSERT_TRUE(model.SetValue(0x0200, 1));
  // The 2 is good for 0x0200, but 0x7FFFFFFF is above the 1000000 of the code after it, so 0x0200
  // must keep its 1.
  EXPECT_EQ(model.WriteRegisters(0x0200, {2, 0x7FFF, 0xFFFF}), kExceptionIllegalValue);
  ASSERT_TRUE(model.GetValue(0x0200, v));
  EXPECT_EQ(v, 1);
}

TEST_F(BuiltinModel, HalfOfA32BitCodeIsCheckedWithTheOtherHalf) {
  ASSERT_TRUE(model.SetValue(0x0201, 0));
  // The missing half comes from the stored value. High word 0 gives 4660, in range; the next write
  // joins 0x0100 with the stored 0x1234 to 16781876, above the maximum.
  EXPECT_EQ(model.WriteRegisters(0x0202, {0x1234}), kExceptionNone);          // low word alone: 0x1234
  EXPECT_EQ(model.WriteRegisters(0x0201, {0x0100}), kExceptionIllegalValue);  // 0x01001234 too big
  qint64 v = 0;
  // The address of the second half also gives the whole 32-bit value.
  ASSERT_TRUE(model.GetValue(0x0202, v));
  EXPECT_EQ(v, 0x1234);
}

TEST(RegisterModel, RefusesOverlapsAndOddWidths) {
  CRegisterModel m;
  QString error;
  ASSERT_TRUE(m.AddCode({"A", 0x10, 32, false, 0, 100, 0, true}, &error));
  // A is 32 bits wide and takes 0x10 and 0x11, so B collides with its low word; the error names
  // the code already there.
  EXPECT_FALSE(m.AddCode({"B", 0x11, 16, false, 0, 100, 0, true}, &error));
  EXPECT_TRUE(error.contains("A"));
  EXPECT_FALSE(m.AddCode({"C", 0x20, 8, false, 0, 100, 0, true}, &error));
  // A 32-bit code at the last address has no room for its second register.
  EXPECT_FALSE(m.AddCode({"D", 0xFFFF, 32, false, 0, 100, 0, true}, &error));
  EXPECT_EQ(m.CodeCount(), 1u);
}

}  // namespace
}  // namespace drivesim
