/*
 * Keeps the change records that tell whether the open project has unsaved changes. A load gives
 * each device and module a record, Record then marks flag bytes in them, and HasUnsavedChanges
 * looks for a set byte. Records are found by unique id, and the first one with the id wins.
 */
#include "changelog.h"

#include <algorithm>

namespace {

// The flag byte an amendment code sets; -1 for codes that set none.
int FlagOfCode(int code) {
  switch (code) {
    case kCodeModuleAdded: return kAmendAdded;
    case kCodeModuleDeleted: return kAmendDeleted;
    case kCodeRenamed: return kAmendRenamed;
    case kCodeKind4: return kAmendKind4;
    case kCodeKind5: return kAmendKind5;
    case kCodeMonitorList: return kAmendMonitorList;
    case kCodeCustomList: return kAmendCustomList;
    case kCodeVersion: return kAmendVersion;
    case kCodeKind6: return kAmendKind6;
    case kCodeModuleGroups: return kAmendModuleGroups;
    case kCodeUnused14: return kAmendUnused12;
    default: return -1;
  }
}

template <class Flags>
bool AnyChange(const Flags& flags) {
  // The search starts at kAmendAdded to skip byte 0, which BuildAtLoad sets; otherwise a project
  // just loaded would count as changed.
  return std::any_of(flags.begin() + kAmendAdded, flags.end(), [](BYTE b) { return b != 0; });
}

}  // namespace

bool CChangeLog::Record(int code, int deviceId, int moduleId) {
  const int flag = FlagOfCode(code);
  if (flag < 0 || deviceId < 0) return false;
  if (code == kCodeModuleAdded) {
    tagDeviceAmendContent added;
    added.flags[kAmendAdded] = 1;
    added.nDeviceId = deviceId;
    devices_.push_back(std::move(added));
  }
  // The search runs after the append, which may move the records. If loaded device 7 gets module
  // 2, a second record for 7 is appended, but the module goes under the first one.
  auto device = std::find_if(devices_.begin(), devices_.end(),
                             [deviceId](const tagDeviceAmendContent& d) { return d.nDeviceId == deviceId; });
  if (device == devices_.end()) return false;
  // An added device already has its flag in the appended record; an older record with the same id
  // is not marked as added.
  if (code != kCodeModuleAdded) device->flags[static_cast<size_t>(flag)] = 1;
  if (moduleId < 0) return true;
  if (code == kCodeModuleAdded) {
    tagAmendContent module;
    module.flags[kAmendAdded] = 1;
    module.nModuleId = moduleId;
    device->modules.push_back(module);
    return true;
  }
  auto module = std::find_if(device->modules.begin(), device->modules.end(),
                             [moduleId](const tagAmendContent& m) { return m.nModuleId == moduleId; });
  if (module == device->modules.end()) return false;  // no record to mark: passed over
  module->flags[static_cast<size_t>(flag)] = 1;
  return true;
}

void CChangeLog::BuildAtLoad(const std::vector<LoadedDevice>& devices) {
  devices_.clear();
  for (const LoadedDevice& d : devices) {
    tagDeviceAmendContent rec;
    rec.flags[kAmendInLoadedProject] = 1;
    rec.nDeviceId = d.deviceId;
    for (int id : d.moduleIds) {
      tagAmendContent m;
      m.flags[kAmendInLoadedProject] = 1;
      m.nModuleId = id;
      rec.modules.push_back(m);
    }
    devices_.push_back(std::move(rec));
  }
}

bool CChangeLog::HasUnsavedChanges() const {
  if (ProjectFlag(kFlag1) || ProjectFlag(kFlag3) || ProjectFlag(kFlagIndustryComm)) return true;
  for (const tagDeviceAmendContent& d : devices_) {
    if (AnyChange(d.flags)) return true;
    for (const tagAmendContent& m : d.modules)
      if (AnyChange(m.flags)) return true;
  }
  return false;
}

// Byte 0 is cleared too. The records stay so that later changes still find them.
void CChangeLog::ClearFlags() {
  projectFlags_.fill(0);
  for (tagDeviceAmendContent& d : devices_) {
    d.flags.fill(0);
    for (tagAmendContent& m : d.modules) m.flags.fill(0);
  }
}
