// CDataSrvServoNew: construction, heartbeat, the access word and the word
// order, reads and writes of codes and of parameters by number, the
// oscilloscope's configuration, trigger, start and stop. The sampling
// threads and the analyses are in datasrvservosampling.cpp.
#include "linkhub/datasrvservonew.h"

#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "linkhub/prtcservonew.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

CLog* Log() { return CLog::Instance(); }

void Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

QByteArray NameOf(const CFunCode* code) { return code->GetFunCodeName().toUtf8(); }

// Where the access word is kept.
const char* const kSecurityIni = "config/Security.ini";
const char* const kServoSection = "Servo";
const char* const kUnlockWordKey = "UnlockWord";

// The access word's register (H0241); a dump hides the two value bytes and
// the CRC that follow its one-register write header (and the drive's echo).
constexpr WORD kUnlockRegister = 0x0229;
constexpr std::size_t kUnlockHiddenBytes = 4;

// Values of H0C26, the word order of 32-bit parameters.
constexpr int kHighWordFirst = 0;
constexpr int kLowWordFirst = 1;

// Values of H3220.
constexpr int kOscStart = 1;
constexpr int kOscStop = 2;

constexpr int kRegisterBits = 16;

int RegistersOf(const CFunCode* code) { return code->width == 32 ? 2 : 1; }

// Copies the trigger setting of one write flag.
void CopyTriggerSetting(const SERVO_OSC_TRIGGER& from, BYTE flag, SERVO_OSC_TRIGGER& to) {
  switch (flag) {
    case SERVO_OSC_TRIGGER::WRITE_A_SOURCE:
      to.byASource[0] = from.byASource[0];
      to.byASource[1] = from.byASource[1];
      break;
    case SERVO_OSC_TRIGGER::WRITE_A_LEVEL: to.wALevel = from.wALevel; break;
    case SERVO_OSC_TRIGGER::WRITE_B_SOURCE:
      to.byBSource[0] = from.byBSource[0];
      to.byBSource[1] = from.byBSource[1];
      break;
    case SERVO_OSC_TRIGGER::WRITE_B_LEVEL: to.wBLevel = from.wBLevel; break;
    case SERVO_OSC_TRIGGER::WRITE_CONDITION: to.wCondition = from.wCondition; break;
    case SERVO_OSC_TRIGGER::WRITE_POSITION: to.wPosition = from.wPosition; break;
    default: break;
  }
}

}  // namespace

// ---- construction ---------------------------------------------------------------------

CDataSrvServoNew::CDataSrvServoNew(int deviceId, const _Comm_Address_& address, int station, CFunCode* heartbeat,
                                   const DataSrvTimings& timings)
    : CDataSrvBase(deviceId, false, address, timings), m_pHeartBeat(heartbeat) {
  m_nStation = station;
  m_pPrtc = std::make_unique<CPrtcServoNew>();
  CLog::Instance()->AddDumpSecret({kModbusWriteSingle, HIBYTE(kUnlockRegister), LOBYTE(kUnlockRegister)},
                                  kUnlockHiddenBytes);
}

CDataSrvServoNew::~CDataSrvServoNew() { CDataSrvServoNew::StopService(); }

void CDataSrvServoNew::StopService() {
  // An analysis the drive still runs is ended while the drive can be told.
  if (GetConnectState()) AbandonAnalysis();
  ShutdownService();
  StopInteractionBeat();
  JoinServoThreads();
}

int CDataSrvServoNew::UnlockWord() {
  return GetPrivateProfileInt(kServoSection, kUnlockWordKey, kDefaultUnlockWord, win::ProgramFolder() + kSecurityIni) &
         0xFFFF;
}

// ---- parameters by number ----------------------------------------------------------------

int CDataSrvServoNew::ParamNumberToAddress(const QString& number) {
  constexpr int kGroupAt = 1;
  constexpr int kIndexAt = 3;
  constexpr int kDigits = 2;
  if (number.size() < kIndexAt + kDigits) return -1;
  bool groupOk = false;
  bool indexOk = false;
  const int group = number.mid(kGroupAt, kDigits).toInt(&groupOk, 16);
  const QString indexText = number.mid(kIndexAt, kDigits);
  const int index = indexText.toInt(&indexOk, 10);
  if (!groupOk || !indexOk || !indexText[0].isDigit() || !indexText[1].isDigit()) return -1;
  return group * 256 + index;
}

