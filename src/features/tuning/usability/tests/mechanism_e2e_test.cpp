// The servo's mechanism analysis page against the simulated servo of the
// ServoBench sample: a new closed-loop test shows the mechanism's curve with
// its cut-off within one frequency step of the simulated loop's -3 dB point
// and its resonance; the notch dialog writes notch 1 at the resonance and a
// second test shows the peak at least 10 dB lower; both are saved (.msf,
// .bmp), the first reloaded and compared with the second; an open-loop test
// follows the plant; the classic test of an older drive (its rates, its
// parameter checks, its dump); and every way a running test ends leaves the
// drive not exciting: the stop button, a stop write the drive refuses, the
// page closed, the link lost. Leaves build/test-output/mechan-newclosed.msf,
// mechan-notched.msf, mechan-openloop.msf, their pictures, mechan-plant.txt,
// mechan-compare-servo.png and mechan-notch.png.
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextStream>
#include <cmath>
#include <numbers>

#include "drivesim/drivesim.h"
#include "drivesim/servoanalyses.h"
#include "drivesim/servodrive.h"
#include "linkhub/devexterbusframe.h"
#include "mechkit/jadrgraph.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "programfolder.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "tuningtestsupport.h"
#include "usability/editusability.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/mechanismanalysisdlg.h"
#include "usability/setxbq.h"
#include "usability/usabilitykeymap.h"
#include "win/profile.h"
#include "winui/ctrlid.h"

using namespace tuningtest;

namespace {

// The events of one file name in a folder (inotify): renames into the
// folder, and writes to the file itself.
class FolderWatch {
 public:
  struct Events {
    int renamedInto = 0;
    int writtenInPlace = 0;
  };
  explicit FolderWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_MODIFY);
  }
  ~FolderWatch() {
    if (fd_ >= 0) close(fd_);
  }
  Events Take(const QString& name) {
    Events got;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len && QString::fromLocal8Bit(e->name) == name) {
          if (e->mask & IN_MOVED_TO) ++got.renamedInto;
          if (e->mask & IN_MODIFY) ++got.writtenInPlace;
        }
        p += sizeof(inotify_event) + e->len;
      }
    }
    return got;
  }

 private:
  int fd_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);
const QString kServo = QStringLiteral("QS7_1");
constexpr int kLongWaitMs = 30000;

double Db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

class MechanismE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    servo->SetAnalysisMs(50);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")));
    ScriptBoxes();
    CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    keys->SetDevices(ProjectDevices(&logic));
    ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
    CMechanismAnalysisDlg::SetLinkPollMs(20);
    CMechAnalysisView::SetFileChooser([this](QWidget*, bool, const QString&) { return chosen; });
  }
  void TearDown() override {
    dlg.reset();
    CMechAnalysisView::SetFileChooser(nullptr);
    logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
    keys->SetDevices(nullptr);
    CMessageBoxService::Instance()->Reset();
  }
  void OpenPage() {
    dlg = std::make_unique<CMechanismAnalysisDlg>();
    dlg->SetCurDevName(kServo);
    dlg->resize(1100, 640);
    dlg->Create();
    dlg->show();
    ASSERT_NE(dlg->m_pDataSrv, nullptr);
    SetText(CMechAnalysisView::kIdSmoothEdit, "0");  // the raw curves
  }
  void SetText(int id, const QString& text) { static_cast<QLineEdit*>(GetDlgItem(dlg.get(), id))->setText(text); }
  void Click(int id) { dlg->OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }
  void Radio(int id) {
    static_cast<QRadioButton*>(GetDlgItem(dlg.get(), id))->setChecked(true);
    Click(id);
  }
  bool Enabled(int id) { return GetDlgItem(dlg.get(), id)->isEnabled(); }
  // Starts a test and waits for its result.
  bool RunTest() {
    Click(CMechAnalysisView::kIdStart);
    if (!dlg->IsTesting()) return false;
    return WaitFor([&] { return !dlg->IsTesting() && dlg->Graph()->CurveCount() == 2; }, kLongWaitMs);
  }
  CJadrCurve* Gain() { return dlg->Graph()->GetCurve(LanText(CMechAnalysisView::kTextGainCurve)); }
  // The result's gain nearest to f.
  double GainAt(double f) {
    const double* freq = dlg->ResultFreq(dlg->Kind());
    const double* gain = dlg->ResultGain(dlg->Kind());
    int best = 0;
    for (int i = 0; i < dlg->ResultCount(); ++i)
      if (std::abs(freq[i] - f) < std::abs(freq[best] - f)) best = i;
    return gain[best];
  }
  drivesim::CServoMechanism Mechanism(int rate) {
    return drivesim::CServoMechanism(servo->MechanismParams(), servo->LoopSettings(), rate);
  }
  qint64 Register(WORD address) {
    qint64 v = -1;
    line.Model().GetValue(address, v);
    return v;
  }
  std::vector<int> TakeBoxes() {
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown())
      std::printf("box %d: %s\n", b.textNumber, qUtf8Printable(b.text));
    std::vector<int> n = CMessageBoxService::Instance()->ShownTextNumbers();
    ScriptBoxes();
    return n;
  }

  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CLogicManage logic;
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  std::unique_ptr<CMechanismAnalysisDlg> dlg;
  QString chosen;
};

}  // namespace

