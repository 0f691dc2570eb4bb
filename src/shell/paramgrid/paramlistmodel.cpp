/*
 * Loads one device's modules, parameter codes and exclude-group choices and hands them out by
 * module position. LoadDevice has to come first: it sets the accessor, the module count and the
 * settings paths that LoadUserCodes and LoadExcludeGroups then walk. The containers kept per
 * module run in parallel, so one position means the same module in ids, addresses, codes, marks,
 * jobs and choices. The database knows modules by id instead, and ModuleId translates a position
 * into that id.
 */
#include "paramlistmodel.h"

#include <algorithm>

#include "certificate/userinterface.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "win/profile.h"
#include "winui/msgbox.h"

const char* const CParamListModel::kSettingsFile = "ConfigFile/DeviceFunctionConfig.ini";
const char* const CParamListModel::kReadSection = "Description_Read_ExcludeGroup";
const char* const CParamListModel::kWriteSection = "Description_Write_ExcludeGroup";

namespace {
constexpr int kTooManyModulesText = 24001;
// ModuleRecord returns a reference, so an index out of range needs an object that outlives the
// call.
const _DeviceModel kNoRecord;
}  // namespace

CParamListModel::CParamListModel() = default;

CParamListModel::~CParamListModel() {
  ClearLists();
  ClearChoices();
}

// A database given through SetDeviceDatabase wins; otherwise the project's one is asked for on
// each call and not kept.
IDeviceManage* CParamListModel::Database() const {
  if (db_) return db_;
  return CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
}

// listedPtrs_ and jobs_ hold raw pointers into listed_ and jobStore_, so the owners and their
// views are emptied together. Pointers handed out earlier by ListedCodes, Marks or Job are dead
// afterwards. The codes themselves are borrowed and not deleted.
void CParamListModel::ClearLists() {
  listed_.clear();
  listedPtrs_.clear();
  marks_.clear();
  jobStore_.clear();
  jobs_.clear();
}

void CParamListModel::ClearChoices() {
  choices_.clear();
  choiceStore_.clear();
}

// Returns 1 on success and 0 when there is no database, the device type is not found or no read
// accessor is made. These early returns come before the module lists are touched.
int CParamListModel::LoadDevice() {
  IDeviceManage* db = Database();
  if (!db) return 0;
  deviceType type = Integration;
  if (db->GetDeviceType(type, device_) == 0) return 0;
  kind_ = static_cast<int>(type);
  get_ = db->CreateIGetDeviceInfo(device_);
  del_ = db->CreateIDelDeviceInfo();
  set_ = db->CreateISetDeviceInfo(device_);
  if (!get_) return 0;
  dataFolder_ = get_->GetDataFolderPath(kDataFuncFolder, device_);

  moduleIds_.clear();
  moduleAddresses_.clear();
  settingsFiles_.clear();
  if (IsCascade()) {
    get_->GetModuleIdArray(moduleIds_, device_);
    int count = static_cast<int>(moduleIds_.size());
    // The ids are cut before the addresses, paths and records are built, so everything filled
    // below has the same length. With 130 modules, positions 0 to 99 remain.
    if (count > kMaxModules) {
      CLog::Instance()->Error(
          QString("parameter list: %1 has %2 modules; %3 are listed").arg(device_).arg(count).arg(kMaxModules));
      MessageBox(nullptr, LanText(kTooManyModulesText), QString(), MB_OK | MB_TOPMOST);
      moduleIds_.resize(kMaxModules);
      count = kMaxModules;
    }
    moduleCount_ = count;
    for (unsigned id : moduleIds_) {
      unsigned address = 0;
      get_->GetModuleAddrText(address, device_, static_cast<int>(id));
      moduleAddresses_.push_back(static_cast<int>(address));
    }
  } else {
    // One unit: the device node is module 0.
    moduleCount_ = 1;
    unsigned address = 0;
    get_->GetModuleAddrText(address, device_, -1);
    moduleAddresses_.push_back(static_cast<int>(address));
  }
  // For a single unit ModuleId(0) is -1, which selects the device's own node. The file name is
  // joined on without adding a separator.
  for (int j = 0; j < moduleCount_; ++j) {
    settingsFiles_ << get_->GetNodePath(kPathNodeFolder, device_, ModuleId(j)) + kSettingsFile;
  }
  iconFolder_ = CSingleton<CLogicManage>::Instance()->GetIconFolderPath();
  service_ = get_->GetDataSrv(device_);
  // This follows the id and count setup because LoadModuleModels walks both. A single unit needs
  // only the device record.
  if (IsCascade()) {
    LoadModuleModels();
  } else {
    get_->GetDeviceModel(deviceRecord_, device_, -1);
  }
  return 1;
}

