/*
 * Keeps the project's nodes as owned lists and hands out raw pointers into them. Most calls turn a
 * device name into its list through FindDeviceByName and then pick the head or a module from it.
 * Removal of a single device or module, and replacement of codes, goes through DetachFromServices
 * before anything is freed, because services hold pointers to the nodes' codes; DeleteFrom
 * releases the services as a whole instead. The selected list and the industry node are borrowed
 * pointers into the entries, so the deleting methods must clear them along with what they point
 * to.
 */
#include "devicestore.h"

#include <algorithm>

#include "cascadeinfo.h"
#include "industryinfo.h"
#include "moduleinfo.h"
#include "servicebinding.h"

CDeviceStore::CDeviceStore() {
  // The raw pointer is taken before the move and stays valid because the node itself never moves,
  // only its owner does.
  auto list = std::make_unique<NodeList>();
  auto industry = std::make_unique<CIndustryInfo>();
  industry_ = industry.get();
  list->push_back(std::move(industry));
  entries_.push_back(std::move(list));
}

// Runs while the nodes are still alive, so the services are closed before the members that own the
// nodes are destroyed.
CDeviceStore::~CDeviceStore() { DeleteFrom(0); }

// ---- adding ------------------------------------------------------------------------------

CDeviceInfo* CDeviceStore::AppendDevice(std::unique_ptr<CDeviceInfo> node, int requestedId) {
  node->SetNodeKind();
  // With the counter at -1, a request of -1 gives id 0; a request of 5 then gives 5, and a later
  // request of 3 gives 6, not 3. A caller must therefore read the id back from the node.
  const int id = requestedId > deviceIdCounter_ ? requestedId : deviceIdCounter_ + 1;
  deviceIdCounter_ = id;
  node->SetUniqueId(id);
  node->SetLanInfo(lanInfo_);
  // Each list is allocated on its own, so its address survives growth of the entry array; the
  // selected list and the pointers returned by the lookups rely on that.
  auto list = std::make_unique<NodeList>();
  CDeviceInfo* added = node.get();
  list->push_back(std::move(node));
  entries_.push_back(std::move(list));
  return added;
}

CDeviceInfo* CDeviceStore::AddIntegrationDevice(int requestedId) {
  return AppendDevice(std::make_unique<CDeviceInfo>(), requestedId);
}

CDeviceInfo* CDeviceStore::AddCascadeDevice(int requestedId) {
  return AppendDevice(std::make_unique<CCascadeInfo>(), requestedId);
}

CDeviceInfo* CDeviceStore::AddModule(const QString& device, int requestedId) {
  NodeList* list = FindDeviceByName(device);
  // Modules are accepted only under a cascade head; an empty device name reaches this check with
  // the selected list, which may be null.
  if (!list || list->empty() || (*list)[0]->GetKind() != kNodeCascade) return nullptr;
  CDeviceInfo* head = (*list)[0].get();
  auto module = std::make_unique<CModuleInfo>();
  module->SetNodeKind();
  // A reference into the head node, so the assignment below advances the device's own counter.
  // Module ids are unique within one device only.
  int& counter = head->ModuleIdCounter();
  const int id = requestedId > counter ? requestedId : counter + 1;
  counter = id;
  module->SetUniqueId(id);
  module->SetLanInfo(lanInfo_);
  CDeviceInfo* added = module.get();
  list->push_back(std::move(module));
  return added;
}

// ---- lookups -------------------------------------------------------------------------------

NodeList* CDeviceStore::FindDeviceByName(const QString& device) {
  if (device.isEmpty()) return selectedList_;
  // The search starts at 1 because entry 0 is the industry node, which must not be found as a
  // device.
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    NodeList* list = entries_[i].get();
    if (!list->empty() && (*list)[0]->GetName() == device) return list;
  }
  return nullptr;
}

NodeList* CDeviceStore::FindDeviceById(int deviceId) {
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    NodeList* list = entries_[i].get();
    if (!list->empty() && (*list)[0]->GetUniqueId() == deviceId) return list;
  }
  return nullptr;
}

