// The TQ210 oscilloscope against the simulated TQ210Plus inverter (a single
// drive on the bus protocol) on a pty: a continuous stream of four channels
// shows the drive's signals by value; a fault-triggered capture is written
// into the drive, uploaded with progress and decoded exactly as recorded,
// with the trigger 101 rows before the end; "read data" takes the drive's
// own settings first; a capture saves and reopens equal; and an upload that
// loses the drive, fails its checks or finds nothing ends cleanly.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/famsample.h"
#include "scopebase/progressdlg.h"
#include "scopebase/scopesupport.h"
#include "scopebase/tq210chndlg.h"
#include "scopebase/tq210paramdlg.h"
#include "scopetq210/scopetq210api.h"
#include "simclient.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kPort = 71;
constexpr int kDevice = 7101;
constexpr int kBaud = 115200;
// List entries 1..4 of the TQ210Plus: variables 11 .. 14.
constexpr int kVariables[4] = {11, 12, 13, 14};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

// The boxes shown so far, for a failure's message.
std::string Boxes() {
  std::string all;
  for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) all += b.text.toStdString() + " | ";
  return all;
}

QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

class Tq210E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    drivesim::CBusStation& station = bus.AddStation(drivesim::kTq210PlusStation);
    QString error;
    ASSERT_TRUE(drivesim::LoadRecordingDrive(station, win::ProgramFolder() + drivesim::kTq210PlusDefinition, &error))
        << error.toStdString();
    scope = std::make_unique<drivesim::CRecordingScope>(station);
    ASSERT_TRUE(scope->LoadAppConfig(
        drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kTq210PlusDefinition)));
    ASSERT_TRUE(scope->LoadFaultRegister(win::ProgramFolder() + drivesim::kTq210PlusDefinition));
    scope->SetRecordDelayMs(30);
    bus.SetFramePeriodMs(5);
    bus.AttachTo(line);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = simclient::ConnectedService(kDevice, PRTC_UNIBUS_SINGLE, simclient::SerialLine(kPort, line, kBaud),
                                      drivesim::kTq210PlusStation);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(
        set.InitFunCode(win::ProgramFolder() + drivesim::kTq210PlusDefinition, "Inv_ProductLine", "", 1, 1, FCLimitAll),
        1);
    device.dataSrv = srv;
    device.funCodes = &set;
    device.productLine = "Inv_ProductLine";
    device.series = "TQ210Plus";
    device.model = "TQ210Plus";
    device.dataFolder = folder.path() + "/";
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);

    page.resize(1000, 640);
    TQ210_TIMINGS t;
    t.sink.idleWaitMs = 2;
    t.sink.redrawMs = 20;
    t.upload.notReadyPollMs = 5;
    api = std::make_unique<CScopeTQ210API>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1000, 640), &page, &device, "TQ210Plus_2", t), 1);
    wnd = api->Window();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, kVariables[ch]);
  }

  void TearDown() override {
    api.reset();  // every thread joined, the observer detached
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    bus.SetOutput({});
    line.Stop();
    scope.reset();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }

  const tagChannelPar& Var(int ch) { return *wnd->Channels()->Slots()[ch].var; }
  float Value(WORD word, int ch) { return famsample::Value(word, Var(ch).signedFlag != 0, Var(ch).decimals); }
  CCurveBase* Curve(int ch) { return wnd->Channels()->Slots()[ch].curve; }
  void Press(int id) { SendMessage(HWND(wnd), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0); }
  bool WaitIdle() {
    return simclient::WaitFor([&] { return !wnd->IsRunning(); });
  }
  // A command starts only on a drive the link has online: on a loaded
  // machine the link may still be taking it back after a slow answer.
  ::testing::AssertionResult WaitOnline() {
    if (simclient::WaitFor([&] { return srv->GetConnectState() != 0; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the drive never came online";
  }
  // Presses a command's button once the drive is online and waits until the
  // command has started (in run state `state`) and ended, so what follows
  // judges its outcome, never the panel before it ran.
  ::testing::AssertionResult RunCommand(int id, int state) {
    if (::testing::AssertionResult online = WaitOnline(); !online) return online;
    Press(id);
    if (!wnd->IsRunning() || wnd->RunState() != state)
      return ::testing::AssertionFailure()
             << "the command did not start (run state " << wnd->RunState() << "); boxes: " << Boxes();
    if (!WaitIdle()) return ::testing::AssertionFailure() << "the command did not end";
    if (wnd->Upload().BrokenOffResult() != 0)
      return ::testing::AssertionFailure() << "the upload broke off at frame " << wnd->Upload().BrokenOffFrame()
                                           << " with " << wnd->Upload().BrokenOffResult() << "; boxes: " << Boxes();
    return ::testing::AssertionSuccess();
  }
  // A capture armed on the drive's fault, fired with `code`, uploaded: it
  // started, the drive armed, and it ended.
  ::testing::AssertionResult FaultCapture(int code) {
    wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
    wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER, 3);
    if (::testing::AssertionResult online = WaitOnline(); !online) return online;
    Press(CScopeTQ210Wnd::IDC_TRIG_CAPTURE);
    if (!wnd->IsRunning() || wnd->RunState() != CScopeTQ210Wnd::RUN_CAPTURE)
      return ::testing::AssertionFailure() << "the capture did not start; boxes: " << Boxes();
    if (!simclient::WaitFor([&] { return scope->Armed(); }))
      return ::testing::AssertionFailure() << "the drive was never armed";
    scope->Fault(code);
    if (!WaitIdle()) return ::testing::AssertionFailure() << "the capture did not end";
    return ::testing::AssertionSuccess();
  }
  // Every recorded word is in its curve, decoded by its variable.
  void ExpectRecording(const char* what) {
    const std::vector<WORD> words = scope->Words();
    const int rows = static_cast<int>(words.size() / 4);
    ASSERT_EQ(rows, drivesim::CRecordingScope::kDefaultRows) << what;
    ASSERT_EQ(wnd->Graph()->GetCurDataLen(), rows)
        << what << ": " << Boxes() << " (upload broken off at frame " << wnd->Upload().BrokenOffFrame() << " with "
        << wnd->Upload().BrokenOffResult() << ")";
    for (int ch = 0; ch < 4; ++ch) {
      const float* data = Curve(ch)->GetData();
      ASSERT_NE(data, nullptr) << what;
      for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(data[r], Value(words[static_cast<std::size_t>(r * 4 + ch)], ch))
            << what << ": channel " << ch + 1 << " row " << r;
      }
    }
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::unique_ptr<drivesim::CRecordingScope> scope;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  QTemporaryDir folder;
  SCOPE_DEVICE device;
  QWidget page;
  std::unique_ptr<CScopeTQ210API> api;
  CScopeTQ210Wnd* wnd = nullptr;
};

TEST_F(Tq210E2E, AContinuousStreamShowsTheDrivesSignalsByValue) {
  wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_CONTINUOUS, 1);
  ASSERT_TRUE(WaitOnline());
  Press(CScopeTQ210Wnd::IDC_CONTINUOUS);
  ASSERT_TRUE(wnd->IsRunning()) << CMessageBoxService::Instance()->ShownTextNumbers().size();
  EXPECT_EQ(wnd->RunState(), CScopeTQ210Wnd::RUN_CONTINUOUS);
  constexpr int kSamples = 300;
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= kSamples; }));
  // What the drive was told: 2 ms, the four variables, 15 ms token, 2 x 15 ms cached.
  drivesim::CBusStation& station = *bus.Station(drivesim::kTq210PlusStation);
  std::vector<WORD> regs;
  station.Model().ReadRegisters(drivesim::kOscIntervalRegister, 1, regs);
  EXPECT_EQ(regs[0], 2);
  station.Model().ReadRegisters(drivesim::kOscChannelRegister, 6, regs);
  EXPECT_EQ(regs, (std::vector<WORD>{11, 12, 13, 14, 0, 0}));
  station.Model().ReadRegisters(drivesim::kOscBufferTimeRegister, 1, regs);
  EXPECT_EQ(regs[0], 30);
  for (int ch = 0; ch < 4; ++ch) {
    ASSERT_NE(Curve(ch), nullptr) << ch;
    ASSERT_NE(wnd->Channels()->Slots()[ch].var, nullptr) << ch;
    const float* data = Curve(ch)->GetData();
    ASSERT_NE(data, nullptr) << ch;
    for (int n = 0; n < kSamples; ++n) {
      ASSERT_EQ(data[n], Value(drivesim::OscVariableSample(kVariables[ch], n), ch)) << "channel " << ch + 1 << " " << n;
    }
  }
  EXPECT_EQ(wnd->Sink().RecordsDropped(), 0u);
  Press(CScopeTQ210Wnd::IDC_CONTINUOUS);  // stops
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(wnd->RunState(), CScopeTQ210Wnd::RUN_IDLE);
  EXPECT_FALSE(wnd->Sink().Running()) << "the sink's threads are joined";
}