TEST_F(MechanismE2E, ANotchAtTheResonanceLowersTheClosedLoopPeak) {
  OpenPage();
  // The sample drive offers the newer tests: the open loop is enabled, the offset is not.
  EXPECT_EQ(dlg->m_bNewRigAnaly, 1);
  EXPECT_TRUE(Enabled(CMechAnalysisView::kIdOpenLoop));
  EXPECT_FALSE(Enabled(CMechAnalysisView::kIdOffset));
  SetText(CMechAnalysisView::kIdAmplitude, "300");
  ASSERT_TRUE(RunTest());
  const int rate = dlg->m_nSampleRate;
  ASSERT_EQ(rate, 8000);
  const double step = rate / 2048.0;
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(servo->Exciting());

  // The cut-off: the first grid frequency where the loop's closed form falls below -3 dB.
  const drivesim::CServoMechanism plant = Mechanism(rate);
  double cutoff = 0;
  for (int k = 1; k < 1024 && cutoff == 0; ++k)
    if (Db(plant.ClosedLoopResponse(k * step)) < -3.0) cutoff = k * step;
  ASSERT_GT(cutoff, 0);
  EXPECT_NEAR(dlg->CutFreq(), cutoff, step + 1e-9);
  EXPECT_LT(dlg->CutGain(), -3.0);
  // The resonance: the highest point of the closed loop above the cut-off, where the model has it.
  double peakF = 0, peakDb = -1e9;
  for (int k = static_cast<int>(300.0 / step); k < 1000; ++k) {  // the mechanical resonance, above the loop's own peak
    const double d = Db(plant.ClosedLoopResponse(k * step));
    if (d > peakDb) peakDb = d, peakF = k * step;
  }
  EXPECT_NEAR(GainAt(peakF), peakDb, 1.0);
  const double before = GainAt(peakF);
  chosen = OutputPath("mechan-newclosed.msf");
  QFile::remove(chosen);
  Click(CMechAnalysisView::kIdSave);
  ASSERT_TRUE(QFile::exists(chosen));
  ASSERT_TRUE(dlg->SaveResultTo(OutputPath("mechan-newclosed.bmp")));

  // The notch dialog: notch 1 at the resonance, full depth, width 2.
  Click(CMechanismAnalysisDlg::kIdNotch);
  CSetXBQ* notch = dlg->NotchDialog();
  ASSERT_NE(notch, nullptr);
  EXPECT_EQ(notch->ReadCount(), 1);
  CListCtrlUsabilityJog* list = notch->List();
  const struct {
    int row;
    int value;
  } edits[] = {{0, static_cast<int>(std::lround(peakF))}, {1, 2}, {2, 0}};
  for (const auto& e : edits) {
    list->m_nRow = e.row;  // as a double-click on the cell leaves them
    list->m_nCol = CListCtrlUsabilityJog::kValue;
    list->ShowCellEdit(CListCtrlUsabilityJog::kValue, e.row, true);
    CEditUsability* editor = list->Editor(e.row);
    editor->setText(QString::number(e.value));
    QTest::keyClick(editor, Qt::Key_Return);
  }
  notch->OnWrite();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Register(0x090C), std::lround(peakF));
  EXPECT_EQ(Register(0x090D), 2);
  Click(CMechanismAnalysisDlg::kIdNotch);  // shown again, not read again
  EXPECT_EQ(dlg->NotchDialog(), notch);
  EXPECT_EQ(notch->ReadCount(), 1);
  notch->resize(520, 300);
  QApplication::processEvents();
  EXPECT_TRUE(notch->grab().save(OutputPath("mechan-notch.png")));
  // A frequency outside 50..4000 is refused by the cell.
  for (const char* bad : {"49", "4001"}) EXPECT_FALSE(list->Editor(0)->CheckValue(bad)) << bad;
  for (const char* good : {"50", "4000"}) EXPECT_TRUE(list->Editor(0)->CheckValue(good)) << good;
  TakeBoxes();

  // The second test: the peak is at least 10 dB lower.
  ASSERT_TRUE(RunTest());
  const double after = GainAt(peakF);
  EXPECT_LT(after, before - 10.0) << "before " << before << " after " << after;
  const drivesim::CServoMechanism notched = Mechanism(rate);
  // The loop's closed form with the notch lies deeper still (the measurement's floor is the 16-bit samples).
  EXPECT_LT(Db(notched.ClosedLoopResponse(peakF)), before - 10.0);
  chosen = OutputPath("mechan-notched.msf");
  QFile::remove(chosen);
  Click(CMechAnalysisView::kIdSave);
  ASSERT_TRUE(QFile::exists(chosen));
  ASSERT_TRUE(dlg->SaveResultTo(OutputPath("mechan-notched.bmp")));

  // The first reloaded and compared with the second.
  chosen = OutputPath("mechan-newclosed.msf");
  Click(CMechAnalysisView::kIdLoad);
  ASSERT_EQ(dlg->Graph()->CurveCount(), 2);
  EXPECT_NEAR(GainAt(peakF), before, 0.01);
  EXPECT_EQ(static_cast<QLineEdit*>(GetDlgItem(dlg.get(), CMechAnalysisView::kIdAmplitude))->text(), "300");
  chosen = OutputPath("mechan-notched.msf");
  Click(CMechAnalysisView::kIdCompare);
  ASSERT_EQ(dlg->Graph()->CurveCount(), 4);
  QApplication::processEvents();
  EXPECT_TRUE(dlg->grab().save(OutputPath("mechan-compare-servo.png")));

  QFile plantFile(OutputPath("mechan-plant.txt"));
  ASSERT_TRUE(plantFile.open(QIODevice::WriteOnly | QIODevice::Append));
  QTextStream out(&plantFile);
  const drivesim::tagMechanismParams p = servo->MechanismParams();
  const drivesim::tagLoopSettings l = servo->LoopSettings();
  out << "servo QS7_1: j1 " << p.j1 << " j2 " << p.j2 << " k " << p.k << " c " << p.c << " b1 " << p.b1 << " b2 "
      << p.b2 << " tau_i " << p.tauI << " rated torque " << p.ratedTorque << "; speed loop " << l.speedGainHz
      << " Hz, integral " << l.integralMs << " ms, inertia ratio " << l.inertiaRatio << "; rate " << rate
      << " Hz; -3 dB at " << cutoff << " Hz (page " << dlg->CutFreq() << "); resonance " << peakF << " Hz " << peakDb
      << " dB, with notch 1 there " << after << " dB\n";
}

