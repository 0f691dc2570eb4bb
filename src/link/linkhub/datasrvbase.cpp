// CDataSrvBase: construction, connection, the locked request pattern and the
// group reads. The monitor thread, the observers and the oscilloscope control
// are in datasrvmonitor.cpp.
#include "linkhub/datasrvbase.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "journal/userdebuglog.h"
#include "linkhub/lineledger.h"
#include "linkhub/linkpool.h"
#include "linkhub/logconfig.h"
#include "linkhub/prtcbase.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"
#include "portlayer/ringbuffer.h"
#include "textbank/lanservices.h"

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

// The cancel flag of the service thread running on this thread, if any (the
// monitor's pause, an oscilloscope worker's stop): its waits for the link
// and for a reply end when it is set.
thread_local const std::atomic<bool>* t_linkWaitCancel = nullptr;

// The value the write running on this thread put into its frame
// (ValueToSend); none until it built one.
thread_local std::optional<unsigned> t_valueSent;

QByteArray NameOf(const CFunCode* code) { return code->GetFunCodeName().toUtf8(); }

int RegistersOf(const CFunCode* code) { return code->width / 16; }

int RegistersOf(const std::vector<CFunCode*>& codes) {
  int n = 0;
  for (const CFunCode* c : codes) n += RegistersOf(c);
  return n;
}

void Journal(int id, int type, const QString& text, int colour) {
  if (CUserDebugLog* j = CUserDebugLog::Instance()) j->AddUserLog(id, type, text, colour);
}

}  // namespace

// ---- the quiet times of a line ---------------------------------------------------

namespace {

// Time of `halfChars` half characters at `baud`, rounded up to whole µs.
std::chrono::microseconds HalfCharTimes(int baud, long long halfChars) {
  const long long halfBits = halfChars * CDataSrvBase::kSerialCharBits;
  const long long twiceBaud = 2LL * baud;
  return std::chrono::microseconds((halfBits * 1000000LL + twiceBaud - 1) / twiceBaud);
}

bool HasBaud(const _Comm_Address_& address) { return address.nType == COMM_TYPE_SERIAL && address.nBaudRate > 0; }

// What a line has shown and still owes (the services of one bus share a
// link): its ledger, and the service whose oscilloscope streams on it among
// the replies. The ledgers are kept under one lock; every call below takes
// it for its own look or change only.
using LineClock = CRingBuffer::Clock;
static_assert(std::is_same_v<LineClock, CLineLedger::Clock>, "a line's ledger keeps the line's time");
struct LineState {
  CLineLedger ledger;
  CDataSrvBase* stream = nullptr;
};
// Discarded bytes looked at for late answers at most (a few frames' worth).
constexpr std::size_t kLateAnswersLooked = 4 * kAppBufSize;
std::mutex g_linesMutex;
std::map<const CJadrIOBase*, LineState> g_lines;

// Runs `look` on the ledger of `link` under the lock (a line not seen yet
// starts with an empty one).
template <typename F>
auto WithLedger(const CJadrIOBase& link, F&& look) {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  return look(g_lines[&link].ledger);
}

using Repeats = CLineLedger::Repeats;

// How `reply` repeats the replies the link took within `window`
// (CLineLedger::RepeatsOf).
Repeats RepeatsOfReply(const CJadrIOBase& link, const BYTE* request, int requestLength, const BYTE* reply, int length,
                       std::chrono::milliseconds window,
                       LineClock::time_point unknownPassedFrom = LineClock::time_point::max()) {
  const auto now = link.Now();
  return WithLedger(link, [&](const CLineLedger& l) {
    return l.RepeatsOf(request, requestLength, reply, length, window, now, unknownPassedFrom);
  });
}

// Keeps `reply`, taken for `request` (null: unknown), as the link's newest
// (CLineLedger::Remember).
void RememberReply(const CJadrIOBase& link, const BYTE* request, int requestLength, const BYTE* reply, int length,
                   std::chrono::milliseconds window, std::chrono::microseconds latency = std::chrono::microseconds(-1),
                   bool judged = true, bool mayBeCopy = false) {
  const auto now = link.Now();
  const auto arrived = link.LastArrival();
  WithLedger(link, [&](CLineLedger& l) {
    l.Remember(request, requestLength, reply, length, window, now, arrived, latency, judged, mayBeCopy);
  });
}

bool HoldsRecentReply(const CJadrIOBase& link, const std::vector<BYTE>& bytes) {
  return WithLedger(link, [&](const CLineLedger& l) { return l.HoldsRecentReply(bytes); });
}

// Bytes came off the line that answered no request of their exchange.
void NoteDropped(const CJadrIOBase& link) {
  WithLedger(link, [](CLineLedger& l) { l.NoteDropped(); });
}

// What the line had brought when others' requests took it (LineMark), and
// whether all it brought since were their answers, none of which could be
// taken for `request`'s (OnlyOthersAnsweredSince).
struct LineMark {
  CLineLedger::Mark ledger;
  LineClock::time_point arrived;
};

LineMark MarkLine(const CJadrIOBase& link) {
  LineMark mark;
  mark.arrived = link.LastArrival();
  mark.ledger = WithLedger(link, [](const CLineLedger& l) { return l.MarkNow(); });
  return mark;
}

bool OnlyOthersAnsweredSince(CJadrIOBase& link, CPrtcBase* prtc, const _AppBuf* request, const LineMark& mark) {
  const auto last = link.LastArrival();
  if (last == mark.arrived) return true;  // nothing came
  if (!prtc || !request || link.GetBufLenth() > 0) return false;
  return WithLedger(link,
                    [&](const CLineLedger& l) { return l.OnlyOthersTakenSince(mark.ledger, *prtc, *request, last); });
}

// What the line showed before it was opened anew is forgotten.
void ForgetLine(const CJadrIOBase& link) {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  g_lines.erase(&link);
}

// `request`, written at `writtenAt`, went unanswered within `timeout`
// (CLineLedger::NoteUnanswered).
void NoteUnanswered(const CJadrIOBase& link, const _AppBuf& request, int length, LineClock::time_point writtenAt,
                    std::chrono::milliseconds timeout) {
  const auto now = link.Now();
  WithLedger(link, [&](CLineLedger& l) { l.NoteUnanswered(request, length, writtenAt, timeout, now); });
}

// `request`, written at `writtenAt`, was answered while the same request
// sent earlier was still owed its answer (CLineLedger::CarryUnanswered).
void CarryUnanswered(const CJadrIOBase& link, const _AppBuf& request, LineClock::time_point writtenAt,
                     std::chrono::milliseconds timeout) {
  const auto arrived = link.LastArrival();
  const auto now = link.Now();
  WithLedger(link, [&](CLineLedger& l) { l.CarryUnanswered(request, writtenAt, timeout, arrived, now); });
}

}  // namespace

std::chrono::microseconds CDataSrvBase::LineQuietTime(const _Comm_Address_& address) {
  if (!HasBaud(address)) return std::chrono::milliseconds(kReplyQuietMs);
  return HalfCharTimes(address.nBaudRate, 7);  // 3.5 characters
}

std::chrono::microseconds CDataSrvBase::RepeatQuietTime(const _Comm_Address_& address, int requestBytes,
                                                        int replyBytes) {
  if (!HasBaud(address)) return std::chrono::milliseconds(kReplyQuietMs);
  const std::chrono::microseconds margin = std::chrono::milliseconds(kRepeatMarginMs);
  const long long bytes = std::max(requestBytes, 0) + static_cast<long long>(std::max(replyBytes, 0));
  return margin + HalfCharTimes(address.nBaudRate, 2 * bytes + 7);
}

bool CDataSrvBase::QuietKeptBeforeRequest() const { return m_nReplyQuietMs.load() == 0 && HasBaud(m_DevAddr); }

std::chrono::microseconds CDataSrvBase::QuietAfterReply(bool repeated, int requestBytes, int replyBytes) const {
  if (const unsigned fixedMs = m_nReplyQuietMs.load(); fixedMs > 0) return std::chrono::milliseconds(fixedMs);
  if (repeated) return RepeatQuietTime(m_DevAddr, requestBytes, replyBytes);
  if (HasBaud(m_DevAddr)) return std::chrono::microseconds(0);  // the next request keeps it
  return LineQuietTime(m_DevAddr);
}

// ---- construction ------------------------------------------------------------

namespace {
bool ReadSimulationFlag() {
  const int value = ReadLogConfigValue("SimDataFlg");
  Log()->Debug("模拟开关:%d\n", value);
  return value == 1;
}
}  // namespace

CDataSrvBase::CDataSrvBase(int deviceId, bool keepMonitor, const _Comm_Address_& address, const DataSrvTimings& timings)
    : m_bSimulation(ReadSimulationFlag()),
      m_bKeepMonitor(keepMonitor),
      m_nDevID(deviceId),
      m_Timings(timings),
      m_DevAddr(address) {
  if (m_MonitorThread.Start([this] { MonitorMain(); })) Log()->Debug("设备:%d,创建实时数据线程:挂起\n", m_nDevID);
  else Log()->Debug("启动实时监控线程失败!\n");
}

