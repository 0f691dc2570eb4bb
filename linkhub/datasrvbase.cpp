// CDataSrvBase: construction, connection, the locked request pattern and the
// group reads. The monitor thread, the observers and the oscilloscope control
// are in datasrvmonitor.cpp.
#include "linkhub/datasrvbase.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "journal/userdebuglog.h"
#include "linkhub/linkpool.h"
#include "linkhub/logconfig.h"
#include "linkhub/prtcbase.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"

namespace {

// Session journal record types and colours.
constexpr int kJournalWrite = 0;
constexpr int kJournalRead = 1;
constexpr int kJournalState = 2;
constexpr int kColourOk = 0;
constexpr int kColourFailed = 1;
// Node of the PC on a CAN bus, and the serial frame: 8 data bits, no parity, 2 stop bits.
constexpr int kCanOwnNode = 127;
constexpr int kSerialDataBits = 8;
constexpr int kSerialParityNone = 0;
constexpr int kSerialStopBits2 = 2;

CLog* Log() { return CLog::Instance(); }

QByteArray NameOf(const CFunCode* code) { return code->GetFunCodeName().toUtf8(); }

// The width is in bits and a register holds 16 of them, so a 32-bit code counts as two registers.
int RegistersOf(const CFunCode* code) { return code->width / 16; }

int RegistersOf(const std::vector<CFunCode*>& codes) {
  int n = 0;
  for (const CFunCode* c : codes) n += RegistersOf(c);
  return n;
}

// Without a journal instance the entry is dropped silently, so callers need no check of their own.
void Journal(int id, int type, const QString& text, int colour) {
  if (CUserDebugLog* j = CUserDebugLog::Instance()) j->AddUserLog(id, type, text, colour);
}

}  // namespace

// ---- the quiet times of a line ---------------------------------------------------

namespace {

// Time of `halfChars` half characters at `baud`, rounded up to whole µs.
std::chrono::microseconds HalfCharTimes(int baud, long long halfChars) {
  // Counting in halves keeps 3.5 characters an integer (7); doubling the baud rate cancels the
  // factor. With 11 bits a character at 9600 baud, 77 half bits give 77000000 / 19200 = 4010.4,
  // rounded up to 4011 µs. The baud rate must be above zero, which both callers ensure through
  // HasBaud.
  const long long halfBits = halfChars * CDataSrvBase::kSerialCharBits;
  const long long twiceBaud = 2LL * baud;
  return std::chrono::microseconds((halfBits * 1000000LL + twiceBaud - 1) / twiceBaud);
}

bool HasBaud(const _Comm_Address_& address) { return address.nType == COMM_TYPE_SERIAL && address.nBaudRate > 0; }

// The previous reply taken on each link (the services of one bus share a
// link), to tell a reply that repeats it.
std::mutex g_lastReplyMutex;
// Guarded by a mutex of its own, because a link's mutex covers only that link while this map
// serves them all.
std::map<const CJadrIOBase*, std::vector<BYTE>> g_lastReply;

// True when the reply repeats the link's previous one; it becomes the previous one.
bool RepeatsPreviousReply(const CJadrIOBase& link, const BYTE* reply, int length) {
  // A negative length counts as empty, and an empty reply is never a repeat. The first reply on a
  // link is compared with a fresh empty entry and so is not one either. Each call replaces the
  // stored reply, so asking twice about the same bytes answers true the second time.
  const std::vector<BYTE> bytes(reply, reply + std::max(length, 0));
  std::lock_guard<std::mutex> lock(g_lastReplyMutex);
  std::vector<BYTE>& previous = g_lastReply[&link];
  const bool repeated = !bytes.empty() && previous == bytes;
  previous = bytes;
  return repeated;
}

}  // namespace

std::chrono::microseconds CDataSrvBase::LineQuietTime(const _Comm_Address_& address) {
  if (!HasBaud(address)) return std::chrono::milliseconds(kReplyQuietMs);
  return HalfCharTimes(address.nBaudRate, 7);  // 3.5 characters
}

// Long enough for the request's own characters plus 3.5 more, but at least kReplyQuietMs. A
// request of 8 bytes gives 2 * 8 + 7 = 23 half characters, which is 11.5 characters.
std::chrono::microseconds CDataSrvBase::RepeatQuietTime(const _Comm_Address_& address, int requestBytes) {
  const std::chrono::microseconds least = std::chrono::milliseconds(kReplyQuietMs);
  if (!HasBaud(address)) return least;
  return std::max(least, HalfCharTimes(address.nBaudRate, 2LL * std::max(requestBytes, 0) + 7));
}

// Tells on which side of an exchange the quiet time is kept. It must agree with QuietAfterReply,
// which returns zero for an ordinary reply in exactly this case; if the two drifted apart, the
// pause would be kept twice or not at all.
bool CDataSrvBase::QuietKeptBeforeRequest() const { return m_nReplyQuietMs.load() == 0 && HasBaud(m_DevAddr); }

// The order of the tests matters: a fixed time set by SetReplyTimings overrides everything, and a
// repeated reply gets its longer wait even on a serial line, where an ordinary reply gets none.
std::chrono::microseconds CDataSrvBase::QuietAfterReply(bool repeated, int requestBytes) const {
  if (const unsigned fixedMs = m_nReplyQuietMs.load(); fixedMs > 0) return std::chrono::milliseconds(fixedMs);
  if (repeated) return RepeatQuietTime(m_DevAddr, requestBytes);
  if (HasBaud(m_DevAddr)) return std::chrono::microseconds(0);  // the next request keeps it
  return LineQuietTime(m_DevAddr);
}

// ---- construction ------------------------------------------------------------

namespace {
// Only the value 1 switches simulation on; any other number leaves it off.
bool ReadSimulationFlag() {
  const int value = ReadLogConfigValue("SimDataFlg");
  Log()->Debug("模拟开关:%d\n", value);
  return value == 1;
}
}  // namespace

// The thread starts in the body, after all member initialisers have run, because MonitorMain works
// on this object. A failed start is only logged, and the service then exists without its monitor.
CDataSrvBase::CDataSrvBase(int deviceId, bool keepMonitor, const _Comm_Address_& address, const DataSrvTimings& timings)
    : m_bSimulation(ReadSimulationFlag()),
      m_bKeepMonitor(keepMonitor),
      m_nDevID(deviceId),
      m_Timings(timings),
      m_DevAddr(address) {
  if (m_MonitorThread.Start([this] { MonitorMain(); })) Log()->Debug("设备:%d,创建实时数据线程:挂起\n", m_nDevID);
  else Log()->Debug("启动实时监控线程失败!\n");
}