TEST_F(MechanismE2E, AnOpenLoopTestFollowsThePlant) {
  OpenPage();
  Radio(CMechAnalysisView::kIdOpenLoop);
  EXPECT_TRUE(Enabled(CMechAnalysisView::kIdCurrent));
  EXPECT_FALSE(Enabled(CMechAnalysisView::kIdAmplitude));
  SetText(CMechAnalysisView::kIdCurrent, "30");
  ASSERT_TRUE(RunTest());
  const int rate = dlg->m_nSampleRate;
  const drivesim::CServoMechanism plant = Mechanism(rate);
  const drivesim::tagMechanismParams p = servo->MechanismParams();
  const double countsRatio =
      60.0 / (2 * M_PI) * drivesim::kSpeedCountsPerRpm / (drivesim::kTorqueCountsPerPercent * 100.0 / p.ratedTorque);
  for (double f : {0.05 * rate, 0.1 * rate, 0.2 * rate})
    EXPECT_NEAR(GainAt(f), Db(plant.OpenLoopResponse(f) * countsRatio), 1.0) << f;
  // The cut-off of the open loop is its first gain below 0 dB.
  const double* gain = dlg->ResultGain(CMechAnalysisView::kKindOpen);
  int first = -1;
  for (int i = 0; i < dlg->ResultCount() && first < 0; ++i)
    if (gain[i] < 0) first = i;
  if (first >= 0) EXPECT_DOUBLE_EQ(dlg->CutFreq(), dlg->ResultFreq(CMechAnalysisView::kKindOpen)[first]);
  chosen = OutputPath("mechan-openloop.msf");
  QFile::remove(chosen);
  Click(CMechAnalysisView::kIdSave);
  QFile f(chosen);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  EXPECT_EQ(lines[1].trimmed(), "30");
  EXPECT_EQ(lines[2].trimmed(), "1001");
  // The dump of the raw samples: 20480 lines.
  QFile dump(CMechAnalysisView::DumpFolder() + "captured.csv");
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll().count('\n'), 20480);
  EXPECT_FALSE(servo->Exciting());
}

