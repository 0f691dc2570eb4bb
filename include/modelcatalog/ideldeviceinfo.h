// IDelDeviceInfo: the delete accessor of the device database.
//
// The project code and the workbench shell remove devices, modules and the
// parts of a node that are rebuilt when its definitions change through it.
// Get it from IDeviceManage::CreateIDelDeviceInfo; it belongs to the
// IDeviceManage (never delete it). Nodes are addressed as in IGetDeviceInfo
// (empty device name = the selected device; module id below 0 = the device).
// A node that is not found gives 0 and nothing changes.
//
// Data services never outlive the parameter records they could reach, in and
// out of industry mode:
// - deleting one device first closes and destroys its own data service; the
//   industry's service (which serves every device in industry mode) drops
//   the device's modules and monitored codes and goes on serving the others;
//   with the last device it is closed and destroyed too;
// - deleting all devices (DeleteAllDevice, DeleteDevices) closes and destroys
//   every device's service and the industry's;
// - deleting a module, resetting a node's parameter set or deleting its first
//   variable list first takes that node's codes out of every service that
//   could reach them (the device's and the industry's: monitored codes, module
//   heartbeats and, for a deleted module, its module entry), leaving the
//   services themselves in place.
// A caller still stops its own workers that use a node before deleting it.
#pragma once

#include <QString>

class IDelDeviceInfo {
 public:
  IDelDeviceInfo() = default;
  IDelDeviceInfo(const IDelDeviceInfo&) = default;
  IDelDeviceInfo& operator=(const IDelDeviceInfo&) = default;
  virtual ~IDelDeviceInfo() = default;

  // Every device and module (and their services), then the industry node is
  // reset (name, record texts, mode, service, function tree); the device id
  // counter starts again, so the next devices get their requested ids.
  virtual void DeleteAllDevice() = 0;
  // Every entry, the industry node included: only the IDeviceManage's
  // destruction may follow.
  virtual void ClearStore() = 0;
  // Every device and module (and their services, the industry's included);
  // the industry node's names, record, mode and tree stay. The id counter starts again.
  virtual void DeleteDevices() = 0;
  // Empty module name: the device; else the module of that name. 1 deleted, 0 not found.
  virtual int DeleteNodeByName(const QString& device, const QString& module) = 0;
  // Module id below 0: the device; else the module with that id. 1 deleted, 0 not found.
  virtual int DeleteNode(const QString& device, int moduleId) = 0;
  // The node's parameter set is replaced by an empty one (load it again with
  // ISetDeviceInfo::SetFunCodeInterfaceAt).
  virtual int ResetFunCodeInterface(const QString& device, int moduleId) = 0;
  // The node's function tree is replaced by an empty one.
  virtual int ResetFunctionQueryer(const QString& device, int moduleId) = 0;
  // Empties the node's second variable list.
  virtual int DeleteGlobalsVariable2(const QString& device, int moduleId) = 0;
  // Removes the first second-list entry of that code number (1, 0 none).
  virtual int DeleteGlobalsVariable2(const QString& number, const QString& device, int moduleId) = 0;
  // Empties the node's first variable list (with its code copies) and its recorded numbers.
  virtual int DeleteGlobalsVariable(const QString& device, int moduleId) = 0;
  // Clears the active flag of the first first-list entry whose code has that
  // number (1, 0 none); the entry stays.
  virtual int DeleteGlobalsVariable(const QString& number, const QString& device, int moduleId) = 0;
  // Empties the node's appendix list.
  virtual int ClearExAppendixInfo(const QString& device, int moduleId) = 0;
  // Closes and destroys the device's data service (1 also when it has none).
  virtual int CloseDataSrv(const QString& device) = 0;
  // Closes and destroys the industry's data service, in industry mode only;
  // 1, 0 when the store has no industry node.
  virtual int CloseIndustryDataSrv() = 0;
};