CDataSrvBase::~CDataSrvBase() {
  ShutdownService();
  std::lock_guard<std::mutex> lock(m_ObserverMutex);
  m_ObServers.clear();  // the observers are not told
}

void CDataSrvBase::Destroy(CDataSrvBase* service) {
  if (!service) return;
  service->StopService();  // while the whole object is still there
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(service->m_HoldMutex);
    held = service->m_nHolds > 0;
    service->m_bDestroyed = true;
  }
  if (!held) delete service;  // else the last hold's release deletes it
}

std::shared_ptr<CDataSrvBase> CDataSrvBase::Hold(CDataSrvBase* service) {
  if (!service) return nullptr;
  {
    std::lock_guard<std::mutex> lock(service->m_HoldMutex);
    ++service->m_nHolds;
  }
  return std::shared_ptr<CDataSrvBase>(service, [](CDataSrvBase* s) { s->ReleaseHold(); });
}

void CDataSrvBase::ReleaseHold() {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_HoldMutex);
    last = --m_nHolds == 0 && m_bDestroyed;
  }
  if (last) delete this;  // its owner destroyed it already: stopped, no thread of its own runs
}

void CDataSrvBase::StopService() { ShutdownService(); }

void CDataSrvBase::ShutdownService() {
  if (m_bShutDown) return;
  m_bShutDown = true;
  SusPendSrvThread();  // its exchange in flight ends at once
  // Only a service that still holds its link stops the drive's oscilloscope:
  // one that never reached a link, or was closed already, would only fail to
  // send its stop frames (and wait for replies that cannot come).
  if (Link() != nullptr && m_bAttached) StopOsc(false);
  CloseConnect();
  m_MonitorGate.Stop();
  if (CJadrIOBase* link = Link()) link->WakeBufWaiters();
  m_MonitorThread.Join(kMonitorStopWaitMs);
  ClearAllFunMonitor();
  DetachFromLink();
  m_bLinkReleased = true;  // a thread that still holds the service sends nothing more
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
int CDataSrvBase::ReadData(BYTE*, unsigned short, unsigned short, unsigned, bool) { return kSrvOk; }
int CDataSrvBase::ReadModuleData(int, BYTE*, unsigned short, unsigned short, unsigned, bool) { return kSrvOk; }
bool CDataSrvBase::HeartBeat() { return true; }
bool CDataSrvBase::ModuleHeartBeat(int) { return false; }
int CDataSrvBase::OnOfflineToOnline() { return kSrvOffline; }
int CDataSrvBase::DoReadFunCode(CFunCode*, unsigned) { return kSrvOffline; }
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
  if (expected < 0 || SendRequest(*link, frame) < frame.length) {
    Log()->Error(sendErrorLine, address);
    return kSrvNoReply;
  }
  _AppBuf reply;
  if (!OnBeforeReadEcho()) {
    const int taken = TakeReply(*link, *m_pPrtc, frame, expected, timeoutMs, reply);
    if (taken == kSrvNoReply) Log()->Error("读功能码地址%04X,读取返回帧超时\n", address);
    if (taken != kSrvOk) return taken;
  }
  const auto parse = [&] {
    if (m_pPrtc->ParseErrorEcho(reply) == -1) {
      // The drive refused the request: the frame was whole, nothing follows it.
      Log()->Error("读功能码地址%04X返回错误帧,错误码:%d %s\n", address, m_pPrtc->ErrorEchoCode(reply),
                   Log()->GetLastErrorW().toUtf8().constData());
      NoteDiscarded(*link, TakeWhatWaits(*link));
      return kSrvBadReply;
    }
    if (reply.length != expected || m_pPrtc->ParseReadEcho(reply, echo) != 0 || echo.length < 2 * registers) {
      if (reply.length == expected && !CPrtcBase::HasValidCrc(reply)) {
        // Noise on the line spoilt the reply: it is dropped with what follows
        // it, and the read asks again on a fresh exchange (ReadExchange). The
        // line is no less trusted for it.
        Log()->Error("读功能码地址%04X,返回帧校验和错误,重新读取\n", address);
        // The spoilt frame may have been a copy: the request's own answer
        // may still come.
        NoteUnanswered(*link, frame, expected, link->Now(), std::chrono::milliseconds(timeoutMs));
        DrainLine(*link);
        NoteAmbiguous();
        return kSrvBadReply;
      }
      Log()->Error("读功能码地址%04X,读取数据长度不符合协议要求\n", address);
      NoteUnanswered(*link, frame, expected, link->Now(), std::chrono::milliseconds(timeoutMs));
      DrainLine(*link);
      return kSrvBadReply;
    }
    return kSrvOk;
  };
  if (const int parsed = parse(); parsed != kSrvOk) return parsed;
  _AppBuf first = reply;
  const int confirmed = ConfirmReadReply(*link, *m_pPrtc, frame, reply, expected, timeoutMs);
  if (confirmed != kSrvOk) return confirmed;
  if (reply.length != first.length || !std::equal(reply.data, reply.data + reply.length, first.data)) return parse();
  return kSrvOk;
}

// ---- taking a reply off the line -------------------------------------------------------

void CDataSrvBase::SetReplyTimings(const tagReplyTimings& timings) {
  m_nReplyQuietMs.store(timings.quietMs);
  m_nReplyGuardMs.store(timings.guardMs);
  m_nReplyDrainLimitMs.store(timings.drainLimitMs);
  m_nDistrustGuardMs.store(timings.distrustGuardMs);
  m_nTrustAfterMs.store(timings.trustAfterMs);
}

CDataSrvBase::tagReplyTimings CDataSrvBase::GetReplyTimings() const {
  tagReplyTimings t;
  t.quietMs = m_nReplyQuietMs.load();
  t.guardMs = m_nReplyGuardMs.load();
  t.drainLimitMs = m_nReplyDrainLimitMs.load();
  t.distrustGuardMs = m_nDistrustGuardMs.load();
  t.trustAfterMs = m_nTrustAfterMs.load();
  return t;
}

// ---- the line's trust ----------------------------------------------------------------

bool CDataSrvBase::IsLineDistrusted() const {
  const CJadrIOBase* link = Link();
  return link && LineDistrusted(*link);
}

bool CDataSrvBase::LineDistrusted(const CJadrIOBase& link) const {
  const auto now = link.Now();
  const std::chrono::milliseconds trustAfter(m_nTrustAfterMs.load());
  bool cleanAgain = false;
  const bool distrusted = WithLedger(link, [&](CLineLedger& l) { return l.Distrusted(now, trustAfter, &cleanAgain); });
  if (cleanAgain)
    Log()->Info("设备:%d,线路已有%u ms未出现多余的数据,恢复正常应答时序\n", m_nDevID, m_nTrustAfterMs.load());
  return distrusted;
}

void CDataSrvBase::NoteStrayBytes(CJadrIOBase& link, bool duplicatedReply) {
  if (m_bOscRunning.load() && !duplicatedReply) return;  // the oscilloscope's data share the line
  // Bytes nobody asked for (noise, another request's late answer, another
  // station's frame) cost only the exchange they met. A copy of a reply the
  // link took is different: more copies may follow and meet later requests
  // of their shape, so for the trust time every reply that repeats one
  // taken for another request is confirmed (JudgeReply).
  if (!duplicatedReply) {
    Log()->Debug("设备:%d,线路上有不属于本次请求的数据,已丢弃\n", m_nDevID);
    return;
  }
  const auto now = link.Now();
  if (WithLedger(link, [&](CLineLedger& l) { return l.NoteCopy(now); }))
    Log()->Info("设备:%d,线路出现重复的应答,此后与其他请求的应答相同的应答都再读一次核对\n", m_nDevID);
}

void CDataSrvBase::NoteDiscarded(CJadrIOBase& link, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return;
  NoteDropped(link);
  CountLateAnswers(link, bytes);
  // A write's late echo is no copy, whatever echo it repeats.
  NoteStrayBytes(link, HoldsRecentReply(link, bytes) && HoldsRecentReply(link, WithoutOwedEchoes(link, bytes)));
}

void CDataSrvBase::CountLateAnswers(CJadrIOBase& link, const std::vector<BYTE>& bytes) {
  // An oscilloscope's data share the line while it runs: they answer
  // nothing. A burst longer than a few frames is no answer either.
  if (!m_pPrtc || bytes.empty() || m_bOscRunning.load() || bytes.size() > kLateAnswersLooked) return;
  const auto arrived = link.LastArrival();
  const auto now = link.Now();
  const std::chrono::milliseconds repeatWindow(m_nDistrustGuardMs.load());
  const int answers = WithLedger(link, [&](CLineLedger& l) {
    return l.CountLateAnswers(*m_pPrtc, bytes, arrived, now, repeatWindow, CopyWindow());
  });
  for (int i = 0; i < answers; ++i) Log()->Debug("设备:%d,之前超时的请求的应答迟到,已丢弃\n", m_nDevID);
}