int CParamListModel::LoadModuleModels() {
  if (!get_) return 0;
  moduleNames_.clear();
  // Sized up front because the loop fills each record in place; the names are appended in the same
  // order, so both share the position.
  moduleRecords_.assign(static_cast<size_t>(moduleCount_), _DeviceModel());
  get_->GetDeviceModel(deviceRecord_, device_, -1);
  for (int i = 0; i < moduleCount_; ++i) {
    get_->GetDeviceModel(moduleRecords_[static_cast<size_t>(i)], device_, ModuleId(i));
    moduleNames_ << get_->GetModuleName(ModuleId(i), device_);
  }
  return 1;
}

// Adds one entry to every per-module container, even if no code passes, so that positions stay
// aligned. Null codes are dropped. For access levels 1, 3 and 2 and a user of level 2, two codes
// and two marks are stored, with an empty job list.
void CParamListModel::AppendModuleLists(const CodeList& codes, int userLevel) {
  auto listed = std::make_unique<CodeList>();
  auto marks = std::make_unique<std::vector<tagRowMark>>();
  for (CFunCode* code : codes) {
    if (!code || !UserMaySee(userLevel, code->accessLevel)) continue;
    listed->push_back(code);
    marks->push_back(tagRowMark{});
  }
  // The raw pointer is taken before the move. It stays valid because the list lives on the heap
  // and only its owner changes place.
  listedPtrs_.push_back(listed.get());
  listed_.push_back(std::move(listed));
  marks_.push_back(std::move(marks));
  jobStore_.push_back(std::make_unique<CodeList>());
  jobs_.push_back(jobStore_.back().get());
}

int CParamListModel::LoadUserCodes() {
  return LoadUserCodes(CSingleton<CUserInterface>::Instance()->GetCurUserLimit());
}

// The old lists go before the accessor is checked, so a failed load leaves nothing listed.
int CParamListModel::LoadUserCodes(int userLevel) {
  userLevel_ = userLevel;
  ClearLists();
  if (!get_) return 0;
  CodeLists* lists = get_->GetFunCodeInterfaceList(device_);
  if (!lists) return 0;
  // The device database keeps one list per module position; only the
  // positions of the listed modules are taken.
  for (int i = 0; i < moduleCount_; ++i) {
    // The database list is picked by module id, not by page position: ids 2 and 5 read entries 2
    // and 5 but become positions 0 and 1.
    const size_t position = IsCascade() ? moduleIds_[static_cast<size_t>(i)] : 0u;
    static const CodeList kEmpty;
    // A missing or null entry becomes an empty list, so the module still gets its place in the
    // containers.
    const CodeList* codes = position < lists->size() && (*lists)[position] ? (*lists)[position] : &kEmpty;
    AppendModuleLists(*codes, userLevel);
  }
  return 1;
}

// Two lists give ids 0 and 1, addresses 1 and 2 and the names Module1 and Module2. Rights are
// applied as in a real load.
void CParamListModel::LoadCodesForTest(const QString& device, int kind, const std::vector<CodeList>& modules,
                                       int userLevel) {
  device_ = device;
  kind_ = kind;
  userLevel_ = userLevel;
  moduleCount_ = static_cast<int>(modules.size());
  ClearLists();
  moduleNames_.clear();
  moduleRecords_.assign(modules.size(), _DeviceModel());
  for (size_t i = 0; i < modules.size(); ++i) {
    moduleIds_.push_back(static_cast<unsigned>(i));
    moduleAddresses_.push_back(static_cast<int>(i) + 1);
    moduleNames_ << QString("Module%1").arg(i + 1);
    AppendModuleLists(modules[i], userLevel);
  }
}

// Each module gets two choices, read first and write second, even without a settings file; their
// options are then empty.
void CParamListModel::LoadExcludeGroups() {
  ClearChoices();
  for (int i = 0; i < moduleCount_; ++i) {
    const QString file = SettingsFile(i);
    std::vector<std::unique_ptr<tagCExplanFunction>> store;
    for (int kind : {kReadExclusion, kWriteExclusion}) {
      auto choice = std::make_unique<tagCExplanFunction>();
      choice->kind = kind;
      if (!file.isEmpty()) {
        const QString section = kind == kReadExclusion ? kReadSection : kWriteSection;
        QStringList keys = GetPrivateProfileKeys(section, file);
        // One key feeds one radio button, so of 12 keys the first 10 are kept.
        if (keys.size() > kMaxSectionKeys) {
          CLog::Instance()->Error(QString("parameter list: %1 [%2] has %3 keys; the first %4 are offered")
                                      .arg(file, section)
                                      .arg(keys.size())
                                      .arg(kMaxSectionKeys));
          keys = keys.mid(0, kMaxSectionKeys);
        }
        for (const QString& key : keys) {
          choice->options << GetPrivateProfileString(section, key, QString(), file).left(kMaxOptionChars);
        }
      }
      store.push_back(std::move(choice));
    }
    // These pointers survive the move of store below, since each choice is a separate heap object.
    std::vector<tagCExplanFunction*> pointers;
    for (auto& c : store) pointers.push_back(c.get());
    choiceStore_.push_back(std::move(store));
    choices_.push_back(std::move(pointers));
  }
}

