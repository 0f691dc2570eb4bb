// The servo's tuning pages in the workbench: the ServoBench servo's "Jog"
// entry opens the usability wizard (kind 50) on that servo, whose servo on,
// held jog and servo off reach the simulated drive's registers, and whose
// close while a jog is held leaves the axis at rest with the servo off; its
// "Gain adjustment" entry opens the gain page (kind 52), which shows the
// drive's gains and writes a changed rigidity, self-tuning mode and notch
// filter to their registers, which the device's parameter set then holds, so
// that the parameter list's download keeps them; the tool bar's Servo Off reaches an open jog
// page, which stops a held jog, a positioning run and a self-adaptation and
// switches its own servo off. Leaves build/test-output/tuning-page-jog.png and
// tuning-page-gain.png.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <functional>

#include "drivesim/servotuning.h"
#include "drivesim/writelog.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_funccode.h"
#include "page_usability.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "projproc.h"
#include "quickperiods.h"
#include "usability/adjustmentdlg.h"
#include "usability/adjustprogressctrl.h"
#include "usability/comboxadjust.h"
#include "usability/editadjust.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/readonlyedit.h"
#include "usability/setbeforestep3dlg.h"
#include "usability/topusibilitydlg.h"
#include "usability/usabilityjog.h"
#include "usability/usabilityjogbutton.h"
#include "usability/usabilitykeymap.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;
namespace jr = drivesim::jogreg;

constexpr WORD kRigidity = 0x0901;          // JOG_34 in the servo's key file
constexpr WORD kTuneMode = 0x2F2A;          // JOG_33
constexpr WORD kNotch1Frequency = 0x090C;   // JOG_37
constexpr WORD kInertiaRatio = 0x080F;      // JOG_43
constexpr WPARAM kUploadModule = 0x2104;    // the parameter list's tool-bar button 4
constexpr WPARAM kDownloadModule = 0x2105;  // button 5

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

template <class Page>
Page* OpenEntry(CMainFrame* frame, const char* name) {
  FunctionList* entry = nullptr;
  if (CProjProc::Instance()->GetDeviceFunctionsAtName(name, entry) != 1) return nullptr;
  if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  return dynamic_cast<Page*>(frame->PageArea()->ActiveFrame()->View());
}

class TuningPages : public Workbench {
 protected:
  qint64 Drive(WORD address) {
    qint64 v = -1;
    servoLine.Model().GetValue(address, v);
    return v;
  }
  // The value last written to a register the drive keeps for itself (its
  // command and enable words), -1 when none was.
  int Written(WORD address) {
    const std::vector<int> w = servo.Writes(address);
    return w.empty() ? -1 : w.back();
  }
  void Set(WORD address, qint64 v) { ASSERT_TRUE(servoLine.Model().SetValue(address, v)); }
  // Connects the selected device (the servo). Its line repeats no reply: a
  // reply that came late on a loaded machine distrusts it for the reply
  // guard only (the product's 600 ms guard against copies would hold every
  // request of the page back for longer than a request's time-out).
  void ConnectServo() {
    ASSERT_EQ(Workbench::Command(kCmdConnect), 1);
    CDataSrvBase* srv = CProjProc::Instance()->m_pGetDevice->GetDataSrv("QS7_1");
    ASSERT_NE(srv, nullptr);
    CDataSrvBase::tagReplyTimings reply = srv->GetReplyTimings();
    reply.distrustGuardMs = reply.guardMs;
    srv->SetReplyTimings(reply);
  }
  void Command(QWidget* page, int id) {
    SendMessage(HWND(page), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
  }
  bool AtRest() {
    return WaitFor([&] { return servo.JogAxis().speedRpm == 0; });
  }
  // Holds a jog button until the drive has moved past `beyond` units from where it was.
  bool JogPast(CUsabilityJogButton* b, int direction, qint64 beyond) {
    const qint64 from = Drive(jr::kPosition);
    QTest::mousePress(b, Qt::LeftButton);
    if (!b->Jogging()) return false;
    const bool there = WaitFor([&] { return (Drive(jr::kPosition) - from) * direction > beyond; });
    QTest::mouseRelease(b, Qt::LeftButton);
    return there && AtRest();
  }
  // Limits taken both ways, step 2 shown, a continuous run going.
  void StartContinuousRun(CTopUsibilityDlg& wizard) {
    CUsabilityJog& jog = wizard.JogPage();
    ASSERT_TRUE(JogPast(jog.m_jogForward, 1, 20000));
    ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }));
    ASSERT_TRUE(JogPast(jog.m_jogReverse, -1, 40000));
    ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }));
    QApplication::processEvents();
    ASSERT_TRUE(wizard.RefeashToStep(2));
    jog.m_radioContinuous->click();
    QTest::mouseClick(jog.m_btnRunForward, Qt::LeftButton);
    ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::Running) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(WaitFor([&] { return std::abs(servo.JogAxis().speedRpm) > 0; }));
  }
};

}  // namespace

