/*
 * Sets up a CDataSrvUnibus in one of two ways: for a given device with its modules, or under the
 * fixed device ID 1 with an empty module list.
 */
#include "linkhub/datasrvunibusfortq470.h"

namespace {
constexpr int kBusScanDeviceId = 1;
}

CDataSrvUnibusForTQ470::CDataSrvUnibusForTQ470(int deviceId, const _Comm_Address_& address,
                                               std::vector<_ModuleInf> modules, bool keepMonitor,
                                               const DataSrvTimings& timings)
    : CDataSrvUnibus(deviceId, address, std::move(modules), keepMonitor, timings) {}

CDataSrvUnibusForTQ470::CDataSrvUnibusForTQ470(bool keepMonitor, const _Comm_Address_& address,
                                               const DataSrvTimings& timings)
    : CDataSrvUnibus(kBusScanDeviceId, keepMonitor, address, timings) {
  // Modules are added afterwards through AddModule2Dev.
  m_ModuleList.clear();
}

CDataSrvUnibusForTQ470::~CDataSrvUnibusForTQ470() = default;
