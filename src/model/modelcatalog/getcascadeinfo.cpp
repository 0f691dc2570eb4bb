/*
 * Answers read requests about a device and its modules by finding the node in store_ and passing
 * on what it holds. Node() sends the module id through the NodeModuleId hook, Head() takes the
 * device's own node, and some methods give the store the module id unchanged. In the store's node
 * lists, position 0 is the device and its modules follow. Function-tree lookups forward to
 * CGetDeviceInfo, while the two name collections query the tree directly. In industry mode the
 * data service and the communication address come from the store's Industry() object instead of
 * the device.
 */
#include "getcascadeinfo.h"

#include "cascadeinfo.h"
#include "dataservice.h"
#include "devicestore.h"
#include "industryinfo.h"
#include "paramcatalog/funcodeinterface.h"

// Lookups that should follow a subclass's choice of node must come through here, since a direct
// store call bypasses the hook.
CDeviceInfo* CGetCascadeInfo::Node(const QString& device, int moduleId) {
  return store_->FindNode(device, NodeModuleId(moduleId));
}

CDeviceInfo* CGetCascadeInfo::Head(const QString& device) { return store_->GetDeviceNode(device); }

// ---- modules -------------------------------------------------------------------------------

int CGetCascadeInfo::GetModuleNum(const QString& device) {
  // The device's own node is not counted, and the empty check keeps an empty list from giving -1.
  NodeList* list = store_->FindDeviceByName(device);
  return list && !list->empty() ? static_cast<int>(list->size()) - 1 : 0;
}

// Appends to out without clearing it, unlike the module id getters below.
int CGetCascadeInfo::GetDevModAddrArray(std::vector<unsigned>& out, const QString& device) {
  NodeList* list = store_->FindDeviceByName(device);
  if (!list) return 0;
  for (std::size_t i = 1; i < list->size(); ++i) out.push_back((*list)[i]->GetBusAddress());
  return 1;
}

namespace {

// Starts at 1 to leave out the device's own node. Callers reach this only after the device is
// found, so an unknown device leaves their old ids in out.
void ModuleIds(const NodeList& list, std::vector<unsigned>& out) {
  out.clear();
  for (std::size_t i = 1; i < list.size(); ++i) out.push_back(static_cast<unsigned>(list[i]->GetUniqueId()));
}

}  // namespace

int CGetCascadeInfo::GetModuleIdArrayById(std::vector<unsigned>& out, unsigned deviceId) {
  NodeList* list = store_->FindDeviceById(static_cast<int>(deviceId));
  if (!list) return 0;
  ModuleIds(*list, out);
  return 1;
}

int CGetCascadeInfo::GetModuleIdArray(std::vector<unsigned>& out, const QString& device) {
  NodeList* list = store_->FindDeviceByName(device);
  if (!list) return 0;
  ModuleIds(*list, out);
  return 1;
}

// Index -1 means the device itself and 0 its first module. With a device and two modules, index 1
// reads position 2, while index 2 gives position 3, which is past the end, and returns 0. Anything
// below -1 is refused before the cast, where it would wrap to a huge position.
int CGetCascadeInfo::GetModuleIdByIndex(const QString& device, int index) {
  NodeList* list = store_->FindDeviceByName(device);
  if (!list || index < -1) return 0;
  const auto position = static_cast<std::size_t>(index + 1);
  return position < list->size() ? (*list)[position]->GetUniqueId() : 0;
}

// The search includes the device's own node at position 0, and the first node with the address
// wins. A miss is -1 here, not 0 as in GetModuleIdByIndex.
int CGetCascadeInfo::GetModuleIdByAddr(const QString& device, unsigned address) {
  NodeList* list = store_->FindDeviceByName(device);
  if (!list) return -1;
  for (const auto& node : *list) {
    if (node->GetBusAddress() == address) return node->GetUniqueId();
  }
  return -1;
}