TEST_F(TuningPages, TheJogEntryMovesTheServoOfItsDeviceAndStopsItWhenClosed) {
  ASSERT_NO_FATAL_FAILURE(Set(jr::kJogSpeed, 300));
  ASSERT_NO_FATAL_FAILURE(Set(jr::kJogRamp, 100));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  QPointer<CPage_7> host = OpenEntry<CPage_7>(Frame(), "Jog");
  ASSERT_NE(host, nullptr) << "the function tree's entry opens the page of kind 50";
  ASSERT_NE(host->Wizard(), nullptr);
  CUsabilityJog& jog = host->Wizard()->JogPage();
  EXPECT_EQ(jog.TuningDevice(), "QS7_1");
  // The jog rows as the drive holds them.
  EXPECT_EQ(jog.m_jogList->CellText(0, CListCtrlUsabilityJog::kValue), "300");
  EXPECT_EQ(jog.m_jogList->CellText(1, CListCtrlUsabilityJog::kValue), "100");

  // Servo on: enable 1, command word 60.
  QTest::mouseClick(jog.m_btnOn, Qt::LeftButton);
  ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::On) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Written(jr::kEnable), 1);
  EXPECT_EQ(Written(jr::kCommand), 60);
  EXPECT_TRUE(servo.JogAxis().enabled);

  // A held forward jog: the drive runs at the row's speed; after the release
  // the page shows the drive's position and forward limit.
  QTest::mousePress(jog.m_jogForward, Qt::LeftButton);
  ASSERT_TRUE(jog.m_jogForward->Jogging());
  EXPECT_EQ(Drive(jr::kJog), 1);
  ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().speedRpm == 300; }));
  ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().position > 5000; }));
  QApplication::processEvents();
  EXPECT_TRUE(Frame()->grab().save(Out("tuning-page-jog.png")));
  QTest::mouseRelease(jog.m_jogForward, Qt::LeftButton);
  EXPECT_EQ(Drive(jr::kJog), 0);
  ASSERT_TRUE(AtRest());
  ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }));
  QApplication::processEvents();
  EXPECT_GT(Drive(jr::kPosition), 5000);
  EXPECT_EQ(jog.m_editCurrent->text().toLongLong(), Drive(jr::kPosition));
  EXPECT_EQ(jog.m_editForward->text().toLongLong(), Drive(jr::kForwardLimit));

  // Servo off: reset 1, enable 0, command word 40.
  QTest::mouseClick(jog.m_btnOff, Qt::LeftButton);
  EXPECT_EQ(jog.MotionState(), CUsabilityJog::State::Off);
  EXPECT_EQ(Drive(jr::kLimitReset), 1);
  EXPECT_EQ(Written(jr::kEnable), 0);
  EXPECT_EQ(Written(jr::kCommand), 40);
  EXPECT_FALSE(servo.JogAxis().enabled);

  // The page closed while a jog is held: the jog stops and the servo goes off.
  QTest::mouseClick(jog.m_btnOn, Qt::LeftButton);
  ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::On);
  QTest::mousePress(jog.m_jogReverse, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().speedRpm == -300; }));
  CPageProc::Instance()->CloseAllPages();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_TRUE(host.isNull() || host->Wizard() == nullptr);
  EXPECT_TRUE(AtRest());
  EXPECT_EQ(Drive(jr::kJog), 0);
  EXPECT_EQ(Written(jr::kEnable), 0);
  EXPECT_EQ(Written(jr::kCommand), 40);
  EXPECT_FALSE(servo.JogAxis().enabled);
}

