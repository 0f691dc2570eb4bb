// CGetCascadeInfo: the read accessor for cascade devices (a head node and its
// bus modules). Module ids address module nodes; see IGetDeviceInfo.
#pragma once

#include "getdeviceinfo.h"
#include "modelcatalog/igetdeviceinfo.h"

class CDeviceInfo;

// The public base is the interface callers use; the protected one supplies the shared tree lookups
// and the store pointer. Both declare many of the same names, so the overrides here decide what
// callers reach and how module ids are treated before the shared code runs.
class CGetCascadeInfo : public IGetDeviceInfo, protected CGetDeviceInfo {
 public:
  // The store is used on every request, so it must stay alive as long as the accessor is in use.
  explicit CGetCascadeInfo(CDeviceStore* store) : CGetDeviceInfo(store) {}

  int GetModuleNum(const QString& device) override;
  int GetDevModAddrArray(std::vector<unsigned>& out, const QString& device) override;
  // The id getters replace the contents of out, while GetDevModAddrArray adds to it.
  int GetModuleIdArrayById(std::vector<unsigned>& out, unsigned deviceId) override;
  int GetModuleIdArray(std::vector<unsigned>& out, const QString& device) override;
  // Check the miss value of each id lookup: this one returns 0, while GetModuleIdByAddr and
  // GetModuleIdByName return -1.
  int GetModuleIdByIndex(const QString& device, int index) override;
  int GetModuleIdByAddr(const QString& device, unsigned address) override;
  QString GetNodeNameById(unsigned deviceId, int moduleId) override;
  QString GetNodeName() override;
  QString GetModuleName(int moduleId, const QString& device) override;
  int GetModuleIdByName(const QString& device, const QString& module) override;
  CDataSrvBase* GetDataSrv(const QString& device) override;
  // Test the return value before reading out, which is only set when it is 1.
  int GetConnectState(bool& out, const QString& device, int moduleId) override;
  int GetDevRunStatus(QString& out, const QString& device, int moduleId) override;
  // Ids must pass through this before they are used with the service from GetDataSrv, because the
  // two numberings can differ in industry mode.
  int GetSrvModuleId(const QString& device, int moduleId) override;
  int GetModuleGroupInfo(std::vector<_moduleGroupInfo>& out, const QString& device) override;
  QString GetNodePath(int kind, const QString& device, int moduleId) override;
  QString GetDataFolderPath(int kind, const QString& device) override;
  // The pointer getters from here on can return null, so check the result before use.
  std::vector<_DeviceVersionInfo_>* GetDeviceVersionInfo(const QString& device, int moduleId) override;
  std::vector<_DeviceExAppendix_>* GetDeviceExAppendix(const QString& device, int moduleId) override;
  _NodeExtInfo_* GetNodeExtInfo(const QString& device) override;
  std::vector<_DeviceSelSPAppInfo_>* GetDeviceSelSPAppInfo(const QString& device, int moduleId) override;
  std::vector<_SelModelInfo>* GetSelModelInfo(const QString& device) override;
  std::vector<_ExAppendixInfo_>* GetExAppendixInfo(const QString& device, int moduleId) override;
  std::vector<_GlobalsVariable_>* GetGlobalsVariable(const QString& device, int moduleId) override;
  std::vector<_GlobalsVariable_>* GetGlobalsVariable2(const QString& device, int moduleId) override;
  bool GetDeviceModelByName(_DeviceModel& out, const QString& device, const QString& module) override;
  bool GetDeviceModel(_DeviceModel& out, const QString& device, int moduleId) override;
  int GetCommAddress(_Comm_Address_& out, const QString& device) override;
  QString GetModuleAddrText(unsigned& address, const QString& device, int moduleId) override;
  CFunCodeInterface* GetFunCodeInterface(const QString& device, int moduleId) override;
  std::vector<std::vector<CFunCode*>*>* GetFunCodeInterfaceList(const QString& device) override;
  std::vector<_SpecailAppDeviceInfo*>* GetSpecialAppDeviceInfo(const QString& device) override;
  _SpecailAppDeviceInfo* GetSpecialAppDeviceByIndex(unsigned index, const QString& device) override;
  _SpecailAppDeviceInfo* FindSpecialAppDevice(const QString& first, const QString& second,
                                              const QString& device) override;
  std::vector<std::vector<QString>>* GetNodeRefList(const QString& device, int moduleId) override;
  FunctionList* GetFunctionsAtIndexPath(const int* indexPath, const QString& device) override;
  // The path is not const because the lookup consumes it: names are removed from its end.
  int GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out) override;
  FunctionList* GetFunctionsAtName(const QString& name, const QString& device, int moduleId) override;
  FunctionList* GetFunctionAtName(QStringList* namePath) override;
  // The returned list starts with the parent, so index 1 is its first child. An index of 0 means
  // the key wasn't found among the children.
  FunctionList* GetChildFunctionsByKey(int keyLow, int keyHigh, int& index, const QString& device,
                                       int moduleId) override;
  int GetFunctionById(int functionId, _FunctionInfo_& out, const QString& device, int moduleId) override;
  FunctionList* GetChildFunctionsById(int functionId, const QString& device, int moduleId) override;
  int GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out, const QString& device, int moduleId) override;
  int GetRootFunctionInfo(_FunctionInfo_& out, const QString& device, int moduleId) override;
  // Takes the pages out of the tree, so this is not a plain read: pages returned once are no
  // longer held there.
  int GetFunctionPages(unsigned depth, PageList& out, const QString& device, int moduleId) override;
  // A negative module id returns 0 here; use GetFunctionNames for the device's own tree.
  int GetModuleFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                             const QString& device, int moduleId) override;
  int GetFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                       const QString& device) override;

 protected:
  // The module id node questions use: the cascade accessor keeps it, the
  // integration accessor always asks for the device node.
  virtual int NodeModuleId(int moduleId) const { return moduleId; }
  // Both helpers return a pointer that can be null, and the callers turn that into 0, false, null
  // or an empty string.
  CDeviceInfo* Node(const QString& device, int moduleId);
  CDeviceInfo* Head(const QString& device);
};