// Overrides of a derived class are already out of reach here. A protocol whose own stop frames
// must go out therefore has to call ShutdownService in its own destructor; the call here then
// returns at once.
CDataSrvBase::~CDataSrvBase() {
  ShutdownService();
  std::lock_guard<std::mutex> lock(m_ObserverMutex);
  m_ObServers.clear();  // the observers are not told
}

// Runs once; later calls return at the flag. The oscilloscope is stopped while the link is still
// attached, the gate is stopped before the join so that the wait is not spent on a paused thread,
// and the watched codes are cleared after the join. The closing detach does nothing when
// CloseConnect has already let go.
void CDataSrvBase::ShutdownService() {
  if (m_bShutDown) return;
  m_bShutDown = true;
  // Only a service that still holds its link stops the drive's oscilloscope:
  // one that never reached a link, or was closed already, would only fail to
  // send its stop frames (and wait for replies that cannot come).
  if (Link() != nullptr && m_bAttached) StopOsc(false);
  CloseConnect();
  m_MonitorGate.Stop();
  m_MonitorThread.Join(kMonitorStopWaitMs);
  ClearAllFunMonitor();
  DetachFromLink();
}

// ---- protocol slots: the base's answers ---------------------------------------

int CDataSrvBase::SyncTavraTime() { return 0; }
int CDataSrvBase::SetOscConfig(OSC_CONFIG*) { return kSrvOffline; }
int CDataSrvBase::SetOscConfig(SERVO_OSC_CONFIG*) { return kSrvOffline; }
int CDataSrvBase::SetOscConfig(TQ170_OSC_CONFIG*) { return kSrvOffline; }
int CDataSrvBase::SetModuleOscConfig(int, OSC_CONFIG*) { return kSrvOffline; }
int CDataSrvBase::SetOscTrigger(SERVO_OSC_TRIGGER*) { return kSrvOffline; }
int CDataSrvBase::SetModuleOscTrigger(int, SERVO_OSC_TRIGGER*) { return kSrvOffline; }
int CDataSrvBase::StartCloseLoopRigAnaly(int*, int*) { return kSrvOffline; }
int CDataSrvBase::StartOpenLoopRigAnaly(SERVO_OPENLOOP_ANALY*, int*) { return kSrvOffline; }
int CDataSrvBase::StartNewCloseLoopRigAnaly(int*, int*) { return kSrvOffline; }
int CDataSrvBase::SetBaudRate(_Comm_Address_*) { return kSrvOffline; }
int CDataSrvBase::ReadElecTag(int, _AppBuf*, int, unsigned, bool) { return kSrvNoReply; }
// Reports success without touching the buffer, so a caller of ReadUnRealData on a protocol that
// lacks this slot gets its own bytes back unchanged.
int CDataSrvBase::ReadData(BYTE*, unsigned short, unsigned short, unsigned, bool) { return kSrvOk; }
int CDataSrvBase::ReadModuleData(int, BYTE*, unsigned short, unsigned short, unsigned, bool) { return kSrvOk; }
// With this answer OpenConnect counts a device as online as soon as its link is open; a protocol
// that can test the device overrides it.
bool CDataSrvBase::HeartBeat() { return true; }
bool CDataSrvBase::ModuleHeartBeat(int) { return false; }
int CDataSrvBase::OnOfflineToOnline() { return kSrvOffline; }
int CDataSrvBase::DoReadFunCode(CFunCode*, unsigned) { return kSrvOffline; }
// Any answer but kSrvOk sends ReadRunAndFallBack to reading the codes one by one, so a protocol
// without group reads still serves them.
int CDataSrvBase::DoReadContinuFunCode(std::vector<CFunCode*>, unsigned) { return kSrvNoContiguous; }
int CDataSrvBase::DoReadModuleFunCode(int, CFunCode*, unsigned) { return kSrvOffline; }
int CDataSrvBase::DoReadModuleContinuFunCode(int, std::vector<CFunCode*>, unsigned) { return kSrvNoContiguous; }
int CDataSrvBase::DoWriteFunCode(CFunCode*, unsigned, bool) { return kSrvOffline; }
int CDataSrvBase::DoWriteModuleFunCode(int, CFunCode*, unsigned, bool) { return kSrvOffline; }
int CDataSrvBase::ReadModuleSpecSafeFunCode(int, std::vector<CFunCode*>, int*, unsigned) { return kSrvOffline; }
int CDataSrvBase::WriteModuleSpecSafeFunCode(int, std::vector<CFunCode*>, int*, unsigned) { return kSrvOffline; }
int CDataSrvBase::DoStartOsc() { return kSrvOffline; }
int CDataSrvBase::DoStopOsc(bool) { return kSrvOffline; }
bool CDataSrvBase::IsReady() { return true; }
void CDataSrvBase::BindPrtcLinker() {}
// False lets ReadRegisterRun take the reply itself; an override that returns true makes it skip
// TakeReply.
bool CDataSrvBase::OnBeforeReadEcho() { return false; }

// ---- one register read ---------------------------------------------------------------

int CDataSrvBase::ReadRegisterRun(CJadrIOBase* link, int station, WORD address, int registers, unsigned timeoutMs,
                                  const char* sendErrorLine, _EchoData& echo) {
  if (!link || !m_pPrtc) return kSrvOffline;
  // One read carries at most kMaxRegistersPerRead registers; the callers cut
  // longer runs, anything longer is refused unsent.
  if (registers < 1 || registers > kMaxRegistersPerRead) {
    Log()->Error("读功能码地址%04X,寄存器个数%d超过上限%d\n", address, registers, kMaxRegistersPerRead);
    return kSrvBadReply;
  }
  _RegCmd cmd;
  cmd.station = static_cast<BYTE>(station);
  cmd.address = address;
  cmd.count = static_cast<WORD>(registers);
  _AppBuf frame;
  const int expected = m_pPrtc->BuildReadCmmd(cmd, frame);
  // A negative length means that no frame was built, and the write is then not tried. A write that
  // accepts fewer bytes than the frame has counts as failed too.
  if (expected < 0 || link->WriteBuf(frame.data, frame.length) < frame.length) {
    Log()->Error(sendErrorLine, address);
    return kSrvNoReply;
  }
  _AppBuf reply;
  if (!OnBeforeReadEcho()) {
    const int taken = TakeReply(*link, *m_pPrtc, frame, expected, timeoutMs, reply);
    if (taken == kSrvNoReply) Log()->Error("读功能码地址%04X,读取返回帧超时\n", address);
    if (taken != kSrvOk) return taken;
  }
  // Tested before the length, because an error reply need not have the length of a data reply and
  // would otherwise be reported as a wrong length.
  if (m_pPrtc->ParseErrorEcho(reply) == -1) {
    Log()->Error("读功能码地址%04X返回错误帧\n", address);
    DrainLine(*link);
    return kSrvBadReply;
  }
  // Each register brings two data bytes, so a read of 10 registers needs at least 20 in the echo,
  // besides the exact frame length.
  if (reply.length != expected || m_pPrtc->ParseReadEcho(reply, echo) != 0 || echo.length < 2 * registers) {
    Log()->Error("读功能码地址%04X,读取数据长度不符合协议要求\n", address);
    DrainLine(*link);
    return kSrvBadReply;
  }
  // Even a well-formed reply is refused when a second matching frame follows it, since either
  // could be the answer to this request.
  if (!ReplyStandsAlone(*link, *m_pPrtc, frame, reply.data, reply.length)) return kSrvBadReply;
  return kSrvOk;
}

