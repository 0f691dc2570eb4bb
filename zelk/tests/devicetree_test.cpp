// The device tree: menus by node kind, the current device's mark across a
// rebuild, renames by label edit, double clicks on entries.
#include <QTreeWidget>
#include <deque>

#include "devicetree.h"
#include "formview.h"
#include "pagemanager.h"
#include "shellfixture.h"

namespace {

using shelltest::ShellTest;

// Runs on the "ServoBench" sample, whose devices QS7_1 and TQ170_2 the tests name; QS7_1 is the
// current one at the start. Message boxes are scripted, and the tests compare their numbers
// through Boxes().
class DeviceTreeTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // With no guard time a double click counts right after the start. The setting is static, so
    // TearDown puts 1000 back for other tests.
    CDeviceView::SetStartGuardMs(0);
    ASSERT_TRUE(Start({Sample("ServoBench")}));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    ShellTest::TearDown();
    CDeviceView::SetStartGuardMs(1000);
  }
  CDeviceView* Tree() const { return Frame()->DeviceTree(); }
  // The entry item of a device with that text.
  QTreeWidgetItem* EntryItem(const QString& device, const QString& entry) const {
    QTreeWidgetItem* d = Tree()->DeviceItem(device);
    // An unknown device gives a null d, which ends the loop at once and returns null.
    for (int i = 0; d && i < d->childCount(); ++i)
      if (d->child(i)->text(0) == entry) return d->child(i);
    return nullptr;
  }
  static std::vector<UINT> Ids(const std::vector<CDeviceView::MenuItem>& items) {
    std::vector<UINT> ids;
    for (const auto& m : items) ids.push_back(m.id);
    return ids;
  }
};

TEST_F(DeviceTreeTest, NodeKindsChooseTheMenus) {
  struct Kind {
    int kind, device, industry;
  };
  // Where a kind has a menu type, the industry type is 20 higher: kind 2 gives 2 and 22, kind -1
  // gives 3 and 23. Kinds -2 and 7 have none and give -1 in both modes.
  for (const Kind& k : {Kind{0, 1, 21}, Kind{1, 1, 21}, Kind{2, 2, 22}, Kind{3, 0, 20}, Kind{-1, 3, 23},
                        Kind{-2, -1, -1}, Kind{7, -1, -1}}) {
    EXPECT_EQ(CDeviceView::MenuTypeOf(k.kind, false), k.device) << k.kind;
    EXPECT_EQ(CDeviceView::MenuTypeOf(k.kind, true), k.industry) << k.kind;
  }
  struct Menu {
    int type;
    std::vector<UINT> ids;
  };
  // Types 0, 3 and 23 are valid but have empty menus. Order counts too: the ids are compared as a
  // list.
  for (const Menu& m : {Menu{1, {32, 33, 101, 102}}, Menu{2, {48}}, Menu{4, {35}}, Menu{20, {32, 33, 101}},
                        Menu{21, {101, 102, 34}}, Menu{22, {112, 48}}, Menu{0, {}}, Menu{3, {}}, Menu{23, {}}}) {
    EXPECT_EQ(Ids(CDeviceView::MenuItems(m.type)), m.ids) << m.type;
    // The flag belongs to the command and not to the menu: 101, 102 and 112 carry it wherever they
    // occur.
    for (const auto& item : CDeviceView::MenuItems(m.type))
      EXPECT_EQ(item.disabledOnline, item.id == 101 || item.id == 102 || item.id == 112) << m.type << " " << item.id;
  }
}

TEST_F(DeviceTreeTest, OnlyTheCurrentDeviceOffersItsCommandsAlsoAfterARebuild) {
  struct Expect {
    QTreeWidgetItem* item;
    int type;
  };
  // The mark has several signs that must agree: the selected item, the tree's current item, the
  // bold font and the menu type, which is 1 for the current device and 4 for another. The root and
  // the entries give 3.
  const auto check = [&](const QString& current, const QString& other) {
    EXPECT_EQ(Tree()->SelectedDeviceItem(), Tree()->DeviceItem(current));
    EXPECT_EQ(Tree()->Tree()->currentItem(), Tree()->DeviceItem(current)) << "the mark is on the current device";
    EXPECT_TRUE(Tree()->DeviceItem(current)->font(0).bold());
    EXPECT_FALSE(Tree()->DeviceItem(other)->font(0).bold());
    for (const Expect& e : {Expect{Tree()->DeviceItem(current), 1}, Expect{Tree()->DeviceItem(other), 4},
                            Expect{Tree()->Root(), 3}, Expect{EntryItem(current, "Parameters"), 3}})
      EXPECT_EQ(Tree()->ContextMenuType(e.item), e.type) << e.item->text(0).toStdString();
  };
  check("QS7_1", "TQ170_2");
  EXPECT_EQ(Tree()->Root()->text(0), LanText(1169));
  ASSERT_TRUE(Tree()->SwitchDevice("TQ170_2"));
  check("TQ170_2", "QS7_1");
  // The rebuild must put the mark back on TQ170_2, not on the device marked at the start.
  Tree()->RefreshTree(1);
  check("TQ170_2", "QS7_1");
  Tree()->RefreshTree(0);
  // An empty name leads back to QS7_1.
  ASSERT_TRUE(Tree()->SwitchDevice(QString()));
  check("QS7_1", "TQ170_2");
}

