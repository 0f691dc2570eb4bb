// The oscilloscope's dialogs on screen: the sampling progress, the trigger
// settings, the bit selections, the set-value check and the display options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "paramcatalog/funcode.h"
#include "scopeaxis/bitdlg.h"
#include "scopeaxis/oscdialogs.h"
#include "scopeaxis/trigsetdlg.h"
#include "scopebase/progressdlg.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

namespace {

// The folder is created on demand, since saving a grabbed picture does not create missing folders.
QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// The message box service is one shared instance, so it is reset on both sides of each test.
// Scripted mode lets OnOK raise a message without a user there to answer it, and the tests then
// read which ones were shown.
class ScopeDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
};

TEST_F(ScopeDialogs, TheSamplingProgressShowsOneStopButtonThatPostsAStop) {
  QWidget scope;
  CSampProgress dlg(nullptr, HWND(&scope));
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // A fixed size makes the layout checkable in numbers: at a height of 180 the button runs from
  // 140 to 170 and the bar from 90 to 120.
  dlg.resize(480, 180);
  dlg.ResizeControls();
  EXPECT_FALSE(dlg.FirstButton()->isVisible());
  ASSERT_TRUE(dlg.SecondButton()->isVisible());
  EXPECT_EQ(dlg.SecondButton()->text(), LanText(25002));
  EXPECT_EQ(dlg.SecondButton()->geometry().bottom() + 1, 180 - 10);  // 40 above the bottom, 30 high
  EXPECT_EQ(dlg.SecondButton()->y(), 180 - 40);
  EXPECT_EQ(dlg.Bar()->y(), 40 + 50);
  EXPECT_EQ(dlg.Bar()->geometry().bottom() + 1, 180 - 60);
  EXPECT_EQ(dlg.Bar()->WindowText(), "0 - 100%");
  dlg.SetProgressText("50%");
  dlg.SetPos(50);
  EXPECT_EQ(dlg.Bar()->value(), 50);
  EXPECT_TRUE(dlg.grab().save(OutputPath("scope-progress.png")));

  // Created just before the click, so that the single message counted below can only come from the
  // button.
  CMessageRecorder recorder;
  QTest::mouseClick(dlg.SecondButton(), Qt::LeftButton);
  const auto posted = recorder.To(&scope);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, WM_OSC_STOP);
  // The 1 sets the button's stop apart from the one the sampler posts on an aborted record, which
  // carries 0.
  EXPECT_EQ(posted[0].lParam, 1);
  EXPECT_TRUE(dlg.isVisible());  // the capture's end closes it, not the button
  dlg.FreeControls();
  dlg.SetPos(70);  // a late progress after the controls went is harmless
}

// The second field is the number that ends up in the trigger block's source byte, 1 for the speed
// and 16 for DI1. Only the speed has limits, and only it takes a level.
std::vector<TRIG_VAR> Objects() {
  return {{"None", 0, 0, 0, 0, 0.f},
          {"Speed", 1, 1, -1000, 1000, 0.1f},
          {"DI1: Servo on", 16, 0, 0, 0, 0.f},
          {"DO1: Ready", 32, 0, 0, 0, 0.f}};
}