// ---- taking a reply off the line -------------------------------------------------------

void CDataSrvBase::SetReplyTimings(const tagReplyTimings& timings) {
  // Three separate stores: a request running meanwhile may see some new and some old values. A
  // quietMs of 0 means that the quiet time comes from the address.
  m_nReplyQuietMs.store(timings.quietMs);
  m_nReplyGuardMs.store(timings.guardMs);
  m_nReplyDrainLimitMs.store(timings.drainLimitMs);
}

CDataSrvBase::tagReplyTimings CDataSrvBase::GetReplyTimings() const {
  tagReplyTimings t;
  t.quietMs = m_nReplyQuietMs.load();
  t.guardMs = m_nReplyGuardMs.load();
  t.drainLimitMs = m_nReplyDrainLimitMs.load();
  return t;
}

// Takes one reply and checks that it belongs to the request; contents and length are left to the
// caller. On any failure the line is drained first, so that late bytes are not taken for the next
// reply. An expected length of zero or less reads nothing and counts as no reply.
int CDataSrvBase::TakeReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, int expected,
                            unsigned timeoutMs, _AppBuf& reply) {
  reply.length = expected > 0 ? link.ReadBuf(reply.data, std::min(expected, kAppBufSize), timeoutMs) : 0;
  if (reply.length <= 0) {
    reply.length = 0;
    DrainLine(link);  // a reply that comes after all is not the next request's
    return kSrvNoReply;
  }
  if (!prtc.MatchReply(request, reply)) {
    Log()->Error("设备:%d,应答与请求不符(站号%02X,功能码%02X),丢弃\n", m_nDevID, reply.data[0],
                 reply.length > 1 ? reply.data[1] : 0);
    DrainLine(link);
    return kSrvBadReply;
  }
  return kSrvOk;
}

// Zero for either time selects the service's own value, the guard time for the silence and the
// drain limit for the whole.
void CDataSrvBase::DrainLine(CJadrIOBase& link, std::vector<BYTE>* discarded, unsigned silenceMs, unsigned limitMs) {
  DrainLineFor(link, discarded, std::chrono::milliseconds(silenceMs > 0 ? silenceMs : m_nReplyGuardMs.load()),
               std::chrono::milliseconds(limitMs > 0 ? limitMs : m_nReplyDrainLimitMs.load()));
}

// Discards bytes until the line has been silent for the given time or the limit is reached. The
// end is fixed once at the start, so a device that keeps sending cannot hold the caller much
// longer than the limit.
void CDataSrvBase::DrainLineFor(CJadrIOBase& link, std::vector<BYTE>* discarded, std::chrono::microseconds silence,
                                std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + limit;
  BYTE chunk[kAppBufSize];
  int total = 0;
  for (;;) {
    // Reads only what has already arrived, with no waiting. This happens before the clock is
    // checked, so even a limit of zero empties the buffer once.
    for (int have = link.GetBufLenth(); have > 0; have = link.GetBufLenth()) {
      const int n = link.ReadBuf(chunk, std::min(have, kAppBufSize), 0);
      if (n <= 0) break;
      total += n;
      // The size is tested before the insert, so the kept bytes may pass kAppBufSize by less than
      // one chunk; later chunks are still read and counted but not kept.
      if (discarded && discarded->size() < static_cast<std::size_t>(kAppBufSize))
        discarded->insert(discarded->end(), chunk, chunk + n);
    }
    const auto now = Clock::now();
    if (now >= end) break;
    // The last wait is cut to the time left: with a silence of 20 ms and 5 ms to go it waits 5 ms.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
    if (!link.WaitBufCount(1, std::min(silence, left))) break;  // silent
  }
  if (total > 0) Log()->Debug("设备:%d,丢弃线路上的%d个字节\n", m_nDevID, total);
}

// Decides whether a reply can be trusted to be the only one. It waits for the quiet time, and if
// bytes follow it collects them and searches them for a frame of the same length that has a valid
// CRC and also matches the request. Such a frame refuses the reply; other trailing bytes are
// discarded and the reply stands.
bool CDataSrvBase::ReplyStandsAlone(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply,
                                    int length) {
  const int expected = length;
  // RepeatsPreviousReply also records the reply, so it must be called just once for each reply
  // taken.
  const std::chrono::microseconds quiet = QuietAfterReply(RepeatsPreviousReply(link, reply, length), request.length);
  if (quiet.count() == 0 || !link.WaitBufCount(1, quiet)) return true;
  // What follows a complete reply ends when the line falls quiet again.
  std::vector<BYTE> after;
  DrainLineFor(link, &after, quiet, std::chrono::milliseconds(m_nReplyDrainLimitMs.load()));
  // The window moves one byte at a time, because stray bytes may precede the frame. For a reply of
  // 9 bytes and 12 bytes after it, the starts 0 to 3 are tried.
  for (std::size_t at = 0; expected > 0 && at + static_cast<std::size_t>(expected) <= after.size(); ++at) {
    _AppBuf candidate;
    std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(at), expected, candidate.data);
    candidate.length = expected;
    if (CPrtcBase::HasValidCrc(candidate) && prtc.MatchReply(request, candidate)) {
      Log()->Error("设备:%d,应答之后又来一帧同样的应答,无法确定哪一帧是本次请求的应答\n", m_nDevID);
      // The later frame may come again, as the earlier one did: a copy of it
      // that meets the next request is a repeat; and what the line still
      // brings is discarded as after any refused reply.
      RepeatsPreviousReply(link, candidate.data, candidate.length);
      DrainLine(link);
      return false;
    }
  }
  return true;
}

