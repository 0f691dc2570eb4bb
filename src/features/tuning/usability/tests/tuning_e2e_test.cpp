// The tuning foundations against the simulated servo of the ServoBench
// sample: the key map's results through the sample key file (every fault of
// the link as its code), the tuning controls on a test dialog reading and
// writing the drive (a value the drive refuses, a drive gone offline, a
// window without a device), and the newer closed-loop and the open-loop
// analyses recorded from the simulated mechanism, turned into curves by the
// frequency-response maths and held against the mechanism's own response.
// The curves are left in build/test-output/tuning-bode-*.csv and on the
// graph in tuning-analysis.png.
#include <QFile>
#include <QSpinBox>
#include <QTest>
#include <QTextStream>
#include <cmath>
#include <condition_variable>

#include "drivesim/drivesim.h"
#include "drivesim/servoanalyses.h"
#include "drivesim/servodrive.h"
#include "drivesim/writelog.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/iobserver.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "probekit/probekit.h"
#include "programfolder.h"
#include "simclient.h"
#include "tuningtestsupport.h"
#include "usability/comboxadjust.h"
#include "usability/editadjust.h"
#include "usability/editusability.h"
#include "usability/funcrwedit.h"
#include "usability/jadrgraph.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitymsgs.h"
#include "win/profile.h"
#include "winui/messagerecorder.h"

using namespace tuningtest;

namespace {

// The frequency-response state the analyses here run with.
ProbeKit::CAnalysis& Probe() {
  static ProbeKit::CAnalysis probe;
  return probe;
}

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);
const QString kServo = QStringLiteral("QS7_1");
const QString kInverter = QStringLiteral("TQ170_2");

// Registers of the sample servo the tests look at.
constexpr WORD kRigidity = 0x0901;       // H09-01, JOG_34
constexpr WORD kAdaptiveNotch = 0x0902;  // H09-02, JOG_35
constexpr WORD kNotch1Freq = 0x090C;     // H09-12, JOG_37
constexpr WORD kThreshold = 0x2F30;      // H2F-48, JOG_59
constexpr WORD kRunDistance = 0x2F22;    // H2F-34, JOG_26 (32 bits)

// Collects the blocks of an analysis.
class BlockCollector : public IObServer {
 public:
  void OnOscData(void* record) override {
    const auto* r = static_cast<const OSC_DATA*>(record);
    std::lock_guard<std::mutex> lock(mutex_);
    if (r->bAbort) aborted_ = true;
    const auto ch = r->channels.find(1);
    if (ch != r->channels.end() && !ch->second.empty()) {
      const std::size_t at = static_cast<std::size_t>(r->nBlock) * ProbeKit::kBlockSamples;
      if (samples_.size() < at + ch->second.size()) samples_.resize(at + ch->second.size(), 0.0);
      for (std::size_t i = 0; i < ch->second.size(); ++i)
        samples_[at + i] = static_cast<std::int16_t>(ch->second[i] & 0xFFFF);  // 16-bit signed samples
      if (r->IsComplete()) complete_ = true;
    }
    cv_.notify_all();
  }
  int GetObServerType() override { return kObServerWantsOscData; }
  bool WaitComplete() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(simclient::kWaitMs), [&] { return complete_ || aborted_; }) &&
           complete_;
  }
  std::vector<double> Samples() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<double> s = samples_;
    s.resize(ProbeKit::kOpenLoopSamples, 0.0);
    return s;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<double> samples_;
  bool complete_ = false;
  bool aborted_ = false;
};

class TuningE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    servo->SetAnalysisMs(50);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")));
    ScriptBoxes();
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    keys->SetDevices(ProjectDevices(&logic));
    ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
    srv = logic.GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetDataSrv(kServo);
    ASSERT_NE(srv, nullptr);
  }
  void TearDown() override {
    if (srv) srv->DetachObServer(&collector);
    logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
    keys->SetDevices(nullptr);
    CMessageBoxService::Instance()->Reset();
  }
  qint64 Drive(WORD address) {
    qint64 v = -1;
    line.Model().GetValue(address, v);
    return v;
  }
  void GoOffline() { logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo); }

  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;  // destroyed before the line
  CLogicManage logic;
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  CDataSrvBase* srv = nullptr;
  BlockCollector collector;
};

