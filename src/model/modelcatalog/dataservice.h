// The calls the device database makes on a data service that is not the
// node's own (the industry's in industry mode), kept beside the node's service
// operations in deviceservice.cpp.
#pragma once

class CDataSrvBase;

namespace dataservice {

// Whether the device behind the service is online (no I/O).
bool Online(CDataSrvBase* srv);
// Whether the module with that id is online (no I/O).
bool ModuleOnline(CDataSrvBase* srv, int moduleId);

}  // namespace dataservice
