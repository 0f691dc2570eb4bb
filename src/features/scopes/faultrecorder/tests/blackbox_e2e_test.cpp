// The fault-recorder page against the simulated servo drive: the fault
// state the drive holds (read off the window's thread), the layout of the
// page, the recorder's settings written to H0A-36, H0A-34 and H0A-35, the
// records of the definitions and an incomplete binding.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "faultrecorder/blackboxapi.h"
#include "faultrecorder/blackboxsetdlg.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/toolstrip.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kPort = 74;
constexpr int kDevice = 7401;
// The high byte is the parameter group and the low byte its number in hexadecimal: 0x22 is 34,
// which makes 0x0B22 H0B-34.
constexpr WORD kFaultCode = 0x0B22;  // H0B-34
constexpr WORD kTrigger = 0x0A22;    // H0A-34
constexpr WORD kAlarm = 0x0A23;      // H0A-35
constexpr WORD kFrequency = 0x0A24;  // H0A-36

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

// Gives each test a simulated drive on its own line, a connected service, a parameter set, a
// definition file and an empty host window. The page itself is not opened, so a test can first
// change the drive's values, the binding or the file.
class BlackBoxE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = simclient::ConnectedService(kDevice, PRTC_SERVO, simclient::SerialLine(kPort, line));
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(set.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, "Servo", "", 1, 1, FCLimitAll), 1);
    info = dir.filePath("BlackBoxInfo.ini");
    QFile f(info);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The short section names become variables 1 and 2, the longer ones become records. RecB has
    // one field only, which lets a test see that the second channel gets nothing.
    f.write(
        "[1]\nChs=电机转速\nEng=Motor speed\n[2]\nChs=转矩\nEng=Torque\n"
        "[RecA]\nID=200\nF0=1\nF1=2\n[RecB]\nID=2a1\nF0=2\n");
    f.close();
    binding.name = "QS7_1";
    binding.funCodes = &set;
    binding.dataSrv = srv;
    // The message box service is shared by the tests, so what an earlier one left is dropped
    // first. Scripted mode lets the tests look at the messages afterwards through Shown.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(900, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void TearDown() override {
    // The page goes before the service: a reader thread may still be using srv, and the panel's
    // destructor joins it.
    api.reset();
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    servo.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }
  // Polls every 20 ms so that a changed drive value shows up quickly. Returns null if the window
  // could not be created, which callers have to assert before using it.
  CBlackBoxDlg* Open() {
    api = std::make_unique<CBlackBoxAPI>();
    BLACKBOX_TIMINGS t;
    t.statusMs = 20;
    t.readTimeoutMs = 500;
    if (api->CreateBlackBoxWnd(QRect(0, 0, 900, 640), &page, binding, info, t) != 1) return nullptr;
    return api->Window();
  }
  std::vector<int> Written(WORD address) const { return servo->Writes(address); }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  QTemporaryDir dir;
  QString info;
  BlackBoxDevice binding;
  QWidget page;
  std::unique_ptr<CBlackBoxAPI> api;
};

}  // namespace

