/*
 * Runs a frequency-response test on one drive module and turns the captured signals into a result.
 * A start goes through BeginTQRigAnaly, which sets the module up, and StartOsc, which starts the
 * sample stream. OnOscData then fills m_counter and m_samples on the data service's parse thread,
 * under m_bufferMutex. The two threads meet at m_access.m_bReceiving: a full buffer, a stop, a
 * lost link or a dead stream clears it, and OnTimer polls it to call EndTest. EndTest stops the
 * stream, sets the module back and computes the result if all points came in.
 */
#include "tqfeatures/tqmechanismanalysisdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QThread>
#include <algorithm>
#include <utility>

#include "linkhub/datasrvbase.h"
#include "mechkit/jadrgraph.h"
#include "mechkit/mechcurvefile.h"
#include "probekit/probekit.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

constexpr int kTextModule = 43408;
constexpr int kTextOpenLoop = 1266;
constexpr int kTextCurrentAmp = 1267;
constexpr int kTextSpeedAmp = 1268;
constexpr int kTextCurrentOffset = 43403;  // (1305 names another caption in this text bank)
constexpr int kTextNotComparable = 1148;
constexpr int kTextSpeedModeRead = 1269;
constexpr int kTextNotSpeedMode = 1270;
constexpr int kTextTypeNotWritten = 1271;
constexpr int kTextInputsOut = 1272;
constexpr int kTextOscNotStarted = 1273;
constexpr int kTextNeverReady = 1274;
constexpr int kTextWarning = 10021;
constexpr int kTextOscBusy = 387;
constexpr int kTextModuleOscFailed = 726;
constexpr int kTextOscConfigFailed = 43406;
constexpr int kTextTokenFailed = 43407;
constexpr int kTextStartFailed = 43404;  // (431 and 428 name other texts in this text bank)
constexpr int kTextStopFailed = 43405;
constexpr int kTextStreamTimeout = 1091;

constexpr int kDialogWidth = 658;
constexpr int kDialogHeight = 367;
// The ready flag is read at most this many times, with a wait of g_readyPollMs before each read: 5
// x 150 ms = 750 ms by default.
constexpr int kReadyReads = 5;
constexpr int kCurrentLimit = 10000;
constexpr int kSpeedLimit = 50000;
constexpr WORD kSampleInterval = 2;
constexpr int kCacheBudget = 120;  // cache time of the first destination x channels
constexpr int kMaxChannels = 6;

// Shared by all instances of the dialog, since SetReadyPollMs changes this one variable.
unsigned g_readyPollMs = 150;

// A rate other than 19200 and 57600 gets code 3, so 115200 and an unknown rate look the same to
// the scope.
int BaudCode(int baud) { return baud == 19200 ? 1 : baud == 57600 ? 2 : 3; }
// The slower the link, the longer the interval. A rate not listed gets 100, longer than that of
// the slowest listed one.
int TokenInterval(int baud) {
  switch (baud) {
    case 19200: return 73;
    case 57600: return 27;
    case 115200: return 15;
    default: return 100;
  }
}

}  // namespace

// Both buffers get their full size here, because OnOscData writes into them by index and does not
// grow them. m_samples holds one block of kPoints values per signal, block after block.
CTQMechanismAnalysisDlg::CTQMechanismAnalysisDlg(QWidget* parent)
    : CMechAnalysisView(parent),
      timers_(this, [this](UINT_PTR id) { OnTimer(id); }),
      m_counter(kPoints, 0.0),
      m_samples(kSamples, 0.0) {
  m_access.SetOwner(this);
  // What each code of the test is for, named when an access to it fails.
  const std::pair<unsigned, int> names[] = {
      {kRegSpeedMode, 46510},     {kRegTestReady, 46511}, {kRegTestType, 46512},  {kRegCurrentAmp, 46513},
      {kRegSpeedAmp, 46514},      {kRegRate, 46515},      {kRegTestState, 46516}, {kRegCurrentOffset, 46517},
      {kRegCommandSource, 46518}, {kRegExcite, 46519}};
  for (const auto& [address, text] : names) m_access.SetCodeName(address, text);
}

