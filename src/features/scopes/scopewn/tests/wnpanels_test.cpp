// ScopeWN on its demo modules (no drive): the records and the check-box
// list, the module dialog's rows, apply, reset and close question, the
// display spans, the run controls and the tool strip's panel toggle.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "scopebase/colourpicker.h"
#include "scopebase/scopesupport.h"
#include "scopewn/scopewnwnd.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

// Each test gets a fresh scope window on the simulated modules, inside a 1100 by 640 page, with
// message boxes answered by script. wnd, chn and dlg are borrowed from api and must not be used
// once TearDown has dropped it. Records run six to a module and list rows seven, the first being
// the module's own, so channel 1 of module 1 (both counted from 0) is record 1 * 6 + 1 = 7 and row
// 1 * 7 + 1 + 1 = 9.
class WnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    // Switched on before the window is created, so that CreateOscWnd comes up with the demo
    // modules.
    CScopeWNAPI::EnableSimulator();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1100, 640);
    WN_TIMINGS t;
    t.sink = SinkTimings{1, 10, 1};
    api = std::make_unique<CScopeWNAPI>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1100, 640), &page, nullptr, "WN-sim", t), 1);
    wnd = api->Window();
    chn = wnd->Channels();
    dlg = chn->ModuleDialog();
    page.show();
    // isVisible() is true only when the parents are shown too, so the visibility checks in the
    // tests need the page up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void TearDown() override {
    // The API object goes while page, the window's parent, still lives: page is a member and is
    // destroyed after TearDown.
    api.reset();
    CMessageBoxService::Instance()->Reset();
  }
  std::vector<int> Shown() { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  // Opens the module dialog on `module` and chooses entry `entry` in row `channel`.
  void Choose(int module, int channel, int entry) {
    // The module's first channel row stands for it: module 2 gives row 15, and 15 / 7 is 2 again.
    chn->OnRowDoubleClicked(module * CWNChnDlg::kRowsPerModule + 1);
    // A failed fatal assertion leaves this helper only; the test that called it goes on.
    ASSERT_EQ(dlg->CurrentModule(), module);
    // The entry is a position in the module's variable list, not a variable id.
    dlg->Row(channel)->ChooseItem(entry);
  }
  CCurveBase* Curve(int record) { return chn->Records()[static_cast<std::size_t>(record)].curve; }
  bool RowChecked(int row) { return chn->Row(row)->checkState(0) == Qt::Checked; }

  QWidget page;
  std::unique_ptr<CScopeWNAPI> api;
  CScopeWNWnd* wnd = nullptr;
  CWNChnDlg* chn = nullptr;
  CWNModUnitDlg* dlg = nullptr;
};

}  // namespace

TEST_F(WnSim, ThreeDemoModulesInOneList) {
  ASSERT_EQ(wnd->ModuleCount(), 3);
  EXPECT_EQ(wnd->List(0).size(), 10u);
  EXPECT_EQ(wnd->List(1).size(), 9u);
  EXPECT_EQ(wnd->List(2).size(), 8u);
  EXPECT_EQ(wnd->List(0)[0].name, QString::fromUtf8("(none)"));
  // The variable lists differ in length, but the records do not depend on them: three modules of
  // six channels make 18.
  ASSERT_EQ(chn->Records().size(), 18u);
  EXPECT_EQ(wnd->Graph()->GetCurveCount(), 18);
  // Record 7 is module 7 / 6 = 1 and channel 7 % 6 = 1; the label counts both from 1.
  EXPECT_EQ(Curve(7)->GetLabel(), "Mod2-2");
  EXPECT_EQ(Curve(7)->GetColor(true), CScopeWNWnd::kColours[7]);
  EXPECT_EQ(chn->Records()[7].module, 1);
  // Seven rows a module: the module's name, then its six channels.
  ASSERT_EQ(chn->List()->topLevelItemCount(), 21);
  EXPECT_EQ(chn->Row(0)->text(0), "Module0");
  EXPECT_EQ(chn->Row(14)->text(0), "Module2");
  // Row 9 is 1 * 7 + 2, the second channel of module 1.
  EXPECT_EQ(chn->Row(9)->text(0), "2");
  EXPECT_EQ(dlg->ModuleCombo()->itemText(1), "Module_02");
  EXPECT_EQ(dlg->ModuleCombo()->count(), 3);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), LanText(wntext::kCaption));
}

