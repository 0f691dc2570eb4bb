/*
 * Creates, hands out and destroys the data services of the bus devices. One map holds a service
 * per device ID, a second one a scan service per protocol, and the protocol picks the concrete
 * class. m_Mutex guards both maps, the timings and the scan settings. Slow work such as destroying
 * services, opening connections and reading nameplates runs after the mutex is released. Scan
 * protocol and address have to be set before a scan or before AddMoudle2BusFrame creates a
 * service, since both build from them.
 */
#include "linkhub/devexterbusframe.h"

#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/datasrvtq170osc.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/datasrvunibusforcan.h"
#include "linkhub/datasrvunibusforsingle.h"
#include "linkhub/datasrvunibusfortq470.h"
#include "log/log.h"

namespace {

CLog* Log() { return CLog::Instance(); }

// The keep-monitor flag that the fixed-flag bus protocols get.
bool FixedFlagOf(_EPRTC protocol) { return protocol == PRTC_TQ470_USB; }

}  // namespace

CDevExterBusFrame::CDevExterBusFrame() = default;

CDevExterBusFrame::~CDevExterBusFrame() {
  std::map<int, CDataSrvBase*> services;
  std::map<int, CDataSrvBase*> scans;
  {
    // Emptying the maps under the lock and destroying afterwards keeps the mutex free while the
    // services' threads are joined.
    std::lock_guard<std::mutex> lock(m_Mutex);
    services.swap(m_DataSrvs);
    scans.swap(m_ScanSrvs);
  }
  for (auto& [id, srv] : services) CDataSrvBase::Destroy(srv);
  for (auto& [protocol, srv] : scans) CDataSrvBase::Destroy(srv);
}

CDataSrvBase* CDevExterBusFrame::CreateDataSrv(int deviceId, _EPRTC protocol, const _Comm_Address_& address,
                                               int station, CFunCode* heartbeat, bool flag) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = m_DataSrvs.find(deviceId);
  if (it != m_DataSrvs.end()) {
    // A known device keeps its service: only address and station are renewed, while protocol,
    // heartbeat and flag of this call have no effect. To change the protocol, call DesDataSrv
    // first.
    it->second->SetSysCommPara(address);
    it->second->SetNetBusPara(station);
    return it->second;
  }
  CDataSrvBase* srv = nullptr;
  switch (protocol) {
    case PRTC_SERVO: srv = new CDataSrvServoNew(deviceId, address, station, heartbeat, m_Timings); break;
    case PRTC_TQ170:
    case PRTC_TQ170_B: srv = new CDataSrvTQ170Osc(deviceId, address, heartbeat, m_Timings); break;
    case PRTC_UNIBUS_SINGLE:
      srv = new CDataSrvUnibusForSingle(deviceId, address, station, heartbeat, flag, m_Timings);
      break;
    default:
      Log()->Error("设备:%d,协议%d没有单设备数据服务,创建失败\n", deviceId, static_cast<int>(protocol));
      return nullptr;
  }
  // Reached only with a created service, so an unsupported protocol leaves no entry behind.
  m_DataSrvs[deviceId] = srv;
  return srv;
}

CDataSrvBase* CDevExterBusFrame::CreateDataSrv(int deviceId, _EPRTC protocol, const _Comm_Address_& address,
                                               std::vector<_ModuleInf>& modules, bool flag) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = m_DataSrvs.find(deviceId);
  if (it != m_DataSrvs.end()) {
    // Here only the address is renewed; the modules passed for a known device are not taken over.
    it->second->SetSysCommPara(address);
    return it->second;
  }
  CDataSrvBase* srv = nullptr;
  switch (protocol) {
    case PRTC_UNIBUS: srv = new CDataSrvUnibus(deviceId, address, modules, flag, m_Timings); break;
    // The caller's flag reaches PRTC_UNIBUS only. CAN gets false, and the TQ470 pair gets its flag
    // from the protocol: true for PRTC_TQ470_USB, false for PRTC_TQ470.
    case PRTC_UNIBUS_CAN: srv = new CDataSrvUnibusForCan(deviceId, address, modules, false, m_Timings); break;
    case PRTC_TQ470:
    case PRTC_TQ470_USB:
      srv = new CDataSrvUnibusForTQ470(deviceId, address, modules, FixedFlagOf(protocol), m_Timings);
      break;
    default:
      Log()->Error("设备:%d,协议%d没有总线数据服务,创建失败\n", deviceId, static_cast<int>(protocol));
      return nullptr;
  }
  m_DataSrvs[deviceId] = srv;
  return srv;
}

// The frame keeps ownership: the pointer is valid until DesDataSrv or the destructor destroys the
// service.
CDataSrvBase* CDevExterBusFrame::GetDataSrvPrt(int deviceId) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = m_DataSrvs.find(deviceId);
  return it == m_DataSrvs.end() ? nullptr : it->second;
}

void CDevExterBusFrame::DesDataSrv(int deviceId) {
  CDataSrvBase* srv = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_DataSrvs.find(deviceId);
    if (it == m_DataSrvs.end()) return;
    srv = it->second;
    // Once the entry is gone, no lookup can hand out the service while it is being destroyed.
    m_DataSrvs.erase(it);
  }
  CDataSrvBase::Destroy(srv);  // outside the lock: it joins the service's threads
}