TEST_F(ScopeDialogs, TheTriggerDialogChecksEveryFieldBeforeItWritesAndRemembersValues) {
  // The remembered values outlive a dialog, so they are cleared here to keep what another test
  // typed out of this one.
  trigrule::Remembered() = TRIG_MEMORY();
  SERVO_OSC_TRIGGER block;
  // A marker: as long as it is still 7, a refused OK has written nothing.
  block.wPosition = 7;
  {
    CTrigSetDlg dlg(&block, Objects(), 1024);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // No trigger A: everything but the object disabled.
    EXPECT_FALSE(dlg.conditionA->isEnabled());
    EXPECT_FALSE(dlg.levelA->isEnabled());
    EXPECT_FALSE(dlg.objectB->isEnabled());
    EXPECT_FALSE(dlg.combination->isEnabled());
    // A level object for A, a terminal for B.
    dlg.objectA->setCurrentIndex(1);
    dlg.OnSelChangeObjectA();
    EXPECT_TRUE(dlg.levelA->isEnabled());
    EXPECT_EQ(dlg.levelA->text(), "0");
    dlg.objectB->setCurrentIndex(2);
    dlg.OnSelChangeObjectB();
    EXPECT_FALSE(dlg.levelB->isEnabled());
    EXPECT_EQ(dlg.combination->count(), 3);
    dlg.combination->setCurrentIndex(2);
    // One above the speed's maximum of 1000, while the pre-trigger is valid, so the level alone
    // causes the refusal.
    dlg.levelA->setText("1001");
    dlg.preTrigger->setText("50");
    EXPECT_TRUE(dlg.grab().save(OutputPath("scope-trigger.png")));
    dlg.OnOK();
    EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{509});
    EXPECT_TRUE(dlg.isVisible());  // open, and nothing written
    EXPECT_EQ(block.wPosition, 7);
    EXPECT_EQ(block.byASource[0], 0);
    // Now the level sits exactly on its limit and is valid, and the pre-trigger is one above 100.
    // A dialog that wrote each field as it passed would already have changed the block.
    dlg.levelA->setText("1000");
    dlg.preTrigger->setText("101");
    dlg.OnOK();
    EXPECT_EQ(block.wPosition, 7);
    dlg.preTrigger->setText("50");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  EXPECT_EQ(block.byASource[0], 1);
  EXPECT_EQ(block.wALevel, 1000);
  EXPECT_EQ(block.byBSource[0], 16);
  EXPECT_EQ(block.wCondition, 2);
  // The pre-trigger is typed in percent and stored in samples: 50 percent of the depth of 1024 is
  // 512.
  EXPECT_EQ(block.wPosition, 512);

  // Next time the speed variable is not carried: the terminal keeps its place by value.
  std::vector<TRIG_VAR> fewer = Objects();
  // Without the speed, DI1 moves from index 2 to index 1. Restoring the old index would pick DI1
  // for trigger A.
  fewer.erase(fewer.begin() + 1);
  CTrigSetDlg again(&block, fewer, 4096);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.objectA->currentIndex(), 0);  // the speed is gone: none, not the DI that moved up
  // The percentage is what is remembered, not the sample count: 512 of the new depth of 4096 would
  // show as 12.5.
  EXPECT_EQ(again.preTrigger->text(), "50");
  again.OnCancel();
}

TEST_F(ScopeDialogs, BitSelectionsCheckTheirBoxesAndGiveThemBackOnOkOnly) {
  QStringList names;
  for (int i = 0; i < 16; ++i) names << QString("Bit%1").arg(i + 1);
  {
    CBitDlg dlg(0x1, names);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), LanText(25003));
    EXPECT_TRUE(dlg.Box(0)->isChecked());
    EXPECT_FALSE(dlg.Box(1)->isChecked());
    EXPECT_EQ(dlg.Box(15)->text(), "Bit16");
    dlg.Box(0)->setChecked(false);
    dlg.Box(3)->setChecked(true);
    // The boxes now stand for 0x8, but a cancel must drop that and keep the mask the dialog was
    // opened with.
    dlg.OnCancel();
    EXPECT_EQ(dlg.Selection(), 0x1u);
  }
  {
    CDIDlg dlg(0x3, names.mid(0, 10));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.Box(0)->setChecked(false);
    dlg.Box(1)->setChecked(false);
    // An empty selection is a valid answer, so OK takes it and returns 0 rather than the old 0x3.
    dlg.OnOK();
    EXPECT_EQ(dlg.Selection(), 0u);
  }
  CDODlg few(0xFF, names.mid(0, 5));  // fewer names than boxes: nothing filled in
  few.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&few));
  EXPECT_TRUE(few.Box(0)->text().isEmpty());
  EXPECT_FALSE(few.Box(0)->isChecked());
  few.OnCancel();
}

