/*
 * Runs a drive test from a dialog: it checks the drive, starts a sampling run, collects the
 * samples and hands them over for computing and display. A start goes through OnBntStartTest, one
 * of the Begin methods and StartKind; records then arrive in OnOscData on the data service's parse
 * thread, which fills the sample buffers and posts messages to the window. m_nRunningKind says
 * whether a test runs and of which kind, and m_nTest numbers the tests so that messages of an
 * ended one are dropped. Ending a test takes two steps, EndTestQuietly for the page and
 * EndDriveSide for the drive.
 */
#include "usability/mechanismanalysisdlg.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "linkhub/datasrvbase.h"
#include "mechkit/jadrgraph.h"
#include "mechkit/mechcurvefile.h"
#include "probekit/probekit.h"
#include "textbank/lanservices.h"
#include "usability/setxbq.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitylog.h"
#include "valuecheck.h"
#include "win/atomicsave.h"
#include "win/paths.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// Texts.
constexpr int kTextOffline = 350;
constexpr int kTextOscBusy = 387;
constexpr int kTextWarning = 10021;
constexpr int kTextServoNotReady = 10037;
constexpr int kTextServoRunning = 10038;
constexpr int kTextServoFault = 10066;
constexpr int kTextStopped1 = 10186;
constexpr int kTextStopped2 = 10187;
constexpr int kTextStopServoOff = 10190;
constexpr int kTextStopTestOff = 10191;
constexpr int kTextStopBeatEnd = 10192;
constexpr int kTextH2F50Failed = 10212;
constexpr int kTextMaServoOff = 10213;
constexpr int kTextMaTestOff = 10214;
constexpr int kTextMaBeatEnd = 10215;
constexpr int kTextH2F28Failed = 10216;
constexpr int kTextNotch = 10235;
constexpr int kTextOffsetLabel = 10250;
constexpr int kTextAmplitudeLabel = 10249;
constexpr int kFirmwareTooOld = 54531;
constexpr int kAbnormalEnd = 54532;
constexpr int kDistorted = 54533;
constexpr int kNotComparable = 54534;
constexpr int kOpenLoopCaption = 54535;
constexpr int kCurrentCaption = 54536;

// Drive values of the test (keys of the device's key list).
constexpr int kBeatValue = 50;     // JOG_9 while the keep-alive runs
constexpr int kBeatEndValue = 40;  // JOG_9 at the end of a test
constexpr int kNewTestsFirmware = 80;

// Parameter ranges of the tests.
constexpr int kClassicAmplitudeMax = 50;
constexpr int kOffsetLimit = 1000;
constexpr int kNewAmplitudeMax = 1000;
constexpr int kCurrentMax = 150;

const char* const kDefaultAmplitude = "10";
const char* const kDefaultOffset = "200";
const char* const kDefaultCurrent = "20";
constexpr const char* kSettingsFile = "config/MechanismAnalysis.ini";

// Template 241's size in dialog units.
constexpr int kDialogWidth = 658;
constexpr int kDialogHeight = 367;

unsigned g_linkPollMs = 500;

}  // namespace

CMechanismAnalysisDlg::CMechanismAnalysisDlg(QWidget* parent)
    : CMechAnalysisView(parent),
      timers_(this, [this](UINT_PTR id) { OnTimer(id); }),
      m_samples4096(kClassicSamples, 0.0),
      m_samples20480(kLongSamples, 0.0) {
  m_nRigType = 0;
  m_bNewRigAnaly = 0;
  m_dSmoothRatio = kDefaultSmoothRatio;
  m_dCutFreq = m_dCutGain = 0;
}

CMechanismAnalysisDlg::~CMechanismAnalysisDlg() {
  // A page destroyed without its window's destroy steps still ends its test.
  if (!m_bDestroyed && m_pDataSrv && (IsTesting() || m_bAttached)) OnDestroy();
  delete m_pSetXbqDlg;
  m_pSetXbqDlg = nullptr;
}

// Zero would make the timer fire without pause, so the interval is at least 1 ms.
void CMechanismAnalysisDlg::SetLinkPollMs(unsigned ms) { g_linkPollMs = std::max(1u, ms); }

void CMechanismAnalysisDlg::SetPrtcSvr(CDataSrvBase* service) {
  m_pDataSrv = service;
  if (service) {
    // From here on OnOscData can be called from the service's thread, until OnDestroy detaches the
    // observer.
    service->AttachObServer(this);
    m_bAttached = true;
  }
}