void CDevExterBusFrame::SetSrvTimings(const DataSrvTimings& timings) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Timings = timings;
}

DataSrvTimings CDevExterBusFrame::GetSrvTimings() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Timings;
}

void CDevExterBusFrame::SetBusScanComm(const _Comm_Address_& address) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // An existing scan service receives this address at its next scan, not here.
  m_ScanAddress = address;
}

void CDevExterBusFrame::SetBusScanPrtc(_EPRTC protocol) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_eScanPrtc = protocol;
}

// Takes no lock itself; both callers hold m_Mutex while they pass the guarded settings in. Null
// means that the protocol has no scan service, as with PRTC_UNIBUS.
CDataSrvBase* CDevExterBusFrame::CreateScanService(_EPRTC protocol, const _Comm_Address_& address,
                                                   const DataSrvTimings& timings) {
  switch (protocol) {
    case PRTC_UNIBUS_CAN: return new CDataSrvUnibusForCan(false, address, timings);
    case PRTC_TQ470:
    case PRTC_TQ470_USB: return new CDataSrvUnibusForTQ470(FixedFlagOf(protocol), address, timings);
    default: return nullptr;
  }
}

int CDevExterBusFrame::SCanMoudleFromBus(int busAddress, _AppBuf& nameplate, int count) {
  CDataSrvBase* scan = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_ScanSrvs.find(m_eScanPrtc);
    if (it != m_ScanSrvs.end()) {
      scan = it->second;
      int bus = busAddress;
      // One scan service probes address after address: its single module kScanModuleId is moved to
      // the next bus address instead of adding a module per probe.
      scan->SetModuleNetBusPara(kScanModuleId, bus);
      scan->SetSysCommPara(m_ScanAddress);
    } else {
      scan = CreateScanService(m_eScanPrtc, m_ScanAddress, m_Timings);
      if (!scan) {
        Log()->Error("总线扫描协议%d没有扫描服务\n", static_cast<int>(m_eScanPrtc));
        return kScanOtherError;
      }
      m_ScanSrvs[m_eScanPrtc] = scan;
      _ModuleInf module;
      module.nModuleID = kScanModuleId;
      module.nBusID = busAddress;
      scan->AddModule2Dev(module);
    }
  }
  // In simulation, addresses beyond kSimScanLastAddress are reported empty before a link is
  // opened.
  if (scan->IsSimulation() && busAddress > kSimScanLastAddress) return kScanNoAnswer;
  // The scan service opens the link without attaching to it.
  if (scan->OpenLinkInt() != 0) return kScanNoLink;
  const int r = scan->ReadElecTag(kScanModuleId, &nameplate, count, kScanNameplateMs, false);
  // A bad reply still proves that something answers at this address, so it counts as found; the
  // nameplate may then be unusable.
  if (r == kSrvOk || r == kSrvBadReply) return kScanFound;
  return r == kSrvNoReply ? kScanNoAnswer : kScanOtherError;
}

int CDevExterBusFrame::AddMoudle2BusFrame(int deviceId, _ModuleInf& module) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The reference points into the map, and an unknown ID gets a null entry that the next line
  // fills. If creation fails, the entry is erased again, because the other methods use the stored
  // pointers without a null check.
  CDataSrvBase*& srv = m_DataSrvs[deviceId];
  if (!srv) srv = CreateScanService(m_eScanPrtc, m_ScanAddress, m_Timings);
  if (!srv) {
    m_DataSrvs.erase(deviceId);
    Log()->Error("设备:%d,总线扫描协议%d没有数据服务,添加模块失败\n", deviceId, static_cast<int>(m_eScanPrtc));
    return -1;
  }
  srv->AddModule2Dev(module);
  return 0;
}

// Returns a copy in ascending device ID, so callers can run slow service calls without the mutex.
// The pointers are still the frame's: no service may be destroyed while such a loop runs.
std::vector<CDataSrvBase*> CDevExterBusFrame::ServicesInOrder() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::vector<CDataSrvBase*> all;
  for (const auto& [id, srv] : m_DataSrvs) all.push_back(srv);
  return all;
}

int CDevExterBusFrame::OpenExterBusAllConnect() {
  for (CDataSrvBase* srv : ServicesInOrder()) {
    const int r = srv->OpenConnect();
    if (r != 0) {
      // Closing starts from the first service, including ones not opened yet, and its result is
      // dropped so that the caller gets the opening error.
      CloseExterBusAllConnect();
      return r;
    }
  }
  return 0;
}

int CDevExterBusFrame::CloseExterBusAllConnect() {
  for (CDataSrvBase* srv : ServicesInOrder()) {
    const int r = srv->CloseConnect();
    if (r != 0) return r;
  }
  return 0;
}

int CDevExterBusFrame::PollCastExterBusFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool flag) {
  for (CDataSrvBase* srv : ServicesInOrder()) {
    const int r = srv->WriteFunCode(code, timeoutMs, checkOnline, flag);
    // The first failure ends the round without undoing earlier writes: with devices 1, 2 and 5, an
    // error at 2 leaves 1 written and 5 untouched.
    if (r != 0) return r;
  }
  return 0;
}

std::size_t CDevExterBusFrame::ServiceCount() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Scan services are not counted.
  return m_DataSrvs.size();
}
