// The servo's tuning pages in the workbench: the ServoBench servo's "Jog"
// entry opens the usability wizard (kind 50) on that servo, whose servo on,
// held jog and servo off reach the simulated drive's registers, and whose
// close while a jog is held leaves the axis at rest with the servo off; its
// "Gain adjustment" entry opens the gain page (kind 52), which shows the
// drive's gains and writes a changed rigidity, self-tuning mode and notch
// filter to their registers. Leaves build/test-output/tuning-page-jog.png and
// tuning-page-gain.png.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "drivesim/servotuning.h"
#include "page_usability.h"
#include "usability/adjustmentdlg.h"
#include "usability/comboxadjust.h"
#include "usability/editadjust.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/readonlyedit.h"
#include "usability/topusibilitydlg.h"
#include "usability/usabilityjog.h"
#include "usability/usabilityjogbutton.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;
namespace jr = drivesim::jogreg;

constexpr WORD kRigidity = 0x0901;         // JOG_34 in the servo's key file
constexpr WORD kTuneMode = 0x2F2A;         // JOG_33
constexpr WORD kNotch1Frequency = 0x090C;  // JOG_37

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
  void Command(QWidget* page, int id) {
    SendMessage(HWND(page), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
  }
  bool AtRest() {
    return WaitFor([&] { return servo.JogAxis().speedRpm == 0; }, 3000);
  }
};

}  // namespace

TEST_F(TuningPages, TheJogEntryMovesTheServoOfItsDeviceAndStopsItWhenClosed) {
  Set(jr::kJogSpeed, 300);
  Set(jr::kJogRamp, 100);
  ASSERT_EQ(Workbench::Command(kCmdConnect), 1);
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
  ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().speedRpm == 300; }, 5000));
  ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().position > 5000; }, 5000));
  QApplication::processEvents();
  EXPECT_TRUE(Frame()->grab().save(Out("tuning-page-jog.png")));
  QTest::mouseRelease(jog.m_jogForward, Qt::LeftButton);
  EXPECT_EQ(Drive(jr::kJog), 0);
  ASSERT_TRUE(AtRest());
  ASSERT_TRUE(WaitFor([&] { return jog.WorkersIdle(); }, 5000));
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
  ASSERT_TRUE(WaitFor([&] { return servo.JogAxis().speedRpm == -300; }, 5000));
  CPageProc::Instance()->CloseAllPages();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_TRUE(host.isNull() || host->Wizard() == nullptr);
  EXPECT_TRUE(AtRest());
  EXPECT_EQ(Drive(jr::kJog), 0);
  EXPECT_EQ(Written(jr::kEnable), 0);
  EXPECT_EQ(Written(jr::kCommand), 40);
  EXPECT_FALSE(servo.JogAxis().enabled);
}

TEST_F(TuningPages, TheGainEntryShowsAndWritesTheGainsOfItsDevice) {
  Set(kRigidity, 14);
  Set(kTuneMode, 1);
  ASSERT_EQ(Workbench::Command(kCmdConnect), 1);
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
