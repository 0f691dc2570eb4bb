/*
 * Adds devices and modules to the open project. Each add makes the node first, fills it from its
 * catalogue entry, builds its paths, loads its definitions and finally records the change. The
 * catalogue queryers are shared, so the entry opened for a node must be read before another one is
 * opened. A cascade device can also get its default modules, which go through the same module add
 * as a single one.
 */
#include "deviceadd.h"

#include <algorithm>

#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "numbertext.h"
#include "projectcore/amendcontent.h"
#include "projectcore/commdescription.h"
#include "win/paths.h"

namespace {

bool UsableName(const QString& name, const char* what) {
  if (win::IsSafePathComponent(name)) return true;
  CLog::Instance()->Error("%s name \"%s\" cannot name a folder; not added", what, qUtf8Printable(name));
  return false;
}

// Logs why an add stopped; 0.
int Stopped(const QString& node, const char* why) {
  // Returns 0 so that a caller can log and leave in one statement. Nothing is undone here: a node
  // made before the stop stays, which is why the text says "(fully)".
  CLog::Instance()->Error("%s is not (fully) added: %s", qUtf8Printable(node), why);
  return 0;
}

// Builds a node's folders and paths. A project set up in memory has no
// folder yet, so only the definition paths must be there; its data folders
// follow at the first save.
bool BuildPaths(CProjData& d, IGetDeviceInfo* get, ISetDeviceInfo* set, const QString& device, int moduleId) {
  if (set->BuildNodePaths(d.deviceFolder, d.projectFolder, device, moduleId)) return true;
  return d.projectFolder.isEmpty() && !get->GetNodePath(kPathNodeFolder, device, moduleId).isEmpty();
}

}  // namespace

// A cascade device gets a letter, other kinds get their address after the detail text. The letter
// starts at the number of devices of the same model: with two in the project it is C, or D if that
// name is taken.
QString CDeviceAdder::GetDefaultNameForDrive(const _DeviceModel* model) const {
  if (!model) return QString();
  if (model->nValue != Cascade) return model->strDetail + "_" + model->strAddress;
  const QString base = model->strDetail + "_";
  const QStringList names = d_.DeviceNames();
  IGetDeviceInfo* get = d_.CascadeReader();
  int n = 0;
  for (const QString& name : names) {
    _DeviceModel other;
    if (get->GetDeviceModel(other, name, -1) && other.strEquipment == model->strEquipment &&
        other.strModel == model->strModel && other.strDetail == model->strDetail)
      ++n;
  }
  while (names.contains(base + QChar('A' + n))) ++n;
  return base + QChar('A' + n);
}

// Gives the lowest gap: with 1, 2 and 4 in use the result is 3. It is -1 when every address up to
// kMaxBusAddress is used.
int CDeviceAdder::FreeBusAddress() const {
  std::vector<unsigned> used;
  d_.devices->GetCurAllDevModAddrArray(used);
  for (int a = 1; a <= kMaxBusAddress; ++a)
    if (std::find(used.begin(), used.end(), static_cast<unsigned>(a)) == used.end()) return a;
  return -1;
}

// Mind the sense of the result: 1 means the name is free, 0 that it is repeated.
int CDeviceAdder::CheckNewNameisRepeated(const QString& name) const { return d_.DeviceNames().contains(name) ? 0 : 1; }

// Here 1 means the address is in use. 0 covers a free address, kinds without a bus address of
// their own, and an address list that cannot be read.
int CDeviceAdder::CheckAddrWhenAddDevMod(const _DeviceModel& model) const {
  if (model.nValue != Integration && model.nValue != kNodeModule) return 0;
  std::vector<unsigned> used;
  if (!d_.devices->GetCurAllDevModAddrArray(used)) return 0;
  const int address = numbertext::Int(model.strAddress);
  return std::find(used.begin(), used.end(), static_cast<unsigned>(address)) != used.end() ? 1 : 0;
}

void CDeviceAdder::TakeVersionRange(const _DeviceVersionInfo_& r, _DeviceModel& model) {
  model.dLowVersion = r.dLowVersion;
  model.dHighVersion = r.dHighVersion;
  model.strFuncCodeVersion = r.strFuncCodeVersion;
  model.strFuncInfoVersion = r.strFuncInfoVersion;
  model.list1.clear();
  model.list2.clear();
  // list2 is brought to the length of list1 so that both can be read by one index: three entries
  // against one gives two empty texts, and surplus entries of list2 are dropped.
  for (qsizetype i = 0; i < r.list1.size(); ++i) {
    model.list1.append(r.list1.at(i));
    model.list2.append(i < r.list2.size() ? r.list2.at(i) : QString());
  }
}

