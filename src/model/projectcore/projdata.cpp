/*
 * Holds the shared project state and hands out the device database accessors and the definition
 * queryers. Most queryers are made on first request and cached until one of the Forget calls
 * releases them, after which the getter makes a new one. Opening and closing projects goes through
 * Reset, which empties the database and the project's names, while BuildChangeLog sets up change
 * tracking for the devices then present. Folders are set once from the program folder, and the
 * language can be taken again through InitLanguage.
 */
#include "projdata.h"

#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcodeinterface.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "win/singleton.h"

CProjData::CProjData() {
  functionQueryer_ = factory_.CreateFunctionQueryer();
  lanQueryer_ = factory_.CreateLanQueryer();
  rightsQueryer_ = factory_.CreateFuncLimitQueryer();
  projectWriter_ = factory_.CreateProjectAmend();
  // The database has to exist before the lines below: del and industry come from it, and
  // InitLanguage passes it the current language.
  devices = std::make_unique<IDeviceManage>();
  del = devices->CreateIDelDeviceInfo();
  industry = devices->CreateIIndustryIndo();
  InitFolders();
  InitLanguage();
  // Needs projectsFolder, so it must follow InitFolders.
  recent = std::make_unique<CRecentProjects>(projectsFolder);
  CSingleton<CIUtilBox>::Instance()->FindEnableComm(&serialPorts, true);
}

CProjData::~CProjData() {
  // Reset works through devices and del, so it must run while the database still exists.
  Reset();
  devices.reset();  // releases the data services of the industry and its devices
}

void CProjData::InitFolders() {
  // The names below are appended directly, which relies on the program folder ending with '/'.
  installFolder = win::ProgramFolder();
  projectsFolder = installFolder + "projects/";
  iconFolder = installFolder + "icon/";
  skinFolder = installFolder + "skin/";
  deviceFolder = installFolder + "device/";
  equipmentBootFile = deviceFolder + "EquipIntroduction/" + "EquipmentBoot.xml";
  moduleBootFile = deviceFolder + "EquipIntroduction/" + "ModuleBoot.xml";
  industryBootFile = deviceFolder + "IndustryApp/" + "IndustryBoot.xml";
}

void CProjData::InitLanguage() {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  // Without the language service the fields keep their values, at first index 0 and null pointers,
  // so users of language and languages must check for null.
  if (!lan) return;
  languageIndex = lan->GetCurLanguage();
  language = lan->GetCurLanguageInfo();
  languages = lan->GetLanguageList();
  languageCount = languages ? static_cast<int>(languages->size()) : 0;
  // The index, list and count are already taken at this point; only passing the language on is
  // skipped.
  if (!language) return;
  devices->SetSelectLanInfo(language);
  CFunCodeInterface::SetLanInfoForFCode(languages);
}

// ---- queryers ----------------------------------------------------------------------------

template <class Q>
void CProjData::Forget(Q*& cached) {
  // Setting the pointer to null is what makes the getters create a new queryer. A pointer obtained
  // earlier must not be used after this, so callers should ask the getter again.
  if (cached) cached->Release();
  cached = nullptr;
}

IXIndustryQueryer* CProjData::IndustryQueryer() {
  if (!industryQueryer_) industryQueryer_ = factory_.CreateIndustryQueryer();
  return industryQueryer_;
}

IXEquipmentQueryer* CProjData::BootQueryer() {
  if (!bootQueryer_) bootQueryer_ = factory_.CreateEquipmentQueryer();
  return bootQueryer_;
}

IXModelCatalog* CProjData::ModelCatalog() {
  if (!modelCatalog_) modelCatalog_ = factory_.CreateModelCatalog();
  return modelCatalog_;
}

IXModuleQueryer* CProjData::ModuleQueryer() {
  if (!moduleQueryer_) moduleQueryer_ = factory_.CreateModuleQueryer();
  return moduleQueryer_;
}

IXFunctionQueryer* CProjData::FunctionQueryer() {
  if (!functionQueryer_) functionQueryer_ = factory_.CreateFunctionQueryer();
  return functionQueryer_;
}

ILanQueryer* CProjData::LanQueryer() {
  if (!lanQueryer_) lanQueryer_ = factory_.CreateLanQueryer();
  return lanQueryer_;
}

IFuncLimitQueryer* CProjData::RightsQueryer() {
  if (!rightsQueryer_) rightsQueryer_ = factory_.CreateFuncLimitQueryer();
  return rightsQueryer_;
}

IXProjectQueryer* CProjData::NewProjectReader() {
  // Releasing the old reader here also means that the pointer returned by the previous call ends
  // with this one.
  Forget(projectReader_);  // a reader is used for one load only
  projectReader_ = factory_.CreateProjectQueryer();
  return projectReader_;
}