bool CDataSrvServoNew::CodeOfNumber(const QString& number, bool is16Bit, CFunCode& code) {
  const int address = ParamNumberToAddress(number);
  if (address < 0) return false;
  code.number = number.trimmed();
  code.width = is16Bit ? kRegisterBits : 2 * kRegisterBits;
  code.regAddr = static_cast<unsigned>(address);
  return true;
}

int CDataSrvServoNew::WriteParamByNumber(const QString& number, int value, bool is16Bit, bool checkOnlineArg,
                                         bool waitReply, bool useCheckOnline) {
  CFunCode code;
  if (!CodeOfNumber(number, is16Bit, code)) return kSrvOffline;
  code.SetAmendValue(static_cast<unsigned>(value));
  return WriteFunCode(&code, m_Timings.servoParamTimeoutMs, useCheckOnline ? checkOnlineArg : false, waitReply);
}

int CDataSrvServoNew::ReadParamByNumber(const QString& number, int* out, bool is16Bit, bool checkOnline, bool locked) {
  CFunCode code;
  if (!CodeOfNumber(number, is16Bit, code)) return kSrvOffline;
  const int result = locked ? ReadFunCode(&code, m_Timings.servoParamTimeoutMs, checkOnline)
                            : LockedExchange("ReadFunCode Lock\n", "ReadFunCode unLock\n",
                                             [&] { return DoReadFunCode(&code, m_Timings.servoParamTimeoutMs); });
  if (result == kSrvOk && out) *out = static_cast<int>(code.GetCurValue());
  return result;
}

// ---- heartbeat and coming online ---------------------------------------------------------

bool CDataSrvServoNew::HeartBeat() {
  Log()->Debug("伺服读心跳帧维持连接状态\n");
  CFunCode own;  // H0100 when the caller gave no heartbeat code
  CFunCode* code = m_pHeartBeat;
  if (!code && CodeOfNumber(QStringLiteral("H0100"), true, own)) code = &own;
  return HeartBeatAlive(ReadFunCode(code, m_Timings.servoHeartbeatReadMs, false));
}

bool CDataSrvServoNew::HeartBeatAlive(int result) {
  if (result == kSrvNoReply || result == kSrvOffline) return false;
  if (result == kSrvBusy) return true;
  if (result != kSrvOk) StopOsc(false);
  return true;
}

int CDataSrvServoNew::OnOfflineToOnline() {
  if (WriteParamByNumber("H0241", UnlockWord(), true, true, true, true) != kSrvOk) return kSrvOffline;
  Log()->Debug("伺服状态切换时发送H0241解密帧成功!\n");
  int order = 0;
  if (ReadParamByNumber("H0C26", &order, true, true, true) != kSrvOk) {
    Log()->Debug("读H0C26失败!\n");
  } else if (order == kHighWordFirst) {
    m_bWordOrder.store(false);
    Log()->Debug("伺服32位功能码高16在前!\n");
  } else if (order == kLowWordFirst) {
    m_bWordOrder.store(true);
    Log()->Debug("伺服32位功能码低16在前!\n");
  } else {
    Log()->Debug("读H0C26出现无效值!\n");
  }
  return kSrvOk;
}

// ---- reads and writes (inside the base's locked request) -------------------------------------

unsigned CDataSrvServoNew::ValueOf(const BYTE* b, int count) const {
  if (count == 4 && m_bWordOrder.load()) {
    return (static_cast<unsigned>(b[2]) << 24) | (static_cast<unsigned>(b[3]) << 16) |
           (static_cast<unsigned>(b[0]) << 8) | b[1];
  }
  unsigned v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | b[i];
  return v;
}

int CDataSrvServoNew::ReadRegisters(WORD address, int registers, unsigned timeoutMs, const char* sendErrorLine,
                                    _EchoData& echo) {
  return ReadRegisterRun(Link(), m_nStation, address, registers, timeoutMs, sendErrorLine, echo);
}

