// CIndustryInfo: the one industry node of a project (entry 0 of the device
// store). It carries the industry's name and record, its link address and
// function tree, and in industry mode the one data service that serves every
// device of the project.
#pragma once

#include <vector>

#include "deviceinfo.h"

class CIndustryInfo : public CDeviceInfo {
 public:
  CIndustryInfo() { kind_ = kNodeIndustry; }
  void SetNodeKind() override { kind_ = kNodeIndustry; }
  // Definitions below "IndustryApp/<industry folder>/<application folder>/";
  // the function-information folder is "FunctionInf <version>" (never the
  // wide form).
  bool BuildPaths(const QString& root) override;
  // Only in industry mode: the industry's service serves the whole line.
  void ReleaseDataSrv() override;

  bool IndustryMode() const { return record_.byIndustryMode != 0; }
  void SetIndustryMode(bool on) { record_.byIndustryMode = on ? 1 : 0; }
  QString GetIndustryName() const { return industryName_; }
  // Industry name and node name (the record's name stays).
  void SetIndustryName(const QString& name);
  _IndustryRecord_ GetIndustryRecord() const { return record_; }
  const _IndustryRecord_& Record() const { return record_; }
  // Copies the record (flag included); industry name and node name = name.
  void SetIndustryRecord(const _IndustryRecord_& record, const QString& name);
  std::vector<_SelModelInfo>* AllowedDevices() { return &allowedDevices_; }
  // Releases the service (in industry mode) and empties names, record texts,
  // the first record list and the node folder; industry mode off.
  void ResetIndustry();

  // The service module ids of the industry's module list: the module id
  // itself, or a fresh id for a module whose id an earlier device already
  // uses (modules of one line must be told apart by the service).
  struct SrvModuleKey {
    int deviceId;
    int moduleId;
    int srvModuleId;
  };
  void SetSrvModuleKeys(std::vector<SrvModuleKey> keys) { srvModuleKeys_ = std::move(keys); }
  // -1 when the industry's module list has no such module.
  int SrvModuleId(int deviceId, int moduleId) const;
  // The module leaves the keys.
  void ForgetSrvModule(int deviceId, int moduleId);

 private:
  std::vector<SrvModuleKey> srvModuleKeys_;
  QString industryName_;
  std::vector<_SelModelInfo> allowedDevices_;
  _IndustryRecord_ record_;
};
