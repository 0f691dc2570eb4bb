// Module access of the trial-run pages: the virtual codes, the module's own
// codes, writes refused at once without a connection, and the text-to-number
// readers.
#include <gtest/gtest.h>

#include <climits>

#include "moduleaccess.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"

using namespace trialrun;

namespace {

// Characters that are not digits of the radix still count. In "1G" the G adds its distance from
// '0', 71 - 48 = 23, so the result is 1*16 + 23 = 39. In "1x0" the x counts as a set bit, which
// gives 4 + 2 = 6. Decimal text stops at the first foreign character, and a radix other than 2, 10
// or 16 gives -1.
TEST(TextToNumber, ByRadix) {
  const struct {
    const char* text;
    int radix;
    int value;
  } cases[] = {
      {"ff", 16, 255},
      {"FF", 16, 255},
      {"1G", 16, 39},
      {"", 16, 0},
      {"101", 2, 5},
      {"1x0", 2, 6},
      {"", 2, 0},
      {"12.7", 10, 12},
      {"  -42abc", 10, -42},
      {"+7", 10, 7},
      {"", 10, 0},
      {"x", 10, 0},
      {"12", 8, -1},
      {"ff", 0, -1},
      // No signed overflow (the sanitizers watch): wrapping hexadecimal,
      // saturated decimal, bits beyond 31 left out.
      {"FFFFFFFFF", 16, -1},
      {"99999999999", 10, INT_MAX},
      {"-99999999999", 10, INT_MIN},
      {"100000000000000000000000000000000", 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text, c.radix), c.value) << c.text << " radix " << c.radix;
}

class ModuleAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameter set per module with one code "F0-08" at that module's own address.
    for (int m = 1; m <= kModules; ++m) {
      sets[m] = std::make_unique<CFunCodeInterface>();
      Modules().sets[m] = sets[m].get();
    }
    // With no service every write in these tests has to be refused, so none of them waits for a
    // reply.
    Modules().srv = nullptr;
  }
  // Runs before the fixture's members are destroyed, so the global context never holds pointers to
  // sets that are already freed.
  void TearDown() override { Modules() = ModuleContext(); }
  // Indexed by module number, which starts at 1; element 0 stays null.
  std::unique_ptr<CFunCodeInterface> sets[kModules + 1];
};

TEST_F(ModuleAccess, VirtualCodesAreTheModulesOwnElements) {
  const struct {
    int module;
    const char* number;
    unsigned address;
    int element;  // the module whose element it is
  } cases[] = {{1, "10-00", 0x1000, 1},
               {0, "10-00", 0x1000, 1},
               {5, "10-00", 0x1000, 1},
               {2, "20-00", 0x2000, 2},
               {4, "30-00", 0x3000, 4}};
  // The pointers are compared because an equal address is not enough: modules 0 and 5 must get the
  // very element of module 1.
  for (const auto& c : cases) {
    CFunCode* code = FindModuleFunCode(c.module, c.number);
    ASSERT_NE(code, nullptr) << c.number << " of module " << c.module;
    EXPECT_EQ(code->regAddr, c.address);
    EXPECT_EQ(code, FindModuleFunCode(c.element, c.number))
        << "module " << c.module << " takes module " << c.element << "'s element";
  }
  EXPECT_NE(FindModuleFunCode(1, "20-00"), FindModuleFunCode(2, "20-00")) << "each module has its own";
  EXPECT_EQ(FindModuleFunCode(1, "10-00 "), nullptr) << "a number with a blank is an ordinary, unknown number";
  EXPECT_EQ(FindModuleFunCode(1, "F0-08"), nullptr) << "no codes loaded";
  // Reading an unknown code is no error: the value is 0 and the text "0".
  EXPECT_EQ(ReadModuleValue("F0-08", 1), 0u);
  EXPECT_EQ(GetModuleShowValue("F0-08", 1), "0");
}

TEST_F(ModuleAccess, WritesFailAtOnceWithoutAServiceAndLeaveTheAmendValue) {
  CFunCode* code = FindModuleFunCode(2, "20-00");
  // The 7 differs from the 1 written below, so a write that stored its value before it failed
  // would show.
  code->SetAmendValue(7);
  EXPECT_EQ(WriteModuleValue("20-00", 1, 2), -1);
  EXPECT_EQ(code->GetAmendValue(), 7u) << "nothing was sent: the pending value stays";
  EXPECT_EQ(WriteModuleText("20-00", "1", 2), -1);
  EXPECT_EQ(WriteModuleValue("F0-08", 1, 1), -1) << "unknown code";
}

TEST_F(ModuleAccess, MonitorStatesChangeTheCallersModule) {
  SetModuleMonitorState("30-00", 1, 3);
  EXPECT_EQ(FindModuleFunCode(3, "30-00")->GetMonitorVarValue(), 1);
  EXPECT_EQ(FindModuleFunCode(4, "30-00")->GetMonitorVarValue(), 0) << "not another module's code";
  SetModuleMonitorState("30-00", 0, 3);
  // The first release brings the count from 1 to 0; this second one would make it -1 without the
  // lower limit.
  SetModuleMonitorState("30-00", 0, 3);
  EXPECT_EQ(FindModuleFunCode(3, "30-00")->GetMonitorVarValue(), 0) << "never below 0";
  AddModuleMonitor("30-00", 3);  // no service: nothing happens
}

// Text writes follow the code's display format, not the leading integer.
TEST(ModuleTextValue, TheDisplayFormatOfTheCode) {
  CFunCode twoDecimals;
  twoDecimals.decimals = 2;
  CFunCode hex;
  hex.radixKind = 2;
  CFunCode signedCode;
  signedCode.signedFlag = 1;
  const struct {
    const CFunCode* code;
    const char* text;
    bool ok;
    int value;
  } cases[] = {{&twoDecimals, "10.00", true, 1000}, {&twoDecimals, "2.5", true, 250}, {&hex, "1A", true, 26},
               {&signedCode, "-2", true, 0xFFFE},   {&twoDecimals, "1-2", false, 0},  {&twoDecimals, "", false, 0}};
  // With two decimals "2.5" is filled up to 250; "1A" is 16 + 10 = 26; -2 becomes the 16-bit
  // pattern 65536 - 2 = 0xFFFE. A minus sign inside the text and an empty text are refused.
  for (const auto& c : cases) {
    int value = 0;
    EXPECT_EQ(ModuleTextValue(*c.code, c.text, &value), c.ok) << c.text;
    // The output is compared only after success; for refused text the result alone counts.
    if (c.ok) EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
