// ScopeArray without a drive (the simulator): the window's modules and
// slots, the selection page's coefficient checks and choices, the channel
// page's time axis, Y steps and switches, the channel view dialog's tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <thread>

#include "scopearray/scopearraywnd.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

// Gives each test a fresh simulated ScopeArray window inside a real, shown page. The tests drive
// its pages through wnd and read the results back from slots, curves and grids. Message boxes are
// scripted, so a refusal is checked by its text number. Slots form one flat list, six per module,
// so module m, channel c (both from 0) is slot m x 6 + c.
class ArraySim : public ::testing::Test {
 protected:
  // The simulator is enabled before the window is created. The message service is one shared
  // instance, so it is reset first to drop what an earlier test left. A failed ASSERT here ends
  // the set-up, and googletest then skips the test body, so no test runs with a null wnd.
  void SetUp() override {
    CScopeArrayAPI::EnableSimulator();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1100, 640);
    ARRAY_TIMINGS t;
    t.sink = SinkTimings{1, 10, 1};
    api = std::make_unique<CScopeArrayAPI>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1100, 640), &page, nullptr, "WN-sim", t), 1);
    wnd = api->Window();
    page.show();
    // Later tests send mouse clicks and keys to widgets of this page, so it has to be on screen
    // before they start.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // The API goes first, while the page it was given as parent still exists. The dialog runner and
  // the message service outlive the fixture, so both are put back or the next test would inherit
  // them.
  void TearDown() override {
    api.reset();
    SetChannelViewRunner(nullptr);
    CMessageBoxService::Instance()->Reset();
  }
  std::vector<int> Shown() { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  // Picks a variable as a user would, through the selection grid. Module, channel and entry count
  // from 0 but the grid names its channels from 1: ChooseVar(2, 5, 7) sets item "6" of the third
  // group to entry 7 of that module's list. Entry 0 is the empty choice. The ASSERT leaves only
  // this helper, so the calling test goes on after a failure.
  void ChooseVar(int module, int channel, int entry) {
    CPropItem* group = wnd->Selection()->Grid()->TopGroups()[static_cast<std::size_t>(module)];
    CPropItem* item = wnd->Selection()->Grid()->Find(group, QString::number(channel + 1));
    ASSERT_NE(item, nullptr);
    wnd->Selection()->Grid()->Choose(item, CArraySelDlg::EntryText(wnd->List(module)[static_cast<std::size_t>(entry)]));
  }

  // Declared before api, so it is destroyed after it even if TearDown did not run to its end.
  QWidget page;
  std::unique_ptr<CScopeArrayAPI> api;
  // Borrowed from api and not to be used once api is reset.
  CScopeArrayWnd* wnd = nullptr;
};

}  // namespace

TEST_F(ArraySim, ThreeModulesOfSixSlots) {
  ASSERT_EQ(wnd->ModuleCount(), 3);
  // The sizes count the empty entry too, so the valid entries of the three modules are 0..9, 0..8
  // and 0..7.
  EXPECT_EQ(wnd->List(0).size(), 10u);
  EXPECT_EQ(wnd->List(1).size(), 9u);
  EXPECT_EQ(wnd->List(2).size(), 8u);
  EXPECT_EQ(wnd->List(0)[0].name, QString::fromUtf8("(none)"));
  EXPECT_EQ(wnd->Slots().size(), 18u);
  EXPECT_EQ(wnd->Graph()->GetCurveCount(), 18);
  EXPECT_EQ(wnd->ModuleTitle(1), "Module_02");
  // Slot 7 is 1 x 6 + 1: second module, second channel. The label counts both from 1, hence
  // "Mod2-2".
  EXPECT_EQ(wnd->Slots()[7].curve->GetLabel(), "Mod2-2");
  EXPECT_EQ(wnd->Slots()[7].curve->GetColor(true), CScopeArrayWnd::kColours[7]);
  EXPECT_EQ(wnd->BusInfo(), nullptr) << "no bus limits without a drive";
  EXPECT_EQ(wnd->Tabs()->count(), 2);
  // Slots bound to the empty entry: hidden curves, hidden channel groups.
  EXPECT_FALSE(wnd->Slots()[0].curve->IsShow());
  EXPECT_FALSE(wnd->Channels()->Grid()->IsItemShown(wnd->Channels()->ChannelGroup(0, 0)));
}

