// The shared header tables.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>

#include "modelcatalog/pagekinds.h"
#include "paramcatalog/headertables.h"

namespace {

// Pins the sizes, end entries and order of the shared header tables as literals, so a row added or
// dropped shows up here. The column and code counts are asserted rather than expected, because the
// lines after them index up to the last row: 31 codes end at index 30.
TEST(HeaderTables, SizesOrderAndContents) {
  EXPECT_EQ(PageKind::kTableSize, 23u);
  EXPECT_EQ(PageKind::kTable[0].kind, 0);
  EXPECT_STREQ(PageKind::kTable[22].key, "devSpecialApp");
  EXPECT_EQ(PageKind::KeyOf(120), nullptr) << "a kind without a row is still a kind";
  ASSERT_EQ(HeaderTables::kParamColumnCount, 7u);
  EXPECT_EQ(QString::fromUtf8(HeaderTables::kParamColumns[0]), QStringLiteral("参数编号"));
  EXPECT_EQ(QString::fromUtf8(HeaderTables::kParamColumns[6]), QStringLiteral("最大值"));
  ASSERT_EQ(HeaderTables::kMotorCodeCount, 31u);
  EXPECT_STREQ(HeaderTables::kMotorCodes[0], "H00-09");
  EXPECT_STREQ(HeaderTables::kMotorCodes[20], "H00-37");
  EXPECT_STREQ(HeaderTables::kMotorCodes[30], "H01-55");
  // Copying into std::string compares the codes by text, not by pointer; a repeated code would
  // leave fewer than 31.
  std::set<std::string> unique(HeaderTables::kMotorCodes, HeaderTables::kMotorCodes + HeaderTables::kMotorCodeCount);
  EXPECT_EQ(unique.size(), 31u);
  ASSERT_EQ(HeaderTables::kFaCodeCount, 7u);
  EXPECT_STREQ(HeaderTables::kFaCodes[0], "FA-06");
  EXPECT_STREQ(HeaderTables::kFaCodes[6], "FA-12");
  EXPECT_STREQ(HeaderTables::kListSeparator, "; ");
}

}  // namespace