TEST_F(ScopeDialogs, SetValueChecksTheValueTheCodeWillKeep) {
  // With two decimals the limits 0 and 9999 stand for 0.00 and 99.99.
  CFunCode code;
  code.number = "H08-00";
  code.decimals = 2;
  code.minimum = 0;
  code.maximum = 9999;
  // Typed text, whether OK takes it, and the value then stored. With two decimals -0.004 becomes
  // -0.4, which rounds to 0 and is within the limits, while -0.009 becomes -0.9, rounds to -1 and
  // is refused.
  struct Case {
    const char* text;
    bool accepted;
    unsigned stored;
  };
  // 99.999 would be 9999 truncated but 10000 as stored; -0.009 would be 0 truncated but -1 as stored.
  const Case cases[] = {{"99.99", true, 9999}, {"99.999", false, 0}, {"-0.009", false, 0}, {"-0.004", true, 0}};
  for (const Case& c : cases) {
    // Reset inside the loop so that the message count below belongs to this case alone.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    code.SetAmendValue(0);
    CSetValue dlg(&code);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.value->setText(c.text);
    dlg.OnOK();
    EXPECT_EQ(dlg.result() == IDOK, c.accepted) << c.text;
    EXPECT_EQ(CMessageBoxService::Instance()->Shown().size(), c.accepted ? 0u : 1u) << c.text;
    EXPECT_EQ(code.GetAmendValue(), c.stored) << c.text;
    // A refused dialog is still open and has to be closed before the next case shows its own.
    if (!c.accepted) dlg.OnCancel();
  }
}

// A double click on a row's check box toggles the box (twice, as two
// clicks) and keeps select-all in step; only a double click elsewhere on the
// row opens the value editor.
TEST_F(ScopeDialogs, ADoubleClickOnARowsCheckBoxOpensNoEditor) {
  CFunCode a, b;
  a.number = "H08-00";
  b.number = "H08-01";
  CFunCodeRW dlg({&a, &b}, false, nullptr);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QWidget* viewport = dlg.list->viewport();
  const QRect box = dlg.CheckBoxRect(0);
  ASSERT_FALSE(box.isEmpty());
  // Guards the clicks below: a rectangle outside the first row would make the test pass without
  // touching the check box.
  ASSERT_TRUE(dlg.list->visualItemRect(dlg.list->topLevelItem(0)).contains(box.center()));

  // Notes each value editor that opens, and closes it.
  int editors = 0;
  // An open editor is modal and waits for input. The timer fires inside the editor's own event
  // loop, so it can count and cancel it there.
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* editor = dynamic_cast<CSetValue*>(QApplication::activeModalWidget())) {
      ++editors;
      editor->OnCancel();
    }
  });
  closer.start();

  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, box.center());
  EXPECT_EQ(dlg.list->topLevelItem(0)->checkState(0), Qt::Checked);
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, box.center());
  // Gives an editor that opens with a delay the chance to appear before the count is checked.
  QApplication::processEvents();
  EXPECT_EQ(editors, 0) << "the check box's double click opens nothing";
  // The second row was never checked, so select-all must be off whatever the clicks did to the
  // first.
  EXPECT_FALSE(dlg.selectAll->isChecked());

  // Row 1, column 1: the name of the second parameter, away from the check box in column 0.
  const QRect name = dlg.list->visualRect(dlg.list->model()->index(1, 1));
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, name.center());
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, name.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return editors == 1; }, 2000)) << "a double click on the name edits the value";
  closer.stop();
  dlg.OnCancel();
}

TEST_F(ScopeDialogs, DisplayOptionsShowAndWriteBackTheTwoSettings) {
  // Radios 0 and 1 are on and off for the first setting, radios 2 and 3 for the second. The start
  // values 0 and 1 therefore check radios 1 and 2.
  int settings[2] = {0, 1};
  {
    COscStyleSet dlg(settings);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(dlg.radio[1]->isChecked());  // 20049: no auto range
    EXPECT_TRUE(dlg.radio[2]->isChecked());  // 20050: sample points
    dlg.radio[0]->setChecked(true);
    dlg.radio[3]->setChecked(true);
    // OK would have written 1 and 0 here, so the unchanged pair below shows that a cancel writes
    // neither.
    dlg.OnCancel();
  }
  EXPECT_EQ(settings[0], 0);
  EXPECT_EQ(settings[1], 1);
  COscStyleSet dlg(settings);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.radio[0]->setChecked(true);
  dlg.OnOK();
  EXPECT_EQ(settings[0], 1);
  EXPECT_EQ(settings[1], 1);
}

}  // namespace