// The first start has no variable chosen and must be refused with exactly one message. After two
// choices the same call runs, and the simulator supplies the data.
TEST_F(ArraySim, StartNeedsAChannelThenTheDemoDraws) {
  wnd->StartSampling();
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(Shown(), std::vector<int>{CScopeArrayWnd::kTextNoChannel});
  // One channel in each of two modules, so that the total (2) and the largest count in one module
  // (1) differ and cannot be mistaken for each other.
  ChooseVar(0, 0, 1);
  ChooseVar(2, 5, 7);
  EXPECT_TRUE(wnd->Slots()[0].curve->IsShow());
  EXPECT_TRUE(wnd->Channels()->Grid()->IsItemShown(wnd->Channels()->ChannelGroup(0, 0)));
  EXPECT_EQ(wnd->Channels()->ChannelGroup(2, 5)->Name(), QString::fromUtf8("6: 7-Output torque"))
      << "no empty brackets for a value without a unit";
  EXPECT_EQ(wnd->Channels()->GetAssignedCount(), 2);
  EXPECT_EQ(wnd->Channels()->GetMaxModuleAssignedCount(), 1);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_FALSE(wnd->Selection()->Grid()->isEnabled()) << "no slot changes while sampling";
  EXPECT_EQ(wnd->Tabs()->currentIndex(), 1);
  // qWaitFor keeps the event loop running while it polls, so the window can go on handling its
  // messages as the curve grows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Graph()->GetCurDataLen() > 50; }));
  wnd->StopSampling(1);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_TRUE(wnd->Selection()->Grid()->isEnabled());
  // Only the assigned slots were fed: the others have no store.
  EXPECT_NE(wnd->Slots()[0].curve->GetData(), nullptr);
  EXPECT_EQ(wnd->Slots()[1].curve->GetData(), nullptr);
  EXPECT_EQ(wnd->Slots()[0].curve->GetName(), QString::fromUtf8("Running frequency"));
}

// A channel's title carries its value's unit in brackets, and no brackets
// when the value has none.
TEST_F(ArraySim, ChannelTitlesShowUnitsOnlyWhereThereAreAny) {
  for (int m = 0; m < wnd->ModuleCount(); ++m) {
    const auto& list = wnd->List(m);
    // Starts at 1 to skip the empty entry. Channel 1 is reused for every entry, so each title must
    // also replace the one before it, and its prefix is "2: ".
    for (std::size_t e = 1; e < list.size(); ++e) {
      ChooseVar(m, 1, static_cast<int>(e));
      const QString title = wnd->Channels()->ChannelGroup(m, 1)->Name();
      const QString unit = list[e].unit.trimmed();
      EXPECT_TRUE(title.startsWith(QStringLiteral("2: %1-%2").arg(list[e].id).arg(list[e].name)))
          << title.toStdString();
      // Works for both cases: with unit "Hz" the title must end in "(Hz)", while with no unit the
      // pattern becomes "()" and the title must not end in it.
      EXPECT_EQ(title.endsWith(QStringLiteral("(%1)").arg(unit)), !unit.isEmpty()) << title.toStdString();
      EXPECT_FALSE(title.contains(QLatin1String("()"))) << title.toStdString();
    }
  }
}