// m_bDestroyed keeps the teardown from running twice when the window was destroyed in the normal
// way.
CTQMechanismAnalysisDlg::~CTQMechanismAnalysisDlg() {
  // A page destroyed without its window's destroy steps still ends its test.
  if (!m_bDestroyed && (m_bTesting || m_bRegistered || m_access.DataSrv())) OnDestroy();
}

void CTQMechanismAnalysisDlg::SetReadyPollMs(unsigned ms) { g_readyPollMs = ms; }

void CTQMechanismAnalysisDlg::SetCurDevName(const QString& name) {
  m_strDevName = name;
  m_access.SetDeviceName(name);
}

// ---- initialisation ------------------------------------------------------------------------------------

BOOL CTQMechanismAnalysisDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  BuildSharedControls(kDialogWidth, kDialogHeight);
  auto* label = new QLabel(this);
  SetDlgCtrlID(label, kIdModuleLabel);
  PlaceInDialogUnits(label, 470, 272, 50, 10);
  auto* combo = new QComboBox(this);
  SetDlgCtrlID(combo, kIdModule);
  PlaceInDialogUnits(combo, 522, 270, 130, 14);
  // activated is emitted for a choice by the user, not for setCurrentIndex, so code that changes
  // the selection has to call OnCbnSelchangeCombo itself.
  connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int) { OnCbnSelchangeCombo(); });
  SetSharedCaptions();
  label->setText(LanText(kTextModule));
  label->setFont(PageFont());
  combo->setFont(PageFont());
  SetControlText(kIdOpenLoop, LanText(kTextOpenLoop));
  SetControlText(kIdAmplitudeLabel, LanText(kTextCurrentAmp));
  SetControlText(kIdOffsetLabel, LanText(kTextSpeedAmp));
  SetControlText(kIdCurrentLabel, LanText(kTextCurrentOffset));
  SetControlText(kIdAmplitudeUnit, QStringLiteral("%"));
  SetControlText(kIdOffsetUnit, QStringLiteral("HZ"));

  // Without a connection the page still opens. m_bRegistered then keeps its value, and OnDestroy
  // uses it to decide whether there is a subscription to remove.
  if (m_access.Connect()) {
    m_access.AttachObserver(this);
    CSingleton<CLogicManage>::Instance()->RegisterSubscriberForDriveState(this);
    m_bRegistered = true;
  }
  InitComboModuleSel(0);
  SetCurrRigType(m_nRigType);
  EnableControl(kIdAmplitude, true);
  EnableControl(kIdCurrent, true);
  EnableControl(kIdOffset, m_nRigType != 0);
  ShowTestConditions(QStringLiteral("20"), QStringLiteral("1"), QStringLiteral("0"));
  return TRUE;
}

// ---- modules --------------------------------------------------------------------------------------------------

void CTQMechanismAnalysisDlg::InitComboModuleSel(int index) {
  auto* combo = static_cast<QComboBox*>(GetDlgItem(this, kIdModule));
  if (!combo) return;
  combo->clear();
  combo->addItems(m_access.GetModuleNames());
  // An index beyond the refilled list selects nothing: index 2 with two modules left gives -1, and
  // the call below then sets m_nModuleId to -1.
  combo->setCurrentIndex(index < combo->count() ? index : -1);
  OnCbnSelchangeCombo();
}

// Keeps m_nModuleId in step with the combo; -1 stands for no module selected.
void CTQMechanismAnalysisDlg::OnCbnSelchangeCombo() {
  auto* combo = static_cast<QComboBox*>(GetDlgItem(this, kIdModule));
  if (!combo || combo->currentIndex() < 0) {
    m_nModuleId = -1;
    return;
  }
  m_nModuleId = m_access.GetModuleIdByName(combo->currentText());
}

// The names passed in are not used. The list is read anew and the selection is kept by position,
// not by name.
void CTQMechanismAnalysisDlg::DriveRename(QString, QString, QString) {
  auto* combo = static_cast<QComboBox*>(GetDlgItem(this, kIdModule));
  InitComboModuleSel(combo ? combo->currentIndex() : 0);
}

// ---- test type ------------------------------------------------------------------------------------------------

int CTQMechanismAnalysisDlg::GetCurrRigType() const {
  // Type 0 is the closed loop and 1 the open loop. A missing radio button counts as open loop.
  auto* r = qobject_cast<QRadioButton*>(GetDlgItem(this, kIdClosedLoop));
  return r && r->isChecked() ? 0 : 1;
}

