// The inverter-module analysis page against a simulated TQ470 rack: the
// Drive470 sample's TQ470_1 (a rectifier at bus address 1, an inverter at 2,
// a servo at 4) on COM1, the inverter answering the module's mechanism test
// (drivesim/tq470module.h). A closed-loop test of the inverter runs through
// the A3 sequence and the oscilloscope stream and shows the module plant's
// curve (its cut-off within one frequency step of the closed form's -3 dB
// point), the stop button mid-test writes the module back to idle, a module
// not in speed mode is refused before anything is written, the inputs are
// checked by test type, and closing the page during a test ends it
// drive-side. Leaves build/test-output/mechan-tq470.msf, mechan-tq470.png and
// the plant in mechan-plant.txt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <map>

#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "drivesim/tq470module.h"
#include "linkhub/devexterbusframe.h"
#include "mechkit/jadrgraph.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "programfolder.h"
#include "projectcore/logicmanage.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "tqfeatures/tqmechanismanalysisdlg.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);
const QString kRack = QStringLiteral("TQ470_1");
constexpr int kInverter = 2;  // bus address of the module under test
constexpr int kLongWaitMs = 30000;

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

double Db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

class TqMechanismE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
    const std::tuple<int, const char*, const char*> drives[] = {
        {1, "Rectifier/470_Rec", "1.0"}, {2, "Inverter/470_Inv", "1.1"}, {4, "Servo/470_Sev", "1.0"}};
    for (const auto& [address, model, version] : drives) {
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(address));
      drivesim::CDefinitionModelLoader loader(
          win::ProgramFolder() +
              QStringLiteral("device/Inv_ProductLine/Module/%1/FuncCodeInf %2/FunCodeInf.xml").arg(model, version),
          QString());
      ASSERT_TRUE(s.LoadModel(loader));
    }
    module = std::make_unique<drivesim::CTQ470Module>(*bus.Station(kInverter));
    module->SetReadyDelayMs(20);
    watch = std::make_unique<drivesim::CStationWatch>(*bus.Station(kInverter));
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_TRUE(folder.CopySample("Drive470"));
    ASSERT_EQ(logic.LoadProjFile("./projects/Drive470/Drive470.inx"), 1);
    CInvModuleAccess::SetDeviceManage(logic.GetIDeviceInterface());
    ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kRack)->OpenConnect(kRack), 0);
    CTQMechanismAnalysisDlg::SetReadyPollMs(100);  // five looks at A3-00 within half a second
    CMechAnalysisView::SetFileChooser([this](QWidget*, bool, const QString&) { return chosen; });
  }
  void TearDown() override {
    dlg.reset();
    CMechAnalysisView::SetFileChooser(nullptr);
    logic.GetIDeviceInterface()->CreateISetDeviceInfo(kRack)->CloseConnect(kRack);
    CInvModuleAccess::SetDeviceManage(nullptr);
    bus.SetOutput({});
    line.Stop();
    CMessageBoxService::Instance()->Reset();
  }
  void OpenPage(const char* moduleName = "Inverter_2") {
    dlg = std::make_unique<CTQMechanismAnalysisDlg>();
    dlg->SetCurDevName(kRack);
    dlg->resize(1100, 640);
    ASSERT_TRUE(dlg->Create());
    dlg->show();
    auto* combo = static_cast<QComboBox*>(GetDlgItem(dlg.get(), CTQMechanismAnalysisDlg::kIdModule));
    const int index = combo->findText(moduleName);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    dlg->OnCbnSelchangeCombo();
    ASSERT_GE(dlg->ModuleId(), 0);
    ASSERT_TRUE(simclient::WaitFor([&] { return dlg->Access().DataSrv()->GetModuleConnectState(dlg->ModuleId()); }));
    Text(CMechAnalysisView::kIdSmoothEdit, "0");
  }
  void Text(int id, const QString& text) { static_cast<QLineEdit*>(GetDlgItem(dlg.get(), id))->setText(text); }
  void Click(int id) { dlg->OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }
  qint64 Reg(WORD r) {
    qint64 v = -1;
    bus.Station(kInverter)->Model().GetValue(r, v);
    return v;
  }
  std::vector<int> TakeBoxes() {
    std::vector<int> n = CMessageBoxService::Instance()->ShownTextNumbers();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return n;
  }
  bool Idle() {
    return simclient::WaitFor([&] { return !dlg->IsTesting(); }, kLongWaitMs) && Reg(0xA305) == 0 && Reg(0x2800) == 0 &&
           !module->Exciting();
  }

  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::unique_ptr<drivesim::CTQ470Module> module;
  std::unique_ptr<drivesim::CStationWatch> watch;
  CLogicManage logic;
  std::unique_ptr<CTQMechanismAnalysisDlg> dlg;
  QString chosen;
};

}  // namespace

