// CDataSrvUnibusForTQ470: the module bus of the TQ470 multi-drive line
// (protocol 62 on a serial link, 63 over USB; 63 keeps the monitor running
// while sampling). In industry mode one such service serves every device of
// the project, its module list holding every module of every device.
#pragma once

#include "linkhub/datasrvunibus.h"

class CDataSrvUnibusForTQ470 : public CDataSrvUnibus {
 public:
  CDataSrvUnibusForTQ470(int deviceId, const _Comm_Address_& address, std::vector<_ModuleInf> modules, bool keepMonitor,
                         const DataSrvTimings& timings = DataSrvTimings());
  // The bus-scan form: device id 1, no modules.
  CDataSrvUnibusForTQ470(bool keepMonitor, const _Comm_Address_& address,
                         const DataSrvTimings& timings = DataSrvTimings());
  ~CDataSrvUnibusForTQ470() override;
};
