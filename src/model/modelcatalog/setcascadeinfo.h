// CSetCascadeInfo: the write accessor for cascade devices (a head node and its
// bus modules); see ISetDeviceInfo.
#pragma once

#include "modelcatalog/isetdeviceinfo.h"
#include "setdeviceinfo.h"

class CDeviceInfo;

// Implements the write interface on top of the store pointer held by CSetDeviceInfo. That base is
// protected, so its tree writes and SelectDevice are not offered to users of this class; they
// reach the trees through the overrides, which map the module id first.
class CSetCascadeInfo : public ISetDeviceInfo, protected CSetDeviceInfo {
 public:
  // Keeps the raw pointer without taking ownership, so the store must outlive the accessor.
  explicit CSetCascadeInfo(CDeviceStore* store) : CSetDeviceInfo(store) {}

  // The new node's unique id, -1 for a module whose device name is empty or unknown, 0 for an
  // unknown kind.
  int AddNode(int kind, const QString& name, const QString& device, int requestedId) override;
  int CreateDataSrv(const QString& device) override;
  int ApplyCommAddress(const QString& device) override;
  int SetBusAddress(const QString& addressText, const QString& device, int moduleId) override;
  int OpenConnect(const QString& device) override;
  int OpenConnect() override;
  int CloseConnect(const QString& device) override;
  int CloseConnect() override;
  // Does nothing here and reports 1; the integration accessor overrides it with the real switch.
  int SwitchBaudRate(const QString& device, int baud, int port) override;
  int SetNodeName(const QString& newName, const QString& device, int moduleId) override;
  int SetModuleGroupId(int group, const QString& device, int moduleId) override;
  int SetModuleGroupName(const QString& name, int group, const QString& device) override;
  int RebuildModuleGroups(const QString& device) override;
  // The first argument has no effect: the group is the one stored in the module.
  int AddModuleToGroup(int unused, int moduleId, const QString& device) override;
  int SetDeviceModel(const _DeviceModel& model, const QString& device, int moduleId) override;
  int SetNodeText(const QString& text, const QString& device, int moduleId) override;
  int SetCommAddress(const _Comm_Address_& address, const QString& device) override;
  int BuildNodePaths(const QString& pathRoot, const QString& folderRoot, const QString& device, int moduleId) override;
  int BuildDataFolders(const QString& folderRoot, const QString& device) override;
  int AddExAppendixInfo(const _ExAppendixInfo_& record, const QString& device, int moduleId) override;
  int AddGlobalsVariable(const QString& number, const QString& device, int moduleId) override;
  int AddGlobalsVariable2(const _GlobalsVariable_& record, const QString& device, int moduleId) override;
  // Build the node's paths before this call. For a module it also updates the head's code lists,
  // where the module id is the position.
  int SetFunCodeInterfaceAt(int languageIndex, const QString& device, int moduleId) override;
  int RebindGlobalsVariable2(bool firstList, const QString& device, int moduleId) override;
  int SetFunctionTexts(const std::vector<QString>* texts, const QString& device, int moduleId) override;
  int SetFunctionInfo(const _FunctionInfo_& entry, const QString& device, int moduleId) override;
  int SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source, const QString& device,
                       int moduleId) override;
  int AddFunctionInfo(const _FunctionInfo_& entry, const QString& device, int moduleId) override;

 protected:
  // The module id node writes use: the cascade accessor keeps it, the
  // integration accessor always writes the device node.
  virtual int NodeModuleId(int moduleId) const { return moduleId; }
  // Finds the node after mapping the id through NodeModuleId; id -1 is the device node, and null
  // means there is no such node.
  CDeviceInfo* Node(const QString& device, int moduleId);
};