TEST_F(TqMechanismE2E, AClosedLoopTestOfModule2ShowsThePlantsCurve) {
  OpenPage();
  // The modules that drive a motor: the rectifier has nothing to analyse.
  auto* modules = static_cast<QComboBox*>(GetDlgItem(dlg.get(), CTQMechanismAnalysisDlg::kIdModule));
  EXPECT_EQ(modules->count(), 2);
  EXPECT_LT(modules->findText("Rectifier_1"), 0);
  EXPECT_FALSE(GetDlgItem(dlg.get(), CMechAnalysisView::kIdOffset)->isEnabled());  // closed loop: no speed amplitude
  Text(CMechAnalysisView::kIdAmplitude, "300");
  Click(CMechAnalysisView::kIdStart);
  ASSERT_TRUE(dlg->IsTesting()) << ::testing::PrintToString(TakeBoxes());
  EXPECT_EQ(Reg(0xA301), 1);
  EXPECT_EQ(Reg(0xA302), 300);
  EXPECT_EQ(Reg(0xF002), 0);
  ASSERT_TRUE(Idle());
  ASSERT_EQ(dlg->Graph()->CurveCount(), 2) << ::testing::PrintToString(TakeBoxes());
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(dlg->PointCount(), 4096);
  // Collection began at the counter's first value in 1..4096, and the counter ran on from there.
  EXPECT_EQ(dlg->Counter()[1] - dlg->Counter()[0], 1.0);

  const int rate = module->Rate();
  const double step = rate / 2048.0;
  double cutoff = 0;
  for (int k = 1; k < 1024 && cutoff == 0; ++k)
    if (Db(module->ClosedLoopResponse(k * step)) < -3.0) cutoff = k * step;
  ASSERT_GT(cutoff, 0);
  EXPECT_NEAR(dlg->CutFreq(), cutoff, step + 1e-9);
  // The curve follows the closed form below the loop's bandwidth and around the resonance.
  const double* f = dlg->ResultFreq(CMechAnalysisView::kKindNewClosed);
  const double* g = dlg->ResultGain(CMechAnalysisView::kKindNewClosed);
  for (int i = 4; i < 400; i += 37) EXPECT_NEAR(g[i], Db(module->ClosedLoopResponse(f[i])), 1.0) << f[i];

  chosen = Out("mechan-tq470.msf");
  QFile::remove(chosen);
  Click(CMechAnalysisView::kIdSave);
  QFile saved(chosen);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = saved.readAll().split('\n');
  EXPECT_EQ(lines[1].trimmed(), "300");  // the current amplitude
  EXPECT_EQ(lines[2].trimmed(), "1");    // the speed amplitude of the edit
  QApplication::processEvents();
  EXPECT_TRUE(dlg->grab().save(Out("mechan-tq470.png")));
  QFile dump(CMechAnalysisView::DumpFolder() + "captured.csv");
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll().count('\n'), 8192);
  QFile ids(CMechAnalysisView::DumpFolder() + "captureID.csv");
  ASSERT_TRUE(ids.open(QIODevice::ReadOnly));
  EXPECT_EQ(ids.readAll().count('\n'), 4096);

  QFile plant(Out("mechan-plant.txt"));
  ASSERT_TRUE(plant.open(QIODevice::WriteOnly | QIODevice::Append));
  QTextStream(&plant) << module->Describe() << "; -3 dB at " << cutoff << " Hz (page " << dlg->CutFreq() << ")\n";
}

