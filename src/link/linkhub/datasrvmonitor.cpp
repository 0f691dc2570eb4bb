// CDataSrvBase: the real-time monitor thread and its pause, the observers,
// the oscilloscope start and stop, and the application messages.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "linkhub/datasrvbase.h"
#include "linkhub/logconfig.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"
#include "portlayer/ringbuffer.h"

namespace {

// Drains of the receive ring after a stop, at most (each waits kStopDrainMs).
constexpr int kStopDrainRounds = 100;

// Bytes one sample line of a notification may take in the log.
constexpr std::size_t kSampleLineMaxBytes = 102400;

CLog* Log() { return CLog::Instance(); }

QByteArray NameOf(const CFunCode* code) { return code->GetFunCodeName().toUtf8(); }

// A monitored read's value handed to another code of the same register, as
// its own read would have left it.
void CopyRead(const CFunCode& from, CFunCode& to) {
  to.SetCurValue(from.GetCurValue());
  to.AmendFollowsRead();
  to.SetReadOk(true);
}

// Whether an entry after `at` monitors a code of `module` (-1 any: the device pass).
bool MoreReadsOf(const std::vector<_RealFunCode>& entries, std::size_t at, int module) {
  for (std::size_t k = at + 1; k < entries.size(); ++k)
    if ((module < 0 || entries[k].nModuleID == module) && entries[k].pFunCode->GetMonitorVarState() != 0) return true;
  return false;
}

using Clock = std::chrono::steady_clock;

// Whole milliseconds from now until `when` (rounded up; 0 when it has come).
unsigned MsUntil(Clock::time_point when) {
  const Clock::time_point now = Clock::now();
  if (when <= now) return 0;
  return static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

// ---- the keep-alive lane ---------------------------------------------------------------

CDataSrvBase::CKeepAliveLane::CKeepAliveLane() : before_(CJadrMutex::SetCallerKeepAlive(true)) {}
CDataSrvBase::CKeepAliveLane::~CKeepAliveLane() { CJadrMutex::SetCallerKeepAlive(before_); }

CDataSrvBase::CStationOfRequests::CStationOfRequests(const CDataSrvBase* srv, int module) {
  const CJadrMutex::Station before = CJadrMutex::SetCallerStation({srv, module < 0 ? -1 : module});
  beforeOwner_ = before.owner;
  beforePart_ = before.part;
}

CDataSrvBase::CStationOfRequests::~CStationOfRequests() { CJadrMutex::SetCallerStation({beforeOwner_, beforePart_}); }

// ---- monitor list ----------------------------------------------------------------------

int CDataSrvBase::AddFunMonitor(CFunCode* code) { return AddModuleFunMonitor(-1, code); }

int CDataSrvBase::AddModuleFunMonitor(int module, CFunCode* code) {
  if (!code) return static_cast<int>(m_RealFunList.size());
  std::lock_guard<std::mutex> lock(m_MonitorListMutex);
  const int count = static_cast<int>(m_RealFunList.size());
  for (const _RealFunCode& e : m_RealFunList) {
    if (e.nModuleID == module && e.pFunCode->regAddr == code->regAddr) {
      if (e.pFunCode != code && e.pFunCode->width == code->width &&
          std::none_of(m_SharedFunList.begin(), m_SharedFunList.end(),
                       [&](const _RealFunCode& s) { return s.nModuleID == module && s.pFunCode == code; })) {
        m_SharedFunList.push_back(_RealFunCode{module, code});
        if (e.pFunCode->IsReadOk()) CopyRead(*e.pFunCode, *code);
      }
      if (module == -1)
        Log()->Debug("实时监控变量【%s】已添加,地址:【%02x】,监控变量个数【%d】,监控标识%d\n", NameOf(code).constData(),
                     code->regAddr, count, code->GetMonitorVarValue());
      else
        Log()->Debug("模块【%d】实时监控变量【%s】已添加,地址:【%02x】,监控变量个数【%d】,监控标识%d\n", module,
                     NameOf(code).constData(), code->regAddr, count, code->GetMonitorVarValue());
      return count;
    }
  }
  m_RealFunList.push_back(_RealFunCode{module, code});
  if (module == -1)
    Log()->Debug("添加实时监控变量【%s】,地址:【%02x】,监控变量个数【%d】,监控标识%d\n", NameOf(code).constData(),
                 code->regAddr, count + 1, code->GetMonitorVarValue());
  else
    Log()->Debug("添加模块【%d】实时监控变量【%s】,地址:【%02x】,监控变量个数【%d】,监控标识%d\n", module,
                 NameOf(code).constData(), code->regAddr, count + 1, code->GetMonitorVarValue());
  return count + 1;
}

void CDataSrvBase::ShareMonitorRead(int module, const CFunCode* code) {
  std::lock_guard<std::mutex> lock(m_MonitorListMutex);
  for (const _RealFunCode& s : m_SharedFunList) {
    if (s.nModuleID == module && s.pFunCode->regAddr == code->regAddr) CopyRead(*code, *s.pFunCode);
  }
}

bool CDataSrvBase::SharedWanted(int module, const CFunCode* code) const {
  std::lock_guard<std::mutex> lock(m_MonitorListMutex);
  return std::any_of(m_SharedFunList.begin(), m_SharedFunList.end(), [&](const _RealFunCode& s) {
    return s.nModuleID == module && s.pFunCode->regAddr == code->regAddr && s.pFunCode->GetMonitorVarState() != 0;
  });
}

void CDataSrvBase::GetFunMonitor(std::vector<_RealFunCode>& out) const {
  std::lock_guard<std::mutex> lock(m_MonitorListMutex);
  out = m_RealFunList;
}

void CDataSrvBase::ClearAllFunMonitor() {
  {
    std::lock_guard<std::mutex> lock(m_MonitorListMutex);
    m_RealFunList.clear();
    m_SharedFunList.clear();
    m_bListCleared.store(true);
  }
  // Wait for a pass that still walks the old entries: afterwards their codes
  // may be freed.
  if (!m_MonitorThread.IsCurrent()) std::lock_guard<std::mutex> pass(m_PassMutex);
}

void CDataSrvBase::RemoveFunMonitor(const CFunCode* code) {
  if (!code) return;
  {
    std::lock_guard<std::mutex> lock(m_MonitorListMutex);
    const auto isCode = [code](const _RealFunCode& e) { return e.pFunCode == code; };
    m_SharedFunList.erase(std::remove_if(m_SharedFunList.begin(), m_SharedFunList.end(), isCode),
                          m_SharedFunList.end());
    if (std::none_of(m_RealFunList.begin(), m_RealFunList.end(), isCode)) return;
    // A code that shared a removed entry's reads is listed in its place.
    for (_RealFunCode& e : m_RealFunList) {
      if (e.pFunCode != code) continue;
      const auto heir = std::find_if(m_SharedFunList.begin(), m_SharedFunList.end(), [&](const _RealFunCode& s) {
        return s.nModuleID == e.nModuleID && s.pFunCode->regAddr == code->regAddr;
      });
      if (heir == m_SharedFunList.end()) continue;
      e = *heir;
      m_SharedFunList.erase(heir);
    }
    m_RealFunList.erase(std::remove_if(m_RealFunList.begin(), m_RealFunList.end(), isCode), m_RealFunList.end());
    m_bListCleared.store(true);  // a pass walking its copy of the old list ends at its next entry
  }
  if (!m_MonitorThread.IsCurrent()) std::lock_guard<std::mutex> pass(m_PassMutex);
}

// ---- monitor thread --------------------------------------------------------------------

void CDataSrvBase::MonitorMain() {
  // A pause or a stop ends the monitor's wait for the link lock at once, so
  // a pause never waits for another thread's long exchange.
  CLinkWaitCancel cancelLinkWait(m_MonitorGate.YieldFlag());
  while (m_MonitorGate.Park()) {
    {
      std::lock_guard<std::mutex> pass(m_PassMutex);
      std::vector<_RealFunCode> entries;  // the working copy of this pass
      {
        std::lock_guard<std::mutex> lock(m_MonitorListMutex);
        entries = m_RealFunList;
        m_bListCleared.store(false);
      }
      m_KeepAlive.SetStations(m_ModuleList.empty() ? 1 : m_ModuleList.size());
      if (m_ModuleList.empty()) MonitorDevicePass(entries);
      else MonitorModulePass(entries);
    }
    SleepKeepingStationsAlive(m_Timings.monitorCycleMs);
  }
  Log()->Debug("设备:%d,实时监控线程退出\n", m_nDevID);
  m_MonitorGate.WorkerEnded();
}

// A connected station is kept alive by its own deadline: its heartbeat
// (BeatStation, from KeepStationsAlive between any two requests of a pass
// and in its pauses), or the monitored read of it that comes when it falls
// due. A pass looks for the stations that have none (offline, or just
// connected) with their heartbeats, and reads the monitored codes of the
// stations that answer.

void CDataSrvBase::MonitorDevicePass(const std::vector<_RealFunCode>& entries) {
  if (m_MonitorGate.ShouldYield()) return;
  if (!m_KeepAlive.KeptAlive(0) && BeatStation(0) <= 0) return;
  if (!m_bDevOnline.load()) return;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (m_MonitorGate.ShouldYield() || m_bListCleared.load() || !m_bDevOnline.load()) return;
    CFunCode* code = entries[k].pFunCode;
    if (code->GetMonitorVarState() == 0 && !SharedWanted(-1, code)) continue;
    const int result = MonitorRead(0, -1, code);
    if (result == kSrvOk) ShareMonitorRead(-1, code);
    Log()->Debug(result == kSrvOk ? "-------------读取设备实时监控功能码:%s【成功】--------------\n"
                                  : "-------------读取设备实时监控功能码:%s【失败】--------------\n",
                 NameOf(code).constData());
    // A read that follows is the device's keep-alive when it falls due meanwhile.
    const std::size_t next = MoreReadsOf(entries, k, -1) ? 0 : CKeepAliveSchedule::kNone;
    if (!SleepKeepingStationsAlive(m_Timings.monitorDeviceGapMs, next)) return;
  }
}

void CDataSrvBase::MonitorModulePass(const std::vector<_RealFunCode>& entries) {
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) {
    if (!KeepStationsAlive()) return;
    if (m_MonitorGate.ShouldYield() || m_bListCleared.load()) return;
    const int module = m_ModuleList[i].nModuleID;
    if (!m_KeepAlive.KeptAlive(i)) {
      const int beat = BeatStation(i);  // writes the stops owed to it when it answers
      if (beat < 0) return;
      if (beat == 0) continue;
    } else if (ModuleOnline(module)) {
      // Kept alive by its monitored reads: the stops owed to it go first.
      WriteKeptStops(module);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (entries[k].nModuleID != module) continue;
      if (!KeepStationsAlive(i)) return;  // the others: this one is asked next
      if (m_MonitorGate.ShouldYield() || m_bListCleared.load()) return;
      if (!ModuleOnline(module)) break;  // its keep-alive found it offline
      CFunCode* code = entries[k].pFunCode;
      if (code->GetMonitorVarState() == 0 && !SharedWanted(module, code)) continue;
      const int result = MonitorRead(i, module, code);
      if (result == kSrvOk) ShareMonitorRead(module, code);
      Log()->Debug(result == kSrvOk ? "-------------读取设备%d实时监控功能码:%s【成功】--------------\n"
                                    : "-------------读取设备%d实时监控功能码:%s【失败】--------------\n",
                   module, NameOf(code).constData());
      const unsigned gap = m_bOscRunning.load() ? m_Timings.monitorModuleGapSamplingMs : m_Timings.monitorModuleGapMs;
      // A read of this module that follows is its keep-alive when it falls due meanwhile.
      const std::size_t next = MoreReadsOf(entries, k, module) ? i : CKeepAliveSchedule::kNone;
      if (!SleepKeepingStationsAlive(gap, next)) return;
    }
  }
}

