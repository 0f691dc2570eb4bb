// CDataSrvUnibus: construction, module reads and writes, heartbeats,
// nameplates, data blocks and the panel clock. The multi-command group
// requests are in datasrvunibusgroup.cpp, the oscilloscope in
// datasrvunibusosc.cpp.
#include "linkhub/datasrvunibus.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>
#include <cstring>
#include <thread>

#include "journal/userdebuglog.h"
#include "linkhub/prtcmodbusrtu.h"
#include "linkhub/prtcunibus.h"
#include "linkhub/prtcunibusbrocast.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"
#include "textbank/lanservices.h"

namespace {

CLog* Log() { return CLog::Instance(); }

// Blocks the calling thread for the whole time; a stop of the service does not cut it short.
void Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The nameplate that simulation answers for modules up to kUnibusSimNameplateModules.
constexpr BYTE kSimNameplateHead[] = {0x00, 0x01, 0x00, 0x0B, 0x01, 0x12, 0x00, 0x05,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x19, 0x00, 0x02};
constexpr int kSimNameplateBytes = 64;
// The data block that simulation answers: frames up to this number carry
// bytes 1 to 120 (and take this long).
constexpr int kSimDataFrames = 19;
constexpr int kSimDataBytes = 120;
constexpr unsigned kSimDataBlockMs = 100;

// Reply layouts of the bus.
constexpr int kWriteReplyLen = 8;
// A refused request: the station and the function with its high bit set.
constexpr int kRefusalHeadLen = 2;
constexpr BYTE kRefusalFlag = 0x80;
// A reply of 9 bytes therefore carries 4 value bytes, which is two registers.
constexpr int kReadReplyOverhead = 5;  // station, function, byte count, CRC
constexpr int kReplyFirstValue = 3;
constexpr BYTE kDataBlockError = 0xEB;
constexpr int kDataBlockHead = 5;  // station, 0x6B, frame number, length
constexpr int kCrcLen = 2;
// The two error codes that ReadModuleData tells apart. It returns them negated, as -10 and -11, so
// that a caller can't take them for a byte count.
constexpr int kDataBlockErrorNoData = 10;
constexpr int kDataBlockErrorBusy = 11;
// Already negative, unlike the two codes above: this result and the next go back to the caller as
// they stand.
constexpr int kDataBlockOtherError = -5;
constexpr int kDataBlockBadCheck = -6;

// UTF-8 for the log's %s, empty for a null code. The bytes belong to the returned temporary, so
// constData() holds only until the end of the full expression, which is long enough for a log
// call.
QByteArray NameOf(const CFunCode* code) { return code ? code->GetFunCodeName().toUtf8() : QByteArray(); }

// The value of `bytes` (2 or 4) high byte first.
unsigned ValueHighFirst(const BYTE* bytes, int count) {
  // Each step moves the earlier bytes up by 8 bits: 0x12, 0x34 gives 0x12 and then 0x1234. Four
  // bytes fill the 32 bits; a fifth would push the first one out.
  unsigned v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | bytes[i];
  return v;
}

// A code's register count and `v` (its amend value) in wire order into cmd.
void PutAmendValue(const CFunCode& code, unsigned v, _RegCmd& cmd) {
  // For a width of 32, v = 0x12345678 gives count 2 and the bytes 12 34 56 78. Otherwise the low
  // 16 bits go out as one register, 56 78, and the upper half is dropped.
  if (code.width == 32) {
    cmd.count = 2;
    cmd.data[0] = static_cast<BYTE>(v >> 24);
    cmd.data[1] = static_cast<BYTE>(v >> 16);
    cmd.data[2] = static_cast<BYTE>(v >> 8);
    cmd.data[3] = static_cast<BYTE>(v);
    cmd.dataLength = 4;
  } else {
    cmd.count = 1;
    cmd.data[0] = static_cast<BYTE>(v >> 8);
    cmd.data[1] = static_cast<BYTE>(v);
    cmd.dataLength = 2;
  }
}

// Any width other than 32 counts as one register. PutAmendValue splits codes by the same test, so
// the two must change together, or reads and writes would disagree on a code's size.
int RegistersOf(const CFunCode& code) { return code.width == 32 ? 2 : 1; }

}  // namespace

CDataSrvUnibus::CDataSrvUnibus(int deviceId, const _Comm_Address_& address, std::vector<_ModuleInf> modules,
                               bool keepMonitor, const DataSrvTimings& timings)
    : CDataSrvBase(deviceId, keepMonitor, address, timings) {
  m_ModuleList = std::move(modules);
  Construct();
}