std::vector<BYTE> CDataSrvBase::WithoutOwedEchoes(const CJadrIOBase& link, const std::vector<BYTE>& bytes) const {
  if (!m_pPrtc) return bytes;
  const auto now = link.Now();
  return WithLedger(link, [&](const CLineLedger& l) { return l.WithoutOwedEchoes(*m_pPrtc, bytes, now); });
}

void CDataSrvBase::OweReply(CJadrIOBase& link, unsigned ms, bool afterConfirmation, const _AppBuf* request,
                            int replyLength) {
  const auto until = link.Now() + std::chrono::milliseconds(ms);
  WithLedger(link, [&](CLineLedger& l) { l.OweReply(until, afterConfirmation, request, replyLength); });
}

void CDataSrvBase::OweTwice(const CJadrIOBase& link) {
  WithLedger(link, [](CLineLedger& l) { l.OweTwice(); });
}

void CDataSrvBase::RememberLateAnswer(CJadrIOBase& link, const _AppBuf& request, int length,
                                      const std::vector<BYTE>& bytes) {
  NoteDropped(link);
  CountLateAnswers(link, bytes);
  if (!m_pPrtc) return;
  const auto now = link.Now();
  const auto arrived = link.LastArrival();
  WithLedger(link, [&](CLineLedger& l) {
    l.RememberLateAnswer(*m_pPrtc, request, length, bytes, now, arrived, CopyWindow());
  });
}

void CDataSrvBase::OweEcho(CJadrIOBase& link, const _AppBuf& request, int echoLength, unsigned ms) {
  const auto now = link.Now();
  WithLedger(link, [&](CLineLedger& l) { l.OweEcho(request, echoLength, now + std::chrono::milliseconds(ms), now); });
}

bool CDataSrvBase::IsOwedEcho(const CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& frame) {
  const auto now = link.Now();
  return WithLedger(link, [&](const CLineLedger& l) { return l.IsOwedEcho(prtc, frame, now); });
}

int CDataSrvBase::TakeOwedMissed(const CJadrIOBase& link, CPrtcBase& prtc, const BYTE* reply, int length) {
  return WithLedger(link, [&](CLineLedger& l) { return l.TakeOwedMissed(prtc, reply, length); });
}

void CDataSrvBase::WaitForOwedReply(CJadrIOBase& link) {
  const CLineLedger::Owed owed = WithLedger(link, [](const CLineLedger& l) { return l.OwedReply(); });
  const LineClock::time_point until = owed.until;
  const auto now = link.Now();
  if (until <= now && !owed.byConfirmation) {
    if (until == LineClock::time_point{}) return;  // nothing owed
    // Its time passed with nobody waiting: whether it came is not known.
    WithLedger(link, [&](CLineLedger& l) { l.EndOwed(until, false, false); });
    return;
  }
  bool came = false;
  // Looked at between slices: a stop that asks for the line meanwhile goes
  // first (the wait is no request in flight; a write's echo is no read's
  // answer), and the wait goes on after it.
  CJadrMutex* mutex = link.GetLinkMutex();
  const bool lets = mutex && !CJadrMutex::CallerUrgent();
  const auto slice = std::chrono::microseconds(std::chrono::milliseconds(kLinkWaitSliceMs));
  for (auto at = now; until > at; at = link.Now()) {
    // The first bytes to come are that reply: it is taken whole and dropped.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - at);
    if (link.WaitBufCount(1, lets ? std::min(left, slice) : left, t_linkWaitCancel)) {
      std::vector<BYTE> late;
      const int n =
          DrainLineFor(link, &late, LineQuietTime(m_DevAddr), std::chrono::milliseconds(m_nReplyDrainLimitMs.load()));
      Log()->Debug("设备:%d,丢弃被放弃的请求的应答(%d个字节)\n", m_nDevID, n);
      RememberLateAnswer(link, owed.request, owed.length, late);
      came = true;
      break;
    }
    if (t_linkWaitCancel && t_linkWaitCancel->load()) return;  // still owed: the next request waits for it
    if (lets && mutex->UrgentWaiting()) {
      Log()->Debug("设备:%d,等待被放弃的请求的应答时让停机命令先行\n", m_nDevID);
      mutex->LetStopsGo();
      // The stop's exchange may have passed the answer over: whether it
      // came is then not known to this wait.
      if (WithLedger(link, [](const CLineLedger& l) { return l.OwedReply(); }).until != until) return;
    }
  }
  WithLedger(link, [&](CLineLedger& l) { l.EndOwed(until, came, true); });
  // A value that moved between a read and its confirmation owes nothing; a
  // frame that comes for the confirmation shows the first answer was a copy.
  if (came && owed.byConfirmation) NoteStrayBytes(link, true);
}

namespace {
// When the calling thread last wrote a request (SendRequest), until its reply is looked for.
thread_local LineClock::time_point t_requestWrittenAt{};
}  // namespace

int CDataSrvBase::SendRequest(CJadrIOBase& link, const _AppBuf& frame) {
  t_requestWrittenAt = link.Now();
  return link.WriteBuf(frame.data, frame.length);
}

int CDataSrvBase::TakeReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, int expected,
                            unsigned timeoutMs, _AppBuf& reply) {
  const auto sentAt = link.Now();  // the request was written just before
  // How long the reply takes counts from the write itself (SendRequest): a
  // stall of this thread after it never makes a reply look sooner.
  LineClock::time_point writtenAt = std::exchange(t_requestWrittenAt, LineClock::time_point{});
  if (writtenAt == LineClock::time_point{} || writtenAt > sentAt ||
      sentAt - writtenAt > std::chrono::milliseconds(timeoutMs))
    writtenAt = sentAt;
  m_ReplyWrittenAt = writtenAt;
  m_ReplyLatency = std::chrono::microseconds(-1);
  m_ReplyAfterDropped = false;
  reply.length = 0;
  const int want = std::min(expected, kAppBufSize);
  if (want <= 0) return kSrvNoReply;
  // A service thread asked to pause or stop gives the exchange up once the
  // drive has had the time to answer (the exchange's wire time and
  // kRepeatMarginMs): a drive that answers finishes it, a silent one never
  // holds a pause or a stop up for its whole time-out.
  const std::atomic<bool>* cancel = t_linkWaitCancel;
  const auto deadline = sentAt + std::chrono::milliseconds(timeoutMs);
  auto grace = std::chrono::microseconds(std::chrono::milliseconds(kRepeatMarginMs));
  if (HasBaud(m_DevAddr)) grace += HalfCharTimes(m_DevAddr.nBaudRate, 2LL * (request.length + want));
  const auto graceEnd = std::min(deadline, sentAt + grace);
  // The reply is looked for in what the line brings, frame by frame: bytes
  // that cannot begin it (noise, another station's frame, another request's
  // answer of another shape) are dropped as they come, and the reply is
  // taken as soon as it is whole, an exception reply as soon as its five
  // bytes have come. The rest stays on the line for the caller (the tail of
  // a long error frame) or for the next request's clearing.
  std::vector<BYTE> dropped;
  bool foreign = false;
  BYTE seen[kAppBufSize];
  const auto isOwedEcho = [&](const _AppBuf& frame) { return IsOwedEcho(link, prtc, frame); };
  const std::function<int(const BYTE*, int)> streamAt = [&](const BYTE* bytes, int count) {
    return LineStreamFrameAt(link, bytes, count);
  };
  for (;;) {
    const int n = link.PeekBuf(seen, kAppBufSize);
    // The very first bytes of the exchange are taken as the protocol matches
    // them (the caller checks the sum); after dropped bytes, only a checked
    // frame. A line without a stream is looked at for none.
    const CLineLedger::ReplyAt at = n > 0 ? CLineLedger::FindReply(prtc, request, want, seen, n, dropped.empty(),
                                                                   isOwedEcho, LineHasStream(link) ? streamAt : nullptr)
                                          : CLineLedger::ReplyAt{};
    if (at.offset > 0) {
      BYTE skip[kAppBufSize];
      const int got = link.ReadBuf(skip, at.offset, 0);
      if (got > 0 && dropped.size() < static_cast<std::size_t>(kAppBufSize))
        dropped.insert(dropped.end(), skip, skip + got);
    }
    if (at.stream) {
      PassLineStreamFrame(link, at.length);
      continue;
    }
    if (at.owedEcho) {
      // The late echo of a write sent without waiting (a stop's): it is that
      // write's, and this request's reply comes after it.
      BYTE echo[kAppBufSize];
      link.ReadBuf(echo, at.length, 0);
      NoteDropped(link);
      Log()->Debug("设备:%d,丢弃之前未等待应答的写请求的回显\n", m_nDevID);
      continue;
    }
    if (at.length > 0) {
      reply.length = link.ReadBuf(reply.data, at.length, 0);
      foreign = at.foreign;
      if (reply.length == at.length) break;
      foreign = false;
      reply.length = 0;
      continue;
    }
    const auto now = link.Now();
    if (now >= deadline || link.HasHungUp() || !link.GetIntState()) break;
    const int have = at.offset < n ? n - at.offset : 0;
    const bool cancellable = cancel && now >= graceEnd;
    const auto until = cancel && now < graceEnd ? graceEnd : deadline;
    if (!link.WaitBufCount(have + 1, std::chrono::duration_cast<std::chrono::microseconds>(until - now),
                           cancellable ? cancel : nullptr) &&
        cancellable && cancel->load()) {
      Log()->Debug("设备:%d,等待应答时被暂停或停止,放弃本次请求\n", m_nDevID);
      NoteDiscarded(link, dropped);
      NoteUnanswered(link, request, want, writtenAt, std::chrono::milliseconds(timeoutMs));
      OweReply(link, timeoutMs + m_nReplyGuardMs.load(), false, &request, want);  // its reply may still come
      return kSrvNoReply;
    }
  }
  m_ReplyAfterDropped = !dropped.empty();
  if (!dropped.empty()) {
    Log()->Debug("设备:%d,应答前丢弃线路上的%d个字节(不是本次请求的应答)\n", m_nDevID,
                 static_cast<int>(dropped.size()));
    NoteDiscarded(link, dropped);
  }
  if (foreign) {
    // A whole frame of the reply's length that answers another request
    // (another station's, another register's echo): this exchange is
    // refused, and a read asks again on a fresh one (ReadExchange).
    Log()->Error("设备:%d,应答与请求不符(站号%02X,功能码%02X),丢弃\n", m_nDevID, reply.data[0],
                 reply.length > 1 ? reply.data[1] : 0);
    NoteDiscarded(link, std::vector<BYTE>(reply.data, reply.data + reply.length));
    reply.length = 0;
    NoteUnanswered(link, request, want, writtenAt, std::chrono::milliseconds(timeoutMs));
    DrainLine(link);
    NoteAmbiguous();
    // This request's own answer may still come, up to its time-out and the
    // guard time after it went out; the next read waits for it.
    const auto owedUntil = deadline + std::chrono::milliseconds(m_nReplyGuardMs.load());
    const auto now = link.Now();
    if (owedUntil > now)
      OweReply(
          link,
          static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(owedUntil - now).count() + 1),
          false, &request, want);
    return kSrvBadReply;
  }
  if (reply.length <= 0 && !foreign) {
    // Time is up with the start of a frame of the request's own on the line
    // (a short reply, a drive's error frame shorter than the reply awaited):
    // it is handed over as it is, and the caller tells what it is.
    const int n = link.PeekBuf(seen, kAppBufSize);
    if (n > 0 && n < want) {
      _AppBuf partial;
      std::copy_n(seen, n, partial.data);
      partial.length = n;
      if (prtc.MatchReply(request, partial)) reply.length = link.ReadBuf(reply.data, n, 0);
    }
  }
  if (reply.length <= 0) {
    reply.length = 0;
    NoteUnanswered(link, request, want, writtenAt, std::chrono::milliseconds(timeoutMs));
    // A reply that comes after all is not the next request's: until the
    // guard time after the time-out the next read waits for it (a write,
    // judged by its echo, goes out at once).
    OweReply(link, m_nReplyGuardMs.load(), false, &request, want);
    return kSrvNoReply;
  }
  m_ReplyLatency = std::chrono::duration_cast<std::chrono::microseconds>(link.LastArrival() - writtenAt);
  CarryUnanswered(link, request, writtenAt, std::chrono::milliseconds(timeoutMs));
  return kSrvOk;
}