int CDataSrvServoNew::DoReadFunCode(CFunCode* code, unsigned timeoutMs) {
  if (!code) return kSrvOffline;
  if (IsSimulation()) return kSrvOk;  // the value stays as it is
  const int registers = RegistersOf(code);
  _EchoData echo;
  const int result =
      ReadRegisters(static_cast<WORD>(code->regAddr), registers, timeoutMs, "读功能码地址%04X,发送采集帧错误\n", echo);
  if (result == kSrvOk) code->SetCurValue(ValueOf(echo.data, 2 * registers));
  return result;
}

int CDataSrvServoNew::DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs) {
  if (codes.empty()) return kSrvOffline;
  int registers = 0;
  for (const CFunCode* c : codes) {
    if (!c) return kSrvOffline;
    registers += RegistersOf(c);
  }
  _EchoData echo;
  if (!IsSimulation()) {
    const int result = ReadRegisters(static_cast<WORD>(codes.front()->regAddr), registers, timeoutMs,
                                     "读连续功能码地址%04X,发送采集帧错误\n", echo);
    if (result != kSrvOk) return result;
  }
  int at = 0;
  for (CFunCode* c : codes) {
    const int bytes = 2 * RegistersOf(c);
    if (!IsSimulation()) c->SetCurValue(ValueOf(echo.data + at, bytes));
    at += bytes;
    c->AmendFollowsRead();
    c->SetReadOk(true);
    Log()->Debug("连续读功能码【%s】成功\n", NameOf(c).constData());
  }
  return kSrvOk;
}

int CDataSrvServoNew::DoWriteFunCode(CFunCode* code, unsigned timeoutMs, bool waitReply) {
  if (!code) return kSrvOffline;
  if (IsSimulation()) return kSrvOk;  // logged by the base as not sent
  CJadrIOBase* link = Link();
  if (!link) return kSrvOffline;
  _RegCmd cmd;
  cmd.station = static_cast<BYTE>(m_nStation);
  cmd.address = static_cast<WORD>(code->regAddr);
  const unsigned v = ValueToSend(*code);
  if (code->width == 32) {
    const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                           static_cast<BYTE>(v >> 24)};
    static constexpr int kLowFirst[4] = {1, 0, 3, 2};
    static constexpr int kHighFirst[4] = {3, 2, 1, 0};
    const int* order = m_bWordOrder.load() ? kLowFirst : kHighFirst;
    for (int i = 0; i < 4; ++i) cmd.data[i] = bytes[order[i]];
    cmd.count = 2;
    cmd.dataLength = 4;
  } else {
    cmd.data[0] = static_cast<BYTE>(v >> 8);
    cmd.data[1] = static_cast<BYTE>(v);
    cmd.count = 1;
    cmd.dataLength = 2;
  }
  _AppBuf frame;
  const int expected = m_pPrtc->BuildWriteCmmd(cmd, frame);
  if (expected < 0 || SendRequest(*link, frame) < frame.length) {
    Log()->Error("写功能码地址%04X,发送写帧错误\n", cmd.address);
    return kSrvBadReply;
  }
  if (!waitReply) {
    // The drive answers a write that nobody waits for all the same: what the
    // line brings within the stop gap is let pass while the link is still
    // ours, so that the echo never meets the next request on the link.
    const unsigned windowMs = m_Timings.stopCommandGapMs;
    const int got =
        DrainLineFor(*link, nullptr, std::chrono::milliseconds(windowMs), std::chrono::milliseconds(windowMs));
    // An echo that comes later still is no stray frame of the line, and the
    // next request that awaits a reply waits for it first; one that comes
    // during a write's exchange is dropped there as this write's.
    OweEcho(*link, frame, expected, timeoutMs + GetReplyTimings().guardMs);
    if (got == 0) OweReply(*link, GetReplyTimings().guardMs, false, &frame);
    return kSrvOk;
  }
  return TakeWriteEcho(*link, *m_pPrtc, frame, expected, timeoutMs, cmd.address);
}

void CDataSrvServoNew::BindPrtcLinker() { m_pPrtc->SetLinker(Link()); }

bool CDataSrvServoNew::IsReady() { return !GetOscRunnigState() || m_bBusy.load(); }