// The last range in the catalogue's order is taken. An empty list leaves the model unchanged.
bool CDeviceAdder::TakeLastVersionRange(const std::vector<_DeviceVersionInfo_>& versions, _DeviceModel& model) {
  if (versions.empty()) return false;
  const _DeviceVersionInfo_& r = versions.back();
  TakeVersionRange(r, model);
  model.dVersion = r.dVersion;
  model.strVersion = r.strVersion;
  return true;
}

// The number and the text of the version come from the same field, so they agree. The module add
// later replaces both with those of the catalogue's last range.
_DeviceModel CDeviceAdder::ModuleModelOf(const _SelModelInfo& entry) {
  _DeviceModel m;
  m.nValue = kNodeModule;
  m.byFlag = 1;
  m.strAddress = entry.strDefaultAddress;
  m.strDetail = entry.strDetail;
  m.strType = entry.strType;
  m.strModel = entry.strModel;
  m.strEquipment = entry.strEquipment;
  m.strVersion = entry.strVersion;
  m.dVersion = numbertext::Double(entry.strVersion);
  return m;
}

int CDeviceAdder::FillSelModels(const QString& device) {
  IGetDeviceInfo* get = d_.CascadeReader();
  // This is the node's own list, filled in place, so AddDefaultModules can read it from the node
  // afterwards.
  std::vector<_SelModelInfo>* list = get->GetSelModelInfo(device);
  IXModelCatalog* q = d_.ModelCatalog();
  if (!list || !q || !q->GetSelModelInfo(list)) return 0;
  // Module models are completed from the installed module list.
  if (const std::vector<_EquipmentInfo_>* boot = catalogues_.LoadModuleBoot(); boot && !boot->empty())
    CCatalogues::CompleteSelModels(*list, *boot, true);
  return 1;
}

int CDeviceAdder::AddDeviceForProjFile(const QString& name, _DeviceModel model, int addDefaultModules) {
  const int kind = model.nValue;
  if (kind != Integration && kind != Cascade) return 0;
  // The name checks come before AddNode, so a refused name leaves no node behind.
  if (!UsableName(name, "device")) return 0;
  if (!CheckNewNameisRepeated(name)) {
    CLog::Instance()->Error("a device named \"%s\" is in the project already; not added", qUtf8Printable(name));
    return 0;
  }
  ISetDeviceInfo* set = d_.devices->CreateISetDeviceInfo(static_cast<deviceType>(kind));
  IGetDeviceInfo* get = d_.devices->CreateIGetDeviceInfo(static_cast<deviceType>(kind));
  if (!set || !get || set->AddNode(kind, name, QString(), -1) < 0) return Stopped(name, "no node could be made");

  // Fill the node from its catalogue entry.
  catalogues_.OpenDeviceCatalogue(&model);
  IXModelCatalog* q = d_.ModelCatalog();
  _CommDescription_ comm;
  if (!q->GetCommInfo(&comm)) return Stopped(name, "its catalogue entry gives no link");
  // The PC's own ports replace those of the catalogue, so the address gets the first port of this
  // PC.
  if (comm.nType == kCommDescSerial) comm.ports = d_.serialPorts;
  _Comm_Address_ address;
  DeriveCommAddress(comm, address, false);  // a list the PC lacks leaves the address part-filled
  set->SetCommAddress(address, name);
  std::vector<_DeviceVersionInfo_>* versions = get->GetDeviceVersionInfo(name, -1);
  // The version range has to be in the model before SetDeviceModel stores it in the node below.
  if (!versions || !q->GetVersionInfo(versions) || !TakeLastVersionRange(*versions, model))
    return Stopped(name, "its catalogue entry gives no version range");
  std::vector<_DeviceExAppendix_>* appendix = get->GetDeviceExAppendix(name, -1);
  if (!appendix || !q->GetExAppendix(appendix)) return Stopped(name, "its appendix cannot be read");
  int count = 0;
  if (!q->GetGlobalVarCount(&count)) return Stopped(name, "its variables cannot be read");
  for (int i = 0; i < count; ++i) {
    QString number;
    if (q->GetGlobalVarAt(i, &number)) set->AddGlobalsVariable(number, name, -1);
  }
  // Must come before the default modules, which are taken from the list filled here.
  if (kind == Cascade && !FillSelModels(name)) return Stopped(name, "its module models cannot be read");
  if (!set->SetDeviceModel(model, name, -1) || !BuildPaths(d_, get, set, name, -1))
    return Stopped(name, "its definition paths cannot be built");

  // Definitions, data service, modules.
  if (kind == Integration && !loader_.LoadNodeFunCodes(-1, name))
    return Stopped(name, "its parameters cannot be loaded");
  if (!loader_.LoadNodeFunctions(-1, name)) return Stopped(name, "its function tree cannot be loaded");
  // In industry mode the devices get no data service each; one for the whole industry is made at
  // the end, after the new device is in place.
  const bool industryMode = d_.devices->GetIndustryEffect() != 0;
  if (!industryMode && !set->CreateDataSrv(name)) return Stopped(name, "its data service cannot be made");
  if (addDefaultModules && kind == Cascade && !AddDefaultModules(name)) return Stopped(name, "a default module failed");
  d_.RecordChange(kCodeModuleAdded, name, -1);  // the new device is an unsaved change
  return industryMode ? d_.industry->CreateIndustryDataSrv() : 1;
}