// ---- the key map ---------------------------------------------------------------------------

TEST_F(TuningE2E, TheKeyMapReadsAndWritesTheDriveThroughTheSampleKeyFile) {
  int value = -1;
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_34", &value), 0);
  EXPECT_EQ(value, Drive(kRigidity));
  ASSERT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_34", 20), 0);
  EXPECT_EQ(Drive(kRigidity), 20);
  // A 32-bit key (the run distance: the position is the axis model's own).
  ASSERT_TRUE(line.Model().SetValue(kRunDistance, -123456));
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_26", &value), 0);
  EXPECT_EQ(value, -123456);
  // Every key of the file reaches a register the drive answers.
  for (int k = 0; k <= 76; ++k) {
    if (k == 8) continue;
    const QString key = QString("JOG_%1").arg(k);
    int v = 0;
    EXPECT_EQ(keys->ReadFunCodeByKey(kServo, key, &v), 0) << key.toStdString();
  }
  EXPECT_EQ(keys->m_pDataSrv.load(), srv);
}

// A value by key is the device's own code: what a page reads or writes is
// what the parameter set (the list, the monitor, the reports, a download)
// holds, by the set's rules for an edit not yet downloaded; the drive's
// commands stay out of the set.
TEST_F(TuningE2E, TheKeyMapsReadsAndWritesLandInTheDevicesParameterSet) {
  CFunCodeInterface* set = logic.GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetFunCodeInterface(kServo, -1);
  ASSERT_NE(set, nullptr);
  CFunCode* rigidity = set->GetFunCodePtrByNum("H09-01");
  CFunCode* notch = set->GetFunCodePtrByNum("H09-12");
  CFunCode* gravity = set->GetFunCodePtrByNum("H09-32");  // signed 16 bits
  CFunCode* other = set->GetFunCodePtrByNum("H02-09");
  ASSERT_TRUE(rigidity && notch && gravity && other);
  other->SetAmendValue(321);  // an edit of another code, not yet downloaded

  // Writes: the drive holds the value, and so does the set's code, nothing pending.
  struct Write {
    const char* key;
    CFunCode* code;
    int value;
    int shown;  // the code's value as the list shows it
  };
  const Write writes[] = {{"JOG_34", rigidity, 21, 21}, {"JOG_37", notch, 1500, 1500}, {"JOG_55", gravity, -50, -50}};
  for (const Write& w : writes) {
    SCOPED_TRACE(w.key);
    const std::size_t before = servo->WriteLog().EntriesOf(static_cast<WORD>(w.code->regAddr)).size();
    ASSERT_EQ(keys->WriteFunCodeByKey(kServo, w.key, w.value), 0);
    EXPECT_EQ(Drive(static_cast<WORD>(w.code->regAddr)), w.value);
    EXPECT_EQ(servo->WriteLog().EntriesOf(static_cast<WORD>(w.code->regAddr)).size(), before + 1) << "one write";
    EXPECT_EQ(w.code->GetCurrentValue(), w.shown);
    EXPECT_EQ(w.code->GetAmendValue(), w.code->GetCurValue());
    EXPECT_FALSE(w.code->IsAmendPending()) << "a download would write the drive's own value";
    EXPECT_EQ(w.code->ValueEqualDefValue(1), 0) << "a changed parameter for the reports";
  }
  EXPECT_TRUE(other->IsAmendPending()) << "the edit of another code stays";
  EXPECT_EQ(other->GetAmendValue(), 321u);

  // Reads: the set's code takes what the drive holds; an edit of it stays pending.
  ASSERT_TRUE(line.Model().SetValue(kNotch1Freq, 2200));
  int value = 0;
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_37", &value), 0);
  EXPECT_EQ(value, 2200);
  EXPECT_EQ(notch->GetCurValue(), 2200u);
  EXPECT_EQ(notch->GetAmendValue(), 2200u);
  notch->SetAmendValue(3000);
  ASSERT_TRUE(line.Model().SetValue(kNotch1Freq, 2300));
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_37", &value), 0);
  EXPECT_EQ(notch->GetCurValue(), 2300u);
  EXPECT_TRUE(notch->IsAmendPending());
  EXPECT_EQ(notch->GetAmendValue(), 3000u);

  // A write the drive refuses: the code is as it was, an edit of it pending
  // again, else nothing pending (no download sends the refused value).
  servo->RefuseWritesTo(kNotch1Freq, drivesim::kServoErrorParameter);
  servo->RefuseWritesTo(kRigidity, drivesim::kServoErrorParameter);
  EXPECT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_37", 900), -1);
  EXPECT_EQ(notch->GetCurValue(), 2300u);
  EXPECT_TRUE(notch->IsAmendPending());
  EXPECT_EQ(notch->GetAmendValue(), 3000u);
  EXPECT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_34", 5), -1);
  EXPECT_EQ(rigidity->GetCurValue(), 21u);
  EXPECT_EQ(rigidity->GetAmendValue(), 21u);
  EXPECT_FALSE(rigidity->IsAmendPending());
  servo->RefuseWritesTo(kNotch1Freq, 0);
  servo->RefuseWritesTo(kRigidity, 0);

  // A write the drive took replaces the edit of that same code.
  ASSERT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_37", 1800), 0);
  EXPECT_EQ(Drive(kNotch1Freq), 1800);
  EXPECT_EQ(notch->GetAmendValue(), 1800u);
  EXPECT_FALSE(notch->IsAmendPending());

  // The drive's commands reach it but stay out of the set: a download never
  // sends one back.
  CFunCode* limitsSet = set->GetFunCodePtrByNum("H2F-12");  // JOG_19
  ASSERT_NE(limitsSet, nullptr);
  const unsigned held = limitsSet->GetCurValue();
  ASSERT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_19", 1), 0);
  EXPECT_EQ(Drive(static_cast<WORD>(limitsSet->regAddr)), 1);
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_19", &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(limitsSet->GetCurValue(), held);
  EXPECT_FALSE(limitsSet->IsAmendPending());
}