TEST_F(BlackBoxE2E, ThePageShowsTheFaultTheDriveHolds) {
  // 673 is 0x2a1, the ID of RecB, so the status text and the record lookup can both be checked
  // with one value.
  line.Model().SetValue(kFaultCode, 673);
  CBlackBoxDlg* wnd = Open();
  ASSERT_NE(wnd, nullptr);
  // The page's parts where they belong.
  EXPECT_EQ(wnd->ToolBar()->geometry(), QRect(0, 0, 900, 30));
  EXPECT_EQ(wnd->Graph()->GetWaveWnd()->parentWidget()->geometry(), QRect(0, 30, 900, 460));
  EXPECT_EQ(wnd->Channels()->geometry(), QRect(2, 492, 796, 146));
  CBlackBoxChannelDlg* chn = wnd->Channels();
  ASSERT_EQ(chn->Variables().size(), 2u);
  // Item 0 is the "no variable" entry, so the file's two variables are items 1 and 2.
  EXPECT_EQ(chn->Row(0)->VariableCombo()->itemText(0), "NULL");

  // The status arrives through a timer tick, a read on another thread and a posted message, so the
  // test has to wait for it and cannot check it right after Open.
  ASSERT_TRUE(simclient::WaitFor([&] { return chn->StatusText() == "[ERR 2a1]"; }));
  EXPECT_EQ(chn->FaultState(), CBlackBoxChannelDlg::STATE_FAULT);
  EXPECT_EQ(chn->CurrentCode(), "2a1");
  EXPECT_EQ(chn->StatusColour(), QColor(0xFF, 0, 0));
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  page.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("faultrec-fault.png"));

  line.Model().SetValue(kFaultCode, 0);
  ASSERT_TRUE(simclient::WaitFor([&] { return chn->FaultState() == CBlackBoxChannelDlg::STATE_NO_FAULT; }));
  EXPECT_EQ(chn->StatusText(), QString::fromUtf8("[No fault]"));
  EXPECT_EQ(chn->StatusColour(), QColor(0, 0, 0xFF));
  // 4660 is 0x1234; only the last three digits are shown.
  line.Model().SetValue(kFaultCode, 4660);
  ASSERT_TRUE(simclient::WaitFor([&] { return chn->StatusText() == "[ERR 234]"; }));

  // One click shows the record of the fault the drive holds once.
  line.Model().SetValue(kFaultCode, 673);
  // OnShowRecord uses the code of the last completed read, so the click has to wait until the
  // panel has left "234" again.
  ASSERT_TRUE(simclient::WaitFor([&] { return chn->CurrentCode() == "2a1"; }));
  // SendMessage returns after the handler has run, so the record can be checked without waiting.
  SendMessage(HWND(chn), WM_ZELK_BUTTON_UP, CBlackBoxChannelDlg::IDC_SHOW_RECORD, 0);
  // A list of exactly one entry proves that the click was handled once. The number is -1 here
  // because this text is composed with the code and not shown by its text number.
  ASSERT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{-1});
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains("2a1"));
  // RecB names variable 2 as its first field, and "NULL" shifts it to nothing but its own number:
  // item 2.
  EXPECT_EQ(chn->Row(0)->CurrentItem(), 2) << "the record's variable 2 on channel 1";
  EXPECT_EQ(chn->Row(0)->Curve()->GetName(), "Torque");
  EXPECT_FALSE(chn->Row(1)->InUse() && chn->Row(1)->CurrentItem() > 0) << "no second field";
  page.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("faultrec-record.png"));
  api->DestroyBlackBoxWnd();
  EXPECT_EQ(api->FaultRecorderCreate(), 0);
  api->DestroyBlackBoxWnd();  // a second destroy does nothing
}