// A negative module id asks for the device's name; an unknown device or module gives an empty
// string.
QString CGetCascadeInfo::GetNodeNameById(unsigned deviceId, int moduleId) {
  const int id = static_cast<int>(deviceId);
  if (moduleId < 0) {
    NodeList* list = store_->FindDeviceById(id);
    return list && !list->empty() ? (*list)[0]->GetName() : QString();
  }
  CDeviceInfo* module = store_->FindModuleById(id, moduleId);
  return module ? module->GetName() : QString();
}

QString CGetCascadeInfo::GetNodeName() {
  CDeviceInfo* head = Head(QString());
  return head ? head->GetName() : QString();
}

// Unlike GetNodeNameById, a negative id gives no name here, not the device's.
QString CGetCascadeInfo::GetModuleName(int moduleId, const QString& device) {
  if (moduleId < 0) return QString();
  CDeviceInfo* module = store_->FindModuleByNameAndId(device, moduleId);
  return module ? module->GetName() : QString();
}

int CGetCascadeInfo::GetModuleIdByName(const QString& device, const QString& module) {
  CDeviceInfo* node = store_->FindNodeByNames(device, module);
  return node ? node->GetUniqueId() : -1;
}

// ---- data service -------------------------------------------------------------------------------

CDataSrvBase* CGetCascadeInfo::GetDataSrv(const QString& device) {
  if (store_->IndustryMode()) return store_->Industry()->GetDataSrv();
  CDeviceInfo* head = Head(device);
  return head ? head->GetDataSrv() : nullptr;
}

// Turns a module id into the id the data service uses. Outside industry mode they are the same. In
// industry mode, module 4 without an entry on the line gives the negative result of SrvModuleId,
// and an unknown device gives -1.
int CGetCascadeInfo::GetSrvModuleId(const QString& device, int moduleId) {
  if (!store_->IndustryMode()) return moduleId;
  NodeList* list = store_->FindDeviceByName(device);
  if (!list || list->empty()) return -1;
  const int srvId = store_->Industry()->SrvModuleId((*list)[0]->GetUniqueId(), moduleId);
  // The device itself (-1): its own entry on the line when it has one (a
  // drive without modules), else the line's service as a whole.
  return moduleId < 0 && srvId < 0 ? moduleId : srvId;
}

// The return value says whether a data service exists, and out whether the module is online.
// Without a service, out is not written. The id has to be translated first, because in industry
// mode the service numbers modules in its own way.
int CGetCascadeInfo::GetConnectState(bool& out, const QString& device, int moduleId) {
  CDataSrvBase* srv = GetDataSrv(device);
  if (!srv) return 0;
  out = dataservice::ModuleOnline(srv, GetSrvModuleId(device, moduleId));
  return 1;
}

int CGetCascadeInfo::GetDevRunStatus(QString& out, const QString& device, int moduleId) {
  // Only whether there is a service counts here, not whether the module is online.
  bool online = false;
  if (!GetConnectState(online, device, moduleId)) {
    out.clear();
    return 0;
  }
  // Uses the module id as given, not the NodeModuleId hook, so a subclass that redirects node
  // lookups still gets the status of the module asked for.
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  return node ? node->FunCodeSet()->GetDevRunStatus(out) : 0;
}

int CGetCascadeInfo::GetModuleGroupInfo(std::vector<_moduleGroupInfo>& out, const QString& device) {
  CDeviceInfo* head = Head(device);
  if (!head) return 0;
  // Copies the groups, so changes the caller makes to out don't reach the device.
  out = *head->ModuleGroups();
  return 1;
}

// ---- paths, lists and records ------------------------------------------------------------------------

QString CGetCascadeInfo::GetNodePath(int kind, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->GetPath(kind) : QString();
}

QString CGetCascadeInfo::GetDataFolderPath(int kind, const QString& device) {
  CDeviceInfo* head = Head(device);
  return head ? head->GetDataFolder(kind) : QString();
}

// This and the similar getters below hand on the node's own pointer without copying, and return
// null when the node isn't found.
std::vector<_DeviceVersionInfo_>* CGetCascadeInfo::GetDeviceVersionInfo(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->Versions() : nullptr;
}

std::vector<_DeviceExAppendix_>* CGetCascadeInfo::GetDeviceExAppendix(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->DeviceAppendix() : nullptr;
}

