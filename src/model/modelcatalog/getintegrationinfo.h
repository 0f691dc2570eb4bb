// CGetIntegrationInfo: the read accessor for integration devices (one drive,
// no module nodes). Module ids are ignored and module questions get
// constants; see IGetDeviceInfo.
#pragma once

#include "getcascadeinfo.h"

// Reuses the cascade accessor and overrides the answers that would depend on module nodes. Callers
// can therefore work through the same interface for both kinds of device, and IDeviceManage picks
// the object by the node's kind. What is not overridden here runs the inherited code.
class CGetIntegrationInfo : public CGetCascadeInfo {
 public:
  explicit CGetIntegrationInfo(CDeviceStore* store) : CGetCascadeInfo(store) {}

  int GetDevModAddrArray(std::vector<unsigned>& out, const QString& device) override;
  int GetModuleIdArrayById(std::vector<unsigned>& out, unsigned deviceId) override;
  int GetModuleIdArray(std::vector<unsigned>& out, const QString& device) override;
  int GetModuleIdByIndex(const QString& device, int index) override;
  int GetModuleIdByAddr(const QString& device, unsigned address) override;
  // The module id has no influence: the name comes from entry 0 of the list found for the device
  // id.
  QString GetNodeNameById(unsigned deviceId, int moduleId) override;
  QString GetModuleName(int moduleId, const QString& device) override;
  int GetConnectState(bool& out, const QString& device, int moduleId) override;
  int GetDevRunStatus(QString& out, const QString& device, int moduleId) override;
  int GetModuleGroupInfo(std::vector<_moduleGroupInfo>& out, const QString& device) override;
  std::vector<_SelModelInfo>* GetSelModelInfo(const QString& device) override;
  bool GetDeviceModelByName(_DeviceModel& out, const QString& device, const QString& module) override;
  QString GetModuleAddrText(unsigned& address, const QString& device, int moduleId) override;
  int GetModuleFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                             const QString& device, int moduleId) override;

 protected:
  // Maps any module id to -1, so 0 and 3 both give -1, the value IDeviceManage also passes when it
  // means the device and not a module.
  int NodeModuleId(int) const override { return -1; }
};
