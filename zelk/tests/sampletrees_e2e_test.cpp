// Entries of the sample projects' device trees opened in the workbench
// against their simulated drives:
//  - ServoBench: the TQ170 inverter's "Oscilloscope" is the TQ170
//    oscilloscope and shows the drive's stream words by value; the servo's
//    "Jog" and "Gain adjustment" pages, taller than the window, scroll;
//  - Drive470: every entry of TQ470_1's tree opens its page, its "Debugging
//    report" on the drive system;
//  - Line470: the line's own "Line oscilloscope" records a module of the line.
#include <QAbstractScrollArea>
#include <QScrollBar>

#include "devicetree.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "modelcatalog/pagekinds.h"
#include "page_report.h"
#include "page_usability.h"
#include "page_wave.h"
#include "rackfixture.h"
#include "scopebase/famsample.h"
#include "scopegang/scopegangwnd.h"
#include "scopetq170/scopetq170wnd.h"
#include "usability/adjustmentdlg.h"
#include "usability/topusibilitydlg.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

// Opens the entry `name` of the selected node's tree; the page it shows.
CZelkFormView* OpenEntry(CMainFrame* frame, const QString& name) {
  FunctionList* entry = nullptr;
  // The lookup has to return 1 with a list that is not empty, because the first function of the
  // list is dereferenced below; otherwise the caller gets null.
  if (CProjProc::Instance()->GetDeviceFunctionsAtName(name, entry) != 1 || !entry || entry->empty()) return nullptr;
  if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
  // Lets events queued by the opening run before the page is looked up and examined.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // The page recorded on the entry's first function is preferred. When that pointer is null or no
  // form view, the view of the active frame is taken instead, so a caller that cares which page it
  // got has to check its kind or type.
  if (auto* page = dynamic_cast<CZelkFormView*>(entry->front()->pPage)) return page;
  CChildFrame* f = frame->PageArea()->ActiveFrame();
  return f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
}

// ---- ServoBench -------------------------------------------------------------------------------

class ServoBenchTree : public shelltest::Workbench {
 protected:
  // The sink timings are static and set ahead of the workbench's own start, so a page opened at
  // any time in the test runs with them.
  void SetUp() override {
    SinkTimings sink;
    sink.idleWaitMs = 2;
    sink.redrawMs = 20;
    CPage_1::SetSinkTimings(sink);
    Workbench::SetUp();
  }
  // The defaults come back only after the workbench has ended; left out, the short timings would
  // carry over into later tests of the same process.
  void TearDown() override {
    Workbench::TearDown();
    CPage_1::SetSinkTimings(SinkTimings());
  }
};

TEST_F(ServoBenchTree, TheTq170sOscilloscopeIsTheTq170OscilloscopeAndShowsTheDrivesWords) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  auto* page = dynamic_cast<CPage_1*>(OpenEntry(Frame(), "Oscilloscope"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Chosen(), CPage_1::ScopeKind::TQ170);
  ASSERT_NE(page->TQ170Scope(), nullptr);
  ASSERT_EQ(page->TQ170Scope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  CScopeTQ170Wnd* wnd = page->TQ170Scope()->Window();
  // Channels 0 to 3 take items 1 to 4 of their lists, which gives each channel a different
  // variable.
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->Row(ch)->ChooseItem(ch + 1);
  wnd->Channels()->SetSampCoef(3);  // what four channels need on the 19200-baud line
  // SendMessage returns after the window has handled the message, so the running state can be
  // checked on the next line.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_START, 0);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  constexpr int kSamples = 80;  // ten frames of eight samples per channel
  ASSERT_TRUE(WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= kSamples; }, simclient::kWaitMs));
  // Stopped before the comparison so that the curves no longer grow while they are read; samples
  // beyond the first 80 are ignored.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_STOP, 0);
  // Channel k's sample j of frame f is word j x 4 + k of the frame the drive sent.
  const auto matchesFrom = [&](int f0) {
    // f0 is the frame that holds sample 0. With f0 = 250, sample 19 of channel 2 lies in frame 250
    // + 19 / 8 = 252 at word 3 x 4 + 2 = 14; sample 79 lies in frame 259, which wraps to 3.
    for (int ch = 0; ch < 4; ++ch) {
      const tagChnCurve& slot = wnd->Channels()->Slots()[ch];
      for (int s = 0; s < kSamples; ++s) {
        const WORD word = drivesim::Tq170FrameWord((f0 + s / 8) % 256, (s % 8) * 4 + ch);
        // The expected value applies the variable's sign flag and decimals to the raw word, and is
        // compared exactly, without a tolerance.
        if (slot.curve->GetData()[s] != famsample::Value(word, slot.var->signedFlag != 0, slot.var->decimals))
          return false;
      }
    }
    return true;
  };
  bool found = false;
  // Which frame the capture began with is not known, so each of the 256 numbers is tried. One
  // start has to fit all 320 values (4 channels of 80 samples), so the ten frames must follow one
  // another.
  for (int f0 = 0; f0 < 256 && !found; ++f0) found = matchesFrom(f0);
  EXPECT_TRUE(found) << "the curves carry the words of successive frames of the drive";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Every entry of both devices' trees opens a page of its kind that is not
