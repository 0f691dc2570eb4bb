// CChangeLog: the change log of the open project (records in
// projectcore/amendcontent.h): five project change flags and one change
// record per device with its module records.
//
// The project flags: [0] a new project without a file (set by the industry
// set-up), [4] the industry's link address changed; [2] the industry name
// changed (read by the save, set by nothing yet); [1] and [3] count as
// unsaved changes but nothing sets them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "projectcore/amendcontent.h"

class CChangeLog {
 public:
  enum : int {
    kFlagNewProject = 0,
    kFlag1 = 1,
    kFlagIndustryName = 2,
    kFlag3 = 3,
    kFlagIndustryComm = 4,
    kProjectFlagCount = 5,
  };

  // One device of a loaded project: its unique id and, for a cascade device,
  // its module ids.
  struct LoadedDevice {
    int deviceId = -1;
    std::vector<int> moduleIds;
  };

  void SetProjectFlag(int flag) { projectFlags_.at(static_cast<std::size_t>(flag)) = 1; }
  bool ProjectFlag(int flag) const { return projectFlags_.at(static_cast<std::size_t>(flag)) != 0; }

  // Records a change of the device with that unique id (module id -1: the
  // device itself). Code 4 appends a device record (and, with a module id, a
  // module record under the device's first record); codes 5 to 14 set their
  // flag byte in the device's first record and, with a module id, in that
  // module's record under it. A negative device id or an unknown code records
  // nothing; so does a module change whose device or module record is
  // missing (modules of integration devices have none). False when nothing
  // was recorded.
  bool Record(int code, int deviceId, int moduleId);

  // Empties the log and gives every loaded device a record with flag byte 0
  // set, and each listed module one too.
  void BuildAtLoad(const std::vector<LoadedDevice>& devices);
  // True when project flag 1, 3 or 4, or any of the flag bytes 1 to 12 of any
  // record, is set.
  bool HasUnsavedChanges() const;
  // Clears the five project flags and every flag byte of every record; the records stay.
  void ClearFlags();
  // Empties the record list (the flags stay).
  void ClearRecords() { devices_.clear(); }

  const std::vector<tagDeviceAmendContent>& Devices() const { return devices_; }

 private:
  std::array<BYTE, kProjectFlagCount> projectFlags_{};
  std::vector<tagDeviceAmendContent> devices_;
};
