// The oscilloscope and fault-recorder pages of the workbench on the sample
// project FamilyBench, against three simulated drives: the QS7 servo on COM1,
// a TQ210Plus inverter (the bus protocol, with its recording oscilloscope) on
// COM2 and a TQ210 inverter (the TQ170 oscilloscope service) on COM3. The
// "Oscilloscope" entry of each device opens the oscilloscope its model asks
// for; the servo's "Fault recorder" entry opens the black-box page.
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "devicetree.h"
#include "drivesim/recordingscope.h"
#include "drivesim/servodrive.h"
#include "drivesim/simbus.h"
#include "drivesim/tq170drive.h"
#include "faultrecorder/blackboxapi.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "page_blackbox.h"
#include "page_wave.h"
#include "pagemanager.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopebase/famsample.h"
#include "scopebase/famtrigdlg.h"
#include "scopebase/tq210chndlg.h"
#include "scopepagefixture.h"
#include "scopetq170/scopetq170wnd.h"
#include "scopetq210/scopetq210api.h"
#include "simclient.h"
#include "win/profile.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using namespace shell;
using shelltest::WaitFor;

// Each test runs the workbench against drives simulated in the same process. The fixture loads the
// drive models, starts the lines and writes their port paths to ports.ini before it opens the
// project, so that COM1 to COM3 lead to the simulators. A test then opens a page, works its window
// through messages, keys or clicks, and compares what the window shows with what the simulator
// holds. Captures, streams and status reads finish later, so their results are polled for with a
// time limit instead of being checked at once.
constexpr const char* kTq210Definition = "device/Inv_ProductLine/TQ210/FuncCodeInf 1.0/FunCodeInf.xml";

using shelltest::TestOutput;

// Member order matters: servo and tq210 are built on their lines, so each line is declared before
// its drive and destroyed after it. The recorder is a pointer because its bus station exists only
// once SetUp has added it.
class FamilyBench : public shelltest::ScopePageTest {
 protected:
  void SetUp() override {
    ScopePageTest::SetUp();
    BLACKBOX_TIMINGS box;
    // A short status period lets the black-box page pick up a fault code well within a test's
    // wait. The timings are static, so StopDrives has to put the defaults back for later tests.
    box.statusMs = 30;
    box.readTimeoutMs = 500;
    CPage_15::SetTimings(box);
    // The drives.
    ASSERT_TRUE(simclient::LoadModel(servoLine, drivesim::kServoDefinition, drivesim::kServoFamily));
    // The TQ210Plus is a station on a bus, not a drive directly on a line: the station is added
    // and loaded first, the recorder is built on it, and the bus is then attached to plusLine.
    drivesim::CBusStation& station = bus.AddStation(drivesim::kTq210PlusStation);
    ASSERT_TRUE(drivesim::LoadRecordingDrive(station, win::ProgramFolder() + drivesim::kTq210PlusDefinition));
    recording = std::make_unique<drivesim::CRecordingScope>(station);
    ASSERT_TRUE(recording->LoadAppConfig(
        drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kTq210PlusDefinition)));
    bus.SetFramePeriodMs(5);
    bus.AttachTo(plusLine);
    ASSERT_TRUE(simclient::LoadModel(tq210Line, kTq210Definition, "Inv_ProductLine"));
    // The lines are started before their port paths are read for ports.ini below.
    for (drivesim::CDriveSim* line : {&servoLine, &plusLine, &tq210Line}) ASSERT_TRUE(line->Start());
    const QString ports = folder->Path("config/ports.ini");
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", servoLine.PtyPath(), ports));
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM2", plusLine.PtyPath(), ports));
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM3", tq210Line.PtyPath(), ports));
    // Opening the project comes last, when models, lines and port entries are all in place. The
    // macro is needed because a fatal failure inside StartOn would otherwise only leave StartOn.
    ASSERT_NO_FATAL_FAILURE(StartOn("FamilyBench"));
  }
  // Takes the bus off its line before the lines stop, and drops the recorder only after they have
  // stopped, so that no late request finds it gone.
  void StopDrives() override {
    bus.SetOutput({});
    for (drivesim::CDriveSim* line : {&servoLine, &plusLine, &tq210Line}) line->Stop();
    recording.reset();
    CPage_15::SetTimings(BLACKBOX_TIMINGS());
  }
  // Delivers a button's command straight to the window. SendMessage returns only after the handler
  // has run, so a test may check IsRunning on the next line.
  static void Press(QWidget* wnd, int id) { SendMessage(HWND(wnd), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0); }

  drivesim::CDriveSim servoLine;
  drivesim::CServoDrive servo{servoLine};
  drivesim::CDriveSim plusLine;
  drivesim::CSimBus bus;
  std::unique_ptr<drivesim::CRecordingScope> recording;
  drivesim::CDriveSim tq210Line;
  drivesim::CTq170Drive tq210{tq210Line};
};

