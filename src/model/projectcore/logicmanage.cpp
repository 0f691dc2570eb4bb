/*
 * Gives the rest of the program one entry point to the open project and hands nearly every call on
 * to the part that does the work. The parts share one CProjData record, so a change made through
 * one is seen by the others. Besides forwarding, the code here builds and tears down the parts in
 * dependency order, keeps queryer pointers obtained from a factory, and registers the release
 * hooks that editing runs. Results pass through unchanged, so the meaning of 0, 1 or null is set
 * by the part called.
 */
#include "projectcore/logicmanage.h"

#include "catalogues.h"
#include "defstore/lanqueryer.h"
#include "defstore/queryercreater.h"
#include "defstore/xmodelcatalog.h"
#include "deviceadd.h"
#include "editops.h"
#include "industrysetup.h"
#include "nameplatecheck.h"
#include "nodeloader.h"
#include "ordeviceinfo.h"
#include "projdata.h"
#include "projectfile.h"
#include "projectloader.h"

namespace {
const char* const kSpecifiedIndustryVersion = "1.0";  // version of an industry set up from the boot list
}  // namespace

// Each part keeps references to those it is given, so they must exist before it does. C++
// initialises members in the order the class declares them, whatever the order written here, so
// the declarations must keep this sequence, with data_ first.
CLogicManage::CLogicManage()
    : data_(std::make_unique<CProjData>()),
      catalogues_(std::make_unique<CCatalogues>(*data_)),
      nodes_(std::make_unique<CNodeLoader>(*data_)),
      file_(std::make_unique<CProjectFile>(*data_)),
      adder_(std::make_unique<CDeviceAdder>(*data_, *catalogues_, *nodes_)),
      versions_(std::make_unique<COrDeviceInfo>(*data_, *catalogues_, *adder_)),
      edits_(std::make_unique<CEditOps>(*data_, *nodes_, *file_, *this)),
      industry_(std::make_unique<CIndustrySetup>(*data_, *catalogues_, *nodes_, *adder_, *edits_, *file_)),
      loader_(std::make_unique<CProjectLoader>(*data_, *nodes_, *industry_)),
      nameplates_(std::make_unique<CNameplateCheck>(*data_)),
      factory_(std::make_unique<IQueryerCreater>()) {
  // These are plain pointers that the factory hands out; nothing here deletes them.
  modelCatalog_ = factory_->CreateModelCatalog();
  lanQueryer_ = factory_->CreateLanQueryer();
  pageQueryer_ = factory_->CreateFunPageQueryer();
}

CLogicManage::~CLogicManage() {
  // Teardown runs in the reverse of the constructor's list, beginning with the factory, so that no
  // part outlives one it refers to.
  factory_.reset();
  // The parts go before the record they share.
  nameplates_.reset();
  loader_.reset();
  industry_.reset();
  edits_.reset();
  versions_.reset();
  adder_.reset();
  file_.reset();
  nodes_.reset();
  catalogues_.reset();
  data_.reset();
}

void CLogicManage::ClearIXQueryer() {
  // Once the store is cleared the kept pointers must not be used again. Setting them to null makes
  // the getters for the model catalogue and the page queryer ask the factory for new ones on their
  // next call.
  factory_->CleaseDefStore();
  modelCatalog_ = nullptr;
  lanQueryer_ = nullptr;
  pageQueryer_ = nullptr;
}

// ---- catalogues and project ----------------------------------------------------------------------

int CLogicManage::LoadSoftwaveSpecifiedIndustry(QString industryKey, QString productLineKey) {
  // Takes the same route as an industry chosen by the user, in industry mode, with the name looked
  // up from the two keys and a fixed version.
  return AddIndustryForProjFile(true, catalogues_->ProductLineName(industryKey, productLineKey), industryKey,
                                productLineKey, kSpecifiedIndustryVersion);
}

void CLogicManage::LoadSoftwaveCollectInfo() { catalogues_->LoadSoftwaveCollectInfo(); }
int CLogicManage::LoadProjFile(QString path) { return loader_->LoadProjFile(path); }
int CLogicManage::CheckPrjAmend() { return file_->CheckPrjAmend(); }
int CLogicManage::SaveProjFile() { return file_->SaveProjFile(); }
int CLogicManage::SavePrjInfoAsPath(QString folder) { return file_->SavePrjInfoAsPath(folder); }
QString CLogicManage::GetProjName() { return data_->projectName; }

// ---- recent projects -------------------------------------------------------------------------------