TEST_F(Tq210E2E, AFaultCaptureUploadsWithProgressAndMarksTheTrigger) {
  CMessageRecorder recorder;
  ASSERT_TRUE(FaultCapture(42));
  // Written into the drive before it was armed.
  EXPECT_EQ(scope->Channels(), (std::vector<int>{11, 12, 13, 14}));
  ASSERT_NO_FATAL_FAILURE(ExpectRecording("capture"));
  EXPECT_EQ(wnd->TriggerIndex(), drivesim::CRecordingScope::kDefaultRows - 101);
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::FAULT_CODE], 42) << "the fault code is read back";
  // The monitor reads the same fault from the drive's fault code (a decimal
  // entry: "E %d").
  tagMonitorControl* monitor = set.GetMonitorParPtr();
  ASSERT_NE(monitor, nullptr);
  ASSERT_NE(monitor->fault.code, nullptr);
  ASSERT_EQ(srv->ReadFunCode(monitor->fault.code, 500, true), 0);
  QString faultText;
  EXPECT_EQ(set.GetErrorStatus(faultText), 1);
  EXPECT_EQ(faultText, QStringLiteral("E %1").arg(42));
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::CARRIER_HZ], 8000);
  EXPECT_FLOAT_EQ(wnd->Channels()->CarrierPeriodUs(), 125.0f);
  int shown = 0, progress = 0;
  LPARAM last = 0;
  for (const tagRecordedMsg& m : recorder.To(wnd)) {
    if (m.msg != WM_OSC_UPLOAD_PROGRESS) continue;
    if (m.wParam == 1) ++shown;
    if (m.wParam == 0) {
      ++progress;
      last = m.lParam;
    }
  }
  EXPECT_EQ(shown, 1);
  EXPECT_GT(progress, 10);
  EXPECT_EQ(last, 4000) << "every word reported";
  EXPECT_FALSE(wnd->Progress()->isVisible()) << "the progress closes at the end";
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
  EXPECT_FALSE(wnd->Upload().Running());

  // Saved and opened again, the capture is equal.
  const QString path = OutputPath("famscope-tq210-capture.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  wnd->Graph()->ClearAllData();
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(path));
  ASSERT_NO_FATAL_FAILURE(ExpectRecording("file"));
  EXPECT_EQ(wnd->TriggerIndex(), drivesim::CRecordingScope::kDefaultRows - 101);
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::FAULT_CODE], 42);
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().back().text.left(12), LanText(442).left(12));
}

