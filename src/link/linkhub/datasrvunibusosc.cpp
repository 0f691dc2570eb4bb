// CDataSrvUnibus: the module oscilloscopes: configuration writes, start and
// stop broadcasts, the receive thread that moves checked data frames from the
// link into the service's buffer, and the parse thread that hands them to the
// observers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "linkhub/datasrvunibus.h"
#include "linkhub/prtcunibus.h"
#include "linkhub/prtcunibusbrocast.h"
#include "log/log.h"
#include "portlayer/jadriobase.h"

namespace {

CLog* Log() { return CLog::Instance(); }
void Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Broadcast commands of the module oscilloscopes (the frame's two data bytes).
constexpr BYTE kOscCommand = 0x01;
constexpr BYTE kOscStart = 0x01;
constexpr BYTE kOscStop = 0x02;
constexpr BYTE kOscClear = 0x03;

// Configuration registers of a module oscilloscope.
constexpr WORD kRegBaud = 1;
constexpr WORD kRegSampleInterval = 2;
constexpr WORD kRegChannels = 3;  // six registers
constexpr WORD kRegRunMode = 9;
constexpr WORD kRegTokenInterval = 10;
constexpr WORD kRegDestination = 11;  // + 2i
constexpr WORD kRegBufferTime = 12;   // + 2i
constexpr std::int16_t kDestinationEnd = -1;

constexpr int kFrameHeader = 4;  // station, tag, frame number
constexpr int kCrcLen = 2;

// Whether the modules' frames share the link's receive ring with replies
// while requests go on: the keep-monitor flag on a link without a ring of
// its own for the oscilloscope (USB and CAN links have one).
bool SharesReplyRing(bool keepMonitor, const CJadrIOBase* link) {
  return keepMonitor && link && link->GetIOObjType() != IOOBJ_USB && link->GetIOObjType() != IOOBJ_CAN;
}

// Whether a data frame's check sum holds.
bool HasValidFrameCrc(const BYTE* frame) {
  _AppBuf check;
  std::memcpy(check.data, frame, kUnibusOscFrameBytes);
  check.length = kUnibusOscFrameBytes;
  return CPrtcBase::HasValidCrc(check);
}

_RegCmd BroadcastCmd(BYTE command) {
  _RegCmd c;
  c.data[0] = kOscCommand;
  c.data[1] = command;
  c.dataLength = 2;
  return c;
}

}  // namespace

// ---- configuration writes ------------------------------------------------------------

int CDataSrvUnibus::SendConfigCmd(bool broadcast, const _RegCmd& cmd, bool awaitReply, bool settle) {
  if (IsSimulation()) {
    if (broadcast) Log()->Debug("模拟模式:示波器广播帧(数据%02X %02X)未发送到设备\n", cmd.data[0], cmd.data[1]);
    else Log()->Debug("模拟模式:示波器配置帧(站号%d,寄存器%04X)未发送到设备\n", cmd.station, cmd.address);
    return 0;
  }
  if (settle) Pause(m_Timings.busConfigSettleMs);
  CJadrIOBase* link = Link();
  _AppBuf frame;
  const int expected = broadcast ? m_pBroCast->BuildWriteCmmd(cmd, frame) : m_pUniBus->BuildWriteCmmd(cmd, frame);
  if (!link || expected < 0) {
    Log()->Error("示波器读写配置帧错误,发送帧错误\n");
    return -1;
  }
  // The CAN heartbeat of the monitor writes through here: its wait for the
  // link ends when the monitor is paused.
  CLinkLock lock(link->GetLinkMutex());
  if (!lock.Owns()) return -1;
  ClearLineBeforeRequest(*link, awaitReply);
  if (link->WriteBuf(frame.data, frame.length) < frame.length) {
    Log()->Error("示波器读写配置帧错误,发送帧错误\n");
    return -1;
  }
  if (!awaitReply) return 0;
  _AppBuf reply;
  reply.length = link->ReadBuf(reply.data, expected, m_Timings.busConfigReplyMs);
  if (m_pUniBus->ParseErrorEcho(reply) == -1) {
    Log()->Error("示波器读写配置帧错误,返回错误帧\n");
    return -1;
  }
  if (reply.length == -1) {
    Log()->Error("示波器读写配置帧错误,返回帧超时\n");
    return -1;
  }
  if (reply.length != expected) {
    Log()->Error("示波器读写配置帧错误,返回帧长不符\n");
    return -1;
  }
  return 0;
}

int CDataSrvUnibus::WriteConfigRegister(int station, WORD reg, WORD value) {
  _RegCmd cmd;
  cmd.station = static_cast<BYTE>(station);
  cmd.address = reg;
  cmd.count = 1;
  cmd.data[0] = HIBYTE(value);
  cmd.data[1] = LOBYTE(value);
  cmd.dataLength = 2;
  return SendConfigCmd(false, cmd, true);
}

int CDataSrvUnibus::SetOscConfig(OSC_CONFIG* config) {
  if (!config) return -1;
  if (!(config->dwWriteFlags & OSC_CONFIG::WRITE_BAUD)) return 0;
  _RegCmd cmd;
  cmd.data[0] = HIBYTE(config->wBaud);
  cmd.data[1] = LOBYTE(config->wBaud);
  cmd.dataLength = 2;
  if (SendConfigCmd(true, cmd, false) != 0) return -1;
  {
    std::lock_guard<std::mutex> lock(m_OscConfigMutex);
    m_DevOscConfig.wBaud = config->wBaud;
  }
  Log()->Debug("广播波特率成功\n");
  return 0;
}

void CDataSrvUnibus::RecordModuleConfig(int module, const OSC_CONFIG& config, DWORD flag) {
  std::lock_guard<std::mutex> lock(m_OscConfigMutex);
  OSC_CONFIG& stored = m_ModuleOscConfig[module];
  switch (flag) {
    case OSC_CONFIG::WRITE_BAUD: stored.wBaud = config.wBaud; break;
    case OSC_CONFIG::WRITE_SAMPLE_INTERVAL: stored.wSampleInterval = config.wSampleInterval; break;
    case OSC_CONFIG::WRITE_CHANNELS:
      std::memcpy(stored.wChannelAddr, config.wChannelAddr, sizeof stored.wChannelAddr);
      break;
    case OSC_CONFIG::WRITE_RUN_MODE: stored.wRunMode = config.wRunMode; break;
    case OSC_CONFIG::WRITE_TOKEN_INTERVAL: stored.wTokenMinInterval = config.wTokenMinInterval; break;
    default: break;
  }
}

int CDataSrvUnibus::SetModuleOscConfig(int module, OSC_CONFIG* c) {
  const int busId = GetModuleBusAddr(module);
  if (!c || busId < 0) return -1;
  // With the keep-monitor flag the token, destination and buffer-time
  // registers are the panel's.
  const int tableStation = m_bKeepMonitor ? kUnibusPanelStation : busId;
  const DWORD flags = c->dwWriteFlags;
  struct OneRegister {
    DWORD flag;
    WORD reg;
    WORD value;
    int station;
    const char* logLine;
  };
  const OneRegister singles[] = {
      {OSC_CONFIG::WRITE_BAUD, kRegBaud, c->wBaud, busId, "模块%d:写波特率成功\n"},
      {OSC_CONFIG::WRITE_SAMPLE_INTERVAL, kRegSampleInterval, c->wSampleInterval, busId, "模块%d:写采样间隔成功\n"},
  };
  for (const OneRegister& r : singles) {
    if (!(flags & r.flag)) continue;
    if (WriteConfigRegister(r.station, r.reg, r.value) != 0) return -1;
    RecordModuleConfig(module, *c, r.flag);
    Log()->Debug(r.logLine, module);
  }
  if (flags & OSC_CONFIG::WRITE_CHANNELS) {
    _RegCmd cmd;
    cmd.station = static_cast<BYTE>(busId);
    cmd.address = kRegChannels;
    cmd.count = kOscConfigChannels;
    for (int i = 0; i < kOscConfigChannels; ++i) {
      cmd.data[2 * i] = HIBYTE(c->wChannelAddr[i]);
      cmd.data[2 * i + 1] = LOBYTE(c->wChannelAddr[i]);
    }
    cmd.dataLength = 2 * kOscConfigChannels;
    if (SendConfigCmd(false, cmd, true) != 0) return -1;
    RecordModuleConfig(module, *c, OSC_CONFIG::WRITE_CHANNELS);
    Log()->Debug("模块%d:写通道配置成功\n", module);
  }
  const OneRegister more[] = {
      {OSC_CONFIG::WRITE_RUN_MODE, kRegRunMode, c->wRunMode, busId, "模块%d:写运行模式成功\n"},
      {OSC_CONFIG::WRITE_TOKEN_INTERVAL, kRegTokenInterval, c->wTokenMinInterval, tableStation,
       "模块%d:写令牌最小时间间隔成功\n"},
  };
  for (const OneRegister& r : more) {
    if (!(flags & r.flag)) continue;
    if (WriteConfigRegister(r.station, r.reg, r.value) != 0) return -1;
    RecordModuleConfig(module, *c, r.flag);
    Log()->Debug(r.logLine, module);
  }
  // Destinations up to and including the end mark; as many buffer times as
  // destinations before it.
  int destinations = 0;
  while (destinations < kOscConfigTableSize && c->nDestModule[destinations] != kDestinationEnd) ++destinations;
  if (flags & OSC_CONFIG::WRITE_DESTINATIONS) {
    for (int i = 0; i < kOscConfigTableSize; ++i) {
      const bool end = c->nDestModule[i] == kDestinationEnd;
      const int value = end ? 0 : GetModuleBusAddr(c->nDestModule[i]);
      if (WriteConfigRegister(tableStation, static_cast<WORD>(kRegDestination + 2 * i), static_cast<WORD>(value)) !=
          0) {
        return -1;
      }
      {
        std::lock_guard<std::mutex> lock(m_OscConfigMutex);
        m_ModuleOscConfig[module].nDestModule[i] = c->nDestModule[i];
      }
      Log()->Debug("模块%d:写目的地址数组%d:%d 成功\n", module, i, value);
      if (end) break;
    }
  }
  if (flags & OSC_CONFIG::WRITE_BUFFER_TIMES) {
    for (int i = 0; i < destinations; ++i) {
      if (WriteConfigRegister(tableStation, static_cast<WORD>(kRegBufferTime + 2 * i), c->wBufferTime[i]) != 0) {
        return -1;
      }
      {
        std::lock_guard<std::mutex> lock(m_OscConfigMutex);
        m_ModuleOscConfig[module].wBufferTime[i] = c->wBufferTime[i];
      }
      Log()->Debug("模块%d:写缓存时间%d:%d 成功\n", module, i + 1, c->wBufferTime[i]);
    }
  }
  return 0;
}

bool CDataSrvUnibus::GetModuleOscConfig(int module, OSC_CONFIG& out) const {
  std::lock_guard<std::mutex> lock(m_OscConfigMutex);
  const auto it = m_ModuleOscConfig.find(module);
  if (it == m_ModuleOscConfig.end()) return false;
  out = it->second;
  return true;
}

OSC_CONFIG CDataSrvUnibus::GetOscConfig() const {
  std::lock_guard<std::mutex> lock(m_OscConfigMutex);
  return m_DevOscConfig;
}

// ---- start and stop ------------------------------------------------------------------

int CDataSrvUnibus::StartOscSpec() {
  // Threads of an earlier run that has ended are joined before the start
  // takes the link lock (an ending parse thread may still want it).
  StopOscThreads();
  return CDataSrvBase::StartOscSpec();
}

int CDataSrvUnibus::DoStartOsc() {
  if (SendOscStartStop(true) != 0) return -1;
  SetOscRunning(true);
  if (SharesReplyRing(m_bKeepMonitor, Link())) ShareLineWithStream(true);
  Pause(kStartSettleMs);
  if (!StartOscThreads()) {
    SetOscRunning(false);
    StopOscThreads();
    return -1;
  }
  return 0;
}

int CDataSrvUnibus::DoStopOsc(bool stopThreads) {
  if (stopThreads) StopOscThreads();
  return SendOscStartStop(false) == -1 ? -1 : 0;
}

int CDataSrvUnibus::SendOscStartStop(bool start) {
  if (start) {
    if (SendConfigCmd(true, BroadcastCmd(kOscClear), false) != 0) {
      Log()->Debug("统一总线发送清缓存帧失败\n");
      return -1;
    }
    Log()->Debug("统一总线发送清缓存帧\n");
    if (SendConfigCmd(true, BroadcastCmd(kOscStart), false) != 0) return -1;
    Log()->Debug("统一总线发送示波器启动帧\n");
    return 0;
  }
  // A module counts as stopped only when the line stayed silent over several
  // looks in a row that span more than the slowest module's frame period: a
  // look that falls between two frames, or into a moment in which nothing
  // moved the module's bytes, proves nothing. Each broadcast empties the
  // receive ring; a look sees what came in since, and the look before the
  // next broadcast what came in while it settled.
  using Clock = std::chrono::steady_clock;
  const auto frame = std::chrono::milliseconds(SlowestFramePeriodMs());
  int quietLooks = 0;
  std::optional<Clock::time_point> quietFrom;
  for (int n = 1; n <= static_cast<int>(m_Timings.busStopBroadcasts); ++n) {
    if (n > 1) {
      Pause(m_Timings.busConfigSettleMs);
      if (LineHoldsStream(Link())) {
        quietLooks = 0;
        quietFrom.reset();
      }
    }
    if (SendConfigCmd(true, BroadcastCmd(kOscStop), false, n == 1) != 0) {
      Log()->Debug("统一总线发送示波器停止帧 第%d次 失败\n", n);
      return -1;
    }
    if (!quietFrom) quietFrom = Clock::now();
    Log()->Debug("统一总线发送示波器停止帧 第%d次\n", n);
    CJadrIOBase* link = Link();
    Pause(m_Timings.busStopPollMs);
    if (LineHoldsStream(link)) {
      quietLooks = 0;
      quietFrom.reset();
      continue;
    }
    if (++quietLooks >= kStopQuietLooks && Clock::now() - *quietFrom > frame) {
      Log()->Debug("示波器无回应数据,已停止\n");
      return 0;
    }
  }
  return 0;
}

bool CDataSrvUnibus::LineHoldsStream(CJadrIOBase* link) const {
  const int linkBytes = link ? link->GetBufLenth() : 0;
  const int ownBytes = m_OscDataBuf.DataCount();
  Log()->Debug("m_pLinker->GetBufLenth() Len=%d,m_OscDataBuf.DataCount() Len=%d\n", linkBytes, ownBytes);
  return linkBytes != 0 || ownBytes != 0;
}

unsigned CDataSrvUnibus::SlowestFramePeriodMs() const {
  // A module fills a frame with its samples (kUnibusOscSamples words shared
  // by its channels, one set every sample interval) before it sends it.
  unsigned slowest = 0;
  std::lock_guard<std::mutex> lock(m_OscConfigMutex);
  for (const auto& [module, config] : m_ModuleOscConfig) {
    const auto channels = static_cast<unsigned>(
        std::count_if(std::begin(config.wChannelAddr), std::end(config.wChannelAddr), [](WORD a) { return a != 0; }));
    if (channels == 0) continue;
    slowest = std::max(slowest, static_cast<unsigned>(kUnibusOscSamples) / channels * config.wSampleInterval);
  }
  return slowest;
}

bool CDataSrvUnibus::StartOscThreads() {
  const bool receive = m_RecvThread.Start([this] { ParseOscData(); });
  Log()->Debug("启动示波器接收数据线程\n");
  const bool parse = m_ParseThread.Start([this] { ParseThreadMain(); });
  Log()->Debug("启动示波器解析数据线程\n");
  return receive && parse;
}

void CDataSrvUnibus::StopOscThreads() {
  if (m_RecvThread.IsRunning() || m_ParseThread.IsRunning()) Log()->Debug("WaitForMultipleObjects 停止示波器服务\n");
  ShareLineWithStream(false);
  WakeOscWaiters();
  m_RecvThread.Join(kOscThreadJoinMs);
  m_ParseThread.Join(kOscThreadJoinMs);
  m_OscDataBuf.Reset();
}

void CDataSrvUnibus::WakeOscWaiters() { m_OscDataBuf.NotifyWaiters(); }

// ---- the receive thread ------------------------------------------------------------------

bool CDataSrvUnibus::WaitLinkBytes(CJadrIOBase& link, int count) {
  while (GetOscRunnigState()) {
    if (link.GetOscBufLenth() >= count) return true;
    if (!OscSleep(kOscPollMs)) return false;
  }
  return false;
}

bool CDataSrvUnibus::TakeLinkFrame(CJadrIOBase& link, int count, BYTE* out) {
  return link.ReadOscBuf(out, count, 0) == count;
}

bool CDataSrvUnibus::DropLinkByte(CJadrIOBase& link) {
  BYTE b;
  return TakeLinkFrame(link, 1, &b);
}

CDataSrvUnibus::NextFrame CDataSrvUnibus::LookAtNextFrame(CJadrIOBase& link) {
  BYTE head[2] = {};
  link.PeekOscBuf(head, 2);
  if (head[1] == kUnibusOscDataTag) return NextFrame::Data;
  if (head[1] == kUnibusOscNotReadyTag) {
    BYTE notReady[kUnibusOscNotReadyBytes];
    if (!TakeLinkFrame(link, kUnibusOscNotReadyBytes, notReady)) return NextFrame::Ended;
    Log()->Debug("采样数据未准备好\n");
    return NextFrame::Skipped;
  }
  return DropLinkByte(link) ? NextFrame::Skipped : NextFrame::Ended;  // no frame starts here
}

void CDataSrvUnibus::PutFrame(const BYTE* frame) { StoreWholeFrame(m_OscDataBuf, frame, kUnibusOscFrameBytes); }

int CDataSrvUnibus::SharedStreamFrameAt(const BYTE* bytes, int n) const {
  if (n <= 0 || !GetOscRunnigState() || GetModuleIdByBusAddr(bytes[0]) < 0) return 0;
  if (n == 1) return -1;
  if (bytes[1] != kUnibusOscDataTag) return 0;
  if (n < kUnibusOscFrameBytes) return -1;
  return HasValidFrameCrc(bytes) ? kUnibusOscFrameBytes : 0;
}

void CDataSrvUnibus::TakeSharedStreamFrame(const BYTE* frame, int length) {
  if (length == kUnibusOscFrameBytes && GetOscRunnigState()) PutFrame(frame);
}

void CDataSrvUnibus::ParseOscData() {
  BYTE frame[kUnibusOscFrameBytes];
  if (IsSimulation()) {
    while (GetOscRunnigState()) {
      // A made-up frame of one of nine stations.
      const int count = m_nSimFrameCount++;
      frame[0] = static_cast<BYTE>(count % 9 + 1);
      frame[1] = kUnibusOscDataTag;
      for (int i = 2; i < kUnibusOscFrameBytes; ++i) frame[i] = static_cast<BYTE>(count + i + 1);
      PutFrame(frame);
      if (!OscSleep(kOscPollMs)) return;
    }
    return;
  }
  CJadrIOBase* const link = Link();  // pooled links live as long as the process
  if (!link) return;
  // Requests go on meanwhile on a shared ring: it is looked at between their
  // exchanges only (an exchange hands on the frames it meets), so that no
  // reply is taken for a frame's bytes.
  CJadrMutex* const turns = SharesReplyRing(m_bKeepMonitor, link) ? link->GetLinkMutex() : nullptr;
  BYTE head[2] = {};
  while (GetOscRunnigState()) {
    if (!m_bKeepMonitor) {
      // Each data frame is announced by a 6-byte frame; a 5-byte 0xE7 frame
      // says the data are not ready yet.
      if (!WaitLinkBytes(*link, kUnibusOscAnnounceBytes)) return;
      const NextFrame next = LookAtNextFrame(*link);
      if (next == NextFrame::Ended) return;
      if (next == NextFrame::Skipped) continue;
      if (!TakeLinkFrame(*link, kUnibusOscAnnounceBytes, frame)) return;
    }
    for (;;) {
      if (!WaitLinkBytes(*link, kUnibusOscFrameBytes)) return;
      std::unique_lock<CJadrMutex> turn;
      if (turns) {
        turn = std::unique_lock<CJadrMutex>(*turns, std::try_to_lock);
        if (!turn.owns_lock()) {
          if (!OscSleep(kOscPollMs)) return;
          continue;
        }
        if (link->GetOscBufLenth() < kUnibusOscFrameBytes) continue;  // an exchange took them
      }
      link->PeekOscBuf(head, 2);
      if (head[1] != kUnibusOscDataTag) {
        if (!DropLinkByte(*link)) return;
        continue;
      }
      if (!TakeLinkFrame(*link, kUnibusOscFrameBytes, frame)) return;
      if (!HasValidFrameCrc(frame)) {
        Log()->Debug("示波器数据帧校验错误,标识0x67->0x00\n");
        frame[1] = kUnibusOscBadFrameTag;
      }
      PutFrame(frame);
      break;
    }
  }
}

// ---- the parse thread ------------------------------------------------------------------

unsigned CDataSrvUnibus::ParseIdleLimitMs() const {
  // At a slow sample interval with few channels a module takes longer than
  // the idle limit to fill a frame, and such a sampling is alive while its
  // frames come at their pace.
  return std::max(m_Timings.busParseIdleLimitMs, 2 * SlowestFramePeriodMs());
}

void CDataSrvUnibus::ParseThreadMain() {
  BYTE frame[kUnibusOscFrameBytes];
  const unsigned idleLimitMs = ParseIdleLimitMs();
  while (GetOscRunnigState()) {
    const auto deadline = CRingBuffer::Clock::now() + std::chrono::milliseconds(idleLimitMs);
    if (!m_OscDataBuf.WaitForCount(kUnibusOscFrameBytes, deadline, OscStopFlag())) {
      if (!GetOscRunnigState()) break;
      // No frame for too long: the sampling has died. The observers learn it
      // from the abort flag.
      SetOscRunning(false);
      m_OscData.bAbort = true;
      Log()->Debug("m_OscDataBuf.DataCount:%d < 126 超时\n", m_OscDataBuf.DataCount());
      NotifyOscData(&m_OscData);
      ClearOscData(&m_OscData);
      return;
    }
    m_OscData.bAbort = false;
    m_OscDataBuf.Read(kUnibusOscFrameBytes, frame);
    if (!FillRecord(frame)) continue;
    NotifyOscData(&m_OscData);
    ClearOscData(&m_OscData);
  }
}

bool CDataSrvUnibus::FillRecord(const BYTE* frame) {
  const int module = GetModuleIdByBusAddr(frame[0]);
  const int frameNumber = (frame[2] << 8) | frame[3];
  m_OscData.nModuleID = module;
  m_OscData.wComplete = static_cast<WORD>(frameNumber);
  Log()->Dump(frame, kUnibusOscFrameBytes, "模块%d应用缓冲剩余数据:%d字节;解析至第%d帧 :", module,
              m_OscDataBuf.DataCount(), frameNumber);
  OSC_CONFIG config;
  if (!GetModuleOscConfig(module, config)) {
    Log()->Debug("找不到相应模块参数配置\n");
    return false;
  }
  std::vector<BYTE> channels;
  for (int i = 0; i < kOscConfigChannels; ++i) {
    if (config.wChannelAddr[i] != 0) channels.push_back(static_cast<BYTE>(i + 1));
  }
  // A module with no channel sends nothing useful: the frame is passed over
  // and sampling goes on.
  if (channels.empty()) {
    Log()->Debug("模块%d未配置示波器通道,丢弃数据帧\n", module);
    return false;
  }
  m_OscData.nKind = OSC_KIND_STREAM;
  const int per = kUnibusOscSamples / static_cast<int>(channels.size());
  for (BYTE ch : channels) m_OscData.channels[ch].reserve(static_cast<std::size_t>(per));
  const BYTE* samples = frame + kFrameHeader;
  int at = 0;
  for (int s = 0; s < per; ++s) {
    for (BYTE ch : channels) {
      m_OscData.channels[ch].push_back(samples[at] | (samples[at + 1] << 8));
      at += 2;
    }
  }
  m_OscData.bFrameError = frame[1] != kUnibusOscDataTag;
  static_assert(kFrameHeader + kUnibusOscSampleBytes + kCrcLen == kUnibusOscFrameBytes);
  return true;
}