int CDeviceAdder::AddDefaultModules(const QString& device) {
  IGetDeviceInfo* get = d_.CascadeReader();
  const std::vector<_SelModelInfo>* list = get->GetSelModelInfo(device);
  if (!list) return 0;
  const std::vector<_SelModelInfo> entries = *list;  // the adds below may touch the node's lists
  for (const _SelModelInfo& entry : entries) {
    for (int i = 0; i < entry.nAutoCount; ++i) {
      _DeviceModel m = ModuleModelOf(entry);
      // The address is looked up anew for each copy, since the module added in the previous round
      // has taken one.
      const int address = FreeBusAddress();
      if (address < 0) continue;  // the bus is full: the module is left out
      // The address must be set before the name is made, because a module's default name ends in
      // it; copies of one model would otherwise share a name.
      m.strAddress = QString::number(address);
      if (!AddModuleForDeviceInProj(device, GetDefaultNameForDrive(&m), m)) return 0;
    }
  }
  // The groups are rebuilt once, after the last module, and recorded as a change of the device.
  d_.CascadeWriter()->RebuildModuleGroups(device);
  d_.RecordChange(kCodeModuleGroups, device, -1);
  return 1;
}

int CDeviceAdder::AddModuleForDeviceInProj(const QString& device, const QString& module, _DeviceModel model) {
  if (!UsableName(module, "module")) return 0;
  ISetDeviceInfo* set = d_.CascadeWriter();
  IGetDeviceInfo* get = d_.CascadeReader();
  // The -1 asks for a new node; the id returned identifies the module in all the calls below.
  const int id = set->AddNode(kNodeModule, module, device, -1);
  const QString node = device + "/" + module;
  if (id < 0) return Stopped(node, "no module node could be made");
  if (!catalogues_.OpenModuleCatalogue(&model)) return Stopped(node, "the module catalogue has no such model");
  IXModuleQueryer* q = d_.ModuleQueryer();
  std::vector<_DeviceVersionInfo_>* versions = get->GetDeviceVersionInfo(device, id);
  if (!versions || !q->GetVersionInfo(versions) || !TakeLastVersionRange(*versions, model))
    return Stopped(node, "its catalogue entry gives no version range");
  std::vector<_DeviceExAppendix_>* appendix = get->GetDeviceExAppendix(device, id);
  if (!appendix || !q->GetExAppendix(appendix)) return Stopped(node, "its appendix cannot be read");
  int count = 0;
  if (!q->GetGlobalVarCount(&count)) return Stopped(node, "its variables cannot be read");
  for (int i = 0; i < count; ++i) {
    QString number;
    if (q->GetGlobalVarAt(i, &number)) set->AddGlobalsVariable(number, device, id);
  }
  // The order matters: model, then group 0, then paths, and the first failure skips the rest.
  if (!set->SetDeviceModel(model, device, id) || !set->AddModuleToGroup(0, id, device) ||
      !BuildPaths(d_, get, set, device, id))
    return Stopped(node, "its definition paths cannot be built");
  if (!loader_.LoadNodeFunCodes(id, device)) return Stopped(node, "its parameters cannot be loaded");
  if (!loader_.LoadNodeFunctions(id, device)) return Stopped(node, "its function tree cannot be loaded");
  // Recorded last, so a module whose add stopped earlier is not logged as added.
  d_.RecordChange(kCodeModuleAdded, device, id);
  return 1;
}
