#include "servicebinding.h"

#include <algorithm>
#include <set>

#include "industryinfo.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "protocolchoice.h"

namespace servicebinding {

namespace {

// Industry folders whose line is served by one TQ470 bus service.
const char* const kLineIndustryFolders[] = {"Inv_ProductLine", "VivuZazudu_DEZir"};
// The bus services are created with the keep-monitor flag on; the
// single-device ones with it off.
constexpr bool kBusServiceFlag = true;
constexpr bool kSingleServiceFlag = false;

CDevExterBusFrame* Owner() { return CDevExterBusFrame::Instance(); }

_EPRTC AsProtocol(int protocol) { return static_cast<_EPRTC>(protocol); }

// The module entry of a module node: its bus address and its heartbeat, the
// first code of its parameter set (null: the service's own status register).
_ModuleInf ModuleEntry(CDeviceInfo& module, int srvModuleId, bool withHeartbeat) {
  _ModuleInf m;
  m.nModuleID = srvModuleId;
  m.nBusID = static_cast<std::int32_t>(module.GetBusAddress());
  m.pHeartBeatCode = withHeartbeat ? module.FunCodeSet()->GetFunCodePtrByIndex(0) : nullptr;
  m.bOnline = false;
  return m;
}

// The industry's module list (and the keys that tell which device's module
// each entry is): every module of every device in store order, then each
// device without modules as one entry of its own.
std::vector<_ModuleInf> IndustryModules(CDeviceStore& store) {
  std::vector<CIndustryInfo::SrvModuleKey> keys;
  std::vector<_ModuleInf> modules;
  int highest = -1;
  for (int d = 0; d < store.DeviceCount(); ++d) {
    const NodeList& list = *store.DeviceList(d);
    for (std::size_t i = 1; i < list.size(); ++i) highest = std::max(highest, list[i]->GetUniqueId());
  }
  std::set<int> used;
  for (int d = 0; d < store.DeviceCount(); ++d) {
    NodeList& list = *store.DeviceList(d);
    if (list.empty()) continue;
    const int deviceId = list[0]->GetUniqueId();
    for (std::size_t i = 1; i < list.size(); ++i) {
      const int moduleId = list[i]->GetUniqueId();
      // Module ids are unique within a device only: a second device's module
      // of the same id gets a fresh one, so no request reaches the wrong drive.
      const int srvId = used.insert(moduleId).second ? moduleId : ++highest;
      used.insert(srvId);
      keys.push_back({deviceId, moduleId, srvId});
      modules.push_back(ModuleEntry(*list[i], srvId, false));
    }
  }
  // A drive without modules is reached at its own bus address, under an id
  // of its own (module -1 of its device), after every module.
  for (int d = 0; d < store.DeviceCount(); ++d) {
    NodeList& list = *store.DeviceList(d);
    if (list.size() != 1) continue;
    const int srvId = ++highest;
    keys.push_back({list[0]->GetUniqueId(), -1, srvId});
    modules.push_back(ModuleEntry(*list[0], srvId, false));
  }
  store.Industry()->SetSrvModuleKeys(std::move(keys));
  return modules;
}

int IndustryProtocol(const _IndustryRecord_& record, const _Comm_Address_& address) {
  const bool lineFolder =
      std::any_of(std::begin(kLineIndustryFolders), std::end(kLineIndustryFolders),
                  [&](const char* folder) { return record.strIndustryFolder == QLatin1String(folder); });
  if (!lineFolder) return protocolchoice::kNoProtocol;
  if (address.nType == COMM_TYPE_USB) return PRTC_TQ470_USB;
  if (address.nType == COMM_TYPE_SERIAL) return PRTC_TQ470;
  return protocolchoice::kNoProtocol;
}

}  // namespace

void CreateDeviceService(NodeList& device) {
  CDeviceInfo* head = device[0].get();
  head->WaitTick();
  const int key = head->GetDataSrvKey();
  const _DeviceModel model = head->GetDeviceModel();
  const _Comm_Address_ address = head->GetCommAddress();
  const int protocol = protocolchoice::ChooseProtocol(model.strEquipment, model.strDetail);
  CDataSrvBase* srv = nullptr;
  if (protocol == protocolchoice::kNoProtocol) {
    // No class to create; a service made earlier under the key stays the node's.
    srv = Owner()->GetDataSrvPrt(key);
  } else if (device.size() > 1) {
    std::vector<_ModuleInf>& modules = *head->SrvModules();
    modules.clear();
    for (std::size_t i = 1; i < device.size(); ++i) {
      modules.push_back(ModuleEntry(*device[i], device[i]->GetUniqueId(), true));
    }
    srv = Owner()->CreateDataSrv(key, AsProtocol(protocol), address, modules, kBusServiceFlag);
  } else {
    srv = Owner()->CreateDataSrv(key, AsProtocol(protocol), address, static_cast<int>(head->GetBusAddress()), nullptr,
                                 kSingleServiceFlag);
  }
  head->SetDataSrv(srv);
}

void ApplyCommAddress(CDeviceInfo* node) {
  if (CDataSrvBase* srv = node->GetDataSrv()) srv->SetSysCommPara(node->GetCommAddress());
}

void SetModuleBusAddress(CDeviceStore& store, NodeList& device, int moduleId, int busAddress) {
  if (moduleId < 0 || device.empty()) return;
  int bus = busAddress;
  if (CDataSrvBase* own = device[0]->GetDataSrv()) own->SetModuleNetBusPara(moduleId, bus);
  CIndustryInfo* industry = store.Industry();
  if (!industry || !industry->GetDataSrv() || industry->GetDataSrv() == device[0]->GetDataSrv()) return;
  const int srvId = industry->SrvModuleId(device[0]->GetUniqueId(), moduleId);
  if (srvId >= 0) industry->GetDataSrv()->SetModuleNetBusPara(srvId, bus);
}

int SwitchBaudRate(CDeviceInfo* head, int baud, int port) {
  CDataSrvBase* srv = head->GetDataSrv();
  if (!srv) return 0;
  _Comm_Address_ address = head->GetCommAddress();
  address.nComPort = port;
  address.nBaudRate = baud;
  if (srv->SetBaudRate(&address) < 0) return 0;
  srv->SetSysCommPara(address);
  return srv->OpenConnect() < 0 ? 0 : 1;
}

void CreateIndustryService(CDeviceStore& store) {
  CIndustryInfo* industry = store.Industry();
  if (!industry || !industry->IndustryMode()) return;
  // A new service replaces the old one: the old one goes first, so that it
  // never keeps running beside it.
  industry->ReleaseOwnDataSrv();
  const _Comm_Address_ address = industry->GetCommAddress();
  const int protocol = IndustryProtocol(industry->Record(), address);
  industry->RenewDataSrvKey();
  const int key = industry->GetDataSrvKey();
  std::vector<_ModuleInf>& modules = *industry->SrvModules();
  modules = IndustryModules(store);
  CDataSrvBase* srv = nullptr;
  if (protocol != protocolchoice::kNoProtocol) {
    srv = Owner()->CreateDataSrv(key, AsProtocol(protocol), address, modules, kBusServiceFlag);
  }
  industry->ReplaceDataSrv(key, srv);
}

int RebuildIndustryModules(CDeviceStore& store) {
  CIndustryInfo* industry = store.Industry();
  if (!industry || !industry->IndustryMode() || store.DeviceCount() < 1 || !industry->GetDataSrv()) return 0;
  std::vector<_ModuleInf>& modules = *industry->SrvModules();
  modules = IndustryModules(store);
  industry->GetDataSrv()->ReSetMoudle(modules);
  return 1;
}

void DetachNodes(CDataSrvBase* srv, const std::vector<const CDeviceInfo*>& nodes, NodeCodes which,
                 const std::vector<int>& removeModules) {
  if (!srv) return;
  const auto owned = [&](const CFunCode* code) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const CDeviceInfo* n) { return n->OwnsCode(code, which); });
  };

  // Monitored codes: the list can only be emptied whole, so the entries of
  // other codes are listed again afterwards.
  std::vector<_RealFunCode> monitored;
  srv->GetFunMonitor(monitored);
  if (std::any_of(monitored.begin(), monitored.end(), [&](const _RealFunCode& e) { return owned(e.pFunCode); })) {
    srv->ClearAllFunMonitor();  // when it returns, the monitor touches none of them
    for (const _RealFunCode& e : monitored) {
      if (!owned(e.pFunCode)) srv->AddModuleFunMonitor(e.nModuleID, e.pFunCode);
    }
  }

  // Module entries: heartbeats of these nodes' codes, and removed modules.
  std::vector<_ModuleInf> modules = srv->GetModuleList();
  bool changed = false;
  for (auto it = modules.begin(); it != modules.end();) {
    if (std::find(removeModules.begin(), removeModules.end(), it->nModuleID) != removeModules.end()) {
      it = modules.erase(it);
      changed = true;
      continue;
    }
    if (it->pHeartBeatCode && owned(it->pHeartBeatCode)) {
      it->pHeartBeatCode = nullptr;
      changed = true;
    }
    ++it;
  }
  if (!changed) return;
  // The service proves every module again when it reconnects with the new
  // list; an entry still marked online would keep it from reconnecting.
  for (_ModuleInf& m : modules) m.bOnline = false;
  srv->ReSetMoudle(modules);
}

}  // namespace servicebinding