TEST_F(WnSim, StartNeedsAChannelThenTheDemoDrawsWithControlsLocked) {
  // Id 0 is the empty variable, so this clears whatever the settings had bound. SetChannelSource
  // leaves the list alone, hence the refresh after the loop.
  for (int k = 0; k < 18; ++k) chn->SetChannelSource(k, 0);
  chn->RefreshRows();
  wnd->StartSampling();
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(Shown(), std::vector<int>{CScopeWNWnd::kTextNoChannel});
  Choose(0, 0, 1);
  // Record 2 * 6 + 5 = 17 is the last one, and entry 7 is the last of that module's eight.
  Choose(2, 5, 7);
  EXPECT_EQ(chn->GetAssignedCount(), 2);
  wnd->Graph()->ShowTip(0);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_FLOAT_EQ(wnd->Graph()->GetSampInterVal(), 1.0f);
  EXPECT_FALSE(wnd->Button(CScopeWNWnd::IDC_START)->isEnabled());
  EXPECT_FALSE(chn->CoefEdit()->isEnabled());
  EXPECT_FALSE(dlg->Row(5)->VariableCombo()->isEnabled());
  EXPECT_FALSE(wnd->Tools()->Tool(TOOL_OPEN)->isEnabled());
  EXPECT_FALSE(wnd->Graph()->IsShowTip()) << "tips and marks are off while sampling";
  EXPECT_FALSE(wnd->Graph()->IsShowMark());
  // The curves take their variables' names.
  EXPECT_EQ(Curve(0)->GetName(), QString::fromUtf8("Running frequency"));
  // qWaitFor runs the event loop while it polls, which lets the simulated samples arrive; it gives
  // up after 5000 ms.
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 50; }, 5000));
  // Sent as a message with the button's id, so the window's message handling is tested along with
  // the stop.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeWNWnd::IDC_STOP, 0);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_TRUE(wnd->Button(CScopeWNWnd::IDC_START)->isEnabled());
  EXPECT_TRUE(chn->CoefEdit()->isEnabled());
  EXPECT_TRUE(dlg->Row(5)->VariableCombo()->isEnabled());
  // Only the chosen channels were fed.
  EXPECT_NE(Curve(0)->GetData(), nullptr);
  EXPECT_NE(Curve(17)->GetData(), nullptr);
  EXPECT_EQ(Curve(1)->GetData(), nullptr);
}

TEST_F(WnSim, TheEmptyVariableHidesItsCurveAndGreysItsRow) {
  // These are records 6, 7 and 8, listed in rows 8, 9 and 10 below the module's row 7.
  Choose(1, 0, 2);
  Choose(1, 1, 3);
  Choose(1, 2, 4);
  dlg->OnApply();
  const int moduleRow = 7;
  ASSERT_TRUE(Curve(6)->IsShow());
  EXPECT_TRUE(RowChecked(moduleRow + 1));
  // Three channels of the module have no variable, yet its row is checked: unassigned channels do
  // not count.
  EXPECT_TRUE(RowChecked(moduleRow));
  EXPECT_EQ(chn->GetModuleAssignedCount(1), 3);
  // Channel 3 back to the empty entry: hidden, unchecked, grey, row disabled.
  dlg->Row(2)->ChooseItem(0);
  // Record 1 * 6 + 2 = 8 is hidden by the choice itself, before OnApply runs.
  EXPECT_FALSE(Curve(8)->IsShow());
  EXPECT_FALSE(dlg->Row(2)->ShowBox()->isChecked());
  EXPECT_FALSE(dlg->Row(2)->ShowBox()->isEnabled());
  EXPECT_FALSE(dlg->Row(2)->Picker()->isEnabled());
  EXPECT_FALSE(dlg->Row(2)->ScaleCombo()->isEnabled());
  // Binding a record does not touch its list row; the refresh in OnApply brings the row up to
  // date.
  dlg->OnApply();
  EXPECT_EQ(chn->GetModuleAssignedCount(1), 2);
  EXPECT_FALSE(RowChecked(moduleRow + 3));
  EXPECT_EQ(chn->Row(moduleRow + 3)->foreground(1).color(), QColor(150, 150, 150));
  // Its box does not show a curve; the module row follows the other channels.
  chn->Row(moduleRow + 3)->setCheckState(0, Qt::Checked);
  // Setting the check state raises itemChanged, and ToggleRow answers by clearing the box again.
  EXPECT_FALSE(RowChecked(moduleRow + 3));
  EXPECT_FALSE(Curve(8)->IsShow());
  EXPECT_TRUE(RowChecked(moduleRow));
  chn->Row(moduleRow + 1)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(Curve(6)->IsShow());
  EXPECT_FALSE(RowChecked(moduleRow)) << "one hidden channel unchecks the module";
  EXPECT_FALSE(dlg->Row(0)->ShowBox()->isChecked()) << "the dialog's show box follows";
  chn->Row(moduleRow + 1)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(RowChecked(moduleRow));
  // The module row switches every assigned channel at once.
  chn->Row(moduleRow)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(Curve(6)->IsShow());
  EXPECT_FALSE(Curve(7)->IsShow());
  EXPECT_FALSE(RowChecked(moduleRow + 2));
  EXPECT_FALSE(RowChecked(moduleRow + 3)) << "the empty channel stays unchecked";
}

