// What the fault-recorder page knows of its device: the binding that the
// page window makes and lends to its channel panel and settings dialog.
#pragma once

#include <QString>

class CDataSrvBase;
class CFunCodeInterface;
class IDeviceManage;
class IGetDeviceInfo;

struct BlackBoxDevice {
  QString name;
  IDeviceManage* devices = nullptr;       // the project's device database
  IGetDeviceInfo* info = nullptr;         // the device's read accessor
  CFunCodeInterface* funCodes = nullptr;  // its parameter set
  CDataSrvBase* dataSrv = nullptr;        // its data service, fetched when first needed
  // The data service (fetched through the accessor when not held yet).
  CDataSrvBase* Service();
  // The accessor and the parameter set are there.
  bool Complete() const { return funCodes != nullptr && (info != nullptr || dataSrv != nullptr); }
};

struct BLACKBOX_TIMINGS {
  unsigned statusMs = 2000;  // between two reads of the drive's fault state
  unsigned readTimeoutMs = 1000;
};