TEST_F(MechanismE2E, EveryEndOfARunningTestStopsTheDrive) {
  servo->SetAnalysisMs(60000);  // the drive excites until told otherwise
  struct Case {
    const char* how;
    std::vector<int> boxes;
  };
  const Case cases[] = {{"stop button", {}}, {"refused stop write", {10190}}, {"page closed", {}}, {"link lost", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    OpenPage();
    SetText(CMechAnalysisView::kIdAmplitude, "100");
    Click(CMechAnalysisView::kIdStart);
    ASSERT_TRUE(dlg->IsTesting());
    ASSERT_TRUE(WaitFor([&] { return servo->Exciting(); }));
    EXPECT_FALSE(Enabled(CMechAnalysisView::kIdStart));
    const std::string how = c.how;
    if (how == "stop button") {
      Click(CMechAnalysisView::kIdStop);
    } else if (how == "refused stop write") {
      servo->RefuseWritesTo(0x2F08, 4);  // JOG_11, H2F-08: the servo-off write fails
      Click(CMechAnalysisView::kIdStop);
      servo->RefuseWritesTo(0x2F08, 0);
    } else if (how == "page closed") {
      dlg->close();  // closing is refused while the test runs
      EXPECT_TRUE(dlg->IsTesting());
      dlg.reset();  // the page goes
    } else {
      logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
      ASSERT_TRUE(WaitFor([&] { return !dlg->IsTesting(); }));
      EXPECT_TRUE(Enabled(CMechAnalysisView::kIdStart));
      ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
      // The drive heard nothing after the link went: the page's stop reaches it once the link is back.
      dlg->StopMA();
    }
    EXPECT_TRUE(WaitFor([&] { return !servo->Exciting(); }));
    ASSERT_FALSE(servo->Writes(0x2F00).empty());
    EXPECT_EQ(servo->Writes(0x2F00).back(), 40);  // JOG_9: the keep-alive ended
    if (dlg) {
      EXPECT_FALSE(dlg->IsTesting());
      EXPECT_TRUE(Enabled(CMechAnalysisView::kIdStart));
      EXPECT_FALSE(Enabled(CMechAnalysisView::kIdStop));
      EXPECT_EQ(dlg->Graph()->CurveCount(), 0);
    }
    std::vector<int> boxes = TakeBoxes();
    EXPECT_EQ(boxes, c.boxes);
    dlg.reset();
  }
}

TEST_F(MechanismE2E, AnOlderDriveRunsTheClassicTestWithItsChecks) {
  servo->SetAnalysisCapability(0);  // JOG_76 bit 0 clear: the classic test only
  OpenPage();
  EXPECT_EQ(dlg->m_bNewRigAnaly, 0);
  EXPECT_FALSE(Enabled(CMechAnalysisView::kIdOpenLoop));
  EXPECT_TRUE(Enabled(CMechAnalysisView::kIdOffset));
  // The parameter checks: the first failing one shows its box and nothing starts.
  struct Case {
    const char* amplitude;
    const char* offset;
    std::vector<int> boxes;
  };
  const Case refused[] = {{"", "200", {10143}},     {"12.5", "200", {10145}}, {"abc", "200", {10146}},
                          {"0", "200", {10147}},    {"51", "200", {10147}},   {"20", "-1001", {10147}},
                          {"20", "1000.5", {10145}}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.amplitude);
    SetText(CMechAnalysisView::kIdAmplitude, c.amplitude);
    SetText(CMechAnalysisView::kIdOffset, c.offset);
    Click(CMechAnalysisView::kIdStart);
    EXPECT_FALSE(dlg->IsTesting());
    EXPECT_EQ(TakeBoxes(), c.boxes);
    ASSERT_FALSE(servo->Writes(0x2F08).empty());
    EXPECT_EQ(servo->Writes(0x2F08).back(), 0);  // the servo was switched off
  }
  // "5" followed by letters is taken as 5; offset -1000 is accepted.
  SetText(CMechAnalysisView::kIdAmplitude, "5rpm");
  SetText(CMechAnalysisView::kIdOffset, "-1000");
  // The settings and the dump are replaced whole (renamed into place), never
  // rewritten in place, where a kill would leave them empty or cut.
  QDir().mkpath(QFileInfo(CMechanismAnalysisDlg::UserSettingsPath()).absolutePath());
  FolderWatch settingsWatch(QFileInfo(CMechanismAnalysisDlg::UserSettingsPath()).absolutePath());
  FolderWatch dumpWatch(CMechAnalysisView::DumpFolder());
  ASSERT_TRUE(RunTest());
  const QString settingsName = QFileInfo(CMechanismAnalysisDlg::UserSettingsPath()).fileName();
  const FolderWatch::Events settingsEvents = settingsWatch.Take(settingsName);
  EXPECT_GE(settingsEvents.renamedInto, 1);
  EXPECT_EQ(settingsEvents.writtenInPlace, 0);
  const FolderWatch::Events dumpEvents = dumpWatch.Take("captured.csv");
  EXPECT_EQ(dumpEvents.renamedInto, 1);
  EXPECT_EQ(dumpEvents.writtenInPlace, 0);
  EXPECT_EQ(dlg->m_nAmplitude, 5);
  // 8000 Hz: the classic analysis takes 2048 samples, 1023 points.
  EXPECT_EQ(dlg->m_nSampleRate, 8000);
  EXPECT_EQ(dlg->ResultCount(), 1023);
  QFile dump(CMechAnalysisView::DumpFolder() + "captured.csv");
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll().count('\n'), 4096);
  // The settings file remembers amplitude and offset.
  QFile settings(CMechanismAnalysisDlg::UserSettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_EQ(settings.readAll(), QByteArray("5\n-1000\n"));
  // An open-loop file on this drive checks the open-loop radio, clears the graph and shows nothing.
  chosen = OutputPath("mechan-openloop-old.msf");
  QFile open(chosen);
  ASSERT_TRUE(open.open(QIODevice::WriteOnly));
  open.write("16000\r\n30\r\n1001\r\n2\r\n1\r\n-1\r\n0\r\n-90\r\n0\t0\r\n10\t0\t1\r\n20\t-90\t-1\r\n");
  open.close();
  Click(CMechAnalysisView::kIdLoad);
  EXPECT_EQ(dlg->Graph()->CurveCount(), 0);
  EXPECT_TRUE(static_cast<QRadioButton*>(GetDlgItem(dlg.get(), CMechAnalysisView::kIdOpenLoop))->isChecked());
  // Open loop chosen on this drive: refused with the firmware text.
  Click(CMechAnalysisView::kIdStart);
  EXPECT_FALSE(dlg->IsTesting());
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, QString::fromUtf8("The drive's firmware is too old."));
}

