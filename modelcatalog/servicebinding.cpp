#include "servicebinding.h"

namespace servicebinding {

void CreateDeviceService(NodeList&) {}
void ApplyCommAddress(CDeviceInfo*) {}
void SetModuleBusAddress(CDeviceInfo*, int, int) {}
int SwitchBaudRate(CDeviceInfo*, int, int) { return 0; }

void CreateIndustryService(CDeviceStore&) {}
int RebuildIndustryModules(CDeviceStore&) { return 0; }
void ForgetNodeCodes(CDataSrvBase*, CDeviceInfo&, bool) {}

}  // namespace servicebinding