TEST_F(ArraySim, CoefficientChecks) {
  QLineEdit* edit = wnd->Selection()->CoefEdit();
  // Each case holds the text, the result of CheckSampCoef and the message number, with -1 for no
  // message. Whole numbers from 1 to 100 pass; 101 gets a message of its own, and the other
  // refused texts share one. "3。" is a digit followed by an ideographic full stop, which must not
  // pass as 3.
  struct Case {
    const char* text;
    int ok;
    int message;
  } cases[] = {{"1.5", 0, 1032}, {"-3", 0, 1032}, {"0", 0, 1032}, {"", 0, 1032},   {"3。", 0, 1032},
               {"101", 0, 1033}, {"100", 1, -1},  {"1", 1, -1},   {"abc", 0, 1032}};
  for (const Case& c : cases) {
    // Cleared for each case, so that Shown() holds this case's message alone.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    edit->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(wnd->Selection()->CheckSampCoef(), c.ok) << c.text;
    EXPECT_EQ(Shown(), c.message < 0 ? std::vector<int>{} : std::vector<int>{c.message}) << c.text;
  }
  // Typed: a refused text puts 1 back.
  edit->clear();
  // Sent as key events because QLineEdit emits textEdited for typing but not for setText, which
  // the cases above use.
  QTest::keyClicks(edit, "0");
  EXPECT_EQ(edit->text(), "1");
  edit->clear();
  QTest::keyClicks(edit, "7");
  EXPECT_EQ(wnd->Selection()->GetSampCoef(), 7);
  EXPECT_EQ(wnd->SampCoef(), 7);
}

TEST_F(ArraySim, TimeAxisStepsStopAtBothEnds) {
  wnd->Selection()->SetSampCoef(5);
  // The span is samples x time per sample, and the latter depends on the coefficient, so the spans
  // are worked out again after it changes. Coefficient 5 gives 10 ms per sample.
  wnd->Channels()->UpdateTimeSpans();
  EXPECT_EQ(wnd->SampNumbId(), 6);
  EXPECT_EQ(wnd->Channels()->SpanEdit()->text(), "20000");  // 2000 samples x 10 ms
  // Six steps lead from index 6 to 0; the other two must leave it there.
  for (int i = 0; i < 8; ++i) wnd->Channels()->OnTimeAxisDown();
  EXPECT_EQ(wnd->SampNumbId(), 0);
  EXPECT_EQ(wnd->Channels()->SpanEdit()->text(), "1000");  // 100 x 10
  EXPECT_FALSE(wnd->Channels()->DownButton()->isEnabled());
  EXPECT_TRUE(wnd->Channels()->UpButton()->isEnabled());
  // Ten steps lead from index 0 to 10; the other two must change nothing. 100000 ms at 10 ms per
  // sample is 10000 samples.
  for (int i = 0; i < 12; ++i) wnd->Channels()->OnTimeAxisUp();
  EXPECT_EQ(wnd->SampNumbId(), 10);
  EXPECT_EQ(wnd->Channels()->SpanEdit()->text(), "100000");
  EXPECT_FALSE(wnd->Channels()->UpButton()->isEnabled());
  EXPECT_TRUE(wnd->Channels()->DownButton()->isEnabled());
}

