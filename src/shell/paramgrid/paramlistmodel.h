// CParamListModel: the data of one parameter-list page.
//
// Which device the page shows and of which kind, its modules (names, ids,
// bus addresses, model records), the accessors of the device database and the
// device's data service; for every module the codes the current user may see,
// one mark per listed code and a job list for transfers; the exclude-group
// choices of each module's settings file; the current module and filter.
//
// Rights fail closed: a code is listed only when the user's level is known
// (0 or more) and not below the code's access level (UserMaySee). Before the
// user store is loaded the level is -1 and nothing is listed, so nothing can
// be edited or downloaded.
//
// An integration device is one unit: the page treats it as one module
// (position 0, addressed towards the device database as the device node).
// At most kMaxModules modules are listed; a device with more gets a message
// and its first kMaxModules modules.
//
// The model holds no window; it keeps the page's window for those who post
// to the page. Lists handed out stay owned by the model for the page's life.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "defstore/devicerecords.h"
#include "modelcatalog/nodekinds.h"
#include "win/types.h"
#include "winui/messages.h"

class CFunCode;
class CFunCodeInterface;
class CDataSrvBase;
class IDeviceManage;
class IGetDeviceInfo;
class ISetDeviceInfo;
class IDelDeviceInfo;
class QAbstractButton;
class QGroupBox;

// The mark kept for every listed code.
struct tagRowMark {
  BYTE shown = 1;    // passes the current filter: the grid lists it
  BYTE ticked = 0;   // its row is ticked in the grid
  BYTE written = 0;  // the last download job of the module wrote it
  BYTE spare = 0;
};

// One exclude-group choice of a module.
struct tagCExplanFunction {
  int kind = 0;                          // kReadExclusion or kWriteExclusion
  int chosen = 0;                        // index into the options; 0 excludes nothing
  int style = 1;                         // each option is a blank-separated list of group numbers
  QGroupBox* box = nullptr;              // the panel's group box showing the choice (borrowed)
  QStringList options;                   // the values of the section's keys, in key order
  std::vector<QAbstractButton*> radios;  // the panel's radio buttons of the choice (borrowed)
};

using CodeList = std::vector<CFunCode*>;
using CodeLists = std::vector<CodeList*>;

class CParamListModel {
 public:
  static constexpr int kMaxModules = 100;  // modules (and grids) a page can hold
  static constexpr int kReadExclusion = 0;
  static constexpr int kWriteExclusion = 1;
  static constexpr int kRadiosPerChoice = 10;  // radio buttons of one choice
  static constexpr int kMaxSectionKeys = kRadiosPerChoice;
  static constexpr int kMaxOptionChars = 260;  // characters kept of one option
  static const char* const kSettingsFile;      // "ConfigFile/DeviceFunctionConfig.ini" below the node folder
  static const char* const kReadSection;
  static const char* const kWriteSection;

  CParamListModel();
  ~CParamListModel();
  CParamListModel(const CParamListModel&) = delete;
  CParamListModel& operator=(const CParamListModel&) = delete;

  // The one rule of rights: a user of `level` may see, edit and transfer a
  // code of `access` level when the level is known (>= 0) and not below it.
  static bool UserMaySee(int level, int access) { return level >= 0 && level >= access; }

  // ---- loading (once, when the page window is created) ------------------------
  // The device database of the open project is used unless one is given.
  void SetDeviceDatabase(IDeviceManage* db) { db_ = db; }
  int LoadDevice();
  // The user level is read from the user store unless `userLevel` is given.
  int LoadUserCodes();
  int LoadUserCodes(int userLevel);
  void LoadExcludeGroups();
  int LoadModuleModels();
  // Loads a made-up device for tests and benchmarks: one module per list,
  // the codes handed in (borrowed), every code visible at `userLevel`.
  void LoadCodesForTest(const QString& device, int kind, const std::vector<CodeList>& modules, int userLevel);

  // ---- selection -----------------------------------------------------------------
  void SelectModule(const QString& moduleName);
  void SetCurrentModule(int index) { current_ = index; }
  int CurrentModule() const { return current_; }
  QString CurrentModuleName() const { return currentName_; }
  void SetFilter(int filter) { filter_ = filter; }
  int Filter() const { return filter_; }

