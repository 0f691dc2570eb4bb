// The servo oscilloscope against the simulated servo drive on a pty: a
// triggered capture of four channels shows the drive's known signal, saves
// and opens again with the same samples, and a link dropped in the middle of
// a stream ends the sampling with its message and every thread joined.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/paramdlg.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "simclient.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kPort = 61;
constexpr int kDevice = 6301;
constexpr int kStation = 1;
constexpr int kBaud = 115200;
constexpr int kWaitMs = 8000;
constexpr int kBlockSamples = 1024;  // layout 0
// Combo items of the channels: CH1 and CH2 index a shows variable a + 2,
// CH3 and CH4 index a shows variable a.
constexpr int kComboIndex[4] = {1, 2, 5, 6};
constexpr int kVariable[4] = {3, 4, 5, 6};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

DataSrvTimings ShortTimings() {
  DataSrvTimings t = simclient::TestTimings();
  t.streamIdleLimitMs = 500;  // the dropped link is noticed soon
  return t;
}

QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// A value as the drive's variable shows it: 16 bits, signed or not, decimals.
float Expected(std::int32_t raw, const tagChannelPar& v) {
  const double n = v.signedFlag ? static_cast<std::int16_t>(raw & 0xFFFF) : (raw & 0xFFFF);
  double scale = 1;
  for (int i = 0; i < v.decimals && i < 3; ++i) scale *= 10;
  return static_cast<float>(n / scale);
}

class ScopeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    CDevExterBusFrame::Instance()->SetSrvTimings(ShortTimings());
    ASSERT_TRUE(line.Start());
    srv = simclient::ConnectedService(kDevice, PRTC_SERVO, simclient::SerialLine(kPort, line, kBaud), kStation);
    ASSERT_NE(srv, nullptr);

    ASSERT_EQ(set.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, "Servo", "", 1, 1, FCLimitAll), 1);
    device.dataSrv = srv;
    device.funCodes = &set;
    device.productLine = "Elehydraulic_ProductLine";
    device.series = "QS7";
    device.model = "QS7";
    device.dataFolder = folder.path() + "/";
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);

    page.resize(1000, 640);
    SamplerTimings timings;
    timings.idleWaitMs = 2;
    timings.redrawMs = 20;
    api = std::make_unique<CScopeAxisAPI>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1000, 640), &page, &device, "QS7_1", timings), 1);
    wnd = api->Window();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Four 16-bit variables on CH1..CH4.
    for (int ch = 0; ch < 4; ++ch) {
      wnd->Channels()->ChannelCombo(ch)->setCurrentIndex(kComboIndex[ch]);
      wnd->Channels()->OnChannelChanged(ch);
    }
  }

  void TearDown() override {
    api.reset();  // the window goes first: every thread joined, the observer detached
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    servo.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }

  const tagChannelPar& Variable(int ch) {
    return set.GetOscParInfoPtr()->channels[static_cast<std::size_t>(kVariable[ch])];
  }

  // Every sample of every channel is the drive's block sample, decoded.
  void ExpectDriveSignal(const char* what) {
    for (int ch = 0; ch < 4; ++ch) {
      const float* data = wnd->Channels()->Entry(ch).curve->GetData();
      ASSERT_NE(data, nullptr) << what;
      for (int j = 0; j < kBlockSamples; ++j) {
        const float want = Expected(drivesim::ServoBlockSample(0, ch, j, 2), Variable(ch));
        ASSERT_NEAR(data[j], want, 0.0006) << what << ": channel " << ch + 1 << " sample " << j;
      }
    }
  }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  QTemporaryDir folder;
  SCOPE_DEVICE device;
  QWidget page;
  std::unique_ptr<CScopeAxisAPI> api;
  CScopeAxisWnd* wnd = nullptr;
};

