// IGetDeviceInfo: the read accessor of the device database.
//
// Every library asks the device database about one device of the open project
// through it: modules, names, ids and bus addresses, the data service and its
// connection state, the parameter set, paths and data folders, the model and
// link records, the lists a node keeps, and its function-page tree.
//
// Get one from IDeviceManage::CreateIGetDeviceInfo (by device kind, id or
// name); it belongs to the IDeviceManage and lives as long as it does (never
// delete it). There are two: the cascade accessor (devices with bus modules)
// and the integration accessor (one drive; module questions get constants and
// module ids are ignored, so every node question lands on the device node).
//
// Addressing, for every operation:
// - a device is named by its name, compared case-sensitively, first match;
//   an empty name means the selected device (IDeviceManage::SetSelectDevice),
//   and with nothing selected it behaves as a name no device has;
// - a module is named by its unique id; a module id below 0 means the device
//   node itself;
// - a name that no node has gives the failure value (0, -1, null, false or an
//   empty text) and leaves out parameters as they were.
//
// Industry mode (IDeviceManage::GetIndustryEffect): GetDataSrv and
// GetCommAddress answer from the industry node for every name (also one that
// no device has), and GetConnectState and GetDevRunStatus follow GetDataSrv.
//
// Pointers to lists belong to the node (function-entry lists to its tree): the
// caller borrows them until the node is deleted or the list rebuilt. Nothing
// is cached: each call looks the node up again. No call locks, logs or throws.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "modelcatalog/devicerecords.h"
#include "modelcatalog/funcqueryer.h"
#include "modelcatalog/nodekinds.h"
#include "portlayer/commaddress.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;

class IGetDeviceInfo {
 public:
  IGetDeviceInfo() = default;
  IGetDeviceInfo(const IGetDeviceInfo&) = default;
  IGetDeviceInfo& operator=(const IGetDeviceInfo&) = default;
  virtual ~IGetDeviceInfo() = default;

  // ---- modules ------------------------------------------------------------------------
  // Number of module nodes (0 for an integration device).
  virtual int GetModuleNum(const QString& device) = 0;
  // Appends (without emptying) the bus address of each module in list order;
  // the integration accessor appends the device's own address. 1; 0 unknown device.
  virtual int GetDevModAddrArray(std::vector<unsigned>& out, const QString& device) = 0;
  // Device by unique id: out = the unique ids of its modules in list order. 1;
  // 0 unknown device. Integration accessor: 1 and out untouched.
  virtual int GetModuleIdArrayById(std::vector<unsigned>& out, unsigned deviceId) = 0;
  // As GetModuleIdArrayById, device by name.
  virtual int GetModuleIdArray(std::vector<unsigned>& out, const QString& device) = 0;
  // Unique id of module number `index` (0 = first module, -1 = the device
  // itself); 0 when there is no such module. Integration accessor: 0.
  virtual int GetModuleIdByIndex(const QString& device, int index) = 0;
  // Unique id of the first node, device node first, with that bus address;
  // -1 when none. Integration accessor: 0.
  virtual int GetModuleIdByAddr(const QString& device, unsigned address) = 0;
  // Name of the device with that unique id (module id < 0) or of its module;
  // empty when not found. Integration accessor: the device's name.
  virtual QString GetNodeNameById(unsigned deviceId, int moduleId) = 0;
  // Name of the selected device; empty when nothing is selected.
  virtual QString GetNodeName() = 0;
  // Name of the module (empty for module id < 0). Integration accessor: the
  // device name it was given, without a lookup.
  virtual QString GetModuleName(int moduleId, const QString& device) = 0;
  // Empty module name: the device's unique id; else the unique id of the first
  // module of that name. -1 when none.
  virtual int GetModuleIdByName(const QString& device, const QString& module) = 0;

  // ---- data service ---------------------------------------------------------------------
  // The device's data service (all its modules share it); null when it has
  // none. In industry mode: the industry's service, for any name.
  virtual CDataSrvBase* GetDataSrv(const QString& device) = 0;
  // out = whether the module (cascade) or the device (integration) is online,
  // as the data service last saw it (no I/O). 1; 0 without a service.
  virtual int GetConnectState(bool& out, const QString& device, int moduleId) = 0;
  // out = the run-state text from the node's parameter set; returns that
  // state's flag. 0 and out emptied without a service (integration: also when
  // offline).
  virtual int GetDevRunStatus(QString& out, const QString& device, int moduleId) = 0;
  // The id under which GetDataSrv(device) knows the module; use it for the
  // service's module operations (ReadModuleFunCode ...). Outside industry mode
  // it is the module id itself; in industry mode the industry service's id of
  // this device's module (see iindustryproc.h), -1 when the service does not
  // list it. A module id below 0 is returned unchanged.
  virtual int GetSrvModuleId(const QString& device, int moduleId) = 0;
  // out = copies of the device's module groups (emptied first). 1. Integration: 1, out untouched.
  virtual int GetModuleGroupInfo(std::vector<_moduleGroupInfo>& out, const QString& device) = 0;

