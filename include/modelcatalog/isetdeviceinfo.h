// ISetDeviceInfo: the write accessor of the device database.
//
// The project loader fills the database through it, one call sequence per
// device and module, and editors change names, groups, models, addresses and
// connections through it. Get one from IDeviceManage::CreateISetDeviceInfo (by
// device kind, id or name); it belongs to the IDeviceManage (never delete it).
// The cascade accessor addresses modules by module id; the integration
// accessor ignores module ids and always addresses the device node.
//
// Addressing as IGetDeviceInfo: device by name (empty = the selected device),
// module by unique id (below 0 = the device node). A node that does not exist
// gives 0 (-100 for OpenConnect/CloseConnect). Records are copied in; only the
// text table of SetFunctionTexts is kept by pointer.
//
// Loading one device (what the project loader does):
//   int id = set->AddNode(kind, name, "", savedId);          // integration or cascade accessor
//   set->SetDeviceModel(model, name, -1);                    // sets the bus address from its text
//   set->SetCommAddress(address, name);
//   set->AddExAppendixInfo(entry, name, -1) ...; variables ...
//   for each module: set->AddNode(2, moduleName, name, savedModuleId) -> module id m,
//                    set->SetDeviceModel(moduleModel, name, m), ..., set->BuildNodePaths(..., name, m)
//   set->RebuildModuleGroups(name); set->SetModuleGroupName(...) ...
//   set->BuildNodePaths(deviceFolder, projectFolder, name, -1);
//   set->SetFunCodeInterfaceAt(language, name, -1 or m); set->RebindGlobalsVariable2(false/true, ...);
//   function trees: SetFunctionInfo (root), AddFunctionInfo per entry, SetFunctionTexts
//   outside industry mode, last: set->CreateDataSrv(name);
//
// Module ids need not be contiguous (a project whose middle module was deleted
// loads as it was saved). No call locks, logs or throws; the data-service calls
// take the service's own locks.
#pragma once

#include <QString>
#include <vector>

#include "modelcatalog/devicerecords.h"
#include "modelcatalog/funcqueryer.h"
#include "modelcatalog/nodekinds.h"
#include "portlayer/commaddress.h"

class ISetDeviceInfo {
 public:
  ISetDeviceInfo() = default;
  ISetDeviceInfo(const ISetDeviceInfo&) = default;
  ISetDeviceInfo& operator=(const ISetDeviceInfo&) = default;
  virtual ~ISetDeviceInfo() = default;

  // ---- nodes ----------------------------------------------------------------------------
  // Cascade accessor: kind 1 adds a cascade device, kind 2 a module to
  // `device` (-1 when `device` is empty or names no cascade device), any
  // other kind adds nothing (0). Integration accessor: always an integration
  // device (kind and device ignored). The node is named `name` and gets the
  // requested id when that is above its counter, else counter + 1. Returns
  // the new node's unique id.
  virtual int AddNode(int kind, const QString& name, const QString& device, int requestedId) = 0;

  // ---- data service (created through LinkHub's data-service owner) ---------------------
  // Chooses the protocol from the model's equipment and detail texts and
  // creates (or finds again, with the stored address) the device's data
  // service: a bus service listing every module node under its own id when
  // the device has modules, else a single-device service. 1 when the device
  // exists, even when its protocol has no service.
  virtual int CreateDataSrv(const QString& device) = 0;
  // Hands the stored link address to the data service (used at its next connect).
  virtual int ApplyCommAddress(const QString& device) = 0;
  // Bus address of the node from decimal text ("12abc" gives 12, "abc" 0),
  // also handed to the module's entry of the device's data service.
  virtual int SetBusAddress(const QString& addressText, const QString& device, int moduleId) = 0;
  // The data service's connect result; -100 without device or service.
  virtual int OpenConnect(const QString& device) = 0;
  virtual int OpenConnect() = 0;  // the selected device
  virtual int CloseConnect(const QString& device) = 0;
  virtual int CloseConnect() = 0;  // the selected device
  // Integration accessor: moves the device's serial link to a new baud rate
  // and port and reconnects (1; 0 without a service, when the service refuses
  // or does not reconnect); the stored address stays. Cascade accessor: 1,
  // nothing done.
  virtual int SwitchBaudRate(const QString& device, int baud, int port) = 0;