TEST_F(ArraySim, YStepAndShiftOfAChannel) {
  ChooseVar(1, 2, 3);
  // Module 1, channel 2: 1 x 6 + 2 = 8.
  CCurveBase* curve = wnd->Slots()[8].curve;
  curve->SetViewRange(17.0f, 7.0f);  // centred at 12
  CPropGrid* grid = wnd->Channels()->Grid();
  // The view covers ten steps and keeps its centre: 10 x 5 = 50 around 12 gives 12 + 25 = 37 and
  // 12 - 25 = -13.
  grid->Choose(wnd->Channels()->Item(1, 2, CArrayChnDlg::kTextYStep), "5");
  EXPECT_FLOAT_EQ(curve->GetViewRange().max, 37.0f);
  EXPECT_FLOAT_EQ(curve->GetViewRange().min, -13.0f);
  // Direction 1 lowers both limits by one step of 5, to 32 and -18; direction 0 below raises them
  // again.
  wnd->Channels()->ShiftChannel(1, 2, 1);
  EXPECT_FLOAT_EQ(curve->GetViewRange().max, 32.0f);
  EXPECT_FLOAT_EQ(curve->GetViewRange().min, -18.0f);
  EXPECT_FLOAT_EQ(curve->GetRange().min, -18.0f) << "the home range follows";
  wnd->Channels()->ShiftChannel(1, 2, 0);
  EXPECT_FLOAT_EQ(curve->GetViewRange().max, 37.0f);
  // Show and own scale of a slot with a variable follow their boxes; a slot
  // without one stays hidden whatever its box says.
  grid->ToggleCheck(wnd->Channels()->Item(1, 2, CArrayChnDlg::kTextShown));
  EXPECT_FALSE(curve->IsShow());
  grid->ToggleCheck(wnd->Channels()->Item(1, 2, CArrayChnDlg::kTextOwnScale));
  EXPECT_TRUE(curve->IsShowYScale());
  wnd->Channels()->ApplyChannelSwitches(0, 0);
  EXPECT_FALSE(wnd->Slots()[0].curve->IsShow());
  EXPECT_EQ(wnd->Channels()->ApplyChannelSwitches(6, 0), 0) << "out of bounds";
  EXPECT_EQ(wnd->Channels()->ApplyChannelSwitches(0, 3), 0);
}

TEST_F(ArraySim, ResetAndFileSourcesAndRenames) {
  ChooseVar(0, 0, 4);
  // Takes a flat slot number and an entry: slot 1 is module 0, channel 1. Slot 14 below is 2 x 6 +
  // 2, in the module with eight entries, so entry 9 is refused with 0.
  EXPECT_EQ(wnd->Channels()->SetChannelSource(1, 5), 1);
  EXPECT_EQ(wnd->SlotNumber(1), 5);
  EXPECT_EQ(wnd->Channels()->SetChannelSource(14, 9), 0) << "module 3 lists 0..7";
  // Must clear both kinds of binding: the one chosen in the grid and the one set by slot number.
  wnd->Selection()->OnResetChannels();
  EXPECT_EQ(wnd->Channels()->GetAssignedCount(), 0);
  CPropItem* first = wnd->Selection()->Grid()->TopGroups()[0];
  EXPECT_EQ(wnd->Selection()->Grid()->Find(first, "1")->Text(), CArraySelDlg::EntryText(wnd->List(0)[0]));
  // The old name matches a module, but the device is not the "WN-sim" the window was created with,
  // so the title must stay.
  wnd->DriveRename("Renamed", "Module_02", "other device");
  EXPECT_EQ(wnd->Channels()->Grid()->TopGroups()[1]->Name(), "Module_02");
}

// The coefficient's up-down control: its arrows and the Up and Down keys in
// the edit step the coefficient and stop at 1 and 100; no box is shown.
TEST_F(ArraySim, CoefficientUpDownStepsWithinItsRange) {
  struct Case {
    const char* start;
    const char* how;  // "up", "down" (arrows) or "key-up", "key-down"
    int expected;
  };
  // Besides plain steps, the cases press against both ends, by arrow and by key, and start once
  // from an empty edit, where a step up gives 1.
  const Case cases[] = {
      {"5", "up", 6},          {"5", "down", 4},     {"1", "down", 1},     {"100", "up", 100}, {"99", "key-up", 100},
      {"100", "key-down", 99}, {"2", "key-down", 1}, {"1", "key-down", 1}, {"", "up", 1},      {"100", "key-up", 100},
  };
  CArraySelDlg* sel = wnd->Selection();
  // The selection page is brought to the front so that its arrows and edit are visible for the
  // simulated input.
  wnd->Tabs()->setCurrentWidget(sel);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.how);
    sel->CoefEdit()->setText(c.start);
    const QString how = c.how;
    if (how == "up") QTest::mouseClick(sel->CoefSpin()->UpArrow(), Qt::LeftButton);
    if (how == "down") QTest::mouseClick(sel->CoefSpin()->DownArrow(), Qt::LeftButton);
    if (how == "key-up") QTest::keyClick(sel->CoefEdit(), Qt::Key_Up);
    if (how == "key-down") QTest::keyClick(sel->CoefEdit(), Qt::Key_Down);
    EXPECT_EQ(sel->CoefEdit()->text(), QString::number(c.expected));
    EXPECT_EQ(sel->GetSampCoef(), c.expected);
    EXPECT_EQ(wnd->SampCoef(), c.expected);
  }
  // Neither stepping against a limit nor starting from an empty edit may raise a message.
  EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
  // Locked while sampling: the arrows change nothing.
  sel->CoefEdit()->setText("7");
  sel->Lock(true);
  EXPECT_FALSE(sel->CoefSpin()->isEnabled());
  // Step is called directly because a click on a disabled widget would not reach it, and so would
  // not show that the step itself is refused.
  sel->CoefSpin()->Step(1);
  EXPECT_EQ(sel->CoefEdit()->text(), "7");
  sel->Lock(false);
  QTest::mouseClick(sel->CoefSpin()->UpArrow(), Qt::LeftButton);
  EXPECT_EQ(sel->CoefEdit()->text(), "8");
}

