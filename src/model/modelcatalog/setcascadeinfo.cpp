/*
 * Writes to the nodes of cascade devices: each call turns a device name and module id into a node
 * of the store and hands it the new value. A missing node ends such a call before anything is
 * changed, mostly with 0. Service work goes through servicebinding, and function-tree work through
 * the base class CSetDeviceInfo. The module id passes through the virtual NodeModuleId first, so a
 * derived accessor can send the same writes to the device node. Loading a project follows an
 * order: add the node, set its model, build its paths, load its parameter set, then bind its
 * variables.
 */
#include "setcascadeinfo.h"

#include "devicestore.h"
#include "servicebinding.h"

namespace {

// Enters a module into its device's group list: the first group of the
// module's group number gets its id, else a new group is appended.
void EnterIntoGroups(CDeviceInfo* head, CDeviceInfo* module) {
  // The module's own stored group number decides. The id is appended without looking for an
  // earlier entry, so entering a module twice lists it twice.
  const int group = module->Model().nModuleGroup;
  for (_moduleGroupInfo& g : *head->ModuleGroups()) {
    if (g.nGroupId == group) {
      g.moduleIds.push_back(module->GetUniqueId());
      return;
    }
  }
  // The module that opens a group also gives it its name; modules that join later do not change
  // it.
  head->ModuleGroups()->push_back({group, module->GetGroupName(), {module->GetUniqueId()}});
}

}  // namespace

CDeviceInfo* CSetCascadeInfo::Node(const QString& device, int moduleId) {
  return store_->FindNode(device, NodeModuleId(moduleId));
}

// ---- nodes ----------------------------------------------------------------------------------

int CSetCascadeInfo::AddNode(int kind, const QString& name, const QString& device, int requestedId) {
  if (kind == kNodeCascade) {
    CDeviceInfo* node = store_->AddCascadeDevice(requestedId);
    node->SetName(name);
    return node->GetUniqueId();
  }
  if (kind == kNodeModule) {
    // Elsewhere an empty device name means the selected device; a new module needs its device
    // named, so the empty name is refused before the store is asked.
    if (device.isEmpty()) return -1;
    CDeviceInfo* node = store_->AddModule(device, requestedId);
    if (!node) return -1;  // no cascade device of that name
    node->SetName(name);
    return node->GetUniqueId();
  }
  // Any other kind adds nothing. This 0 differs from the -1 of a refused module, but it can equal
  // the id of a module added with id 0.
  return 0;
}

// ---- data service ------------------------------------------------------------------------------

int CSetCascadeInfo::CreateDataSrv(const QString& device) {
  NodeList* list = store_->FindDeviceByName(device);
  if (!list || list->empty()) return 0;
  servicebinding::CreateDeviceService(*list);
  // 1 says that the device was found. A model without a protocol also ends here, possibly with no
  // service on the node.
  return 1;
}

// Passes on the address the node already stores, so SetCommAddress has to come first for a new
// address to reach an existing service.
int CSetCascadeInfo::ApplyCommAddress(const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) return 0;
  servicebinding::ApplyCommAddress(head);
  return 1;
}

int CSetCascadeInfo::SetBusAddress(const QString& addressText, const QString& device, int moduleId) {
  // The id is mapped once and used for both the node and the service entry, so the two cannot
  // address different modules.
  const int id = NodeModuleId(moduleId);
  CDeviceInfo* node = store_->FindNode(device, id);
  if (!node) return 0;
  const int address = DecimalValue(addressText);
  node->SetBusAddress(static_cast<unsigned>(address));
  // The node keeps the address for later services, while this call updates the services that
  // already exist. For the device node (id -1) it does nothing. The list is dereferenced because
  // the node was just found under the same device name.
  servicebinding::SetModuleBusAddress(*store_, *store_->FindDeviceByName(device), id, address);
  return 1;
}

int CSetCascadeInfo::OpenConnect(const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  return head ? head->OpenConnect() : kNoService;
}

// The empty name stands for the selected device; with none found the result is kNoService.
int CSetCascadeInfo::OpenConnect() { return OpenConnect(QString()); }

int CSetCascadeInfo::CloseConnect(const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  return head ? head->CloseConnect() : kNoService;
}

int CSetCascadeInfo::CloseConnect() { return CloseConnect(QString()); }

int CSetCascadeInfo::SwitchBaudRate(const QString&, int, int) { return 1; }

// ---- names, groups, records ---------------------------------------------------------------------

int CSetCascadeInfo::SetNodeName(const QString& newName, const QString& device, int moduleId) {
  if (newName == device) return 1;
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return 0;
  node->SetName(newName);
  return 1;
}

// Changes the module's number only. The head's group list follows when RebuildModuleGroups or
// AddModuleToGroup runs.
int CSetCascadeInfo::SetModuleGroupId(int group, const QString& device, int moduleId) {
  if (moduleId < 0) return 0;
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return 0;
  node->SetModuleGroup(group);
  return 1;
}

int CSetCascadeInfo::SetModuleGroupName(const QString& name, int group, const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) return 0;
  for (_moduleGroupInfo& g : *head->ModuleGroups()) {
    if (g.nGroupId != group) continue;
    // A matching group without modules ends the walk and keeps its name.
    if (g.moduleIds.empty()) break;
    g.strGroupName = name;
    // The name is kept in the group and in each of its modules, because a rebuild takes group
    // names from the modules; updating only the group would lose the name at the next rebuild.
    for (int id : g.moduleIds) {
      if (CDeviceInfo* module = store_->FindModuleByNameAndId(device, id)) module->SetGroupName(name);
    }
  }
  return 0;
}