// The line goes in as an argument, not as the format, so a percent sign in it is printed as it is.
void CMechanismAnalysisDlg::Trace(const QString& line) { UsabilityLog()->Write("%s", qUtf8Printable(line)); }

int CMechanismAnalysisDlg::ReadKey(const char* key, int* value) {
  return CUsabilityKeyMap::Instance()->ReadFunCodeByKey(m_strDevName, QString::fromLatin1(key), value);
}

int CMechanismAnalysisDlg::WriteKey(const char* key, int value) {
  return CUsabilityKeyMap::Instance()->WriteFunCodeByKey(m_strDevName, QString::fromLatin1(key), value);
}

int CMechanismAnalysisDlg::ShowText(int number, const QString& caption, UINT type) {
  return TextBox(this, number, caption, type);
}

int CMechanismAnalysisDlg::ShowBox(const QString& text, const QString& caption, UINT type) {
  return MessageBox(this, text, caption, type);
}

// ---- initialisation ------------------------------------------------------------------------------

BOOL CMechanismAnalysisDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  BuildSharedControls(kDialogWidth, kDialogHeight);
  auto* notch = new QPushButton(this);
  SetDlgCtrlID(notch, kIdNotch);
  PlaceInDialogUnits(notch, 598, 22, 54, 14);
  win::RouteClicksAsCommands(notch);
  SetSharedCaptions();
  SetControlText(kIdNotch, LanText(kTextNotch));
  SetControlText(kIdOpenLoop, LanText(kOpenLoopCaption));
  SetControlText(kIdAmplitudeLabel, LanText(kTextAmplitudeLabel));
  SetControlText(kIdOffsetLabel, LanText(kTextOffsetLabel));
  SetControlText(kIdCurrentLabel, LanText(kCurrentCaption));
  notch->setFont(PageFont());

  if (m_strDevName.isEmpty()) return -1;
  // The device's data service, as the key map reaches the device.
  CDataSrvBase* service = CUsabilityKeyMap::Instance()->GetDataSrv(m_strDevName);
  if (!service) return -1;
  SetPrtcSvr(service);

  ReadCfgFile();
  // Must come before SetCurrRigType: the radio handlers use m_bNewRigAnaly to decide which inputs
  // are enabled and whether the start button is.
  CheckH2F60();
  SetCurrRigType(m_nRigType);
  OnBnClickedRadioSpeedBhtz();
  ShowTestConditions(kDefaultAmplitude, kDefaultOffset, kDefaultCurrent);
  return TRUE;
}

// ---- radios and enables -------------------------------------------------------------------------

int CMechanismAnalysisDlg::GetCurrRigType() const {
  auto* r = qobject_cast<QRadioButton*>(GetDlgItem(this, kIdClosedLoop));
  return r && r->isChecked() ? 0 : 1;
}

void CMechanismAnalysisDlg::SetCurrRigType(int type) {
  SetChecked(type == 0 ? kIdClosedLoop : kIdOpenLoop, true);
  if (type != 0) OnBnClickedRadioZjSpeedSp();
  else OnBnClickedRadioSpeedBhtz();
}

// The offset belongs to the older closed-loop test, so its edit is open only while m_bNewRigAnaly
// is 0; the newer test sends 0 in its place.
void CMechanismAnalysisDlg::OnBnClickedRadioSpeedBhtz() {
  EnableControl(kIdAmplitude, true);
  EnableControl(kIdOffset, m_bNewRigAnaly == 0);
  EnableControl(kIdCurrent, false);
  EnableControl(kIdStart, true);
}

// The open-loop test needs m_bNewRigAnaly. Without it this disables the start button and all three
// inputs, until the closed-loop handler enables them again.
void CMechanismAnalysisDlg::OnBnClickedRadioZjSpeedSp() {
  EnableControl(kIdAmplitude, false);
  EnableControl(kIdOffset, false);
  EnableControl(kIdCurrent, m_bNewRigAnaly != 0);
  EnableControl(kIdStart, m_bNewRigAnaly != 0);
}

void CMechanismAnalysisDlg::EnableTestingRadio(bool on) {
  EnableControl(kIdClosedLoop, on);
  if (m_bNewRigAnaly != 0) EnableControl(kIdOpenLoop, on);
}