// Gets the line empty before a request goes out, and on a serial line without a fixed quiet time
// also silent for 3.5 characters. Called with the link locked, so the bytes thrown away are not
// another service's awaited reply.
void CDataSrvBase::ClearLineBeforeRequest(CJadrIOBase& link) {
  if (!QuietKeptBeforeRequest()) {
    if (link.GetBufLenth() > 0) link.ResetBuf();  // the quiet time was kept after the reply
    return;
  }
  using Clock = CRingBuffer::Clock;
  const std::chrono::microseconds quiet = LineQuietTime(m_DevAddr);
  // Once this time has passed, the request goes out even if the line never fell quiet.
  const auto end = Clock::now() + std::chrono::milliseconds(kReplyQuietMs);
  for (;;) {
    if (link.GetBufLenth() > 0) {
      // The time left is cut to whole milliseconds and may come out as 0; DrainLineFor still
      // empties the buffer once then.
      DrainLineFor(link, nullptr, quiet, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
      link.ResetBuf();
    }
    const auto now = Clock::now();
    const auto silentFor = now - link.LastArrival();
    if (silentFor >= quiet || now >= end) return;
    // Waits only for the rest of the quiet time; the extra microsecond makes up for the fraction
    // the cast drops. With 4011 µs needed and 1500 µs already silent it waits 2512 µs. A byte that
    // arrives meanwhile starts the loop again.
    if (!link.WaitBufCount(
            1, std::chrono::duration_cast<std::chrono::microseconds>(quiet - silentFor) + std::chrono::microseconds(1)))
      return;  // silent for the whole quiet time
  }
}

// The write counterpart of the reply part of ReadRegisterRun, with the same order of checks:
// belonging, error echo, length, contents, and last whether the echo stands alone.
int CDataSrvBase::TakeWriteEcho(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& frame, int expected,
                                unsigned timeoutMs, WORD address) {
  _AppBuf reply;
  const int taken = TakeReply(link, prtc, frame, expected, timeoutMs, reply);
  if (taken == kSrvNoReply) Log()->Error("写功能码地址%04X,读取返回帧超时\n", address);
  if (taken != kSrvOk) return taken;
  if (prtc.ParseErrorEcho(reply) == -1) {
    Log()->Error("写功能码地址%04X,返回错误帧,错误码:%d\n", address, Log()->GetLastErrorCode());
    DrainLine(link);
    return kSrvBadReply;
  }
  _EchoData echo;
  // Both failures below fall through to the common drain. The good case returns directly, since
  // ReplyStandsAlone drains the line itself when it refuses.
  if (reply.length != expected) {
    Log()->Error("写功能码地址%04X,回应数据长度不符合协议要求\n", address);
  } else if (prtc.ParseWriteEcho(reply, echo) != 0) {
    Log()->Error("写功能码地址%04X,回应帧校验错误\n", address);
  } else {
    return ReplyStandsAlone(link, prtc, frame, reply.data, reply.length) ? kSrvOk : kSrvBadReply;
  }
  DrainLine(link);
  return kSrvBadReply;
}

// ---- address and modules -----------------------------------------------------------

void CDataSrvBase::SetSysCommPara(const _Comm_Address_& address) { m_DevAddr = address; }
void CDataSrvBase::GetSysCommPara(_Comm_Address_& out) const { out = m_DevAddr; }
void CDataSrvBase::SetNetBusPara(int& station) { m_nStation = station; }

// Changes every entry with this id; an unknown id changes nothing.
void CDataSrvBase::SetModuleNetBusPara(int module, int& busId) {
  for (_ModuleInf& m : m_ModuleList) {
    if (m.nModuleID == module) m.nBusID = busId;
  }
}

// An unknown id gives -1. UpdateOnlineState relies on this for key 0, the device itself, which
// need not be in the list.
int CDataSrvBase::GetModuleBusID(int module) const {
  for (const _ModuleInf& m : m_ModuleList) {
    if (m.nModuleID == module) return m.nBusID;
  }
  return -1;
}

int CDataSrvBase::AddModule2Dev(_ModuleInf& module) {
  // The monitor walks the list between its pauses: hold it still meanwhile
  // (also when an earlier pause has not been reached yet).
  const bool monitorRan = !IsMonitorSuspended();
  SusPendSrvThread();
  m_ModuleList.push_back(module);
  // Resumed only if it ran before, so a monitor that someone else paused stays paused.
  if (monitorRan) ResumeSrvThread();
  return static_cast<int>(m_ModuleList.size());
}

// On a live connection the list is replaced between a close and a reopen, so the modules are
// tested afresh. Nothing is returned: whether the reopen succeeded shows only in GetConnectState.
void CDataSrvBase::ReSetMoudle(std::vector<_ModuleInf>& modules) {
  if (GetConnectState()) {
    CloseConnect();
    m_ModuleList = modules;
    // The caller's online flags say nothing about this connection: a list that
    // came in marked online would make the reopen below return at once and
    // leave the service closed while it reports online.
    for (_ModuleInf& m : m_ModuleList) m.bOnline = false;
    OpenConnect();
    return;
  }
  const bool monitorRan = !IsMonitorSuspended();
  SusPendSrvThread();
  m_ModuleList = modules;
  if (monitorRan) ResumeSrvThread();
}

std::vector<_ModuleInf> CDataSrvBase::GetModuleList() const {
  // Field by field: the online flags are stored by the monitor thread
  // meanwhile, so they are read as atomics only, never by a plain copy.
  std::vector<_ModuleInf> out;
  out.reserve(m_ModuleList.size());
  for (const _ModuleInf& m : m_ModuleList) {
    _ModuleInf copy;
    copy.nModuleID = m.nModuleID;
    copy.nBusID = m.nBusID;
    copy.pHeartBeatCode = m.pHeartBeatCode;
    // atomic_ref needs a non-const object, hence the cast; the flag is only loaded here, not
    // changed.
    copy.bOnline = std::atomic_ref<bool>(const_cast<bool&>(m.bOnline)).load();
    out.push_back(copy);
  }
  return out;
}

bool CDataSrvBase::ModuleOnline(int module) const {
  for (const _ModuleInf& m : m_ModuleList) {
    if (m.nModuleID == module) return std::atomic_ref<bool>(const_cast<bool&>(m.bOnline)).load();
  }
  return false;
}

// Takes a position in the list, not a module id. Nothing is stored when MonitorMayPublish refuses
// or the position is past the end.
void CDataSrvBase::SetModuleOnline(std::size_t index, bool online) {
  if (!MonitorMayPublish()) return;
  if (index < m_ModuleList.size()) std::atomic_ref<bool>(m_ModuleList[index].bOnline).store(online);
}

// ---- connection --------------------------------------------------------------------

CJadrMutex* CDataSrvBase::LinkMutex() const {
  CJadrIOBase* link = Link();
  return link ? link->GetLinkMutex() : nullptr;
}

// With modules the device counts as online when at least one of them is, and the answer is written
// back to m_bDevOnline, replacing whatever was stored there. Without modules that flag is itself
// the answer.
bool CDataSrvBase::GetConnectState() {
  if (m_ModuleList.empty()) return m_bDevOnline.load();
  bool any = false;
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) any = any || ModuleOnline(m_ModuleList[i].nModuleID);
  m_bDevOnline.store(any);
  return any;
}