TEST_F(WnSim, TheModuleDialogAppliesResetsAndAsksOnClose) {
  chn->OnRowDoubleClicked(1);
  ASSERT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
  EXPECT_EQ(dlg->Row(0)->VariableCombo()->itemText(3), QString::fromUtf8("3-Bus voltage"));
  dlg->Row(0)->ChooseItem(3);
  EXPECT_EQ(chn->VarId(0), 3) << "bound at the choice";
  EXPECT_TRUE(dlg->Dirty(0));
  EXPECT_TRUE(dlg->ApplyButton()->isEnabled());

  // Another module's row: switches without committing, Apply keeps its state.
  chn->OnRowDoubleClicked(2 * CWNChnDlg::kRowsPerModule + 4);
  EXPECT_EQ(dlg->CurrentModule(), 2);
  EXPECT_TRUE(dlg->ApplyButton()->isEnabled());
  EXPECT_EQ(chn->VarId(0), 3);
  dlg->SelectModule(7);
  EXPECT_EQ(dlg->CurrentModule(), 2) << "beyond the modules: the last";
  // Closing asks about the module on show, so the dialog has to be back on module 0, whose change
  // mark is still set.
  dlg->SelectModule(0);

  // Closing with changes asks; Yes commits and the panel shows the variable.
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  // The answer had to be queued first, because close() runs the question before it returns.
  dlg->close();
  // closeEvent hides the dialog instead of destroying it, so dlg stays valid for the steps below.
  EXPECT_FALSE(dlg->isVisible());
  ASSERT_FALSE(CMessageBoxService::Instance()->Shown().empty());
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().back().text, LanText(wntext::kApplyChanges));
  EXPECT_EQ(chn->Row(1)->text(1), QString::fromUtf8("Bus voltage"));
  EXPECT_FALSE(dlg->Dirty(0));
  // Closing without changes asks nothing.
  const std::size_t boxes = CMessageBoxService::Instance()->Shown().size();
  chn->ShowModuleDialog();
  dlg->close();
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().size(), boxes);

  // Reset, then OK: every channel of the module takes the first entry. The
  // panel's button opens the dialog on the module it shows.
  SendMessage(HWND(chn), WM_ZELK_NOTIFY, CWNChnDlg::IDC_MODULE_DLG, 0);
  ASSERT_TRUE(dlg->isVisible());
  // Rows 0 to 5 take entries 1 to 6, so none gets the empty entry and all six count before
  // OnApply.
  for (int i = 0; i < 6; ++i) dlg->Row(i)->ChooseItem(i + 1);
  EXPECT_EQ(chn->GetModuleAssignedCount(0), 6);
  dlg->OnReset();
  dlg->OnOK();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(chn->GetModuleAssignedCount(0), 0);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Curve(i)->IsShow()) << i;

  // Switching modules in the combo commits the changed rows first.
  chn->ShowModuleDialog();
  dlg->Row(1)->ChooseItem(5);
  dlg->OnModuleChanged(1);
  // Record 1 is channel 1 of module 0; it keeps its choice although the dialog now shows module 1.
  EXPECT_EQ(chn->VarId(1), 5);
  EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
  EXPECT_FALSE(dlg->Dirty(1));
}

