// CDataSrvTQ170Osc: construction, heartbeat, the oscilloscope's commands
// (configuration, baud rate, start and stop). The receive and parse threads
// are in datasrvtq170stream.cpp.
#include "linkhub/datasrvtq170osc.h"

#include <chrono>
#include <thread>

#include "linkhub/prtcpx.h"
#include "linkhub/prtctq170osc.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"

namespace {

CLog* Log() { return CLog::Instance(); }

void Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr int kCommandPayload = 4;  // data bytes of a command frame

}  // namespace

// ---- construction ---------------------------------------------------------------------

CDataSrvTQ170Osc::CDataSrvTQ170Osc(int deviceId, const _Comm_Address_& address, CFunCode* heartbeat,
                                   const DataSrvTimings& timings)
    : CDataSrvServoNew(deviceId, address, 0, heartbeat, timings),
      m_pCmdPrtc(std::make_unique<CPrtcPX>()),
      m_byOscStation(kTq170Station) {
  // m_pPrtc belongs to the base, so it is set in the body and not in the initializer list. It
  // serves the inherited operations, while SendCommand builds and checks its frames with
  // m_pCmdPrtc.
  m_pPrtc = std::make_unique<CPrtcTQ170Osc>();
}

CDataSrvTQ170Osc::~CDataSrvTQ170Osc() { CDataSrvTQ170Osc::StopService(); }

void CDataSrvTQ170Osc::StopService() {
  // The monitor and the oscilloscope threads call this class's operations:
  // they end before anything of it goes.
  ShutdownService();
  StopOscThreads();
  CDataSrvServoNew::StopService();
}

// ---- heartbeat and coming online ---------------------------------------------------------

bool CDataSrvTQ170Osc::HeartBeat() {
  Log()->Debug("TQ170读心跳帧维持连接状态\n");
  CFunCode own;
  CFunCode* code = m_pHeartBeat;
  if (!code) {
    own.number = QStringLiteral("A001");
    own.width = 16;
    own.regAddr = kTq170HeartbeatRegister;
    code = &own;
  }
  return HeartBeatAlive(ReadFunCode(code, m_Timings.tq170HeartbeatReadMs, false));
}

int CDataSrvTQ170Osc::OnOfflineToOnline() {
  Log()->Debug("TQ170从离线到在线切换\n");
  return kSrvOk;
}

// Continuous reads are refused for this device, whatever is asked for.
int CDataSrvTQ170Osc::DoReadContinuFunCode(std::vector<CFunCode*>, unsigned) { return kSrvBadReply; }

// ---- commands ------------------------------------------------------------------------------------

int CDataSrvTQ170Osc::SendCommand(int mode, const BYTE data[4], bool waitReply) {
  _RegCmd cmd;
  cmd.station = kPxCommandStation;
  for (int i = 0; i < kCommandPayload; ++i) cmd.data[i] = data[i];
  cmd.dataLength = kCommandPayload;
  cmd.mode = mode;
  // Returns success without touching the link, so in simulation WriteOscConfig still remembers the
  // values it was given.
  if (IsSimulation()) {
    Log()->Debug("模拟模式:示波器命令帧(模式%d,数据%02X %02X %02X %02X)未发送到设备\n", mode, data[0], data[1], data[2],
                 data[3]);
    return 0;
  }
  _AppBuf frame;
  // The result is the length the echo must have; it is used both to collect the reply and to check
  // it below.
  const int expected = m_pCmdPrtc->BuildWriteCmmd(cmd, frame);
  CJadrIOBase* link = Link();
  if (!link || expected <= 0) {
    Log()->Error("示波器读写配置帧错误,发送帧错误\n");
    return -1;
  }
  _AppBuf reply;
  {
    // Held from the clearing of the line to the checked echo, so that no other user of the link
    // can send in between or take the reply.
    CLinkLock lock(link->GetLinkMutex());
    if (!lock.Owns()) return -1;                   // a stopping worker gave up waiting for the link
    if (waitReply) ClearLineBeforeRequest(*link);  // a late reply of an earlier request
    if (SendRequest(*link, frame) < frame.length) {
      Log()->Error("示波器读写配置帧错误,发送帧错误\n");
      return -1;
    }
    if (!waitReply) {
      // Its echo comes unasked: the next request waits for it.
      OweReply(*link, GetReplyTimings().guardMs, false, &frame);
      return 0;
    }
    const int taken = TakeReply(*link, *m_pCmdPrtc, frame, expected, m_Timings.tq170CommandReplyMs, reply);
    if (taken == kSrvNoReply) {
      Log()->Error("示波器读写配置帧错误,返回帧超时\n");
      return -1;
    }
    if (taken != kSrvOk) {
      Log()->Error("示波器读写配置帧错误,返回帧与命令不符\n");
      return -1;
    }
    // An error echo is looked for before the length is checked, so that it is logged as the
    // device's refusal and not as a wrong length.
    if (m_pCmdPrtc->ParseErrorEcho(reply) == -1) {
      Log()->Error("示波器读写配置帧错误,返回错误帧\n");
      DrainLine(*link);
      return -1;
    }
    if (reply.length != expected || !CPrtcBase::HasValidCrc(reply)) {
      Log()->Error("示波器读写配置帧错误,返回帧长不符\n");
      DrainLine(*link);
      return -1;
    }
    // The echo carries the whole command, so it is this command's. What
    // follows it is not looked at: after a start the data frames follow.
    return 0;
  }
}

