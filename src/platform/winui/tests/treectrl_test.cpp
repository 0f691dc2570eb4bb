/*
 * Exercises the tree control through its API and through simulated mouse and keyboard input. The
 * fixture builds two groups under a recording parent, which notes the notification codes and can
 * refuse a selection, an expansion or a new label. Tests compare the tree's state with what the
 * parent was told. The order matters: the parent is asked before a change and informed after it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "qstringprint.h"
#include "winui/keys.h"
#include "winui/treectrl.h"

namespace {

// A parent that records the tree's notifications and answers as told.
class Parent : public QWidget, public CMsgReceiver {
 public:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != WM_NOTIFY) return DefWindowProc(this, msg, w, l);
    // For WM_NOTIFY, lParam is the address of the notification header. The larger NMTREEVIEW
    // begins with that header, so the second cast below is valid, but just for codes that really
    // send that structure.
    const auto* hdr = reinterpret_cast<const NMHDR*>(l);
    codes.push_back(hdr->code);
    if (hdr->code == TVN_SELCHANGING || hdr->code == TVN_SELCHANGED) {
      const auto* nm = reinterpret_cast<const NMTREEVIEW*>(l);
      lastNew = nm->itemNew.hItem;
      lastOld = nm->itemOld.hItem;
      lastAction = nm->action;
    }
    // The answers have opposite senses: nonzero accepts a label, but nonzero refuses a selection
    // or an expansion.
    if (hdr->code == TVN_ENDLABELEDIT) return acceptLabel;
    if (hdr->code == TVN_SELCHANGING) return refuseSelection;
    if (hdr->code == TVN_ITEMEXPANDING) return refuseExpand;
    return 0;
  }
  std::vector<int> codes;
  HTREEITEM lastNew = nullptr, lastOld = nullptr;
  UINT lastAction = 0;
  // The zeros let selections and expansions through and reject edited labels, so a test sets just
  // the answer it wants to differ.
  LRESULT acceptLabel = 0, refuseSelection = 0, refuseExpand = 0;
};

// Each test starts with g1 expanded over a and b, and g2 collapsed over c, which makes the visible
// rows g1, a, b, g2.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(300, 300);
    tree = new CTreeCtrl(&parent, 2087);
    tree->setGeometry(0, 0, 300, 300);
    g1 = tree->InsertItem("H00 group");
    a = tree->InsertItem("H00-00 a", g1);
    b = tree->InsertItem("H00-01 b", g1);
    g2 = tree->InsertItem("H01 group");
    c = tree->InsertItem("H01-00 c", g2);
    tree->Expand(g1, TVE_EXPAND);
    parent.show();
    // Building and expanding the tree may already have notified the parent; clearing here lets
    // tests compare the whole list of codes.
    parent.codes.clear();
  }
  // Gives the middle of the item's text in viewport coordinates, so a click there hits the label
  // and not the expand button.
  QPoint LabelOf(HTREEITEM item) { return tree->GetItemRect(item, true).center(); }

  Parent parent;
  CTreeCtrl* tree = nullptr;
  HTREEITEM g1, a, b, g2, c;
};

TEST_F(Tree, VisibleOrderFollowsExpandedBranches) {
  EXPECT_EQ(tree->GetNextVisibleItem(g1), a);
  EXPECT_EQ(tree->GetNextVisibleItem(b), g2);
  EXPECT_EQ(tree->GetNextVisibleItem(g2), nullptr);  // g2 collapsed: c is not visible
  EXPECT_EQ(tree->GetPrevVisibleItem(g2), b);
  EXPECT_EQ(tree->GetPrevVisibleItem(a), g1);
  EXPECT_EQ(tree->GetLastVisibleItem(), g2);
  EXPECT_EQ(tree->GetCount(), 5u);
}

TEST_F(Tree, TheCaretCarriesTheSelectedBitAndTellsTheParent) {
  ASSERT_TRUE(tree->SelectItem(a));
  // The list is compared whole, so a missing, repeated or swapped notification fails as well.
  EXPECT_EQ(parent.codes, (std::vector<int>{TVN_SELCHANGING, TVN_SELCHANGED}));
  EXPECT_EQ(parent.lastNew, a);
  EXPECT_EQ(tree->GetItemState(a, TVIS_SELECTED), TVIS_SELECTED);
  tree->SelectItem(b);
  EXPECT_EQ(tree->GetItemState(a, TVIS_SELECTED), 0u);
  EXPECT_EQ(tree->GetItemState(b, TVIS_SELECTED), TVIS_SELECTED);
  EXPECT_EQ(parent.lastOld, a);
  parent.refuseSelection = 1;
  EXPECT_FALSE(tree->SelectItem(g2));
  // A refused change leaves the caret where it was, on b, and not on nothing.
  EXPECT_EQ(tree->GetSelectedItem(), b);
}

TEST_F(Tree, CollapsingMovesTheCaretOutOfTheBranchUnlessRefused) {
  tree->SelectItem(b);
  parent.refuseExpand = 1;
  EXPECT_FALSE(tree->Expand(g1, TVE_COLLAPSE));
  EXPECT_EQ(tree->GetItemState(g1, TVIS_EXPANDED), TVIS_EXPANDED);
  parent.refuseExpand = 0;
  EXPECT_TRUE(tree->Expand(g1, TVE_COLLAPSE));
  // b is hidden by the collapse, so the caret moves up to the group that was closed.
  EXPECT_EQ(tree->GetSelectedItem(), g1);
  EXPECT_FALSE(tree->Expand(a, TVE_EXPAND));  // no children
}

TEST_F(Tree, MouseAndKeysDefaultHandling) {
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, LabelOf(b));
  EXPECT_EQ(tree->GetSelectedItem(), b);
  EXPECT_EQ(parent.lastAction, TVC_BYMOUSE);
  // NM_CLICK comes last, after the selection notifications, so a parent handling it already finds
  // b selected.
  EXPECT_EQ(parent.codes.back(), NM_CLICK);
  UINT flags = 0;
  EXPECT_EQ(tree->HitTest(LabelOf(b), &flags), b);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);
  const QRect row = tree->GetItemRect(g2, false);
  // Five pixels left of the item's rectangle lies the expand button, which still belongs to the
  // same item.
  EXPECT_EQ(tree->HitTest(QPoint(row.x() - 5, row.center().y()), &flags), g2);
  EXPECT_EQ(flags, TVHT_ONITEMBUTTON);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.x() - 5, row.center().y()));
  EXPECT_EQ(tree->GetItemState(g2, TVIS_EXPANDED), TVIS_EXPANDED);

  parent.codes.clear();
  QTest::keyClick(tree, Qt::Key_Down);
  // The click on the button expanded g2 without moving the caret, so Down goes from b to the next
  // visible row, g2.
  EXPECT_EQ(tree->GetSelectedItem(), g2);
  EXPECT_EQ(parent.codes.front(), TVN_KEYDOWN);
  EXPECT_EQ(parent.lastAction, TVC_BYKEYBOARD);
  QTest::keyClick(tree, Qt::Key_End);
  // End reaches the last visible row, and that is c because g2 is open by now.
  EXPECT_EQ(tree->GetSelectedItem(), c);
  // On c, which has no children, Left moves to g2; on the open g2 the second Left closes it and
  // keeps the caret there.
  QTest::keyClick(tree, Qt::Key_Left);  // to the parent
  QTest::keyClick(tree, Qt::Key_Left);  // collapse
  EXPECT_EQ(tree->GetSelectedItem(), g2);
  EXPECT_EQ(tree->GetItemState(g2, TVIS_EXPANDED), 0u);
}

TEST_F(Tree, LabelEditIsKeptOnlyWhenTheParentAgrees) {
  // The refusing round goes first, so the accepting round still starts from the original text.
  for (LRESULT accept : {0, 1}) {
    parent.acceptLabel = accept;
    tree->EditLabel(a);
    const auto edits = tree->viewport()->findChildren<QLineEdit*>();
    // Exactly one editor may exist; the one from the first round has to be destroyed before the
    // second lookup.
    ASSERT_EQ(edits.size(), 1);
    auto* edit = edits.front();
    edit->setText(accept ? "kept" : "dropped");
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();                                    // the delegate commits queued
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // and the editor is gone
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), TVN_ENDLABELEDIT), parent.codes.end());
    // Otherwise the notification from the first round would satisfy the search in the second.
    parent.codes.clear();
    EXPECT_EQ(tree->GetItemText(a), accept ? "kept" : "H00-00 a");
  }
}

}  // namespace
