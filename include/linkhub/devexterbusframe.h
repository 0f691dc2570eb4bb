// CDevExterBusFrame: the process-wide owner of every data service of LinkHub.
//
// It creates the data service class of a protocol id (_EPRTC), keeps it under
// the key the caller gives (the device database's data-service key), hands out
// raw pointers, destroys a service on request, and scans a bus for modules by
// reading their nameplates through one scan service per scan protocol.
//
//   CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
//   CDataSrvBase* srv = owner->CreateDataSrv(key, PRTC_SERVO, address, station, nullptr, false);
//   if (!srv) ...                    // the protocol has no data service: a failure
//   ... srv->OpenConnect() ...
//   srv->CloseConnect(); owner->DesDataSrv(key);   // srv is gone
//
// Callers must not use a pointer after DesDataSrv of its key. The owner's maps
// are guarded by a lock, but creation, destruction and scans belong to one
// thread at a time (the user-interface thread or the automatic search).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "linkhub/appbuf.h"
#include "linkhub/datasrvtimings.h"
#include "linkhub/datasrvtypes.h"
#include "portlayer/commaddress.h"
#include "win/singleton.h"

class CDataSrvBase;
class CFunCode;

// Protocol ids of the data services.
enum _EPRTC : std::int32_t {
  PRTC_NONE = -1,
  PRTC_SERVO = 1,           // CDataSrvServoNew
  PRTC_TQ170 = 5,           // CDataSrvTQ170Osc
  PRTC_TQ170_B = 8,         // CDataSrvTQ170Osc, built as for 5
  PRTC_UNIBUS = 9,          // CDataSrvUnibus
  PRTC_UNIBUS_SINGLE = 10,  // CDataSrvUnibusForSingle
  PRTC_UNIBUS_CAN = 11,     // CDataSrvUnibusForCan; a bus-scan protocol
  PRTC_TQ470 = 62,          // CDataSrvUnibusForTQ470 on a serial link (keep-monitor off); bus scan
  PRTC_TQ470_USB = 63,      // CDataSrvUnibusForTQ470 over USB (keep-monitor on); bus scan
};

// Results of SCanMoudleFromBus.
constexpr int kScanFound = 0;        // a module answered (even with an error reply)
constexpr int kScanNoAnswer = -1;    // nothing answered
constexpr int kScanOtherError = -2;  // anything else, also: no scan service for the scan protocol
constexpr int kScanNoLink = -3;      // the scan link did not open

class CDevExterBusFrame : public CSingleton<CDevExterBusFrame> {
 public:
  // Module id of the scan service's one module, and the nameplate time-out.
  static constexpr int kScanModuleId = 1;
  static constexpr unsigned kScanNameplateMs = 200;
  // In simulation, addresses above this answer nothing.
  static constexpr int kSimScanLastAddress = 64;

  CDevExterBusFrame();
  ~CDevExterBusFrame();  // destroys every service
  CDevExterBusFrame(const CDevExterBusFrame&) = delete;
  CDevExterBusFrame& operator=(const CDevExterBusFrame&) = delete;

  // Single-device services (1, 5, 8, 10). A service already kept under the
  // id takes the new address and station and is returned. Null when the
  // protocol has no single-device service: nothing is kept then.
  CDataSrvBase* CreateDataSrv(int deviceId, _EPRTC protocol, const _Comm_Address_& address, int station,
                              CFunCode* heartbeat, bool flag);
  // Bus services (9, 11, 62, 63) over the module list. A service already kept
  // under the id takes the new address and is returned. Null when the
  // protocol has no bus service.
  CDataSrvBase* CreateDataSrv(int deviceId, _EPRTC protocol, const _Comm_Address_& address,
                              std::vector<_ModuleInf>& modules, bool flag);
  // The waiting periods of the services (and scan services) made from now
  // on; the production values unless set (tests set short ones).
  void SetSrvTimings(const DataSrvTimings& timings);
  DataSrvTimings GetSrvTimings() const;
  // The service kept under the id, null when none.
  CDataSrvBase* GetDataSrvPrt(int deviceId);
  // Destroys the service kept under the id (its threads joined) and forgets
  // the id.
  void DesDataSrv(int deviceId);

  // The link and protocol of the bus scans (twins kept for the callers).
  void SetBusScanComm(const _Comm_Address_& address);
  void UpdateScanComm(const _Comm_Address_& address) { SetBusScanComm(address); }
  void SetBusScanPrtc(_EPRTC protocol);
  void UpdateScanPrtc(_EPRTC protocol) { SetBusScanPrtc(protocol); }

  // Asks the module at `busAddress` of the scan link for `count` registers of
  // its nameplate: kScanFound (nameplate filled), kScanNoAnswer,
  // kScanOtherError or kScanNoLink.
  int SCanMoudleFromBus(int busAddress, _AppBuf& nameplate, int count);
  // Appends the module to the service kept under the id, first creating a
  // service of the scan protocol on the scan link when there is none. 0, or
  // -1 when no service could be had (the scan protocol has none).
  int AddMoudle2BusFrame(int deviceId, _ModuleInf& module);

  // OpenConnect of every service in id order; at the first failure every
  // service is closed and that result returned. 0 when all opened.
  int OpenExterBusAllConnect();
  // CloseConnect of every service in order; the first non-zero result at once.
  int CloseExterBusAllConnect();
  // WriteFunCode of one code through every service in order; the first
  // non-zero result at once.
  int PollCastExterBusFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool flag);

  // The number of services kept (tests, diagnostics).
  std::size_t ServiceCount() const;

 private:
  // A bus-scan service of the protocol (11, 62, 63) on the address; null for
  // any other protocol.
  static CDataSrvBase* CreateScanService(_EPRTC protocol, const _Comm_Address_& address, const DataSrvTimings& timings);
  std::vector<CDataSrvBase*> ServicesInOrder() const;

  mutable std::mutex m_Mutex;
  _Comm_Address_ m_ScanAddress;
  _EPRTC m_eScanPrtc = PRTC_NONE;
  DataSrvTimings m_Timings;
  std::map<int, CDataSrvBase*> m_DataSrvs;
  std::map<int, CDataSrvBase*> m_ScanSrvs;
};