// ---- keep-alives by deadline -------------------------------------------------------------

int CDataSrvBase::BeatStation(std::size_t index) {
  const bool device = m_ModuleList.empty();
  const int module = device ? -1 : m_ModuleList[index].nModuleID;
  const int key = device ? 0 : m_ModuleList[index].nBusID;
  m_KeepAlive.Asked(index, Clock::now());
  bool alive = false;
  {
    // Every heartbeat is a keep-alive: the ordinary requests waiting for the
    // line (page polls, monitored reads) go after it.
    const CKeepAliveLane due;
    const CStationOfRequests station(this, module);
    const CWhileLineWaits others([this, index] { return KeepOthersAlive(index); });
    alive = device ? HeartBeat() : ModuleHeartBeat(module);
  }
  if (!MonitorMayPublish()) return -1;
  m_KeepAlive.SetConnected(index, alive);
  if (device) m_bDevOnline.store(alive);
  else SetModuleOnline(index, alive);
  UpdateOnlineState(alive, key);
  if (!alive) return 0;
  if (!device) WriteKeptStops(module);
  return 1;
}

int CDataSrvBase::MonitorRead(std::size_t index, int module, CFunCode* code) {
  const Clock::time_point now = Clock::now();
  std::optional<CKeepAliveLane> due;
  if (m_KeepAlive.IsDue(index, now)) due.emplace();
  m_KeepAlive.Asked(index, now);
  const CWhileLineWaits others([this, index] { return KeepOthersAlive(index); });
  const int result = module < 0 ? ReadFunCode(code, kMonitorDeviceReadMs, false)
                                : ReadModuleFunCode(module, code, kMonitorModuleReadMs, false);
  // Unanswered: the station's heartbeat comes next and tells whether it answers.
  if (result == kSrvNoReply) m_KeepAlive.Expire(index, Clock::now());
  return result;
}

