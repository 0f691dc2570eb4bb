// CDeviceInfo: one node of the device database (the integration device, and
// the base of the cascade device, module and industry nodes).
//
// A node keeps what the workbench knows of one piece of equipment: name, kind
// and unique id, bus address, model record and link address, the definition
// paths below the installed device folder and the data folders below the
// project folder, its function-page tree, its parameter set, its variable,
// appendix and version lists, and the raw pointer to its data service (which
// the data-service owner of LinkHub owns under the node's data-service key).
//
// Nodes are made and destroyed by the device store; the accessors reach them
// through it. Destroying a node never touches its data service: the store
// releases the service first.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "linkhub/datasrvtypes.h"
#include "modelcatalog/devicerecords.h"
#include "modelcatalog/funcqueryer.h"
#include "modelcatalog/nodekinds.h"
#include "portlayer/commaddress.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;
struct tagLanInfo;

using CodeVectorList = std::vector<std::vector<CFunCode*>*>;
using RefLists = std::vector<std::vector<QString>>;
using VariableList = std::vector<_GlobalsVariable_>;

// Kinds of a node's codes: those of its parameter set, the copies its first
// variable list owns, or both.
enum class NodeCodes { ParameterSet, VariableCopies, All };

// Connection result of a node (or a device or industry) without a data service.
constexpr int kNoService = -100;

// What ActivateGlobalsVariable found.
enum class VariableState { AlreadyActive = 0, Activated = 1, Absent = 2 };

class CDeviceInfo {
 public:
  CDeviceInfo();
  virtual ~CDeviceInfo();
  CDeviceInfo(const CDeviceInfo&) = delete;
  CDeviceInfo& operator=(const CDeviceInfo&) = delete;

  // ---- identity ----------------------------------------------------------------
  virtual void SetNodeKind() { kind_ = kNodeIntegration; }
  int GetKind() const { return kind_; }
  int GetUniqueId() const { return uniqueId_; }
  void SetUniqueId(int id);
  int& ModuleIdCounter() { return moduleIdCounter_; }
  QString GetName() const { return name_; }
  void SetName(const QString& name) { name_ = name; }  // paths and folders are not rebuilt
  unsigned GetBusAddress() const { return busAddress_; }
  void SetBusAddress(unsigned address) { busAddress_ = address; }
  void SetLanInfo(const tagLanInfo* lan) { lanInfo_ = lan; }

  // ---- model and link --------------------------------------------------------------
  // Copies the model; its id becomes the node's unique id and the bus address
  // the decimal value of its address text.
  virtual void SetDeviceModel(const _DeviceModel& model);
  _DeviceModel GetDeviceModel() const { return model_; }
  const _DeviceModel& Model() const { return model_; }
  void SetText(const QString& text) { model_.strFreeText = text; }
  QString GetGroupName() const { return model_.strGroupName; }
  void SetGroupName(const QString& name) { model_.strGroupName = name; }
  void SetModuleGroup(int group) { model_.nModuleGroup = group; }
  void SetCommAddress(const _Comm_Address_& address) { commAddress_ = address; }
  _Comm_Address_ GetCommAddress() const { return commAddress_; }

  // ---- paths ------------------------------------------------------------------------
  // The path of that kind (kPath..., nodekinds.h); empty for any other kind.
  QString GetPath(int kind) const;
  // The data folder of that kind (kData...); empty for any other kind.
  QString GetDataFolder(int kind) const;
  // project folder + name + "/", and its "WaveData/" and "FuncData/". False
  // (and the three folders emptied) when the name cannot be a folder name.
  bool BuildDataFolders(const QString& projectFolder);
  // The definition paths below the installed device folder. False (and every
  // path emptied) when a catalogue text cannot be a path component.
  virtual bool BuildPaths(const QString& root);

  // ---- function tree and parameter set ---------------------------------------------------
  CFuncQueryer* FuncQueryer() { return funcQueryer_.get(); }
  void ResetFunctionQueryer();
  CFunCodeInterface* FunCodeSet() { return funCodeSet_.get(); }
  // Loads the parameter set from the function-code definition file in that
  // language; on success its code vector is appended to the code-vector list.
  int LoadFunCodeSet(int languageIndex);
  // A new, empty parameter set; the code-vector list is emptied.
  void ResetFunCodeSet();
  CodeVectorList* CodeVectors() { return &codeVectors_; }
  // The code vector of the set (never null: an empty vector stands for a set
  // without codes).
  std::vector<CFunCode*>* SetCodeVector();
  // True when `v` is listed in this node's own list or is its empty vector.
  bool OwnsCodeVector(const std::vector<CFunCode*>* v) const;
  // Entries of this node's list that belong to `other` (a module whose set
  // is about to be replaced or freed) become the empty vector.
  void DropCodeVectorsOf(const CDeviceInfo& other);
  // An empty code vector owned by the node, for positions without codes.
  std::vector<CFunCode*>* EmptyCodeVector() { return &emptyCodes_; }