TEST_F(DeviceTreeTest, ADeviceIsRenamedByLabelEditWithinTwentyCharacters) {
  struct Case {
    QString typed;
    QString shown;
    std::vector<int> boxes;
  };
  const QString twenty(20, 'S');
  // The cases build on each other: the 21 characters of the second are refused with box 540, so
  // the name shown is still "Servo_A" from the first. The third has exactly 20 and is accepted.
  for (const Case& c :
       {Case{"Servo_A", "Servo_A", {}}, Case{twenty + "X", "Servo_A", {540}}, Case{twenty, twenty, {}}}) {
    // Clears the boxes of the round before, so each case is compared with its own only.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    const QString before = CProjProc::Instance()->m_strSelectDevice;
    QTreeWidgetItem* item = Tree()->DeviceItem(before);
    ASSERT_NE(item, nullptr) << before.toStdString();
    Tree()->Tree()->setCurrentItem(item);
    Tree()->OnCommand(CDeviceView::kCmdRenameDevice);
    // 1 while a device's label is being edited, -1 when no edit is running.
    EXPECT_EQ(Tree()->LabelEditKind(), 1);
    Tree()->EndLabelEdit(c.typed);
    EXPECT_EQ(Tree()->LabelEditKind(), -1);
    EXPECT_EQ(item->text(0), c.shown) << c.typed.toStdString();
    EXPECT_EQ(CProjProc::Instance()->m_strSelectDevice, c.shown);
    // The same item must be found under the new name: a rename changes it in place and does not
    // rebuild the tree.
    EXPECT_EQ(Tree()->DeviceItem(c.shown), item);
    EXPECT_EQ(Boxes(), c.boxes) << c.typed.toStdString();
    EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
  }
}

TEST_F(DeviceTreeTest, ADoubleClickOpensAnEntryOfTheCurrentDeviceOnly) {
  CPageManager* pages = CPageManager::Instance();
  // Pages are already open after the start, so the counts are compared with this one.
  const int open = pages->CountOpenPages();
  Tree()->OnDoubleClicked(Tree()->DeviceItem("QS7_1"));
  Tree()->OnDoubleClicked(Tree()->Root());
  EXPECT_EQ(pages->CountOpenPages(), open) << "the root and devices open nothing";
  Tree()->OnDoubleClicked(EntryItem("TQ170_2", "Parameters"));
  EXPECT_EQ(pages->CountOpenPages(), open) << "not the current device";
  Tree()->OnDoubleClicked(EntryItem("QS7_1", "Parameters"));
  EXPECT_EQ(pages->CountOpenPages(), open + 1);
  EXPECT_EQ(pages->ActiveView()->m_strTitle, "Parameters");

  // Too soon after the pane was made: nothing.
  CDeviceView::SetStartGuardMs(60 * 60 * 1000);
  // The guard of one hour is far longer than the test takes, so the click below falls within it.
  // The time is set before this pane is made.
  CDeviceView late;
  late.RefreshTree(1);
  QTreeWidgetItem* entry = late.DeviceItem("QS7_1")->child(1);
  late.OnDoubleClicked(entry);
  EXPECT_EQ(pages->CountOpenPages(), open + 1);
  CDeviceView::SetStartGuardMs(0);
}

TEST_F(DeviceTreeTest, WithTwentyPagesOpenADoubleClickOnlySaysSo) {
  // A deque keeps its elements in place as it grows, so the pointers in the function lists stay
  // valid; a vector would move the entries.
  std::deque<_FunctionInfo_> entries;
  while (CPageManager::Instance()->CountOpenPages() < CPageManager::kMaxOpenPages) {
    entries.emplace_back();
    entries.back().nFunctionId = 62;
    // Taken after the entry is added, so the names start at "P1".
    entries.back().strName = QString("P%1").arg(entries.size());
    FunctionList list{&entries.back()};
    ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(&list), 1);
  }
  Tree()->OnDoubleClicked(EntryItem("QS7_1", "Parameters"));
  // The refusal shows box 196 and opens nothing; the literal 20 below also pins the value of
  // kMaxOpenPages.
  EXPECT_EQ(Boxes(), std::vector<int>{196});
  EXPECT_EQ(CPageManager::Instance()->CountOpenPages(), 20);
}

}  // namespace