void CDataSrvBase::DrainLine(CJadrIOBase& link, std::vector<BYTE>* discarded, unsigned silenceMs, unsigned limitMs) {
  std::vector<BYTE> own;
  std::vector<BYTE>& bytes = discarded ? *discarded : own;
  const std::size_t before = bytes.size();
  // At most the guard time in all: a refused reply costs its own exchange
  // and no more, also on a line that never falls silent.
  DrainLineFor(link, &bytes, std::chrono::milliseconds(silenceMs > 0 ? silenceMs : m_nReplyGuardMs.load()),
               std::chrono::milliseconds(limitMs > 0 ? limitMs : m_nReplyGuardMs.load()));
  NoteDiscarded(link, std::vector<BYTE>(bytes.begin() + static_cast<std::ptrdiff_t>(before), bytes.end()));
}

std::vector<BYTE> CDataSrvBase::TakeWhatWaits(CJadrIOBase& link) {
  std::vector<BYTE> bytes;
  BYTE chunk[kAppBufSize];
  for (int have = link.GetBufLenth(); have > 0; have = link.GetBufLenth()) {
    const int n = ReadOffLine(link, chunk, std::min(have, kAppBufSize));
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

// ---- a stream among the replies ------------------------------------------------------------

int CDataSrvBase::SharedStreamFrameAt(const BYTE*, int) const { return 0; }
void CDataSrvBase::TakeSharedStreamFrame(const BYTE*, int) {}

void CDataSrvBase::ShareLineWithStream(bool shared) {
  const CJadrIOBase* link = shared ? Link() : m_pStreamLine;
  if (!link) return;
  std::lock_guard<std::mutex> lock(g_linesMutex);
  if (shared) {
    g_lines[link].stream = this;
    m_pStreamLine = link;
    return;
  }
  const auto it = g_lines.find(link);
  if (it != g_lines.end() && it->second.stream == this) it->second.stream = nullptr;
  m_pStreamLine = nullptr;
}

bool CDataSrvBase::LineHasStream(const CJadrIOBase& link) {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  const auto it = g_lines.find(&link);
  return it != g_lines.end() && it->second.stream;
}

int CDataSrvBase::LineStreamFrameAt(const CJadrIOBase& link, const BYTE* bytes, int n) {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  const auto it = g_lines.find(&link);
  return it == g_lines.end() || !it->second.stream ? 0 : it->second.stream->SharedStreamFrameAt(bytes, n);
}

void CDataSrvBase::PassLineStreamFrame(CJadrIOBase& link, int length) {
  BYTE frame[kAppBufSize];
  const int got = link.ReadBuf(frame, std::min(length, kAppBufSize), 0);
  if (got != length) return;
  std::lock_guard<std::mutex> lock(g_linesMutex);
  const auto it = g_lines.find(&link);
  if (it != g_lines.end() && it->second.stream) it->second.stream->TakeSharedStreamFrame(frame, length);
}

int CDataSrvBase::ReadOffLine(CJadrIOBase& link, BYTE* out, int max, int* kept) {
  if (kept) *kept = 0;
  int total = 0;
  BYTE seen[kAppBufSize];
  while (total < max) {
    const int n = link.PeekBuf(seen, kAppBufSize);
    if (n <= 0) break;
    if (!LineHasStream(link)) {
      const int got = link.ReadBuf(out + total, std::min(n, max - total), 0);
      if (got <= 0) break;
      total += got;
      continue;
    }
    int at = 0;
    int frame = 0;
    for (; at < n && at < max - total; ++at) {
      frame = LineStreamFrameAt(link, seen + at, n - at);
      if (frame != 0) break;
    }
    if (at > 0) {
      const int got = link.ReadBuf(out + total, at, 0);
      if (got <= 0) break;
      total += got;
      continue;
    }
    if (frame <= 0) {
      if (kept) *kept = n;  // a frame of the stream still coming: it stays on the line
      break;
    }
    PassLineStreamFrame(link, frame);
  }
  return total;
}

int CDataSrvBase::DrainLineFor(CJadrIOBase& link, std::vector<BYTE>* discarded, std::chrono::microseconds silence,
                               std::chrono::milliseconds limit) {
  const auto end = link.Now() + limit;
  BYTE chunk[kAppBufSize];
  int total = 0;
  for (;;) {
    int kept = 0;
    for (int have = link.GetBufLenth(); have > 0; have = link.GetBufLenth()) {
      const int n = ReadOffLine(link, chunk, std::min(have, kAppBufSize), &kept);
      if (n <= 0) break;
      total += n;
      if (discarded && discarded->size() < static_cast<std::size_t>(kAppBufSize))
        discarded->insert(discarded->end(), chunk, chunk + n);
    }
    const auto now = link.Now();
    if (now >= end) break;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
    // A frame of a stream still coming stays: the line is silent when
    // nothing comes after it.
    if (!link.WaitBufCount(kept + 1, std::min(silence, left))) break;  // silent
  }
  if (total > 0) Log()->Debug("设备:%d,丢弃线路上的%d个字节\n", m_nDevID, total);
  return total;
}

namespace {
thread_local const std::function<bool()>* t_whileLineWaits = nullptr;
thread_local bool t_inWhileLineWaits = false;
}  // namespace

CDataSrvBase::CWhileLineWaits::CWhileLineWaits(std::function<bool()> keepOthersAlive)
    : keepOthersAlive_(std::move(keepOthersAlive)), before_(std::exchange(t_whileLineWaits, &keepOthersAlive_)) {}
CDataSrvBase::CWhileLineWaits::~CWhileLineWaits() { t_whileLineWaits = before_; }

namespace {
thread_local bool t_streamFollowsReply = false;
thread_local bool t_refusedAsAmbiguous = false;
}  // namespace

void CDataSrvBase::NoteAmbiguous() { t_refusedAsAmbiguous = true; }

bool CDataSrvBase::TakeAmbiguous() { return std::exchange(t_refusedAsAmbiguous, false); }

CDataSrvBase::CStreamFollowsReply::CStreamFollowsReply() : before_(t_streamFollowsReply) {
  t_streamFollowsReply = true;
}
CDataSrvBase::CStreamFollowsReply::~CStreamFollowsReply() { t_streamFollowsReply = before_; }

std::chrono::milliseconds CDataSrvBase::CopyWindow() const {
  return std::chrono::milliseconds(std::max(m_nDistrustGuardMs.load(), m_nTrustAfterMs.load()));
}

void CDataSrvBase::RememberTaken(CJadrIOBase& link, const _AppBuf& request, const BYTE* reply, int length,
                                 std::chrono::microseconds latency, bool mayBeCopy) {
  RememberReply(link, request.data, request.length, reply, length, CopyWindow(), latency, true, mayBeCopy);
}

bool CDataSrvBase::ConfirmationInDoubt(const CJadrIOBase& link, const _AppBuf& request, const _AppBuf& again,
                                       LineClock::time_point readWrittenAt) const {
  // A frame that came in the read's own exchange, of its shape, answering no
  // request still owed and repeating no reply seen, was passed over before
  // the confirmation went out: the read's own answer (its first reply a late
  // answer or a copy). Repeating it casts no doubt on the confirmation.
  const Repeats repeats =
      RepeatsOfReply(link, request.data, request.length, again.data, again.length, CopyWindow(), readWrittenAt);
  return CLineLedger::MayBeCopy(repeats, link.LastArrival());
}

bool CDataSrvBase::DriveAnswersStillComing(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request,
                                           const _AppBuf& taken, std::chrono::microseconds within) {
  // The whole window is looked at: noise or another frame that comes first
  // ends no look.
  const auto end = link.Now() + within + std::chrono::milliseconds(kRepeatMarginMs);
  std::vector<BYTE> after;
  bool otherAnswer = false;
  // A pause or stop of this service thread ends the look unfinished: the
  // copies stay unproven.
  const std::atomic<bool>* cancel = t_linkWaitCancel;
  bool cut = false;
  for (auto now = link.Now(); now < end && !otherAnswer; now = link.Now()) {
    if (!link.WaitBufCount(1, std::chrono::duration_cast<std::chrono::microseconds>(end - now), cancel)) {
      cut = cancel && cancel->load();
      break;
    }
    DrainLineFor(link, &after, LineQuietTime(m_DevAddr), std::chrono::milliseconds(m_nReplyDrainLimitMs.load()));
    otherAnswer = CLineLedger::OtherAnswerIn(prtc, request, after, taken.data, taken.length) != std::string::npos;
  }
  if (otherAnswer) {
    CountLateAnswers(link, after);
    return true;
  }
  NoteDiscarded(link, after);
  if (cut) return true;
  // Bytes besides copies of the reply (a frame spoilt on its way, which may
  // be the drive's answer) leave the copies unproven as well.
  return !CLineLedger::OnlyCopiesOf(taken, after);
}

bool CDataSrvBase::ReplyStandsAlone(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply,
                                    int length, bool* suspect) {
  return JudgeReply(link, prtc, request, reply, length, suspect, true);
}

bool CDataSrvBase::JudgeReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply, int length,
                              bool* suspect, bool timingDoubts) {
  if (suspect) *suspect = false;
  m_Suspect = CLineLedger::Verdict{};
  if (t_streamFollowsReply) {
    // What follows is the drive's own data, not another answer: the reply is
    // kept as the link's newest and nothing after it is looked at.
    RememberTaken(link, request, reply, length);
    m_ReplyLatency = std::chrono::microseconds(-1);
    return true;
  }
  const int expected = length;
  CLineLedger::Candidate candidate;
  candidate.request = &request;
  candidate.reply = reply;
  candidate.length = length;
  candidate.now = link.Now();
  candidate.arrived = link.LastArrival();
  candidate.latency = m_ReplyLatency;
  m_ReplyLatency = std::chrono::microseconds(-1);
  // A serial line: a reply cannot come whole sooner than its request's and
  // its own bytes take on the wire.
  if (m_nReplyQuietMs.load() == 0 && HasBaud(m_DevAddr) && candidate.latency.count() >= 0)
    candidate.wire = HalfCharTimes(m_DevAddr.nBaudRate, 2LL * (request.length + length));
  candidate.confirmable = suspect != nullptr;
  candidate.timingDoubts = timingDoubts;
  candidate.copyWindow = CopyWindow();
  candidate.trustAfter = std::chrono::milliseconds(m_nTrustAfterMs.load());
  const CLineLedger::Verdict verdict = WithLedger(link, [&](CLineLedger& l) { return l.Judge(prtc, candidate); });
  if (verdict.cleanAgain)
    Log()->Info("设备:%d,线路已有%u ms未出现多余的数据,恢复正常应答时序\n", m_nDevID, m_nTrustAfterMs.load());
  if (verdict.unansweredUntil != LineClock::time_point{})
    Log()->Debug("设备:%d,之前超时的请求的应答可能还会来,本次应答再读一次核对\n", m_nDevID);
  if (verdict.owedMissed > 0) Log()->Debug("设备:%d,之前超时的请求的应答未到,本次应答再读一次核对\n", m_nDevID);
  if (verdict.mayBeCopy) Log()->Debug("设备:%d,应答比本请求的应答来得早,可能是上次应答的副本\n", m_nDevID);
  if (verdict.tooSoon) Log()->Debug("设备:%d,应答来得比线路能传的还快,可能是之前的帧\n", m_nDevID);
  if (verdict.inDoubt) {
    // Kept as the link's newest once it is confirmed (ConfirmReadReply).
    *suspect = true;
    m_Suspect = verdict;
    return true;
  }
  const bool look = verdict.lookAfter;
  const std::chrono::microseconds quiet = QuietAfterReply(look, request.length, length);
  if (quiet.count() == 0 || !link.WaitBufCount(1, quiet)) return true;
  // What follows a complete reply ends when the line falls quiet again.
  std::vector<BYTE> after;
  DrainLineFor(link, &after, quiet, std::chrono::milliseconds(m_nReplyDrainLimitMs.load()));
  NoteDiscarded(link, after);
  // The reply sent again: whichever of the two is the answer, it carries
  // the same bytes.
  bool sameSeen = false;
  const std::size_t other = CLineLedger::OtherAnswerIn(prtc, request, after, reply, expected, &sameSeen);
  if (sameSeen) Log()->Debug("设备:%d,应答之后又来一帧相同的应答\n", m_nDevID);
  if (sameSeen || other != std::string::npos) NoteStrayBytes(link, true);
  if (other == std::string::npos) return true;
  Log()->Error("设备:%d,应答之后又来一帧同样的应答,无法确定哪一帧是本次请求的应答\n", m_nDevID);
  // The later frame may come again, as the earlier one did: a copy of it
  // that meets any later request is in doubt (it is kept as the answer of
  // no request); and what the line still brings is discarded as after any
  // refused reply.
  RememberReply(link, nullptr, 0, after.data() + other, expected, CopyWindow());
  DrainLine(link);
  NoteAmbiguous();
  return false;
}

bool CDataSrvBase::WaitForCopiesToPass(CJadrIOBase& link, std::chrono::milliseconds silence,
                                       LineClock::time_point notBefore, bool silenceOnly, const _AppBuf* request,
                                       const std::function<LineClock::time_point()>& beforeHandOver) {
  const std::chrono::microseconds distrustGuard = std::chrono::milliseconds(m_nDistrustGuardMs.load());
  const std::chrono::microseconds guard =
      silenceOnly ? std::chrono::microseconds(silence) : std::max<std::chrono::microseconds>(distrustGuard, silence);
  const auto drainLimit = std::chrono::milliseconds(m_nReplyDrainLimitMs.load());
  auto end = std::max(link.Now(), notBefore) + guard + drainLimit;
  // Others may have the line meanwhile. After their exchanges, whose
  // answers may bring copies too, the silence is waited for afresh until
  // the wait's first bound; after it, a confirmation's wait is given up (its
  // read is asked again on a fresh exchange), and a wait before a request
  // lets nobody else have the line any more.
  const auto othersUntil = end;
  const auto othersHadTheLine = [&] { end = std::max(end, link.Now() + guard + drainLimit); };
  // Others' requests meanwhile break no silence when their answers were all
  // the line brought, none of which (nor a copy) could be taken for
  // `request`'s answer (another station's). The silence then counts from
  // the last arrival before them (`quietFrom`, while the line's last arrival
  // is still `answeredAt`).
  LineClock::time_point quietFrom{};
  LineClock::time_point answeredAt{};
  // False: the wait is given up.
  const auto afterOthers = [&](LineClock::time_point quietSince, const LineMark& mark) {
    if (OnlyOthersAnsweredSince(link, m_pPrtc.get(), request, mark)) {
      quietFrom = quietSince;
      answeredAt = link.LastArrival();
      return true;
    }
    answeredAt = LineClock::time_point{};
    if (request && link.Now() >= othersUntil) return false;
    othersHadTheLine();
    return true;
  };
  const auto othersMayGo = [&](LineClock::time_point now) { return request || now < othersUntil; };
  CJadrMutex* mutex = link.GetLinkMutex();
  // Keep-alives and stops never give the line up to other keep-alives.
  const bool ordinary = !CJadrMutex::CallerUrgent() && !CJadrMutex::CallerKeepAlive();
  // Looked at between slices: a stop waiting for the line goes first, and a
  // pause or stop of this service thread ends the wait (its read is given up).
  const auto slice = std::chrono::microseconds(std::chrono::milliseconds(kLinkWaitSliceMs));
  const std::atomic<bool>* cancel = t_linkWaitCancel;
  for (;;) {
    const std::vector<BYTE> discarded = TakeWhatWaits(link);
    if (!discarded.empty()) {
      Log()->Debug("设备:%d,核对前丢弃线路上的%d个字节\n", m_nDevID, static_cast<int>(discarded.size()));
      NoteDiscarded(link, discarded);
    }
    const auto now = link.Now();
    const auto lastArrival = link.LastArrival();
    const auto quietSince = lastArrival == answeredAt ? quietFrom : lastArrival;
    const auto silentFor = std::chrono::duration_cast<std::chrono::microseconds>(now - quietSince);
    if (silentFor >= guard && now >= notBefore) return true;
    if (now >= end || link.HasHungUp()) return true;  // the request goes out anyway
    if ((mutex && mutex->UrgentWaiting()) || (cancel && cancel->load())) return false;
    // A station's keep-alive that has fallen due does not wait for the
    // silence: the line is its for its exchange, and the wait goes on after
    // it, as long as it would have gone on, or until what this request may
    // still bring can no longer come. A keep-alive of the station this
    // request goes to would only wait for the same silence: the request
    // serves it.
    const auto servesOwnStation = [&] {
      return CJadrMutex::CallerStation().Named() && now >= notBefore && guard <= distrustGuard && LineDistrusted(link);
    };
    if (ordinary && othersMayGo(now) && mutex && mutex->KeepAliveWaiting() &&
        (!servesOwnStation() || mutex->KeepAliveWaiting(CJadrMutex::CallerStation()))) {
      if (beforeHandOver) {
        notBefore = std::max(notBefore, beforeHandOver());
        end = std::max(end, notBefore + guard + drainLimit);
      }
      Log()->Debug("设备:%d,等待线路静止时让站点保活请求先行\n", m_nDevID);
      const LineMark mark = MarkLine(link);
      mutex->LetKeepAlivesGo();
      if (!afterOthers(quietSince, mark)) return false;
      continue;
    }
    if (othersMayGo(now) && t_whileLineWaits && !t_inWhileLineWaits) {
      const LineMark mark = MarkLine(link);
      t_inWhileLineWaits = true;
      const bool asked = (*t_whileLineWaits)();
      t_inWhileLineWaits = false;
      if (asked) {
        if (!afterOthers(quietSince, mark)) return false;
        continue;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
    const auto toGo =
        std::max(guard - silentFor, std::chrono::duration_cast<std::chrono::microseconds>(notBefore - now));
    link.WaitBufCount(1, std::min({toGo + std::chrono::microseconds(1), left, slice}), cancel);
  }
}

int CDataSrvBase::ConfirmReadReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, _AppBuf& reply,
                                   int expected, unsigned timeoutMs) {
  const LineClock::time_point readWrittenAt = m_ReplyWrittenAt;
  bool suspect = false;
  if (!JudgeReply(link, prtc, request, reply.data, reply.length, &suspect, true)) return kSrvBadReply;
  if (!suspect) return kSrvOk;
  // The reply may be a copy of an earlier one that met this request, the
  // true answer still on its way. The same request again is answered by
  // that true answer or by its own, both the register's value. On a line
  // that has brought copies lately more may follow, so the request goes out
  // again once the line has been silent for longer than any copy's gap (the
  // distrust guard): every frame on its way has come and gone, and the
  // answer is the drive's alone. Only this read waits; a stop that asks for
  // the line meanwhile goes first, and the read is asked again after it.
  CReadConfirmation confirmation(m_Suspect, std::chrono::milliseconds(timeoutMs));
  Log()->Debug("设备:%d,应答与其他请求的应答相同或来得过早,再读一次核对\n", m_nDevID);
  _AppBuf again;
  for (;;) {
    // While a keep-alive has the line, this request's own answer may still
    // come: it is owed in the ledger, so that no other read takes it.
    const LineClock::time_point writtenAt = m_ReplyWrittenAt;
    bool owed = false;
    const auto oweOwnAnswer = [&] {
      if (!std::exchange(owed, true))
        NoteUnanswered(link, request, expected, writtenAt, std::chrono::milliseconds(timeoutMs));
      return writtenAt + 2 * std::chrono::milliseconds(timeoutMs) + std::chrono::milliseconds(kRepeatMarginMs);
    };
    if (confirmation.Careful() && !WaitForCopiesToPass(link, confirmation.Silence(), confirmation.NotBefore(),
                                                       confirmation.SilenceOnly(), &request, oweOwnAnswer)) {
      Log()->Debug("设备:%d,核对让位于停机命令或站点保活请求,稍后重新读取\n", m_nDevID);
      // The reply in doubt may have been another's: this request's own
      // answer may still come (owed already when a keep-alive had the line).
      if (!owed) NoteUnanswered(link, request, expected, link.Now(), std::chrono::milliseconds(timeoutMs));
      NoteAmbiguous();
      return kSrvBadReply;
    }
    KeepQuietBeforeRequest(link);
    if (SendRequest(link, request) < request.length) return kSrvNoReply;
    const int taken = TakeReply(link, prtc, request, expected, timeoutMs, again);
    if (taken == kSrvNoReply && !confirmation.Careful()) OweTwice(link);
    if (taken != kSrvOk) return taken;
    const std::chrono::microseconds latency = m_ReplyLatency;
    m_ReplyLatency = std::chrono::microseconds(-1);
    const bool same = again.length == reply.length && std::equal(again.data, again.data + again.length, reply.data);
    const CReadConfirmation::Step step = confirmation.OnAnswer(
        same, latency, m_ReplyAfterDropped, [&] { return ConfirmationInDoubt(link, request, again, readWrittenAt); });
    if (step == CReadConfirmation::Step::AskAfterSpoiltBytes) {
      Log()->Debug("设备:%d,核对前线路上有不明的字节,等线路静止后再读一次\n", m_nDevID);
      continue;
    }
    if (step == CReadConfirmation::Step::AskAsItRepeatsAnother) {
      Log()->Debug("设备:%d,核对读出的应答也与其他请求的应答相同,等线路静止后再读一次\n", m_nDevID);
      continue;
    }
    // The drive's own answers may still be on their way: a frame that
    // answers this request with other bytes (or bytes besides copies) shows
    // the two were copies.
    if (step == CReadConfirmation::Step::LookForDriveAnswers &&
        DriveAnswersStillComing(link, prtc, request, again, confirmation.LookFor())) {
      Log()->Debug("设备:%d,核对读出的应答仍是之前应答的副本,等线路静止后再读一次\n", m_nDevID);
      NoteStrayBytes(link, true);
      confirmation.AskCarefully();
      continue;
    }
    RememberTaken(link, request, again.data, again.length, latency);
    if (!same) {
      // The first frame was a copy, or the value moved on meanwhile: the
      // second is the register's answer. On a line without copies so far,
      // one of the two answers may still be on its way: the next read waits
      // for it first, and when it comes the first frame was a copy
      // (OweReply).
      Log()->Debug("设备:%d,核对读出的应答与第一次不同,取第二次的应答\n", m_nDevID);
      if (!confirmation.Careful()) OweReply(link, timeoutMs + m_nReplyGuardMs.load(), true, &request, expected);
      // After the silence, the second may still be the read's own answer,
      // slower than the silence (the first another request's late answer):
      // the confirmation's own answer is then still owed.
      else NoteUnanswered(link, request, expected, m_ReplyWrittenAt, std::chrono::milliseconds(timeoutMs));
    }
    break;
  }
  reply = again;
  return kSrvOk;
}

void CDataSrvBase::ClearLineBeforeRequest(CJadrIOBase& link, bool awaitsReply, bool awaitsOwed) {
  // A read first lets the answer an earlier exchange still owes pass (it is
  // that exchange's, and of this read's shape); a write, judged by its echo
  // of register and value, and a stop never wait for it. No request waits
  // for more than the line's quiet time otherwise.
  if (awaitsReply && awaitsOwed && !CJadrMutex::CallerUrgent()) {
    WaitForOwedReply(link);
    // On a line that has brought copies of replies lately, a read goes out
    // once the copies on their way have passed (a stop asking for the line
    // meanwhile ends the wait): a copy that met it would have to be
    // confirmed at the same cost. Other lines, and writes, never wait.
    if (LineDistrusted(link)) WaitForCopiesToPass(link);
  }
  KeepQuietBeforeRequest(link);
}

void CDataSrvBase::KeepQuietBeforeRequest(CJadrIOBase& link) {
  if (!QuietKeptBeforeRequest()) {
    NoteDiscarded(link, TakeWhatWaits(link));  // the quiet time was kept after the reply
    return;
  }
  const std::chrono::microseconds quiet = LineQuietTime(m_DevAddr);
  const auto end = link.Now() + std::chrono::milliseconds(kReplyQuietMs);
  for (;;) {
    if (link.GetBufLenth() > 0) {
      std::vector<BYTE> discarded;
      DrainLineFor(link, &discarded, quiet, std::chrono::duration_cast<std::chrono::milliseconds>(end - link.Now()));
      const std::vector<BYTE> rest = TakeWhatWaits(link);
      discarded.insert(discarded.end(), rest.begin(), rest.end());
      NoteDiscarded(link, discarded);
    }
    const auto now = link.Now();
    const auto silentFor = now - link.LastArrival();
    if (silentFor >= quiet || now >= end) return;
    if (!link.WaitBufCount(
            1, std::chrono::duration_cast<std::chrono::microseconds>(quiet - silentFor) + std::chrono::microseconds(1)))
      return;  // silent for the whole quiet time
  }
}

int CDataSrvBase::TakeWriteEcho(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& frame, int expected,
                                unsigned timeoutMs, WORD address) {
  _AppBuf reply;
  const int taken = TakeReply(link, prtc, frame, expected, timeoutMs, reply);
  if (taken == kSrvNoReply) {
    Log()->Error("写功能码地址%04X,读取返回帧超时\n", address);
    // The echo may still come, long after the guard time: it names this
    // write's register and value, so for the trust time it is taken for
    // this write's late answer, never for a copy of an echo taken before.
    OweEcho(link, frame, expected, m_nTrustAfterMs.load());
  }
  if (taken != kSrvOk) return taken;
  if (prtc.ParseErrorEcho(reply) == -1) {
    Log()->Error("写功能码地址%04X,返回错误帧,错误码:%d %s\n", address, prtc.ErrorEchoCode(reply),
                 Log()->GetLastErrorW().toUtf8().constData());
    NoteDiscarded(link, TakeWhatWaits(link));
    return kSrvBadReply;
  }
  _EchoData echo;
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

void CDataSrvBase::SetModuleNetBusPara(int module, int& busId) {
  for (_ModuleInf& m : m_ModuleList) {
    if (m.nModuleID == module) m.nBusID = busId;
  }
}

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
  if (monitorRan) ResumeSrvThread();
  return static_cast<int>(m_ModuleList.size());
}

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

void CDataSrvBase::SetModuleOnline(std::size_t index, bool online) {
  if (!MonitorMayPublish()) return;
  if (index < m_ModuleList.size()) std::atomic_ref<bool>(m_ModuleList[index].bOnline).store(online);
}

// ---- connection --------------------------------------------------------------------

CJadrMutex* CDataSrvBase::LinkMutex() const {
  CJadrIOBase* link = Link();
  return link ? link->GetLinkMutex() : nullptr;
}

bool CDataSrvBase::GetConnectState() {
  if (m_ModuleList.empty()) return m_bDevOnline.load();
  bool any = false;
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) any = any || ModuleOnline(m_ModuleList[i].nModuleID);
  m_bDevOnline.store(any);
  return any;
}

bool CDataSrvBase::GetModuleConnectState(int module) const { return ModuleOnline(module); }

int CDataSrvBase::OpenConnect() {
  if (GetConnectState()) return kSrvOk;
  CJadrIOBase* link = FindOrCreateLink(m_DevAddr, m_Timings.link);
  if (!link) {
    Log()->Debug("设备:%d,接口打开失败\n", m_nDevID);
    return kSrvOffline;
  }
  // The monitor waits while the connection is made (a page's servo-off may
  // have woken it on the closed service): this connect's own heartbeat
  // brings the device online and unlocks it (OnOfflineToOnline) before it
  // returns, never a heartbeat of the monitor meanwhile, which would leave
  // that to the monitor's thread after the caller went on.
  const bool monitorWasRunning = m_MonitorThread.IsRunning() && !IsMonitorSuspended();
  if (monitorWasRunning) SusPendSrvThread();
  const auto failed = [&](int result) {
    if (monitorWasRunning) ResumeSrvThread();
    return result;
  };
  if (link != Link()) {
    DetachFromLink();  // the address changed while the old link was still counted
    m_pLinker.store(link);
  }
  if (OpenLinkInt() == -1) return failed(kSrvOffline);  // not attached: nothing to detach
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
    m_bDevOnline.store(true);
    UpdateOnlineState(true, 0);
    ResumeSrvThread();
    return kSrvOk;
  }
  Log()->Debug("设备:%d,打开连接心跳测试帧测试:失败\n", m_nDevID);
  // Only this service lets go: a link that other connected services use
  // stays open (it closes when its last user detaches).
  DetachFromLink();
  return failed(kSrvNoReply);
}