// empty and asks nothing of the engineer.
TEST_F(ServoBenchTree, EveryEntryOfBothTreesOpensItsPage) {
  // Rows of one device stay together: the loop below reconnects whenever the device name changes
  // from one row to the next.
  const struct {
    const char* device;
    const char* entry;
    int kind;
  } cases[] = {
      {"QS7_1", "Parameters", 13},       {"QS7_1", "Oscilloscope", 11},          {"QS7_1", "Jog", 50},
      {"QS7_1", "Gain adjustment", 52},  {"QS7_1", "Device information", 90},    {"QS7_1", "Home page", 17},
      {"QS7_1", "Electronic cam", 63},   {"QS7_1", "Fault recorder", 92},        {"QS7_1", "Speed jog", 53},
      {"QS7_1", "Flying saw", 61},       {"QS7_1", "Flying shear", 60},          {"QS7_1", "Mechanism analysis", 51},
      {"QS7_1", "Debugging report", 12}, {"QS7_1", "Custom function codes", 15}, {"TQ170_2", "Parameters", 13},
      {"TQ170_2", "Oscilloscope", 11},   {"TQ170_2", "Fault record", 91},        {"TQ170_2", "Home page", 17},
      {"TQ170_2", "Start and stop", 1},  {"TQ170_2", "Flow elements", 1}};
  QString connected;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " / " + c.entry);
    // The name is empty at first, so the first row connects too. Pages stay open between the
    // entries of one device and are closed only before the switch to the other.
    if (connected != c.device) {
      CPageProc::Instance()->CloseAllPages();
      ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(c.device));
      ASSERT_EQ(Command(kCmdConnect), 1);
      connected = c.device;
    }
    // Cleared after the connect, so the check at the end of the round sees only the boxes that
    // opening this entry brought up.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CZelkFormView* page = OpenEntry(Frame(), c.entry);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageKind(), c.kind);
    EXPECT_FALSE(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) << "not empty";
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  }
  CPageProc::Instance()->CloseAllPages();
}

// The jog and gain pages are taller than the window: the page keeps their
// height and scrolls, and later size changes neither grow nor clip it.
TEST_F(ServoBenchTree, TheTuningPagesScrollToTheirLowerPart) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("QS7_1"));
  const struct {
    const char* entry;
    int extra;
  } cases[] = {{"Jog", CPage_7::kExtraHeight}, {"Gain adjustment", CPage_9::kExtraHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // The previous entry left the window at 1500 x 820; both start from the same size.
    Frame()->resize(1600, 900);
    CZelkFormView* page = OpenEntry(Frame(), c.entry);
    ASSERT_NE(page, nullptr);
    QAbstractScrollArea* area = page->ScrollArea();
    ASSERT_NE(area, nullptr);
    // The window keeps its size, shrinks, then grows again, so an extra height added anew on each
    // resize would show up as a page too tall.
    for (const QSize size : {QSize(1600, 900), QSize(1300, 760), QSize(1500, 820)}) {
      Frame()->resize(size);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      // This is the viewport's size as if no scroll bars were shown, so the expected page height
      // does not depend on whether a horizontal bar is visible.
      const QSize shown = area->maximumViewportSize();
      EXPECT_EQ(page->height(), shown.height() + c.extra) << size.width();
      // The range to scroll is the page height less the visible height, hence about the extra
      // height; the height of a horizontal bar is allowed as leeway.
      EXPECT_GE(area->verticalScrollBar()->maximum(), c.extra - area->horizontalScrollBar()->height());
      // The lowest part of the page is reached.
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      QApplication::processEvents();
      const QPoint bottom = page->mapTo(area->viewport(), QPoint(0, page->height() - 1));
      EXPECT_LT(bottom.y(), area->viewport()->height()) << "the page's last row is in view";
    }
    CPageProc::Instance()->CloseAllPages();
  }
}

// ---- Drive470 ---------------------------------------------------------------------------------

class Drive470Tree : public shelltest::Drive470Rack {};

TEST_F(Drive470Tree, EveryEntryOfTheDriveSystemOpensItsPage) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ470_1"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  const struct {
    const char* entry;
    int kind;
  } cases[] = {{"Module list", 122},
               {"PDO mapping", 130},
               {"Home page", 17},
               {"Mechanism analysis", 51},
               {"Debugging report", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    CZelkFormView* page = OpenEntry(Frame(), c.entry);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageKind(), c.kind);
    EXPECT_FALSE(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) << "not empty";
  }
  // Opened a second time, after the loop, because the page kind alone does not tell which device
  // the report belongs to.
  auto* report = dynamic_cast<CPage_2*>(OpenEntry(Frame(), "Debugging report"));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->ReportDevice(), "TQ470_1");
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// ---- Line470 ----------------------------------------------------------------------------------