  // ---- paths and folders (native, folders end with '/') -------------------------------------
  // One of the node's definition paths (kPath..., nodekinds.h).
  virtual QString GetNodePath(int kind, const QString& device, int moduleId) = 0;
  // One of the device's project data folders (kData..., nodekinds.h).
  virtual QString GetDataFolderPath(int kind, const QString& device) = 0;

  // ---- node lists (owned by the node) -----------------------------------------------------
  virtual std::vector<_DeviceVersionInfo_>* GetDeviceVersionInfo(const QString& device, int moduleId) = 0;
  virtual std::vector<_DeviceExAppendix_>* GetDeviceExAppendix(const QString& device, int moduleId) = 0;
  virtual _NodeExtInfo_* GetNodeExtInfo(const QString& device) = 0;
  virtual std::vector<_DeviceSelSPAppInfo_>* GetDeviceSelSPAppInfo(const QString& device, int moduleId) = 0;
  // The models a cascade device's modules may take; null for integration.
  virtual std::vector<_SelModelInfo>* GetSelModelInfo(const QString& device) = 0;
  virtual std::vector<_ExAppendixInfo_>* GetExAppendixInfo(const QString& device, int moduleId) = 0;
  // First variable list: entries own their code copies.
  virtual std::vector<_GlobalsVariable_>* GetGlobalsVariable(const QString& device, int moduleId) = 0;
  // Second variable list: entries borrow codes of the parameter set.
  virtual std::vector<_GlobalsVariable_>* GetGlobalsVariable2(const QString& device, int moduleId) = 0;

  // ---- records ------------------------------------------------------------------------------
  // Node by device and module name (empty module name: the device). Integration: the device.
  virtual bool GetDeviceModelByName(_DeviceModel& out, const QString& device, const QString& module) = 0;
  virtual bool GetDeviceModel(_DeviceModel& out, const QString& device, int moduleId) = 0;
  // The device's link address (industry mode: the industry's). 1; 0 unknown device.
  virtual int GetCommAddress(_Comm_Address_& out, const QString& device) = 0;
  // The node's bus address, also as decimal text ("12"). Cascade accessor with
  // module id < 0: address 0 and an empty text.
  virtual QString GetModuleAddrText(unsigned& address, const QString& device, int moduleId) = 0;

  // ---- parameter sets --------------------------------------------------------------------------
  virtual CFunCodeInterface* GetFunCodeInterface(const QString& device, int moduleId) = 0;
  // The device's per-module code lists: entry i holds module i's codes (an
  // integration device: one entry). A position without a loaded module holds
  // an empty list, never a null pointer.
  virtual std::vector<std::vector<CFunCode*>*>* GetFunCodeInterfaceList(const QString& device) = 0;

  // ---- special applications --------------------------------------------------------------------
  virtual std::vector<_SpecailAppDeviceInfo*>* GetSpecialAppDeviceInfo(const QString& device) = 0;
  virtual _SpecailAppDeviceInfo* GetSpecialAppDeviceByIndex(unsigned index, const QString& device) = 0;
  virtual _SpecailAppDeviceInfo* FindSpecialAppDevice(const QString& first, const QString& second,
                                                      const QString& device) = 0;
  // Per language, the text table of the node's function tree.
  virtual std::vector<std::vector<QString>>* GetNodeRefList(const QString& device, int moduleId) = 0;

  // ---- function-page tree (CFuncQueryer, funcqueryer.h) -------------------------------------------
  // Always the device node's tree.
  virtual FunctionList* GetFunctionsAtIndexPath(const int* indexPath, const QString& device) = 0;
  // The name path runs from the deepest entry name (element 0) up to
  // [..., first-level entry, (module name), device name, top name]; the tree
  // is chosen by the device (and module) names, which are removed from the
  // array: afterwards it holds the entry names only. A path of fewer than two
  // names finds nothing. In industry mode a device name that no device has
  // selects the industry tree (the name is then its first-level entry).
  virtual int GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out) = 0;
  virtual FunctionList* GetFunctionsAtName(const QString& name, const QString& device, int moduleId) = 0;
  virtual FunctionList* GetFunctionAtName(QStringList* namePath) = 0;
  virtual FunctionList* GetChildFunctionsByKey(int keyLow, int keyHigh, int& index, const QString& device,
                                               int moduleId) = 0;
  virtual int GetFunctionById(int functionId, _FunctionInfo_& out, const QString& device, int moduleId) = 0;
  virtual FunctionList* GetChildFunctionsById(int functionId, const QString& device, int moduleId) = 0;
  virtual int GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out, const QString& device,
                                   int moduleId) = 0;
  virtual int GetRootFunctionInfo(_FunctionInfo_& out, const QString& device, int moduleId) = 0;
  virtual int GetFunctionPages(unsigned depth, PageList& out, const QString& device, int moduleId) = 0;
  // The module tree's entries of depth below 3 (pre-order, root first), each
  // depth reported one deeper. 0 for module id < 0 and on the integration accessor.
  virtual int GetModuleFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                                     const QString& device, int moduleId) = 0;
  // The device tree's entries of depth below 3, pre-order, root first (depth
  // 0): name, tool-bar image path and depth appended in parallel. 1.
  virtual int GetFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                               const QString& device) = 0;
};