  // ---- lists ---------------------------------------------------------------------------
  RefLists* GetRefLists() { return &refLists_; }
  VariableList* Variables1() { return &variables1_; }
  VariableList* Variables2() { return &variables2_; }
  std::vector<_ExAppendixInfo_>* Appendix() { return &appendix_; }
  std::vector<_moduleGroupInfo>* ModuleGroups() { return &moduleGroups_; }
  std::vector<_SpecailAppDeviceInfo*>* SpecialAppDevices() { return &specialAppDevices_; }
  std::vector<_DeviceVersionInfo_>* Versions() { return &versions_; }
  std::vector<_DeviceExAppendix_>* DeviceAppendix() { return &deviceAppendix_; }
  std::vector<_DeviceSelSPAppInfo_>* SelSPApps() { return &selSPApps_; }
  _NodeExtInfo_* ExtInfo() { return extInfo_.get(); }

  // Appends one appendix entry; the new count.
  int AddExAppendixInfo(const QString& a, const QString& b, const QString& c);

  // ---- variables -----------------------------------------------------------------------
  static VariableState ActivateGlobalsVariable(VariableList& list, const QString& number);
  int AddGlobalsVariable(const QString& number);
  int AddGlobalsVariable2(const _GlobalsVariable_& entry);
  int DeleteGlobalsVariable(const QString& number);
  int DeleteGlobalsVariable2(const QString& number);
  void RebuildGlobalsVariable();
  void RebindGlobalsVariable2();
  // True when `code` is one of this node's codes of that kind.
  bool OwnsCode(const CFunCode* code, NodeCodes which = NodeCodes::All) const;

  // ---- data service (the owner keeps it under the data-service key) ----------------------
  int GetDataSrvKey() const { return dataSrvKey_; }
  // Gives the node its data-service key once (a distinct tick stamp); 1 when
  // given now, 0 when it had one.
  int WaitTick();
  // A fresh key whatever the node had (the industry's service gets one at
  // every creation).
  void RenewDataSrvKey();
  CDataSrvBase* GetDataSrv() const { return dataSrv_; }
  void SetDataSrv(CDataSrvBase* srv) { dataSrv_ = srv; }
  // Stores key and service; a different service held before under another
  // key is released first (the owner must not keep it).
  void ReplaceDataSrv(int key, CDataSrvBase* srv);
  // Closes the node's data service, destroys it in the owner and forgets it.
  // The industry node does so only in industry mode.
  virtual void ReleaseDataSrv();
  // The same, whatever the mode: what a deletion needs. A service that the
  // owner does not keep under the node's key (or an owner that is already
  // gone) is only forgotten, never touched.
  void ReleaseOwnDataSrv();
  void SetDataSrvKey(int key) { dataSrvKey_ = key; }
  // The module list a bus service was created with (emptied on release).
  std::vector<_ModuleInf>* SrvModules() { return &srvModules_; }
  int OpenConnect();   // -100 without a data service
  int CloseConnect();  // -100 without a data service
  int SyncClock();     // -100 without a data service

 protected:
  // The definition paths of an integration device (steps of the cascade head
  // in brackets): node folder, [error help file], page folders, [function-code
  // help file, function-code folder and file], function-information folder
  // and boot file, language folder.
  bool BuildDevicePaths(const QString& root, bool withFuncCodeFiles);
  // The page, function-information and language folders below the node folder.
  void BuildCommonPaths(const QString& node, const QString& funcInfoVersion, bool wideForm);
  // Empties the paths (a cascade head keeps its function-code paths).
  void ClearPaths(bool withFuncCodeFiles = true);
  void SetFuncCodeFolder(const QString& node, const QString& version);
  struct PathPart {
    const char* what;  // for the log
    const QString& text;
    bool optional;  // an empty text is allowed
  };
  // True when every text may become part of a path component; logs the first that may not.
  static bool CheckParts(std::initializer_list<PathPart> parts);
  QString LanguageSuffix() const;
  bool LanguageWideForm() const;

  int kind_ = kNodeIntegration;
  std::array<QString, kPathKindCount> paths_;

 private:
  RefLists refLists_;
  const tagLanInfo* lanInfo_ = nullptr;
  int uniqueId_ = -1;
  int dataSrvKey_ = 0;
  unsigned busAddress_ = 0;
  int moduleIdCounter_ = -1;
  QString name_;
  std::array<QString, kDataFolderKindCount> dataFolders_;
  _DeviceModel model_;
  _Comm_Address_ commAddress_;
  std::unique_ptr<CFuncQueryer> funcQueryer_;
  std::unique_ptr<CFunCodeInterface> funCodeSet_;
  CodeVectorList codeVectors_;
  std::vector<CFunCode*> emptyCodes_;
  QStringList variableNumbers_;
  VariableList variables1_;
  VariableList variables2_;
  std::vector<_ExAppendixInfo_> appendix_;
  std::vector<_moduleGroupInfo> moduleGroups_;
  std::vector<_SpecailAppDeviceInfo*> specialAppDevices_;
  std::vector<_DeviceVersionInfo_> versions_;
  std::vector<_DeviceExAppendix_> deviceAppendix_;
  std::vector<_DeviceSelSPAppInfo_> selSPApps_;
  std::unique_ptr<_NodeExtInfo_> extInfo_;
  std::vector<_ModuleInf> srvModules_;
  CDataSrvBase* dataSrv_ = nullptr;
};

// Decimal value of a text the way the catalogue's address texts are read:
// leading white space, one optional sign, digits up to the first non-digit;
// 0 without digits. Values beyond the int range are clamped.
int DecimalValue(const QString& text);