// Two analysis pages, each having run its classic test at its own
// amplitude, turn the same samples into gains each at its own amplitude:
// one period of the drive's Schroeder reference of amplitude A0 answered
// one to one gives 20 log10(A0 / A) dB at every point of a page of
// amplitude A, whatever the other page's test was.
TEST_F(MechanismE2E, TwoPagesEachScaleTheirResultByTheirOwnAmplitude) {
  servo->SetAnalysisCapability(0);  // the classic test
  const auto run = [&](const char* amplitude) {
    OpenPage();
    SetText(CMechAnalysisView::kIdAmplitude, amplitude);
    SetText(CMechAnalysisView::kIdOffset, "0");
    return RunTest();
  };
  ASSERT_TRUE(run("10"));
  std::unique_ptr<CMechanismAnalysisDlg> first = std::move(dlg);
  ASSERT_TRUE(run("50"));
  TakeBoxes();
  ASSERT_EQ(dlg->m_nSampleRate, 8000);

  constexpr int n = 2048;  // one period at 8000 Hz
  constexpr int K = n / 2 - 1;
  constexpr double a0 = 20.0;  // rpm
  std::vector<double> samples(4096, 0.0);
  for (int k = 1; k <= K; ++k) {
    const double phi = -std::numbers::pi * k * (k - 1.0) / K;
    for (int m = 0; m < n; ++m)
      samples[static_cast<std::size_t>(m)] +=
          10.0 * a0 / std::sqrt(K) * std::cos(2.0 * std::numbers::pi * k * m / n + phi);
  }
  const struct {
    CMechanismAnalysisDlg* page;
    double amplitude;
  } pages[] = {{first.get(), 10.0}, {dlg.get(), 50.0}, {first.get(), 10.0}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.amplitude);
    ASSERT_TRUE(p.page->ComputeResult(CMechAnalysisView::kKindClassic, samples.data(), 8000.0));
    ASSERT_EQ(p.page->ResultCount(), K);
    const double want = 20.0 * std::log10(a0 / p.amplitude);
    const double* gain = p.page->ResultGain(CMechAnalysisView::kKindClassic);
    for (int i = 0; i < K; i += 97) ASSERT_NEAR(gain[i], want, 1e-6) << i;
  }
  first.reset();
}

