// The control dialog's tables and the rule that places buttons on bars.
#include <gtest/gtest.h>

#include "commandtables.h"
#include "textbank/lanservices.h"

namespace {

using namespace shell;

// Calls the table builders and the bar rule directly, with no window and no project, and compares
// the results with literal lists. ToolBarOfCommand is tried alone first, then through PlanToolBars
// over a whole table; a plan names entries by their index in the table, not by command number. The
// menu test adds device entries made on the stack, so only BuildFunctionMenu's own work is judged.
tagToolbarButtonInfo Entry(int command) {
  tagToolbarButtonInfo b;
  b.nCommand = command;
  return b;
}

TEST(ToolBarRule, CommandNGoesToBarNMinusOneOverTenOthersFollowTheEntryBefore) {
  struct Case {
    // previous is the bar of the entry before. Integer division sets the edges: 10 gives 9 / 10 =
    // 0 and 11 gives 10 / 10 = 1. Numbers below 1 or above 100 keep previous, so 101 after bar 4
    // stays on 4.
    int n, previous, bar;
  } cases[] = {{1, 0, 0},   {10, 3, 0},  {11, 0, 1},  {31, 0, 3}, {44, 9, 4}, {62, 0, 6},
               {100, 0, 9}, {101, 4, 4}, {241, 0, 0}, {-1, 6, 6}, {0, 2, 2}};
  for (const Case& c : cases) EXPECT_EQ(ToolBarOfCommand(c.n, c.previous), c.bar) << c.n;
}

TEST(ToolBarRule, TheButtonTableGivesTheBarsOfTheWorkbench) {
  const ToolBarPlan plan = PlanToolBars(BuildButtonTable(0));
  // Indices into the button table: entry 3 is command 241, which has no bar of its own and stays
  // on bar 0 after command 5.
  const std::vector<std::vector<int>> expected = {{0, 1, 2, 3}, {}, {}, {4}, {5}, {}, {6, 7}, {}, {8, 9}, {}};
  for (int i = 0; i < kToolBarCount; ++i)
    EXPECT_EQ(plan.bars[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(plan.lastBar, 8);
  // A first entry above 100 lands on bar 0; a separator on the bar before it.
  const ToolBarPlan odd = PlanToolBars({Entry(150), Entry(44), Entry(-1), Entry(300), Entry(2)});
  // Traced: 150 starts on bar 0, 44 goes to 43 / 10 = 4, the separator and 300 stay there, and 2
  // returns to bar 0.
  EXPECT_EQ(odd.bars[0], (std::vector<int>{0, 4}));
  EXPECT_EQ(odd.bars[4], (std::vector<int>{1, 2, 3}));
  // lastBar is the bar of the last entry, not the highest bar in use, which is 4 here.
  EXPECT_EQ(odd.lastBar, 0);
}

TEST(ButtonTable, WideTextsArePaddedInOtherLanguages) {
  const auto first = BuildButtonTable(0);
  const auto other = BuildButtonTable(1);
  ASSERT_EQ(first.size(), 10u);
  const int commands[] = {1, 2, 5, 241, 31, 44, 62, 63, 81, 85};
  const int images[] = {0, 1, 17, 5, 16, 2, 10, 11, 15, 18};
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].nCommand, commands[i]);
    EXPECT_EQ(first[i].nImage, images[i]);
    // The padding is trailing spaces, keyed by command number and not by text length.
    const int pad = (commands[i] == 85)                                                                  ? 10
                    : (commands[i] == 31 || commands[i] == 44 || commands[i] == 62 || commands[i] == 63) ? 5
                                                                                                         : 0;
    EXPECT_EQ(other[i].strText, first[i].strText + QString(pad, ' ')) << commands[i];
    EXPECT_EQ(first[i].nShowText, i >= 4 ? 1 : 0);
  }
  EXPECT_EQ(first[4].strTip, LanText(97));
  // The link-settings button closes the pages and searches the line: its tip says so.
  EXPECT_EQ(first[5].strTip, LanText(41100));
  EXPECT_NE(first[5].strTip, LanText(1152));
}

TEST(Menus, TheFixedMenusAndTheDeviceMenu) {
  const auto menus = BuildFixedMenus();
  ASSERT_EQ(menus.size(), 3u);
  std::vector<std::vector<int>> commands;
  for (const auto& m : menus) {
    commands.emplace_back();
    for (const auto& i : m.items) commands.back().push_back(i.nCommand);
  }
  EXPECT_EQ(commands, (std::vector<std::vector<int>>{{1, 2, 5}, {241}, {245, 244}}));
  EXPECT_EQ(menus[0].items[0].strText, LanText(531) + "(Ctrl+N)");
  _FunctionInfo_ a, b, c;
  a.strName = "Rack";
  b.strName = "Modules";
  c.strName = "Mapping";
  FunctionList entries{&a, &b, &c};
  tagMenuInfo device;
  ASSERT_TRUE(BuildFunctionMenu(&entries, device));
  EXPECT_EQ(device.strCaption, "Rack");
  // The first entry gives only the caption; the others become items numbered from 102, so three
  // entries make two items.
  ASSERT_EQ(device.items.size(), 2u);
  EXPECT_EQ(device.items[0].nCommand, 102);
  EXPECT_EQ(device.items[1].nCommand, 103);
  EXPECT_EQ(device.items[1].nDeviceItem, 1);
  FunctionList empty;
  EXPECT_FALSE(BuildFunctionMenu(&empty, device));
  EXPECT_FALSE(BuildFunctionMenu(nullptr, device));
  EXPECT_EQ(device.strCaption, "Rack") << "untouched";
}

}  // namespace