// Both names count: TQ210Plus gives TQ210 in the inverter line but None in Other_ProductLine. The
// model must match in full, since TQ210 gives TQ170 while TQ210Plus gives TQ210.
TEST(ScopeChoice, ThePageChoosesTheLibraryByProductLineAndModel) {
  using K = CPage_1::ScopeKind;
  const struct {
    const char* line;
    const char* model;
    K kind;
  } cases[] = {
      {"Inv_ProductLine", "TQ170L", K::TQ170},        {"Inv_ProductLine", "TQ210", K::TQ170},
      {"Inv_ProductLine", "TQ210Plus", K::TQ210},     {"Inv_ProductLine", "TQ170", K::TQ170},
      {"MotionControl_ProductLine", "250", K::TQ210}, {"MotionControl_ProductLine", "QS7", K::Axis},
      {"Elehydraulic_ProductLine", "QS7", K::Axis},   {"Elehydraulic_ProductLine", "250", K::TQ210},
      {"VivuZazudu_DEZir", "BM-Rack", K::Array},      {"Inv_ProductLine", "TQ470", K::Array},
      {"AutomobileEle_ProductLine", "WN", K::None},   {"Other_ProductLine", "TQ210Plus", K::None},
  };
  for (const auto& c : cases) EXPECT_EQ(CPage_1::ChooseScope(c.line, c.model), c.kind) << c.line << " " << c.model;
}

// The TQ210Plus tells its software version in F7-11 as its nameplate does
// (1.00): the monitor's state list shows the version the drive holds.
TEST_F(FamilyBench, TheMonitorShowsTheTq210PlussVersion) {
  qint64 raw = -1;
  ASSERT_TRUE(bus.Station(drivesim::kTq210PlusStation)->Model().GetValue(drivesim::kTq210PlusVersionRegister, raw));
  EXPECT_EQ(raw, 100) << "the drive's version code disagrees with its nameplate";
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ210Plus_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  CZelkListCtrl* states = Frame()->MonitorPane()->StatePanel()->List();
  // The register holds hundredths, so a raw 100 becomes 1.00 and the expected text is "u01.00".
  const QString expected = QString::asprintf("u0%.2f", static_cast<double>(raw) / 100.0);
  QString shown;
  EXPECT_TRUE(WaitFor([&] {
    // The poll timer is fired by hand on each pass, so the wait does not depend on its real
    // interval.
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    for (int r = 0; r < states->GetItemCount(); ++r)
      if (states->GetItemText(r, 1) == QLatin1String("TQ210Plus_2")) shown = states->GetItemText(r, 5);
    return shown == expected;
  })) << shown.toStdString();
}