// Where a user clicks: the mouse goes to whatever widget the window system
// finds at the button's centre, so anything lying over the button takes it.
// A button out of the page area's view is scrolled into it first, as a user does.
static QWidget* UnderCentreOf(QWidget* button) {
  QApplication::processEvents();
  for (QWidget* p = button->parentWidget(); p; p = p->parentWidget())
    if (auto* scroller = qobject_cast<QScrollArea*>(p)) {
      scroller->ensureWidgetVisible(button);
      QApplication::processEvents();
      break;
    }
  return QApplication::widgetAt(button->mapToGlobal(button->rect().center()));
}
static QPoint LocalCentre(QWidget* hit, QWidget* button) {
  return hit->mapFromGlobal(button->mapToGlobal(button->rect().center()));
}

TEST_F(TuningPages, ServoOnAndTheJogButtonsAnswerTheMouseAtTheirCentres) {
  ASSERT_NO_FATAL_FAILURE(Set(jr::kJogSpeed, 300));
  ASSERT_NO_FATAL_FAILURE(Set(jr::kJogRamp, 100));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  // The window as large as the (small, offscreen) screen, all of it on the
  // screen, its panes tucked away to give the page the room.
  Frame()->setGeometry(Frame()->screen()->availableGeometry());
  Frame()->show();
  ASSERT_EQ(Workbench::Command(kCmdPin), 1);
  QPointer<CPage_7> host = OpenEntry<CPage_7>(Frame(), "Jog");
  ASSERT_NE(host, nullptr);
  CUsabilityJog& jog = host->Wizard()->JogPage();
  servo.WriteLog().Clear();

  // Servo on: the click reaches the drive as enable 1 and command word 60.
  QWidget* hit = UnderCentreOf(jog.m_btnOn);
  ASSERT_NE(hit, nullptr) << "nothing at the button's centre";
  EXPECT_EQ(hit, jog.m_btnOn) << "covered by " << hit->metaObject()->className();
  QTest::mouseClick(hit, Qt::LeftButton, {}, LocalCentre(hit, jog.m_btnOn));
  const auto written = [&](WORD address, WORD value) {
    for (const drivesim::tagLoggedWrite& w : servo.WriteLog().Entries())
      if (w.address == address && w.value == value) return true;
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return written(jr::kEnable, 1) && written(jr::kCommand, 60); }))
      << "the servo-on write never arrived";
  EXPECT_TRUE(servo.JogAxis().enabled);

  // Forward and reverse, held with the mouse: the drive runs each way and stops on release.
  for (const auto& [button, rpm] : {std::pair{jog.m_jogForward, 300}, std::pair{jog.m_jogReverse, -300}}) {
    SCOPED_TRACE(rpm);
    QWidget* under = UnderCentreOf(button);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under, button) << "covered by " << under->metaObject()->className();
    QTest::mousePress(under, Qt::LeftButton, {}, LocalCentre(under, button));
    EXPECT_TRUE(WaitFor([&, want = rpm] { return servo.JogAxis().speedRpm == want; })) << "the drive never ran";
    if (rpm > 0) {
      EXPECT_TRUE(Frame()->grab().save(Out("firsthours-jog.png")));
    }
    QTest::mouseRelease(under, Qt::LeftButton, {}, LocalCentre(under, button));
    EXPECT_TRUE(AtRest());
    ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }));
  }

  // Servo off by the mouse as well.
  hit = UnderCentreOf(jog.m_btnOff);
  ASSERT_NE(hit, nullptr);
  QTest::mouseClick(hit, Qt::LeftButton, {}, LocalCentre(hit, jog.m_btnOff));
  EXPECT_TRUE(WaitFor([&] { return written(jr::kEnable, 0) && written(jr::kCommand, 40); }));
  EXPECT_FALSE(servo.JogAxis().enabled);
}