CDeviceInfo* CDeviceStore::GetDeviceNode(const QString& device) {
  NodeList* list = FindDeviceByName(device);
  return list && !list->empty() ? (*list)[0].get() : nullptr;
}

namespace {

CDeviceInfo* ModuleWithId(NodeList* list, int moduleId) {
  if (!list) return nullptr;
  // Element 0 is skipped since device and module ids come from separate counters: a device with id
  // 0 may well hold a module with id 0.
  for (std::size_t i = 1; i < list->size(); ++i) {
    if ((*list)[i]->GetUniqueId() == moduleId) return (*list)[i].get();
  }
  return nullptr;
}

}  // namespace

CDeviceInfo* CDeviceStore::FindModuleById(int deviceId, int moduleId) {
  return ModuleWithId(FindDeviceById(deviceId), moduleId);
}

CDeviceInfo* CDeviceStore::FindModuleByNameAndId(const QString& device, int moduleId) {
  return ModuleWithId(FindDeviceByName(device), moduleId);
}

CDeviceInfo* CDeviceStore::FindModuleByNames(const QString& device, const QString& module) {
  NodeList* list = FindDeviceByName(device);
  if (!list) return nullptr;
  for (std::size_t i = 1; i < list->size(); ++i) {
    if ((*list)[i]->GetName() == module) return (*list)[i].get();
  }
  return nullptr;
}

CDeviceInfo* CDeviceStore::FindNode(const QString& device, int moduleId) {
  return moduleId < 0 ? GetDeviceNode(device) : FindModuleByNameAndId(device, moduleId);
}

CDeviceInfo* CDeviceStore::FindNodeByNames(const QString& device, const QString& module) {
  return module.isEmpty() ? GetDeviceNode(device) : FindModuleByNames(device, module);
}

// ---- selection -------------------------------------------------------------------------------

int CDeviceStore::SelectByName(const QString& device, int moduleIndex) {
  NodeList* list = FindDeviceByName(device);
  if (!list) return 0;
  selectedName_ = device;
  // The cast keeps the comparison signed, so -1, the index's starting value, is accepted; as an
  // unsigned number it would exceed every count.
  if (moduleIndex < static_cast<int>(list->size())) {
    selectedModuleIndex_ = moduleIndex;
    return 1;
  }
  return 0;
}

int CDeviceStore::SelectDeviceNode(const QString& device) {
  if (IndustryMode()) return 0;
  NodeList* list = FindDeviceByName(device);
  if (!list) return 0;
  selectedList_ = list;
  return 1;
}

// ---- whole store -------------------------------------------------------------------------------

int CDeviceStore::DeviceCount() const { return entries_.empty() ? 0 : static_cast<int>(entries_.size()) - 1; }

NodeList* CDeviceStore::DeviceList(int index) {
  if (index < 0 || index >= DeviceCount()) return nullptr;
  return entries_[static_cast<std::size_t>(index) + 1].get();
}

std::vector<NodeList*> CDeviceStore::DevicesInIdOrder() {
  std::vector<NodeList*> lists;
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    // Empty lists are left out because the comparison below reads element 0 of both lists.
    if (!entries_[i]->empty()) lists.push_back(entries_[i].get());
  }
  std::stable_sort(lists.begin(), lists.end(), [](const NodeList* a, const NodeList* b) {
    return (*a)[0]->GetUniqueId() < (*b)[0]->GetUniqueId();
  });
  return lists;
}

bool CDeviceStore::IndustryMode() const { return industry_ && industry_->IndustryMode(); }

// Gives the position in the entry array, where the first device is 1. A null list matches no entry
// and yields -1, so a failed name lookup can be passed straight in.
int CDeviceStore::IndexOfDevice(const NodeList* list) const {
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    if (entries_[i].get() == list) return static_cast<int>(i);
  }
  return -1;
}

