// CDataSrvUnibusForSingle: one drive spoken to with the bus protocol
// (protocol 10). Its one module (id -1) holds the given station and
// heartbeat code; the device operations are the module operations of that
// module. The drive is always addressed as station 1, whatever station the
// service holds.
#pragma once

#include "linkhub/datasrvunibus.h"

class CDataSrvUnibusForSingle : public CDataSrvUnibus {
 public:
  // The station every frame goes to.
  static constexpr int kSingleStation = 1;

  CDataSrvUnibusForSingle(int deviceId, const _Comm_Address_& address, int station, CFunCode* heartbeat,
                          bool keepMonitor, const DataSrvTimings& timings = DataSrvTimings());
  ~CDataSrvUnibusForSingle() override;

  using CDataSrvUnibus::SetOscConfig;
  int SetOscConfig(OSC_CONFIG* record) override;
  int ReadData(BYTE* buffer, unsigned short block, unsigned short frameNumber, unsigned timeoutMs,
               bool checkOnline) override;
  int DoReadFunCode(CFunCode* code, unsigned timeoutMs) override;
  int DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs) override;
  // A write of the drive awaits its reply.
  int DoWriteFunCode(CFunCode* code, unsigned timeoutMs, bool waitReply) override;
  int GetModuleBusAddr(int module) override;
  // Frames from station 1 are the drive's.
  int GetModuleIdByBusAddr(int busId) const override;

  int OwnModuleId() const { return m_nOwnModuleID; }

 private:
  const int m_nOwnModuleID = -1;
};
