// The property grid of the bus oscilloscopes: one toggle per click, double
// click and space; the two-button centre; the name column at a third; items
// keyed by name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "scopebase/propgrid.h"

namespace {
// Each test starts from a freshly shown grid with one group that holds a check box, a list, a
// colour and a two-button item. The two callbacks append to changed and shifts, so a test can
// count the notifications as well as read the values.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.resize(299, 300);
    group = grid.AddGroup(nullptr, "Module 1");
    check = grid.AddCheck(group, "Shown", 1);
    list = grid.AddList(group, "Step", "1", {"1", "2", "5"});
    colour = grid.AddColour(group, "Colour", 0x0000FF);
    buttons = grid.AddTwoButtons(group, "Move", 1, 4);
    grid.onChanged = [this](CPropItem* i) { changed.push_back(i); };
    grid.onShift = [this](CPropItem*, int left) { shifts.push_back(left); };
    grid.show();
    // The tests ask for rectangles and click at positions, so the window has to be on screen
    // first. A time-out here is fatal and the test body does not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  void Click(const QPoint& p) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, p); }
  void Send(QEvent::Type type, const QPoint& p) {
    // Qt reports the buttons still down after the event, so a release of the left button carries
    // none while a press carries it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), grid.viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &e);
  }
  void DoubleClick(const QPoint& p) {
    // As the system delivers one: press, release, double click, release.
    Send(QEvent::MouseButtonPress, p);
    Send(QEvent::MouseButtonRelease, p);
    Send(QEvent::MouseButtonDblClick, p);
    Send(QEvent::MouseButtonRelease, p);
  }

  CPropGrid grid;
  CPropItem* group = nullptr;
  CPropItem* check = nullptr;
  CPropItem* list = nullptr;
  CPropItem* colour = nullptr;
  CPropItem* buttons = nullptr;
  std::vector<CPropItem*> changed;
  std::vector<int> shifts;
};
}  // namespace

TEST_F(GridTest, NameColumnIsAThirdAtEveryLayout) {
  // The third is rounded down: 299 / 3 gives 99, and 451 / 3 below gives 150.
  EXPECT_EQ(grid.columnWidth(0), 99);
  grid.setColumnWidth(0, 200);  // the user's divider does not survive a layout
  grid.resize(451, 300);
  EXPECT_EQ(grid.columnWidth(0), 150);
}

TEST_F(GridTest, ItemsAreKeyedByName) {
  EXPECT_EQ(grid.Find(group, "Shown"), check);
  EXPECT_EQ(grid.Find(nullptr, "Module 1"), group);
  EXPECT_EQ(grid.Find(group, "missing"), nullptr);
  EXPECT_EQ(grid.AddCheck(group, "Shown", 0), nullptr) << "two items of one group never share a name";
  EXPECT_NE(grid.AddGroup(nullptr, "Module 2"), nullptr);
}

TEST_F(GridTest, CheckBoxTogglesOncePerGesture) {
  const QRect box = grid.CheckRect(check);
  const QRect value = grid.ValueRect(check);
  ASSERT_TRUE(box.isValid());
  EXPECT_EQ(box.width(), box.height()) << "as wide as high";
  // QRect::center works in whole pixels, so an odd and an even width can put the two centres one
  // pixel apart.
  EXPECT_NEAR(box.center().x(), value.center().x(), 1);
  // The double clicks are the delicate cases. Inside the box the gesture holds two presses and
  // still counts as one toggle; beside the box a single click does nothing, yet a double click
  // toggles.
  struct Case {
    const char* what;
    std::function<void()> act;
    int toggles;
  } cases[] = {
      {"click inside", [&] { Click(box.center()); }, 1},
      {"click outside", [&] { Click(QPoint(value.left() + 2, value.center().y())); }, 0},
      {"double click inside", [&] { DoubleClick(box.center()); }, 1},
      {"double click outside", [&] { DoubleClick(QPoint(value.left() + 2, value.center().y())); }, 1},
      {"space",
       [&] {
         // The key goes to the grid as a whole, so the current index tells it which item is meant.
         grid.setCurrentIndex(check->NameCell()->index());
         QTest::keyClick(&grid, Qt::Key_Space);
       },
       1},
      {"other key",
       [&] {
         grid.setCurrentIndex(check->NameCell()->index());
         QTest::keyClick(&grid, Qt::Key_A);
       },
       0},
  };
  for (const Case& c : cases) {
    // The cases run on one item and leave it toggled, so the starting value is read anew for each.
    const int before = check->Int();
    changed.clear();
    c.act();
    EXPECT_EQ(static_cast<int>(changed.size()), c.toggles) << c.what;
    EXPECT_EQ(check->Int(), c.toggles % 2 ? 1 - before : before) << c.what;
  }
}

TEST_F(GridTest, TwoButtonCentreCountsRight) {
  const QRect area = grid.TwoButtonArea(buttons);
  ASSERT_TRUE(area.isValid());
  // The buttons take the right quarter of the row.
  const int r = grid.viewport()->width();
  // With a viewport 299 wide, r / 4 is 74 and the area starts at 226.
  EXPECT_EQ(area.left(), r - r / 4 + 1);
  const int centre = area.left() + area.width() / 2;
  // The centre pixel belongs to the right button and the one before it to the left, so no pixel is
  // left between them.
  EXPECT_EQ(CPropGrid::IsLeftButton(area, centre), 0);
  EXPECT_EQ(CPropGrid::IsLeftButton(area, centre - 1), 1);
  Click(QPoint(area.left() + 1, area.center().y()));
  Click(QPoint(centre, area.center().y()));
  Click(QPoint(area.right() - 1, area.center().y()));
  EXPECT_EQ(shifts, (std::vector<int>{1, 0, 0}));
  // The clicks were reported through onShift alone; the item keeps the module and channel it was
  // added with.
  EXPECT_EQ(buttons->Module(), 1);
  EXPECT_EQ(buttons->Channel(), 4);
}

TEST_F(GridTest, ListAndColourChoices) {
  grid.Choose(list, "5");
  EXPECT_EQ(list->Text(), "5");
  grid.Choose(list, "7");  // not an entry: nothing changes
  EXPECT_EQ(list->Text(), "5");
  CPropGrid::SetColourChooser([](QWidget*, QColor) { return QColor(0x10, 0x20, 0x30); });
  Click(grid.ValueRect(colour).center());
  CPropGrid::SetColourChooser(nullptr);
  // The colour is held with red in the low byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
  EXPECT_EQ(colour->Colour(), 0x302010u);
  // One entry for "5" and one for the colour: the refused "7" sent no notification.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0], list);
  EXPECT_EQ(changed[1], colour);
  EXPECT_TRUE(grid.selectionModel()->selectedIndexes().isEmpty()) << "no item stays selected after the pop-up";
}

TEST_F(GridTest, GroupsHideAndGo) {
  grid.SetItemShown(check, false);
  EXPECT_FALSE(grid.IsItemShown(check));
  grid.SetItemShown(check, true);
  EXPECT_TRUE(grid.IsItemShown(check));
  grid.RemoveGroup(group);
  EXPECT_TRUE(grid.TopGroups().empty());
  EXPECT_EQ(grid.model()->rowCount(), 0);
}