  // ---- names, groups, records -------------------------------------------------------------
  // 1 at once when the new name equals `device`; otherwise renames the node.
  // Paths and folders are not rebuilt.
  virtual int SetNodeName(const QString& newName, const QString& device, int moduleId) = 0;
  // The module's group number in its model (0 for module id < 0). Integration: 1, nothing.
  virtual int SetModuleGroupId(int group, const QString& device, int moduleId) = 0;
  // Every group entry of that number (up to the first without members) and its
  // member modules take the name. Always 0. Integration: 1, nothing.
  virtual int SetModuleGroupName(const QString& name, int group, const QString& device) = 0;
  // The device's group list rebuilt from its modules' group numbers, in module
  // order. Integration: 1, nothing.
  virtual int RebuildModuleGroups(const QString& device) = 0;
  // Enters one module into the device's group list (first argument unused).
  virtual int AddModuleToGroup(int unused, int moduleId, const QString& device) = 0;
  // The node keeps a copy; its id becomes the node's unique id, and the bus
  // address the decimal value of its address text.
  virtual int SetDeviceModel(const _DeviceModel& model, const QString& device, int moduleId) = 0;
  // The model's free text.
  virtual int SetNodeText(const QString& text, const QString& device, int moduleId) = 0;
  // Stores the link address; the data service gets it through ApplyCommAddress.
  virtual int SetCommAddress(const _Comm_Address_& address, const QString& device) = 0;
  // Data folders below `folderRoot` (the project folder), then definition paths
  // below `pathRoot` (the installed device folder). Both roots may be written
  // the original way (backslashes, ".\" for the program folder); the results
  // are native. 0 also when a name or catalogue text cannot be a path
  // component (then the refused paths are empty and the log says why).
  virtual int BuildNodePaths(const QString& pathRoot, const QString& folderRoot, const QString& device,
                             int moduleId) = 0;
  virtual int BuildDataFolders(const QString& folderRoot, const QString& device) = 0;
  // Appends to the node's appendix list; the new count (0: no node).
  virtual int AddExAppendixInfo(const _ExAppendixInfo_& record, const QString& device, int moduleId) = 0;

  // ---- variables and parameter sets ----------------------------------------------------------
  // First variable list: activates the code's entry, or records the number and
  // adds an entry with a copy of the code. The list count, 0 when already
  // active or the code is not (yet) in the parameter set.
  virtual int AddGlobalsVariable(const QString& number, const QString& device, int moduleId) = 0;
  // Second variable list: appends the record (unless its number is already
  // active); the list count when the parameter set has the code, else 0.
  virtual int AddGlobalsVariable2(const _GlobalsVariable_& record, const QString& device, int moduleId) = 0;
  // Loads the node's parameter set in that language; for a module, its code
  // list becomes entry <module id> of the device's per-module code lists
  // (positions of missing modules hold empty lists). 1; 0 when the definitions
  // could not be read or the module id is beyond kMaxModulePosition.
  virtual int SetFunCodeInterfaceAt(int languageIndex, const QString& device, int moduleId) = 0;
  // true: first-list entries rebuilt from the recorded numbers; false: every
  // second-list entry bound to the set's code of its number (entries without
  // a code are removed). 1.
  virtual int RebindGlobalsVariable2(bool firstList, const QString& device, int moduleId) = 0;

  // ---- function-page tree -----------------------------------------------------------------------
  // Names and second texts of the tree's entries from the table (kept by
  // pointer: it must outlive the tree's use of it).
  virtual int SetFunctionTexts(const std::vector<QString>* texts, const QString& device, int moduleId) = 0;
  // The tree's root entry (the node's own entry).
  virtual int SetFunctionInfo(const _FunctionInfo_& entry, const QString& device, int moduleId) = 0;
  // The keyed entry's two state values from the source's two text numbers.
  virtual int SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source, const QString& device,
                               int moduleId) = 0;
  // Inserts the entry under its key (parents first, ascending order).
  virtual int AddFunctionInfo(const _FunctionInfo_& entry, const QString& device, int moduleId) = 0;
};

// Highest module id whose code list may be placed in a device's per-module
// code lists (positions are padded up to it).
constexpr int kMaxModulePosition = 4095;