// Only switches controls on, never off. Flag 0 with type 0 opens amplitude and offset, while a
// nonzero flag with a nonzero type opens only the current among the inputs; the start button
// follows m_bNewRigAnaly and type, not flag.
void CMechanismAnalysisDlg::EnableEditInput(int flag, int type) {
  if (type == 0) EnableControl(kIdAmplitude, true);
  if (flag == 0 && type == 0) EnableControl(kIdOffset, true);
  if (flag != 0 && type != 0) EnableControl(kIdCurrent, true);
  if (m_bNewRigAnaly != 0 || type == 0) EnableControl(kIdStart, true);
}

int CMechanismAnalysisDlg::CurrentKind() const {
  if (m_bNewRigAnaly == 0) return m_nRigType == 0 ? kKindClassic : kKindNone;
  return m_nRigType == 0 ? kKindNewClosed : kKindOpen;
}

int CMechanismAnalysisDlg::KindOfFileType(int type) const {
  if (m_bNewRigAnaly == 0) return type == 0 ? kKindClassic : kKindNone;
  return type == 0 ? kKindNewClosed : kKindOpen;
}

// ---- drive checks --------------------------------------------------------------------------------

int CMechanismAnalysisDlg::CheckH2F60() {
  int value = 0;
  if (ReadKey("JOG_76", &value) != 0) {
    m_bNewRigAnaly = 0;
    return 0;
  }
  // Only bit 0 decides: 3 gives 1 and 2 gives 0. A failed read above counts as a drive without the
  // newer tests.
  m_bNewRigAnaly = value & 1;
  EnableControl(kIdOpenLoop, m_bNewRigAnaly != 0);
  return m_bNewRigAnaly;
}

// Reads two state bits; only bit 14 without bit 15 allows a start. So 0x4000 returns 1, while
// 0x0000 reports not ready, 0x8000 a fault and 0xC000 a running servo, each with its own message
// and a return of 0.
int CMechanismAnalysisDlg::CheckH2F28() {
  int value = 0;
  if (ReadKey("JOG_22", &value) != 0) {
    ShowText(kTextH2F28Failed, LanText(kTextPrompt), MB_OK);
    return 0;
  }
  const unsigned v = static_cast<unsigned>(value);
  // The cast turns a negative value into a large one, so it is refused here too, without a
  // message.
  if (v > 0xFFFF) return 0;
  const bool b15 = (v >> 15) != 0;
  const bool b14 = ((v >> 14) & 1) != 0;
  if (!b15 && b14) return 1;
  if (!b15 && !b14) ShowText(kTextServoNotReady, LanText(kTextWarning), MB_OK);
  else if (b15 && !b14) ShowText(kTextServoFault, LanText(kTextPrompt), MB_OK);
  else ShowText(kTextServoRunning, LanText(kTextWarning), MB_OK);
  return 0;
}

// Asks the same question as CheckH2F28 of a key that holds a plain state number: only 1 passes, 0,
// 2 and 3 each show their reason, and other numbers are refused silently.
int CMechanismAnalysisDlg::CheckH2F50() {
  int value = 0;
  if (ReadKey("JOG_16", &value) != 0) {
    ShowText(kTextH2F50Failed, LanText(kTextPrompt), MB_OK);
    return 0;
  }
  switch (value) {
    case 1: return 1;
    case 0: ShowText(kTextServoNotReady, LanText(kTextWarning), MB_OK); return 0;
    case 2: ShowText(kTextServoFault, LanText(kTextPrompt), MB_OK); return 0;
    case 3: ShowText(kTextServoRunning, LanText(kTextWarning), MB_OK); return 0;
    default: return 0;
  }
}

int CMechanismAnalysisDlg::CheckH0100() {
  int value = 0;
  if (ReadKey("JOG_64", &value) != 0) {
    m_bNewRigAnaly = 0;
    return 0;
  }
  // The comparison is unsigned: 79 gives 0 and 80 gives 1, and a negative value would count as
  // very large and give 1.
  m_bNewRigAnaly = static_cast<unsigned>(value) >= kNewTestsFirmware ? 1 : 0;
  EnableControl(kIdOpenLoop, m_bNewRigAnaly != 0);
  return m_bNewRigAnaly;
}

// Also guards against a null service, so callers may use m_pDataSrv once it has returned true.
bool CMechanismAnalysisDlg::CheckRunState() {
  if (!m_pDataSrv) return false;
  if (!m_pDataSrv->GetConnectState()) {
    MessageBoxLan(this, kTextOffline, MB_OK);
    return false;
  }
  return true;
}

void CMechanismAnalysisDlg::ServoOff() { WriteKey("JOG_11", 0); }

