// CEditOps: deleting, renaming and amending the open project. Most of these
// change only the device database and record the change in the change log
// for the next save; deleting a device removes it from the project file at
// once. Nothing is rolled back: a step that fails leaves what was done.
#pragma once

#include <QString>

#include "nodeloader.h"
#include "ordeviceinfo.h"
#include "projdata.h"
#include "projectcore/amendcontent.h"
#include "projectcore/subjectprjstate.h"
#include "projectfile.h"

class CEditOps {
 public:
  CEditOps(CProjData& data, CNodeLoader& loader, CProjectFile& file, ISubjectPrjState& observers)
      : d_(data), loader_(loader), file_(file), observers_(observers) {}

  int DeleteAllDeviceInfo();
  int DeleteSelectDevice(const QString& device);
  int DeleteSelectModuleInDevice(const QString& device, const QString& module);
  int DeviceRename(const QString& oldName, const QString& newName);
  int ModuleRename(const QString& oldName, QString& newName, const QString& device);
  int ModuleGroupRename(const QString& name, unsigned group, const QString& device);
  int AmendSelDeviceInfInPrjXml(amendProjXml kind, const QString& device, int moduleId);
  int UpdataFunctionInfo(const QString& device, int moduleId);
  int UpdataFuncCodeInfo(const QString& device, int moduleId);
  int AmendIndustryCommInfInPrjXml(const _Comm_Address_& address);
  int ResetIndustrySrvModVtInfo();

 private:
  CProjData& d_;
  CNodeLoader& loader_;
  CProjectFile& file_;
  ISubjectPrjState& observers_;
};
