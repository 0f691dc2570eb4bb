// The servo oscilloscope against the simulated servo drive on a pty: a
// triggered capture of four channels shows the drive's known signal, saves
// and opens again with the same samples, and a link dropped in the middle of
// a stream ends the sampling with its message and every thread joined.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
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
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/ctrlid.h"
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
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }

  // The oscilloscope of the device on the page, with four 16-bit variables
  // on CH1..CH4.
  void OpenWindow() {
    SamplerTimings timings;
    timings.idleWaitMs = 2;
    timings.redrawMs = 20;
    api = std::make_unique<CScopeAxisAPI>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1000, 640), &page, &device, "QS7_1", timings), 1);
    wnd = api->Window();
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
  // The box speaks the workbench's language (English here), not the drive maker's.
  ASSERT_EQ(CSingleton<ISysLanServices>::Instance()->GetCurLanguageInfo()->folder, "eng");
  EXPECT_EQ(shown[0].text, LanText(41000));
  EXPECT_TRUE(shown[0].text.startsWith("The oscilloscope")) << shown[0].text.toStdString();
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

// ---- the first hour: a drive that moves -------------------------------------------------------

// The lines of a saved waveform file, split at their commas.
std::vector<QStringList> FileLines(const QString& path) {
  QFile f(path);
  std::vector<QStringList> lines;
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
  while (!f.atEnd()) lines.push_back(QString::fromLocal8Bit(f.readLine()).trimmed().split(','));
  return lines;
}

// The row of a saved file whose first field is `label`.
QStringList FileRow(const std::vector<QStringList>& lines, const QString& label) {
  for (const QStringList& l : lines) {
    if (!l.isEmpty() && l[0] == label) return l;
  }
  return {};
}

// A first opening (no settings file) offers the least coefficient the link
// carries a stream of the first layout with: H32-09 reads 8000 Hz, the line
// runs at 115200 baud, so 10; the first Continuous then starts without a
// word. A coefficient the engineer kept stays what it was.
TEST_F(ScopeE2E, AFirstOpeningOffersACoefficientTheLinkCarries) {
  EXPECT_EQ(wnd->Channels()->GetSampCoef(), 10);
  EXPECT_TRUE(wnd->CheckSampleInterval(false));
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
  float ms = 0;
  ASSERT_TRUE(wnd->Channels()->GetSampInterval(&ms));
  EXPECT_FLOAT_EQ(ms, 1.25f);

  api.reset();  // saves the settings: the offered 10 is kept from now on
  const QString ini = folder.path() + "/OscConfig.ini";
  EXPECT_EQ(GetPrivateProfileString("PARAM_SET", "SAMP_COEF", QString(), ini), "10");
  ASSERT_TRUE(WritePrivateProfileString("PARAM_SET", "SAMP_COEF", "25", ini));
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_EQ(wnd->Channels()->GetSampCoef(), 25);
}

