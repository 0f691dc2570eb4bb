// CDataSrvUnibusForCan: the module bus over a CAN link (protocol 11). The
// CAN link rebuilds whole frames and puts the oscilloscope frames into its
// own oscilloscope ring, so requests may go on while the oscilloscope runs
// (the monitor keeps running and IsReady stays true), the heartbeat is a
// write of 0 to the module's run-mode register, and the receive loop takes
// the rebuilt 126-byte frames without a CRC test.
#pragma once

#include "linkhub/datasrvunibus.h"

class CDataSrvUnibusForCan : public CDataSrvUnibus {
 public:
  CDataSrvUnibusForCan(int deviceId, const _Comm_Address_& address, std::vector<_ModuleInf> modules, bool keepMonitor,
                       const DataSrvTimings& timings = DataSrvTimings());
  // The bus-scan form: device id 1, no modules.
  CDataSrvUnibusForCan(bool keepMonitor, const _Comm_Address_& address,
                       const DataSrvTimings& timings = DataSrvTimings());
  ~CDataSrvUnibusForCan() override;

  // Online when a write of 0 to register 9 of the module is answered.
  bool ModuleHeartBeat(int module) override;
  // As the base's start, without pausing the monitor.
  int StartOscSpec() override;
  bool IsReady() override { return true; }

 protected:
  void ParseOscData() override;
};
