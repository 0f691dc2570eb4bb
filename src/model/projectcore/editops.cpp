/*
 * Applies deletions, renames and amendments to the open project's device database, mostly by
 * finding a node by name, changing it through the cascade writer and recording a change code for
 * the next save. Module id -1 stands for the device itself. Where function data or nodes are about
 * to go, the release hooks run first, so whoever registered one can let go while the data still
 * exists.
 */
#include "editops.h"

#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "win/paths.h"

int CEditOps::DeleteAllDeviceInfo() {
  // Stops at the first device that cannot be deleted: with A, B and C, a failure on B leaves A
  // gone and B and C in place.
  for (const QString& device : d_.DeviceNames())
    if (!DeleteSelectDevice(device)) return 0;
  return 1;
}

int CEditOps::DeleteSelectDevice(const QString& device) {
  // The project file comes first: if it refuses, the hooks have not run and the database still
  // holds the device.
  if (!file_.DeleteSelectDeviceInPrjXmlImmediately(device)) return 0;
  d_.RunReleaseHooks(device);
  d_.del->DeleteNode(device, -1);
  return 1;
}

int CEditOps::DeleteSelectModuleInDevice(const QString& device, const QString& module) {
  const int id = d_.CascadeReader()->GetModuleIdByName(device, module);
  if (id >= 0 && !module.isEmpty()) {  // an unknown module changes nothing
    // Recorded before the node goes, with the id looked up while the module still existed.
    d_.RecordChange(kCodeModuleDeleted, device, id);
    d_.RunReleaseHooks(device);
    d_.del->DeleteNodeByName(device, module);
  }
  return 1;
}

int CEditOps::DeviceRename(const QString& oldName, const QString& newName) {
  // Must precede the duplicate check, which would find the device's own name and refuse it.
  if (oldName == newName) return 1;
  if (d_.DeviceNames().contains(newName)) return 0;
  if (!win::IsSafePathComponent(newName)) {
    CLog::Instance()->Error("device name \"%s\" cannot name a folder; not renamed", qUtf8Printable(newName));
    return 0;
  }
  ISetDeviceInfo* set = d_.devices->CreateISetDeviceInfo(Cascade);
  if (!set->SetNodeName(newName, oldName, -1)) return 0;
  // The device's folder follows the name when the project is saved.
  const auto was = d_.folderOf.find(oldName);
  // Maps the present name to the folder still on disk. Renaming A to B stores B→A; then B to C
  // drops that entry and stores C→A; going back to A leaves no entry, since folder and name agree
  // again.
  const QString folder = was == d_.folderOf.end() ? oldName : was->second;
  if (was != d_.folderOf.end()) d_.folderOf.erase(was);
  if (folder != newName) d_.folderOf[newName] = folder;
  d_.RecordChange(kCodeRenamed, newName, -1);
  set->BuildNodePaths(d_.deviceFolder, d_.projectFolder, newName, -1);
  return 1;
}

int CEditOps::ModuleRename(const QString& oldName, QString& newName, const QString& device) {
  ISetDeviceInfo* set = d_.CascadeWriter();
  IGetDeviceInfo* get = d_.CascadeReader();
  const int id = oldName.isEmpty() ? -1 : get->GetModuleIdByName(device, oldName);
  if (id < 0) return 0;  // not a module of the device (the device itself is renamed by DeviceRename)
  // Every window that renames a module is held to the same rules: an
  // unchanged or blank name is no rename, and a name has at most
  // kMaxNodeNameLen characters.
  if (newName == oldName || newName.trimmed().isEmpty() || newName.size() > CLogicManage::kMaxNodeNameLen) return 0;
  _DeviceModel model;
  get->GetDeviceModel(model, device, id);
  // The typed name gets the module's address as suffix: "Pump" at address "3" becomes "Pump_3",
  // and the caller gets that back in newName.
  const QString full = newName + "_" + model.strAddress;
  if (!win::IsSafePathComponent(full)) {
    CLog::Instance()->Error("module name \"%s\" cannot name a folder; not renamed", qUtf8Printable(full));
    return 0;
  }
  newName = full;
  if (!set->SetNodeName(newName, device, id)) return 0;
  d_.RecordChange(kCodeRenamed, device, id);
  observers_.NotifyDriveRename(newName, oldName, device);
  return 1;
}

int CEditOps::ModuleGroupRename(const QString& name, unsigned group, const QString& device) {
  d_.CascadeWriter()->SetModuleGroupName(name, static_cast<int>(group), device);
  d_.RecordChange(kCodeModuleGroups, device, -1);
  return 1;
}

int CEditOps::AmendSelDeviceInfInPrjXml(amendProjXml kind, const QString& device, int moduleId) {
  int code = 0;
  switch (kind) {
    case amendMonitorList: code = kCodeMonitorList; break;
    case amendCustomList: code = kCodeCustomList; break;
    case amendKind4: code = kCodeKind4; break;
    case amendKind5: code = kCodeKind5; break;
    case amendKind6: code = kCodeKind6; break;
    // Other kinds have nothing to record and still count as success.
    default: return 1;
  }
  d_.RecordChange(code, device, moduleId);
  return 1;
}

int CEditOps::UpdataFunctionInfo(const QString& device, int moduleId) {
  // The old queryer is reset before the functions are loaded again; if that fails, nothing is
  // loaded.
  if (!d_.del->ResetFunctionQueryer(device, moduleId)) return 0;
  return loader_.LoadNodeFunctions(moduleId, device);
}

int CEditOps::UpdataFuncCodeInfo(const QString& device, int moduleId) {
  d_.RunReleaseHooks(device);
  if (!d_.del->ResetFunCodeInterface(device, moduleId)) return 0;
  return loader_.LoadNodeFunCodes(moduleId, device);
}

int CEditOps::AmendIndustryCommInfInPrjXml(const _Comm_Address_& address) {
  if (!d_.industry || !d_.industry->SetIndustryCommAddress(address)) return 0;
  // Flagged only once the industry has accepted the address.
  d_.changes.SetProjectFlag(CChangeLog::kFlagIndustryComm);
  return 1;
}

int CEditOps::ResetIndustrySrvModVtInfo() { return d_.industry ? d_.industry->RebuildIndustryModules() : 0; }