TEST_F(ScopeE2E, ATriggeredCaptureShowsTheDriveSignalAndReadsBackFromItsFile) {
  servo->SetRecordMs(50);
  wnd->StartSampling(true);  // returns when the capture's progress dialog has closed
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(wnd->RunState(), CScopeAxisWnd::RUN_IDLE);
  // The service's sampling thread ends right after it handed over the block.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !srv->GetOscRunnigState(); }, kWaitMs));
  EXPECT_EQ(wnd->LayoutCode(), 0);
  // The drive got the four variables' ids and the trigger block.
  EXPECT_EQ(servo->Register(drivesim::kServoModeRegister + 2), (3 << 8) | 4);
  EXPECT_EQ(servo->Register(drivesim::kServoModeRegister + 3), (5 << 8) | 6);
  ASSERT_EQ(wnd->Graph()->GetCurDataLen(), kBlockSamples);
  ExpectDriveSignal("captured");
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());

  // Cursors on, and the picture for the record.
  wnd->Tools()->RunCommand(CParamDlg::IDC_CURSOR);
  wnd->Graph()->UpdateWnd();
  QApplication::processEvents();
  EXPECT_TRUE(page.grab().save(OutputPath("scope-capture.png")));

  // The FFT of a dragged span, in its own (modal) window.
  wnd->Tools()->RunCommand(CParamDlg::IDC_FFT);
  bool fftShown = false;
  QTimer::singleShot(300, [&] {
    if (QWidget* fft = QApplication::activeModalWidget()) {
      fftShown = fft->grab().save(OutputPath("scope-fft.png"));
      fft->close();
    }
  });
  QWidget* graph = wnd->Graph()->GetWaveWnd();
  QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
  QTest::mouseMove(graph, QPoint(600, 160));
  QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, QPoint(600, 160));
  EXPECT_TRUE(fftShown);
  wnd->Tools()->RunCommand(CParamDlg::IDC_FFT);

  // Saved, cleared, opened: the same samples.
  const QString file = OutputPath("scope-capture.csv");
  QFile::remove(file);
  ASSERT_TRUE(wnd->Tools()->SaveWaveFile(file));
  int rows = 0;
  EXPECT_EQ(ReadWaveRowCount(file, rows), 1);
  EXPECT_EQ(rows, kBlockSamples);
  wnd->Graph()->ClearAllData();
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), 0);
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(file));
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), kBlockSamples);
  ExpectDriveSignal("reopened");
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.back().text.contains(QString(" = %1").arg(kBlockSamples)));
}

TEST_F(ScopeE2E, ALinkDropWhileStreamingEndsTheSamplingWithItsMessage) {
  wnd->Channels()->SetSampCoef(20);
  wnd->StartSampling(false);
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_EQ(wnd->RunState(), CScopeAxisWnd::RUN_CONTINUOUS);
  EXPECT_EQ(wnd->LayoutCode(), 5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Sampler().FramesDrawn() >= 5; }, kWaitMs));
  EXPECT_GT(wnd->Graph()->GetCurDataLen(), 0);
  EXPECT_EQ(wnd->Sampler().RecordsDropped(), 0u);

  line.Stop();  // the line hangs up
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wnd->IsRunning(); }, kWaitMs));
  EXPECT_FALSE(wnd->Sampler().Running());
  EXPECT_FALSE(srv->GetOscRunnigState());
  EXPECT_EQ(wnd->RunState(), CScopeAxisWnd::RUN_IDLE);
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("示波器采样数据回应超时,示波器复位!"));
  // Every frame taken was drawn; the list's frames are all back in the pool.
  EXPECT_EQ(wnd->Sampler().FramesDrawn() + wnd->Sampler().Frames().DataCount(), wnd->Sampler().RecordsQueued());
}

TEST_F(ScopeE2E, AStreamStoppedByItsButtonJoinsItsThreads) {
  wnd->Channels()->SetSampCoef(20);
  PostMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeAxisWnd::IDC_CONTINUOUS, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Sampler().FramesDrawn() >= 3; }, kWaitMs));
  PostMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeAxisWnd::IDC_CONTINUOUS, 0);  // the same button stops
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wnd->IsRunning(); }, kWaitMs));
  EXPECT_FALSE(srv->GetOscRunnigState());
  EXPECT_FALSE(servo->Streaming());
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
}