// The FFT tool (0x2109): on, it takes the graph's mouse from zoom and move;
// zoom or move switched on takes it back. Each button shows its mode.
TEST_F(ArraySim, FftToolAndTheMouseModesSwitchEachOtherOff) {
  CArrayParamDlg* tools = wnd->Tools();
  CWaveViewAPI* g = wnd->Graph();
  ASSERT_NE(tools->Tool(TOOL_FFT), nullptr);
  EXPECT_EQ(tools->ToolId(TOOL_FFT), 0x2109);
  EXPECT_EQ(tools->Tool(TOOL_FFT)->toolTip(), "FFT");
  EXPECT_EQ(tools->Tool(TOOL_FFT)->geometry().x(), 248);
  auto click = [&](int kind) { QTest::mouseClick(tools->Tool(kind), Qt::LeftButton); };
  // True only when the three buttons and the three graph modes all match. A button that looks
  // right while the graph is in another mode therefore fails.
  auto looks = [&](bool zoom, bool move, bool fft) {
    return tools->Tool(TOOL_ZOOM)->PressedLook() == zoom && tools->Tool(TOOL_MOVE)->PressedLook() == move &&
           tools->Tool(TOOL_FFT)->PressedLook() == fft && (g->IsDragZoomEnable() != 0) == zoom &&
           (g->IsMoveEnable() != 0) == move && (g->IsFFTEnable() != 0) == fft;
  };
  // Each state is polled for up to two seconds, so an update that arrives through the event loop
  // still counts. The clicks take the FFT tool from zoom, then from move; a last click on the
  // active tool leaves all three off.
  click(TOOL_FFT);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks(false, false, true); }, 2000));
  click(TOOL_ZOOM);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks(true, false, false); }, 2000));
  click(TOOL_FFT);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks(false, false, true); }, 2000));
  click(TOOL_MOVE);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks(false, true, false); }, 2000));
  click(TOOL_FFT);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks(false, false, true); }, 2000));
  click(TOOL_FFT);
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks(false, false, false); }, 2000));
}

// A rename told on another thread (the project notifies on the caller's
// thread) reaches the pages on the window's own thread.
TEST_F(ArraySim, ARenameFromAnotherThreadIsPostedToTheWindow) {
  // After join the call has returned, but this thread has run no events yet. The old name must
  // therefore still be there on the next line, and it is the wait after it that lets the posted
  // rename through.
  std::thread([this] { wnd->DriveRename("Pump_2", "Module_02", "WN-sim"); }).join();
  EXPECT_EQ(wnd->Channels()->Grid()->TopGroups()[1]->Name(), "Module_02") << "not renamed off its thread";
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Channels()->Grid()->TopGroups()[1]->Name() == "Pump_2"; }, 2000));
  EXPECT_EQ(wnd->Selection()->Grid()->TopGroups()[1]->Name(), "Pump_2");
}