// Calls the click handler directly after checking the button, so the inputs match the type however
// it was set.
void CTQMechanismAnalysisDlg::SetCurrRigType(int type) {
  SetChecked(type == 0 ? kIdClosedLoop : kIdOpenLoop, true);
  if (type == 0) OnBnClickedRadioSpeedBhtz();
  else OnBnClickedRadioZjSpeedSp();
}

void CTQMechanismAnalysisDlg::OnBnClickedRadioSpeedBhtz() { EnableEditInput(0); }
void CTQMechanismAnalysisDlg::OnBnClickedRadioZjSpeedSp() { EnableEditInput(1); }

// Only the offset field depends on the type. It holds the speed amplitude, which BeginTQRigAnaly
// checks and writes for the open loop alone.
void CTQMechanismAnalysisDlg::EnableEditInput(int flag) {
  EnableControl(kIdAmplitude, true);
  EnableControl(kIdCurrent, true);
  EnableControl(kIdOffset, flag != 0);
}

int CTQMechanismAnalysisDlg::CurrentKind() const { return m_nRigType == 0 ? kKindNewClosed : kKindOpen; }
int CTQMechanismAnalysisDlg::KindOfFileType(int type) const { return type == 0 ? kKindNewClosed : kKindOpen; }

// ---- start --------------------------------------------------------------------------------------------------------

void CTQMechanismAnalysisDlg::OnBntStartTest() {
  if (m_bTesting) return;
  if (m_access.CheckConnected() != 0) return;
  // A scope that is already running is refused here, before StartOsc would overwrite its
  // configuration.
  if (m_access.DataSrv()->GetOscRunnigState()) {
    MessageBoxLan(this, kTextOscBusy, MB_OK);
    return;
  }
  ClearGraph();
  // The type is fixed at the start, and from here on the test goes by m_nRigType and not by the
  // radio buttons.
  m_nRigType = GetCurrRigType();
  if (!BeginTQRigAnaly(m_nRigType)) {
    RestorePage();
    return;
  }
  EnableControl(kIdStop, true);
  EnableControl(kIdStart, false);
  ShowProgress(0, kPoints, 0);
}

// Returns false so that a caller can show the text and leave in one statement; in BeginTQRigAnaly
// that false becomes the 0 for failure.
bool CTQMechanismAnalysisDlg::Fail(const char* text) {
  MessageBox(this, QString::fromUtf8(text), QString(), MB_OK);
  return false;
}

