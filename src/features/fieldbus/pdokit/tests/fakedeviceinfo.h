// A device of bus modules for the mapping pages' tests, without a project:
// each module has an id, a bus address, a model record, an online flag and
// optionally a parameter set and the data service that reaches it.
#pragma once

#include <map>
#include <vector>

#include "modelcatalog/igetdeviceinfo.h"

namespace pdotest {

// A plain record that a test fills in and adds to FakeDeviceInfo::modules. Give it an id other
// than 0, since GetModuleIdByIndex also answers 0 for an index out of range.
struct FakeModule {
  int id = 0;
  unsigned address = 1;
  QString type;    // the model record's module type ("Inverter")
  QString detail;  // its model key ("470_Inv")
  bool online = false;
  // Not owned: the test keeps the set alive while the fake can hand it out. Null stands for a
  // module without parameters.
  CFunCodeInterface* set = nullptr;
  int srvId = -1;  // the service's id of the module (-1: its own id)
};

// Answers from its public fields at the time of each call, so a test can switch a module offline
// or swap the service midway and the next query shows it. Node names are ignored: the same modules
// answer for any node.
class FakeDeviceInfo : public IGetDeviceInfo {
 public:
  // The order matters, as GetModuleIdByIndex uses positions in this vector.
  std::vector<FakeModule> modules;
  // Not owned, and null until the test sets it.
  CDataSrvBase* srv = nullptr;
  bool hasService = true;  // GetConnectState succeeds

  // If two modules share an id, the first one answers. The pointer goes into the vector, so adding
  // or removing modules can leave it dangling; look it up again after such a change.
  FakeModule* Module(int id) {
    for (FakeModule& m : modules)
      if (m.id == id) return &m;
    return nullptr;
  }

  int GetModuleNum(const QString&) override { return static_cast<int>(modules.size()); }
  // An index below zero or past the end gives 0 rather than failing.
  int GetModuleIdByIndex(const QString&, int index) override {
    return index >= 0 && index < static_cast<int>(modules.size()) ? modules[static_cast<std::size_t>(index)].id : 0;
  }
  // The return value says whether the state is known, and `out` carries the state: an offline
  // module gives 1 with `out` false. On 0, `out` is not touched, so the caller's old value
  // remains.
  int GetConnectState(bool& out, const QString&, int moduleId) override {
    FakeModule* m = Module(moduleId);
    if (!hasService || !m) return 0;
    out = m->online;
    return 1;
  }
  // An unknown module gives address 0 and the text "0", with no other sign of failure.
  QString GetModuleAddrText(unsigned& address, const QString&, int moduleId) override {
    FakeModule* m = Module(moduleId);
    address = m ? m->address : 0;
    return QString::number(address);
  }
  // Only the type and detail strings are filled; other fields of `out` keep what the caller put
  // there, and for an unknown module all of them do.
  bool GetDeviceModel(_DeviceModel& out, const QString&, int moduleId) override {
    FakeModule* m = Module(moduleId);
    if (!m) return false;
    out.strType = m->type;
    out.strDetail = m->detail;
    return true;
  }
  CFunCodeInterface* GetFunCodeInterface(const QString&, int moduleId) override {
    FakeModule* m = Module(moduleId);
    return m ? m->set : nullptr;
  }
  // hasService has no effect here. To have no service at all, a test must also leave srv null.
  CDataSrvBase* GetDataSrv(const QString&) override { return srv; }
  // A module with id 3 and srvId 7 gives 7; with srvId -1 it gives 3. Zero counts as a real
  // service id. An unknown module's id is passed back unchanged.
  int GetSrvModuleId(const QString&, int moduleId) override {
    FakeModule* m = Module(moduleId);
    return m && m->srvId >= 0 ? m->srvId : moduleId;
  }