// The simulated servo's axis streams four channels: the graph's time axis
// and the saved file's sample interval are the drive's sample period
// (coefficient / H32-09 = 1.25 ms), every sample is the drive's, samples come
// no faster than that period, and the curves stay in sight while the
// stream runs: the motor runs at 2000 rpm, outside the default +-1000
// range, and 0.2 s into the stream its reference steps down to 500 rpm.
TEST_F(ScopeE2E, AStreamRunsOnTheDrivesSamplePeriodAndIsDrawnWhileItRuns) {
  ASSERT_TRUE(servo->SetSignals("axis"));
  // The drive's clock stands at 8.8 s: the stream starts there, and its
  // sample n is the axis at 8.8 s + n * 1.25 ms.
  servo->SetAxisClock([] { return 8.8; });
  ASSERT_EQ(wnd->Channels()->GetSampCoef(), 10);
  CWaveViewAPI* g = wnd->Graph();
  // A time window of 600 samples (750 ms).
  QComboBox* window = nullptr;
  for (QComboBox* combo : wnd->findChildren<QComboBox*>()) {
    if (GetDlgCtrlID(combo) == 20001) window = combo;
  }
  ASSERT_NE(window, nullptr);
  const int shortWindow = window->findText("750.000");
  ASSERT_GE(shortWindow, 0);
  window->setCurrentIndex(shortWindow);
  emit window->activated(shortWindow);
  QElapsedTimer wall;
  wall.start();
  wnd->StartSampling(false);
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
  EXPECT_FLOAT_EQ(g->GetSampInterVal(), 1.25f);
  EXPECT_FLOAT_EQ(wnd->Channels()->BasePeriod(), 125.0f) << "the base period shown: 1 / 8000 Hz";

  // Drawn while it runs: each variable's shown samples lie in its range.
  const auto inSight = [&] {
    for (int ch = 0; ch < 4; ++ch) {
      float max = 0, min = 0;
      if (!g->GetViewExtremes(ch, max, min)) return false;
      const CURVE_RANGE r = wnd->Channels()->Entry(ch).curve->GetViewRange();
      if (max > r.max || min < r.min) return false;
    }
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Sampler().FramesDrawn() >= 40 && inSight(); }, kWaitMs));
  const int n = g->GetCurDataLen();
  const qint64 elapsedMs = wall.elapsed();
  EXPECT_LE(n * 1.25, static_cast<double>(elapsedMs) + 20.0) << n << " samples in " << elapsedMs << " ms";
  // CH1's colour (0x0000FF) in the middle of the graph, where no scale or legend is,
  // once the samples taken reach across it (a slow machine draws fewer at first).
  const auto redInMiddle = [&] {
    g->UpdateWnd();
    QApplication::processEvents();
    int red = 0;
    const QImage graph = g->GetWaveWnd()->grab().toImage();
    for (int y = graph.height() / 6; y < graph.height() * 5 / 6; ++y) {
      for (int x = graph.width() / 5; x < graph.width() * 4 / 5; ++x) {
        const QColor c = graph.pixelColor(x, y);
        red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
      }
    }
    return red;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return redInMiddle() > 100; }, kWaitMs)) << "the motor speed's curve is drawn";
  const QImage shot = page.grab().toImage();
  EXPECT_TRUE(shot.save(OutputPath("firsthour-scope-continuous.png")));

  wnd->StopSampling(true);
  ASSERT_FALSE(wnd->IsRunning());
  const int rows = g->GetCurDataLen();
  ASSERT_GE(rows, 320);
  const float* time = g->GetTimeData();
  for (int j : {0, 1, 17, rows - 1}) EXPECT_FLOAT_EQ(time[j], j * 1.25f) << j;
  for (int ch = 0; ch < 4; ++ch) {
    const float* data = wnd->Channels()->Entry(ch).curve->GetData();
    for (int j = 0; j < rows; j += 7) {
      ASSERT_NEAR(data[j], Expected(servo->StreamSample(j / 16, ch, j % 16), Variable(ch)), 0.0006)
          << "channel " << ch + 1 << " sample " << j;
    }
  }
  EXPECT_NEAR(wnd->Channels()->Entry(0).curve->GetData()[0], 2000, 1) << "the motor runs at 2000 rpm";
  // The profile steps on every 3 s (at 12 s to -1000 rpm): a loaded machine
  // can let the stream run past it before the stop.
  const int beforeNextStep = std::min(rows, static_cast<int>((12.0 - 8.8) / 0.00125)) - 1;
  EXPECT_NEAR(wnd->Channels()->Entry(0).curve->GetData()[beforeNextStep], 500, 1) << "and follows the step to 500 rpm";

  // The saved file: its device lines, sampling coefficient, base period and
  // the sample interval of the graph's time axis.
  const QString file = OutputPath("firsthour-scope-continuous.csv");
  QFile::remove(file);
  ASSERT_TRUE(wnd->Tools()->SaveWaveFile(file));
  const std::vector<QStringList> lines = FileLines(file);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[1], QStringList({LanText(749), ""})) << "a heading line, as the file's format has it";
  EXPECT_EQ(lines[2], QStringList({LanText(750), "Elehydraulic_ProductLine", ""}));
  EXPECT_EQ(lines[3], QStringList({LanText(751), "QS7", ""}));
  EXPECT_EQ(lines[4], QStringList({LanText(752), "QS7", ""}));
  EXPECT_EQ(FileRow(lines, LanText(759)).value(1), "10");
  EXPECT_EQ(FileRow(lines, LanText(760)).value(1), "125.000");
  EXPECT_EQ(FileRow(lines, LanText(761)).value(1), "1.250");
}

}  // namespace
