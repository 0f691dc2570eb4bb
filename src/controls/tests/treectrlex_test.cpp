/*
 * Checks multiple selection in the tree: clicks with Ctrl and Shift, keyboard ranges, dragging,
 * collapsing and renaming by a second click. The fixture builds a small tree whose items are found
 * by short names, and Step turns a short text into one mouse or key action. Selected and Caret
 * translate the result back into names, so a case reads as steps, expected selection and expected
 * caret. The parent records the code of each notification, and tests clear that record just before
 * the step they count.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <set>

#include "qstringprint.h"
#include "zelkcontrols/treectrlex.h"

namespace {

class Parent : public QWidget, public CMsgReceiver {
 public:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    // For WM_NOTIFY, lParam points to a notification header; with other messages it must not be
    // read that way.
    if (msg == WM_NOTIFY) codes.push_back(reinterpret_cast<const NMHDR*>(l)->code);
    return DefWindowProc(this, msg, w, l);
  }
  int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  std::vector<int> codes;
};

// Visible items, top to bottom: g1, a, b, c, g2, e  (g2's child d is collapsed).
class TreeEx : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(300, 300);
    tree = new CTreeCtrlEx(&parent, 2087, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS);
    tree->setGeometry(0, 0, 300, 300);
    items["g1"] = tree->InsertItem("g1");
    items["a"] = tree->InsertItem("H00-00 a", items["g1"]);
    items["b"] = tree->InsertItem("H00-01 b", items["g1"]);
    items["c"] = tree->InsertItem("H00-02 c", items["g1"]);
    items["g2"] = tree->InsertItem("g2");
    items["d"] = tree->InsertItem("H01-00 d", items["g2"]);
    items["e"] = tree->InsertItem("e");
    // Only g1 is opened. g2 stays closed, which makes d a hidden item for the tests on visibility.
    tree->Expand(items["g1"], TVE_EXPAND);
    parent.show();
    QApplication::setActiveWindow(&parent);
  }
  // Aims at the middle of the label, not of the whole row; the rename test depends on hitting the
  // label. The name must be one from SetUp, because looking up an unknown one would insert a null
  // item.
  QPoint At(const std::string& name) { return tree->GetItemRect(items[name], true).center(); }
  // Runs one step: "a" click, "^a" Ctrl+click, "+a" Shift+click, "down", "+down", "up", "+up", "+pgdn".
  void Step(const std::string& s) {
    QWidget* vp = tree->viewport();
    // Key names are tested before the prefixes, because "+down" also starts with a plus and would
    // otherwise be taken for a Shift+click on an item called "down".
    if (s == "down" || s == "up" || s == "+down" || s == "+up" || s == "pgdn" || s == "+pgdn") {
      const bool shift = s[0] == '+';
      const std::string key = shift ? s.substr(1) : s;
      const Qt::Key k = key == "down" ? Qt::Key_Down : key == "up" ? Qt::Key_Up : Qt::Key_PageDown;
      // Keys go to the tree itself, while mouse events go to its viewport.
      QTest::keyClick(tree, k, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (s[0] == '^') {
      QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, At(s.substr(1)));
    } else if (s[0] == '+') {
      QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, At(s.substr(1)));
    } else {
      QTest::mouseClick(vp, Qt::LeftButton, {}, At(s));
    }
  }
  std::set<std::string> Selected() {
    std::set<std::string> out;
    // Walks the tree's own chain of selected items, so a selected item that the walk leaves out is
    // missing here too.
    for (HTREEITEM it = tree->GetFirstSelectedItem(); it; it = tree->GetNextSelectedItem(it))
      for (const auto& [name, item] : items)
        if (item == it) out.insert(name);
    return out;
  }
  std::string Caret() {
    for (const auto& [name, item] : items)
      if (item == tree->GetSelectedItem()) return name;
    return "";
  }

  Parent parent;
  CTreeCtrlEx* tree = nullptr;
  std::map<std::string, HTREEITEM> items;
};

TEST_F(TreeEx, SelectionRules) {
  // Two things are tracked apart from the selection: the caret and the anchor of a range. In b,
  // Ctrl+e, Shift+a the caret goes to e but the anchor stays at b, so the range is a to b and e is
  // dropped. In a, Ctrl+c, Shift+Page Down the move starts at the caret c and ends on e, while the
  // range still begins at a.
  struct Case {
    std::vector<std::string> steps;
    std::set<std::string> selected;
    std::string caret;
  } cases[] = {
      {{"a"}, {"a"}, "a"},
      {{"a", "c"}, {"c"}, "c"},
      {{"a", "^c"}, {"a", "c"}, "c"},   // Ctrl adds and moves the caret
      {{"a", "^c", "^a"}, {"c"}, "c"},  // Ctrl on a selected item removes it
      {{"a", "^c", "^e"}, {"a", "c", "e"}, "e"},
      {{"b", "+e"}, {"b", "c", "g2", "e"}, "e"},       // range downwards
      {{"e", "+a"}, {"a", "b", "c", "g2", "e"}, "a"},  // and upwards
      {{"b", "^e", "+a"}, {"a", "b"}, "a"},            // the anchor stays at the first click
      {{"a", "+down", "+down"}, {"a", "b", "c"}, "c"},
      {{"a", "+down", "+down", "+up"}, {"a", "b"}, "b"},  // stepping back shrinks the range
      {{"c", "+up", "+up"}, {"a", "b", "c"}, "a"},
      {{"a", "^c", "down"}, {"g2"}, "g2"},  // a key without Shift: one item again
      {{"a", "^c", "+pgdn"}, {"a", "b", "c", "g2", "e"}, "e"},
  };
  for (const Case& c : cases) {
    // Clears both the selection and the caret, so no case starts from what the one before it left.
    tree->DeselectAll();
    tree->SelectItem(nullptr);
    std::string name;
    for (const std::string& s : c.steps) {
      Step(s);
      name += s + " ";
    }
    EXPECT_EQ(Selected(), c.selected) << name;
    EXPECT_EQ(Caret(), c.caret) << name;
  }
}

TEST_F(TreeEx, OneSelChangedPerStepAndNoneFromInsideIt) {
  Step("a");
  // The click on a has sent notices of its own, which must not be counted.
  parent.codes.clear();
  Step("^c");
  EXPECT_EQ(parent.Count(TVN_SELCHANGED), 1);
  parent.codes.clear();
  Step("+e");
  // The range from a to e newly selects several items, yet the parent hears of one change.
  EXPECT_EQ(parent.Count(TVN_SELCHANGED), 1);
  parent.codes.clear();
  Step("+up");
  EXPECT_EQ(parent.Count(TVN_SELCHANGED), 1);
  EXPECT_EQ(parent.Count(TVN_KEYDOWN), 2);  // Shift's own key-down, then the arrow's
}

TEST_F(TreeEx, CollapsingDeselectsTheBranchAndCountsOnlyVisibleItems) {
  Step("a");
  Step("^e");
  Step("^b");  // the caret inside the branch
  EXPECT_EQ(tree->CountSelected(), 3u);
  // Closing g1 hides a and b, which lose their selection. The caret was on b, so it moves to g1
  // and selects it; e is outside the branch and stays selected.
  tree->Expand(items["g1"], TVE_COLLAPSE);
  EXPECT_EQ(tree->GetItemState(items["a"], TVIS_SELECTED), 0u);
  EXPECT_EQ(tree->GetItemState(items["b"], TVIS_SELECTED), 0u);
  EXPECT_EQ(Selected(), (std::set<std::string>{"g1", "e"}));  // the caret moved up to the branch
  // A hidden item that still carries the bit does not count.
  tree->SetItemState(items["d"], TVIS_SELECTED, TVIS_SELECTED);
  // Three items carry the bit now (g1, e and d), but d lies inside the closed g2.
  EXPECT_EQ(tree->CountSelected(), 2u);
}

TEST_F(TreeEx, PressingASelectedItemDragsOrDecidesAtRelease) {
  Step("a");
  Step("^b");
  Step("^c");
  parent.codes.clear();
  // Press on b and move away: TVN_BEGINDRAG, selection unchanged.
  const QPoint from = At("b");
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
  // Moves 5 px further than Qt's drag distance, so the press counts as a drag and not as a click.
  QTest::mouseMove(tree->viewport(), from + QPoint(QApplication::startDragDistance() + 5, 0));
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, from + QPoint(QApplication::startDragDistance() + 5, 0));
  EXPECT_EQ(parent.Count(TVN_BEGINDRAG), 1);
  EXPECT_EQ(Selected(), (std::set<std::string>{"a", "b", "c"}));
  // Press and release without moving: only b stays.
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, At("b"));
  // A press on a selected item must leave the selection alone at first, since it may be the start
  // of dragging all three items.
  EXPECT_EQ(Selected().size(), 3u);  // decided at the release
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, At("b"));
  EXPECT_EQ(Selected(), std::set<std::string>{"b"});
}

TEST_F(TreeEx, RightClickKeepsAMultipleSelection) {
  Step("a");
  Step("^c");
  // e is not part of the selection, and still a right click on it leaves the two selected items as
  // they are.
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At("e"));
  EXPECT_EQ(Selected(), (std::set<std::string>{"a", "c"}));
  Step("e");
  // With a single item selected, the right click does move the caret.
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At("b"));
  EXPECT_EQ(Caret(), "b");
}

TEST_F(TreeEx, ClickOnTheCaretsLabelRenamesAfterTheDoubleClickTime) {
  // The first click only makes b the caret item; a further click on the label of the caret item is
  // what starts the rename wait.
  Step("b");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At("b"));
  EXPECT_TRUE(tree->IsRenamePending());
  EXPECT_TRUE(tree->Timers().IsRunning(CTreeCtrlEx::kRenameTimerId));
  // Fires the timer by hand, so the test does not have to wait for the double-click time.
  tree->Timers().Fire(CTreeCtrlEx::kRenameTimerId);
  EXPECT_FALSE(tree->Timers().IsRunning(CTreeCtrlEx::kRenameTimerId));
  EXPECT_EQ(tree->viewport()->findChildren<QLineEdit*>().size(), 1);
  QTest::keyClick(tree->viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
  // The closed editor may still be waiting for deferred deletion, which processEvents does not
  // carry out here. The explicit call removes it, so the search for editors at the end cannot find
  // this old one.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A double click within the time cancels it.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At("b"));
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, At("b"));
  EXPECT_FALSE(tree->IsRenamePending());
  // Even if the timer fires after the cancel, no editor may open.
  tree->Timers().Fire(CTreeCtrlEx::kRenameTimerId);
  EXPECT_TRUE(tree->viewport()->findChildren<QLineEdit*>().isEmpty());
}

TEST_F(TreeEx, SelectRangeNeedsAVisibleEnd) {
  tree->Expand(items["g2"], TVE_COLLAPSE);
  Step("a");
  // A refused range returns false and must leave the earlier selection untouched.
  EXPECT_FALSE(tree->SelectRange(items["d"], items["d"]));  // d is inside a collapsed branch
  EXPECT_EQ(Selected(), std::set<std::string>{"a"});
  // The ends may be given from bottom to top. The caret goes to the second one, b, and the earlier
  // selection of a is replaced. The hidden d between them is left out.
  EXPECT_TRUE(tree->SelectRange(items["e"], items["b"]));
  EXPECT_EQ(Selected(), (std::set<std::string>{"b", "c", "g2", "e"}));
  EXPECT_EQ(Caret(), "b");
}

}  // namespace