TEST_F(ArraySim, ChannelViewAppliesTheTree) {
  ChooseVar(0, 0, 1);
  ChooseVar(0, 3, 2);
  ChooseVar(1, 1, 1);
  // The runner stands in for showing the dialog: it works on the tree and returns true as for an
  // accepted one. Only chosen channels are listed, so child(1) of the first module is channel
  // index 3, not 1.
  SetChannelViewRunner([](CConfigChnViewDlg& dlg) {
    // Modules with and without chosen channels all have their group.
    EXPECT_EQ(dlg.List().size(), 3u);
    EXPECT_EQ(dlg.List()[0].items.size(), 2u);
    EXPECT_TRUE(dlg.List()[2].items.empty());
    dlg.ClickCheck(dlg.Root()->child(0)->child(1));  // module 1, channel 4 off
    dlg.accept();
    return true;
  });
  wnd->Channels()->OnChannelView();
  EXPECT_TRUE(wnd->Slots()[0].curve->IsShow());
  EXPECT_FALSE(wnd->Slots()[3].curve->IsShow());
  EXPECT_EQ(wnd->Channels()->Item(0, 3, CArrayChnDlg::kTextShown)->Int(), 0);
  // Slot 7 is module 1, channel 1, which was left checked; switching off a channel of one module
  // must not touch another.
  EXPECT_TRUE(wnd->Slots()[7].curve->IsShow());
}

// Checks how the marks spread. A click on a group sets all its channels. A click on a channel
// checks the group once all its channels are checked. The root stays checked as long as one group
// is.
TEST(ChannelView, ParentRules) {
  std::vector<CHN_VIEW_GROUP> list = {{0, "A", {{0, "a0", 1}, {1, "a1", 0}}}, {1, "B", {{0, "b0", 0}, {3, "b3", 0}}}};
  CConfigChnViewDlg dlg(list, nullptr);
  QTreeWidgetItem* root = dlg.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Top");
  QTreeWidgetItem* a = root->child(0);
  QTreeWidgetItem* b = root->child(1);
  auto on = [](QTreeWidgetItem* i) { return i->checkState(0) == Qt::Checked; };
  EXPECT_TRUE(on(root));
  EXPECT_TRUE(on(a)) << "a group with a checked channel starts checked";
  EXPECT_FALSE(on(b));
  dlg.ClickCheck(b->child(0));
  EXPECT_FALSE(on(b)) << "one of two checked: the group keeps its state";
  dlg.ClickCheck(b->child(1));
  EXPECT_TRUE(on(b)) << "the last one checked checks the group";
  dlg.ClickCheck(b);
  EXPECT_FALSE(on(b->child(0)));
  EXPECT_FALSE(on(b->child(1)));
  EXPECT_TRUE(on(root)) << "another group is still checked";
  dlg.ClickCheck(a);
  EXPECT_FALSE(on(a->child(0)));
  EXPECT_FALSE(on(root)) << "the last checked group unchecked the root";
  dlg.show();
  // QPixmap::save does not create folders, so the output folder is made first.
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  dlg.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("nscope-chnview.png"));
  // accept carries the marks of the tree into List(), which is why the list is read only after it.
  dlg.CheckAll(true);
  dlg.accept();
  for (const CHN_VIEW_GROUP& g : dlg.List()) {
    for (const CHN_VIEW_ITEM& i : g.items) EXPECT_EQ(i.checked, 1) << g.name.toStdString() << i.channel;
  }
  // With no groups there is not even a root item, and accept has to cope with that.
  CConfigChnViewDlg empty({}, nullptr);
  EXPECT_EQ(empty.Root(), nullptr);
  EXPECT_EQ(empty.Tree()->topLevelItemCount(), 0);
  empty.accept();
  EXPECT_TRUE(empty.List().empty());
}