// The keep-alive timer starts before JOG_11 is set to 1, and one beat is written at once because
// the first tick comes only after kKeepAliveMs. The result of that beat is not counted; JOG_11 is
// written only when the JOG_10 write succeeded.
int CMechanismAnalysisDlg::SetParaToServoRun() {
  timers_.SetTimer(kKeepAliveTimer, kKeepAliveMs);
  WriteKey("JOG_9", kBeatValue);
  const bool ok = WriteKey("JOG_10", 0) == 0 && WriteKey("JOG_11", 1) == 0;
  return ok ? 1 : 0;
}

int CMechanismAnalysisDlg::SingleSampleInitPara() {
  const bool ok = WriteKey("JOG_14", 3) == 0 && WriteKey("JOG_12", 0) == 0 && WriteKey("JOG_13", 0) == 0;
  return ok ? 1 : 0;
}

void CMechanismAnalysisDlg::StopMA() {
  // Each write is tried whatever the one before did: a failed write never
  // leaves the drive exciting.
  if (WriteKey("JOG_11", 0) != 0) ShowText(kTextMaServoOff, LanText(kTextPrompt), MB_OK);
  if (WriteKey("JOG_15", 0) != 0) ShowText(kTextMaTestOff, LanText(kTextPrompt), MB_OK);
  if (WriteKey("JOG_9", kBeatEndValue) != 0) ShowText(kTextMaBeatEnd, LanText(kTextPrompt), MB_OK);
}

// ---- start ------------------------------------------------------------------------------------------

void CMechanismAnalysisDlg::OnBntStartTest() {
  // A running test makes the button do nothing. CheckRunState must come before the oscilloscope
  // check, which uses the service pointer it has tested.
  if (IsTesting() || !CheckRunState()) return;
  if (m_pDataSrv->GetOscRunnigState()) {
    MessageBoxLan(this, kTextOscBusy, MB_OK);
    return;
  }
  if (!CheckH2F28()) {
    ServoOff();
    return;
  }
  m_nRigType = GetCurrRigType();
  CheckH2F60();
  if (m_bNewRigAnaly == 0 && m_nRigType == 1) {
    ShowBox(LanText(kFirmwareTooOld), QString(), MB_OK);
    return;
  }
  // The refusals above keep the old graph; from here on it is cleared, even if a Begin method then
  // rejects its input.
  ClearGraph();
  int started = 0;
  if (m_bNewRigAnaly == 0) started = BeginCloseLoopRigAnaly();
  else if (m_nRigType == 0) started = BeginNewCloseLoopRigAnaly();
  else started = BeginOpenLoopRigAnaly();
  if (!started) return;
  EnableControl(kIdStop, true);
  EnableControl(kIdStart, false);
  EnableTestingRadio(false);
  timers_.SetTimer(kLinkTimer, g_linkPollMs);
}

// Takes an amplitude of 1 to 50 and an offset of -1000 to 1000. The settings are saved before the
// range check, so a refused entry is stored as well. The checks work on the texts, while StartKind
// sends the integers taken from them.
int CMechanismAnalysisDlg::BeginCloseLoopRigAnaly() {
  m_strAmplitude = ControlText(kIdAmplitude);
  m_strOffset = ControlText(kIdOffset);
  SaveCfgFile();
  m_nAmplitude = LeadingInt(m_strAmplitude);
  m_nOffset = LeadingInt(m_strOffset);
  if (!CheckValidate(m_strAmplitude, 1, kClassicAmplitudeMax) ||
      !CheckValidate(m_strOffset, -kOffsetLimit, kOffsetLimit)) {
    ServoOff();
    return 0;
  }
  Probe().setSpeedAmplitude(m_nAmplitude);
  return StartKind(kKindClassic);
}

// Only the amplitude is read from the page; SaveCfgFile still writes both lines, so the offset
// line comes from the text last held in m_strOffset.
int CMechanismAnalysisDlg::BeginNewCloseLoopRigAnaly() {
  m_strAmplitude = ControlText(kIdAmplitude);
  SaveCfgFile();
  m_nAmplitude = LeadingInt(m_strAmplitude);
  if (!CheckValidate(m_strAmplitude, 1, kNewAmplitudeMax)) {
    ServoOff();
    return 0;
  }
  Probe().setSpeedAmplitude(m_nAmplitude);
  return StartKind(kKindNewClosed);
}

int CMechanismAnalysisDlg::BeginOpenLoopRigAnaly() {
  m_strCurrent = ControlText(kIdCurrent);
  m_nCurrent = LeadingInt(m_strCurrent);
  if (!CheckValidate(m_strCurrent, 0, kCurrentMax)) {
    ServoOff();
    return 0;
  }
  return StartKind(kKindOpen);
}