TEST_F(Tq210E2E, ReadingTheRecordedDataTakesTheDrivesOwnSettings) {
  ASSERT_TRUE(FaultCapture(7));
  // The panel shows other channels and another multiple now.
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, 16 - ch);
  wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER, 9);
  wnd->Graph()->ClearAllData();
  ASSERT_TRUE(RunCommand(CScopeTQ210Wnd::IDC_READ_DATA, CScopeTQ210Wnd::RUN_READ));
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_EQ(Var(ch).id, kVariables[ch]) << "channel " << ch + 1 << "; boxes: " << Boxes();
  EXPECT_EQ(wnd->Channels()->GetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER), 3);
  ASSERT_NO_FATAL_FAILURE(ExpectRecording("read back"));
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::FAULT_CODE], 7);
}

TEST_F(Tq210E2E, UploadsThatFailEndCleanlyWithTheirMessages) {
  // A frame failing its check once is read again; the capture is whole.
  scope->SetFault("osc_checksum", 3, 1);
  ASSERT_TRUE(FaultCapture(1));
  ASSERT_NO_FATAL_FAILURE(ExpectRecording("one re-read"));
  EXPECT_EQ(scope->FrameRequests(3), 2);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());

  // A frame that keeps failing ends the upload as a failed frame.
  scope->SetFault("osc_checksum", 2, 100);
  ASSERT_TRUE(FaultCapture(1));
  ASSERT_FALSE(CMessageBoxService::Instance()->Shown().empty());
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().back().text.contains(
      QString::fromUtf8("The data frame's checksum is wrong.")));
  EXPECT_EQ(scope->FrameRequests(2), 1 + UPLOAD_TIMINGS().checksumRetries);

  // Nothing recorded.
  scope->SetFault("none");
  scope->SetFault("osc_nothing");
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_TRUE(FaultCapture(1));
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.startsWith(
      QString::fromUtf8("There is no triggered data to read.")));
  EXPECT_EQ(wnd->RunState(), CScopeTQ210Wnd::RUN_IDLE);
}

TEST_F(Tq210E2E, ALinkLostInTheUploadEndsItWithEveryThreadJoined) {
  scope->SetFault("osc_silence", 4);
  ASSERT_TRUE(FaultCapture(1));
  EXPECT_EQ(wnd->RunState(), CScopeTQ210Wnd::RUN_IDLE);
  EXPECT_FALSE(wnd->Upload().Running());
  EXPECT_LT(wnd->Graph()->GetCurDataLen(), 1) << "an incomplete upload is not decoded";
  // The line drops while the next capture waits for its trigger.
  scope->SetFault("none");
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  ASSERT_TRUE(WaitOnline());
  Press(CScopeTQ210Wnd::IDC_TRIG_CAPTURE);
  ASSERT_TRUE(wnd->IsRunning()) << Boxes();
  const std::uint64_t before = wnd->Upload().Requests();
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Upload().Requests() > before + 3; }));
  line.Stop();
  ASSERT_TRUE(WaitIdle()) << "the header poll ends once the drive is gone";
  api.reset();  // the window goes with every thread joined
}

}  // namespace