TEST_F(MechanismE2E, ADistortedRecordingIsSaidSoAndKept) {
  servo->SetAnalysisMs(300);
  OpenPage();
  SetText(CMechAnalysisView::kIdAmplitude, "300");
  Click(CMechAnalysisView::kIdStart);
  ASSERT_TRUE(dlg->IsTesting());
  servo->SetRegister(drivesim::kServoDistortionRegister, 1);  // the drive found its recording distorted: JOG_65
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsTesting() && dlg->Graph()->CurveCount() == 2; }, kLongWaitMs));
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("The test result is distorted."));
  EXPECT_EQ(dlg->Graph()->CurveCount(), 2);
}

TEST_F(MechanismE2E, ASettingsFileOfOneLineGivesOffsetZero) {
  QDir().mkpath(QFileInfo(CMechanismAnalysisDlg::UserSettingsPath()).absolutePath());
  QFile settings(CMechanismAnalysisDlg::UserSettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("25\n");
  settings.close();
  OpenPage();
  EXPECT_EQ(static_cast<QLineEdit*>(GetDlgItem(dlg.get(), CMechAnalysisView::kIdAmplitude))->text(), "25");
  EXPECT_EQ(static_cast<QLineEdit*>(GetDlgItem(dlg.get(), CMechAnalysisView::kIdOffset))->text(), "0");
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(MechanismE2E, TheNotchDialogOpensOfflineWithItsFirstValues) {
  OpenPage();
  logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
  Click(CMechanismAnalysisDlg::kIdNotch);
  ASSERT_NE(dlg->NotchDialog(), nullptr);
  EXPECT_EQ(TakeBoxes(), std::vector<int>{10226});
  CListCtrlUsabilityJog* list = dlg->NotchDialog()->List();
  ASSERT_EQ(list->RowCount(), CSetXBQ::kRows);
  const char* first[] = {"2000", "0", "0", "2000", "0", "0"};
  for (int r = 0; r < CSetXBQ::kRows; ++r) EXPECT_EQ(list->CellText(r, CListCtrlUsabilityJog::kValue), first[r]) << r;
  // Offline the start refuses with text 350 and nothing runs.
  Click(CMechAnalysisView::kIdStart);
  EXPECT_FALSE(dlg->IsTesting());
  EXPECT_EQ(TakeBoxes(), std::vector<int>{350});
}