bool CDataSrvBase::KeepStationsAlive(std::size_t skip) {
  // Each station at most once a call: a heartbeat moves its deadline on.
  for (std::size_t n = 0; n < m_KeepAlive.Stations(); ++n) {
    if (m_MonitorGate.ShouldYield()) return false;
    const std::optional<std::size_t> due = m_KeepAlive.Due(Clock::now(), skip);
    if (!due) return true;
    if (BeatStation(*due) < 0) return false;
  }
  return !m_MonitorGate.ShouldYield();
}

bool CDataSrvBase::KeepOthersAlive(std::size_t station) {
  if (!m_KeepAlive.Due(Clock::now(), station)) return false;
  KeepStationsAlive(station);
  return true;
}

bool CDataSrvBase::SleepKeepingStationsAlive(unsigned ms, std::size_t skip) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const unsigned wait = MsUntil(std::min(end, m_KeepAlive.NextDue(skip)));
    if (wait > 0 && !m_MonitorGate.Sleep(wait)) return false;
    if (!KeepStationsAlive(skip)) return false;
    if (Clock::now() >= end) return true;
  }
}

// ---- stops owed to modules ------------------------------------------------------------

namespace {
std::mutex g_givenUpMutex;
CDataSrvBase::StopGivenUpHandler& GivenUpHandler() {
  static CDataSrvBase::StopGivenUpHandler handler;
  return handler;
}
}  // namespace