TEST_F(TuningE2E, EachFailureOfTheLinkHasItsCode) {
  int value = 77;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* key;
    int read;
  };
  const std::vector<Case> cases = {
      {"a key the list does not have", [] {}, "JOG_8", -2},
      {"an error reply", [&] { servo->ServoErrorNext(1, drivesim::kServoErrorAddress); }, "JOG_34", -8},
      {"no reply", [&] { line.Faults().Set(drivesim::SimFault::Silence, 1); }, "JOG_34", -7},
  };
  srv->SendAppMessage(APPMSG_ANALYSIS_START);  // the monitor rests: the fault meets the key map's request
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(keys->ReadFunCodeByKey(kServo, c.key, &value), c.read) << c.what;
    EXPECT_EQ(value, 77) << c.what << ": a failed read leaves the value";
    line.Faults().Set(drivesim::SimFault::None, 0);
  }
  srv->SendAppMessage(APPMSG_ANALYSIS_END);
  // A value the drive refuses: the write fails, the drive keeps its value.
  const qint64 before = Drive(kRigidity);
  EXPECT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_34", 40), -1);
  EXPECT_EQ(Drive(kRigidity), before);
  // While the oscilloscope streams the service serves no request.
  SERVO_OSC_CONFIG stream;
  stream.nMode = 5;  // a stream layout
  stream.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
  ASSERT_EQ(srv->SetOscConfig(&stream), 0);
  ASSERT_EQ(srv->StartOsc(), 0);
  EXPECT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_34", &value), -9);
  EXPECT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_34", 5), -1);
  srv->StopOsc(true);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  // Offline: a read -2, a write -1.
  GoOffline();
  EXPECT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_34", &value), -2);
  EXPECT_EQ(keys->WriteFunCodeByKey(kServo, "JOG_34", 5), -1);
  EXPECT_EQ(value, 77);
}