// Returns 1 when the service has accepted the start, and 0 after doing the cleanup itself, so
// callers need none. The inputs must already be in m_nAmplitude, m_nOffset or m_nCurrent.
int CMechanismAnalysisDlg::StartKind(int kind) {
  m_pDataSrv->SendAppMessage(APPMSG_ANALYSIS_START);
  {
    // The lock keeps OnOscData from storing while the buffer is zeroed. The new test number makes
    // messages still queued from an earlier test stale, and the kind is stored last, since
    // OnOscData drops records while it is kKindNone.
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    std::fill(kind == kKindClassic ? m_samples4096.begin() : m_samples20480.begin(),
              kind == kKindClassic ? m_samples4096.end() : m_samples20480.end(), 0.0);
    m_nTest.fetch_add(1);
    m_nRunningKind.store(kind);  // records may come before the start returns
  }
  int result = -1;
  m_nSampleRate = 0;
  if (kind == kKindClassic) {
    int param[3] = {m_nAmplitude, m_nOffset, 0};
    result = m_pDataSrv->StartCloseLoopRigAnaly(param, &m_nSampleRate);
  } else if (kind == kKindNewClosed) {
    int param[3] = {m_nAmplitude, 0, 0};
    result = m_pDataSrv->StartNewCloseLoopRigAnaly(param, &m_nSampleRate);
  } else {
    SERVO_OPENLOOP_ANALY record;
    record.nParameter = m_nCurrent;
    result = m_pDataSrv->StartOpenLoopRigAnaly(&record, &m_nSampleRate);
  }
  if (result == 0) {
    m_dSampleRate = m_nSampleRate;
    return 1;
  }
  // Cleared first, so records that arrive during the cleanup are dropped instead of stored.
  m_nRunningKind.store(kKindNone);
  Trace(kind == kKindClassic ? QStringLiteral("CMechanismAnalysisDlg::OnBntStartTest StartRigAnaly Faild!")
                             : QStringLiteral("CMechanismAnalysisDlg::OnBntStartTest StartOpenRigAnaly Faild!"));
  RestorePage();
  m_pDataSrv->StopOsc(true);
  // The drive may have begun before the start failed: end it drive-side.
  EndDriveSide(false);
  ShowBox(LanText(kAbnormalEnd), QString(), MB_OK);
  return 0;
}

// ---- records (the data service's parse thread) -------------------------------------------------------

void CMechanismAnalysisDlg::StoreBlock(const OSC_DATA& r) {
  // The caller holds m_bufferMutex. A classic record fills its buffer from index 0, so with
  // several channels the last one wins where they overlap. For the other kinds nBlock gives the
  // position; blocks outside the buffer are skipped and overlong ones are cut at its end.
  const int kind = m_nRunningKind.load();
  for (const auto& channel : r.channels) {
    const std::vector<std::int32_t>& v = channel.second;
    if (kind == kKindClassic) {
      const std::size_t n = std::min<std::size_t>(v.size(), m_samples4096.size());
      // The low 16 bits are read as a signed number: 65535 becomes -1 and 40000 becomes -25536.
      for (std::size_t i = 0; i < n; ++i) m_samples4096[i] = static_cast<std::int16_t>(v[i] & 0xFFFF);
    } else {
      if (r.nBlock < 0) continue;
      const std::size_t at = static_cast<std::size_t>(r.nBlock) * kBlockSamples;
      if (at >= m_samples20480.size()) continue;
      const std::size_t n = std::min<std::size_t>(v.size(), m_samples20480.size() - at);
      for (std::size_t i = 0; i < n; ++i) m_samples20480[at + i] = static_cast<std::int16_t>(v[i] & 0xFFFF);
    }
  }
}