int CLogicManage::GetRecentlyProjPath(QStringList* names, QStringList* folders) {
  // The four recent-project calls go to the list object held in the shared record, not to the
  // project file part.
  return data_->recent->GetRecentlyProjPath(names, folders);
}
int CLogicManage::DeleteCurrentProjPath(unsigned index) { return data_->recent->DeleteCurrentProjPath(index); }
int CLogicManage::DeleteProjSys(QString folder) { return data_->recent->DeleteProjSys(folder); }
int CLogicManage::ReplaceRecProjPath(QStringList* folders) { return data_->recent->ReplaceRecProjPath(folders); }

// ---- folders and queryers ----------------------------------------------------------------------------

QString CLogicManage::GetDeviceFolderPath() { return data_->deviceFolder; }
QString CLogicManage::GetIconFolderPath() { return data_->iconFolder; }
QString CLogicManage::GetSkinFolderPath() { return data_->skinFolder; }
QString CLogicManage::GetLoadedprojPath() { return data_->projectFolder; }

IXModelCatalog* CLogicManage::GetIXModelCatalog() {
  // Created again only after ClearIXQueryer has dropped it; otherwise the same pointer is
  // returned. Callers should therefore fetch it afresh after a clear rather than keep it.
  if (!modelCatalog_) modelCatalog_ = factory_->CreateModelCatalog();
  return modelCatalog_;
}

IFunPageQueryer* CLogicManage::GetIXFunPageQueryer() {
  if (!pageQueryer_) pageQueryer_ = factory_->CreateFunPageQueryer();
  return pageQueryer_;
}
// The shared record keeps ownership of the device interface; callers must not delete it.
IDeviceManage* CLogicManage::GetIDeviceInterface() { return data_->devices.get(); }
// This and the next two getters return the addresses of lists inside the shared record. Changes
// made through them reach every part, and the pointers are good only while this manager exists.
std::vector<_IndustryEquipBoot_>* CLogicManage::GetIndustryBootInfo() { return &data_->industryList; }
std::vector<_EquipmentInfo_>* CLogicManage::GetEquipmentInfo() { return &data_->equipmentList; }
std::vector<_EquipmentInfo_>* CLogicManage::GetAllSelectModuleInfo() { return &data_->moduleList; }
// May open the industry catalogue to fill an empty list, so the call can fail with null even in
// industry mode.
std::vector<_SelModelInfo>* CLogicManage::GetDeviceBootForIndustry() { return industry_->GetDeviceBootForIndustry(); }
std::vector<_SelModelInfo>* CLogicManage::GetModuleBootForDevice(QString device) {
  return versions_->GetModuleBootForDevice(device);
}

// ---- adding ------------------------------------------------------------------------------------------------

int CLogicManage::AddIndustryForProjFile(bool industryMode, QString name, QString industryKey, QString productLineKey,
                                         QString version) {
  return industry_->AddIndustryForProjFile(industryMode, name, industryKey, productLineKey, version);
}
// Mind the sense of the result: 0 means a device already has the name, 1 means it is free.
int CLogicManage::CheckNewNameisRepeated(QString name) { return adder_->CheckNewNameisRepeated(name); }
// The model comes in by value, so whatever the adder fills in does not show in the caller's copy.
int CLogicManage::AddDeviceForProjFile(QString name, _DeviceModel model, int addDefaultModules) {
  return adder_->AddDeviceForProjFile(name, model, addDefaultModules);
}
int CLogicManage::AddModuleForDeviceInProj(QString device, QString module, _DeviceModel model) {
  return adder_->AddModuleForDeviceInProj(device, module, model);
}

// ---- project life ------------------------------------------------------------------------------------------

void CLogicManage::CleaeIProjForLoad() { loader_->CleaeIProjForLoad(); }
int CLogicManage::AutoLoadPrjFile() { return loader_->AutoLoadPrjFile(); }
// Industry set-up puts this at 1 as its last step, after the data service has been created.
int CLogicManage::GetProjState() { return data_->projectState; }

// Keeps a callback that gets a device name shortly before that device's nodes are deleted or its
// function codes are reset. Anyone holding pointers into a device should register one and drop
// them when it is called.
int CLogicManage::AddReleaseHook(std::function<void(const QString& device)> hook) {
  // The counter only moves forward here, so an id freed by RemoveReleaseHook is not handed out
  // again by this method.
  const int id = data_->nextReleaseHook++;
  data_->releaseHooks[id] = std::move(hook);
  return id;
}