int CSetCascadeInfo::RebuildModuleGroups(const QString& device) {
  NodeList* list = store_->FindDeviceByName(device);
  if (!list || list->empty()) return 0;
  CDeviceInfo* head = (*list)[0].get();
  head->ModuleGroups()->clear();
  // Entry 0 is the head itself, so modules start at 1. Groups come out in the order in which their
  // first module appears.
  for (std::size_t i = 1; i < list->size(); ++i) EnterIntoGroups(head, (*list)[i].get());
  return 1;
}

int CSetCascadeInfo::AddModuleToGroup(int, int moduleId, const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) return 0;
  CDeviceInfo* module = store_->FindModuleByNameAndId(device, moduleId);
  if (!module) return 0;
  EnterIntoGroups(head, module);
  return 1;
}

int CSetCascadeInfo::SetDeviceModel(const _DeviceModel& model, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return 0;
  node->SetDeviceModel(model);
  return 1;
}

int CSetCascadeInfo::SetNodeText(const QString& text, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return 0;
  node->SetText(text);
  return 1;
}

int CSetCascadeInfo::SetCommAddress(const _Comm_Address_& address, const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) return 0;
  head->SetCommAddress(address);
  return 1;
}

int CSetCascadeInfo::BuildNodePaths(const QString& pathRoot, const QString& folderRoot, const QString& device,
                                    int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return 0;
  // Both steps run before the results are joined, so failing folders do not keep the paths from
  // being built.
  const bool folders = node->BuildDataFolders(folderRoot);
  const bool paths = node->BuildPaths(pathRoot);
  return folders && paths ? 1 : 0;
}

int CSetCascadeInfo::BuildDataFolders(const QString& folderRoot, const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) return 0;
  return head->BuildDataFolders(folderRoot) ? 1 : 0;
}

int CSetCascadeInfo::AddExAppendixInfo(const _ExAppendixInfo_& record, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->AddExAppendixInfo(record.strText1, record.strText2, record.strText3) : 0;
}

// ---- variables and parameter sets ------------------------------------------------------------------

int CSetCascadeInfo::AddGlobalsVariable(const QString& number, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->AddGlobalsVariable(number) : 0;
}

int CSetCascadeInfo::AddGlobalsVariable2(const _GlobalsVariable_& record, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->AddGlobalsVariable2(record) : 0;
}

int CSetCascadeInfo::SetFunCodeInterfaceAt(int languageIndex, const QString& device, int moduleId) {
  const int id = NodeModuleId(moduleId);
  CDeviceInfo* node = store_->FindNode(device, id);
  if (!node) return 0;
  // Refused before anything is dropped or loaded; the limit also bounds how many empty lists the
  // padding below can add.
  if (id > kMaxModulePosition) return 0;
  CDeviceInfo* head = store_->GetDeviceNode(device);
  // The head's lists point into the module's set, so they must let go of it before LoadFunCodeSet
  // replaces it.
  if (id >= 0) head->DropCodeVectorsOf(*node);  // the module's present set is about to be replaced
  if (!node->LoadFunCodeSet(languageIndex)) return 0;
  // The device node has no position in the per-module lists, so its work ends with the load.
  if (id < 0) return 1;
  // Entry <module id> of the device's per-module code lists; positions of
  // modules that are not there (ids need not be contiguous) hold an empty list.
  CodeVectorList& lists = *head->CodeVectors();
  // With one list present and id 2, the loop adds an empty list at position 1 and the module's
  // codes are appended at position 2. Loading module 1 later overwrites the filler in place.
  const auto position = static_cast<std::size_t>(id);
  while (lists.size() < position) lists.push_back(head->EmptyCodeVector());
  if (position < lists.size()) {
    lists[position] = node->SetCodeVector();
  } else {
    lists.push_back(node->SetCodeVector());
  }
  return 1;
}

// True rebuilds the first variable list, false rebinds the second. Both belong after the parameter
// set is loaded, since the variables refer to its codes.
int CSetCascadeInfo::RebindGlobalsVariable2(bool firstList, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return 0;
  if (firstList) {
    node->RebuildGlobalsVariable();
  } else {
    node->RebindGlobalsVariable2();
  }
  return 1;
}

// ---- function-page tree -------------------------------------------------------------------------------

int CSetCascadeInfo::SetFunctionTexts(const std::vector<QString>* texts, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, NodeModuleId(moduleId));
  if (!tree) return 0;
  tree->SetFunctionTexts(texts);
  return 1;
}

int CSetCascadeInfo::SetFunctionInfo(const _FunctionInfo_& entry, const QString& device, int moduleId) {
  return SetRootFunction(entry, device, NodeModuleId(moduleId));
}

int CSetCascadeInfo::SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source, const QString& device,
                                      int moduleId) {
  // The base class must be named: this override has the same name and parameters, so an
  // unqualified call would call itself without end.
  return CSetDeviceInfo::SetFunctionState(keyLow, keyHigh, source, device, NodeModuleId(moduleId));
}

int CSetCascadeInfo::AddFunctionInfo(const _FunctionInfo_& entry, const QString& device, int moduleId) {
  return AddFunction(entry, device, NodeModuleId(moduleId));
}