// ---- oscilloscope configuration -------------------------------------------------------------

// One write of an oscilloscope setting: done when its flag is set; `failed`
// (when given) becomes the log's last error when the write fails.
struct tagSettingStep {
  unsigned flag;
  const char* number;
  int value;
  const char* done;  // the log's line
  int failed;        // text number, 0 for none
};

int CDataSrvServoNew::WriteSettings(const tagSettingStep* steps, std::size_t count, unsigned flags,
                                    const std::function<void(std::size_t)>& stored) {
  for (std::size_t i = 0; i < count; ++i) {
    const tagSettingStep& s = steps[i];
    if (!(flags & s.flag)) continue;
    if (WriteParamByNumber(s.number, s.value) != kSrvOk) {
      if (s.failed) Log()->SetLastError(LanText(s.failed));
      return kSrvOffline;
    }
    Log()->Debug("%s", s.done);
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    stored(i);
  }
  return kSrvOk;
}

int CDataSrvServoNew::SetOscConfig(SERVO_OSC_CONFIG* c) {
  if (!c || !HasServoOscRegisters()) return kSrvOffline;
  c->byReserved = 0;
  const tagSettingStep steps[] = {
      {SERVO_OSC_CONFIG::WRITE_MODE, "H3210", c->nMode, "设置示波器采集模式成功\n", 55760},
      {SERVO_OSC_CONFIG::WRITE_DIVIDER, "H3211", c->wClockDiv, "设置采样时钟分频系数成功\n", 55761},
      {SERVO_OSC_CONFIG::WRITE_CHANNELS, "H3212", c->bySelector[0] * 256 + c->bySelector[1], "配置通道1,2成功\n",
       55762},
      {SERVO_OSC_CONFIG::WRITE_CHANNELS, "H3213", c->bySelector[2] * 256 + c->bySelector[3], "配置通道3,4成功\n",
       55763},
  };
  return WriteSettings(steps, std::size(steps), static_cast<unsigned>(c->nFlags), [&](std::size_t step) {
    switch (step) {
      case 0:
        m_OscConfig.nMode = c->nMode;
        m_nSampleMode.store(c->nMode);
        break;
      case 1: m_OscConfig.wClockDiv = c->wClockDiv; break;
      default:  // the selectors of channels 1 and 2, or 3 and 4
        m_OscConfig.bySelector[2 * (step - 2)] = c->bySelector[2 * (step - 2)];
        m_OscConfig.bySelector[2 * (step - 2) + 1] = c->bySelector[2 * (step - 2) + 1];
        break;
    }
  });
}

int CDataSrvServoNew::SetOscTrigger(SERVO_OSC_TRIGGER* t) {
  if (!t || !HasServoOscRegisters()) return kSrvOffline;
  const tagSettingStep steps[] = {
      {SERVO_OSC_TRIGGER::WRITE_A_SOURCE, "H3214", t->byASource[0] * 256 + t->byASource[1], "设置触发A成功\n", 0},
      {SERVO_OSC_TRIGGER::WRITE_A_LEVEL, "H3215", t->wALevel, "设置触发A等级成功\n", 0},
      {SERVO_OSC_TRIGGER::WRITE_B_SOURCE, "H3216", t->byBSource[0] * 256 + t->byBSource[1], "设置触发B成功\n", 0},
      {SERVO_OSC_TRIGGER::WRITE_B_LEVEL, "H3217", t->wBLevel, "设置触发B等级成功\n", 0},
      {SERVO_OSC_TRIGGER::WRITE_CONDITION, "H3218", t->wCondition, "设置触发条件选择成功\n", 0},
      {SERVO_OSC_TRIGGER::WRITE_POSITION, "H3219", t->wPosition, "设置触发位置成功\n", 0},
  };
  return WriteSettings(steps, std::size(steps), t->byFlags, [&](std::size_t step) {
    CopyTriggerSetting(*t, static_cast<BYTE>(steps[step].flag), m_OscTrigger);
  });
}

SERVO_OSC_CONFIG CDataSrvServoNew::GetOscConfig() const {
  std::lock_guard<std::mutex> lock(m_SettingsMutex);
  return m_OscConfig;
}

