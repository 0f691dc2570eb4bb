// The mechanism analysis page (kind 51) in the workbench: the ServoBench
// servo's "Mechanism analysis" entry opens Usability's servo page, whose new
// closed-loop test shows the simulated loop's cut-off; closing the page
// during a test leaves the drive not exciting and the servo off. The
// Drive470 rack's entry opens TQFeatures' inverter-module page with the
// rack's modules. Leaves build/test-output/mechan-page-servo.png and
// mechan-page-tq470.png.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <cmath>

#include "drivesim/tq470module.h"
#include "mechkit/jadrgraph.h"
#include "page_mechanism.h"
#include "rackfixture.h"
#include "tqfeatures/tqmechanismanalysisdlg.h"
#include "usability/mechanismanalysisdlg.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

// Upper limit in milliseconds for the wait on a complete test run. WaitFor gets it in place of its
// own default limit.
constexpr int kLongWaitMs = 30000;

// Creates the folder on each call, because QPixmap::save does not create missing directories and a
// picture would then fail to save.
QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

// Both lookups must answer exactly 1, otherwise the caller gets nullptr. The three event rounds
// let queued work run before the active frame is asked for its view, and the cast gives nullptr if
// that view is of another type.
CPage_8* OpenMechanismPage(CMainFrame* frame) {
  FunctionList* entry = nullptr;
  if (CProjProc::Instance()->GetDeviceFunctionsAtName("Mechanism analysis", entry) != 1) return nullptr;
  if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  return dynamic_cast<CPage_8*>(frame->PageArea()->ActiveFrame()->View());
}

// Hands the command straight to the page's handler, with the id in the low word and BN_CLICKED in
// the high word. The handler has run when this returns, so callers may check IsTesting() at once.
void Click(CMechAnalysisView* page, int id) {
  page->OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

void SetText(QWidget* page, int id, const QString& text) {
  static_cast<QLineEdit*>(GetDlgItem(page, id))->setText(text);
}

using MechanismServoBench = Workbench;

}  // namespace

TEST_F(MechanismServoBench, TheServoEntryOpensTheServoPageWhoseTestShowsTheLoopsCutOff) {
  // A short run for the measured test. The closing test further down raises it to 60000 so that
  // the run cannot end by itself first.
  servo.SetAnalysisMs(50);
  CMechanismAnalysisDlg::SetLinkPollMs(20);
  ASSERT_EQ(Command(kCmdConnect), 1);
  QPointer<CPage_8> host = OpenMechanismPage(Frame());
  ASSERT_NE(host, nullptr) << "the function tree's entry opens the page of kind 51";
  CMechanismAnalysisDlg* page = host->Servo();
  ASSERT_EQ(host->Dialog(), page);
  EXPECT_EQ(page->m_strDevName, "QS7_1");
  ASSERT_NE(page->m_pDataSrv, nullptr);

  SetText(page, CMechAnalysisView::kIdSmoothEdit, "0");
  SetText(page, CMechAnalysisView::kIdAmplitude, "300");
  Click(page, CMechAnalysisView::kIdStart);
  ASSERT_TRUE(page->IsTesting()) << ::testing::PrintToString(Boxes());
  // Both conditions are needed, since the end of the run alone does not show that its two curves
  // are drawn.
  ASSERT_TRUE(WaitFor([&] { return !page->IsTesting() && page->Graph()->CurveCount() == 2; }, kLongWaitMs));
  const int rate = page->m_nSampleRate;
  // Spacing of the frequency points: a rate of 8000 gives 3.90625.
  const double step = rate / 2048.0;
  const drivesim::CServoMechanism plant(servo.MechanismParams(), servo.LoopSettings(), rate);
  double cutoff = 0;
  // Looks for the first point above zero frequency where the simulated loop's gain is below -3 dB,
  // a magnitude under about 0.708. Finding it makes cutoff non-zero, which ends the loop.
  for (int k = 1; k < 1024 && cutoff == 0; ++k)
    if (20 * std::log10(std::abs(plant.ClosedLoopResponse(k * step))) < -3.0) cutoff = k * step;
  // The page can only be right to within one frequency step. The small extra takes up rounding.
  EXPECT_NEAR(page->CutFreq(), cutoff, step + 1e-9);
  // setChecked does not emit clicked, so the two page handlers are called by hand.
  static_cast<QAbstractButton*>(GetDlgItem(page, CMechAnalysisView::kIdStopPoint))->setChecked(true);
  page->OnCheckShow();
  page->OnBntShowCoordinate();
  QApplication::processEvents();
  EXPECT_TRUE(Frame()->grab().save(Out("mechan-page-servo.png")));

  // A second test, and the page closed while it runs.
  servo.SetAnalysisMs(60000);
  Click(page, CMechAnalysisView::kIdStart);
  ASSERT_TRUE(page->IsTesting());
  // The drive must really be exciting before the page closes, or the later wait for it to stop
  // would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return servo.Exciting(); }));
  CPageProc::Instance()->CloseAllPages();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_TRUE(WaitFor([&] { return !servo.Exciting(); }));
  // Starts at -1 so that a read which leaves the variable alone cannot pass for 0.
  qint64 servoOn = -1;
  servoLine.Model().GetValue(0x2F08, servoOn);
  EXPECT_EQ(servoOn, 0);
}

namespace {

class MechanismRack : public shelltest::Drive470Rack {
 protected:
  // The module is built on station 2 of the bus, so it has to wait until the stations are loaded.
  void StationsLoaded() override { module = std::make_unique<drivesim::CTQ470Module>(*bus.Station(2)); }
  void TearDown() override {
    // The rack is taken down while the module still exists, and the module is released only
    // afterwards.
    Drive470Rack::TearDown();
    module.reset();
  }
  std::unique_ptr<drivesim::CTQ470Module> module;
};

}  // namespace

TEST_F(MechanismRack, TheTq470EntryOpensTheInverterModulePage) {
  ASSERT_EQ(CProjProc::Instance()->GetSelectDeviceName(), "TQ470_1");
  ASSERT_EQ(Command(kCmdConnect), 1);
  QPointer<CPage_8> host = OpenMechanismPage(Frame());
  ASSERT_NE(host, nullptr);
  CTQMechanismAnalysisDlg* page = host->Inverter();
  ASSERT_EQ(host->Dialog(), page);
  EXPECT_EQ(page->m_strDevName, "TQ470_1");
  auto* modules = static_cast<QComboBox*>(GetDlgItem(page, CTQMechanismAnalysisDlg::kIdModule));
  ASSERT_EQ(modules->count(), 2) << "the inverter and the servo; the rectifier has nothing to analyse";
  // findText returns -1 for a missing entry, so the sign tells present from absent.
  EXPECT_GE(modules->findText("Inverter_2"), 0);
  EXPECT_LT(modules->findText("Rectifier_1"), 0);
  QApplication::processEvents();
  EXPECT_TRUE(Frame()->grab().save(Out("mechan-page-tq470.png")));
}