int CDataSrvBase::OpenLinkInt() {
  if (m_bSimulation) return kSrvOk;
  CJadrIOBase* link = FindOrCreateLink(m_DevAddr, m_Timings.link);
  // A service that opens the link on its own (the bus scan, the automatic
  // search) then requests on it without attaching.
  if (link && !m_bAttached) m_pLinker.store(link);
  const bool wasOpen = link && link->GetIntState();
  int result = -1;
  if (link) {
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
  if (!wasOpen && link->GetIntState()) ForgetLine(*link);  // a line opened anew starts trusted
  return kSrvOk;
}

int CDataSrvBase::CloseLinkInt() {
  if (m_bSimulation) return 0;
  CJadrIOBase* link = Link();
  return link ? (link->CloseInt() ? 1 : 0) : 0;
}

void CDataSrvBase::DetachFromLink() {
  CJadrIOBase* link = Link();
  if (!m_bAttached || !link) return;
  {
    std::lock_guard<CJadrMutex> lock(*link->GetLinkMutex());
    link->DetachDataSrv();  // the last user's detach closes the link
  }
  m_bAttached = false;
}

int CDataSrvBase::CloseConnect() {
  if (!GetConnectState() && !m_bAttached) return kSrvOk;
  SusPendSrvThread();
  if (m_bAttached) FlushKeptStops();  // no stop a window left here goes with the link
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) SetModuleOnline(i, false);
  m_bDevOnline.store(false);
  // Detach even when the monitor had marked the device offline, so that the
  // last service's detach really closes the link.
  DetachFromLink();
  std::vector<int> wentOffline;
  {
    std::lock_guard<std::mutex> lock(m_JournalMutex);
    for (auto& [key, online] : m_JournalOnline) {
      if (online) wentOffline.push_back(key);
      online = false;
    }
  }
  for (int key : wentOffline) Journal(GetModuleBusID(key), kJournalState, LanText(55700), kColourFailed);
  Log()->Debug("----------------检测设备在线状态:【离线】----------------\n");
  return kSrvOk;
}

