// The TQ170 oscilloscope against a simulated TQ210 inverter on the TQ170
// oscilloscope service: the stream of four channels shows the drive's frame
// words by value, saves and reopens as a wave file, and a silent drive ends
// the sampling with its message; the link checks refuse what the line
// cannot carry.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/tq170drive.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvtq170osc.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/famsample.h"
#include "scopebase/oscini.h"
#include "scopetq170/scopetq170wnd.h"
#include "simclient.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kPort = 73;
constexpr int kDevice = 7301;
constexpr const char* kTq210Definition = "device/Inv_ProductLine/TQ210/FuncCodeInf 1.0/FunCodeInf.xml";

// GoogleTest owns the environment passed here and tears it down after the last test, so nothing
// deletes it in this code.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// Joins the simulated line, the drive, the data service and the oscilloscope window for each test.
// It needs device mode: the simulator switch is process-wide and is not set back, so these tests
// cannot share a process with ones that enabled it.
class Tq170E2E : public ::testing::Test {
 protected:
  // Builds from the line upwards: model, drive, running line, connected service, function codes,
  // then the window that binds to them. The service timings are set before the service is created.
  void SetUp() override {
    ASSERT_TRUE(simclient::LoadModel(line, kTq210Definition, "Inv_ProductLine"));
    drive = std::make_unique<drivesim::CTq170Drive>(line);
    drive->SetFramePeriodUs(drivesim::kTq170FullRateFramePeriodUs);  // frames as fast as the line takes them
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    // Baud() is virtual and SetUp runs after construction, so a derived fixture's rate is already
    // the one used here.
    srv = simclient::ConnectedService(kDevice, PRTC_TQ170, simclient::SerialLine(kPort, line, Baud()),
                                      drivesim::kTq170DriveStation);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(set.InitFunCode(win::ProgramFolder() + kTq210Definition, "Inv_ProductLine", "", 1, 1, FCLimitAll), 1);
    device.dataSrv = srv;
    device.funCodes = &set;
    device.productLine = "Inv_ProductLine";
    device.series = "TQ210";
    device.model = "TQ210";
    device.dataFolder = folder.path() + "/";
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1000, 640);
    TQ170_TIMINGS t;
    t.sink.idleWaitMs = 2;
    t.sink.redrawMs = 20;
    api = std::make_unique<CScopeTQ170API>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1000, 640), &page, &device, "TQ210_3", t), 1);
    wnd = api->Window();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // Takes things down in the reverse direction. The window goes first because it holds a plain
  // pointer to the service; the drive goes before the line it was built on.
  void TearDown() override {
    api.reset();
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    drive.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }
  virtual int Baud() const { return 115200; }
  // Gives the first channels entries 1, 2, 3 and so on, and entry 0, the inactive one, to the
  // rest: Choose(2) leaves 1, 2, 0, 0.
  void Choose(int channels) {
    for (int ch = 0; ch < 4; ++ch) wnd->Channels()->Row(ch)->ChooseItem(ch < channels ? ch + 1 : 0);
  }
  // SendMessage returns after the window has handled the press, so a test can check the new state
  // on its next line.
  void Press(int id) { SendMessage(HWND(wnd), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0); }
  // Dereferences without a check, so the channel must have a variable chosen.
  const tagChannelPar& Var(int ch) { return *wnd->Channels()->Slots()[ch].var; }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CTq170Drive> drive;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  QTemporaryDir folder;
  SCOPE_DEVICE device;
  QWidget page;
  std::unique_ptr<CScopeTQ170API> api;
  CScopeTQ170Wnd* wnd = nullptr;
};