_NodeExtInfo_* CGetCascadeInfo::GetNodeExtInfo(const QString& device) {
  CDeviceInfo* head = Head(device);
  return head ? head->ExtInfo() : nullptr;
}

std::vector<_DeviceSelSPAppInfo_>* CGetCascadeInfo::GetDeviceSelSPAppInfo(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->SelSPApps() : nullptr;
}

std::vector<_SelModelInfo>* CGetCascadeInfo::GetSelModelInfo(const QString& device) {
  // Only a CCascadeInfo node offers the allowed modules. The cast gives null for any other kind of
  // node and for a missing one, so a single check covers both.
  auto* head = dynamic_cast<CCascadeInfo*>(Head(device));
  return head ? head->AllowedModules() : nullptr;
}

std::vector<_ExAppendixInfo_>* CGetCascadeInfo::GetExAppendixInfo(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->Appendix() : nullptr;
}

std::vector<_GlobalsVariable_>* CGetCascadeInfo::GetGlobalsVariable(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->Variables1() : nullptr;
}

std::vector<_GlobalsVariable_>* CGetCascadeInfo::GetGlobalsVariable2(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->Variables2() : nullptr;
}

// Finds the node by its names, so the NodeModuleId hook has no effect here. On false, out is
// unchanged.
bool CGetCascadeInfo::GetDeviceModelByName(_DeviceModel& out, const QString& device, const QString& module) {
  CDeviceInfo* node = store_->FindNodeByNames(device, module);
  if (!node) return false;
  out = node->GetDeviceModel();
  return true;
}

bool CGetCascadeInfo::GetDeviceModel(_DeviceModel& out, const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  if (!node) return false;
  out = node->GetDeviceModel();
  return true;
}

int CGetCascadeInfo::GetCommAddress(_Comm_Address_& out, const QString& device) {
  // The line's address answers for every device name, even one the store doesn't know.
  if (store_->IndustryMode()) {
    out = store_->Industry()->GetCommAddress();
    return 1;
  }
  CDeviceInfo* head = Head(device);
  if (!head) return 0;
  out = head->GetCommAddress();
  return 1;
}

// An empty text has two meanings: for a negative module id address is set to 0, but for an unknown
// module it keeps the caller's value. Otherwise the text is the address in decimal, so 12 gives
// "12".
QString CGetCascadeInfo::GetModuleAddrText(unsigned& address, const QString& device, int moduleId) {
  if (moduleId < 0) {
    address = 0;
    return QString();
  }
  CDeviceInfo* node = store_->FindModuleByNameAndId(device, moduleId);
  if (!node) return QString();
  address = node->GetBusAddress();
  return QString::number(static_cast<int>(address));
}

CFunCodeInterface* CGetCascadeInfo::GetFunCodeInterface(const QString& device, int moduleId) {
  CDeviceInfo* node = Node(device, moduleId);
  return node ? node->FunCodeSet() : nullptr;
}

std::vector<std::vector<CFunCode*>*>* CGetCascadeInfo::GetFunCodeInterfaceList(const QString& device) {
  CDeviceInfo* head = Head(device);
  return head ? head->CodeVectors() : nullptr;
}

std::vector<_SpecailAppDeviceInfo*>* CGetCascadeInfo::GetSpecialAppDeviceInfo(const QString& device) {
  CDeviceInfo* head = Head(device);
  return head ? head->SpecialAppDevices() : nullptr;
}

// An index past the end gives null. The stored element can be null as well, which
// FindSpecialAppDevice allows for.
_SpecailAppDeviceInfo* CGetCascadeInfo::GetSpecialAppDeviceByIndex(unsigned index, const QString& device) {
  CDeviceInfo* head = Head(device);
  if (!head || index >= head->SpecialAppDevices()->size()) return nullptr;
  return (*head->SpecialAppDevices())[index];
}