  // ---- the device ------------------------------------------------------------------
  void SetDeviceName(const QString& name) { device_ = name; }
  const QString& DeviceName() const { return device_; }
  int DeviceKind() const { return kind_; }
  bool IsCascade() const { return kind_ == 1; }
  bool IsIntegration() const { return kind_ == 0; }
  int ModuleCount() const { return moduleCount_; }
  const QStringList& ModuleNames() const { return moduleNames_; }
  QString ModuleName(int index) const;
  // The id under which the device database knows the module at `index` (-1
  // for the device itself, and for an integration device).
  int ModuleId(int index) const;
  int ModuleAddress(int index) const;
  const _DeviceModel& DeviceRecord() const { return deviceRecord_; }
  void SetDeviceRecord(const _DeviceModel& record) { deviceRecord_ = record; }
  const _DeviceModel& ModuleRecord(int index) const;
  const _DeviceModel& CurrentRecord() const;  // module record (cascade) or device record
  QString IconFolder() const { return iconFolder_; }
  void SetIconFolder(const QString& folder) { iconFolder_ = folder; }
  QString DataFolder() const { return dataFolder_; }
  void SetDataFolder(const QString& folder) { dataFolder_ = folder; }
  QString GetDataFolder();
  QString SettingsFile(int index) const;
  void SetSettingsFile(int index, const QString& path);
  CDataSrvBase* DataService() const { return service_; }
  void SetDataService(CDataSrvBase* service) { service_ = service; }
  IGetDeviceInfo* DeviceInfo() const { return get_; }
  ISetDeviceInfo* WriteAccessor() const { return set_; }
  IDelDeviceInfo* DeleteAccessor() const { return del_; }
  IDeviceManage* Database() const;
  int UserLevel() const { return userLevel_; }

  // Node state through the device database (false without one).
  bool IsModuleOnline(int index = -1);
  bool IsDeviceOnline();
  CFunCodeInterface* GetCurFunCodeInterface(int index);

  // ---- lists (owned here) ----------------------------------------------------------
  CodeList* ListedCodes(int index);
  std::vector<tagRowMark>* Marks(int index);
  CodeList* Job(int index);
  CodeLists* Jobs() { return &jobs_; }
  // One pointer per module to its listed codes (the exchange files' shape).
  CodeLists* ListedCodeLists() { return &listedPtrs_; }
  bool HasLists() const { return !listed_.empty(); }
  bool ModuleHasCodes(int index) const;

  std::vector<tagCExplanFunction*>* GetCurExplanFunctions();
  std::vector<tagCExplanFunction*>* ExplanFunctions(int index);
  int MaxChoiceCount() const;

  // ---- the page -------------------------------------------------------------------
  void SetPageWindow(HWND page) { page_ = page; }
  HWND PageWindow() const { return page_; }

 private:
  void ClearLists();
  void ClearChoices();
  void AppendModuleLists(const CodeList& codes, int userLevel);

  IDeviceManage* db_ = nullptr;
  HWND page_;
  int userLevel_ = -1;
  int current_ = 0;
  int moduleCount_ = 0;
  QString device_;
  QString currentName_;
  QString iconFolder_;
  QString dataFolder_;
  QStringList settingsFiles_;
  std::vector<std::unique_ptr<CodeList>> listed_;
  CodeLists listedPtrs_;
  std::vector<std::unique_ptr<std::vector<tagRowMark>>> marks_;
  std::vector<std::unique_ptr<CodeList>> jobStore_;
  CodeLists jobs_;
  CDataSrvBase* service_ = nullptr;
  int kind_ = -1;
  IGetDeviceInfo* get_ = nullptr;
  IDelDeviceInfo* del_ = nullptr;
  ISetDeviceInfo* set_ = nullptr;
  _DeviceModel deviceRecord_;
  std::vector<_DeviceModel> moduleRecords_;
  QStringList moduleNames_;
  std::vector<unsigned> moduleIds_;
  std::vector<int> moduleAddresses_;
  std::vector<std::vector<std::unique_ptr<tagCExplanFunction>>> choiceStore_;
  std::vector<std::vector<tagCExplanFunction*>> choices_;
  int filter_ = 0;
};