bool CDataSrvBase::GetModuleConnectState(int module) const { return ModuleOnline(module); }

// Does nothing when already online. Otherwise it finds the link, opens and attaches to it,
// silences the oscilloscope and tests the device with a heartbeat; only after a good heartbeat is
// the monitor let run. A failed heartbeat gives the link up again.
int CDataSrvBase::OpenConnect() {
  if (GetConnectState()) return kSrvOk;
  CJadrIOBase* link = FindOrCreateLink(m_DevAddr, m_Timings.link);
  if (!link) {
    Log()->Debug("设备:%d,接口打开失败\n", m_nDevID);
    return kSrvOffline;
  }
  // The detach must come before the store, because DetachFromLink works on the link the pointer
  // still names.
  if (link != Link()) {
    DetachFromLink();  // the address changed while the old link was still counted
    m_pLinker.store(link);
  }
  if (OpenLinkInt() == -1) return kSrvOffline;  // not attached: nothing to detach
  // A service counts once on its link however often it connects. Attaching twice would leave the
  // count above zero after its single detach, and the link would not close.
  if (!m_bAttached) {
    link->AttachDataSrv();
    m_bAttached = true;
  }
  // The protocol may complete a short error reply from the link, so it gets
  // the link before the first exchange.
  BindPrtcLinker();

  std::this_thread::sleep_for(std::chrono::milliseconds(m_Timings.connectSettleMs));
  StopOsc(false);  // a drive still sending oscilloscope data falls silent
  std::this_thread::sleep_for(std::chrono::milliseconds(m_Timings.connectSettleMs));

  if (HeartBeat()) {
    // Set before UpdateOnlineState, which may call OnOfflineToOnline: a request made there with
    // the online check would be refused on a service without modules while the flag is still down.
    m_bDevOnline.store(true);
    UpdateOnlineState(true, 0);
    ResumeSrvThread();
    return kSrvOk;
  }
  Log()->Debug("设备:%d,打开连接心跳测试帧测试:失败\n", m_nDevID);
  // Only this service lets go: a link that other connected services use
  // stays open (it closes when its last user detaches).
  DetachFromLink();
  return kSrvNoReply;
}

// Opens the link without attaching to it or testing the device. In simulation it reports success
// and touches no link.
int CDataSrvBase::OpenLinkInt() {
  if (m_bSimulation) return kSrvOk;
  CJadrIOBase* link = FindOrCreateLink(m_DevAddr, m_Timings.link);
  // A service that opens the link on its own (the bus scan, the automatic
  // search) then requests on it without attaching.
  if (link && !m_bAttached) m_pLinker.store(link);
  int result = -1;
  if (link) {
    // The kind of the link object decides which settings of the address are used. Any result but
    // -1 counts as open; without a link the result stays -1.
    switch (link->GetIOObjType()) {
      case IOOBJ_COM:
        result = link->OpenCom(m_DevAddr.nComPort, m_DevAddr.nBaudRate, kSerialDataBits, kSerialParityNone,
                               kSerialStopBits2);
        break;
      case IOOBJ_CAN: {
        _ECanDevType type = m_DevAddr.eCanDevType;
        _CanBaudrate rate = m_DevAddr.canBaudrate;
        result = link->OpenCan(type, static_cast<unsigned>(m_DevAddr.nCanDevIndex),
                               static_cast<unsigned>(m_DevAddr.nCanChannel), rate, kCanOwnNode);
        break;
      }
      case IOOBJ_USB: result = link->OpenUSB(); break;
      default:
        result = 0;  // opened by its own kind's set-up
        break;
    }
  }
  if (result == -1) {
    Log()->Debug("设备:%d,接口打开失败\n", m_nDevID);
    return kSrvOffline;
  }
  return kSrvOk;
}

// Returns 1 only when the link reports that it closed, and 0 without a link or in simulation. The
// attachment count is not changed.
int CDataSrvBase::CloseLinkInt() {
  if (m_bSimulation) return 0;
  CJadrIOBase* link = Link();
  return link ? (link->CloseInt() ? 1 : 0) : 0;
}

// Guarded by m_bAttached, so each attach is answered by one detach and repeated calls do no harm.
void CDataSrvBase::DetachFromLink() {
  CJadrIOBase* link = Link();
  if (!m_bAttached || !link) return;
  {
    // Holding the link's mutex makes the detach wait for an exchange in progress, so the link is
    // not closed in the middle of a request.
    std::lock_guard<CJadrMutex> lock(*link->GetLinkMutex());
    link->DetachDataSrv();  // the last user's detach closes the link
  }
  m_bAttached = false;
}

// Also runs for a service that is offline but still attached. The monitor is suspended before the
// flags are cleared, so that it does not set them again meanwhile.
int CDataSrvBase::CloseConnect() {
  if (!GetConnectState() && !m_bAttached) return kSrvOk;
  SusPendSrvThread();
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) SetModuleOnline(i, false);
  m_bDevOnline.store(false);
  // Detach even when the monitor had marked the device offline, so that the
  // last service's detach really closes the link.
  DetachFromLink();
  // The keys are collected under the lock and journaled after it is released, so the journal is
  // not entered with m_JournalMutex held. Clearing the recorded states makes the next success
  // count as a change again.
  std::vector<int> wentOffline;
  {
    std::lock_guard<std::mutex> lock(m_JournalMutex);
    for (auto& [key, online] : m_JournalOnline) {
      if (online) wentOffline.push_back(key);
      online = false;
    }
  }
  for (int key : wentOffline) Journal(GetModuleBusID(key), kJournalState, QStringLiteral("离线"), kColourFailed);
  Log()->Debug("----------------检测设备在线状态:【离线】----------------\n");
  return kSrvOk;
}