CDataSrvUnibus::CDataSrvUnibus(int deviceId, bool keepMonitor, const _Comm_Address_& address,
                               const DataSrvTimings& timings)
    : CDataSrvBase(deviceId, keepMonitor, address, timings) {
  Construct();
}

// Shared by both constructors. The request methods use these protocol objects without a null test,
// so they must exist before the first request: m_pPrtc frames register and nameplate requests,
// m_pUniBus data blocks and the clock.
void CDataSrvUnibus::Construct() {
  m_pPrtc = std::make_unique<CPrtcModBusRTU>();
  m_pUniBus = std::make_unique<CPrtcUniBus>();
  m_pBroCast = std::make_unique<CPrtcUniBusBroCast>();
}

// The threads are stopped before the configurations they read are cleared. StopService is named
// with its class because a destructor can't reach a derived override. The derived services call it
// in their own destructors too, so it has to bear a second run.
CDataSrvUnibus::~CDataSrvUnibus() {
  CDataSrvUnibus::StopService();
  std::lock_guard<std::mutex> lock(m_OscConfigMutex);
  m_ModuleOscConfig.clear();
}

void CDataSrvUnibus::StopService() {
  // Sampling ends (and the monitor with it) before the threads that read the
  // service's buffer and configurations are joined.
  ShutdownService();
  StopOscThreads();
}

// ---- modules ----------------------------------------------------------------------

int CDataSrvUnibus::ModuleIndex(int module) const {
  // A linear search in which the first match wins. The index it gives is good only while the list
  // keeps its order and size.
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) {
    if (m_ModuleList[i].nModuleID == module) return static_cast<int>(i);
  }
  return -1;
}

// The -1 for an unknown module is what the request methods test with busId < 0, so that nothing is
// sent for a module that isn't listed.
int CDataSrvUnibus::GetModuleBusAddr(int module) {
  const int i = ModuleIndex(module);
  return i < 0 ? -1 : m_ModuleList[static_cast<std::size_t>(i)].nBusID;
}

int CDataSrvUnibus::GetModuleIdByBusAddr(int busId) const {
  for (const _ModuleInf& m : m_ModuleList) {
    if (m.nBusID == busId) return m.nModuleID;
  }
  return -1;
}

// ---- module reads and writes (inside the base's locked request) ------------------------

int CDataSrvUnibus::DoReadModuleFunCode(int module, CFunCode* code, unsigned timeoutMs) {
  // Simulation reports success and leaves the code's value as it was. On a real link, only a good
  // read is followed by the pause, which keeps the next request from following the reply at once.
  if (IsSimulation()) return kSrvOk;
  const int r = ReadModuleAnswer(module, code, timeoutMs);
  if (r == kSrvOk) Pause(kAfterReplyMs);
  return r;
}

// The code's value changes only when the read succeeds; after any failure it still holds the
// earlier one. A 32-bit code takes 4 bytes of the echo, any other takes 2.
int CDataSrvUnibus::ReadModuleAnswer(int module, CFunCode* code, unsigned timeoutMs) {
  if (!code) return kSrvOffline;
  const int registers = RegistersOf(*code);
  _EchoData echo;
  const int r = ReadModuleRegisters(module, static_cast<WORD>(code->regAddr), registers, timeoutMs,
                                    "读功能码地址%04X,发送采集帧错误\n", echo);
  if (r == kSrvOk) code->SetCurValue(ValueHighFirst(echo.data, 2 * registers));
  return r;
}

// Finds the link and the bus address first, so a missing link or an unknown module gives
// kSrvOffline before anything is sent.
int CDataSrvUnibus::ReadModuleRegisters(int module, WORD address, int registers, unsigned timeoutMs,
                                        const char* sendErrorLine, _EchoData& echo) {
  CJadrIOBase* link = Link();
  const int busId = GetModuleBusAddr(module);
  if (!link || busId < 0) return kSrvOffline;
  return ReadRegisterRun(link, busId, address, registers, timeoutMs, sendErrorLine, echo);
}