// Erasing by key makes an unknown or already removed id harmless. A hook should be removed before
// whatever it captured goes away, or a later deletion would still call it.
void CLogicManage::RemoveReleaseHook(int id) { data_->releaseHooks.erase(id); }
QString CLogicManage::GetDefaultNameForDrive(const _DeviceModel* model) {
  return adder_->GetDefaultNameForDrive(model);
}
int CLogicManage::CheckAddrWhenAddDevMod(_DeviceModel& model) { return adder_->CheckAddrWhenAddDevMod(model); }
int CLogicManage::AddSelectDeviceInPrjXmlImmediately(bool withModules, QString device) {
  return file_->AddSelectDeviceInPrjXmlImmediately(withModules, device);
}

// ---- deleting, renaming, amending ----------------------------------------------------------------------------

int CLogicManage::DeleteAllDeviceInfo() { return edits_->DeleteAllDeviceInfo(); }
// Takes the device out of the project file at once as well as out of the database, whereas
// deleting a module waits for the next save.
int CLogicManage::DeleteSelectDevice(QString device) { return edits_->DeleteSelectDevice(device); }
int CLogicManage::DeleteSelectModuleInDevice(QString device, QString module) {
  return edits_->DeleteSelectModuleInDevice(device, module);
}
int CLogicManage::DeviceRename(QString oldName, QString newName) { return edits_->DeviceRename(oldName, newName); }
// newName is passed by reference because it comes back with the module's address added, so "Pump"
// at address 3 returns as "Pump_3". Callers should show the returned text and not the typed one.
int CLogicManage::ModuleRename(QString oldName, QString& newName, QString device) {
  return edits_->ModuleRename(oldName, newName, device);
}
int CLogicManage::ModuleGroupRename(QString name, unsigned group, QString device) {
  return edits_->ModuleGroupRename(name, group, device);
}
int CLogicManage::AmendSelDeviceInfInPrjXml(amendProjXml kind, QString device, int moduleId) {
  return edits_->AmendSelDeviceInfInPrjXml(kind, device, moduleId);
}
int CLogicManage::MatchDeviceVersion(double version, QString device, int moduleId) {
  return versions_->MatchDeviceVersion(version, device, moduleId);
}
// Reloads the function tree without running the release hooks; UpdataFuncCodeInfo below does run
// them before its reset.
int CLogicManage::UpdataFunctionInfo(QString device, int moduleId) {
  return edits_->UpdataFunctionInfo(device, moduleId);
}
int CLogicManage::UpdataFuncCodeInfo(QString device, int moduleId) {
  return edits_->UpdataFuncCodeInfo(device, moduleId);
}
int CLogicManage::AmendIndustryCommInfInPrjXml(_Comm_Address_& address) {
  return edits_->AmendIndustryCommInfInPrjXml(address);
}
int CLogicManage::ResetIndustrySrvModVtInfo() { return edits_->ResetIndustrySrvModVtInfo(); }
// Forwards only the project-file step, the one DeleteSelectDevice performs before it runs the
// hooks and removes the node from the database.
int CLogicManage::DeleteSelectDeviceInPrjXmlImmediately(QString device) {
  return file_->DeleteSelectDeviceInPrjXmlImmediately(device);
}

// ---- nameplates ----------------------------------------------------------------------------------------------

int CLogicManage::CheckElectTagWhenAutoSearch(std::vector<tagElecTagName> nameplates) {
  return nameplates_->CheckElectTagWhenAutoSearch(nameplates);
}
int CLogicManage::CheckInteDevElectTag(tagElecTagName& nameplate) {
  return nameplates_->CheckInteDevElectTag(nameplate);
}
int CLogicManage::CheckCascDevElectTag(tagElecTagName& nameplate) {
  return nameplates_->CheckCascDevElectTag(nameplate);
}
int CLogicManage::CheckCascModElectTag(tagElecTagName& nameplate, unsigned index) {
  return nameplates_->CheckCascModElectTag(nameplate, index);
}
int CLogicManage::CheckSpecElectTag(_DeviceModel& model, tagElecTagName& nameplate, unsigned index) {
  // Called on the class and not on nameplates_, as the check works from its arguments without the
  // part's own data.
  return CNameplateCheck::CheckSpecElectTag(model, nameplate, index);
}
// Replaces the project's devices with the scanned ones, provided at least one nameplate matches an
// allowed model.
int CLogicManage::AddDevArrayToIndustry(std::vector<tagElecTagName>& nameplates) {
  return industry_->AddDevArrayToIndustry(nameplates);
}
// Adds to the devices already there, and returns 1 for a nameplate that matches nothing.
int CLogicManage::AddDevModToIndustry(tagElecTagName& nameplate) { return industry_->AddDevModToIndustry(nameplate); }
int CLogicManage::AddModuleForScanSpecDev(QString device, tagElecTagName& nameplate) {
  return industry_->AddModuleForScanSpecDev(device, nameplate);
}