SERVO_OSC_TRIGGER CDataSrvServoNew::GetOscTrigger() const {
  std::lock_guard<std::mutex> lock(m_SettingsMutex);
  return m_OscTrigger;
}

// ---- start and stop --------------------------------------------------------------------------

int CDataSrvServoNew::SendOscStartStop(bool start) {
  if (start) {
    Log()->Debug("伺服发送示波器启动帧\n");
    // A stream mode's frames follow the start's echo at once.
    const CStreamFollowsReply streamFollows;
    return WriteParamByNumber("H3220", kOscStart, true, true, true, true);
  }
  CJadrIOBase* link = Link();
  if (link && link->HasHungUp()) {
    Log()->Debug("oscilloscope stop not sent: the link has hung up\n");
    return kSrvBadReply;  // as a write that could not be sent
  }
  // A drive known offline: the stop writes still go out, but none waits for
  // the link lock beyond one slice (the monitor may hold it for a whole
  // heartbeat time-out), so the caller never waits out every write.
  static const std::atomic<bool> kGiveUpAtOnce{true};
  std::optional<CLinkWaitCancel> quick;
  if (!GetConnectState()) quick.emplace(&kGiveUpAtOnce);
  int result = kSrvOk;
  for (int n = 1; n <= kStopWrites; ++n) {
    Log()->Debug("伺服发送示波器停止帧 第%d次\n", n);
    result = WriteParamByNumber("H3220", kOscStop, true, false, false, false);
    Pause(m_Timings.stopCommandGapMs);
  }
  return result;
}

int CDataSrvServoNew::StartOscSpec() {
  // Threads of a run that has ended are joined before the start takes the
  // link lock.
  StopOscThreads();
  return CDataSrvBase::StartOscSpec();
}

int CDataSrvServoNew::DoStartOsc() {
  if (SendOscStartStop(true) != kSrvOk) {
    SetOscRunning(false);
    return kSrvOffline;
  }
  SetOscRunning(true);
  if (!StartOscThreads()) {
    // Without a thread nobody would take the data: the drive stops again.
    SetOscRunning(false);
    SendOscStartStop(false);
    return kSrvOffline;
  }
  return kSrvOk;
}

int CDataSrvServoNew::DoStopOsc(bool stopThreads) {
  if (stopThreads) {
    StopOscThreads();
    // An analysis stopped before its data were ready: the drive is told
    // that it ends, and the interaction heartbeat stops with it.
    AbandonAnalysis();
  }
  return SendOscStartStop(false) == kSrvOffline ? kSrvOffline : kSrvOk;
}

bool CDataSrvServoNew::StartOscThreads() {
  m_bAnalysis.store(false);
  // A block sampling lets requests pass from its start on.
  const int mode = m_nSampleMode.load();
  if (mode >= 0 && mode < kServoSampleModeCount && !kServoSampleModes[mode].stream) m_bBusy.store(true);
  if (StartSamplingThread(SamplingKind::Single)) return true;
  m_bBusy.store(false);
  Log()->SetLastError(LanText(55745));
  return false;
}

void CDataSrvServoNew::StopOscThreads() { JoinServoThreads(); }

void CDataSrvServoNew::JoinServoThreads() {
  WakeOscWaiters();
  Log()->Debug("before Wait m_hRevThread 线程\n");
  if (!m_SampleThread.Join(kSampleThreadJoinMs)) Log()->Debug("示波器接收线程未及时退出,已等待其退出\n");
  Log()->Debug("after Wait m_hRevThread 线程\n");
  Log()->Debug("before Wait m_hParaThread 线程\n");
  if (!m_ParseThread.Join(kParseThreadJoinMs)) Log()->Debug("示波器解析线程未及时退出,已等待其退出\n");
  Log()->Debug("after Wait m_hParaThread 线程\n");
  Log()->Debug("伺服停止示波器接收和解析线程\n");
  m_SectorBuf.Reset();
  m_StreamBuf.Reset();
  Log()->Debug("伺服清空示波器数据缓存\n");
}

void CDataSrvServoNew::WakeOscWaiters() {
  m_SectorBuf.NotifyWaiters();
  m_StreamBuf.NotifyWaiters();
}