// Records the state of one key, 0 for the device and otherwise a module, and journals it only when
// it changed. The debug line is written at every call. For the states online, online, offline the
// journal gets the first and the third.
void CDataSrvBase::UpdateOnlineState(bool online, int key) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(m_JournalMutex);
    // A key's first state is always recorded: a module that is offline from
    // the monitor's first pass is journaled as offline too.
    const auto [recorded, first] = m_JournalOnline.try_emplace(key, online);
    // try_emplace leaves an existing entry as it was, so it still holds the old state here; the
    // comparison has to precede the assignment.
    changed = first || recorded->second != online;
    recorded->second = online;
  }
  // Done after the mutex is released, so OnOfflineToOnline may take its time or cause another
  // state update without blocking on m_JournalMutex.
  if (changed) {
    if (online) {
      OnOfflineToOnline();
      Journal(GetModuleBusID(key), kJournalState, QStringLiteral("上线"), kColourOk);
    } else {
      Journal(GetModuleBusID(key), kJournalState, QStringLiteral("离线"), kColourFailed);
    }
  }
  if (key == 0)
    Log()->Debug(online ? "----------------检测设备在线状态:【在线】----------------\n"
                        : "----------------检测设备在线状态:【离线】----------------\n");
  else
    Log()->Debug(online ? "----------------检测设备%d在线状态:【在线】----------------\n"
                        : "----------------检测设备%d在线状态:【离线】----------------\n",
                 key);
}

// ---- the locked request pattern -------------------------------------------------------

namespace {
// The cancel flag of the oscilloscope worker running on this thread, if any.
thread_local const std::atomic<bool>* t_linkWaitCancel = nullptr;
}  // namespace

// Makes LockLink on this thread abandon its wait when the flag is set, for as long as this object
// lives. The former flag is kept and restored, so scopes may nest; the flag must outlive the
// object.
CDataSrvBase::CLinkWaitCancel::CLinkWaitCancel(const std::atomic<bool>* cancel) : previous_(t_linkWaitCancel) {
  t_linkWaitCancel = cancel;
}

CDataSrvBase::CLinkWaitCancel::~CLinkWaitCancel() { t_linkWaitCancel = previous_; }

// Without a cancel flag the wait has no limit. With one, the lock is tried in slices and the flag
// is read after each slice that failed, so a cancellation is noticed up to kLinkWaitSliceMs late,
// and a free link is taken even if the flag is already set.
bool CDataSrvBase::LockLink(CJadrMutex* mutex) {
  const std::atomic<bool>* cancel = t_linkWaitCancel;
  if (!cancel) return mutex->Lock();
  while (!mutex->Lock(kLinkWaitSliceMs)) {
    if (cancel->load()) return false;
  }
  return true;
}

// Holds null when there is no mutex or the wait was cancelled, so the destructor releases only
// what was really taken.
CDataSrvBase::CLinkLock::CLinkLock(CJadrMutex* mutex) : mutex_(mutex && LockLink(mutex) ? mutex : nullptr) {}

CDataSrvBase::CLinkLock::~CLinkLock() { Unlock(); }

void CDataSrvBase::CLinkLock::Unlock() {
  if (mutex_) mutex_->Unlock();
  // Clearing the pointer keeps the destructor from unlocking a second time after an explicit
  // Unlock.
  mutex_ = nullptr;
}

// The common path of the single, raw and group requests: it takes the link, clears the line and
// runs the exchange under one lock, so that services sharing a bus cannot mix their frames. The
// result of the exchange is passed on unchanged.
int CDataSrvBase::LockedExchange(const char* lockLine, const char* unlockLine, const std::function<int()>& exchange) {
  CJadrIOBase* link = Link();
  if (!link) {
    Log()->Debug("设备:%d,未连接过,请求未发送\n", m_nDevID);
    return kSrvOffline;
  }
  int result = kSrvOk;
  {
    CLinkLock lock(link->GetLinkMutex());
    // The wait was cancelled: nothing has been sent and neither lock line is logged.
    if (!lock.Owns()) return kSrvNoReply;
    Log()->Debug("%s", lockLine);
    ClearLineBeforeRequest(*link);
    result = exchange();
  }
  Log()->Debug("%s", unlockLine);
  return result;
}

// A good read sets the value to be written equal to the one just read, so no edit is left pending.
// A failed read clears only the read mark; both values stay as they were.
void CDataSrvBase::AfterRead(CFunCode* code, int result) {
  if (result == kSrvOk) {
    code->SetAmendValue(code->GetCurValue());
    code->SetReadOk(true);
  } else {
    code->SetReadOk(false);
  }
}

// Only a successful write makes the new value the current one; after a failure the two still
// differ and the write can be tried again.
void CDataSrvBase::AfterWrite(CFunCode* code, int result) {
  if (result == kSrvOk) code->SetCurValue(code->GetAmendValue());
}

void CDataSrvBase::LogSimulatedWrite(const CFunCode* code, int module) const {
  if (!m_bSimulation) return;
  if (module < 0) Log()->Debug("模拟模式:写功能码【%s】未发送到设备\n", NameOf(code).constData());
  else Log()->Debug("模拟模式:写模块%d功能码【%s】未发送到设备\n", module, NameOf(code).constData());
}

// A call refused for null, offline or busy returns before AfterRead, so the code's read mark then
// keeps its earlier state; only a read that got as far as LockedExchange changes it.
int CDataSrvBase::ReadFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline) {
  if (!code) return kSrvOffline;
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  const int result =
      LockedExchange("ReadFunCode Lock\n", "ReadFunCode unLock\n", [&] { return DoReadFunCode(code, timeoutMs); });
  AfterRead(code, result);
  Log()->Debug(result == kSrvOk ? "读功能码【%s】成功\n" : "读功能码【%s】失败\n", NameOf(code).constData());
  return result;
}

int CDataSrvBase::WriteFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply) {
  if (!code) return kSrvOffline;
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  LogSimulatedWrite(code, -1);
  const int result = LockedExchange("WriteFunCode Lock\n", "WriteFunCode unLock\n",
                                    [&] { return DoWriteFunCode(code, timeoutMs, waitReply); });
  AfterWrite(code, result);
  Log()->Debug(result == kSrvOk ? "写功能码【%s】成功\n" : "写功能码【%s】失败\n", NameOf(code).constData());
  return result;
}