TEST_F(FamilyBench, TheTq210PlusCapturesItsFaultRecording) {
  CPage_1* page = Open<CPage_1>("TQ210Plus_2", "Oscilloscope");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Chosen(), CPage_1::ScopeKind::TQ210);
  ASSERT_NE(page->TQ210Scope(), nullptr);
  ASSERT_EQ(page->TQ210Scope()->IsCreate(), 1);
  CScopeTQ210Wnd* wnd = page->TQ210Scope()->Window();
  EXPECT_EQ(wnd->geometry(), page->PageRect());
  EXPECT_EQ(page->Scope(), nullptr) << "no servo oscilloscope on an inverter's page";
  EXPECT_EQ(wnd->WaveFolder(), page->ScopeDevice().dataFolder);
  EXPECT_TRUE(Boxes().empty());

  // Channels 0 to 3 take variables 11 to 14.
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, 11 + ch);
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  Press(wnd, CScopeTQ210Wnd::IDC_TRIG_CAPTURE);
  ASSERT_TRUE(wnd->IsRunning());
  // The fault may be raised only once the drive is armed; the window already counts as running
  // before that.
  ASSERT_TRUE(simclient::WaitFor([&] { return recording->Armed(); }));
  recording->Fault(0x2a1);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }, simclient::kWaitMs));
  const std::vector<WORD> words = recording->Words();
  // The recorder's words are interleaved, one per channel, so four words make one sample of the
  // curves.
  ASSERT_EQ(wnd->Graph()->GetCurDataLen(), static_cast<int>(words.size() / 4));
  for (int ch = 0; ch < 4; ++ch) {
    const tagChnCurve& c = wnd->Channels()->Slots()[ch];
    for (std::size_t r = 0; r < words.size() / 4; ++r) {
      // Sample 2 of channel 1, for example, is word 2 * 4 + 1 = 9, scaled by the sign and decimals
      // of that channel's variable. The assert ends the test at the first mismatch instead of
      // reporting every sample.
      ASSERT_EQ(c.curve->GetData()[r], famsample::Value(words[r * 4 + ch], c.var->signedFlag != 0, c.var->decimals));
    }
  }
  // 100 samples follow the trigger: with 1000 samples its index is 899, and 900 to 999 come after
  // it.
  EXPECT_EQ(wnd->TriggerIndex(), wnd->Graph()->GetCurDataLen() - 101);
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::FAULT_CODE], 0x2a1);
  wnd->Graph()->UpdateWnd();
  QApplication::processEvents();
  Frame()->grab().save(TestOutput("famscope-tq210-capture.png"));
}

// The TQ210Plus's trigger on a fault: the trigger dialog gives its level
// the fault codes' range, not "0~0", so a level typed there is taken (a
// click on OK) and reaches the drive with the capture (FA-06 the object,
// FA-08 trigger A's level).
TEST_F(FamilyBench, TheTq210PlussFaultTriggerTakesALevelInItsRange) {
  CPage_1* page = Open<CPage_1>("TQ210Plus_2", "Oscilloscope");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->TQ210Scope(), nullptr);
  CScopeTQ210Wnd* wnd = page->TQ210Scope()->Window();
  ASSERT_NE(wnd, nullptr);
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, 11 + ch);
  ASSERT_FALSE(wnd->TriggerObjects().empty());
  // The dialog steps below pick the fault with the Home key, which works only while it is the
  // first object.
  ASSERT_EQ(wnd->TriggerObjects()[0].id, kFaultTriggerObject);
  QString range;
  bool stayedOpen = false, handled = false;
  // The modal dialog, driven by keys and a click once it shows.
  QTimer poll;
  poll.setInterval(10);
  // The click on the settings button can stay inside the modal dialog's own event loop, so the
  // dialog is worked from a timer started beforehand. The handled flag keeps a later tick from
  // typing into it twice.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = dynamic_cast<CFamTrigSetDlg*>(QApplication::activeModalWidget());
    if (!dlg || handled) return;
    handled = true;
    poll.stop();
    // Trigger A on the fault (the first object), level 5.
    dlg->objectA->setFocus();
    QTest::keyClick(dlg->objectA, Qt::Key_Home);
    range = dlg->rangeA->text();
    // Selecting the old level first makes the typed 5 replace it instead of being added to it.
    dlg->levelA->selectAll();
    QTest::keyClicks(dlg->levelA, "5");
    QPushButton* ok = nullptr;
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == LanText(55126)) ok = b;
    if (ok) QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    stayedOpen = dlg->isVisible();
    // A dialog that refuses the level, or has no OK button, is cancelled here, so the test fails
    // with a message instead of hanging.
    if (stayedOpen) dlg->EndDialog(IDCANCEL);
  });
  poll.start();
  CZelkButton* settings = wnd->Button(CScopeTQ210Wnd::IDC_TRIG_SETTINGS);
  ASSERT_NE(settings, nullptr);
  QTest::mouseClick(settings, Qt::LeftButton, {}, settings->rect().center());
  ASSERT_TRUE(WaitFor([&] { return handled && !QApplication::activeModalWidget(); }));
  poll.stop();
  EXPECT_FALSE(stayedOpen) << range.toStdString() << " " << ::testing::PrintToString(Boxes());
  EXPECT_NE(range, "0~0");

  CZelkButton* capture = wnd->Button(CScopeTQ210Wnd::IDC_TRIG_CAPTURE);
  ASSERT_NE(capture, nullptr);
  QTest::mouseClick(capture, Qt::LeftButton, {}, capture->rect().center());
  QCoreApplication::processEvents();
  // The registers are read only after arming, when the capture's settings have reached the drive.
  ASSERT_TRUE(simclient::WaitFor([&] { return recording->Armed(); }));
  drivesim::CRegisterModel& regs = bus.Station(drivesim::kTq210PlusStation)->Model();
  qint64 object = -1, level = -1;
  ASSERT_TRUE(regs.GetValue(0xFA06, object));
  ASSERT_TRUE(regs.GetValue(0xFA08, level));
  EXPECT_EQ(object, kFaultTriggerObject);
  EXPECT_EQ(level, 5);
  // The fault lets the capture finish, so the window is idle before the fixture shuts the drives
  // down.
  recording->Fault(0x2a1);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }, simclient::kWaitMs));
}