// Reads several codes with one request that starts at the first code's address. The codes must
// therefore be in address order without gaps, as the replies are told apart by position alone.
// Widths 16, 32, 16 ask for 4 registers, and the values start at bytes 0, 2 and 6.
int CDataSrvUnibus::DoReadModuleContinuFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs) {
  if (IsSimulation()) return kSrvOk;
  if (codes.empty()) return kSrvOffline;
  int registers = 0;
  for (const CFunCode* c : codes) {
    // The whole list is checked before the request, so a null entry fails the call with no code
    // updated.
    if (!c) return kSrvOffline;
    registers += RegistersOf(*c);
  }
  _EchoData echo;
  const int r = ReadModuleRegisters(module, static_cast<WORD>(codes.front()->regAddr), registers, timeoutMs,
                                    "读连续功能码地址%04X,发送采集帧错误\n", echo);
  if (r != kSrvOk) return r;
  const int busId = GetModuleBusAddr(module);
  int at = 0;
  for (CFunCode* c : codes) {
    const int bytes = 2 * RegistersOf(*c);
    c->SetCurValue(ValueHighFirst(echo.data + at, bytes));
    at += bytes;
    c->AmendFollowsRead();
    c->SetReadOk(true);
    Log()->Debug("模块:%d,连续读功能码【%s】成功\n", module, NameOf(c).constData());
    CUserDebugLog::Instance()->AddUserLog(busId, 1, LanText(55702).arg(c->GetFunCodeName()) + c->GetFCodeShowValue(1),
                                          0);
  }
  return kSrvOk;
}

// Sends the code's amend value and, if asked, waits for the module's echo. Without waitReply,
// kSrvOk says only that the frame was sent: a refusal by the module goes unnoticed.
int CDataSrvUnibus::DoWriteModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool waitReply) {
  if (IsSimulation()) return kSrvOk;
  CJadrIOBase* link = Link();
  const int busId = GetModuleBusAddr(module);
  if (!code || !link || busId < 0) return kSrvOffline;
  _RegCmd cmd;
  cmd.station = static_cast<BYTE>(busId);
  cmd.address = static_cast<WORD>(code->regAddr);
  PutAmendValue(*code, ValueToSend(*code), cmd);
  _AppBuf frame;
  if (m_pPrtc->BuildWriteCmmd(cmd, frame) < 0 || SendRequest(*link, frame) < frame.length) {
    Log()->Error("写功能码地址%04X,发送写帧错误\n", cmd.address);
    return kSrvBadReply;
  }
  if (!waitReply) return kSrvOk;
  // A refusal (station, function | 0x80, code, CRC) is shorter than the
  // echo: it is taken as soon as it is in, never after the whole time-out.
  int expected = kWriteReplyLen;
  // One time-out covers both waits. With 300 ms allowed and the first two bytes in after 40,
  // TakeWriteEcho gets the remaining 260; the floor of 0 keeps a late wait from wrapping round to
  // a huge unsigned value.
  unsigned left = timeoutMs;
  QElapsedTimer waited;
  waited.start();
  if (link->WaitBufCount(kRefusalHeadLen, timeoutMs)) {
    // The bytes are peeked, not read, so TakeWriteEcho still finds the whole reply in the buffer.
    // Function 0x06, for example, is refused as 0x86.
    BYTE head[kRefusalHeadLen] = {};
    if (link->PeekBuf(head, kRefusalHeadLen) == kRefusalHeadLen && head[0] == frame.data[0] &&
        head[1] == (frame.data[1] | kRefusalFlag))
      expected = m_pPrtc->GetErrorEchoLen();
  }
  // What is left of the one time-out, whether anything came or not.
  left = static_cast<unsigned>(std::max<qint64>(0, static_cast<qint64>(timeoutMs) - waited.elapsed()));
  const int result = TakeWriteEcho(*link, *m_pPrtc, frame, expected, left, cmd.address);
  if (result != kSrvOk) return result;
  Pause(kAfterReplyMs);
  return kSrvOk;
}

// ---- heartbeats -----------------------------------------------------------------------

bool CDataSrvUnibus::HeartBeat() {
  bool any = false;
  // This is a copy, so marking modules online or offline during the loop doesn't touch the list
  // being walked.
  const std::vector<_ModuleInf> modules = GetModuleList();
  for (const _ModuleInf& m : modules) any = ModuleHeartBeat(m.nModuleID) || any;  // every module, no short cut
  return any;
}

