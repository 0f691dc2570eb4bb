/*
 * Adapts the Unibus service to a link that rebuilds oscilloscope frames itself and keeps them in a
 * separate buffer. A start empties that buffer before the sampling command goes out, and the parse
 * loop then takes whole frames from it and passes them on. Heartbeats write a register instead of
 * reading one. Simulation uses the base class's parsing.
 */
#include "linkhub/datasrvunibusforcan.h"

#include "log/log.h"
#include "portlayer/jadriobase.h"

namespace {
CLog* Log() { return CLog::Instance(); }
constexpr int kBusScanDeviceId = 1;
constexpr WORD kRunModeRegister = 9;  // the heartbeat writes 0 to it
constexpr int kCanOscHead = 5;        // a rebuilt frame can be told from this many bytes
}  // namespace

CDataSrvUnibusForCan::CDataSrvUnibusForCan(int deviceId, const _Comm_Address_& address, std::vector<_ModuleInf> modules,
                                           bool keepMonitor, const DataSrvTimings& timings)
    : CDataSrvUnibus(deviceId, address, std::move(modules), keepMonitor, timings) {}

CDataSrvUnibusForCan::CDataSrvUnibusForCan(bool keepMonitor, const _Comm_Address_& address,
                                           const DataSrvTimings& timings)
    : CDataSrvUnibus(kBusScanDeviceId, keepMonitor, address, timings) {
  m_ModuleList.clear();
}

// Stops the threads while this class's overrides are still in place; in the base destructor,
// virtual calls would no longer reach them.
CDataSrvUnibusForCan::~CDataSrvUnibusForCan() { CDataSrvUnibus::StopService(); }

bool CDataSrvUnibusForCan::ModuleHeartBeat(int module) {
  const int busId = GetModuleBusAddr(module);
  if (busId < 0) return false;
  // The write's success is the sign of life; here every failure, not just silence, marks the
  // module offline.
  const bool online = WriteConfigRegister(busId, kRunModeRegister, 0) == 0;
  for (std::size_t i = 0; i < m_ModuleList.size(); ++i) {
    if (m_ModuleList[i].nModuleID == module) SetModuleOnline(i, online);
  }
  return online;
}

int CDataSrvUnibusForCan::StartOscSpec() {
  StopOscThreads();  // threads of an earlier run that has ended
  CJadrMutex* mutex = LinkMutex();
  if (!mutex) return kSrvBadReply;
  std::unique_lock<CJadrMutex> lock(*mutex);
  Log()->Debug("StartOscSpec Lock\n");
  StopOsc(false);
  if (CJadrIOBase* link = Link()) link->ResetOscBuf();
  // The running flag is set only after a successful start, so a failed one leaves no parse loop
  // waiting for frames.
  if (DoStartOsc() != kSrvOk) return kSrvBadReply;
  SetOscRunning(true);
  Log()->Debug("StartOscSpec UnLock\n");
  return kSrvOk;
}

void CDataSrvUnibusForCan::ParseOscData() {
  if (IsSimulation()) {
    CDataSrvUnibus::ParseOscData();
    return;
  }
  CJadrIOBase* const link = Link();
  if (!link) return;
  BYTE frame[kUnibusOscFrameBytes];
  while (GetOscRunnigState()) {
    if (!WaitLinkBytes(*link, kCanOscHead)) return;
    const NextFrame next = LookAtNextFrame(*link);
    if (next == NextFrame::Ended) return;
    if (next == NextFrame::Skipped) continue;
    // The head is in but the frame may not be. This wait has no time limit of its own: it ends
    // with the full frame or when OscSleep reports a stop.
    while (link->GetOscBufLenth() < kUnibusOscFrameBytes) {
      Log()->Debug("m_pLinker->GetBufLenth():%d \n", link->GetOscBufLenth());
      if (!OscSleep(kOscPollMs)) return;
    }
    // The link rebuilt the frame with a fresh CRC: no test here.
    if (!TakeLinkFrame(*link, kUnibusOscFrameBytes, frame)) return;
    PutFrame(frame);
  }
}