  // The rest: what a device without those answers.
  int GetDevModAddrArray(std::vector<unsigned>&, const QString&) override { return 0; }
  // The count is 0 and the caller's vector is not cleared, so anything already in it stays.
  int GetModuleIdArrayById(std::vector<unsigned>&, unsigned) override { return 0; }
  int GetModuleIdArray(std::vector<unsigned>&, const QString&) override { return 0; }
  // Not found is -1 here, unlike the 0 of GetModuleIdByIndex.
  int GetModuleIdByAddr(const QString&, unsigned) override { return -1; }
  QString GetNodeNameById(unsigned, int) override { return {}; }
  QString GetNodeName() override { return {}; }
  QString GetModuleName(int, const QString&) override { return {}; }
  int GetModuleIdByName(const QString&, const QString&) override { return -1; }
  int GetDevRunStatus(QString&, const QString&, int) override { return 0; }
  int GetModuleGroupInfo(std::vector<_moduleGroupInfo>&, const QString&) override { return 0; }
  QString GetNodePath(int, const QString&, int) override { return {}; }
  QString GetDataFolderPath(int, const QString&) override { return {}; }
  // Null rather than an empty list, here and in the list getters below, so code under test has to
  // check the pointer before using it.
  std::vector<_DeviceVersionInfo_>* GetDeviceVersionInfo(const QString&, int) override { return nullptr; }
  std::vector<_DeviceExAppendix_>* GetDeviceExAppendix(const QString&, int) override { return nullptr; }
  _NodeExtInfo_* GetNodeExtInfo(const QString&) override { return nullptr; }
  std::vector<_DeviceSelSPAppInfo_>* GetDeviceSelSPAppInfo(const QString&, int) override { return nullptr; }
  std::vector<_SelModelInfo>* GetSelModelInfo(const QString&) override { return nullptr; }
  std::vector<_ExAppendixInfo_>* GetExAppendixInfo(const QString&, int) override { return nullptr; }
  std::vector<_GlobalsVariable_>* GetGlobalsVariable(const QString&, int) override { return nullptr; }
  std::vector<_GlobalsVariable_>* GetGlobalsVariable2(const QString&, int) override { return nullptr; }
  bool GetDeviceModelByName(_DeviceModel&, const QString&, const QString&) override { return false; }
  int GetCommAddress(_Comm_Address_&, const QString&) override { return 0; }
  std::vector<std::vector<CFunCode*>*>* GetFunCodeInterfaceList(const QString&) override { return nullptr; }
  std::vector<_SpecailAppDeviceInfo*>* GetSpecialAppDeviceInfo(const QString&) override { return nullptr; }
  _SpecailAppDeviceInfo* GetSpecialAppDeviceByIndex(unsigned, const QString&) override { return nullptr; }
  _SpecailAppDeviceInfo* FindSpecialAppDevice(const QString&, const QString&, const QString&) override {
    return nullptr;
  }
  std::vector<std::vector<QString>>* GetNodeRefList(const QString&, int) override { return nullptr; }
  FunctionList* GetFunctionsAtIndexPath(const int*, const QString&) override { return nullptr; }
  int GetFunctionNodeAtName(QStringList*, _FunctionInfo_&) override { return 0; }
  FunctionList* GetFunctionsAtName(const QString&, const QString&, int) override { return nullptr; }
  FunctionList* GetFunctionAtName(QStringList*) override { return nullptr; }
  // The int reference is not written, so the caller must not expect a count in it.
  FunctionList* GetChildFunctionsByKey(int, int, int&, const QString&, int) override { return nullptr; }
  int GetFunctionById(int, _FunctionInfo_&, const QString&, int) override { return 0; }
  FunctionList* GetChildFunctionsById(int, const QString&, int) override { return nullptr; }
  int GetFunctionByLevelId(int, int, _FunctionInfo_&, const QString&, int) override { return 0; }
  int GetRootFunctionInfo(_FunctionInfo_&, const QString&, int) override { return 0; }
  int GetFunctionPages(unsigned, PageList&, const QString&, int) override { return 0; }
  // Reports no names and leaves the three output lists as they were passed in.
  int GetModuleFunctionNames(std::vector<std::int32_t>&, QStringList&, QStringList&, const QString&, int) override {
    return 0;
  }
  int GetFunctionNames(std::vector<std::int32_t>&, QStringList&, QStringList&, const QString&) override { return 0; }
};

}  // namespace pdotest