void CDataSrvBase::UpdateOnlineState(bool online, int key) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(m_JournalMutex);
    // A key's first state is always recorded: a module that is offline from
    // the monitor's first pass is journaled as offline too.
    const auto [recorded, first] = m_JournalOnline.try_emplace(key, online);
    changed = first || recorded->second != online;
    recorded->second = online;
  }
  if (changed) {
    if (online) {
      OnOfflineToOnline();
      Journal(GetModuleBusID(key), kJournalState, LanText(55701), kColourOk);
    } else {
      Journal(GetModuleBusID(key), kJournalState, LanText(55700), kColourFailed);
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

CDataSrvBase::CStopLane::CStopLane() : before_(CJadrMutex::SetCallerUrgent(true)) {}
CDataSrvBase::CStopLane::~CStopLane() { CJadrMutex::SetCallerUrgent(before_); }

CDataSrvBase::CLinkWaitCancel::CLinkWaitCancel(const std::atomic<bool>* cancel) : previous_(t_linkWaitCancel) {
  t_linkWaitCancel = cancel;
}

CDataSrvBase::CLinkWaitCancel::~CLinkWaitCancel() { t_linkWaitCancel = previous_; }

bool CDataSrvBase::LockLink(CJadrMutex* mutex) {
  const std::atomic<bool>* cancel = t_linkWaitCancel;
  if (!cancel) return mutex->Lock();
  return mutex->LockUnless(*cancel, kLinkWaitSliceMs);
}

CDataSrvBase::CLinkLock::CLinkLock(CJadrMutex* mutex) : mutex_(mutex && LockLink(mutex) ? mutex : nullptr) {}

CDataSrvBase::CLinkLock::~CLinkLock() { Unlock(); }

void CDataSrvBase::CLinkLock::Unlock() {
  if (mutex_) mutex_->Unlock();
  mutex_ = nullptr;
}

int CDataSrvBase::LockedExchange(const char* lockLine, const char* unlockLine, const std::function<int()>& exchange,
                                 bool awaitsReply, bool awaitsOwed) {
  CJadrIOBase* link = Link();
  if (!link || m_bLinkReleased) {
    Log()->Debug("设备:%d,未连接过,请求未发送\n", m_nDevID);
    return kSrvOffline;
  }
  int result = kSrvOk;
  {
    CLinkLock lock(link->GetLinkMutex());
    if (!lock.Owns()) return kSrvNoReply;
    Log()->Debug("%s", lockLine);
    ClearLineBeforeRequest(*link, awaitsReply, awaitsOwed);
    // A service thread asked to pause or stop meanwhile sends no request
    // whose reply it would give up at once.
    const bool givenUp = awaitsReply && t_linkWaitCancel && t_linkWaitCancel->load();
    result = givenUp ? kSrvNoReply : exchange();
  }
  Log()->Debug("%s", unlockLine);
  return result;
}

int CDataSrvBase::ReadExchange(const char* lockLine, const char* unlockLine, const std::function<int()>& exchange) {
  for (int attempt = 0;; ++attempt) {
    TakeAmbiguous();
    const int result = LockedExchange(lockLine, unlockLine, exchange);
    if (result != kSrvBadReply || !TakeAmbiguous()) return result;
    if (t_linkWaitCancel && t_linkWaitCancel->load()) {
      // A pause or stop of this service thread waits: the read is given up
      // as one whose reply never came (no refusal of the drive's).
      Log()->Debug("设备:%d,等待应答时被暂停或停止,放弃本次请求\n", m_nDevID);
      return kSrvNoReply;
    }
    if (attempt == kAmbiguousRetries) return result;
    Log()->Info("设备:%d,应答无法确定是本次请求的应答,重新读取(第%d次)\n", m_nDevID, attempt + 1);
  }
}

// A read updates what the drive holds; the value to be written follows it
// unless one the user set is pending (a heartbeat, the monitor and a page's
// poll read the codes the pages write, on other threads).
void CDataSrvBase::AfterRead(CFunCode* code, int result) {
  if (result == kSrvOk) {
    code->AmendFollowsRead();
    code->SetReadOk(true);
  } else {
    code->SetReadOk(false);
  }
}

void CDataSrvBase::AfterWrite(CFunCode* code, int result, unsigned sent) {
  if (result == kSrvOk) code->AmendWritten(sent);
}

unsigned CDataSrvBase::ValueToSend(const CFunCode& code) {
  const unsigned value = code.GetAmendValue();
  t_valueSent = value;
  return value;
}

int CDataSrvBase::WriteExchange(const char* lockLine, const char* unlockLine, CFunCode* code,
                                const std::function<int()>& exchange, bool waitReply, unsigned& sent) {
  // A write that puts no frame on the line (simulation) counts the amend
  // value as it stood before it as sent.
  const unsigned before = code->GetAmendValue();
  t_valueSent.reset();
  const int result = LockedExchange(lockLine, unlockLine, exchange, waitReply, false);
  sent = t_valueSent.value_or(before);
  t_valueSent.reset();
  return result;
}

void CDataSrvBase::LogSimulatedWrite(const CFunCode* code, int module) const {
  if (!m_bSimulation) return;
  if (module < 0) Log()->Debug("模拟模式:写功能码【%s】未发送到设备\n", NameOf(code).constData());
  else Log()->Debug("模拟模式:写模块%d功能码【%s】未发送到设备\n", module, NameOf(code).constData());
}

int CDataSrvBase::ReadFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline) {
  if (!code) return kSrvOffline;
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  const CStationOfRequests station(this, -1);
  const int result =
      ReadExchange("ReadFunCode Lock\n", "ReadFunCode unLock\n", [&] { return DoReadFunCode(code, timeoutMs); });
  AfterRead(code, result);
  Log()->Debug(result == kSrvOk ? "读功能码【%s】成功\n" : "读功能码【%s】失败\n", NameOf(code).constData());
  return result;
}

int CDataSrvBase::WriteFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply) {
  if (!code) return kSrvOffline;
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  LogSimulatedWrite(code, -1);
  unsigned sent = 0;
  const int result = WriteExchange(
      "WriteFunCode Lock\n", "WriteFunCode unLock\n", code, [&] { return DoWriteFunCode(code, timeoutMs, waitReply); },
      waitReply, sent);
  AfterWrite(code, result, sent);
  Log()->Debug(result == kSrvOk ? "写功能码【%s】成功\n" : "写功能码【%s】失败\n", NameOf(code).constData());
  return result;
}

