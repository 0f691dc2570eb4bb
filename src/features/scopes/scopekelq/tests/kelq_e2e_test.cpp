// ScopeKelq in a test host against the simulated rack: four BM-IO16
// modules on one module bus, each with its recording oscilloscope. A capture
// with the third module chosen writes, arms and uploads only that module;
// the selector stays locked while it runs; no module chosen refuses the
// capture with its message.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "busrackfixture.h"
#include "scopebase/famsample.h"
#include "scopekelq/scopekelqapi.h"
#include "simclient.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kPort = 72;
constexpr int kDevice = 7201;
constexpr int kModules = 4;
constexpr int kChosen = 2;  // the third module, station 3

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

class KelqE2E : public BusRackTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartDevice(RACK_OPTIONS::Record(kPort, kDevice, kModules, 400), "VivuZazudu_DEZir",
                                        "BM-Rack", "BM-Rack", "BM-IO16_%1", {1000, 640}));
    TQ210_TIMINGS t;
    t.upload.notReadyPollMs = 5;
    ASSERT_NO_FATAL_FAILURE(OpenScope(api, device, "BM-Rack_A", t));
    wnd = api->Window();
  }
  void TearDown() override {
    api.reset();
    StopRack();
  }
  CKelqChnDlg* Panel() { return static_cast<CKelqChnDlg*>(wnd->Channels()); }
  void Press(int id) { SendMessage(HWND(wnd), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0); }

  std::unique_ptr<CScopeKelqAPI> api;
  CScopeKelqWnd* wnd = nullptr;
};

TEST_F(KelqE2E, ACaptureGoesToTheChosenModuleOnly) {
  // The panel: the modules in order, the first chosen; trigger sampling only.
  QComboBox* modules = Panel()->ModuleCombo();
  ASSERT_EQ(modules->count(), kModules);
  EXPECT_EQ(modules->itemText(2), "BM-IO16_3");
  EXPECT_EQ(modules->currentIndex(), 0);
  EXPECT_EQ(wnd->Button(CScopeTQ210Wnd::IDC_CONTINUOUS), nullptr);
  // Every channel shows the list's second entry; the empty variable is id 0.
  int active[5] = {};
  EXPECT_EQ(wnd->Channels()->GetActiveChannels(active), 4);
  EXPECT_EQ(wnd->Channels()->Slots()[0].var->id, 11);

  modules->setCurrentIndex(kChosen);
  wnd->Channels()->SelectChannelVar(0, 11);
  wnd->Channels()->SelectChannelVar(1, 14);
  wnd->Channels()->SelectChannelVar(2, 0);
  wnd->Channels()->SelectChannelVar(3, 0);
  EXPECT_EQ(wnd->Channels()->GetActiveChannels(active), 2);
  wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER, 2);
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  Press(CScopeTQ210Wnd::IDC_TRIG_CAPTURE);
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_FALSE(modules->isEnabled()) << "the capture keeps its module";
  ASSERT_TRUE(simclient::WaitFor([&] { return scopes[kChosen]->Armed(); }));
  scopes[kChosen]->Fault(5);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_TRUE(modules->isEnabled());

  EXPECT_EQ(scopes[kChosen]->Channels(), (std::vector<int>{11, 14}));
  for (int i = 0; i < kModules; ++i) {
    if (i == kChosen) continue;
    EXPECT_FALSE(scopes[static_cast<std::size_t>(i)]->Triggered()) << "module " << i;
    EXPECT_EQ(scopes[static_cast<std::size_t>(i)]->FrameRequests(), 0) << "module " << i;
  }
  EXPECT_GT(scopes[kChosen]->FrameRequests(), 1);
  // Decoded as module 3 recorded it, and its fault code read back from it.
  const std::vector<WORD> words = scopes[kChosen]->Words();
  ASSERT_EQ(wnd->Graph()->GetCurDataLen(), 400);
  const tagChnCurve& ch2 = wnd->Channels()->Slots()[1];
  for (int r = 0; r < 400; ++r) {
    ASSERT_EQ(wnd->Channels()->Slots()[0].curve->GetData()[r],
              famsample::Value(words[static_cast<std::size_t>(2 * r)], false, 0));
    ASSERT_EQ(ch2.curve->GetData()[r], famsample::Value(words[static_cast<std::size_t>(2 * r + 1)], true, 1));
  }
  EXPECT_EQ(ch2.curve->GetDecimals(), 1) << "the Kelq build names its curves with their decimals";
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  page.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("famscope-kelq-panel.png"));
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::FAULT_CODE], 5);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
}

TEST_F(KelqE2E, NoModuleChosenRefusesTheCapture) {
  Panel()->ModuleCombo()->setCurrentIndex(-1);
  wnd->Channels()->SelectChannelVar(0, 11);
  Press(CScopeTQ210Wnd::IDC_TRIG_CAPTURE);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{CScopeKelqWnd::kTextNoModule});
  for (const auto& scope : scopes) EXPECT_FALSE(scope->Armed());
}

}  // namespace
