// CDelDeviceInfo: the delete accessor; see IDelDeviceInfo.
#pragma once

#include "getdeviceinfo.h"
#include "modelcatalog/ideldeviceinfo.h"

// Inherits CGetDeviceInfo as protected, to use store_ without offering the base's members to
// outside callers. The methods use the store unchecked, so it must not be null and must outlive
// this object.
class CDelDeviceInfo : public IDelDeviceInfo, protected CGetDeviceInfo {
 public:
  explicit CDelDeviceInfo(CDeviceStore* store) : CGetDeviceInfo(store) {}

  void DeleteAllDevice() override;
  void ClearStore() override;
  void DeleteDevices() override;
  int DeleteNodeByName(const QString& device, const QString& module) override;
  int DeleteNode(const QString& device, int moduleId) override;
  int ResetFunCodeInterface(const QString& device, int moduleId) override;
  int ResetFunctionQueryer(const QString& device, int moduleId) override;
  int DeleteGlobalsVariable2(const QString& device, int moduleId) override;
  // An empty number stands for all entries here, as in the overload without one.
  int DeleteGlobalsVariable2(const QString& number, const QString& device, int moduleId) override;
  int DeleteGlobalsVariable(const QString& device, int moduleId) override;
  // With a number, the entry stays in the list and is only made inactive.
  int DeleteGlobalsVariable(const QString& number, const QString& device, int moduleId) override;
  int ClearExAppendixInfo(const QString& device, int moduleId) override;
  int CloseDataSrv(const QString& device) override;
  int CloseIndustryDataSrv() override;
};