TEST_F(TuningPages, TheGainEntryShowsAndWritesTheGainsOfItsDevice) {
  ASSERT_NO_FATAL_FAILURE(Set(kRigidity, 14));
  ASSERT_NO_FATAL_FAILURE(Set(kTuneMode, 1));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  QPointer<CPage_9> host = OpenEntry<CPage_9>(Frame(), "Gain adjustment");
  ASSERT_NE(host, nullptr) << "the function tree's entry opens the page of kind 52";
  CAdjustmentDlg* gain = host->GainPage();
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->TuningDevice(), "QS7_1");
  // The drive's values, read when the page opened.
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(gain->m_editRigidity->text().toLongLong(), Drive(kRigidity));
  EXPECT_EQ(gain->m_comboTuneMode->currentIndex(), Drive(kTuneMode));
  auto* notch = static_cast<QLineEdit*>(GetDlgItem(gain, CAdjustmentDlg::kN1Freq));
  ASSERT_NE(notch, nullptr);
  EXPECT_EQ(notch->text().toLongLong(), Drive(kNotch1Frequency));

  // A gain change: rigidity level and self-tuning mode, then notch filter 1.
  gain->m_editRigidity->setText("21");
  gain->m_comboTuneMode->setCurrentIndex(2);
  Command(gain, CAdjustmentDlg::kGxsdWrite);
  EXPECT_EQ(Drive(kRigidity), 21);
  EXPECT_EQ(Drive(kTuneMode), 2);
  const qint64 frequency = Drive(kNotch1Frequency) == 1500 ? 1600 : 1500;
  notch->setText(QString::number(frequency));
  Command(gain, CAdjustmentDlg::kWrite);
  EXPECT_EQ(Drive(kNotch1Frequency), frequency);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  QApplication::processEvents();
  EXPECT_TRUE(Frame()->grab().save(Out("tuning-page-gain.png")));

  // Opened anew, the page shows what the drive now holds.
  CPageProc::Instance()->CloseAllPages();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  host = OpenEntry<CPage_9>(Frame(), "Gain adjustment");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->GainPage()->m_editRigidity->text(), "21");
  EXPECT_EQ(host->GainPage()->m_comboTuneMode->currentIndex(), 2);
}