IXProjAmend* CProjData::ProjectWriter() {
  if (!projectWriter_) projectWriter_ = factory_.CreateProjectAmend();
  return projectWriter_;
}

IXProjAmend* CProjData::NewProjectWriter() {
  // Unlike ProjectWriter, which keeps returning the same writer, this drops the current one first;
  // later ProjectWriter calls return the replacement.
  Forget(projectWriter_);
  projectWriter_ = factory_.CreateProjectAmend();
  return projectWriter_;
}

void CProjData::ForgetCatalogueQueryers() {
  Forget(rightsQueryer_);
  Forget(bootQueryer_);
  Forget(moduleQueryer_);
  Forget(industryQueryer_);
}

void CProjData::ForgetAllQueryers() {
  // Together with the catalogue group this covers the nine cached pointers; a new queryer member
  // has to be added to one of the two functions.
  ForgetCatalogueQueryers();
  Forget(projectReader_);
  Forget(projectWriter_);
  Forget(modelCatalog_);
  Forget(functionQueryer_);
  Forget(lanQueryer_);
}

// ---- operations ----------------------------------------------------------------------------

void CProjData::RunReleaseHooks(const QString& device) {
  // A hook may add or remove hooks: each one still registered is run once.
  std::vector<int> ids;
  // The ids are copied first because a hook that changes the map could invalidate an iterator over
  // it. Hooks added during the run are not in the copy and wait for the next one.
  for (const auto& [id, hook] : releaseHooks) ids.push_back(id);
  for (const int id : ids) {
    const auto it = releaseHooks.find(id);
    if (it == releaseHooks.end()) continue;
    // Calling a copy lets a hook remove its own entry without destroying the function that is
    // still running.
    const std::function<void(const QString&)> hook = it->second;
    hook(device);
  }
}

void CProjData::Reset() {
  // The hooks must run first, while the devices and their data still exist; the empty name stands
  // for all devices.
  RunReleaseHooks(QString());
  // Deleting device by device releases each one's data service (a bulk
  // delete releases them only in industry mode).
  for (const QString& name : DeviceNames()) del->CloseDataSrv(name);
  del->DeleteAllDevice();
  projectName.clear();
  projectFolder.clear();
  projectFile.clear();
  // The folder names of renamed devices belong to the project being closed and would mislead the
  // next save if they stayed.
  folderOf.clear();
  rights.clear();
  rightsFile.clear();
}

bool CProjData::RecordChange(int code, const QString& device, int moduleId) {
  if (device.isEmpty()) return false;
  // The change log works with device ids, so the name is translated here.
  return changes.Record(code, devices->GetDeviceIdForName(device), moduleId);
}

void CProjData::BuildChangeLog() {
  std::vector<unsigned> ids;
  devices->GetAllDeviceUniqueId(ids);
  std::vector<CChangeLog::LoadedDevice> loaded;
  for (unsigned id : ids) {
    // A fresh record for each device, so the module ids of one cannot carry over to the next.
    CChangeLog::LoadedDevice d;
    d.deviceId = static_cast<int>(id);
    deviceType type = Integration;
    // Only cascade devices have their modules listed. Any other device, or one whose type cannot
    // be read, is still entered, with an empty module list.
    if (devices->GetDeviceType(type, id) && type == Cascade) {
      std::vector<unsigned> modules;
      CascadeReader()->GetModuleIdArrayById(modules, id);
      for (unsigned m : modules) d.moduleIds.push_back(static_cast<int>(m));
    }
    loaded.push_back(std::move(d));
  }
  // The log is built in one call from the finished list, after the devices and modules have been
  // collected.
  changes.BuildAtLoad(loaded);
}

IGetDeviceInfo* CProjData::Reader(const QString& device) const { return devices->CreateIGetDeviceInfo(device); }
ISetDeviceInfo* CProjData::Writer(const QString& device) const { return devices->CreateISetDeviceInfo(device); }
// This overload selects the accessor by device type instead of by name, so no device has to be
// looked up.
IGetDeviceInfo* CProjData::CascadeReader() const { return devices->CreateIGetDeviceInfo(Cascade); }
ISetDeviceInfo* CProjData::CascadeWriter() const { return devices->CreateISetDeviceInfo(Cascade); }

QStringList CProjData::DeviceNames() const {
  // The caller gets its own list, so it can delete devices while looping over the names.
  QStringList names;
  devices->GetAllDeviceName(&names);
  return names;
}

// Without an industry accessor the answer is false.
bool CProjData::InIndustryMode() const { return industry && industry->GetIndustryEffect(); }