// The line on COM1: the modules BM-IO16_2 and BM-IO16_3 of the rack BM-Rack_A
// at bus addresses 2 and 3, each recording with its oscilloscope.
class Line470Tree : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    GANG_TIMINGS gang;
    gang.upload.notReadyPollMs = 5;
    CPage_19::SetTimings(gang);
    // The order fixes the indexes used by the test: scopes[0] records for station 2, scopes[1] for
    // station 3.
    for (int s : {2, 3}) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(s));
      ASSERT_TRUE(station.LoadSampleModel());
      auto scope = std::make_unique<drivesim::CRecordingScope>(station, 0);
      ASSERT_TRUE(scope->LoadAppConfig(
          drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition)));
      scope->SetRows(120);
      scopes.push_back(std::move(scope));
    }
    // The stations are complete before the line starts, and the line runs before its path is
    // written to ports.ini. The workbench starts last, when COM1 already leads to the simulated
    // line.
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder->Path("config/ports.ini")));
    ASSERT_TRUE(Start({Sample("Line470")}));
    Frame()->resize(1600, 900);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  // The workbench ends first, while its drives still answer. The bus then loses its output before
  // the line stops, and the recorders go last.
  void TearDown() override {
    ShellTest::TearDown();
    CDeviceView::SetStartGuardMs(1000);
    bus.SetOutput({});
    line.Stop();
    scopes.clear();
    CPage_19::SetTimings(GANG_TIMINGS());
  }
  // Members are destroyed in reverse order: the recorders before the bus whose stations they were
  // built on, and the bus before the line it is attached to.
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CRecordingScope>> scopes;
};

TEST_F(Line470Tree, TheLinesOscilloscopeRecordsAModuleOfTheLine) {
  ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  // The line's own entry, with the line's single drive (no device of modules) selected.
  FunctionList* entry = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetFunctionsAtName("Line oscilloscope", entry), 1);
  ASSERT_TRUE(entry && !entry->empty());
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* page = dynamic_cast<CPage_19*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Scope(), nullptr);
  ASSERT_EQ(page->Scope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  const SCOPE_DEVICE& device = page->ScopeDevice();
  EXPECT_EQ(device.name, "Line 470");
  ASSERT_EQ(device.modules.size(), 2u);
  EXPECT_EQ(device.modules[0].name, "BM-IO16_2");
  EXPECT_EQ(device.modules[1].name, "BM-IO16_3");
  CScopeGangWnd* wnd = page->Scope()->Window();
  // Module 1 is BM-IO16_3 at bus address 3, whose recorder is scopes[1].
  wnd->SetCurSelModule(1);
  ASSERT_EQ(wnd->CurrentModule(), 1);
  CPropGrid* grid = wnd->Selection()->Grid();
  CPropItem* channels = grid->TopGroups()[1];
  // Parameter 12 goes to channel 1, the curve compared at the end; channels 2 to 4 all get the
  // entry with id 0.
  for (const tagChannelPar& p : wnd->List()) {
    if (p.id == 12) grid->Choose(grid->Find(channels, "1"), CGangSelDlg::EntryText(p));
    if (p.id == 0) {
      for (const char* k : {"2", "3", "4"}) grid->Choose(grid->Find(channels, k), CGangSelDlg::EntryText(p));
    }
  }
  // Set before the capture starts, so that the fault raised below is what triggers the recording.
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  wnd->StartCapture(CScopeGangWnd::MODE_CAPTURE);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  // The fault may come only once the recorder is armed; raised earlier, it could pass before the
  // recorder waits for it.
  ASSERT_TRUE(WaitFor([&] { return scopes[1]->Armed(); }, simclient::kWaitMs));
  scopes[1]->Fault(3);
  // No stop is sent here: the capture has to end by itself after the trigger.
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }, simclient::kWaitMs));
  const std::vector<WORD> words = scopes[1]->Words();
  ASSERT_EQ(wnd->Graph()->GetCurDataLen(), static_cast<int>(words.size()));
  // The curve holds one point per recorded word, unscaled. A float represents every 16-bit value
  // exactly, so equality is a fair test.
  for (std::size_t r = 0; r < words.size(); ++r) {
    ASSERT_EQ(wnd->Slots()[0].curve->GetData()[r], static_cast<float>(words[r])) << r;
  }
  EXPECT_EQ(scopes[0]->FrameRequests(), 0) << "the other module's recording is left alone";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

}  // namespace