int CDataSrvBase::ReadModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool checkOnline) {
  if (!code) return kSrvOffline;
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  const CStationOfRequests station(this, module);
  const int result = ReadExchange("ReadModuleFunCode Lock\n", "ReadModuleFunCode unLock\n",
                                  [&] { return DoReadModuleFunCode(module, code, timeoutMs); });
  AfterRead(code, result);
  Log()->Debug(result == kSrvOk ? "读模块%d功能码【%s】成功\n" : "读模块%d功能码【%s】失败\n", module,
               NameOf(code).constData());
  if (timeoutMs == kJournalReadMs) {
    const QString name = code->GetFunCodeName();
    if (result == kSrvOk)
      Journal(GetModuleBusID(module), kJournalRead, LanText(55702).arg(name) + code->GetFCodeShowValue(1), kColourOk);
    else Journal(GetModuleBusID(module), kJournalRead, LanText(55703).arg(name), kColourFailed);
  }
  return result;
}

int CDataSrvBase::WriteModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply) {
  if (!code) return kSrvOffline;
  if (checkOnline && !ModuleOnline(module)) {
    code->commErrorText = LanText(55704);
    return kSrvOffline;
  }
  if (!IsReady()) {
    code->commErrorText = LanText(55705);
    return kSrvBusy;
  }
  LogSimulatedWrite(code, module);
  unsigned sent = 0;
  const int result = WriteExchange(
      "WriteModuleFunCode Lock\n", "WriteModuleFunCode unLock\n", code,
      [&] { return DoWriteModuleFunCode(module, code, timeoutMs, waitReply); }, waitReply, sent);
  const QString name = code->GetFunCodeName();
  const QString change = code->GetFCodeShowValue(1) + LanText(55706) + code->GetFCodeShowValue(0);
  if (result == kSrvOk) Journal(GetModuleBusID(module), kJournalWrite, LanText(55707).arg(name) + change, kColourOk);
  else Journal(GetModuleBusID(module), kJournalWrite, LanText(55708).arg(name) + change, kColourFailed);
  AfterWrite(code, result, sent);
  Log()->Debug(result == kSrvOk ? "写模块%d功能码【%s】成功\n" : "写模块%d功能码【%s】失败\n", module,
               NameOf(code).constData());
  return result;
}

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
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (codes[i]->regAddr != codes[i - 1]->regAddr + static_cast<unsigned>(RegistersOf(codes[i - 1]))) return false;
  }
  return true;
}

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
  if (std::find(codes.begin(), codes.end(), nullptr) != codes.end()) return kSrvOffline;
  if (checkOnline && !GetConnectState()) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  if (codes.size() == 1) return ReadFunCode(codes[0], kFallbackReadMs, true);
  bool failed = false;
  for (std::vector<CFunCode*>& run : CutIntoRuns(codes)) {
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
    Journal(busId, kJournalState, LanText(55709).arg(run.front()->GetFunCodeName()), kColourOk);
    result = LockedExchange("ReadContinuFunCode Lock\n", "ReadContinuFunCode unLock\n",
                            [&] { return DoReadModuleContinuFunCode(module, run, timeoutMs); });
    if (result == kSrvOk) return kSrvOk;
    Log()->Debug("模块:%d,读连续功能码失败,转为单个读,起始功能为%s:\n", module, first.constData());
    Journal(busId, kJournalState, LanText(55710).arg(run.front()->GetFunCodeName()), kColourFailed);
  }
  // Read the codes one by one; the run counts as read when every code was.
  bool allRead = true;
  for (CFunCode* code : run) {
    const int r =
        module < 0 ? ReadSingleForGroup(code, kFallbackReadMs) : ReadModuleFunCode(module, code, kJournalReadMs, true);
    if (r != kSrvOk) allRead = false;
  }
  return allRead ? kSrvOk : result;
}

int CDataSrvBase::ReadSingleForGroup(CFunCode* code, unsigned timeoutMs) {
  // A code that cannot be read now (offline, or the oscilloscope runs) is skipped.
  if (!GetConnectState() || !IsReady()) return kSrvOffline;
  return ReadFunCode(code, timeoutMs, false);
}

int CDataSrvBase::ReadModuleMutiSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs,
                                            bool checkOnline) {
  Log()->Debug("ReadModuleMutiSafeFunCode读多个功能码,个数:%d\n", static_cast<int>(codes.size()));
  if (codes.empty()) return kSrvOk;
  if (static_cast<int>(codes.size()) > kMaxSafeGroupCodes) return kSrvTooManyCodes;
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (!IsReady()) return kSrvBusy;
  const int result = ReadModuleSpecSafeFunCode(module, std::move(codes), results, timeoutMs);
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
  for (const CFunCode* code : codes) {
    if (code) LogSimulatedWrite(code, module);
  }
  return LockedExchange(
      "WriteModuleFunCode Lock\n", "WriteModuleFunCode unLock\n",
      [&] { return WriteModuleSpecSafeFunCode(module, codes, results, timeoutMs); }, true, false);
}