// An unknown name leaves the selection as it was. Of duplicate names, the first one is taken.
void CParamListModel::SelectModule(const QString& moduleName) {
  if (!IsCascade()) {
    current_ = 0;
    return;
  }
  const int index = static_cast<int>(moduleNames_.indexOf(moduleName));
  if (index < 0) return;
  current_ = index;
  currentName_ = moduleName;
}

QString CParamListModel::ModuleName(int index) const {
  if (!IsCascade()) return device_;
  return index >= 0 && index < moduleNames_.size() ? moduleNames_[index] : QString();
}

int CParamListModel::ModuleId(int index) const {
  if (!IsCascade()) return -1;
  return index >= 0 && index < static_cast<int>(moduleIds_.size())
             ? static_cast<int>(moduleIds_[static_cast<size_t>(index)])
             : -1;
}

int CParamListModel::ModuleAddress(int index) const {
  return index >= 0 && index < static_cast<int>(moduleAddresses_.size()) ? moduleAddresses_[static_cast<size_t>(index)]
                                                                         : 0;
}

const _DeviceModel& CParamListModel::ModuleRecord(int index) const {
  if (index >= 0 && index < static_cast<int>(moduleRecords_.size())) return moduleRecords_[static_cast<size_t>(index)];
  return kNoRecord;
}

const _DeviceModel& CParamListModel::CurrentRecord() const {
  return IsCascade() ? ModuleRecord(current_) : deviceRecord_;
}

// Fetches a new accessor and replaces get_ with it. If the database or accessor is missing, the
// result is empty and the stored folder stays unchanged.
QString CParamListModel::GetDataFolder() {
  if (!get_) return dataFolder_;  // nothing loaded from a device database
  IDeviceManage* db = Database();
  if (!db) return QString();
  IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device_);
  if (!get) return QString();
  get_ = get;
  dataFolder_ = get_->GetDataFolderPath(kDataFuncFolder, device_);
  return dataFolder_;
}

QString CParamListModel::SettingsFile(int index) const {
  return index >= 0 && index < settingsFiles_.size() ? settingsFiles_[index] : QString();
}

// Fills any gap with empty paths: index 2 on an empty list stores two blanks, then the path. The
// index must not be negative.
void CParamListModel::SetSettingsFile(int index, const QString& path) {
  while (settingsFiles_.size() <= index) settingsFiles_ << QString();
  settingsFiles_[index] = path;
}

// A negative index means the current module. The state counts only if the query itself returns 1;
// otherwise the module is reported offline.
bool CParamListModel::IsModuleOnline(int index) {
  if (!get_) return false;
  if (index < 0) index = current_;
  bool online = false;
  if (get_->GetConnectState(online, device_, ModuleId(index)) != 1) return false;
  return online;
}

bool CParamListModel::IsDeviceOnline() { return IsModuleOnline(current_); }

CFunCodeInterface* CParamListModel::GetCurFunCodeInterface(int index) {
  if (!get_ || index < 0 || index >= moduleCount_) return nullptr;
  return get_->GetFunCodeInterface(device_, ModuleId(current_));
}

CodeList* CParamListModel::ListedCodes(int index) {
  return index >= 0 && index < static_cast<int>(listed_.size()) ? listed_[static_cast<size_t>(index)].get() : nullptr;
}

std::vector<tagRowMark>* CParamListModel::Marks(int index) {
  return index >= 0 && index < static_cast<int>(marks_.size()) ? marks_[static_cast<size_t>(index)].get() : nullptr;
}

CodeList* CParamListModel::Job(int index) {
  return index >= 0 && index < static_cast<int>(jobStore_.size()) ? jobStore_[static_cast<size_t>(index)].get()
                                                                  : nullptr;
}

bool CParamListModel::ModuleHasCodes(int index) const {
  return index >= 0 && index < static_cast<int>(listed_.size()) && !listed_[static_cast<size_t>(index)]->empty();
}

// The result points into choices_ and holds until the choices are loaded again.
std::vector<tagCExplanFunction*>* CParamListModel::ExplanFunctions(int index) {
  return index >= 0 && index < static_cast<int>(choices_.size()) ? &choices_[static_cast<size_t>(index)] : nullptr;
}

std::vector<tagCExplanFunction*>* CParamListModel::GetCurExplanFunctions() { return ExplanFunctions(current_); }

// The panel creates this many group boxes and shares them among the modules, so the largest count
// decides. Choices without options count too.
int CParamListModel::MaxChoiceCount() const {
  size_t most = 0;
  for (const auto& c : choices_) most = std::max(most, c.size());
  return static_cast<int>(most);
}