int CDataSrvBase::ReadModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool checkOnline) {
  if (!code) return kSrvOffline;
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  const int result = LockedExchange("ReadModuleFunCode Lock\n", "ReadModuleFunCode unLock\n",
                                    [&] { return DoReadModuleFunCode(module, code, timeoutMs); });
  AfterRead(code, result);
  Log()->Debug(result == kSrvOk ? "读模块%d功能码【%s】成功\n" : "读模块%d功能码【%s】失败\n", module,
               NameOf(code).constData());
  // The timeout value doubles as the switch for journaling: a read made with exactly
  // kJournalReadMs is journaled, others are not. The single reads of the module group methods pass
  // it; a change of that constant or of a caller's timeout also changes what the journal shows.
  if (timeoutMs == kJournalReadMs) {
    const QString name = code->GetFunCodeName();
    if (result == kSrvOk)
      Journal(GetModuleBusID(module), kJournalRead,
              QStringLiteral("读功能码【%1】成功,当前值:").arg(name) + code->GetFCodeShowValue(1), kColourOk);
    else Journal(GetModuleBusID(module), kJournalRead, QStringLiteral("读功能码【%1】失败!").arg(name), kColourFailed);
  }
  return result;
}

// A refusal leaves its reason in the code's commErrorText. Each attempt that passes these checks
// is journaled, whether it succeeds or not.
int CDataSrvBase::WriteModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply) {
  if (!code) return kSrvOffline;
  if (checkOnline && !ModuleOnline(module)) {
    code->commErrorText = QStringLiteral("设备不在线");
    return kSrvOffline;
  }
  if (!IsReady()) {
    code->commErrorText = QStringLiteral("示波器运行中");
    return kSrvBusy;
  }
  LogSimulatedWrite(code, module);
  const int result = LockedExchange("WriteModuleFunCode Lock\n", "WriteModuleFunCode unLock\n",
                                    [&] { return DoWriteModuleFunCode(module, code, timeoutMs, waitReply); });
  const QString name = code->GetFunCodeName();
  // Must be built before AfterWrite, which makes the current value equal to the new one: a change
  // from 10 to 20 would otherwise be journaled as 20 to 20.
  const QString change = code->GetFCodeShowValue(1) + QStringLiteral("->修改为:") + code->GetFCodeShowValue(0);
  if (result == kSrvOk)
    Journal(GetModuleBusID(module), kJournalWrite, QStringLiteral("写功能码【%1】成功,参数值由:").arg(name) + change,
            kColourOk);
  else
    Journal(GetModuleBusID(module), kJournalWrite,
            QStringLiteral("写功能码【%1】失败,参数值未能从:").arg(name) + change, kColourFailed);
  AfterWrite(code, result);
  Log()->Debug(result == kSrvOk ? "写模块%d功能码【%s】成功\n" : "写模块%d功能码【%s】失败\n", module,
               NameOf(code).constData());
  return result;
}

// Fills a plain buffer instead of a CFunCode, so no value or read mark is updated and nothing is
// journaled.
int CDataSrvBase::ReadUnRealData(BYTE* buffer, unsigned short first, unsigned short second, unsigned timeoutMs,
                                 bool checkOnline) {
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  return LockedExchange("ReadUnRealData Lock\n", "ReadUnRealData unLock\n",
                        [&] { return ReadData(buffer, first, second, timeoutMs, checkOnline); });
}

int CDataSrvBase::ReadModuleUnRealData(int module, BYTE* buffer, unsigned short first, unsigned short second,
                                       unsigned timeoutMs, bool checkOnline) {
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  return LockedExchange("ReadModuleUnRealData Lock\n", "ReadModuleUnRealData unLock\n",
                        [&] { return ReadModuleData(module, buffer, first, second, timeoutMs, checkOnline); });
}

// Writes to the modules in list order and stops at the first failure: the modules before it have
// then been written and those after it have not. An empty list counts as offline.
int CDataSrvBase::PollCastFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply) {
  if (m_ModuleList.empty()) return kSrvOffline;
  for (const _ModuleInf& m : m_ModuleList) {
    const int result = WriteModuleFunCode(m.nModuleID, code, timeoutMs, checkOnline, waitReply);
    if (result != kSrvOk) return result;
  }
  return kSrvOk;
}

// ---- group reads -----------------------------------------------------------------------

bool CDataSrvBase::ContiguousRun(const std::vector<CFunCode*>& codes) const {
  // Each code must start where the previous one ends: after a 32-bit code at 0x0100 the next has
  // to be at 0x0102. A run of one code, or none, passes.
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (codes[i]->regAddr != codes[i - 1]->regAddr + static_cast<unsigned>(RegistersOf(codes[i - 1]))) return false;
  }
  return true;
}

// Keeps the given order and starts a new run at each gap in the addresses or when the next code
// would exceed kMaxRegistersPerRead. A 16-bit code at 0x10, a 32-bit one at 0x11 and 16-bit ones
// at 0x13 and 0x20 become two runs, the last code alone. The codes must not be null.
std::vector<std::vector<CFunCode*>> CDataSrvBase::CutIntoRuns(const std::vector<CFunCode*>& codes) {
  std::vector<std::vector<CFunCode*>> runs;
  int registers = 0;
  for (CFunCode* code : codes) {
    const bool continues =
        !runs.empty() && !runs.back().empty() &&
        code->regAddr == runs.back().back()->regAddr + static_cast<unsigned>(RegistersOf(runs.back().back())) &&
        registers + RegistersOf(code) <= kMaxRegistersPerRead;
    if (!continues) {
      runs.emplace_back();
      registers = 0;
    }
    runs.back().push_back(code);
    registers += RegistersOf(code);
  }
  return runs;
}

int CDataSrvBase::ReadMutiFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs, bool checkOnline) {
  Log()->Debug("ReadMutiFunCode读多个功能码,个数:%d\n", static_cast<int>(codes.size()));
  if (codes.empty()) return kSrvOk;
  // Checked here because CutIntoRuns dereferences every entry.
  if (std::find(codes.begin(), codes.end(), nullptr) != codes.end()) return kSrvOffline;
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  // A single code is read with kFallbackReadMs and with the online check, whatever the caller
  // passed for either.
  if (codes.size() == 1) return ReadFunCode(codes[0], kFallbackReadMs, true);
  bool failed = false;
  for (std::vector<CFunCode*>& run : CutIntoRuns(codes)) {
    // A failed run does not stop the others, so as many codes as possible are read; the caller
    // learns only that something failed, as kSrvBadReply.
    if (ReadContinuFunCode(std::move(run), timeoutMs, checkOnline) < 0) failed = true;
  }
  return failed ? kSrvBadReply : kSrvOk;
}