TEST_F(WnSim, RowRangeShiftsAndTheSpanCombo) {
  Choose(0, 0, 1);
  CChnUnitDlg* row = dlg->Row(0);
  // findText gives -1 when no entry reads 20, and the assertion stops the test before that index
  // is used.
  const int twenty = row->ScaleCombo()->findText("20");
  ASSERT_GE(twenty, 0);
  row->ScaleCombo()->setCurrentIndex(twenty);
  // A known range makes the step easy to follow: 100 - 20 = 80 and -100 - 20 = -120, then back by
  // the same 20.
  Curve(0)->SetViewRange(100.0f, -100.0f);
  // "+" draws the curve one step higher: the range moves down by the step.
  SendMessage(HWND(row), WM_ZELK_BUTTON_UP, CChnUnitDlg::IDC_UP, 0);
  EXPECT_FLOAT_EQ(Curve(0)->GetViewRange().max, 80.0f);
  EXPECT_FLOAT_EQ(Curve(0)->GetViewRange().min, -120.0f);
  SendMessage(HWND(row), WM_ZELK_BUTTON_UP, CChnUnitDlg::IDC_DOWN, 0);
  EXPECT_FLOAT_EQ(Curve(0)->GetViewRange().max, 100.0f);
  // The panel's automatic range reaches every curve, the rows follow.
  wnd->Graph()->AddDataLen();
  SendMessage(HWND(chn), WM_ZELK_NOTIFY, CWNChnDlg::IDC_AUTO_ALL, 0);
  chn->RefreshRows();
  EXPECT_EQ(chn->Row(1)->text(3), QString::asprintf("%0.3f", static_cast<double>(Curve(0)->GetViewRange().max)));
  Curve(0)->SetViewRange(100.0f, -100.0f);
  // SetViewRange on a curve does not reach the list; the refresh copies the numbers over.
  chn->RefreshRows();
  EXPECT_EQ(chn->Row(1)->text(3), "100.000");
  EXPECT_EQ(chn->Row(1)->text(4), "-100.000");

  // Spans: coefficient x sample count x 2 ms.
  chn->SetSampCoef(5);
  chn->FillSpanCombo();
  const int* numbers = chn->SampNumbers();
  ASSERT_EQ(chn->SpanCombo()->count(), 11);
  for (int i = 0; i < 11; ++i) {
    // With coefficient 5, a sample count of 100 would read 5 * 100 * 2 = 1000.
    EXPECT_EQ(chn->SpanCombo()->itemText(i), QString::number(5 * numbers[i] * 2)) << i;
  }
  EXPECT_EQ(chn->SpanCombo()->currentIndex(), chn->SpanIndex());
  chn->OnSpanChanged(2);
  EXPECT_EQ(chn->SpanIndex(), 2);
  // A negative index, such as a combo box without a selection has, is dropped and the span stays.
  chn->OnSpanChanged(-1);
  EXPECT_EQ(chn->SpanIndex(), 2);
}

TEST_F(WnSim, TheTextButtonHidesTheRightColumnAndTipsAndCursorsExclude) {
  CWNParamDlg* tools = wnd->Tools();
  EXPECT_EQ(tools->TextButton()->text(), LanText(CWNParamDlg::kTextHide));
  const int fullWidth = wnd->width();
  // While the right column is shown the strip leaves it free; collapsed, the strip takes the full
  // width.
  EXPECT_EQ(tools->width(), fullWidth - CScopeWNWnd::kRightColumn);
  tools->OnPanelClicked();
  EXPECT_TRUE(wnd->PanelCollapsed());
  EXPECT_FALSE(wnd->Button(CScopeWNWnd::IDC_START)->isVisible());
  EXPECT_FALSE(wnd->Button(CScopeWNWnd::IDC_STOP)->isVisible());
  EXPECT_FALSE(chn->isVisible());
  EXPECT_EQ(tools->width(), fullWidth);
  EXPECT_EQ(tools->TextButton()->text(), LanText(CWNParamDlg::kTextShow));
  tools->OnPanelClicked();
  EXPECT_TRUE(chn->isVisible());
  EXPECT_TRUE(wnd->Button(CScopeWNWnd::IDC_START)->isVisible());
  EXPECT_FALSE(wnd->Button(CScopeWNWnd::IDC_RESTORE)->isVisible()) << "kept hidden by the layout";
  EXPECT_EQ(tools->TextButton()->text(), LanText(CWNParamDlg::kTextHide));

  CWaveViewAPI* graph = wnd->Graph();
  graph->ShowTip(0);
  tools->ToggleTip();
  ASSERT_TRUE(graph->IsShowTip());
  // The strip's tipCursorExclusive rule is tested in both directions: turning on the cursors or
  // the tip turns the other off.
  tools->ShowCursors();
  EXPECT_TRUE(graph->IsShowCursor());
  EXPECT_FALSE(graph->IsShowTip());
  tools->ToggleTip();
  EXPECT_TRUE(graph->IsShowTip());
  EXPECT_FALSE(graph->IsShowCursor());
  // isHidden() asks about the button's own state, whatever its parents do.
  EXPECT_TRUE(tools->Tool(TOOL_POINT)->isHidden());
}

TEST_F(WnSim, ScreenshotOfTheListAndTheModuleDialog) {
  Choose(0, 0, 1);
  Choose(0, 1, 2);
  Choose(1, 0, 3);
  Choose(2, 2, 5);
  dlg->OnApply();
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 400; }, 5000));
  wnd->StopSampling();
  // QPixmap::save does not create folders, so the output folder has to exist first.
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  // Runs the pending layout and paint events, so that the picture shows the settled state.
  QApplication::processEvents();
  // The module dialog that Choose opened is a window of its own and is not part of the page's
  // picture.
  EXPECT_TRUE(page.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("nscope-wn-demo.png")));
  chn->OnRowDoubleClicked(1);
  QApplication::processEvents();
  EXPECT_TRUE(dlg->grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("nscope-wn-module.png")));
}