bool CDataSrvUnibus::ModuleHeartBeat(int module) {
  const int index = ModuleIndex(module);
  if (index < 0) return false;
  // A module may bring its own heartbeat code. Without one, a temporary 16-bit code reads the one
  // register at kUnibusHeartbeatRegister.
  CFunCode* own = m_ModuleList[static_cast<std::size_t>(index)].pHeartBeatCode;
  int result;
  if (own) {
    result = ReadModuleFunCode(module, own, m_Timings.busHeartbeatCodeReadMs, false);
  } else {
    CFunCode beat;
    beat.width = 16;
    beat.regAddr = kUnibusHeartbeatRegister;
    result = ReadModuleFunCode(module, &beat, kHeartbeatRegisterReadMs, false);
  }
  // Any result but kSrvNoReply counts as online, so a module that answers with an error is not
  // reported as lost.
  SetModuleOnline(static_cast<std::size_t>(index), result != kSrvNoReply);
  // An answer that is not a value (an error reply, a busy service) means the
  // module's oscilloscope still holds the line: stop it.
  if (result != kSrvNoReply && result != kSrvOk) StopOsc(false);
  return ModuleOnline(module);
}

// ---- nameplate, data blocks, clock ---------------------------------------------------------

int CDataSrvUnibus::ReadElecTag(int module, _AppBuf* out, int count, unsigned timeoutMs, bool checkOnline) {
  if (!out) return kSrvNoReply;
  if (checkOnline && !ModuleOnline(module)) return kSrvOffline;
  if (IsSimulation()) {
    if (module > kUnibusSimNameplateModules) return kSrvNoReply;
    *out = _AppBuf{};
    // The head fills the first 16 bytes and the other 48 stay 0xFF.
    std::memset(out->data, 0xFF, kSimNameplateBytes);
    std::memcpy(out->data, kSimNameplateHead, sizeof kSimNameplateHead);
    out->length = kSimNameplateBytes;
    return kSrvOk;
  }
  CJadrIOBase* link = Link();
  const int busId = GetModuleBusAddr(module);
  // A nameplate read is one Modbus read: at most kMaxRegistersPerRead registers.
  if (!link || busId < 0 || count < 1 || count > kMaxRegistersPerRead) return kSrvNoReply;
  // Held until the reply has been taken and checked, so no other user of this mutex can put a
  // request between this one and its answer.
  std::unique_lock<CJadrMutex> lock(*link->GetLinkMutex());
  // Bytes left from an earlier exchange would otherwise be read as the start of this reply. From
  // here on a failed read leaves out empty, while the earlier returns leave it untouched.
  ClearLineBeforeRequest(*link);
  *out = _AppBuf{};
  _AppBuf frame;
  const int expected = m_pPrtc->BuildElecTagCmmd(frame, busId, count);
  if (expected < 0 || SendRequest(*link, frame) < frame.length) return kSrvNoReply;
  _AppBuf reply;
  const int taken = TakeReply(*link, *m_pPrtc, frame, expected, timeoutMs, reply);
  if (taken == kSrvNoReply) Log()->Error("读模块%d电子标签,返回帧超时\n", module);
  if (taken != kSrvOk) return taken;
  // An error frame is looked for before the length is tested; otherwise a refusal would be logged
  // as a reply of the wrong length.
  if (m_pPrtc->ParseErrorEcho(reply) == -1) {
    Log()->Error("读模块%d电子标签,返回错误帧\n", module);
    DrainLine(*link);
    return kSrvBadReply;
  }
  if (reply.length != expected) {
    Log()->Error("读模块%d电子标签,读取数据长度不符合协议要求\n", module);
    DrainLine(*link);
    return kSrvBadReply;
  }
  // A nameplate that failed its check is not the module's.
  if (!CPrtcBase::HasValidCrc(reply)) {
    Log()->Error("读模块%d电子标签,校验和错误\n", module);
    DrainLine(*link);
    return kSrvBadReply;
  }
  if (!ReplyStandsAlone(*link, *m_pPrtc, frame, reply.data, reply.length)) return kSrvBadReply;
  // For 32 registers a Modbus read reply has 3 + 64 + 2 = 69 bytes: 64 are copied from byte 3 on,
  // and the length becomes 69 - 5 = 64.
  std::memcpy(out->data, reply.data + kReplyFirstValue, static_cast<std::size_t>(2 * count));
  out->length = reply.length - kReadReplyOverhead;
  return kSrvOk;
}