TEST_F(TqMechanismE2E, TheStopButtonMidTestWritesTheModuleBackToIdle) {
  OpenPage();
  Text(CMechAnalysisView::kIdAmplitude, "300");
  Click(CMechAnalysisView::kIdStart);
  ASSERT_TRUE(dlg->IsTesting());
  EXPECT_TRUE(module->Exciting());
  Click(CMechAnalysisView::kIdStop);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(dlg->Graph()->CurveCount(), 0);  // no result after a stop
  EXPECT_TRUE(GetDlgItem(dlg.get(), CMechAnalysisView::kIdStart)->isEnabled());
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(TqMechanismE2E, ClosingThePageDuringATestEndsItDriveSide) {
  OpenPage();
  Text(CMechAnalysisView::kIdAmplitude, "300");
  Click(CMechAnalysisView::kIdStart);
  ASSERT_TRUE(dlg->IsTesting());
  dlg->close();  // refused while running
  EXPECT_TRUE(dlg->IsTesting());
  dlg.reset();
  EXPECT_EQ(Reg(0xA305), 0);
  EXPECT_EQ(Reg(0x2800), 0);
  EXPECT_FALSE(module->Exciting());
}

TEST_F(TqMechanismE2E, StartsAreRefusedBeforeAnythingIsWritten) {
  OpenPage();
  struct Case {
    const char* what;
    int speedMode;
    bool open;
    const char *current, *speed, *offset;
    std::vector<int> boxes;
    bool started;
  };
  const Case cases[] = {
      {"not in speed mode", 1, false, "300", "1", "0", {1270}, false},
      {"speed amplitude too large, open loop", 0, true, "30", "60000", "0", {10147, 1272}, false},
      {"current amplitude too large", 0, false, "10001", "1", "0", {10147, 1272}, false},
      {"offset below its range", 0, false, "300", "1", "-10001", {10147, 1272}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Station(kInverter)->Model().SetValue(0xA000, c.speedMode);
    static_cast<QRadioButton*>(
        GetDlgItem(dlg.get(), c.open ? CMechAnalysisView::kIdOpenLoop : CMechAnalysisView::kIdClosedLoop))
        ->setChecked(true);
    Click(c.open ? CMechAnalysisView::kIdOpenLoop : CMechAnalysisView::kIdClosedLoop);
    Text(CMechAnalysisView::kIdAmplitude, c.current);
    Text(CMechAnalysisView::kIdOffset, c.speed);
    Text(CMechAnalysisView::kIdCurrent, c.offset);
    const std::size_t writesBefore = watch->Writes().size();
    Click(CMechAnalysisView::kIdStart);
    EXPECT_EQ(dlg->IsTesting(), c.started);
    EXPECT_EQ(TakeBoxes(), c.boxes);
    // Nothing that excites was written.
    for (std::size_t i = writesBefore; i < watch->Writes().size(); ++i) {
      EXPECT_NE(watch->Writes()[i].address, 0x2800);
      EXPECT_NE(watch->Writes()[i].address, 0xA305);
    }
    if (c.speedMode != 0) EXPECT_EQ(watch->Writes().size(), writesBefore);
  }
  // The speed amplitude is neither checked nor written for the closed loop.
  bus.Station(kInverter)->Model().SetValue(0xA000, 0);
  static_cast<QRadioButton*>(GetDlgItem(dlg.get(), CMechAnalysisView::kIdClosedLoop))->setChecked(true);
  Click(CMechAnalysisView::kIdClosedLoop);
  Text(CMechAnalysisView::kIdAmplitude, "300");
  Text(CMechAnalysisView::kIdOffset, "60000");
  Text(CMechAnalysisView::kIdCurrent, "0");
  Click(CMechAnalysisView::kIdStart);
  EXPECT_TRUE(dlg->IsTesting());
  EXPECT_EQ(Reg(0xA303), 0);
  Click(CMechAnalysisView::kIdStop);
  ASSERT_TRUE(Idle());
}

// A module without the speed-mode code: the box names the register, the code
// with what it is for, and why, in the workbench's language and without a
// shouted "0XA000".
TEST_F(TqMechanismE2E, AFailedReadSaysWhichCodeAndWhy) {
  OpenPage("Servo_4");  // this rack's servo module has no test codes
  Click(CMechAnalysisView::kIdStart);
  EXPECT_FALSE(dlg->IsTesting());
  const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().textNumber, CInvModuleAccess::kTextReadFailed);
  const QString text = shown.front().text;
  EXPECT_TRUE(text.startsWith(LanText(CInvModuleAccess::kTextReadFailed).arg("A000"))) << text.toStdString();
  EXPECT_TRUE(text.contains("0xA000")) << text.toStdString();
  EXPECT_TRUE(text.contains(LanText(43409).arg("A0-00 (" + LanText(46510) + ")"))) << text.toStdString();
  EXPECT_TRUE(text.contains("A0-00 (control mode)")) << text.toStdString();
  EXPECT_TRUE(text.contains(LanText(43412))) << "refused by the module: " << text.toStdString();
  EXPECT_EQ(TakeBoxes(), (std::vector<int>{CInvModuleAccess::kTextReadFailed, 1269}));
}

// A recorded block lands at its place in the 20480-sample buffer as signed
// 16-bit values; the later channel wins; nothing is written past the buffer
// or for a block outside it.
TEST(TqMechanismBlocks, ABlockLandsAtItsPlaceInTheSampleBuffer) {
  constexpr int kBlock = CTQMechanismAnalysisDlg::kPoints;
  constexpr int kLast = CTQMechanismAnalysisDlg::kSamples - 1;
  struct Case {
    const char* what;
    int block;
    std::map<BYTE, std::vector<std::int32_t>> channels;
    std::vector<std::pair<int, double>> expected;  // buffer position, value
    long written;                                  // positions no longer 0
  };
  const std::vector<std::int32_t> longChannel(kBlock + 10, 7);
  const Case cases[] = {
      {"low 16 bits, signed", 0, {{1, {0x1FFFF, 0x7FFF, 0x8000, 12}}}, {{0, -1}, {1, 32767}, {2, -32768}, {3, 12}}, 4},
      {"the later channel wins", 2, {{1, {5, 6}}, {3, {-9}}}, {{2 * kBlock, -9}, {2 * kBlock + 1, 6}}, 2},
      {"the last block stops at the buffer's end", 4, {{1, longChannel}}, {{4 * kBlock, 7}, {kLast, 7}}, kBlock},
      {"a block past the buffer", 5, {{1, {1, 2, 3}}}, {}, 0},
      {"a negative block", -1, {{1, {1, 2, 3}}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTQMechanismAnalysisDlg dlg;
    dlg.SaveOrigBlockData(c.channels, c.block);
    const std::vector<double>& s = dlg.Samples();
    ASSERT_EQ(static_cast<int>(s.size()), CTQMechanismAnalysisDlg::kSamples);
    for (const auto& [at, value] : c.expected) EXPECT_EQ(s[at], value) << "at " << at;
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](double v) { return v != 0.0; }), c.written);
  }
}