// What the gain page writes is what the device's parameter set holds: after
// an upload, the page's writes (typed and clicked as a user does), then the
// parameter list's download, the drive keeps the page's values and the
// download never writes the uploaded ones back; an edit of another code
// typed into the list is still downloaded.
TEST_F(TuningPages, TheGainPagesWritesAreWhatTheParameterListDownloadsAfterwards) {
  IReadWriteThread* worker = nullptr;
  SetParamTransferFactory([&worker] {
    auto transfer = std::make_unique<CIoWorkerTransfer>();
    transfer->Worker().SetErrorListShower([](const QStringList&) {});
    worker = &transfer->Worker();
    return transfer;
  });
  ASSERT_NO_FATAL_FAILURE(Set(kRigidity, 14));
  ASSERT_NO_FATAL_FAILURE(Set(kTuneMode, 1));
  ASSERT_NO_FATAL_FAILURE(Set(kNotch1Frequency, 4000));
  ASSERT_NO_FATAL_FAILURE(Set(kInertiaRatio, 100));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  CFunCodeInterface* set = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1);
  ASSERT_NE(set, nullptr);
  CFunCode* rigidity = set->GetFunCodePtrByAddr(kRigidity);
  CFunCode* other = set->GetFunCodePtrByNum("H02-09");
  ASSERT_TRUE(rigidity && other);

  // The list uploads the drive: the set holds 14.
  QPointer<CPage_3> list = OpenEntry<CPage_3>(Frame(), "Parameters");
  ASSERT_NE(list, nullptr);
  PostMessage(HWND(list->List()->Window()), WM_ZELK_NOTIFY, kUploadModule, 0);
  ASSERT_TRUE(WaitFor([&] { return worker && !worker->IsBusy() && rigidity->GetCurValue() == 14u; }, 60000));
  other->SetAmendValue(321);                // typed into the list, not yet downloaded
  CMessageBoxService::Instance()->Reset();  // the upload's own box
  CMessageBoxService::Instance()->SetScripted(true);

  QPointer<CPage_9> host = OpenEntry<CPage_9>(Frame(), "Gain adjustment");
  ASSERT_NE(host, nullptr);
  CAdjustmentDlg* gain = host->GainPage();
  ASSERT_NE(gain, nullptr);
  const auto type = [](QWidget* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  };
  struct Case {
    const char* what;
    WORD address;
    qint64 value;
    std::function<void()> enter;
    int button;
  };
  const Case cases[] = {
      {"rigidity level", kRigidity, 23, [&] { type(gain->m_editRigidity, "23"); }, CAdjustmentDlg::kGxsdWrite},
      {"self-tuning mode", kTuneMode, 2, [&] { QTest::keyClick(gain->m_comboTuneMode, Qt::Key_Down); },
       CAdjustmentDlg::kGxsdWrite},
      {"notch 1 frequency", kNotch1Frequency, 1500, [&] { type(GetDlgItem(gain, CAdjustmentDlg::kN1Freq), "1500"); },
       CAdjustmentDlg::kWrite},
      {"inertia ratio", kInertiaRatio, 250, [&] { type(GetDlgItem(gain, CAdjustmentDlg::kInertia), "250"); },
       CAdjustmentDlg::kFzgsWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.enter();
    auto* button = qobject_cast<QPushButton*>(GetDlgItem(gain, c.button));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Drive(c.address), c.value);
    const CFunCode* code = set->GetFunCodePtrByAddr(c.address);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetCurValue(), static_cast<unsigned>(c.value)) << "the set holds what the drive holds";
    EXPECT_FALSE(code->IsAmendPending());
  }
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(rigidity->ValueEqualDefValue(1), 0) << "a changed parameter for the reports";
  EXPECT_TRUE(other->IsAmendPending()) << "the list's edit of another code stays";

  // The list's download of the whole device.
  list = OpenEntry<CPage_3>(Frame(), "Parameters");
  ASSERT_NE(list, nullptr);
  servo.WriteLog().Clear();
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  PostMessage(HWND(list->List()->Window()), WM_ZELK_NOTIFY, kDownloadModule, 0);
  ASSERT_TRUE(WaitFor([&] { return Drive(static_cast<WORD>(other->regAddr)) == 321 && !worker->IsBusy(); }, 60000))
      << "the download ended with the list's edit written";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Drive(c.address), c.value);
    for (const auto& w : servo.WriteLog().EntriesOf(c.address)) EXPECT_EQ(w.value, c.value) << "written back";
  }
  EXPECT_FALSE(servo.WriteLog().EntriesOf(kRigidity).empty()) << "the download wrote the level";
  SetParamTransferFactory(nullptr);
}

