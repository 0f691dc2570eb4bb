#include "servicebinding.h"

// The data services of LinkHub are not there yet: until they are, no device
// or industry gets a service, and every connection answers -100.

namespace servicebinding {

void CreateDeviceService(NodeList&) {}
void ApplyCommAddress(CDeviceInfo*) {}
void SetModuleBusAddress(CDeviceInfo*, int, int) {}
int SwitchBaudRate(CDeviceInfo*, int, int) { return 0; }

void CreateIndustryService(CDeviceStore&) {}
int RebuildIndustryModules(CDeviceStore&) { return 0; }
void ForgetNodeCodes(CDataSrvBase*, CDeviceInfo&, bool) {}

}  // namespace servicebinding