// Writes only what the flags select, channels first. Values are remembered only after the device
// has echoed the command, so the stored settings do not run ahead of it. If the second command
// fails, the channels written before stay in force.
int CDataSrvTQ170Osc::WriteOscConfig(int channels, int baudCode, int rateCode, int flags) {
  // While the oscilloscope runs the receive thread reads the link: a reply
  // would go to it.
  if (!IsReady()) return kSrvBusy;
  if (flags & TQ170_OSC_CONFIG::WRITE_CHANNELS) {
    // Each byte of channels is the setting of one channel, lowest byte first: 0x00000102 sends 02
    // 01 00 00, and channel index 0 is remembered as 2, index 1 as 1.
    const BYTE enables[kCommandPayload] = {static_cast<BYTE>(channels), static_cast<BYTE>(channels >> 8),
                                           static_cast<BYTE>(channels >> 16), static_cast<BYTE>(channels >> 24)};
    if (SendCommand(GetChannelCfgCmd(), enables, true) != 0) return -1;
    {
      std::lock_guard<std::mutex> lock(m_ConfigMutex);
      for (int i = 0; i < kTq170Channels; ++i) m_byChannels[i] = enables[i];
    }
    Log()->Debug("写通道配置成功\n");
  }
  // Baud rate and sampling rate travel in one command. If only one is selected, the other is
  // filled in from the remembered value: WRITE_BAUD alone sends the new baud code with the stored
  // rate code.
  if (flags & (TQ170_OSC_CONFIG::WRITE_BAUD | TQ170_OSC_CONFIG::WRITE_RATE)) {
    BYTE baud = 0;
    BYTE rate = 0;
    {
      // The mutex is held just for the copy and not during the exchange on the link, so the
      // getters do not wait for a reply.
      std::lock_guard<std::mutex> lock(m_ConfigMutex);
      baud = static_cast<BYTE>((flags & TQ170_OSC_CONFIG::WRITE_BAUD) ? baudCode : m_nBaudCode);
      rate = static_cast<BYTE>((flags & TQ170_OSC_CONFIG::WRITE_RATE) ? rateCode : m_nRateCode);
    }
    const BYTE data[kCommandPayload] = {baud, rate, 0, 0};
    if (SendCommand(GetRateCfgCmd(), data, true) != 0) return -1;
    {
      std::lock_guard<std::mutex> lock(m_ConfigMutex);
      m_nBaudCode = baud;
      m_nRateCode = rate;
    }
    Log()->Debug("写波特率,采样率成功\n");
  }
  return 0;
}

int CDataSrvTQ170Osc::SetOscConfig(TQ170_OSC_CONFIG* c) {
  if (!c) return -1;
  return WriteOscConfig(c->nChannels, c->nBaudCode, c->nRateCode, c->nFlags);
}

int CDataSrvTQ170Osc::SetBaudRate(_Comm_Address_* address) {
  if (!address) return -1;
  int code = 0;
  if (address->nType == COMM_TYPE_SERIAL) {
    // A serial address must name one of these three rates; any other returns -1 before a command
    // is sent.
    switch (address->nBaudRate) {
      case 19200:
        code = TQ170_BAUD_19200;
        Log()->Debug("170 波特率设置为:19200\n");
        break;
      case 57600:
        code = TQ170_BAUD_57600;
        Log()->Debug("170 波特率设置为:57600\n");
        break;
      case 115200:
        code = TQ170_BAUD_115200;
        Log()->Debug("170 波特率设置为:115200\n");
        break;
      default: Log()->Error("170 协议不支持此波特率设置\n"); return -1;
    }
  }
  if (WriteOscConfig(0, code, 0, TQ170_OSC_CONFIG::WRITE_BAUD) != 0) {
    Log()->Debug("170 波特率设置:失败!\n");
    return -1;
  }
  Log()->Debug("170 波特率设置:成功!\n");
  // Reached only when the device accepted the command; after a failure the connection stays as it
  // was.
  CloseConnect();
  return 0;
}

void CDataSrvTQ170Osc::GetChannelEnables(bool out[kTq170Channels]) {
  std::lock_guard<std::mutex> lock(m_ConfigMutex);
  // Any value other than 0 counts as enabled, so a channel remembered as 2 is reported as true.
  for (int i = 0; i < kTq170Channels; ++i) out[i] = m_byChannels[i] != 0;
}

int CDataSrvTQ170Osc::GetBaudCode() const {
  std::lock_guard<std::mutex> lock(m_ConfigMutex);
  return m_nBaudCode;
}

int CDataSrvTQ170Osc::GetRateCode() const {
  std::lock_guard<std::mutex> lock(m_ConfigMutex);
  return m_nRateCode;
}

// ---- start and stop ------------------------------------------------------------------------------

int CDataSrvTQ170Osc::SendOscStartStop(bool start) {
  static constexpr BYTE kNoData[kCommandPayload] = {0, 0, 0, 0};
  if (start) return SendCommand(GetStartCmd(), kNoData, true);
  int result = 0;
  for (int n = 1; n <= kStopCommands; ++n) {
    Log()->Debug("TQ170发送示波器停止帧 第%d次\n", n);
    result = SendCommand(GetStopCmd(), kNoData, false);
    Pause(m_Timings.stopCommandGapMs);
  }
  return result;
}