TEST_F(ScopeE2E, ACoefficientTheLinkCannotCarryIsRefused) {
  // H32-09 = 16000 Hz on a 115200-baud line: layout 0 streams need 17.
  ASSERT_TRUE(line.Model().SetValue(0x3209, 16000));
  const std::pair<int, bool> cases[] = {{3, false}, {16, false}, {17, true}, {0, false}, {101, false}};
  for (const auto& [coef, starts] : cases) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    wnd->Channels()->SetSampCoef(coef);
    EXPECT_EQ(wnd->CheckSampleInterval(false), starts) << coef;
    const auto numbers = CMessageBoxService::Instance()->ShownTextNumbers();
    if (starts) {
      EXPECT_TRUE(numbers.empty()) << coef;
    } else {
      ASSERT_EQ(numbers.size(), 1u) << coef;
      EXPECT_EQ(numbers[0], coef >= 1 && coef <= 100 ? 425 : 423) << coef;
      if (numbers[0] == 425) {
        EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(">=17")) << coef;
      }
    }
  }
  wnd->Channels()->SetSampCoef(3);
  EXPECT_TRUE(wnd->CheckSampleInterval(true));  // a triggered capture skips the link's rate
}

TEST_F(ScopeE2E, TheToolStripKeepsItsModesApartAndSamplingLocksTheFileButtons) {
  CWaveViewAPI* g = wnd->Graph();
  CParamDlg* tools = wnd->Tools();
  tools->RunCommand(CParamDlg::IDC_MOVE);
  tools->RunCommand(CParamDlg::IDC_FFT);  // FFT on turns move off
  EXPECT_FALSE(g->IsMoveEnable());
  tools->RunCommand(CParamDlg::IDC_MOVE);  // move on turns FFT off
  EXPECT_FALSE(g->IsFFTEnable());
  tools->RunCommand(CParamDlg::IDC_ZOOM);
  EXPECT_TRUE(g->IsDragZoomEnable());
  EXPECT_FALSE(g->IsMoveEnable());
  EXPECT_FALSE(g->IsFFTEnable());
  EXPECT_TRUE(tools->ToolButton(CParamDlg::IDC_ZOOM)->PressedLook());
  EXPECT_FALSE(tools->ToolButton(CParamDlg::IDC_MOVE)->PressedLook());
  EXPECT_FALSE(tools->ToolButton(CParamDlg::IDC_FFT)->PressedLook());

  tools->RunCommand(CParamDlg::IDC_CURSOR);
  EXPECT_TRUE(g->IsShowCursor());
  tools->RunCommand(CParamDlg::IDC_TIP);  // tips hide the cursor
  EXPECT_TRUE(g->IsShowTip());
  EXPECT_FALSE(g->IsShowCursor());
  tools->RunCommand(CParamDlg::IDC_CURSOR);  // the cursor hides the tips
  EXPECT_FALSE(g->IsShowTip());
  EXPECT_FALSE(tools->ToolButton(CParamDlg::IDC_TIP)->PressedLook());

  tools->RunCommand(CParamDlg::IDC_MARK);
  tools->RunCommand(CParamDlg::IDC_POINT);
  wnd->Channels()->SetSampCoef(20);
  wnd->StartSampling(false);
  ASSERT_TRUE(wnd->IsRunning());
  for (int id : {CParamDlg::IDC_OPEN, CParamDlg::IDC_COMPARE, CParamDlg::IDC_POINT}) {
    EXPECT_FALSE(tools->ToolButton(id)->isEnabled()) << id;
  }
  EXPECT_FALSE(g->IsShowMark());
  EXPECT_FALSE(g->IsShowPoint());
  EXPECT_FALSE(tools->ToolButton(CParamDlg::IDC_MARK)->PressedLook());
  wnd->StopSampling(true);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_TRUE(tools->ToolButton(CParamDlg::IDC_OPEN)->isEnabled());
}

}  // namespace
