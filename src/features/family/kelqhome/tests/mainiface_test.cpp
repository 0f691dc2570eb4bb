// What the Kelq home page computes: tile heights, colours, versions and the
// guarded command's registers.
#include <gtest/gtest.h>

#include "kelqhome/mainiface.h"

using namespace kelq;

TEST(KelqHome, TilesAreAsTallAsTheirContentAndNeverShrink) {
  // Each added content row costs 74: four rows give 295 and, with a second argument of 3, six give
  // 369.
  EXPECT_EQ(NeededHeight(4, 2), 295);
  EXPECT_EQ(NeededHeight(6, 3), 369);
  EXPECT_EQ(NeededHeight(0, 0), 147);
  // The heights are a running maximum with a floor of 300: 295 becomes 300, then 200 and 300 both
  // take the 340 before them.
  EXPECT_EQ(TileHeights({295, 340, 200, 300}), std::vector<int>({300, 340, 340, 340}));
  EXPECT_EQ(TileHeights({369, 100}), std::vector<int>({369, 369}));
  EXPECT_TRUE(TileHeights({}).empty());
  EXPECT_EQ(MaxWidth(0), 0);
  EXPECT_EQ(MaxWidth(3), 635);
}

TEST(KelqHome, ModelsGetColoursInTheOrderTheyShow) {
  CModelKeys keys;
  std::vector<int> got;
  for (const char* k : {"A", "B", "A", "C"}) got.push_back(keys.IndexOf(k));
  EXPECT_EQ(got, std::vector<int>({0, 1, 0, 2}));
  EXPECT_EQ(TitleColour(0), 0x3399FFu);
  EXPECT_EQ(TitleColour(1), 0xDCB700u);
  // Index 6 repeats the first colour, while 7 and -1 are outside the table and give white.
  EXPECT_EQ(TitleColour(6), 0x3399FFu);
  EXPECT_EQ(TitleColour(7), 0xFFFFFFu);
  EXPECT_EQ(TitleColour(-1), 0xFFFFFFu);
}

TEST(KelqHome, NameplateVersionsAndGuardedCommands) {
  // The two bytes form one number, high byte first, shown in tenths: 0x000C is 12, hence V1.2, and
  // 0x0100 is 256, hence V25.6.
  EXPECT_EQ(VersionText(0x00, 0x0C), "V1.2");
  EXPECT_EQ(VersionText(0x01, 0x00), "V25.6");
  EXPECT_EQ(VersionText(0, 0), "V0.0");
  struct Case {
    unsigned address;
    bool guarded;
    unsigned base;
  } cases[] = {{0x0D05, true, 0x0000}, {0x2D05, true, 0x2000}, {0xED05, true, 0xE000},
               {0x0D04, false, 0},     {0x1D05, false, 0},     {0x0200, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsGuardedCommand(c.address), c.guarded) << std::hex << c.address;
    if (c.guarded) {
      EXPECT_EQ(GuardedBase(c.address), c.base) << std::hex << c.address;
    }
  }
}