void CDataSrvBase::SetStopGivenUpHandler(StopGivenUpHandler handler) {
  std::lock_guard<std::mutex> lock(g_givenUpMutex);
  GivenUpHandler() = std::move(handler);
}

CDataSrvBase::tagKeptStop CDataSrvBase::KeptStopOf(const tagKeptStopEntry& e) {
  tagKeptStop k{e.module, e.code->regAddr, e.code->GetAmendValue(), e.triesLeft};
  if (e.then) {
    k.hasThen = true;
    k.thenRegAddr = e.then->regAddr;
    k.thenValue = e.then->GetAmendValue();
  }
  return k;
}

void CDataSrvBase::KeepModuleStop(int module, const CFunCode& stop, int tries, const CFunCode* then,
                                  const QString& label) {
  auto copy = std::make_shared<CFunCode>(stop);
  auto thenCopy = then ? std::make_shared<CFunCode>(*then) : nullptr;
  std::lock_guard<std::mutex> lock(m_KeptStopMutex);
  for (tagKeptStopEntry& e : m_KeptStops) {
    if (e.module == module && e.code->regAddr == stop.regAddr) {
      e.code = std::move(copy);
      e.triesLeft = std::max(tries, 1);
      e.then = std::move(thenCopy);
      e.label = label;
      return;
    }
  }
  m_KeptStops.push_back({module, std::move(copy), std::max(tries, 1), std::move(thenCopy), label});
  Log()->Info("设备:%d,模块%d的停止命令【%s】待模块应答后发送\n", m_nDevID, module, NameOf(&stop).constData());
}

void CDataSrvBase::DropModuleStop(int module, unsigned regAddr) {
  std::lock_guard<std::mutex> lock(m_KeptStopMutex);
  m_KeptStops.erase(
      std::remove_if(m_KeptStops.begin(), m_KeptStops.end(),
                     [&](const tagKeptStopEntry& e) { return e.module == module && e.code->regAddr == regAddr; }),
      m_KeptStops.end());
}

std::vector<CDataSrvBase::tagKeptStop> CDataSrvBase::KeptModuleStops() const {
  std::lock_guard<std::mutex> lock(m_KeptStopMutex);
  std::vector<tagKeptStop> out;
  for (const tagKeptStopEntry& e : m_KeptStops) out.push_back(KeptStopOf(e));
  return out;
}