TEST_F(Tq170E2E, FourChannelsStreamTheDrivesWordsAndReadBackFromTheirFile) {
  Choose(4);
  wnd->Channels()->SetSampCoef(1);
  Press(CScopeTQ170Wnd::IDC_START);
  ASSERT_TRUE(wnd->IsRunning());
  // The drive was told the four variables' ids and the coefficient.
  constexpr int kSamples = 400;  // 50 frames of 8 samples per channel
  // The samples come in through other threads, so the test waits for a length and not for a fixed
  // time.
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= kSamples; }));
  const std::vector<std::array<BYTE, 4>> sent = drive->Commands(kTq170FnChannels);
  ASSERT_FALSE(sent.empty());
  // The last command is compared, since earlier ones may also have been sent; channel 1's id comes
  // first.
  EXPECT_EQ(sent.back(), (std::array<BYTE, 4>{1, 2, 3, 4}));
  // Channel k's sample j of frame f is word j x 4 + k of that frame.
  const float* first = wnd->Channels()->Slots()[3].curve->GetData();
  // The first frame drawn need not be frame 0. Channel 4's first sample is word 3 of its frame and
  // the words rise by 64 from frame to frame, so a value of 131 gives (131 - 3) / 64 = 2.
  const int f0 = (static_cast<int>(first[0]) - 3) / 64;
  for (int ch = 0; ch < 4; ++ch) {
    const float* data = wnd->Channels()->Slots()[ch].curve->GetData();
    for (int s = 0; s < kSamples; ++s) {
      // For s = 13 and ch = 2 this asks for frame f0 + 1, word 5 x 4 + 2 = 22.
      const WORD word = drivesim::Tq170FrameWord(f0 + s / 8, (s % 8) * 4 + ch);
      ASSERT_EQ(data[s], famsample::Value(word, Var(ch).signedFlag != 0, Var(ch).decimals)) << ch << " " << s;
    }
  }
  Press(CScopeTQ170Wnd::IDC_STOP);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_FALSE(wnd->Sink().Running());
  // Saved and opened again, the recording is the same.
  const int rows = wnd->Graph()->GetCurDataLen();
  // A copy, because opening the file later replaces the curve's own data.
  std::vector<float> before(wnd->Channels()->Slots()[2].curve->GetData(),
                            wnd->Channels()->Slots()[2].curve->GetData() + rows);
  const QString path = OutputPath("famscope-tq170-stream.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  // Clears channels 2 to 4, so that the file has to bring their variables back for the checks
  // below to hold.
  Choose(1);
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(path));
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), rows);
  EXPECT_EQ(Var(2).id, 3) << "the file's variables are chosen again";
  EXPECT_EQ(std::vector<float>(wnd->Channels()->Slots()[2].curve->GetData(),
                               wnd->Channels()->Slots()[2].curve->GetData() + rows),
            before);
}

TEST_F(Tq170E2E, ASilentDriveEndsTheSamplingWithItsMessageOnce) {
  Choose(2);
  wnd->Channels()->SetSampCoef(5);
  Press(CScopeTQ170Wnd::IDC_START);
  ASSERT_TRUE(wnd->IsRunning());
  // Two channels share a frame of 16 samples each, so more than 16 shows that the stream is
  // flowing beyond its first frame before it is paused.
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() > 16; }));
  drive->PauseStream(true);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  // Exactly one message: the window's running flag is already cleared when it is shown, so a
  // further notice adds none.
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.startsWith(
      QStringLiteral("The oscilloscope's data did not arrive in time")));
  EXPECT_FALSE(wnd->Sink().Running());
  Press(CScopeTQ170Wnd::IDC_STOP);  // nothing more to stop
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
}

// The time axis runs at the drive's time: the drive samples every
// coefficient x 2 ms and sends a frame of 64 / (2 c) samples a channel (c
// channels) when they are taken, and the graph counts the same interval per
// sample.
TEST_F(Tq170E2E, TheTimeAxisKeepsTheDrivesTime) {
  drive->SetFramePeriodUs(0);  // the drive's own pace
  struct Case {
    int channels;
    int coef;
  } const cases[] = {{1, 1}, {2, 3}, {3, 2}, {4, 5}};
  // Worked periods: 1 x 1 gives 32 samples of 2 ms, 64 ms; 2 x 3 gives 16 of 6 ms, 96 ms; 4 x 5
  // gives 8 of 10 ms, 80 ms. With three channels 64 / 6 rounds down to 10 samples, so 3 x 2 lasts
  // 40 ms.
  for (const Case& c : cases) {
    Choose(c.channels);
    wnd->Channels()->SetSampCoef(c.coef);
    Press(CScopeTQ170Wnd::IDC_START);
    ASSERT_TRUE(wnd->IsRunning()) << c.channels << " x " << c.coef;
    ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() > 0; }));
    const int samplesPerFrame = 64 / (2 * c.channels);
    const double sampleUs = c.coef * 2.0 * 1000.0;
    EXPECT_EQ(drive->StreamPeriodUs(), static_cast<int>(samplesPerFrame * sampleUs)) << c.channels << " x " << c.coef;
    // The graph's interval is in milliseconds, the drive's period in microseconds, hence the
    // factor 1000.
    EXPECT_DOUBLE_EQ(wnd->Graph()->GetSampInterVal() * 1000.0, sampleUs) << c.channels << " x " << c.coef;
    Press(CScopeTQ170Wnd::IDC_STOP);
    ASSERT_FALSE(wnd->IsRunning());
  }
}