void CMechanismAnalysisDlg::OnOscData(void* record) {
  const auto* r = static_cast<const OSC_DATA*>(record);
  if (!r || m_nRunningKind.load() == kKindNone) return;  // no test runs: nothing of ours
  std::lock_guard<std::mutex> lock(m_bufferMutex);
  // The kind is read again under the lock because a test may have ended or started since the first
  // check.
  const int kind = m_nRunningKind.load();
  if (kind == kKindNone) return;  // no test runs: nothing of ours
  const LPARAM test = m_nTest.load();
  if (r->bAbort) {
    m_nRunningKind.store(kKindNone);
    // This runs on the parse thread, so it only posts a message; the window does the cleanup in
    // its own thread.
    PostMessage(HWND(this), kMsgAborted, 0, test);
    return;
  }
  if (r->nKind != OSC_KIND_BLOCK && r->nKind != OSC_KIND_ANALYSIS) return;
  // Samples are taken only from records whose progress is a multiple of kFramesPerBlock; the
  // others just move the progress display.
  if (r->nProgress % kFramesPerBlock == 0 && !r->channels.empty()) StoreBlock(*r);
  if (!r->IsComplete()) {
    // Progress goes in the low 16 bits and the total in the high ones; 3 of 20 becomes 0x140003.
    // Clamping keeps one from spilling into the other.
    const WPARAM progress = static_cast<WPARAM>(std::clamp(r->nProgress, 0, 0xFFFF)) |
                            (static_cast<WPARAM>(std::clamp(r->nTotal, 0, 0xFFFF)) << 16);
    PostMessage(HWND(this), kMsgProgress, progress, test);
    return;
  }
  // The last block: the buffers are the window's from here on.
  m_nRunningKind.store(kKindNone);
  // The kind travels in wParam because m_nRunningKind is already cleared when the window handles
  // the message.
  const UINT msg = kind == kKindClassic ? kMsgShowClassic : kind == kKindOpen ? kMsgShowOpenLoop : kMsgShowNewClosed;
  PostMessage(HWND(this), msg, static_cast<WPARAM>(kind), test);
}

// ---- the end of a test ----------------------------------------------------------------------------------

void CMechanismAnalysisDlg::OnResult(int kind, int test) {
  if (test != m_nTest.load()) return;  // a test stopped since
  timers_.KillTimer(kLinkTimer);
  // Saved before ComputeResult gets a pointer to the same samples, so the dump holds them as
  // received.
  SaveRecvOrigData(kind);
  HideProgress();
  // No test runs any more: the parse thread leaves the buffers alone.
  ComputeResult(kind, kind == kKindClassic ? m_samples4096.data() : m_samples20480.data(), m_dSampleRate);
  if (m_pDataSrv) m_pDataSrv->SendAppMessage(APPMSG_ANALYSIS_END);
  CheckOrigDataState(kind);
}

void CMechanismAnalysisDlg::AfterResult() {
  EnableControl(kIdStop, false);
  EnableControl(kIdStart, true);
  EnableControl(kIdClosedLoop, true);
  if (m_bNewRigAnaly != 0) EnableControl(kIdOpenLoop, true);
}

void CMechanismAnalysisDlg::SaveRecvOrigData(int kind) {
  if (m_bNewRigAnaly == 0 && m_nRigType == 1) return;
  const QString path = DumpFolder() + QStringLiteral("captured.csv");
  if (kind == kKindClassic) SaveSpecPoints(path, m_samples4096.data(), kClassicSamples);
  else SaveSpecPoints(path, m_samples20480.data(), kind == kKindOpen ? kLongSamples : kNewClosedCapacity);
}

void CMechanismAnalysisDlg::CheckOrigDataState(int kind) {
  int value = 0;
  if (ReadKey("JOG_65", &value) != 0) return;
  bool distorted = value != 0;
  // The samples are checked only when the drive's own flag is 0, and not for open loop. Of the
  // results only the verdict counts; the four doubles are not used.
  if (!distorted && kind != kKindOpen) {
    int verdict = 0;
    double a = 0, b = 0, c = 0, d = 0;
    Probe().checkBodeGraph(kind == kKindClassic ? m_samples4096.data() : m_samples20480.data(), m_dSampleRate, verdict,
                           a, b, c, d);
    distorted = verdict != 0;
  }
  if (distorted) ShowBox(LanText(kDistorted), QString(), MB_OK);
}

// Ends the test on the drive. Both timers stop first so that no keep-alive beat follows the end
// value in JOG_9, then all three writes are tried even when one fails. Returns false if one
// failed; show decides only whether the user sees a message for each failure.
bool CMechanismAnalysisDlg::EndDriveSide(bool show) {
  timers_.KillTimer(kKeepAliveTimer);
  timers_.KillTimer(kLinkTimer);
  if (m_pDataSrv) m_pDataSrv->SendAppMessage(APPMSG_ANALYSIS_END);
  bool ok = true;
  const struct {
    const char* key;
    int value;
    int text;
  } writes[] = {
      {"JOG_11", 0, kTextStopServoOff}, {"JOG_15", 0, kTextStopTestOff}, {"JOG_9", kBeatEndValue, kTextStopBeatEnd}};
  for (const auto& w : writes) {
    if (WriteKey(w.key, w.value) == 0) continue;
    ok = false;
    Trace(QStringLiteral("CMechanismAnalysisDlg: stop write %1 failed").arg(w.key));
    if (show) ShowText(w.text, LanText(kTextPrompt), MB_OK);
  }
  return ok;
}

