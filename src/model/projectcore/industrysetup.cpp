/*
 * Builds a project's industry from its catalogue entry and fills it with devices, either the
 * entry's automatic ones or those read from scanned nameplates. Set-up stores the industry record
 * first, because finding the entry reads that record back; the link, function tree, devices,
 * modules and data service follow in that order. Both ways of adding turn an allowed-model entry
 * into a device model, ask the adder for a default name and then add it. The allowed-model list is
 * filled on first need and shared by set-up, loading and scanning.
 */
#include "industrysetup.h"

#include <algorithm>

#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "numbertext.h"
#include "projectcore/commdescription.h"

namespace {

constexpr double kVersionSlack = 0.000005;   // added to the allowed models' version texts
constexpr unsigned kMaxModuleStation = 255;  // larger nameplate stations keep the default address
const char* const kScannedVersion = "1.0";
constexpr double kScannedVersionValue = 1.0;

}  // namespace

bool CIndustrySetup::FindIndustryEntry() {
  _IndustryRecord_ record;
  d_.industry->GetIndustryRecord(record);
  // The catalogue has to be open before the queryer can look for the product line in it.
  if (!catalogues_.OpenIndustryCatalogue(record.strIndustryFolder)) return false;
  IXIndustryQueryer* q = d_.IndustryQueryer();
  if (!q->FindIndustry(record)) {
    CLog::Instance()->Error("industry catalogue of %s has no product line %s", qUtf8Printable(record.strIndustryFolder),
                            qUtf8Printable(record.strAppFolder));
    return false;
  }
  std::vector<_SelModelInfo>* models = d_.industry->GetIndustrySelModelInfo();
  // A list that is already filled is kept, so repeated calls do not query the models again.
  // Without a boot list the models stay as the catalogue gave them.
  if (models && models->empty()) {
    if (!q->GetSelModelInfo(models)) return false;
    if (const std::vector<_EquipmentInfo_>* boot = catalogues_.LoadEquipmentBoot())
      CCatalogues::CompleteSelModels(*models, *boot, false);
  }
  return true;
}

// With industryMode false the given record is not stored and the whole set-up block is skipped;
// the call goes on only if the project is in industry mode already. A failing step returns 0 and
// keeps what was done before it.
int CIndustrySetup::AddIndustryForProjFile(bool industryMode, const QString& name, const QString& industryKey,
                                           const QString& productLineKey, const QString& version) {
  _IndustryRecord_ record;
  record.byIndustryMode = industryMode ? 1 : 0;
  record.strName = name;
  record.strIndustryFolder = industryKey;
  record.strAppFolder = productLineKey;
  record.strFuncInfoVersion = version;
  if (industryMode) {
    // Stored before the paths are built and the entry is looked up, as FindIndustryEntry takes its
    // keys from the stored record.
    d_.industry->SetIndustryRecord(record);
    d_.industry->BuildIndustryPaths(d_.deviceFolder, d_.projectFolder);
    if (!FindIndustryEntry()) return 0;
    _CommDescription_ comm;
    if (!d_.IndustryQueryer()->GetExtInfo(&comm)) return 0;
    if (_NodeExtInfo_* ext = d_.industry->GetIndustryExtInfo()) StoreCommDescription(comm, *ext);
    if (comm.nType == kCommDescSerial) comm.ports = d_.serialPorts;
    _Comm_Address_ address;
    // The present address is read first and handed to the derivation, and it is written back only
    // when the derivation reports success.
    d_.industry->GetIndustryCommAddress(address);
    if (DeriveCommAddress(comm, address, true)) d_.industry->SetIndustryCommAddress(address);
    if (!loader_.LoadIndustryFunctions()) return 0;
    d_.changes.SetProjectFlag(CChangeLog::kFlagNewProject);
  }
  if (!d_.InIndustryMode()) return 0;

  // The industry's automatic devices: one per entry whatever its count.
  const std::vector<_SelModelInfo> allowed = *d_.industry->GetIndustrySelModelInfo();
  // Walks a copy of the allowed list, so the loop does not depend on the industry's own list
  // staying unchanged while devices are added.
  for (const _SelModelInfo& entry : allowed) {
    if (entry.nAutoCount < 1) continue;
    _DeviceModel m;
    // The slack lifts both bounds slightly: the text "2.05" gives 2.050005.
    m.dLowVersion = numbertext::Double(entry.strLowVersion) + kVersionSlack;
    m.dHighVersion = numbertext::Double(entry.strVersion) + kVersionSlack;
    m.strEquipment = entry.strEquipment;
    m.strModel = entry.strModel;
    m.strDetail = entry.strDetail;
    m.nValue = entry.nNodeKind;
    // Only integration devices take a bus address of their own here. With 1 and 2 in use the
    // device gets 3; on a full bus the entry is skipped and set-up goes on.
    if (m.nValue == Integration) {
      const int address = adder_.FreeBusAddress();
      if (address < 0) continue;  // the bus is full
      m.strAddress = QString::number(address);
    }
    // The name is asked for after the address is set, because an integration device's default name
    // ends in it. The 0 holds back the default modules, which the next loop adds; a failed device
    // is logged and does not stop the set-up.
    if (!adder_.AddDeviceForProjFile(adder_.GetDefaultNameForDrive(&m), m, 0))
      CLog::Instance()->Error("industry set-up: the automatic device %s could not be added",
                              qUtf8Printable(entry.strDetail));
  }
  // Runs once the automatic devices hold their addresses, so the modules take free addresses from
  // what is left. Unlike a failed device, a failed module set ends the set-up.
  for (const QString& device : d_.DeviceNames()) {
    deviceType type = Integration;
    if (d_.devices->GetDeviceType(type, device) && type == Cascade && !adder_.AddDefaultModules(device)) return 0;
  }
  if (!d_.industry->CreateIndustryDataSrv()) return 0;
  // Reached only when the steps above that can end the set-up have succeeded.
  d_.projectState = 1;
  return 1;
}

