/*
 * Keeps the state of the industry node: its definition paths, name, record and the table of
 * service module ids. The record drives the rest, since its folder texts form the paths and its
 * mode flag decides whether the service may be released.
 */
#include "industryinfo.h"

#include <algorithm>

#include "nodepaths.h"

bool CIndustryInfo::BuildPaths(const QString& rootText) {
  const QString root = nodepaths::RootFolder(rootText);
  const bool safe = !root.isEmpty() && CheckParts({{"industry folder", record_.strIndustryFolder, false},
                                                   {"application folder", record_.strAppFolder, false},
                                                   {"function-information version", record_.strFuncInfoVersion, true}});
  // Old paths are dropped before the verdict is acted on, so a refused record cannot leave paths
  // of the previous one behind.
  ClearPaths();
  if (!safe) return false;
  QString node = nodepaths::SubFolder(root, "IndustryApp");
  node = nodepaths::SubFolder(node, record_.strIndustryFolder);
  node = nodepaths::SubFolder(node, record_.strAppFolder);
  if (!nodepaths::StaysInside(node, root)) {
    nodepaths::LogRefused("node folder", node);
    return false;
  }
  BuildCommonPaths(node, record_.strFuncInfoVersion, false);
  return true;
}

void CIndustryInfo::ReleaseDataSrv() {
  if (IndustryMode()) ReleaseOwnDataSrv();
}

void CIndustryInfo::SetIndustryName(const QString& name) {
  industryName_ = name;
  SetName(name);
}

void CIndustryInfo::SetIndustryRecord(const _IndustryRecord_& record, const QString& name) {
  record_ = record;
  SetIndustryName(name);
}

void CIndustryInfo::ResetIndustry() {
  // Must come before the record is reset: the reset turns industry mode off, and ReleaseDataSrv
  // does nothing in that state.
  ReleaseDataSrv();
  srvModuleKeys_.clear();
  SetIndustryName(QString());
  // The record lists are carried over the reset, and then only the first of them is emptied.
  const auto lists = record_.lists;
  record_ = _IndustryRecord_();
  record_.lists = lists;
  record_.lists[0].clear();
  ExtInfo()->nValue1 = 0;
  paths_[kPathNodeFolder].clear();
}

int CIndustryInfo::SrvModuleId(int deviceId, int moduleId) const {
  for (const SrvModuleKey& k : srvModuleKeys_) {
    if (k.deviceId == deviceId && k.moduleId == moduleId) return k.srvModuleId;
  }
  return -1;
}

void CIndustryInfo::ForgetSrvModule(int deviceId, int moduleId) {
  std::erase_if(srvModuleKeys_,
                [&](const SrvModuleKey& k) { return k.deviceId == deviceId && k.moduleId == moduleId; });
}