int CDataSrvBase::WriteKeptStop(const tagKeptStopEntry& e, unsigned timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CFunCode stop = *e.code;
  const int result = WriteModuleFunCode(e.module, &stop, timeoutMs, false, true);
  if (result != kSrvOk || !e.then) return result;
  // Only a module that took the stop is told to act on what it holds.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  if (left <= 0) return kSrvNoReply;
  CFunCode then = *e.then;
  return WriteModuleFunCode(e.module, &then, static_cast<unsigned>(left), false, true);
}

void CDataSrvBase::FlushKeptStops() {
  std::vector<tagKeptStopEntry> due;
  {
    std::lock_guard<std::mutex> lock(m_KeptStopMutex);
    due.swap(m_KeptStops);
  }
  if (due.empty() || !Link()) return;
  const CStopLane stops;
  // One write's time-out in all, shared by the stops: the caller (a
  // disconnect, a close) waits no longer on a line that has gone silent.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kKeptStopWriteMs);
  for (const tagKeptStopEntry& e : due) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    const int result = left > 0 ? WriteKeptStop(e, static_cast<unsigned>(left)) : kSrvNoReply;
    if (result == kSrvOk)
      Log()->Info("设备:%d,模块%d的停止命令【%s】已在断开前发送\n", m_nDevID, e.module,
                  NameOf(e.code.get()).constData());
    else
      Log()->Error("设备:%d,模块%d在断开前仍未接受停止命令【%s】(%d),由模块自身的通讯超时停机\n", m_nDevID, e.module,
                   NameOf(e.code.get()).constData(), result);
  }
}

void CDataSrvBase::WriteKeptStops(int module) {
  std::vector<tagKeptStopEntry> due;
  {
    std::lock_guard<std::mutex> lock(m_KeptStopMutex);
    for (const tagKeptStopEntry& e : m_KeptStops)
      if (e.module == module) due.push_back(e);
  }
  const CStopLane stops;
  for (const tagKeptStopEntry& kept : due) {
    if (m_MonitorGate.ShouldYield()) return;
    const std::shared_ptr<CFunCode>& code = kept.code;
    const int result = WriteKeptStop(kept, kKeptStopWriteMs);
    bool givenUp = false;
    tagKeptStop lost;
    QString label;
    {
      std::lock_guard<std::mutex> lock(m_KeptStopMutex);
      // Dropped or replaced meanwhile: the newer word stands.
      const auto it = std::find_if(m_KeptStops.begin(), m_KeptStops.end(),
                                   [&](const tagKeptStopEntry& e) { return e.code == code; });
      if (it == m_KeptStops.end()) continue;
      if (result != kSrvOk && m_MonitorGate.ShouldYield()) return;  // given up for a pause: no try
      if (result == kSrvOk) {
        Log()->Info("设备:%d,模块%d的停止命令【%s】已发送\n", m_nDevID, module, NameOf(code.get()).constData());
        m_KeptStops.erase(it);
      } else if (--it->triesLeft <= 0) {
        Log()->Error("设备:%d,模块%d拒绝停止命令【%s】(%d),不再重发\n", m_nDevID, module,
                     NameOf(code.get()).constData(), result);
        givenUp = true;
        lost = KeptStopOf(*it);
        label = it->label;
        m_KeptStops.erase(it);
      }
    }
    // The module keeps what the stop was to set back: whoever runs the
    // workbench hears of it.
    if (givenUp) {
      StopGivenUpHandler handler;
      {
        std::lock_guard<std::mutex> lock(g_givenUpMutex);
        handler = GivenUpHandler();
      }
      if (handler) handler(label.isEmpty() ? QString::number(module) : label, lost);
    }
  }
}

// ---- pause and resume ----------------------------------------------------------------

int CDataSrvBase::SusPendSrvThread() { return PauseMonitor(m_Timings.monitorPauseWaitMs); }