// Returns the number of bytes copied, 0 for an empty block, or a negative result. The block is
// copied only after the CRC and the header have been checked, so on a real link a failure leaves
// buffer untouched. It needs room for 255 bytes, the most that the length byte can name.
int CDataSrvUnibus::ReadModuleData(int module, BYTE* buffer, unsigned short block, unsigned short frameNumber,
                                   unsigned timeoutMs, bool) {
  Log()->Debug("读数据帧:%d\n", frameNumber);
  if (IsSimulation()) {
    if (frameNumber > kSimDataFrames) return 0;
    if (buffer) {
      for (int i = 1; i <= kSimDataBytes; ++i) buffer[i] = static_cast<BYTE>(i);
    }
    Pause(kSimDataBlockMs);
    return kSimDataBytes;
  }
  CJadrIOBase* link = Link();
  const int busId = GetModuleBusAddr(module);
  if (!buffer || !link || busId < 0) return kSrvNoReply;
  _AppBuf frame;
  m_pUniBus->BuildReadDataCmmd(frame, busId, frameNumber, block);
  if (link->WriteBuf(frame.data, frame.length) < frame.length) return kSrvNoReply;
  _AppBuf reply;
  // The first two bytes have a time-out of their own and decide the layout of the rest: an error
  // reply or a data block. timeoutMs then applies to each later read separately.
  if (link->ReadBuf(reply.data, 2, kDataBlockFirstBytesMs) != 2) return kSrvNoReply;
  if (reply.data[1] == kDataBlockError) {
    const int n = link->ReadBuf(reply.data + 2, 3, timeoutMs);
    // If the error code itself doesn't arrive, 0 stands in for it and the result is
    // kDataBlockOtherError.
    const int code = n >= 1 ? reply.data[2] : 0;
    if (code == kDataBlockErrorNoData) return -kDataBlockErrorNoData;
    if (code == kDataBlockErrorBusy) return -kDataBlockErrorBusy;
    return kDataBlockOtherError;
  }
  if (link->ReadBuf(reply.data + 2, 3, timeoutMs) != 3) return kSrvNoReply;
  const int n = reply.data[4];  // one byte: at most kUnibusDataBlockMaxBytes
  if (n == 0) return 0;
  // The length byte sets how much is still to come: for n = 120, 122 bytes with the CRC, and 127
  // for the whole reply.
  if (link->ReadBuf(reply.data + kDataBlockHead, n + kCrcLen, timeoutMs) != n + kCrcLen) return kSrvNoReply;
  reply.length = kDataBlockHead + n + kCrcLen;
  if (!CPrtcBase::HasValidCrc(reply)) {
    Log()->Debug("数据校验错误\n");
    DrainLine(*link);
    return kDataBlockBadCheck;
  }
  // The reply names the module, the function and the frame number it answers.
  if (reply.data[0] != frame.data[0] || reply.data[1] != frame.data[1] || reply.data[2] != frame.data[4] ||
      reply.data[3] != frame.data[5]) {
    Log()->Debug("数据帧应答与请求不符(站号%02X,帧号%d),丢弃\n", reply.data[0], (reply.data[2] << 8) | reply.data[3]);
    DrainLine(*link);
    return kDataBlockBadCheck;
  }
  std::memcpy(buffer, reply.data + kDataBlockHead, static_cast<std::size_t>(n));
  return n;
}

// Each step that can fail has its own negative result, from -1 for no connection to -6 for a reply
// of the wrong length. While sampling runs without the keep-monitor setting, IsReady refuses with
// -3.
int CDataSrvUnibus::SyncTavraTime() {
  CJadrIOBase* link = Link();
  if (!link || !GetConnectState()) return -1;
  if (!link->IsTavraLinker()) return -2;
  if (!IsReady()) return -3;
  std::unique_lock<CJadrMutex> lock(*link->GetLinkMutex());
  ClearLineBeforeRequest(*link);
  _AppBuf frame;
  // The time is taken after the mutex is held and the line cleared, so waiting for the link
  // doesn't make it stale.
  const int expected = m_pUniBus->BuildTimeSyncCmmd(frame, QDateTime::currentDateTime());
  if (link->WriteBuf(frame.data, frame.length) < frame.length) {
    Log()->Error("同步Tavra时间，指令发送失败失败\n");
    return -4;
  }
  _AppBuf reply;
  reply.length = link->ReadBuf(reply.data, expected, kClockReplyMs);
  if (reply.length == -1) {
    Log()->Error("同步Tavra时间,读取返回帧超时\n");
    return -5;
  }
  if (reply.length != expected) {
    Log()->Error("同步Tavra时间,读取数据长度不符合协议要求\n");
    return -6;
  }
  Pause(kAfterReplyMs);
  return 0;
}

// ---- readiness -------------------------------------------------------------------------

bool CDataSrvUnibus::IsReady() { return !GetOscRunnigState() || m_bKeepMonitor; }