TEST_F(TuningE2E, DevicesWithoutAKeyListOrThatAreNotSingleDrivesAreRefused) {
  int value = 0;
  // The inverter's folder has no key list: every key answers -2.
  EXPECT_EQ(keys->ReadFunCodeByKey(kInverter, "JOG_9", &value), -2);
  EXPECT_EQ(keys->WriteFunCodeByKey(kInverter, "JOG_9", 60), -2);
  // An unknown device has neither folder nor service.
  EXPECT_EQ(keys->ReadFunCode("NoSuchDrive", 0x2F00, 16, &value), -1);
  // A cascade rack (bus modules): never a tuning device, even by address.
  ASSERT_TRUE(folder.CopySample("IORack"));
  CLogicManage rack;
  ASSERT_EQ(rack.LoadProjFile("./projects/IORack/IORack.inx"), 1);
  keys->SetDevices(ProjectDevices(&rack));
  EXPECT_EQ(keys->ReadFunCode("BM-Rack_A", 0x0100, 16, &value), -1);
  EXPECT_EQ(keys->WriteFunCode("BM-Rack_A", 0x0100, 16, 1), -1);
  keys->SetDevices(ProjectDevices(&logic));
}

// ---- the tuning controls ---------------------------------------------------------------------------

TEST_F(TuningE2E, TheControlsReadAndWriteTheDriveOfTheirWindow) {
  TuningDialog dialog(kServo);
  dialog.resize(620, 360);
  auto* rigidity = new CEditAdjust(&dialog);
  rigidity->SetKeyInfo("JOG_34", kRigidityEditId, 0, 31);
  auto* threshold = new CFuncRWEdit(&dialog);
  threshold->SetKeyInfo("JOG_59", 0.1, 100.0, 10.0);
  auto* spin = new QSpinBox(&dialog);
  spin->setRange(1, 1000);
  threshold->m_pSpin = spin;
  auto* mode = new CComBoxAdjust(&dialog);
  mode->addItems({"0", "1", "2", "3", "4"});
  mode->SetKeyInfo("JOG_35", 0, 0, 4);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.activateWindow();

  CMessageRecorder recorder;
  ASSERT_TRUE(line.Model().SetValue(kRigidity, 14));
  ASSERT_TRUE(rigidity->ReadValue());
  EXPECT_EQ(rigidity->text(), "14");
  EXPECT_EQ(recorder.PostedTo(&dialog), std::vector<UINT>{WM_SET_PROGRESS_POS});
  rigidity->setText("21");
  ASSERT_TRUE(rigidity->WriteValue());
  EXPECT_EQ(Drive(kRigidity), 21);
  EXPECT_EQ(rigidity->m_nLastValue, 21);

  ASSERT_TRUE(threshold->ReadValue());
  EXPECT_EQ(threshold->text(), "5.0");  // the sample's 50 in 0.1 %
  EXPECT_EQ(spin->value(), 50);
  threshold->setFocus();
  threshold->setText("12.3");
  QTest::keyClick(threshold, Qt::Key_Return);
  EXPECT_EQ(Drive(kThreshold), 123);
  EXPECT_EQ(spin->value(), 123);

  ASSERT_TRUE(line.Model().SetValue(kAdaptiveNotch, 2));
  ASSERT_TRUE(mode->ReadValue());
  EXPECT_EQ(mode->currentIndex(), 2);
  mode->setCurrentIndex(3);
  ASSERT_TRUE(mode->WriteValue());
  EXPECT_EQ(Drive(kAdaptiveNotch), 3);

  // The drive refuses a value: the write fails and nothing is shown as written.
  servo->RefuseWritesTo(kRigidity, drivesim::kServoErrorParameter);
  rigidity->setText("25");
  EXPECT_FALSE(rigidity->WriteValue());
  EXPECT_EQ(rigidity->m_nLastValue, 21);
  EXPECT_EQ(Drive(kRigidity), 21);
  servo->RefuseWritesTo(kRigidity, 0);

  // A window without a device writes nothing at all.
  TuningDialog nowhere;
  auto* stray = new CEditAdjust(&nowhere);
  stray->SetKeyInfo("JOG_34", 0, 0, 31);
  stray->setText("3");
  const std::size_t writes = servo->Writes(kRigidity).size();
  EXPECT_FALSE(stray->WriteValue());
  EXPECT_EQ(servo->Writes(kRigidity).size(), writes);

  // Gone offline: reads fail and the edits keep what they showed.
  GoOffline();
  EXPECT_FALSE(rigidity->ReadValue());
  EXPECT_EQ(rigidity->text(), "25");
  EXPECT_FALSE(threshold->ReadValue());
  EXPECT_EQ(threshold->text(), "12.3");
}

