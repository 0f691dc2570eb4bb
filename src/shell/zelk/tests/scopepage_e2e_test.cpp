// The oscilloscope page of the servo against the simulated drive: the
// "Oscilloscope" entry opens the scope on the page with the device's
// service, parameter set, model texts and wave folder; the scope follows the
// page's size; a project change waits until the scope stopped and then
// takes the page with it; and the workbench closing while the scope streams
// stops the sampling and joins its threads before the page goes.
#include <QComboBox>
#include <QPointer>

#include "formview.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_wave.h"
#include "pagemanager.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

// Four 16-bit variables on CH1..CH4 (combo items of the channel panel).
constexpr int kComboIndex[4] = {1, 2, 5, 6};

class ScopePageTest : public Workbench {
 protected:
  void SetUp() override {
    SamplerTimings timings;
    timings.idleWaitMs = 2;
    timings.redrawMs = 20;
    CPage_1::SetSamplerTimings(timings);
    Workbench::SetUp();
  }
  void TearDown() override {
    Workbench::TearDown();
    CPage_1::SetSamplerTimings(SamplerTimings());
  }

  // Connects, opens the servo's oscilloscope entry and answers its page.
  CPage_1* OpenScope() {
    if (Command(kCmdConnect) != 1) return nullptr;
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName("Oscilloscope", entry) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    return dynamic_cast<CPage_1*>(Frame()->PageArea()->ActiveFrame()->View());
  }

  // Starts a stream of four channels and waits for frames drawn.
  static bool StartStream(CScopeAxisWnd* wnd) {
    for (int ch = 0; ch < 4; ++ch) {
      wnd->Channels()->ChannelCombo(ch)->setCurrentIndex(kComboIndex[ch]);
      wnd->Channels()->OnChannelChanged(ch);
    }
    wnd->Channels()->SetSampCoef(20);
    wnd->StartSampling(false);
    return wnd->IsRunning() && WaitFor([wnd] { return wnd->Sampler().FramesDrawn() >= 3; });
  }
};

TEST_F(ScopePageTest, TheOscilloscopeEntryShowsTheScopeOfTheServo) {
  CPage_1* page = OpenScope();
  ASSERT_NE(page, nullptr) << "page kind 11 opens the oscilloscope page";
  ASSERT_NE(page->Scope(), nullptr);
  ASSERT_EQ(page->Scope()->IsCreate(), 1);
  CScopeAxisWnd* wnd = page->Scope()->Window();
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(GetScopeAxisWnd(), wnd);
  EXPECT_EQ(wnd->parentWidget(), page);
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_FALSE(page->HeaderBand()) << "the scope fills the page";
  EXPECT_EQ(wnd->geometry(), page->PageRect());
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());

  // What the page handed the scope: the device's own binding.
  IGetDeviceInfo* info = CProjProc::Instance()->m_pGetDevice;
  const SCOPE_DEVICE& d = page->ScopeDevice();
  EXPECT_EQ(d.name, "QS7_1");
  EXPECT_EQ(d.dataSrv, info->GetDataSrv("QS7_1"));
  EXPECT_EQ(d.funCodes, info->GetFunCodeInterface("QS7_1", -1));
  EXPECT_EQ(d.productLine, "Elehydraulic_ProductLine");
  EXPECT_EQ(d.series, "QS7");
  EXPECT_FALSE(d.model.isEmpty());
  EXPECT_EQ(d.dataFolder, info->GetDataFolderPath(1, "QS7_1"));
  EXPECT_TRUE(d.dataFolder.contains("WaveData")) << d.dataFolder.toStdString();
  EXPECT_EQ(wnd->WaveFolder(), d.dataFolder);

  // The scope follows the page's size.
  Frame()->resize(1300, 820);
  ASSERT_TRUE(WaitFor([&] { return wnd->geometry() == page->PageRect(); }));
}

TEST_F(ScopePageTest, TheProjectClosesOnlyOnceTheScopeStoppedAndTakesThePageWithIt) {
  CPage_1* page = OpenScope();
  ASSERT_NE(page, nullptr);
  const QPointer<CZelkFormView> view = page;
  const QPointer<CScopeAxisWnd> wnd = page->Scope()->Window();
  ASSERT_TRUE(StartStream(wnd)) << "the drive streams to the page's scope";
  EXPECT_TRUE(servo.Streaming());

  // While the scope samples, another project is refused with its message
  // and the stream goes on.
  EXPECT_EQ(Command(kCmdOpenProject), 0);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{789});
  EXPECT_FALSE(view.isNull());
  EXPECT_TRUE(wnd->IsRunning());
  const unsigned drawn = wnd->Sampler().FramesDrawn();
  EXPECT_TRUE(WaitFor([&] { return wnd->Sampler().FramesDrawn() > drawn; }));

  // Stopped by its button, the project closes the page and its scope; the
  // dialog is cancelled, so the project comes back with its home page.
  PostMessage(HWND(wnd.data()), WM_ZELK_NOTIFY, CScopeAxisWnd::IDC_CONTINUOUS, 0);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }));
  CMessageBoxService::Instance()->PushAnswer(IDOK);
  EXPECT_EQ(Command(kCmdOpenProject), 1);
  EXPECT_TRUE(!view || view->IsDestroyed());
  EXPECT_TRUE(wnd.isNull()) << "the scope window went with its page";
  EXPECT_EQ(GetScopeAxisWnd(), nullptr);
  EXPECT_FALSE(servo.Streaming());
  EXPECT_EQ(CPageManager::Instance()->CountOpenPages(), 1) << "the home page of the project shown again";
}

TEST_F(ScopePageTest, ClosingTheWorkbenchWhileTheScopeStreamsEndsCleanly) {
  CPage_1* page = OpenScope();
  ASSERT_NE(page, nullptr);
  const QPointer<CScopeAxisWnd> wnd = page->Scope()->Window();
  ASSERT_TRUE(StartStream(wnd));
  Frame()->close();
  EXPECT_TRUE(wnd.isNull());
  EXPECT_EQ(GetScopeAxisWnd(), nullptr);
  Stop();
  EXPECT_EQ(GetScopeAxisWnd(), nullptr);
}

}  // namespace
