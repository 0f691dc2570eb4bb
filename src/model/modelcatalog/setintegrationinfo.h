// CSetIntegrationInfo: the write accessor for integration devices (one drive,
// no module nodes): module ids are ignored and the module-group operations do
// nothing; see ISetDeviceInfo.
#pragma once

#include "setcascadeinfo.h"

class CSetIntegrationInfo : public CSetCascadeInfo {
 public:
  explicit CSetIntegrationInfo(CDeviceStore* store) : CSetCascadeInfo(store) {}

  int AddNode(int kind, const QString& name, const QString& device, int requestedId) override;
  int SwitchBaudRate(const QString& device, int baud, int port) override;
  int SetModuleGroupId(int group, const QString& device, int moduleId) override;
  int SetModuleGroupName(const QString& name, int group, const QString& device) override;
  int RebuildModuleGroups(const QString& device) override;
  int AddModuleToGroup(int unused, int moduleId, const QString& device) override;

 protected:
  int NodeModuleId(int) const override { return -1; }
};