TEST_F(TuningE2E, TheParameterListWritesWhatTheEngineerSees) {
  TuningDialog dialog(kServo);
  dialog.resize(620, 300);
  auto* list = new CListCtrlUsabilityJog(&dialog);
  list->setGeometry(10, 10, 600, 260);
  list->setHeaderLabels({"Parameter", "Value", "Range", "Unit"});
  list->InsertParaRow("Notch 1 frequency", 0, "JOG_37", 50, 4000, "Hz");
  list->InsertParaRow("Notch 1 width", 0, "JOG_38", 0, 20, "");
  list->InsertParaRow("Notch 1 depth", 0, "JOG_39", 0, 99, "");
  list->setColumnWidth(0, 180);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.activateWindow();
  ASSERT_TRUE(list->ReadAllRows());
  EXPECT_EQ(list->CellText(0, 1), "4000");
  EXPECT_EQ(list->CellText(1, 1), "2");

  auto enter = [&](int row, const QString& text) {
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CellRect(row, 1).center());
    CEditUsability* e = list->Editor(row);
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
  };
  enter(0, "849");
  ASSERT_TRUE(WaitFor([&] { return list->RowChecked(0); })) << "written, then shown and ticked";
  EXPECT_EQ(list->CellText(0, 1), "849");
  EXPECT_EQ(Drive(kNotch1Freq), 849);

  // The drive refuses: the cell and the editor keep what the drive holds, so
  // writing every row afterwards writes nothing the drive did not accept.
  servo->RefuseWritesTo(kNotch1Freq, drivesim::kServoErrorParameter);
  enter(0, "900");
  QApplication::processEvents();
  EXPECT_EQ(list->CellText(0, 1), "849");
  EXPECT_EQ(list->Editor(0)->m_currentValue, "849");
  servo->RefuseWritesTo(kNotch1Freq, 0);
  ASSERT_TRUE(list->WriteAllRows());
  EXPECT_EQ(Drive(kNotch1Freq), 849);
  const std::vector<int> written = servo->Writes(kNotch1Freq);
  EXPECT_EQ(std::count(written.begin(), written.end(), 900), 0);
}

// ---- the analyses ---------------------------------------------------------------------------

struct Curve {
  int count = 0;
  std::vector<double> freq = std::vector<double>(ProbeKit::kOpenLoopSamples);
  std::vector<double> gain = std::vector<double>(ProbeKit::kOpenLoopSamples);
  std::vector<double> phase = std::vector<double>(ProbeKit::kOpenLoopSamples);
};