// ---- deleting -----------------------------------------------------------------------------------

void CDeviceStore::ReleaseIndustryService() {
  // ReleaseDataSrv would do nothing outside industry mode, so the variant that ignores the mode is
  // called.
  if (industry_) industry_->ReleaseOwnDataSrv();
}

namespace {

// Drops the entries of those module ids from a module list.
void EraseModules(std::vector<_ModuleInf>& modules, const std::vector<int>& ids) {
  std::erase_if(modules,
                [&](const _ModuleInf& m) { return std::find(ids.begin(), ids.end(), m.nModuleID) != ids.end(); });
}

}  // namespace

void CDeviceStore::DetachFromServices(NodeList& list, const std::vector<const CDeviceInfo*>& nodes, NodeCodes which,
                                      bool removeModules, bool ownToo) {
  if (list.empty()) return;
  CDeviceInfo* head = list[0].get();
  const int deviceId = head->GetUniqueId();
  CDataSrvBase* own = head->GetDataSrv();
  CDataSrvBase* line = industry_ ? industry_->GetDataSrv() : nullptr;
  // Leaving module entries: the device's service knows them by their own ids,
  // the industry's by their service module ids (which they give up here).
  std::vector<int> ownIds;
  std::vector<int> lineIds;
  if (removeModules) {
    for (const CDeviceInfo* n : nodes) {
      if (n == head && industry_) {
        // A drive without modules has an entry of its own on the line.
        const int srvId = industry_->SrvModuleId(deviceId, -1);
        if (srvId >= 0) lineIds.push_back(srvId);
        industry_->ForgetSrvModule(deviceId, -1);
      }
      if (n->GetKind() != kNodeModule) continue;
      ownIds.push_back(n->GetUniqueId());
      if (!industry_) continue;
      const int srvId = industry_->SrvModuleId(deviceId, n->GetUniqueId());
      if (srvId >= 0) lineIds.push_back(srvId);
      industry_->ForgetSrvModule(deviceId, n->GetUniqueId());
    }
  }
  if (ownToo) {
    servicebinding::DetachNodes(own, nodes, which, ownIds);
    EraseModules(*head->SrvModules(), ownIds);
  }
  // When both pointers name the same service, the nodes are not detached from it a second time.
  if (line && line != own) {
    servicebinding::DetachNodes(line, nodes, which, lineIds);
    EraseModules(*industry_->SrvModules(), lineIds);
  }
}

void CDeviceStore::DeleteDeviceList(int entry) {
  NodeList* list = entries_[static_cast<std::size_t>(entry)].get();
  // Read now, because the list and its nodes are gone once the entry is erased.
  const bool cascade = !list->empty() && (*list)[0]->GetKind() == kNodeCascade;
  // Every service that can reach the device's parameter records lets go of
  // them first: the industry's loses the device's modules and codes, the
  // device's own is released.
  std::vector<const CDeviceInfo*> nodes;
  for (const auto& n : *list) nodes.push_back(n.get());
  // The device's own service is left out here, since the next step releases it entirely.
  DetachFromServices(*list, nodes, NodeCodes::All, true, false);
  if (!list->empty()) (*list)[0]->ReleaseOwnDataSrv();
  if (selectedList_ == list) selectedList_ = nullptr;
  entries_.erase(entries_.begin() + entry);
  if (DeviceCount() == 0) ReleaseIndustryService();  // it has no device left to serve
  if (cascade) {
    // The counter falls back to the highest id still in use, so that the next
    // device never takes the id of another.
    deviceIdCounter_ = -1;
    // With ids 0, 2 and 4, deleting cascade device 4 lowers the counter to 2 and the next id is 3;
    // deleting device 2 leaves it at 4. With no device left it stays at -1 and numbering restarts
    // at 0.
    for (std::size_t i = 1; i < entries_.size(); ++i) {
      if (!entries_[i]->empty()) deviceIdCounter_ = std::max(deviceIdCounter_, (*entries_[i])[0]->GetUniqueId());
    }
  }
}