// Takes the module through the steps of a test in a fixed order: settings, state 1, wait for
// ready, sample rate, excitation, state 2, then the stream. Returns 1 once data can arrive and 0
// after telling the user what failed. It blocks its caller during the ready wait.
int CTQMechanismAnalysisDlg::BeginTQRigAnaly(int type) {
  const int m = m_nModuleId;
  int mode = 0;
  if (!m_access.ReadModuleCode(m, kRegSpeedMode, mode)) {
    MessageBoxLan(this, kTextSpeedModeRead, MB_OK);
    return 0;
  }
  if (mode != 0) {
    MessageBoxLan(this, kTextNotSpeedMode, MB_OK);
    return 0;
  }
  // The module numbers the types from 1: closed loop 0 is written as 1, open loop as 2.
  if (!m_access.WriteModuleCode(m, kRegTestType, type == 0 ? 1 : 2)) {
    MessageBoxLan(this, kTextTypeNotWritten, MB_OK);
    return 0;
  }
  m_strAmplitude = ControlText(kIdAmplitude);
  m_strOffset = ControlText(kIdOffset);
  m_strCurrent = ControlText(kIdCurrent);
  m_nAmplitude = LeadingInt(m_strAmplitude);
  m_nOffset = LeadingInt(m_strOffset);
  m_nCurrent = LeadingInt(m_strCurrent);
  // The checks run on the texts as typed, while the numbers written below come from LeadingInt.
  // The current offset is the one input that may be negative.
  const bool valid = CheckValidate(m_strAmplitude, 0, kCurrentLimit) &&
                     (type == 0 || CheckValidate(m_strOffset, 0, kSpeedLimit)) &&
                     CheckValidate(m_strCurrent, -kCurrentLimit, kCurrentLimit);
  if (!valid) {
    TextBox(this, kTextInputsOut, LanText(kTextWarning), MB_OK);
    return 0;
  }
  if (type != 0 && !m_access.WriteModuleCode(m, kRegSpeedAmp, m_nOffset)) return Fail("Write A3-03 failed!");
  Probe().setSpeedAmplitude(std::max(1, m_nAmplitude));
  if (!m_access.WriteModuleCode(m, kRegCurrentAmp, m_nAmplitude)) return Fail("Write A3-02 Failed!");
  if (!m_access.WriteModuleCode(m, kRegCurrentOffset, m_nCurrent)) return Fail("Write A3-06 Failed!");
  if (!m_access.WriteModuleCode(m, kRegCommandSource, 0)) return Fail("Write F0-02 to 0 Failed!");
  if (!m_access.WriteModuleCode(m, kRegTestState, 1)) return Fail("Write A3-05 to 1 Failed!");
  bool ready = false;
  for (int i = 0; i < kReadyReads && !ready; ++i) {
    // The wait comes before the read, so the module has time to react to state 1 even on the first
    // pass.
    QThread::msleep(g_readyPollMs);
    int v = 0;
    // A failed read ends the start at once; a readable value other than 1 leads to another try.
    if (!m_access.ReadModuleCode(m, kRegTestReady, v)) return Fail("Read A3-00 Failed!");
    ready = v == 1;
  }
  if (!ready) {
    MessageBoxLan(this, kTextNeverReady, MB_OK);
    return 0;
  }
  int rate = 0;
  if (!m_access.ReadModuleCode(m, kRegRate, rate)) return Fail("Read A3-04 Failed!");
  // The rate is taken as an unsigned 16-bit value, so a code read as -25536 becomes 40000.
  m_nSampleRate = static_cast<int>(static_cast<std::uint16_t>(rate));
  if (!m_access.WriteModuleCode(m, kRegExcite, 1)) return Fail("Write 2800 to 1 Failed!");
  if (!m_access.WriteModuleCode(m, kRegTestState, 2)) {
    EndTest(false);  // 0x2800 is written: the module must not stay set to excite
    return Fail("Write A3-05 to 2 Failed!");
  }
  {
    // The reset must be finished before m_bReceiving is raised below, or the parse thread could
    // mix new points with those of the last test.
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    std::fill(m_samples.begin(), m_samples.end(), 0.0);
    std::fill(m_counter.begin(), m_counter.end(), 0.0);
    // -1 means that the start of the counter has not been found yet; from 0 on, the value is the
    // number of points stored.
    m_nPointCount.store(-1);
    // The module is remembered for the whole test, so a later choice in the combo changes neither
    // the records accepted nor the module that EndTest sets back.
    m_nCollectModule = m;
  }
  m_nTestType = type;
  m_bStopRequested = false;
  if (type != 0) m_access.DataSrv()->SendAppMessage(APPMSG_ANALYSIS_START);
  // Raised before the scope starts, because OnOscData drops records while it is 0 and the first
  // ones would be lost.
  m_access.m_bReceiving.store(1);
  // Must be set before StartOsc can fail: EndTest sends the end message for an open loop only if a
  // test was running, to match the start message above.
  m_bTesting = true;
  if (!StartOsc(type)) {
    MessageBoxLan(this, kTextOscNotStarted, MB_OK);
    EndTest(false);
    return 0;
  }
  timers_.SetTimer(kEndTimer, kEndTimerMs);
  m_dSampleRate = m_nSampleRate;
  return 1;
}

