// CIndustryProc: the industry accessor; see IIndustryProc.
#pragma once

#include "modelcatalog/iindustryproc.h"

class CDeviceStore;
class CIndustryInfo;

// A thin layer that keeps no industry state of its own, so several instances on one store would
// give the same answers. The getters hand out either copies or pointers into the node; the setters
// return 1 or 0, or pass on what the tree or servicebinding reports.
class CIndustryProc : public IIndustryProc {
 public:
  // The store is borrowed and must outlive this object; IDeviceManage destroys the accessor before
  // the store for that reason.
  explicit CIndustryProc(CDeviceStore* store) : store_(store) {}

  bool GetIndustryEffect() override;
  QString GetIndustryName() override;
  // Null either without an industry node or when the node has no service, so null alone does not
  // tell the two apart.
  CDataSrvBase* GetIndustryDataSrv() override;
  int GetIndustryCommAddress(_Comm_Address_& out) override;
  int GetIndustryRecord(_IndustryRecord_& out) override;
  std::vector<_SelModelInfo>* GetIndustrySelModelInfo() override;
  _NodeExtInfo_* GetIndustryExtInfo() override;
  int GetIndustryPrtc() override;
  QString GetIndustryPath(int kind) override;
  QString GetIndustryDataFolder(int kind) override;
  std::vector<std::vector<QString>>* GetIndustryRefList() override;

  int GetIndustryRootFunctionInfo(_FunctionInfo_& out) override;
  FunctionList* GetIndustryFunctionsAtIndexPath(const int* indexPath) override;
  FunctionList* GetIndustryFunctionsAtName(const QString& name) override;
  FunctionList* GetIndustryChildFunctionsByKey(int keyLow, int keyHigh, int& index) override;
  int GetIndustryFunctionById(int functionId, _FunctionInfo_& out) override;
  FunctionList* GetIndustryChildFunctionsById(int functionId) override;
  int GetIndustryFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out) override;
  int GetIndustryFunctionPages(unsigned depth, PageList& out) override;
  int GetIndustryFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts) override;

  // Changes the industry and node names but not the name inside the record, so GetIndustryRecord
  // can still show the old one.
  int SetIndustryName(const QString& name) override;
  int SetIndustryEffect(bool on) override;
  int CreateIndustryDataSrv() override;
  int ApplyIndustryCommAddress() override;
  int SetIndustryDataSrv(int key, CDataSrvBase* srv) override;
  int ReleaseIndustryDataSrv() override;
  int OpenIndustryConnect() override;
  int CloseIndustryConnect() override;
  int SyncIndustryClock() override;
  int RebuildIndustryModules() override;
  int SetIndustryRecord(const _IndustryRecord_& record) override;
  // Stores the address and applies it in one step; ApplyIndustryCommAddress repeats just the
  // second part with the address already stored.
  int SetIndustryCommAddress(const _Comm_Address_& address) override;
  int BuildIndustryPaths(const QString& pathRoot, const QString& folderRoot) override;
  int SetIndustryFunctionTexts(const std::vector<QString>* texts) override;
  int SetIndustryRootFunction(const _FunctionInfo_& entry) override;
  int SetIndustryFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source) override;
  int AddIndustryFunction(const _FunctionInfo_& entry) override;

 private:
  CIndustryInfo* Industry() const;
  CFuncQueryer* Tree() const;

  // Not owned.
  CDeviceStore* store_;
};