int CDataSrvBase::PauseMonitor(unsigned waitMs) {
  if (!m_MonitorThread.IsRunning()) return kSrvOk;
  // Already paused. A pause asked for earlier that the thread has not yet
  // reached (the wait below ran out) is waited for again.
  if (m_MonitorGate.PauseWanted() && m_MonitorGate.WaitParked(0)) return kSrvOk;
  m_MonitorGate.RequestPause();
  if (m_MonitorThread.IsCurrent()) return kSrvOk;  // it parks at its next safe point
  // A monitor waiting for a reply gives the exchange up at once.
  if (CJadrIOBase* link = Link()) link->WakeBufWaiters();
  Log()->Debug("SusPendSrvThread Lock\n");
  if (m_MonitorGate.WaitParked(waitMs)) {
    Log()->Debug("设备:%d,挂起实时数据服务线程:成功\n", m_nDevID);
  } else {
    // Still inside a request: the pause stays asked for, and the thread parks
    // as soon as the request is done.
    Log()->Debug("SuspendThread(m_hRealFunThread) getLock 失败\n");
  }
  Log()->Debug("SusPendSrvThread unLock\n");
  return kSrvOk;
}

int CDataSrvBase::ResumeSrvThread() {
  if (!IsSrvThreadOn()) {
    Log()->Debug("设备:%d,实时数据服务标识:关闭\n", m_nDevID);
    return kSrvOk;
  }
  if (m_MonitorThread.IsRunning() && m_MonitorGate.PauseWanted()) {
    m_MonitorGate.Resume();
    Log()->Debug("设备:%d,唤醒实时数据服务线程:成功\n", m_nDevID);
  }
  return kSrvOk;
}

bool CDataSrvBase::MonitorMayPublish() const { return !(m_MonitorThread.IsCurrent() && m_MonitorGate.ShouldYield()); }

bool CDataSrvBase::IsMonitorSuspended() const { return m_MonitorGate.PauseWanted(); }

bool CDataSrvBase::IsSrvThreadOn() {
  const int value = ReadLogConfigValue("SrvThreadFlg");
  Log()->Debug("实时数据服务标识值:%d\n", value);
  return value == 1 || value == -1;
}

int CDataSrvBase::SendAppMessage(APPMSG msg) {
  switch (msg) {
    case APPMSG_SERVO_ON:
    case APPMSG_ANALYSIS_START:
    case APPMSG_PAUSE: Log()->Debug("伺服ON,挂起实时服务线程\n"); return SusPendSrvThread();
    case APPMSG_SERVO_OFF:
    case APPMSG_ANALYSIS_END:
    case APPMSG_RESUME: Log()->Debug("伺服OFF,唤醒实时服务线程\n"); return ResumeSrvThread();
    default: return kSrvOk;
  }
}

// ---- observers -----------------------------------------------------------------------

int CDataSrvBase::AttachObServer(IObServer* observer) {
  std::lock_guard<std::mutex> lock(m_ObserverMutex);
  if (!observer) return static_cast<int>(m_ObServers.size());
  m_ObServers.push_back(observer);
  Log()->Debug("设备:%d,AttachObServer:%lld;type=%d\n", m_nDevID,
               static_cast<long long>(reinterpret_cast<std::intptr_t>(observer)), observer->GetObServerType());
  return static_cast<int>(m_ObServers.size());
}

int CDataSrvBase::DetachObServer(IObServer* observer) {
  std::lock_guard<std::mutex> lock(m_ObserverMutex);
  if (!observer) {
    m_ObServers.clear();
    Log()->Debug("设备:%d,Detach All ObServer\n", m_nDevID);
    return kSrvOk;
  }
  auto it = std::find(m_ObServers.begin(), m_ObServers.end(), observer);
  if (it != m_ObServers.end()) {
    m_ObServers.erase(it);
    Log()->Debug("设备:%d,DetachObServer:%lld;type=%d\n", m_nDevID,
                 static_cast<long long>(reinterpret_cast<std::intptr_t>(observer)), observer->GetObServerType());
  }
  return kSrvOk;
}

void CDataSrvBase::NotifyOscData(OSC_DATA* record) {
  record->nDevID = m_nDevID;
  if (record->bAbort) {
    StopOsc(false);
    ResumeSrvThread();
  } else if (record->nKind == OSC_KIND_BLOCK && record->IsComplete()) {
    ResumeSrvThread();
  }
  const bool logSamples = Log()->GetLevel() <= CLog::LevelDebug;
  std::lock_guard<std::mutex> lock(m_ObserverMutex);
  for (IObServer* observer : m_ObServers) {
    if (!(observer->GetObServerType() & kObServerWantsOscData)) continue;
    Log()->Debug("示波数据回调UI前\n");
    observer->OnOscData(record);
    if (logSamples) {
      for (const auto& [channel, samples] : record->channels) {
        std::string line =
            "解析通道" + std::to_string(channel) + "数据,数据点数" + std::to_string(samples.size()) + ": ";
        for (std::int32_t v : samples) {
          std::string item = std::to_string(v) + ",";
          if (line.size() + item.size() >= kSampleLineMaxBytes) break;
          line += item;
        }
        Log()->Debug("%s\n", line.c_str());
      }
    }
    Log()->Debug("示波数据回调UI后\n");
  }
}