int CDataSrvBase::ReadModuleMutiFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs,
                                        bool checkOnline) {
  Log()->Debug("ReadModuleMutiFunCode读多个功能码,个数:%d\n", static_cast<int>(codes.size()));
  if (codes.empty()) return kSrvOk;
  if (std::find(codes.begin(), codes.end(), nullptr) != codes.end()) return kSrvOffline;
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  // This timeout also has the read journaled, see ReadModuleFunCode.
  if (codes.size() == 1) return ReadModuleFunCode(module, codes[0], kJournalReadMs, true);
  bool failed = false;
  for (std::vector<CFunCode*>& run : CutIntoRuns(codes)) {
    if (ReadModuleContinuFunCode(module, std::move(run), timeoutMs, checkOnline) < 0) failed = true;
  }
  return failed ? kSrvBadReply : kSrvOk;
}

int CDataSrvBase::ReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs, bool checkOnline) {
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  if (codes.empty()) return kSrvOk;
  if (codes.size() == 1) return ReadFunCode(codes[0], timeoutMs, true);
  // Module -1 stands for the device itself; ReadRunAndFallBack takes any negative number so.
  return ReadRunAndFallBack(-1, std::move(codes), timeoutMs);
}

int CDataSrvBase::ReadModuleContinuFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs,
                                           bool checkOnline) {
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  if (codes.empty()) return kSrvOk;
  if (codes.size() == 1) return ReadModuleFunCode(module, codes[0], kModuleSingleRunReadMs, true);
  return ReadRunAndFallBack(module, std::move(codes), timeoutMs);
}

// Reads a contiguous run in one request and, if that fails, its codes one by one. A run too long
// for one request is cut first and each part comes back here, or goes to a single read when it
// holds one code. A run with a gap is refused unsent.
int CDataSrvBase::ReadRunAndFallBack(int module, std::vector<CFunCode*> run, unsigned timeoutMs) {
  if (std::find(run.begin(), run.end(), nullptr) != run.end()) return kSrvOffline;
  if (!ContiguousRun(run)) {
    Log()->Debug("读连续功能码失败,传入功能码集不连续\n");
    return kSrvNotContiguous;
  }
  if (RegistersOf(run) > kMaxRegistersPerRead) {
    // More than one request can carry: read it in parts.
    int result = kSrvOk;
    for (std::vector<CFunCode*>& part : CutIntoRuns(run)) {
      const int r = module < 0 ? ReadContinuFunCode(std::move(part), timeoutMs, false)
                               : ReadModuleContinuFunCode(module, std::move(part), timeoutMs, false);
      // Keeps the first failure while the later parts are still read: OK, bad reply, no reply
      // gives bad reply.
      if (result == kSrvOk) result = r;
    }
    return result;
  }
  const QByteArray first = NameOf(run.front());
  int result = kSrvOk;
  if (module < 0) {
    Log()->Debug("读连续功能码个数:%d,开始功能码:%s,结束功能码:%s\n", static_cast<int>(run.size()), first.constData(),
                 NameOf(run.back()).constData());
    result = LockedExchange("ReadContinuFunCode Lock\n", "ReadContinuFunCode unLock\n",
                            [&] { return DoReadContinuFunCode(run, timeoutMs); });
    if (result == kSrvOk) {
      Log()->Debug("读连续功能码成功,起始功能为: %s\n", first.constData());
      return kSrvOk;
    }
    Log()->Debug("读连续功能码失败,转为单个读,起始功能为: %s\n", first.constData());
  } else {
    const int busId = GetModuleBusID(module);
    Log()->Debug("模块:%d,读连续功能码,起始功能为【%s】\n", module, first.constData());
    Journal(busId, kJournalState, QStringLiteral("读连续功能码,起始功能为【%1】").arg(run.front()->GetFunCodeName()),
            kColourOk);
    result = LockedExchange("ReadContinuFunCode Lock\n", "ReadContinuFunCode unLock\n",
                            [&] { return DoReadModuleContinuFunCode(module, run, timeoutMs); });
    if (result == kSrvOk) return kSrvOk;
    Log()->Debug("模块:%d,读连续功能码失败,转为单个读,起始功能为%s:\n", module, first.constData());
    Journal(busId, kJournalState,
            QStringLiteral("读连续功能码失败,转为单个读,起始功能为%1:").arg(run.front()->GetFunCodeName()),
            kColourFailed);
  }
  // Read the codes one by one; the run counts as read when every code was.
  bool allRead = true;
  for (CFunCode* code : run) {
    const int r =
        module < 0 ? ReadSingleForGroup(code, kFallbackReadMs) : ReadModuleFunCode(module, code, kJournalReadMs, true);
    if (r != kSrvOk) allRead = false;
  }
  // With a code left unread the caller gets the error of the group request, not that of the single
  // read.
  return allRead ? kSrvOk : result;
}

// A skipped code keeps its value and read mark, but the fallback counts it as not read.
int CDataSrvBase::ReadSingleForGroup(CFunCode* code, unsigned timeoutMs) {
  // A code that cannot be read now (offline, or the oscilloscope runs) is skipped.
  if (!GetConnectState() || !IsReady()) return kSrvOffline;
  return ReadFunCode(code, timeoutMs, false);
}

// At most kMaxSafeGroupCodes codes are accepted; a longer list is refused whole, not cut. The slot
// is called directly and not through LockedExchange, so this method takes no link lock for it.
int CDataSrvBase::ReadModuleMutiSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs,
                                            bool checkOnline) {
  Log()->Debug("ReadModuleMutiSafeFunCode读多个功能码,个数:%d\n", static_cast<int>(codes.size()));
  if (codes.empty()) return kSrvOk;
  if (static_cast<int>(codes.size()) > kMaxSafeGroupCodes) return kSrvTooManyCodes;
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  const int result = ReadModuleSpecSafeFunCode(module, std::move(codes), results, timeoutMs);
  // All negative results become kSrvBadReply; zero and positive ones pass through.
  return result < 0 ? kSrvBadReply : result;
}

int CDataSrvBase::WriteModuleMutiSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs,
                                             bool checkOnline) {
  if (checkOnline && !ModuleOnline(module)) {
    Log()->Debug(QStringLiteral("CDataSrvBase::WriteModuleMutiSafeFunCode(): 设备不在线"));
    return kSrvOffline;
  }
  if (!IsReady()) {
    Log()->Debug(QStringLiteral("CDataSrvBase::WriteModuleMutiSafeFunCode(): 示波器运行中"));
    return kSrvBusy;
  }
  // Null entries are skipped only for this log; the list goes to the slot as it came.
  for (const CFunCode* code : codes) {
    if (code) LogSimulatedWrite(code, module);
  }
  // The slot's result is returned as it is. AfterWrite is not called here, so this method does not
  // bring the codes' current values up to date.
  return LockedExchange("WriteModuleFunCode Lock\n", "WriteModuleFunCode unLock\n",
                        [&] { return WriteModuleSpecSafeFunCode(module, codes, results, timeoutMs); });
}
