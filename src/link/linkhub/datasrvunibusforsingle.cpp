/*
 * Presents one drive as a Unibus service with a single module. The constructor lists that module
 * under m_nOwnModuleID, and the calls that name no module are passed to the base class's module
 * methods with this number.
 */
#include "linkhub/datasrvunibusforsingle.h"

CDataSrvUnibusForSingle::CDataSrvUnibusForSingle(int deviceId, const _Comm_Address_& address, int station,
                                                 CFunCode* heartbeat, bool keepMonitor, const DataSrvTimings& timings)
    : CDataSrvUnibus(deviceId, keepMonitor, address, timings) {
  _ModuleInf own;
  own.nModuleID = m_nOwnModuleID;
  own.nBusID = station;
  own.pHeartBeatCode = heartbeat;
  own.bOnline = false;
  m_ModuleList.push_back(own);
}

// The threads must end before this class's address overrides go away.
CDataSrvUnibusForSingle::~CDataSrvUnibusForSingle() { CDataSrvUnibus::StopService(); }

int CDataSrvUnibusForSingle::SetOscConfig(OSC_CONFIG* record) { return SetModuleOscConfig(m_nOwnModuleID, record); }

int CDataSrvUnibusForSingle::ReadData(BYTE* buffer, unsigned short block, unsigned short frameNumber,
                                      unsigned timeoutMs, bool checkOnline) {
  return ReadModuleData(m_nOwnModuleID, buffer, block, frameNumber, timeoutMs, checkOnline);
}

int CDataSrvUnibusForSingle::DoReadFunCode(CFunCode* code, unsigned timeoutMs) {
  return DoReadModuleFunCode(m_nOwnModuleID, code, timeoutMs);
}

int CDataSrvUnibusForSingle::DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs) {
  return DoReadModuleContinuFunCode(m_nOwnModuleID, std::move(codes), timeoutMs);
}

// The caller's wait flag is ignored: the write is confirmed by the module's echo or fails.
int CDataSrvUnibusForSingle::DoWriteFunCode(CFunCode* code, unsigned timeoutMs, bool) {
  return DoWriteModuleFunCode(m_nOwnModuleID, code, timeoutMs, true);
}

// Every module number gives the same station, so the base class's test for an unknown module
// doesn't trigger here.
int CDataSrvUnibusForSingle::GetModuleBusAddr(int) { return kSingleStation; }

int CDataSrvUnibusForSingle::GetModuleIdByBusAddr(int busId) const {
  return busId == kSingleStation ? m_nOwnModuleID : -1;
}