void CDataSrvBase::ClearOscData(OSC_DATA* record) { record->channels.clear(); }

// ---- oscilloscope start and stop ------------------------------------------------------------

void CDataSrvBase::SetOscRunning(bool running) {
  m_bOscRunning.store(running);
  m_bOscStopped.store(!running);
  if (running) return;
  { std::lock_guard<std::mutex> lock(m_OscWaitMutex); }
  m_OscWaitCv.notify_all();
  if (CJadrIOBase* link = Link()) link->WakeBufWaiters();
  WakeOscWaiters();
}

void CDataSrvBase::StoreWholeFrame(CRingBuffer& ring, const BYTE* frame, int bytes) {
  if (ring.Size() - 1 - ring.DataCount() < bytes) {
    Log()->Debug("示波器数据缓冲区已满,丢弃一帧\n");
    return;
  }
  ring.Write(bytes, frame);
}

bool CDataSrvBase::OscSleep(unsigned ms) {
  std::unique_lock<std::mutex> lock(m_OscWaitMutex);
  return !m_OscWaitCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !m_bOscRunning.load(); });
}

int CDataSrvBase::StartOsc() {
  if (!GetConnectState()) return kSrvOffline;
  if (m_bOscRunning.load()) return kSrvNoReply;
  return StartOscSpec();
}

int CDataSrvBase::StartOscSpec() {
  CJadrMutex* mutex = LinkMutex();
  if (!mutex) return kSrvBadReply;  // never connected
  if (!m_bKeepMonitor) SusPendSrvThread();
  std::unique_lock<CJadrMutex> lock(*mutex);
  Log()->Debug("StartOscSpec Lock\n");
  StopOsc(false);  // a sampling still running in the drive stops first
  if (CJadrIOBase* link = Link()) link->ResetOscBuf();
  if (DoStartOsc() == kSrvOk) {
    SetOscRunning(true);
    lock.unlock();
    Log()->Debug("StartOscSpec UnLock\n");
    return kSrvOk;
  }
  if (!m_bKeepMonitor) ResumeSrvThread();
  return kSrvBadReply;
}

int CDataSrvBase::StopOsc(bool reconnect) {
  Log()->Debug("停止示波器入口\n");
  SetOscRunning(false);
  // A running monitor gives up the exchange it is in (on a silent line a
  // heartbeat would hold the link for its whole time-out), so the stop's
  // requests never wait behind it; it goes on afterwards.
  const bool monitorPaused = !m_MonitorThread.IsCurrent() && m_MonitorThread.IsRunning() && !IsMonitorSuspended();
  if (monitorPaused) SusPendSrvThread();
  if (DoStopOsc(reconnect) != kSrvOk) {
    // With reconnect the sampling threads have been stopped whatever the drive
    // answered, so nothing samples any more: keeping the running flag would
    // refuse every later request as busy (after a dropped link, for ever). A
    // later start sends its stop first, so a drive that still streams is
    // silenced then.
    if (monitorPaused) ResumeSrvThread();
    return kSrvOffline;
  }
  if (CJadrIOBase* link = Link()) {
    // Bytes the drive sent before it fell silent; a drive that never falls
    // silent is drained for a bounded time only.
    for (int round = 0; round < kStopDrainRounds && link->GetBufLenth() > 0; ++round) {
      link->ResetBuf();
      Log()->Debug("清除示波器停止后残留数据\n");
      link->WaitBufCount(1, kStopDrainMs);
    }
  }
  SetOscRunning(false);
  if (reconnect && !GetConnectState() && !m_bAttached) {
    OpenConnect();
  } else if (reconnect || monitorPaused) {
    // A service that still holds its link needs no new connection: its
    // monitor finds the drive online again at its first answer (a connect
    // here would wait out a silent drive's heartbeat).
    ResumeSrvThread();
  }
  return kSrvOk;
}
