// The in-place editors of a report list: the commit rules of the number
// edit, the option drop-down and their notices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "qstringprint.h"
#include "winui/msgbox.h"
#include "zelkcontrols/editlistctrl.h"

namespace {

class EditList : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    // Notices are read back from the service through Shown(), so a failed commit can be checked by
    // its text.
    CMessageBoxService::Instance()->SetScripted(true);
    list = new CEditListCtrl(&window, 0x3100);
    list->setGeometry(0, 0, 300, 150);
    list->SetHeads({{"No.", LVCFMT_LEFT, 60}, {"Name", LVCFMT_LEFT, 80}, {"Value", LVCFMT_RIGHT, 80}});
    list->SetLines({{{"P1", "number", "5"}}, {{"P2", "options", "1-On"}}, {{"P3", "positive", "7"}}});
    list->SetExtendedStyle(LVS_EX_CHECKBOXES);
    list->SetEditColumn(2);
    // Row 0 takes a range that includes 0, row 1 offers options, and row 2 has a range without 0.
    // The numeric rows leave the conversion callbacks empty, so CommitEdit uses its plain number
    // rules.
    list->CellInfo = [](int row) {
      tagEditCell c;
      if (row == 0) c = {tagEditCell::kNumber, -100, 100, {}, {}, {}};
      if (row == 1) c = {tagEditCell::kOptions, 0, 1, {}, {}, {{0, "Off"}, {1, "On"}}};
      if (row == 2) c = {tagEditCell::kNumber, 1, 30000, {}, {}, {}};
      return c;
    };
    // Both callbacks append to the same list, so a test sees the row and value of each commit
    // whichever editor made it.
    list->OnValue = [this](int row, long long v, const QString&) { values.emplace_back(row, v); };
    list->OnOption = [this](int row, int v, const QString&) { values.emplace_back(row, v); };
    window.resize(300, 150);
    // CommitEdit and CommitCombo ignore editors that are not visible, and a child is visible only
    // inside a shown window.
    window.show();
  }
  // Types `text` into the row's edit and commits it as Enter does.
  void Type(int row, const QString& text) {
    // A failed ASSERT leaves this helper, not the calling test, which then goes on to its own
    // checks.
    ASSERT_TRUE(list->BeginEdit(row, 2));
    ASSERT_TRUE(list->Edit()->isVisible());
    list->Edit()->setText(text);
    QTest::keyClick(list->Edit(), Qt::Key_Return);
    // Enter only posts the done message; the commit happens here, when the event loop delivers it.
    // The focus-loss message caused by hiding the edit may follow and finds nothing to commit.
    QApplication::processEvents();
  }
  std::vector<QString> Shown() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    return out;
  }

  QWidget window;
  CEditListCtrl* list = nullptr;
  std::vector<std::pair<int, long long>> values;
};

// Covers both limits, one step beyond each, and texts that break several rules at once, where the
// order of the checks decides the notice. The 14-digit number shows that a huge input ends as a
// range error and not as an overflow.
TEST_F(EditList, TypedNumbersAreCheckedInTheirOrder) {
  struct Case {
    int row;
    QString text;
    QString notice;  // empty: accepted
  };
  const Case cases[] = {
      {0, "100", ""},
      {0, "-100", ""},
      {0, "101", "Valid range: [-100 to 100]"},
      {0, "-101", "Valid range: [-100 to 100]"},
      {0, "", "The value must not be empty."},  // 0 lies within the range
      {2, "", "Valid range: [1 to 30000]"},     // 0 does not
      {0, "12.5", "Type a whole number."},
      {0, "12abc", "Type a whole number."},
      {0, "abc", "Type a whole number."},
      {0, "99999999999999", "Valid range: [-100 to 100]"},
  };
  for (const Case& c : cases) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    values.clear();
    // Each case starts from "5" with the tick off, so a changed cell or a set tick can come only
    // from this commit.
    list->SetItemText(c.row, 2, "5");
    list->SetCheck(c.row, FALSE);
    Type(c.row, c.text);
    EXPECT_FALSE(list->Edit()->isVisible()) << c.text.toStdString();
    if (c.notice.isEmpty()) {
      EXPECT_TRUE(Shown().empty()) << c.text.toStdString();
      EXPECT_EQ(list->GetItemText(c.row, 2), c.text);
      EXPECT_TRUE(list->GetCheck(c.row));
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0].second, c.text.toLongLong());
    } else {
      // Comparing the whole list also proves that a single notice appeared, although Enter and the
      // loss of focus both post a done message.
      EXPECT_EQ(Shown(), std::vector<QString>{c.notice}) << c.text.toStdString();
      EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].caption, "Input error");
      EXPECT_EQ(list->GetItemText(c.row, 2), "5") << "the cell keeps its text";
      EXPECT_FALSE(list->GetCheck(c.row));
      EXPECT_TRUE(values.empty());
    }
  }
}

// The typed text equals the cell's, so the commit ends before the tick and the callback.
TEST_F(EditList, AnUnchangedTextNeitherTicksNorCommits) {
  Type(0, "5");
  EXPECT_FALSE(list->GetCheck(0));
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(EditList, AnOptionPickedIsCommittedAndLosingTheFocusChangesNothing) {
  ASSERT_TRUE(list->BeginEdit(1, 2));
  CMyComboBox* combo = list->Combo();
  ASSERT_TRUE(combo->isVisible());
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "1-On");
  // The box sits kComboLift px above the cell's top edge.
  EXPECT_EQ(combo->y(), list->visualRect(list->model()->index(1, 2)).y() - CEditListCtrl::kComboLift);
  // Closing without a choice: the focus goes elsewhere.
  PostMessage(HWND(list), WM_EDITLIST_COMBO_DONE, 0, 0);
  QApplication::processEvents();
  // The 0 in wParam means nothing was picked, so the box closes and the cell stays as it was.
  EXPECT_FALSE(combo->isVisible());
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(combo->geometry(), QRect(0, 0, 0, 0));

  // Reopening uses the same drop-down object, so the pointer taken earlier is still good.
  ASSERT_TRUE(list->BeginEdit(1, 2));
  combo->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the test emits it to stand for the user's choice.
  emit combo->activated(0);
  QApplication::processEvents();
  EXPECT_FALSE(combo->isVisible());
  EXPECT_EQ(list->GetItemText(1, 2), "0-Off");
  EXPECT_TRUE(list->GetCheck(1));
  // Exactly one entry: done messages that arrive after the box is hidden add no second commit.
  EXPECT_EQ(values, (std::vector<std::pair<int, long long>>{{1, 0}}));
}

TEST_F(EditList, OnlyTheEditableColumnOpensAnEditor) {
  EXPECT_FALSE(list->BeginEdit(0, 1));
  // The list has three rows, so row 5 is refused before CellInfo is asked.
  EXPECT_FALSE(list->BeginEdit(5, 2));
  long long v = 0;
  EXPECT_TRUE(CEditListCtrl::ParseWholeNumber("-12", v));
  EXPECT_EQ(v, -12);
  // A sign without digits is no number, and neither are digits with a space between them.
  // LeadingNumber below is more lenient and stops at the first character it cannot use.
  EXPECT_FALSE(CEditListCtrl::ParseWholeNumber("+", v));
  EXPECT_FALSE(CEditListCtrl::ParseWholeNumber("1 2", v));
  EXPECT_EQ(CEditListCtrl::LeadingNumber("  42xyz"), 42);
  EXPECT_EQ(CEditListCtrl::LeadingNumber("x"), 0);
}

}  // namespace
