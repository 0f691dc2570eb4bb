/*
 * Drives the CCommSelParaDlg picker through its own controls and checks the list of chosen codes
 * that it edits. The fixture loads a code set from an XML file. Open() then gives a new dialog
 * pointers to that set and to the fixture's `chosen` vector before Create(), since the dialog does
 * not run without them. Simulated clicks change the vector in place, so the tests compare `chosen`
 * itself with what the list widget shows. The origins A and B act as slots that hold one code
 * each.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "paramcatalog/funcodeinterface.h"
#include "qstringprint.h"
#include "textbank/lanservices.h"
#include "utilbox/commselparadlg.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/treectrlex.h"

namespace {

constexpr int kEnglish = 1;  // index of English in share/language/languages.ini
const char* const kServo = ".\\device\\Elehydraulic_ProductLine\\QS7\\FuncCodeInf 1.0\\FunCodeInf.xml";

class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    CFunCodeInterface::SetLanInfoForFCode(CSingleton<ISysLanServices>::Instance()->GetLanguageList());
    ASSERT_EQ(set.InitFunCode(kServo, "Servo", "", 1, kEnglish, FCLimitAll), 1);
    // The tests below read members straight from these two pointers. A failed assertion in SetUp
    // skips the test body, so a catalogue without these codes is reported here and not as a null
    // dereference.
    ASSERT_NE(set.GetFunCodePtrByNum("H02-00"), nullptr);
    ASSERT_NE(set.GetFunCodePtrByNum("H02-01"), nullptr);
  }
  // Opens the dialog (without its modal loop) with origins A and B, or none.
  void Open(bool withOrigin = true) {
    dlg = std::make_unique<CCommSelParaDlg>();
    dlg->SetFuncInterface(&set);
    dlg->SetOrigSelList(&chosen);
    // Each character of the string becomes one origin, so "AB" with a count of 2 fills the combo
    // box with A at index 0 and B at index 1.
    dlg->SetOrigComboBox(withOrigin, "AB", 2);
    dlg->SetStaticDisplay("Origin", "Codes", "Chosen");
    ASSERT_TRUE(dlg->Create());
    dlg->show();
    // Item() walks the visible items only, so a code under a collapsed group would not be found.
    // The root items are the groups, and every one is opened.
    for (HTREEITEM g = dlg->Tree()->GetRootItem(); g; g = dlg->Tree()->GetNextSiblingItem(g))
      dlg->Tree()->Expand(g, TVE_EXPAND);
  }
  // The blank after the prefix keeps the match exact: "H02" finds the group's caption, not "H02-00
  // ...", and "H02-00" finds only the code.
  HTREEITEM Item(const QString& prefix) {
    for (HTREEITEM it = dlg->Tree()->GetRootItem(); it; it = dlg->Tree()->GetNextVisibleItem(it))
      if (dlg->Tree()->GetItemText(it).startsWith(prefix + " ")) return it;
    return nullptr;
  }
  // Selects the items, picks the origin (-1: none) and presses ">>".
  void Add(std::vector<QString> items, int origin) {
    dlg->Tree()->DeselectAll();
    bool first = true;
    for (const QString& n : items) {
      HTREEITEM it = Item(n);
      // A failed assertion leaves only this helper, before the button is pressed. The calling test
      // goes on and fails at its next check.
      ASSERT_NE(it, nullptr) << n.toStdString();
      // The first click goes without a modifier and starts the selection; the following ones carry
      // MK_CONTROL, which adds to it as Ctrl does with the mouse.
      dlg->Tree()->ClickSelect(it, first ? 0 : MK_CONTROL, QPoint());
      first = false;
    }
    dlg->OriginCombo()->setCurrentIndex(origin);
    QTest::mouseClick(static_cast<QPushButton*>(GetDlgItem(dlg.get(), CCommSelParaDlg::IDC_ADD)), Qt::LeftButton);
  }
  QStringList Lines() {
    QStringList out;
    for (int i = 0; i < dlg->ChosenList()->count(); ++i) out << dlg->ChosenList()->item(i)->text();
    return out;
  }
  std::string Entries() {
    std::string s;
    // Every entry ends in a blank, the last one too, so the expected texts end in one as well.
    for (const auto& e : chosen) s += (e.origin + ":" + e.number + ":" + e.name + " ").toStdString();
    return s;
  }

  // Members are destroyed in reverse order. The dialog holds pointers to `set` and `chosen`, so it
  // stays declared after them and goes first.
  CFunCodeInterface set;
  std::vector<tagSTRUCT_PARA_SEL_INFO> chosen;
  std::unique_ptr<CCommSelParaDlg> dlg;
};

TEST_F(Picker, TreeCaptionsAndComboFromTheInputs) {
  Open();
  HTREEITEM group = dlg->Tree()->GetRootItem();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(dlg->Tree()->GetItemText(group), set.GetFunCodeVectorPtr()->front()->GetFunCodeGroupName());
  EXPECT_EQ(dlg->Tree()->GetItemText(dlg->Tree()->GetChildItem(group)),
            set.GetFunCodeVectorPtr()->front()->GetFunCodeName());
  EXPECT_EQ(static_cast<QLabel*>(GetDlgItem(dlg.get(), 5001))->text(), "Codes");
  EXPECT_EQ(dlg->OriginCombo()->count(), 2);
  EXPECT_EQ(dlg->OriginCombo()->itemText(1), "B");
  // No origin is preselected; the user has to pick one.
  EXPECT_EQ(dlg->OriginCombo()->currentIndex(), -1);
  EXPECT_EQ(dlg->size(), QSize(666, 504));

  // Only the offered codes when a list is given.
  std::vector<CFunCode*> offered{set.GetFunCodePtrByNum("H02-00"), set.GetFunCodePtrByNum("H02-01")};
  CCommSelParaDlg two;
  two.SetFuncInterface(&set);
  two.SetOrigSelList(&chosen);
  two.SetOrigVecCode(&offered);
  ASSERT_TRUE(two.Create());
  EXPECT_EQ(two.Tree()->GetCount(), 3u);  // one group, two codes
}

TEST_F(Picker, EachOriginHoldsOneCodeAndNoCodeTwice) {
  Open();
  const QString name00 = set.GetFunCodePtrByNum("H02-00")->name;
  const QString name01 = set.GetFunCodePtrByNum("H02-01")->name;
  Add({"H02-00"}, 0);
  EXPECT_EQ(Entries(), ("A:H02-00:" + name00 + " ").toStdString());
  Add({"H02-01"}, 0);  // A again: replaced
  EXPECT_EQ(Entries(), ("A:H02-01:" + name01 + " ").toStdString());
  Add({"H02-01"}, 1);  // chosen already: nothing
  EXPECT_EQ(Entries(), ("A:H02-01:" + name01 + " ").toStdString());
  // Item("H02") returns the group line, which stands for no single code, so B stays without an
  // entry.
  Add({"H02"}, 1);  // a group item: nothing
  EXPECT_EQ(chosen.size(), 1u);
  Add({"H02-00"}, 1);
  EXPECT_EQ(chosen.size(), 2u);
  // Choosing B's code for A changes nothing (it would list the code twice).
  Add({"H02-00"}, 0);
  EXPECT_EQ(chosen.size(), 2u);
  // A still holds H02-01 from its replacement and B holds H02-00. The refused request has neither
  // swapped nor removed anything.
  EXPECT_EQ(chosen[0].number, "H02-01");
  EXPECT_EQ(Lines(), (QStringList{"A " + set.GetFunCodePtrByNum("H02-01")->GetFunCodeName(),
                                  "B " + set.GetFunCodePtrByNum("H02-00")->GetFunCodeName()}));
}

TEST_F(Picker, WithoutOriginTheFirstCodeIsAppendedAndTheNextReplacesIt) {
  Open(false);
  // A child widget counts as visible only while its window is shown, so this check means something
  // only because Open() calls show().
  EXPECT_FALSE(dlg->OriginCombo()->isVisible());
  EXPECT_FALSE(GetDlgItem(dlg.get(), 5000)->isVisible());
  Add({"H02-00"}, -1);
  // Both adds carry the empty origin, and the second replaces the first, just as a repeated A does
  // when origins are in use.
  Add({"H02-01"}, -1);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].origin, "");
  EXPECT_EQ(chosen[0].number, "H02-01");
}

TEST_F(Picker, RemovingLinesAndUnknownCodes) {
  // The unknown code sits in the middle on purpose: list row 1 is then vector entry 2, so a
  // removal that used the row number as the vector index would delete the wrong entry.
  chosen = {{"A", "H02-00", "x"}, {"B", "ZZ9-99", "gone"}, {"C", "H02-01", "y"}};
  Open();
  EXPECT_EQ(dlg->ChosenList()->count(), 2);       // the unknown code stays but shows no line
  dlg->ChosenList()->item(0)->setSelected(true);  // "A H02-00 ..."
  QTest::mouseClick(static_cast<QPushButton*>(GetDlgItem(dlg.get(), CCommSelParaDlg::IDC_REMOVE)), Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].number, "ZZ9-99");
  EXPECT_EQ(chosen[1].number, "H02-01");
  // A double click on a line removes it too.
  QListWidgetItem* line = dlg->ChosenList()->item(0);
  // visualItemRect() answers in viewport coordinates, which is why the mouse events go to the
  // viewport and not to the list widget.
  const QPoint at = dlg->ChosenList()->visualItemRect(line).center();
  QTest::mouseClick(dlg->ChosenList()->viewport(), Qt::LeftButton, {}, at);   // press and release,
  QTest::mouseDClick(dlg->ChosenList()->viewport(), Qt::LeftButton, {}, at);  // then the double click
  // Row 0 was C's line, now at vector index 1 behind the unknown code. Only the unknown entry is
  // left, and it has no line.
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_EQ(dlg->ChosenList()->count(), 0);
}

TEST_F(Picker, DoubleClickInTheTreeAddsAndOkEnds) {
  Open();
  dlg->OriginCombo()->setCurrentIndex(1);
  HTREEITEM it = Item("H02-00");
  // The item is scrolled into view first, because a click at the position of an item outside the
  // viewport would not reach it.
  dlg->Tree()->EnsureVisible(it);
  const QPoint at = dlg->Tree()->GetItemRect(it, true).center();
  QTest::mouseClick(dlg->Tree()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(dlg->Tree()->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].origin, "B");
  int result = 0;
  QObject::connect(dlg.get(), &QDialog::finished, [&](int r) { result = r; });
  QTest::mouseClick(static_cast<QPushButton*>(GetDlgItem(dlg.get(), IDC_OK)), Qt::LeftButton);
  EXPECT_EQ(result, IDOK);
  // The result is the caller's own vector, not a copy, so that vector has to outlive the dialog.
  EXPECT_EQ(dlg->GetDealResult(), &chosen);
}

TEST_F(Picker, WithoutTheRequiredInputsTheDialogDoesNotRun) {
  CCommSelParaDlg noSet;
  noSet.SetOrigSelList(&chosen);
  // DoModal() has to give -1 before it enters its loop; otherwise the test would wait for a user.
  EXPECT_EQ(noSet.DoModal(), -1);
  CCommSelParaDlg noList;
  noList.SetFuncInterface(&set);
  EXPECT_EQ(noList.DoModal(), -1);
  CCommSelParaDlg bounded;  // a count beyond the characters takes only what there is
  bounded.SetFuncInterface(&set);
  bounded.SetOrigSelList(&chosen);
  bounded.SetOrigComboBox(true, "AB", 40);
  ASSERT_TRUE(bounded.Create());
  EXPECT_EQ(bounded.OriginCombo()->count(), 2);
}

}  // namespace

namespace {

// A picture of the dialog for a look by eye (test-output/picker.png in the build folder).
TEST_F(Picker, ScreenshotIsSaved) {
  chosen = {{"A", "H02-00", ""}, {"B", "H02-01", ""}};
  Open();
  dlg->Tree()->ClickSelect(Item("H02-02"), 0, QPoint());
  dlg->Tree()->ClickSelect(Item("H02-03"), MK_CONTROL, QPoint());
  // Scrolls back to the first code, so that the picture shows it whatever the two selections above
  // have scrolled to.
  dlg->Tree()->EnsureVisible(Item("H02-00"));
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  EXPECT_TRUE(dlg->grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("picker.png")));
}

}  // namespace