// Restores just the catalogue side of a loaded project; it derives no link address and adds no
// devices.
int CIndustrySetup::LoadIndustryCatalogue() {
  if (!d_.InIndustryMode()) return 1;
  if (!FindIndustryEntry()) return 0;
  _CommDescription_ comm;
  if (!d_.IndustryQueryer()->GetExtInfo(&comm)) return 0;
  if (_NodeExtInfo_* ext = d_.industry->GetIndustryExtInfo()) StoreCommDescription(comm, *ext);
  return 1;
}

std::vector<_SelModelInfo>* CIndustrySetup::GetDeviceBootForIndustry() {
  if (!d_.InIndustryMode()) return nullptr;
  std::vector<_SelModelInfo>* models = d_.industry->GetIndustrySelModelInfo();
  // An empty list is filled here on demand; null also comes back when the entry cannot be found.
  // The result points at the industry's own list, not a copy.
  if (models && models->empty() && !FindIndustryEntry()) return nullptr;
  return models;
}

bool CIndustrySetup::Matches(const _SelModelInfo& e, const tagElecTagName& n) const {
  // All three texts must be equal, including upper and lower case.
  return e.strEquipment == n.strType1 && e.strModel == n.strType2 && e.strDetail == n.strType3;
}

int CIndustrySetup::AddDevArrayToIndustry(const std::vector<tagElecTagName>& nameplates) {
  if (nameplates.empty()) return 0;
  // The project's devices give way only to a scan that found something the
  // industry can take: otherwise they stay.
  const std::vector<_SelModelInfo>* allowed = GetDeviceBootForIndustry();
  // One match is enough. If one of three nameplates matches, the old devices are deleted and the
  // other two simply add nothing.
  const bool usable =
      allowed && std::any_of(nameplates.begin(), nameplates.end(), [&](const tagElecTagName& n) {
        return std::any_of(allowed->begin(), allowed->end(), [&](const _SelModelInfo& e) { return Matches(e, n); });
      });
  if (!usable) {
    CLog::Instance()->Error("no drive found on the bus is a model of the industry; the project's devices stay");
    return 0;
  }
  if (!edits_.DeleteAllDeviceInfo()) return 0;
  // The old devices are already gone here, so a failure leaves the project with just the scanned
  // devices added so far.
  for (const tagElecTagName& n : nameplates)
    if (!AddDevModToIndustry(n)) return 0;
  return d_.InIndustryMode() ? d_.industry->CreateIndustryDataSrv() : 1;
}

int CIndustrySetup::AddDevModToIndustry(const tagElecTagName& nameplate) {
  const std::vector<_SelModelInfo>* list = GetDeviceBootForIndustry();
  if (!list) return 1;  // outside industry mode nothing can be matched
  const std::vector<_SelModelInfo> allowed = *list;
  for (const _SelModelInfo& entry : allowed) {
    if (!Matches(entry, nameplate)) continue;
    _DeviceModel m;
    m.byFlag = 1;
    m.nValue = Cascade;
    m.strAddress = entry.strDefaultAddress;
    m.strEquipment = entry.strEquipment;
    m.strModel = entry.strModel;
    m.strDetail = entry.strDetail;
    // The number and the text state the same version and must be changed together.
    m.dVersion = kScannedVersionValue;
    m.strVersion = kScannedVersion;
    const QString name = adder_.GetDefaultNameForDrive(&m);
    adder_.AddDeviceForProjFile(name, m, 0);
    AddModuleForScanSpecDev(name, nameplate);
    // Comes after the modules, so that the device is written to the project file together with
    // them.
    if (!file_.AddSelectDeviceInPrjXmlImmediately(true, name)) return 0;
  }
  return 1;
}

int CIndustrySetup::AddModuleForScanSpecDev(const QString& device, const tagElecTagName& nameplate) {
  if (nameplate.modules.empty()) return 1;
  for (const tagElecTagModule& module : nameplate.modules)
    if (!AddScannedModule(device, nameplate, module)) return 0;
  // One rebuild after the last module serves them all; a module that fails returns before it.
  d_.CascadeWriter()->RebuildModuleGroups(device);
  d_.RecordChange(kCodeModuleGroups, device, -1);
  return 1;
}

int CIndustrySetup::AddScannedModule(const QString& device, const tagElecTagName& nameplate,
                                     const tagElecTagModule& module) {
  IGetDeviceInfo* get = d_.CascadeReader();
  _DeviceModel own;
  get->GetDeviceModel(own, device, -1);
  // The modules belong to the nameplate's model, so a device with another detail text is refused.
  if (own.strDetail != nameplate.strType3) return 0;
  const std::vector<_SelModelInfo>* list = get->GetSelModelInfo(device);
  if (!list || list->empty()) return 1;
  const auto entry = std::find_if(list->begin(), list->end(),
                                  [&](const _SelModelInfo& e) { return e.strType == module.strModuleType; });
  // A module type the device does not list is passed over as success, which lets the remaining
  // modules be added.
  if (entry == list->end()) return 1;
  _DeviceModel m = CDeviceAdder::ModuleModelOf(*entry);
  // The cast also catches negative stations: -1 becomes a huge unsigned number and keeps the
  // entry's default address, while station 12 gives "12".
  if (static_cast<unsigned>(module.nStation) <= kMaxModuleStation) m.strAddress = QString::number(module.nStation);
  // The address must be final by now, since a module's default name is its detail text, "_" and
  // the address.
  return adder_.AddModuleForDeviceInProj(device, adder_.GetDefaultNameForDrive(&m), m);
}
