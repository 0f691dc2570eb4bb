// The change log of the open project: which devices and modules were added,
// deleted or changed since the project was loaded or last saved. The editing
// operations of CLogicManage record into it; CLogicManage::CheckPrjAmend
// tests it and the save rewrites the devices it lists.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "win/types.h"

// Flag bytes of a device or module change record.
enum : int {
  kAmendInLoadedProject = 0,  // the node was in the loaded project (not a change)
  kAmendAdded = 1,            // code 4
  kAmendDeleted = 2,          // code 5: a module of the device was deleted / the module was deleted
  kAmendUnused3 = 3,
  kAmendRenamed = 4,        // code 6
  kAmendKind4 = 5,          // code 7: amendProjXml kind 4
  kAmendKind5 = 6,          // code 8: amendProjXml kind 5
  kAmendMonitorList = 7,    // code 9: amendProjXml kind 2
  kAmendCustomList = 8,     // code 10: amendProjXml kind 3
  kAmendVersion = 9,        // code 11: the firmware version changed
  kAmendKind6 = 10,         // code 12: amendProjXml kind 6
  kAmendModuleGroups = 11,  // code 13: module groups rebuilt or renamed
  kAmendUnused12 = 12,      // code 14
  kAmendFlagCount = 13,
};

// Amendment codes with which the editing operations record a change.
enum : int {
  kCodeModuleAdded = 4,
  kCodeModuleDeleted = 5,
  kCodeRenamed = 6,
  kCodeKind4 = 7,
  kCodeKind5 = 8,
  kCodeMonitorList = 9,
  kCodeCustomList = 10,
  kCodeVersion = 11,
  kCodeKind6 = 12,
  kCodeModuleGroups = 13,
  kCodeUnused14 = 14,
};

// What another window changed in a device (CLogicManage::AmendSelDeviceInfInPrjXml).
enum amendProjXml : std::int32_t {
  amendMonitorList = 2,  // the monitor list changed
  amendCustomList = 3,   // the custom list changed
  amendKind4 = 4,
  amendKind5 = 5,
  amendKind6 = 6,
};

// The change record of one module.
struct tagAmendContent {
  std::array<BYTE, kAmendFlagCount> flags{};
  std::int32_t nModuleId = -1;
};

// The change record of one device with its modules' records.
struct tagDeviceAmendContent {
  std::array<BYTE, kAmendFlagCount> flags{};
  std::int32_t nDeviceId = -1;  // the device's unique id
  std::vector<tagAmendContent> modules;
};
