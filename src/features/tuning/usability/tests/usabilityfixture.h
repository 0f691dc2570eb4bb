// The usability wizard on the simulated servo of the ServoBench sample, with
// short periods: what the wizard's tests share.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/writelog.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "programfolder.h"
#include "quickperiods.h"
#include "simclient.h"
#include "tuningtestsupport.h"
#include "usability/adjustmentdlg.h"
#include "usability/editadjust.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/readonlyedit.h"
#include "usability/selfadaptsuccessdlg.h"
#include "usability/setbeforestep3dlg.h"
#include "usability/topusibilitydlg.h"
#include "usability/usabilityjog.h"
#include "usability/usabilityjogbutton.h"
#include "usability/usabilitykeymap.h"
#include "usability/waitingdlg.h"
#include "win/profile.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"

#include <algorithm>
#include <map>

using namespace tuningtest;
namespace jr = drivesim::jogreg;

namespace usabilitytest {

inline const QString kServo = QStringLiteral("QS7_1");
// The drive's keep-alive watchdog, the simulated drive's default. The page's
// keep-alive goes from its UI thread, which every write holds: on a loaded
// machine a reply that comes after its time-out makes the link distrust the
// line for seconds (600 ms of silence before each request), and a press's
// writes and a jog pass's reads then hold the keep-alive back for seconds.
constexpr double kWatchdogSeconds = 5.0;
constexpr unsigned kServoBaud = 57600;
constexpr double kMarginSeconds = 0.5;
// From a jog's exit to the drive's stop: the stop may wait behind a read the
// line holds in doubt (a reply that came late on a loaded machine is asked
// again; the line then keeps its guard before the next request).
constexpr double kStopMarginSeconds = 1.0;

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class UsabilityE2E : public ::testing::Test {
 public:
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    servo->SetJogWatchdogSeconds(kWatchdogSeconds);
    servo->SetJogAdaptMoves(3);
    // The line answers as a serial line of the servo's baud does (57600 in
    // the sample project): the link judges its replies by their wire time.
    line.SetLineBaud(kServoBaud);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")));
    ScriptBoxes();
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    keys->SetDevices(ProjectDevices(&logic));
    ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
    // This line repeats no reply: a late reply on a loaded machine distrusts
    // it for the reply guard only (the product's 600 ms guard against copies
    // would hold a stop back for longer than the margins measure).
    CDataSrvBase* srv = logic.GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetDataSrv(kServo);
    ASSERT_NE(srv, nullptr);
    CDataSrvBase::tagReplyTimings reply = srv->GetReplyTimings();
    reply.distrustGuardMs = reply.guardMs;
    srv->SetReplyTimings(reply);
    ASSERT_TRUE(SetQuickRows(line));
  }
  void TearDown() override {
    delete wizard;
    wizard = nullptr;
    logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
    keys->SetDevices(nullptr);
    CMessageBoxService::Instance()->Reset();
  }
  void Set(WORD address, qint64 v) { ASSERT_TRUE(line.Model().SetValue(address, v)); }
  qint64 Drive(WORD address) {
    qint64 v = -1;
    line.Model().GetValue(address, v);
    return v;
  }
  void GoOffline() { logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo); }

  void OpenWizard() {
    wizard = new CTopUsibilityDlg;
    wizard->SetCurDevName(kServo);
    ASSERT_TRUE(wizard->Create());
    CUsabilityJog::Timings t = QuickJogTimings();
    t.stateCheckMs = 100;
    SetQuickPeriods(*wizard, t);
    if (gain().WaitingDlg()) gain().WaitingDlg()->SetTickMs(50);
    wizard->resize(1100, 900);
    wizard->show();
    ASSERT_TRUE(WaitFor([&] { return wizard->isVisible(); }));
  }
  CUsabilityJog& jog() { return wizard->JogPage(); }
  CAdjustmentDlg& gain() { return wizard->GainPage(); }

  void ServoOn() {
    QTest::mouseClick(jog().m_btnOn, Qt::LeftButton);
    ASSERT_EQ(jog().MotionState(), CUsabilityJog::State::On);
    ASSERT_TRUE(servo->JogAxis().enabled);
  }
  // Holds a jog button until the drive has run for `ms`.
  void Hold(CUsabilityJogButton* b, int ms) {
    QTest::mousePress(b, Qt::LeftButton);
    ASSERT_TRUE(b->Jogging());
    // Counted from the drive's first move: a loaded machine may start the jog late.
    ASSERT_TRUE(WaitFor([&] { return servo->JogAxis().speedRpm != 0; }));
    const double until = Now() + ms / 1000.0;
    ASSERT_TRUE(WaitFor([&] { return Now() >= until; }));
  }
  // The axis came to rest within `seconds` of the drive's time after
  // `since` (the drive's time; by default now). Timed on the drive's clock,
  // so a test thread that looks late on a loaded machine does not count.
  ::testing::AssertionResult AtRestWithin(double seconds, double since = -1) {
    if (since < 0) since = servo->AxisTime();
    if (!WaitFor([&] { return servo->JogAxis().speedRpm == 0; }, static_cast<int>((seconds + 5) * 1000)))
      return ::testing::AssertionFailure() << "still at " << servo->JogAxis().speedRpm << " rpm";
    const double took = servo->JogAxis().restAt - since;
    if (took > seconds) return ::testing::AssertionFailure() << "at rest after " << took << " s";
    return ::testing::AssertionSuccess();
  }
  // No keep-alive (H2F-00 := 60) reaches the drive for three periods.
  bool KeepAliveStopped() {
    const std::size_t before = servo->WriteLog().EntriesOf(jr::kCommand).size();
    const double until = Now() + 3.0 * kKeepAliveMs / 1000.0;
    WaitFor([&] { return Now() >= until; });
    const auto after = servo->WriteLog().EntriesOf(jr::kCommand);
    for (std::size_t i = before; i < after.size(); ++i)
      if (after[i].value == 60) return false;
    return true;
  }
  void StartContinuousRun() {
    QTest::mouseClick(jog().m_btnRunForward, Qt::LeftButton);
    QString boxes;
    for (int n : CMessageBoxService::Instance()->ShownTextNumbers()) boxes += QString::number(n) + " ";
    ASSERT_EQ(jog().MotionState(), CUsabilityJog::State::Running)
        << boxes.toStdString() << " at " << jog().m_editCurrent->text().toStdString() << " limits "
        << jog().m_editReverse->text().toStdString() << " .. " << jog().m_editForward->text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return std::abs(servo->JogAxis().speedRpm) > 0; }));
  }
  // Step 1 done: limits taken both ways, step 2 shown.
  void ToStep2() {
    ASSERT_NO_FATAL_FAILURE(Hold(jog().m_jogForward, 700));
    QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
    ASSERT_TRUE(AtRestWithin(1.0));
    ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
    ASSERT_NO_FATAL_FAILURE(Hold(jog().m_jogReverse, 1400));
    QTest::mouseRelease(jog().m_jogReverse, Qt::LeftButton);
    ASSERT_TRUE(AtRestWithin(1.0));
    ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
    QApplication::processEvents();
    ASSERT_TRUE(wizard->RefeashToStep(2));
    ASSERT_EQ(wizard->CurStep(), 2);
    jog().m_radioContinuous->click();
  }

  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CLogicManage logic;
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  CTopUsibilityDlg* wizard = nullptr;
};

}  // namespace usabilitytest
