// The page-group record: one shown entry, entries without a window skipped,
// windows and buttons borrowed, not owned.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "zelkcontrols/funcgroupinfo.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

TEST(FuncGroupInfo, ShowOnlyShowsOneEntryAndRemoveAllLeavesTheWindows) {
  QWidget host;
  // A QPointer turns null when its widget is deleted, so the checks after the inner scope can tell
  // a forgotten entry from a destroyed window.
  QPointer<QWidget> a = new QWidget(&host), b = new QWidget(&host);
  QPointer<CZelkButton> tab = new CZelkButton(&host, 0x2100, "A");
  {
    CFuncGroupInfo group;
    group.AddPageInfo(a, tab, "A", "A", QString());
    group.AddPageInfo(nullptr, nullptr, "gap", QString(), QString());  // an entry without a window
    group.AddPageInfo(b, nullptr, "B", "B", QString());
    ASSERT_EQ(group.Count(), 3);
    const CFuncPageInfo& first = group.m_Pages[0];
    EXPECT_EQ(first.m_strName, "A");
    EXPECT_EQ(first.m_strDescription, "A");
    EXPECT_EQ(first.m_pTab, tab.data());
    EXPECT_EQ(first.m_nShown, 1);
    EXPECT_EQ(first.m_nTabWidth, 116);
    EXPECT_EQ(first.m_rcTab, QRect());

    // Index 1 is the entry without a window, so selecting it hides both a and b. The indexes 7 and
    // -1 lie outside the three entries and must show nothing.
    const struct {
      int index;
      bool aShown, bShown;
    } cases[] = {{0, true, false}, {2, false, true}, {1, false, false}, {7, false, false}, {-1, false, false}};
    for (const auto& c : cases) {
      group.ShowOnly(c.index);
      EXPECT_EQ(!a->isHidden(), c.aShown) << c.index;
      EXPECT_EQ(!b->isHidden(), c.bShown) << c.index;
    }
    // Entry 0 owns the button, so it takes the selected colours. Selecting entry 2, which has no
    // button, puts the same button back into its unselected colours.
    group.ColourTabs(0);
    EXPECT_EQ(tab->m_clrGradientFrom, 0xD4892Eu) << "selected";
    EXPECT_EQ(tab->m_skin.m_clrText[0], 0xFFFFFFu);
    group.ColourTabs(2);
    EXPECT_EQ(tab->m_clrGradientFrom, 0xE6FAF0u);
    EXPECT_EQ(tab->m_clrHover, 0xB7512Cu);
    group.RemoveAll();
    EXPECT_EQ(group.Count(), 0);
    // Leaves one entry in the group, so the destructor runs with a list that is not empty.
    group.AddPageInfo(a, nullptr, "again", QString(), QString());
  }  // the destructor forgets the entries
  EXPECT_FALSE(a.isNull());
  EXPECT_FALSE(b.isNull());
  EXPECT_FALSE(tab.isNull());
}

}  // namespace