// The rigidity spin drives its buddy edit: it starts at the level the page
// read, its up arrow (clicked where a user clicks it) moves the edit and the
// bar one level up together, and Write writes that level to the drive.
TEST_F(TuningPages, TheRigiditySpinMovesItsEditAndWriteWritesWhatBothShow) {
  ASSERT_NO_FATAL_FAILURE(Set(kRigidity, 14));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  QPointer<CPage_9> host = OpenEntry<CPage_9>(Frame(), "Gain adjustment");
  ASSERT_NE(host, nullptr);
  CAdjustmentDlg* gain = host->GainPage();
  ASSERT_NE(gain, nullptr);
  auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(gain, CAdjustmentDlg::kRigiditySpin));
  ASSERT_NE(spin, nullptr);
  ASSERT_EQ(gain->m_editRigidity->text(), "14");
  QApplication::processEvents();  // the bar follows the read
  EXPECT_EQ(spin->value(), 14) << "the spin shows the level its edit shows";
  EXPECT_EQ(gain->m_bar->m_nCurrent, 14);
  // The up arrow, at its centre.
  QStyleOptionSpinBox option;
  option.initFrom(spin);
  option.rect = spin->rect();
  option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
  option.buttonSymbols = spin->buttonSymbols();
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  option.frame = spin->hasFrame();
  const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
  ASSERT_TRUE(up.isValid());
  QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, up.center());
  QApplication::processEvents();
  EXPECT_EQ(spin->value(), 15);
  EXPECT_EQ(gain->m_editRigidity->text(), "15");
  EXPECT_EQ(gain->m_bar->m_nCurrent, 15);
  EXPECT_EQ(Drive(kRigidity), 14) << "a turn of the spin writes nothing";
  servo.WriteLog().Clear();
  auto* write = qobject_cast<QPushButton*>(GetDlgItem(gain, CAdjustmentDlg::kGxsdWrite));
  ASSERT_NE(write, nullptr);
  QTest::mouseClick(write, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Drive(kRigidity), 15);
  const auto written = servo.WriteLog().EntriesOf(kRigidity);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].value, 15);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The tool bar's Servo Off with the jog page open: the command writes H0D-05