TEST_F(Tq170E2E, ThePanelKeepsItsSettingsInTheDeviceFolder) {
  const QString file = oscini::FilePath(device.dataFolder);
  // Rows count from 0 and the file's sections from 1, so row 1 is read back below as CHANNEL_02.
  wnd->Channels()->Row(1)->ChooseItem(5);
  wnd->Channels()->SetSampCoef(7);
  wnd->Channels()->Slots()[0].curve->SetColor(0x112233);
  // A range only 0.05 wide. It is written as it stands and is replaced on reading, which is why
  // the new window reports a maximum of 1000.
  wnd->Channels()->Slots()[2].curve->SetViewRange(5.f, 4.95f);
  api.reset();  // the panel writes its settings as it goes
  EXPECT_EQ(GetPrivateProfileString("CHANNEL_02", "CHN_SEL", "", file), "5");
  // Colours are stored as decimal text: 0x112233 is written as 1122867.
  EXPECT_EQ(GetPrivateProfileString("CHANNEL_01", "COLOR", "", file), QString::number(0x112233));
  EXPECT_EQ(GetPrivateProfileString("PARAM_SET", "SAMP_COEF", "", file), "7");
  // A new window reads them back; a range too narrow falls back.
  api = std::make_unique<CScopeTQ170API>();
  ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1000, 640), &page, &device, "TQ210_3"), 1);
  wnd = api->Window();
  EXPECT_EQ(wnd->Channels()->Slots()[1].var->id, 5);
  EXPECT_EQ(wnd->Channels()->GetSampCoef(), 7);
  EXPECT_EQ(wnd->Channels()->Slots()[0].curve->GetColor(true), 0x112233u);
  EXPECT_EQ(wnd->Channels()->Slots()[2].curve->GetViewRange().max, 1000.f);
  EXPECT_EQ(wnd->Channels()->SpanCombo()->itemText(5), "14000") << "1000 samples of 7 x 2 ms";
}

// The same set-up on a 19200 baud line, where CheckSampling ties the smallest coefficient to the
// number of channels.
class Tq170Slow : public Tq170E2E {
 protected:
  int Baud() const override { return 19200; }
};

TEST_F(Tq170Slow, TheCoefficientMustSuitTheSlowLink) {
  struct Case {
    int channels;
    int coef;
    int text;  // 0: passes
    const char* suffix;
  };
  // The cases sit on both sides of each limit. Coefficients 0 and 101 give text 423 on any channel
  // count, because the range is checked before the baud rate.
  const Case cases[] = {{1, 1, 0, ""}, {2, 1, 425, ">=2 !"},       {3, 1, 425, ">=2 !"},
                        {3, 2, 0, ""}, {4, 2, 425, ">=3 !"},       {4, 1, 425, ">=3 !"},
                        {4, 3, 0, ""}, {1, 0, 423, "1---100 !  "}, {2, 101, 423, "1---100 !  "}};
  for (const Case& c : cases) {
    // Clears the messages of the case before, so that the comparison below sees this case's text
    // alone.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    Choose(c.channels);
    wnd->Channels()->SetSampCoef(c.coef);
    // Called directly, so no stream starts and the cases cannot affect each other through a
    // running drive.
    EXPECT_EQ(wnd->CheckSampling(), c.text == 0 ? 1 : 0) << c.channels << " x " << c.coef;
    if (c.text == 0) {
      EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
      continue;
    }
    ASSERT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{c.text});
    EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(c.suffix)) << c.channels << " x " << c.coef;
  }
}

}  // namespace