void WriteCsv(const QString& name, const QString& heading, const Curve& c) {
  QFile f(OutputPath(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QTextStream out(&f);
  out << heading << "\n"
      << "frequency_hz,gain_db,phase_deg\n";
  for (int i = 0; i < c.count; ++i) out << QString::asprintf("%.4f,%.4f,%.4f\n", c.freq[i], c.gain[i], c.phase[i]);
}

QString Heading(const drivesim::tagMechanismParams& p, const drivesim::tagLoopSettings& l, int rate,
                const QString& test) {
  return QString("# %1 test at %2 Hz; plant: %3; loop: Kv %4 Hz, Ti %5 ms, inertia ratio %6; notches off")
      .arg(test)
      .arg(rate)
      .arg(drivesim::MechanismParamLines(p).join(", "))
      .arg(l.speedGainHz)
      .arg(l.integralMs)
      .arg(l.inertiaRatio);
}

// The largest gaps between a measured curve and the true response between
// 2 % and 30 % of the rate.
void ExpectMatches(const Curve& c, int rate, const std::function<std::complex<double>(double)>& truth,
                   const char* what) {
  double worstGain = 0, worstPhase = 0;
  int points = 0;
  for (int i = 0; i < c.count; ++i) {
    const double f = c.freq[static_cast<std::size_t>(i)];
    if (f < 0.02 * rate || f > 0.30 * rate) continue;
    const std::complex<double> h = truth(f);
    worstGain = std::max(worstGain, std::abs(c.gain[static_cast<std::size_t>(i)] - 20 * std::log10(std::abs(h))));
    worstPhase = std::max(
        worstPhase, std::abs(std::remainder(c.phase[static_cast<std::size_t>(i)] - std::arg(h) * 180 / M_PI, 360.0)));
    ++points;
  }
  EXPECT_GT(points, 250) << what;
  EXPECT_LE(worstGain, 1.0) << what;
  EXPECT_LE(worstPhase, 5.0) << what;
  std::printf("%s: %d points, largest gaps %.3f dB and %.2f degrees\n", what, points, worstGain, worstPhase);
}

void Show(CJadrGraph& graph, const Curve& c, const QString& prefix, COLORREF gainColour, COLORREF phaseColour) {
  graph.AddCurve(prefix + "gain", "Hz", "dB", gainColour, -60, 12, 0, 1);
  graph.AddCurve(prefix + "phase", "Hz", "deg", phaseColour, -180, 36, 0, 1);
  for (int i = 0; i < c.count; ++i) {
    graph.AddPoint(graph.GetCurve(prefix + "gain"), static_cast<float>(c.freq[i]), static_cast<float>(c.gain[i]),
                   false);
    graph.AddPoint(graph.GetCurve(prefix + "phase"), static_cast<float>(c.freq[i]), static_cast<float>(c.phase[i]),
                   false);
  }
}

TEST_F(TuningE2E, TheAnalysesMeasureTheMechanismsResponse) {
  srv->AttachObServer(&collector);
  const drivesim::tagMechanismParams plant = servo->MechanismParams();
  const drivesim::tagLoopSettings loop = servo->LoopSettings();

  // The drive offers the newer tests (JOG_76 bit 0).
  int capability = 0;
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_76", &capability), 0);
  ASSERT_EQ(capability & 1, 1);

  // New closed loop: the speed reference and the motor speed, 8192 samples.
  int parameters[1] = {300};
  int rate = 0;
  ASSERT_EQ(srv->StartNewCloseLoopRigAnaly(parameters, &rate), 0);
  ASSERT_EQ(rate, 8000);
  ASSERT_TRUE(collector.WaitComplete());
  const std::vector<double> closedSamples = collector.Samples();
  Curve closed;
  ASSERT_EQ(Probe().setSampleWindow(1), 0);
  ASSERT_EQ(Probe().setSpeedAmplitude(parameters[0]), 0);
  ASSERT_EQ(Probe().getNewBodeGraph(closedSamples.data(), ProbeKit::kNewClosedLoopSamples, rate, closed.freq.data(),
                                    closed.gain.data(), closed.phase.data(), closed.count),
            0);
  int verdict = -1;
  double clipped = 0, rms = 0, peak = 0, coherence = 0;
  ASSERT_EQ(Probe().checkBodeGraph(closedSamples.data(), rate, verdict, clipped, rms, peak, coherence), 0);
  EXPECT_EQ(verdict, 0) << "clipped " << clipped << " rms " << rms << " coherence " << coherence;
  int distorted = -1;
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_65", &distorted), 0);
  EXPECT_EQ(distorted, 0);
  const drivesim::CServoMechanism mechanism(plant, loop, rate);
  ExpectMatches(
      closed, rate, [&](double f) { return mechanism.ClosedLoopResponse(f); }, "new closed loop");
  WriteCsv("tuning-bode-newclosed.csv", Heading(plant, loop, rate, "new closed loop, 300 rpm"), closed);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));

  // Open loop: 30 % of rated torque, five blocks; the response in the units of the samples.
  srv->DetachObServer(&collector);
  BlockCollector openCollector;
  srv->AttachObServer(&openCollector);
  SERVO_OPENLOOP_ANALY record;
  record.nParameter = 30;
  ASSERT_EQ(srv->StartOpenLoopRigAnaly(&record, &rate), 0);
  ASSERT_TRUE(openCollector.WaitComplete());
  const std::vector<double> openSamples = openCollector.Samples();
  Curve open;
  std::vector<std::vector<double>> more(6, std::vector<double>(ProbeKit::kOpenLoopSamples));
  ASSERT_EQ(Probe().setSampleWindow(1), 0);
  ASSERT_EQ(Probe().getOpenLoopFC(openSamples.data(), ProbeKit::kOpenLoopSamples, rate, open.freq.data(),
                                  more[0].data(), more[1].data(), more[2].data(), more[3].data(), more[4].data(),
                                  more[5].data(), open.gain.data(), open.phase.data(), open.count),
            0);
  const double countsRatio = 60.0 / (2 * M_PI) * drivesim::kSpeedCountsPerRpm /
                             (drivesim::kTorqueCountsPerPercent * 100.0 / plant.ratedTorque);
  ExpectMatches(
      open, rate, [&](double f) { return mechanism.OpenLoopResponse(f) * countsRatio; }, "open loop");
  WriteCsv("tuning-bode-openloop.csv", Heading(plant, loop, rate, "open loop, 30 % torque"), open);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  srv->DetachObServer(&openCollector);

  // Both on the graph, as the analysis page shows them.
  CJadrGraph graph;
  graph.resize(900, 560);
  graph.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
  graph.SetShowCoordinate(true);
  Show(graph, closed, "closed ", 0x00FF00, 0xFF8000);
  Show(graph, open, "open ", 0x00C0FF, 0xFF00FF);
  for (const char* name : {"open gain", "open phase"}) graph.GetCurve(name)->m_bShowXAxis = 0;
  graph.SetTitle1("new closed loop", rate, 300);
  graph.SetTitle2("open loop", rate, 30);
  graph.FitYOrigin();
  graph.UpdateLayout();
  QTest::mouseMove(&graph, QPoint(graph.PixelX(*graph.GetCurve("closed gain"), 849.0f), 240));
  QApplication::processEvents();
  EXPECT_TRUE(graph.grab().toImage().save(OutputPath("tuning-analysis.png")));
  EXPECT_EQ(graph.GetCurve("open gain")->m_points.size(), static_cast<std::size_t>(ProbeKit::kSegmentPoints));
}

TEST_F(TuningE2E, AnExcitationTooLargeIsClippedAndSaidSo) {
  srv->AttachObServer(&collector);
  int parameters[1] = {3000};
  int rate = 0;
  ASSERT_EQ(srv->StartNewCloseLoopRigAnaly(parameters, &rate), 0);
  ASSERT_TRUE(collector.WaitComplete());
  ASSERT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  int distorted = 0;
  ASSERT_EQ(keys->ReadFunCodeByKey(kServo, "JOG_65", &distorted), 0);
  EXPECT_EQ(distorted, 1);
  const std::vector<double> samples = collector.Samples();
  Curve c;
  ASSERT_EQ(Probe().getNewBodeGraph(samples.data(), 8192, rate, c.freq.data(), c.gain.data(), c.phase.data(), c.count),
            0);
  int verdict = 0;
  double clipped = 0, rms = 0, peak = 0, coherence = 0;
  ASSERT_EQ(Probe().checkBodeGraph(samples.data(), rate, verdict, clipped, rms, peak, coherence), 0);
  EXPECT_EQ(verdict, 1);
  EXPECT_GE(clipped, ProbeKit::kClippedShareLimit);
}

}  // namespace