// (the sample servo has it) and tells the page, which stops what moves (a
// held jog, a positioning run, a self-adaptation) and switches its own servo
// off: its stop reaches the drive behind at most the pass of reads the line
// carried after the command's write, its keep-alive ends and nothing starts
// again.
TEST_F(TuningPages, TheToolBarsServoOffStopsWhatTheJogPageMoves) {
  ASSERT_TRUE(usabilitytest::SetQuickRows(servoLine));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  QPointer<CPage_7> host = OpenEntry<CPage_7>(Frame(), "Jog");
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(CPage_7::JogPage(), host.data());
  CTopUsibilityDlg& wizard = *host->Wizard();
  CUsabilityJog& jog = wizard.JogPage();
  usabilitytest::SetQuickPeriods(wizard);
  struct Case {
    const char* name;
    std::function<void()> start;
    WORD stop;  // the register the page writes 0 to first
  };
  const Case cases[] = {
      {"a held jog",
       [&] {
         QTest::mousePress(jog.m_jogForward, Qt::LeftButton);
         ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().speedRpm == 300; }));
       },
       jr::kJog},
      {"a positioning run", [&] { ASSERT_NO_FATAL_FAILURE(StartContinuousRun(wizard)); }, jr::kRun},
      {"a self-adaptation",
       [&] {
         ASSERT_NO_FATAL_FAILURE(StartContinuousRun(wizard));
         ASSERT_TRUE(wizard.RefeashToStep(3));
         wizard.ModePage().m_btnEnter->click();
         wizard.ModePage().m_btnWrite->click();
         ASSERT_EQ(wizard.MotionState(), CTopUsibilityDlg::Motion::Adapting);
         ASSERT_EQ(Drive(jr::kAdapt), 1);
       },
       jr::kAdapt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mouseClick(jog.m_btnOn, Qt::LeftButton);
    ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::On) << ::testing::PrintToString(Boxes());
    ASSERT_NO_FATAL_FAILURE(c.start());
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    servo.WriteLog().Clear();
    const std::size_t requestsAtCommand = servoLine.Responder().RequestLog().Entries().size();
    ASSERT_EQ(Workbench::Command(kCmdServoOff), 1) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(WaitFor([&] { return jog.MotionState() == CUsabilityJog::State::Off; }))
        << "the page did not hear the servo off";
    // The command's own box only: the page took the servo off as told, not
    // as a fault its state check found in the drive's state word.
    EXPECT_EQ(Boxes(), std::vector<int>{137});
    EXPECT_TRUE(AtRest());
    EXPECT_FALSE(servo.JogAxis().enabled);
    EXPECT_EQ(wizard.MotionState(), CTopUsibilityDlg::Motion::Off);
    EXPECT_EQ(wizard.CurStep(), 1);
    // From the drive's log: H0D-05 := 0, then the page's own stop and servo off.
    const auto log = servo.WriteLog().Entries();
    const auto at = [&](WORD address, WORD value) -> std::int64_t {
      for (const drivesim::tagLoggedWrite& w : log)
        if (w.address == address && w.value == value) return w.us;
      return -1;
    };
    const std::int64_t command = at(jr::kServoOn, 0);
    ASSERT_GE(command, 0) << "H0D-05 not written";
    const std::int64_t stop = at(c.stop, 0);
    ASSERT_GE(stop, command);
    // Behind the command's write, the stop waits for at most what the line
    // carried then (a worker's pass of reads, each request bounded by its
    // time-out): judged by the order of the drive's requests, not by a
    // loaded machine's clock.
    const drivesim::CRequestLog& requests = servoLine.Responder().RequestLog();
    const int toCommand =
        simclient::RequestsBeforeWrite(requests, requestsAtCommand, jr::kServoOn, [](WORD v) { return v == 0; });
    ASSERT_GE(toCommand, 0) << "H0D-05 := 0 not among the drive's requests";
    const std::size_t afterCommand = requestsAtCommand + static_cast<std::size_t>(toCommand) + 1;
    EXPECT_TRUE(simclient::AtMostOnePassOfReadsBefore(requests, afterCommand, c.stop, [](WORD v) { return v == 0; }));
    EXPECT_GT(at(jr::kEnable, 0), stop);
    EXPECT_GT(at(jr::kCommand, 40), stop);
    // The keep-alive has ended and nothing starts again.
    const std::size_t seen = servo.WriteLog().Entries().size();
    QElapsedTimer quiet;
    quiet.start();
    WaitFor([&] { return quiet.elapsed() >= 500; }, 1000);  // more than three keep-alive periods
    const auto after = servo.WriteLog().Entries();
    for (std::size_t i = 0; i < after.size(); ++i) {
      const drivesim::tagLoggedWrite& w = after[i];
      EXPECT_FALSE(i >= seen && w.address == jr::kCommand && w.value == 60) << "a keep-alive after the servo off";
      EXPECT_FALSE(w.address == jr::kEnable && w.value == 1) << "an enable after the servo off";
      EXPECT_FALSE((w.address == jr::kRun || w.address == jr::kJog || w.address == jr::kAdapt) && w.value != 0)
          << "a start after the servo off";
    }
    EXPECT_FALSE(servo.JogAxis().enabled);
    if (c.stop == jr::kJog) QTest::mouseRelease(jog.m_jogForward, Qt::LeftButton);  // ends nothing more
  }
}

// The tool bar's servo command on a device without H0D-05 says that it cannot
// act, and writes nothing.
TEST_F(TuningPages, AServoCommandTheDeviceLacksIsSaidSo) {
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  CFunCodeInterface* set = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->GetFunCodePtrByNum("H0D-05"), nullptr) << "the sample servo carries the servo command";
  servo.WriteLog().Clear();
  EXPECT_EQ(CProjProc::Instance()->WriteSelectFunCode("H0D-99", "0"), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{44710});
  EXPECT_TRUE(servo.WriteLog().Entries().empty());
}