TEST_F(FamilyBench, TheTq210StreamsOnTheTq170OscilloscopeAndStopsOnSilence) {
  CPage_1* page = Open<CPage_1>("TQ210_3", "Oscilloscope");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Chosen(), CPage_1::ScopeKind::TQ170);
  ASSERT_NE(page->TQ170Scope(), nullptr);
  CScopeTQ170Wnd* wnd = page->TQ170Scope()->Window();
  ASSERT_NE(wnd, nullptr);
  // Channel 0 takes item 1, and so on up to item 4 for channel 3.
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->Row(ch)->ChooseItem(ch + 1);
  wnd->Channels()->SetSampCoef(2);
  Press(wnd, CScopeTQ170Wnd::IDC_START);
  ASSERT_TRUE(wnd->IsRunning()) << Boxes().size();
  ASSERT_TRUE(WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 200; }, simclient::kWaitMs));
  wnd->Graph()->UpdateWnd();
  QApplication::processEvents();
  Frame()->grab().save(TestOutput("famscope-tq170-stream.png"));
  // Only the stream stops; nobody presses Stop, so the window has to notice the silence and end
  // the run itself.
  tq210.PauseStream(true);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }, simclient::kWaitMs));
  // Exactly one box, and fatal otherwise, because the next check reads entry 0.
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.startsWith(
      QStringLiteral("The oscilloscope's data did not arrive in time")));
}

TEST_F(FamilyBench, TheServoKeepsItsOscilloscopeAndShowsItsBlackBox) {
  CPage_1* scope = Open<CPage_1>("QS7_1", "Oscilloscope");
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->Chosen(), CPage_1::ScopeKind::Axis);
  ASSERT_NE(scope->Scope(), nullptr);
  EXPECT_EQ(scope->Scope()->IsCreate(), 1);

  // Parameter 34 is 0x22, hence register 0x0B22. The code is shown in hexadecimal, so 0x410
  // appears as "[ERR 410]".
  servoLine.Model().SetValue(0x0B22, 0x410);  // H0B-34
  FunctionList* function = nullptr;
  // No device is named here: the lookup relies on the servo that Open selected above.
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Fault recorder", function), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(function), 1);
  auto* page = dynamic_cast<CPage_15*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Recorder()->FaultRecorderCreate(), 1);
  CBlackBoxDlg* box = page->Recorder()->Window();
  EXPECT_EQ(box->geometry(), page->PageRect());
  EXPECT_EQ(box->Channels()->Records().size(), 3u) << "the sample definitions of the program folder";
  // The status must have arrived before the button is sent, because the record to show is found by
  // this fault code.
  ASSERT_TRUE(WaitFor([&] { return box->Channels()->StatusText() == "[ERR 410]"; }, simclient::kWaitMs));
  SendMessage(HWND(box->Channels()), WM_ZELK_BUTTON_UP, CBlackBoxChannelDlg::IDC_SHOW_RECORD, 0);
  EXPECT_EQ(box->Channels()->Row(1)->CurrentItem(), 6) << "record 410: variable 6 on channel 2";
  Frame()->grab().save(TestOutput("faultrec-page.png"));
}

}  // namespace