// Ends the test on the page and in the service without writing to the drive, so callers follow it
// with EndDriveSide. Clearing the kind makes OnOscData drop further records, and the new number
// voids messages already posted.
void CMechanismAnalysisDlg::EndTestQuietly() {
  m_nRunningKind.store(kKindNone);
  m_nTest.fetch_add(1);
  if (m_pDataSrv) m_pDataSrv->StopOsc(true);
  ShowIdleControls();
  EnableTestingRadio(true);
}

void CMechanismAnalysisDlg::OnBntEndTest() {
  Trace(QStringLiteral("CMechanismAnalysisDlg::OnBntEndTest start !!!"));
  EndTestQuietly();
  EndDriveSide(true);
}

void CMechanismAnalysisDlg::StopTest(bool show, const QString& reason) {
  Trace(QStringLiteral("CMechanismAnalysisDlg::StopTest"));
  OnBntEndTest();
  if (show) ShowBox(reason, LanText(kTextPrompt), MB_OK);
}

// Codes other than 1 and 2 are ignored and leave the test running.
LRESULT CMechanismAnalysisDlg::OnRunTestError(WPARAM wParam) {
  if (wParam == 1) StopTest(true, LanText(kTextStopped1));
  if (wParam == 2) StopTest(true, LanText(kTextStopped2));
  return 0;
}

// Unlike EndTestQuietly this also clears the curves; it serves tests that failed to start, lost
// the link or were aborted.
void CMechanismAnalysisDlg::RestorePage() {
  ShowIdleControls();
  EnableTestingRadio(true);
  ClearCurves();
}

void CMechanismAnalysisDlg::OnTimer(UINT_PTR id) {
  if (id == kKeepAliveTimer) {
    CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
    // m_nHeartBeat is 1 just for the time of the write. The lane object below needs both its name
    // and its block: it lives until the closing brace, while an unnamed temporary would be gone
    // before WriteKey runs.
    keys->m_nHeartBeat = 1;
    int ret = 0;
    {
      const CDataSrvBase::CKeepAliveLane due;  // ahead of the reads waiting for the line
      ret = WriteKey("JOG_9", kBeatValue);
    }
    keys->m_nHeartBeat = 0;
    Trace(QStringLiteral("CMechanismAnalysisDlg::OnTimer 1 ret:%1,GetHeartBeat:%2")
              .arg(ret)
              .arg(keys->m_nHeartBeat.load()));
    return;
  }
  if (id == kLinkTimer) {
    if (!IsTesting()) {
      timers_.KillTimer(kLinkTimer);
      return;
    }
    if (m_pDataSrv && !m_pDataSrv->GetConnectState()) {
      // The link is gone during a test: the page ends it, and the drive is
      // told to stop as far as it can still hear.
      Trace(QStringLiteral("CMechanismAnalysisDlg: link lost during a test"));
      EndTestQuietly();
      RestorePage();
      EndDriveSide(false);
    }
  }
}

void CMechanismAnalysisDlg::OnBntSetXbq() {
  if (!m_pSetXbqDlg) {
    m_pSetXbqDlg = new CSetXBQ(this);
    m_pSetXbqDlg->Create();
  }
  m_pSetXbqDlg->show();
  m_pSetXbqDlg->raise();
}

// ---- files and settings ------------------------------------------------------------------------------

void CMechanismAnalysisDlg::HeaderParams(int kind, int& para1, int& para2) const {
  switch (kind) {
    case kKindClassic:
      para1 = m_nAmplitude;
      para2 = m_nOffset;
      break;
    case kKindNewClosed:
      para1 = m_nAmplitude;
      para2 = 0;
      break;
    default:
      para1 = m_nCurrent;
      para2 = mechkit::kOpenLoopMark;
      break;
  }
}

// Counterpart of HeaderParams: puts a loaded file's values back into the members and edits, so the
// page shows the conditions that belong to the curve. For open loop para2 is ignored.
void CMechanismAnalysisDlg::TakeLoadedParams(int kind, int para1, int para2) {
  if (kind == kKindOpen) {
    m_nCurrent = para1;
    SetControlText(kIdCurrent, QString::number(para1));
    return;
  }
  m_nAmplitude = para1;
  m_nOffset = para2;
  SetControlText(kIdAmplitude, QString::number(para1));
  // The classic file's offset also goes into the edit on newer drives.
  if (kind == kKindClassic || para2 != 0) SetControlText(kIdOffset, QString::number(para2));
}