TEST_F(BlackBoxE2E, TheSettingsAreWrittenToTheDrive) {
  std::vector<BlackBoxRecord> records = {{"200", {}}, {"2a1", {}}};
  CBlackBoxSetDlg dlg(&binding, &records);
  // The dialog is never run modally here, so the initialisation is called by hand.
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.frequency->currentText(), QString::fromUtf8("Position-loop rate"));
  EXPECT_EQ(dlg.trigger->currentText(), QString::fromUtf8("No trigger"));
  EXPECT_FALSE(dlg.alarm->isEnabled());
  // Without the alarm trigger: H0A-36 and H0A-34 only.
  ASSERT_EQ(dlg.WriteSettings(), 1);
  EXPECT_EQ(Written(kFrequency), std::vector<int>{1});
  // Having no trigger is itself a value, 1, and is written like the others; only the alarm code is
  // left out.
  EXPECT_EQ(Written(kTrigger), std::vector<int>{1});
  EXPECT_TRUE(Written(kAlarm).empty());
  // The particular alarm: its codes, "200" first, written as a hexadecimal number.
  dlg.trigger->setCurrentIndex(CBlackBoxSetDlg::TRIGGER_ALARM);
  // Setting the index from code does not emit activated, so the step that normally follows a
  // user's choice is called directly.
  dlg.UpdateAlarmCombo();
  ASSERT_TRUE(dlg.alarm->isEnabled());
  ASSERT_EQ(dlg.alarm->count(), 2);
  EXPECT_EQ(dlg.alarm->currentText(), "200");
  // The binding has its service set directly, and OnOK has to succeed with that one.
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Written(kTrigger).back(), 2);
  // "200" is read as hexadecimal, 2 * 256 = 512. The single entry also shows that the earlier call
  // without the alarm trigger wrote nothing here.
  EXPECT_EQ(Written(kAlarm), std::vector<int>{512});
  // Selects "2a1", which has to arrive as 673, the same number the drive reports for that fault.
  dlg.alarm->setCurrentIndex(1);
  ASSERT_EQ(dlg.WriteSettings(), 1);
  EXPECT_EQ(Written(kAlarm).back(), 673);

  // Two records "200": the last is preselected; none at all is said.
  std::vector<BlackBoxRecord> twice = {{"200", {}}, {"x", {}}, {"200", {}}};
  CBlackBoxSetDlg second(&binding, &twice);
  second.OnInitDialog();
  second.trigger->setCurrentIndex(CBlackBoxSetDlg::TRIGGER_ALARM);
  second.UpdateAlarmCombo();
  EXPECT_EQ(second.alarm->currentIndex(), 2);
  std::vector<BlackBoxRecord> none;
  CBlackBoxSetDlg third(&binding, &none);
  third.OnInitDialog();
  third.trigger->setCurrentIndex(CBlackBoxSetDlg::TRIGGER_ALARM);
  third.UpdateAlarmCombo();
  // With no records the alarm code stays off, as FillCombos left it, so WriteSettings would not
  // write one.
  EXPECT_FALSE(third.AlarmEnabled());
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().back().text.startsWith(
      QString::fromUtf8("There is no valid fault code to choose.")));

  // A code the drive refuses: the writes stop there with the message.
  servo->RefuseWritesTo(kTrigger, 4);
  // Drops the messages collected so far, so the last one checked below must come from this OnOK.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  dlg.OnOK();
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().back().text.startsWith(QString::fromUtf8("Writing failed.")));
}

TEST_F(BlackBoxE2E, AnIncompleteBindingLeavesThePanelInactiveWithItsMessage) {
  // One absent part is enough to make the binding incomplete. The window is still created; only
  // the channel panel is switched off.
  binding.funCodes = nullptr;
  CBlackBoxDlg* wnd = Open();
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{41401});
  EXPECT_FALSE(wnd->Channels()->isEnabled());
  // Init returns before it starts the timer, so no read can begin. The timer check below confirms
  // that none is merely waiting for its first tick.
  EXPECT_EQ(wnd->Channels()->ReadsStarted(), 0);
  EXPECT_FALSE(wnd->Channels()->Timers().IsRunning(CBlackBoxChannelDlg::kStatusTimer));
}

// Random bytes given as the definitions are refused with a message naming the
// file, not taken as definitions without records.
TEST_F(BlackBoxE2E, RandomBytesAsDefinitionsAreRefusedNamingTheFile) {
  QByteArray bytes(4096, '\0');
  // The fixed seed gives the same bytes on every run. 30 of the 256 byte values are control bytes
  // that the parser refuses, so 4096 random bytes are practically certain to contain one.
  QRandomGenerator random(20261218);
  for (char& b : bytes) b = static_cast<char>(random.bounded(256));
  QFile f(info);
  // Replaces the valid definitions that SetUp wrote to the same path.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  CBlackBoxDlg* wnd = Open();
  ASSERT_NE(wnd, nullptr);
  const auto shown = CMessageBoxService::Instance()->Shown();
  // The binding is complete in this test, so the refused file must be the only thing reported.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, LanText(61405).arg(QDir::toNativeSeparators(info)));
  EXPECT_TRUE(wnd->Channels()->Variables().empty());
}