// The wizard's Next and Back, each pressed and released with the mouse on
// the button: one click moves one step. Next from step 1 confirms the limits
// on the drive once (H2F-12 := 1) and refuses nothing; Back from step 3
// shows step 2 with the run and the servo as they were (the drive gets no
// "limits open again", H2F-12 := 0, and no servo off); the next Back then
// opens the limits again.
TEST_F(TuningPages, OneClickOnNextOrBackMovesOneStep) {
  ASSERT_TRUE(usabilitytest::SetQuickRows(servoLine));
  ASSERT_NO_FATAL_FAILURE(ConnectServo());
  QPointer<CPage_7> host = OpenEntry<CPage_7>(Frame(), "Jog");
  ASSERT_NE(host, nullptr);
  CTopUsibilityDlg& wizard = *host->Wizard();
  CUsabilityJog& jog = wizard.JogPage();
  usabilitytest::SetQuickPeriods(wizard);
  // The drive's writes of the limits' confirmation H2F-12 from `from` on.
  const auto limitWrites = [&](std::size_t from) {
    const std::vector<int> all = servo.Writes(jr::kLimitsSet);
    return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  };
  const auto click = [&](int id) {
    QWidget* b = GetDlgItem(&wizard, id);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isVisible()) << id;
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the button's posted notices
  };
  QTest::mouseClick(jog.m_btnOn, Qt::LeftButton);
  ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::On) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(JogPast(jog.m_jogForward, 1, 20000));
  ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }));
  ASSERT_TRUE(JogPast(jog.m_jogReverse, -1, 40000));
  ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }));
  QApplication::processEvents();
  ASSERT_EQ(wizard.CurStep(), 1);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);

  const std::size_t before = servo.Writes(jr::kLimitsSet).size();
  ASSERT_NO_FATAL_FAILURE(click(CTopUsibilityDlg::kNext));
  EXPECT_EQ(wizard.CurStep(), 2);
  EXPECT_EQ(limitWrites(before), std::vector<int>{1}) << "the limits confirmed once";
  EXPECT_TRUE(Boxes().empty()) << "no step after it was asked for: " << ::testing::PrintToString(Boxes());

  jog.m_radioContinuous->click();
  QTest::mouseClick(jog.m_btnRunForward, Qt::LeftButton);
  ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::Running) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(WaitFor([&] { return std::abs(servo.JogAxis().speedRpm) > 0; }));
  ASSERT_NO_FATAL_FAILURE(click(CTopUsibilityDlg::kNext));
  ASSERT_EQ(wizard.CurStep(), 3) << ::testing::PrintToString(Boxes());

  const std::size_t enables = servo.Writes(jr::kEnable).size();
  ASSERT_NO_FATAL_FAILURE(click(CTopUsibilityDlg::kPrev));
  EXPECT_EQ(wizard.CurStep(), 2);
  EXPECT_EQ(limitWrites(before), std::vector<int>{1}) << "the limits were opened again: step 1 was shown";
  EXPECT_EQ(servo.Writes(jr::kEnable).size(), enables) << "the servo was written";
  EXPECT_TRUE(servo.JogAxis().enabled);
  EXPECT_EQ(jog.MotionState(), CUsabilityJog::State::Running);

  ASSERT_NO_FATAL_FAILURE(click(CTopUsibilityDlg::kPrev));
  EXPECT_EQ(wizard.CurStep(), 1);
  EXPECT_EQ(limitWrites(before), (std::vector<int>{1, 0})) << "step 1 opens the limits again";
  EXPECT_TRUE(servo.JogAxis().enabled) << "with the servo on";
  CPageProc::Instance()->CloseAllPages();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_FALSE(servo.JogAxis().enabled);
}