void CMechanismAnalysisDlg::RefuseComparison() { ShowBox(LanText(kNotComparable), QString(), MB_OK); }

QString CMechanismAnalysisDlg::UserSettingsPath() { return win::UserFolder() + kSettingsFile; }
QString CMechanismAnalysisDlg::DefaultSettingsPath() { return win::ProgramFolder() + kSettingsFile; }

void CMechanismAnalysisDlg::ReadCfgFile() {
  // The user's file wins; as long as it does not exist, the one in the program folder supplies the
  // values.
  QString path = UserSettingsPath();
  if (!QFileInfo::exists(path)) path = DefaultSettingsPath();
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "r");
  if (!f) {
    TextBox(this, kTextCannotOpen, QString(), MB_OK, LanText(kTextCannotOpen) + path);
    return;
  }
  int amplitude = 0, offset = 0;
  // A line that is missing or not a number gives 0, so an empty file yields 0 for both texts.
  if (std::fscanf(f, "%d\n", &amplitude) != 1) amplitude = 0;
  if (std::fscanf(f, "%d\n", &offset) != 1) offset = 0;
  std::fclose(f);
  m_strAmplitude = QString::number(amplitude);
  m_strOffset = QString::number(offset);
}

void CMechanismAnalysisDlg::SaveCfgFile() {
  const QString path = UserSettingsPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Each text read as a number and cut to an integer ("5rpm" is 5).
  const QByteArray text = QByteArray::number(static_cast<int>(usability::LeadingReal(m_strAmplitude))) + "\n" +
                          QByteArray::number(static_cast<int>(usability::LeadingReal(m_strOffset))) + "\n";
  // Replaced whole: a kill mid-save leaves the old settings, never an empty file.
  if (!win::SaveBytesAtomically(path, text, nullptr)) ShowText(kTextCannotOpen, QString(), MB_OK);
}

// ---- window ----------------------------------------------------------------------------------------------

void CMechanismAnalysisDlg::OnCancel() {
  // Closing is refused while a test runs: the stop button ends it.
  if (IsTesting() || !IsControlEnabled(kIdStart)) return;
  CMechAnalysisView::OnCancel();
}

void CMechanismAnalysisDlg::OnDestroy() {
  // Set first so the destructor does not run these steps again. A running test is ended before the
  // observer is detached, and both happen before the base class handles the destroy.
  m_bDestroyed = true;
  CUsabilityKeyMap::Instance()->m_nHeartBeat = 0;
  if (m_pDataSrv) {
    if (IsTesting()) {
      // The page goes while the motor is excited: end the test drive-side.
      EndTestQuietly();
      EndDriveSide(false);
    } else if (m_pDataSrv->GetOscRunnigState()) {
      m_pDataSrv->StopOsc(true);
    }
    timers_.KillTimer(kKeepAliveTimer);
    timers_.KillTimer(kLinkTimer);
    if (m_bAttached) m_pDataSrv->DetachObServer(this);
    m_bAttached = false;
  }
  CMechAnalysisView::OnDestroy();
}

LRESULT CMechanismAnalysisDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgShowClassic:
    case kMsgShowNewClosed:
    case kMsgShowOpenLoop: OnResult(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case kMsgProgress:
      // A late progress message could otherwise bring the progress display back after the test has
      // ended.
      if (static_cast<int>(lParam) == m_nTest.load() && IsTesting())
        ShowProgress(0, static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF));
      return 0;
    case kMsgAborted:
      // OnOscData has already cleared the kind, so only the test number can tell whether this
      // abort is still current.
      if (static_cast<int>(lParam) != m_nTest.load()) return 0;
      // The upload failed or the drive stopped answering.
      Trace(QStringLiteral("CMechanismAnalysisDlg::OnOscData!  pBuf = NULL."));
      EndTestQuietly();
      RestorePage();
      EndDriveSide(false);
      return 0;
    case kMsgRunTestError: return OnRunTestError(wParam);
    case kMsgUpdateProgress: return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kIdNotch: OnBntSetXbq(); return 0;
          default: break;
        }
      }
      break;
    default: break;
  }
  return CMechAnalysisView::OnMessage(msg, wParam, lParam);
}
