// IIndustryProc: the accessor of the project's industry node.
//
// Every project has one industry node: the machine or line its devices belong
// to. It carries the industry's name and record, its link address, its own
// function tree and, in industry mode, the one data service that serves every
// device of the project: a bus service over the industry's link whose module
// list holds every module of every device. Devices then get no services of
// their own, and the read accessors answer link questions (GetDataSrv,
// GetCommAddress) with the industry's.
//
// Get it from IDeviceManage::CreateIIndustryIndo; it belongs to the
// IDeviceManage (never delete it). Every operation works on the industry node
// that the store holds at the time of the call; after IDelDeviceInfo::ClearStore
// the operations answer 0, null or -100.
//
// Loading an industry (what the project loader does):
//   ind->SetIndustryRecord(record);              // record.byIndustryMode = 1 switches industry mode on
//   ind->SetIndustryCommAddress(address);
//   ind->BuildIndustryPaths(deviceFolder, projectFolder);
//   function tree: SetIndustryRootFunction, AddIndustryFunction..., SetIndustryFunctionTexts
//   ... devices and modules through ISetDeviceInfo (without CreateDataSrv) ...
//   ind->CreateIndustryDataSrv();                 // after the devices, in industry mode
//
// Module ids in industry mode: module ids are unique only within a device, so
// the industry service knows each module under a service module id that is
// unique on the line (IGetDeviceInfo::GetSrvModuleId gives it): the module's
// own id, except for a module whose id an earlier device's module already
// uses, which gets a fresh id above every module id of the project.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "modelcatalog/devicerecords.h"
#include "modelcatalog/funcqueryer.h"
#include "portlayer/commaddress.h"

class CDataSrvBase;

class IIndustryProc {
 public:
  IIndustryProc() = default;
  IIndustryProc(const IIndustryProc&) = default;
  IIndustryProc& operator=(const IIndustryProc&) = default;
  virtual ~IIndustryProc() = default;

  // ---- state and records ------------------------------------------------------------------
  virtual bool GetIndustryEffect() = 0;  // industry mode on
  virtual QString GetIndustryName() = 0;
  virtual CDataSrvBase* GetIndustryDataSrv() = 0;               // null when none
  virtual int GetIndustryCommAddress(_Comm_Address_& out) = 0;  // 1
  virtual int GetIndustryRecord(_IndustryRecord_& out) = 0;     // 1
  // The models the industry's devices may take (filled by the project loader).
  virtual std::vector<_SelModelInfo>* GetIndustrySelModelInfo() = 0;
  virtual _NodeExtInfo_* GetIndustryExtInfo() = 0;
  // 62 when industry mode is on, the project has a device and the record's
  // industry folder is "TQ" and its application folder "470"; else -1.
  virtual int GetIndustryPrtc() = 0;
  virtual QString GetIndustryPath(int kind) = 0;        // kPath... (nodekinds.h)
  virtual QString GetIndustryDataFolder(int kind) = 0;  // kData... (nodekinds.h)
  // Per language, the text table to hand to SetIndustryFunctionTexts.
  virtual std::vector<std::vector<QString>>* GetIndustryRefList() = 0;

  // ---- function tree (CFuncQueryer, funcqueryer.h) ---------------------------------------------
  virtual int GetIndustryRootFunctionInfo(_FunctionInfo_& out) = 0;
  virtual FunctionList* GetIndustryFunctionsAtIndexPath(const int* indexPath) = 0;
  virtual FunctionList* GetIndustryFunctionsAtName(const QString& name) = 0;
  virtual FunctionList* GetIndustryChildFunctionsByKey(int keyLow, int keyHigh, int& index) = 0;
  virtual int GetIndustryFunctionById(int functionId, _FunctionInfo_& out) = 0;
  virtual FunctionList* GetIndustryChildFunctionsById(int functionId) = 0;
  virtual int GetIndustryFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out) = 0;
  virtual int GetIndustryFunctionPages(unsigned depth, PageList& out) = 0;
  // Entries of depth below 3, collected from each depth-1 entry in turn.
  virtual int GetIndustryFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts) = 0;

  // ---- changes ------------------------------------------------------------------------------
  // Industry name and node name (the record's name stays).
  virtual int SetIndustryName(const QString& name) = 0;
  // Only the mode flag: no service is created or released.
  virtual int SetIndustryEffect(bool on) = 0;
  // In industry mode: releases a service the industry already has, then makes
  // the industry's bus service (protocol 63 on a USB link, 62 on a serial
  // link, for the industry folders "Inv_ProductLine" and "VivuZazudu_DEZir";
  // otherwise none) with every module of every device. 1.
  virtual int CreateIndustryDataSrv() = 0;
  // Hands the stored link address to the service (nothing without one). 1.
  virtual int ApplyIndustryCommAddress() = 0;
  // Stores key and service; a different service held before is released first.
  virtual int SetIndustryDataSrv(int key, CDataSrvBase* srv) = 0;
  // Closes and destroys the industry's service, in industry mode only. 1.
  virtual int ReleaseIndustryDataSrv() = 0;
  virtual int OpenIndustryConnect() = 0;   // the service's connect result; -100 without service
  virtual int CloseIndustryConnect() = 0;  // -100 without service
  virtual int SyncIndustryClock() = 0;     // sets the operator panel's clock; -100 without service
  // In industry mode with devices and a service: the service gets a fresh
  // module list (reconnecting when online). 1, else 0 and nothing changes.
  virtual int RebuildIndustryModules() = 0;
  // Copies the record (mode flag included); its name becomes the industry
  // name and the node name. 1.
  virtual int SetIndustryRecord(const _IndustryRecord_& record) = 0;
  // Stores the address; a service takes it at once (used at its next connect). 1.
  virtual int SetIndustryCommAddress(const _Comm_Address_& address) = 0;
  // Definition paths below `pathRoot` ("IndustryApp/<industry folder>/<application
  // folder>/"), then data folders below `folderRoot`. 0 when a text cannot be
  // a path component.
  virtual int BuildIndustryPaths(const QString& pathRoot, const QString& folderRoot) = 0;
  virtual int SetIndustryFunctionTexts(const std::vector<QString>* texts) = 0;
  virtual int SetIndustryRootFunction(const _FunctionInfo_& entry) = 0;
  virtual int SetIndustryFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source) = 0;
  virtual int AddIndustryFunction(const _FunctionInfo_& entry) = 0;
};