// Uses one record for three configuration calls; dwWriteFlags tells which of its fields count in
// each. The module's channels come first, then the baud code, then token interval, destination and
// buffer time, and last the start. A failed step shows its own text and returns 0, after which the
// caller ends the test.
int CTQMechanismAnalysisDlg::StartOsc(int type) {
  CDataSrvBase* srv = m_access.DataSrv();
  if (!srv) return 0;
  OSC_CONFIG record;
  record.wSampleInterval = kSampleInterval;
  // The closed loop records the counter and two signals, the open loop six consecutive addresses.
  // The counter has to stay first, since OnOscData takes the first channel as the counter.
  const WORD closed[kMaxChannels] = {kChannelCounter, kFirstSignal, kFirstSignal + 1, 0, 0, 0};
  for (int i = 0; i < kMaxChannels; ++i)
    record.wChannelAddr[i] = type != 0 ? static_cast<WORD>(kChannelCounter + i) : closed[i];
  record.wRunMode = 0;
  record.dwWriteFlags = OSC_CONFIG::WRITE_SAMPLE_INTERVAL | OSC_CONFIG::WRITE_CHANNELS | OSC_CONFIG::WRITE_RUN_MODE;
  if (srv->SetModuleOscConfig(m_nModuleId, &record) != kSrvOk) {
    MessageBoxLan(this, kTextModuleOscFailed, MB_OK);
    return 0;
  }
  const int channels = type != 0 ? 6 : 3;
  record.nDestModule[0] = static_cast<std::int16_t>(m_nModuleId);
  record.nDestModule[1] = -1;
  // The budget is shared among the channels in use: 120 / 3 = 40 for the closed loop and 120 / 6 =
  // 20 for the open loop.
  record.wBufferTime[0] = static_cast<WORD>(kCacheBudget / channels);
  const int baud = m_access.GetLinkBaudRate();
  record.wBaud = static_cast<WORD>(BaudCode(baud));
  record.dwWriteFlags = OSC_CONFIG::WRITE_BAUD;
  if (srv->SetOscConfig(&record) != kSrvOk) {
    MessageBoxLan(this, kTextOscConfigFailed, MB_OK);
    return 0;
  }
  record.wTokenMinInterval = static_cast<WORD>(TokenInterval(baud));
  record.dwWriteFlags =
      OSC_CONFIG::WRITE_TOKEN_INTERVAL | OSC_CONFIG::WRITE_DESTINATIONS | OSC_CONFIG::WRITE_BUFFER_TIMES;
  if (!m_access.SetOnlineModuleOscConfig(&record)) {
    MessageBoxLan(this, kTextTokenFailed, MB_OK);
    return 0;
  }
  if (srv->StartOsc() != kSrvOk) {
    MessageBoxLan(this, kTextStartFailed, MB_OK);
    return 0;
  }
  return 1;
}

// ---- the stream (the data service's parse thread) ----------------------------------------------------------------

void CTQMechanismAnalysisDlg::OnOscData(void* record) {
  const auto* r = static_cast<const OSC_DATA*>(record);
  if (!r || m_access.m_bReceiving.load() == 0) return;
  std::lock_guard<std::mutex> lock(m_bufferMutex);
  if (r->bAbort) {
    // The stream died: the window ends the test.
    m_access.m_bReceiving.store(0);
    // This thread must not touch the controls, so the failure is posted and handled in OnMessage.
    PostMessage(HWND(this), kMsgStreamFailed, 0, 0);
    return;
  }
  if (r->nKind != OSC_KIND_STREAM || r->nModuleID != m_nCollectModule || r->channels.empty()) return;
  int n = m_nPointCount.load();
  if (n >= kPoints) {
    m_access.m_bReceiving.store(0);
    return;
  }
  // Holds pointers into the record instead of copies, so they are good only during this call.
  // Channels beyond the sixth are ignored.
  std::vector<const std::vector<std::int32_t>*> channels;
  for (const auto& c : r->channels) {
    if (static_cast<int>(channels.size()) == kMaxChannels) break;
    channels.push_back(&c.second);
  }
  const std::vector<std::int32_t>& counter = *channels[0];
  std::size_t i = 0;
  if (n < 0) {
    // Collection starts at the first counter value 1..4096.
    while (i < counter.size()) {
      // The low 16 bits are read as a signed number: 0xFFFF is -1 and does not count as a start.
      const int v = static_cast<std::int16_t>(counter[i] & 0xFFFF);
      if (v >= 1 && v <= kPoints) break;
      ++i;
    }
    // No start in this record: m_nPointCount stays at -1 and the next record is searched again.
    if (i == counter.size()) return;
    n = 0;
  }
  // After the start, points are stored in the order they arrive. For a counter of 0, 0, 1, 2 the
  // loop begins at i = 2, so point 0 holds counter value 1.
  for (; i < counter.size(); ++i) {
    if (n >= kPoints) {
      m_access.m_bReceiving.store(0);
      break;
    }
    m_counter[n] = static_cast<std::int16_t>(counter[i] & 0xFFFF);
    for (std::size_t j = 1; j < channels.size(); ++j) {
      const std::vector<std::int32_t>& c = *channels[j];
      // Signal j goes to block j - 1: with 4096 points, point 10 of the second signal lands at
      // 4096 + 10 = 4106. A channel shorter than the counter leaves its place at the zero set at
      // the start.
      if (i < c.size()) m_samples[kPoints * (j - 1) + n] = static_cast<std::int16_t>(c[i] & 0xFFFF);
    }
    ++n;
  }
  m_nPointCount.store(n);
  if (n >= kPoints) m_access.m_bReceiving.store(0);
  PostMessage(HWND(this), kMsgProgress, static_cast<WPARAM>(n), 0);
}