// Both names must match exactly, and the first such entry is returned.
_SpecailAppDeviceInfo* CGetCascadeInfo::FindSpecialAppDevice(const QString& first, const QString& second,
                                                             const QString& device) {
  CDeviceInfo* head = Head(device);
  if (!head) return nullptr;
  for (_SpecailAppDeviceInfo* info : *head->SpecialAppDevices()) {
    if (info && info->strFirstName == first && info->strSecondName == second) return info;
  }
  return nullptr;
}

std::vector<std::vector<QString>>* CGetCascadeInfo::GetNodeRefList(const QString& device, int moduleId) {
  // The base class must be named in this and the following forwards: a plain call would pick this
  // class's own override and recurse without end.
  return CGetDeviceInfo::GetNodeRefList(device, NodeModuleId(moduleId));
}

// ---- function-page tree ----------------------------------------------------------------------------

FunctionList* CGetCascadeInfo::GetFunctionsAtIndexPath(const int* indexPath, const QString& device) {
  return CGetDeviceInfo::GetFunctionsAtIndexPath(indexPath, device);
}

// The base removes the leading names from namePath while it picks the tree, so the caller's list
// comes back shorter. Pass a copy if the path is needed again.
int CGetCascadeInfo::GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out) {
  return CGetDeviceInfo::GetFunctionNodeAtName(namePath, out);
}

FunctionList* CGetCascadeInfo::GetFunctionsAtName(const QString& name, const QString& device, int moduleId) {
  return CGetDeviceInfo::GetFunctionsAtName(name, device, NodeModuleId(moduleId));
}

FunctionList* CGetCascadeInfo::GetFunctionAtName(QStringList* namePath) {
  return CGetDeviceInfo::GetFunctionAtName(namePath);
}

FunctionList* CGetCascadeInfo::GetChildFunctionsByKey(int keyLow, int keyHigh, int& index, const QString& device,
                                                      int moduleId) {
  return CGetDeviceInfo::GetChildFunctionsByKey(keyLow, keyHigh, index, device, NodeModuleId(moduleId));
}

int CGetCascadeInfo::GetFunctionById(int functionId, _FunctionInfo_& out, const QString& device, int moduleId) {
  return CGetDeviceInfo::GetFunctionById(functionId, out, device, NodeModuleId(moduleId));
}

FunctionList* CGetCascadeInfo::GetChildFunctionsById(int functionId, const QString& device, int moduleId) {
  return CGetDeviceInfo::GetChildFunctionsById(functionId, device, NodeModuleId(moduleId));
}

int CGetCascadeInfo::GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out, const QString& device,
                                          int moduleId) {
  return CGetDeviceInfo::GetFunctionByLevelId(keyLow, keyHigh, out, device, NodeModuleId(moduleId));
}

int CGetCascadeInfo::GetRootFunctionInfo(_FunctionInfo_& out, const QString& device, int moduleId) {
  return CGetDeviceInfo::GetRootFunctionInfo(out, device, NodeModuleId(moduleId));
}

int CGetCascadeInfo::GetFunctionPages(unsigned depth, PageList& out, const QString& device, int moduleId) {
  return CGetDeviceInfo::GetFunctionPages(depth, out, device, NodeModuleId(moduleId));
}

int CGetCascadeInfo::GetModuleFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                                            const QString& device, int moduleId) {
  if (moduleId < 0) return 0;
  CDeviceInfo* module = store_->FindModuleByNameAndId(device, moduleId);
  if (!module) return 0;
  // The collection appends, so the old length marks where this module's entries begin. Only those
  // move one level down: depths 0, 1, 2 become 1, 2, 3, and what the caller had collected before
  // keeps its depths.
  const std::size_t first = depths.size();
  module->FuncQueryer()->GetFunctionNames(1, depths, names, texts);
  for (std::size_t i = first; i < depths.size(); ++i) ++depths[i];
  return 1;
}

// Depths are reported unshifted here. Calling this first and then GetModuleFunctionNames with the
// same lists puts each module's entries one level below the device's.
int CGetCascadeInfo::GetFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts,
                                      const QString& device) {
  CDeviceInfo* head = Head(device);
  if (!head) return 0;
  return head->FuncQueryer()->GetFunctionNames(1, depths, names, texts);
}