int CDeviceStore::DeleteDeviceByName(const QString& device) {
  const int entry = IndexOfDevice(FindDeviceByName(device));
  if (entry < 1) return 0;
  DeleteDeviceList(entry);
  return 1;
}

// The index must be 1 or more, as element 0 is the head that the remaining steps use. The module
// is freed last, since the services and the head compare against its codes.
void CDeviceStore::RemoveModule(NodeList& list, std::size_t index) {
  CDeviceInfo* head = list[0].get();
  CDeviceInfo* module = list[index].get();
  DetachFromServices(list, {module}, NodeCodes::All, true, true);
  // The device's per-module code lists must not keep pointing into the
  // module's parameter set.
  head->DropCodeVectorsOf(*module);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

int CDeviceStore::DeleteModuleWhere(const QString& device, const std::function<bool(const CDeviceInfo&)>& match) {
  NodeList* list = FindDeviceByName(device);
  if (!list) return 0;
  for (std::size_t i = 1; i < list->size(); ++i) {
    if (match(*(*list)[i])) {
      RemoveModule(*list, i);
      // Returning at once matters: the removal shifts the later modules down and ends the life of
      // the matched one.
      return 1;
    }
  }
  return 0;
}

int CDeviceStore::DeleteModuleById(int moduleId, const QString& device) {
  if (moduleId < 0) return 0;
  return DeleteModuleWhere(device, [&](const CDeviceInfo& m) { return m.GetUniqueId() == moduleId; });
}

int CDeviceStore::DeleteModuleByNames(const QString& device, const QString& module) {
  // An empty name would otherwise match a module that has not been named yet.
  if (module.isEmpty()) return 0;
  return DeleteModuleWhere(device, [&](const CDeviceInfo& m) { return m.GetName() == module; });
}

void CDeviceStore::DeleteFrom(int first) {
  if (first < 0) first = 0;
  if (static_cast<std::size_t>(first) >= entries_.size()) return;
  // Services first, whatever the mode: the industry's (it serves every device
  // in industry mode) and each device's own.
  ReleaseIndustryService();
  // Starts at 1 at the earliest because entry 0's service was released just above. For example,
  // with three devices and first = 2, the industry node and the first device stay, but the
  // industry's service is gone all the same.
  for (std::size_t i = std::max<std::size_t>(static_cast<std::size_t>(first), 1); i < entries_.size(); ++i) {
    if (!entries_[i]->empty()) (*entries_[i])[0]->ReleaseOwnDataSrv();
    if (entries_[i].get() == selectedList_) selectedList_ = nullptr;
  }
  entries_.erase(entries_.begin() + first, entries_.end());
  if (first == 0) {
    // The industry node was freed with entry 0, and the null pointer is what IndustryMode and the
    // detaching code test for. The device id counter is not changed here.
    industry_ = nullptr;
    selectedList_ = nullptr;
  }
}

int CDeviceStore::ResetFunCodeSet(const QString& device, int moduleId) {
  NodeList* list = FindDeviceByName(device);
  CDeviceInfo* node = FindNode(device, moduleId);
  if (!list || !node) return 0;
  // The order is fixed: services and the head's code lists are matched against the old codes, so
  // both must let go before the node replaces its set. A negative module id resets the head
  // itself.
  DetachFromServices(*list, {node}, NodeCodes::ParameterSet, false, true);
  (*list)[0]->DropCodeVectorsOf(*node);
  node->ResetFunCodeSet();
  return 1;
}

int CDeviceStore::DeleteVariableCopies(const QString& device, int moduleId) {
  NodeList* list = FindDeviceByName(device);
  CDeviceInfo* node = FindNode(device, moduleId);
  if (!list || !node) return 0;
  DetachFromServices(*list, {node}, NodeCodes::VariableCopies, false, true);
  // The result is the node's own, so a return of 0 need not mean that the node was not found.
  return node->DeleteGlobalsVariable(QString());
}