void CTQMechanismAnalysisDlg::SaveOrigBlockData(const std::map<BYTE, std::vector<std::int32_t>>& channels, int block) {
  if (block < 0) return;
  std::lock_guard<std::mutex> lock(m_bufferMutex);
  const std::size_t at = static_cast<std::size_t>(block) * kPoints;
  if (at >= m_samples.size()) return;
  for (const auto& channel : channels) {
    const std::vector<std::int32_t>& v = channel.second;
    // Cuts the copy at the end of m_samples, so a long channel cannot write past the buffer.
    const std::size_t n = std::min(v.size(), m_samples.size() - at);
    for (std::size_t i = 0; i < n; ++i) m_samples[at + i] = static_cast<std::int16_t>(v[i] & 0xFFFF);
  }
}

// ---- the end --------------------------------------------------------------------------------------------------------

void CTQMechanismAnalysisDlg::OnTimer(UINT_PTR id) {
  if (id != kEndTimer) return;
  if (m_access.m_bReceiving.load() != 0) {
    // A link that went away ends the test too.
    if (m_access.DataSrv() && !m_access.DataSrv()->GetConnectState()) {
      m_access.m_bReceiving.store(0);
    } else {
      return;
    }
  }
  // A requested stop gives no result, even if the buffer filled up before this tick.
  EndTest(!m_bStopRequested);
}

// The common end of a test, whether it completed, was stopped, lost its stream or lost its page.
// The scope stops first, then the module's test state and excitation go back to 0, and only then
// is the result computed.
void CTQMechanismAnalysisDlg::EndTest(bool withResult) {
  timers_.KillTimer(kEndTimer);
  m_access.m_bReceiving.store(0);
  const bool wasTesting = m_bTesting;
  // Cleared early so that progress and stream-failure messages still in the queue are ignored.
  m_bTesting = false;
  CDataSrvBase* srv = m_access.DataSrv();
  if (srv && srv->GetOscRunnigState() && srv->StopOsc(true) != kSrvOk && !m_access.m_bQuiet)
    MessageBoxLan(this, kTextStopFailed, MB_OK);
  if (srv && m_nTestType != 0 && wasTesting) srv->SendAppMessage(APPMSG_ANALYSIS_END);
  // Falls back to the selected module if no test has recorded one.
  const int m = m_nCollectModule >= 0 ? m_nCollectModule : m_nModuleId;
  // Both writes are tried, whatever the first did.
  if (!m_access.WriteModuleCode(m, kRegTestState, 0) && !m_access.m_bQuiet) Fail("Write A3-05 to 0 failed!");
  if (!m_access.WriteModuleCode(m, kRegExcite, 0) && !m_access.m_bQuiet) Fail("Write 2800 to 0 failed!");
  // One missing point is enough for no result: the count has to reach kPoints.
  const bool complete = withResult && m_nPointCount.load() >= kPoints;
  if (complete) {
    SaveRecvOrigData();
    ComputeResult(m_nTestType != 0 ? kKindOpen : kKindNewClosed, m_samples.data(), m_dSampleRate);
  }
  HideProgress();
  EnableControl(kIdStop, false);
  EnableControl(kIdStart, true);
}

void CTQMechanismAnalysisDlg::SaveRecvOrigData() {
  const QString folder = DumpFolder();
  SaveSpecPoints(folder + QStringLiteral("captureID.csv"), m_counter.data(), kPoints);
  // A closed-loop test fills fewer signal blocks, so less of the buffer is written out.
  SaveSpecPoints(folder + QStringLiteral("captured.csv"), m_samples.data(),
                 m_nTestType != 0 ? kSamples : kNewClosedCapacity);
}

void CTQMechanismAnalysisDlg::OnBntEndTest() {
  if (m_bTesting) m_bStopRequested = true;
  // Clearing the flag is what lets the next tick reach EndTest. Until then m_bTesting stays true,
  // so OnCancel and a new start are still refused.
  m_access.m_bReceiving.store(0);
  ShowIdleControls();
  // The timer ends the test (without a result) at its next tick.
}

void CTQMechanismAnalysisDlg::RestorePage() {
  ShowIdleControls();
  ClearCurves();
}

void CTQMechanismAnalysisDlg::AfterResult() {
  EnableControl(kIdStop, false);
  EnableControl(kIdStart, true);
}

// ---- files ----------------------------------------------------------------------------------------------------------

void CTQMechanismAnalysisDlg::HeaderParams(int kind, int& para1, int& para2) const {
  // An open-loop file carries the current offset and a fixed mark, a closed-loop file the two
  // amplitudes. TakeLoadedParams reads the pair back in the same order, so the two must change
  // together.
  if (kind == kKindOpen) {
    para1 = m_nCurrent;
    para2 = mechkit::kOpenLoopMark;
  } else {
    para1 = m_nAmplitude;
    para2 = m_nOffset;
  }
}

void CTQMechanismAnalysisDlg::TakeLoadedParams(int kind, int para1, int para2) {
  if (kind == kKindOpen) {
    m_nCurrent = para1;
    SetControlText(kIdCurrent, QString::number(para1));
  } else {
    m_nAmplitude = para1;
    m_nOffset = para2;
    SetControlText(kIdAmplitude, QString::number(para1));
  }
}

void CTQMechanismAnalysisDlg::RefuseComparison() { MessageBoxLan(this, kTextNotComparable, MB_OK); }

// ---- window ---------------------------------------------------------------------------------------------------------

void CTQMechanismAnalysisDlg::OnCancel() {
  if (m_bTesting || !IsControlEnabled(kIdStart)) return;  // closing waits for the stop
  CMechAnalysisView::OnCancel();
}

void CTQMechanismAnalysisDlg::OnDestroy() {
  m_bDestroyed = true;
  if (m_bRegistered) {
    CSingleton<CLogicManage>::Instance()->RemoveSubScriberForDriveState(this);
    m_bRegistered = false;
  }
  if (m_bTesting) {
    // The page goes while the module is excited: end the test drive-side.
    m_access.m_bQuiet = true;
    // Has to run before m_access.Release below, because it still writes to the module. m_bQuiet
    // keeps message boxes from appearing over a page that is going away.
    EndTest(false);
  }
  m_access.m_bReceiving.store(0);
  m_access.Release();
  CMechAnalysisView::OnDestroy();
}

LRESULT CTQMechanismAnalysisDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgProgress:
      // Progress is posted from the parse thread and may arrive after the test has ended; it is
      // dropped then.
      if (m_bTesting) ShowProgress(0, kPoints, static_cast<int>(wParam));
      return 0;
    case kMsgStreamFailed:
      // If the timer has ended the test already, there is nothing left to stop or report.
      if (!m_bTesting) return 0;
      EndTest(false);
      RestorePage();
      MessageBoxLan(this, kTextStreamTimeout, MB_OK);
      return 0;
    case kMsgShowOpenLoop: ComputeResult(kKindOpen, m_samples.data(), m_dSampleRate); return 0;
    case kMsgShowNewClosed: ComputeResult(kKindNewClosed, m_samples.data(), m_dSampleRate); return 0;
    case kMsgRunTestError:
      if (wParam == 1 || wParam == 2) {
        // The stop is requested before the box opens, so it does not wait for the user's answer.
        OnBntEndTest();
        TextBox(this, wParam == 1 ? 10186 : 10187, LanText(10018), MB_OK);
      }
      return 0;
    default: break;
  }
  return CMechAnalysisView::OnMessage(msg, wParam, lParam);
}
