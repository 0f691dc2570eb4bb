/*
 * Finds the function tree that a request is meant for and runs the query on it. Most requests name
 * a device and module id and go through TreeOf; the two name-path requests use TreeOfNamePath,
 * which also strips the names that led to the tree. If no tree is found, the result is 0 or null
 * and output arguments are not written.
 */
#include "getdeviceinfo.h"

#include "devicestore.h"
#include "industryinfo.h"

CFuncQueryer* CGetDeviceInfo::TreeOf(const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  return node ? node->FuncQueryer() : nullptr;
}

// The path lists the innermost name first, so names come off the end. For {Page, Mod, Dev, Top},
// Top is dropped and Dev looked up. If Dev is a cascade with module Mod, {Page} is left for the
// module's tree; without such a module, {Page, Mod} goes to the device's tree.
CFuncQueryer* CGetDeviceInfo::TreeOfNamePath(QStringList* path) {
  if (!path || path->size() < 2) return nullptr;
  const qsizetype given = path->size();
  path->removeLast();  // the top name
  // A copy is needed, because the name is removed from the path before it is used again to find
  // the module.
  const QString device = path->last();
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) {
    // In industry mode the name is the industry tree's first-level entry.
    if (store_->IndustryMode() && store_->Industry()) return store_->Industry()->FuncQueryer();
    return nullptr;
  }
  if (head->GetKind() == kNodeIntegration) {
    path->removeLast();
    return head->FuncQueryer();
  }
  // At least three names are needed so that one remains to try as a module after the top and
  // device names are gone.
  if (head->GetKind() == kNodeCascade && given >= 3) {
    path->removeLast();
    if (CDeviceInfo* module = store_->FindModuleByNames(device, path->last())) {
      path->removeLast();
      return module->FuncQueryer();
    }
    return head->FuncQueryer();
  }
  return nullptr;
}

int CGetDeviceInfo::GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out) {
  // Must run before the query, which expects only the names inside the tree.
  CFuncQueryer* tree = TreeOfNamePath(namePath);
  return tree ? tree->GetFunctionNodeAtName(namePath, out) : 0;
}

FunctionList* CGetDeviceInfo::GetFunctionAtName(QStringList* namePath) {
  CFuncQueryer* tree = TreeOfNamePath(namePath);
  return tree ? tree->GetFunctionAtName(namePath) : nullptr;
}

int CGetDeviceInfo::GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out, const QString& device,
                                         int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetFunctionByLevelId(keyLow, keyHigh, out) : 0;
}

FunctionList* CGetDeviceInfo::GetChildFunctionsById(int functionId, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetChildFunctionsById(functionId) : nullptr;
}

int CGetDeviceInfo::GetFunctionById(int functionId, _FunctionInfo_& out, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetFunctionById(functionId, out) : 0;
}

int CGetDeviceInfo::GetRootFunctionInfo(_FunctionInfo_& out, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetRootFunctionInfo(out) : 0;
}

std::vector<std::vector<QString>>* CGetDeviceInfo::GetNodeRefList(const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  return node ? node->GetRefLists() : nullptr;
}

FunctionList* CGetDeviceInfo::GetFunctionsAtName(const QString& name, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetFunctionsAtName(name) : nullptr;
}

FunctionList* CGetDeviceInfo::GetChildFunctionsByKey(int keyLow, int keyHigh, int& index, const QString& device,
                                                     int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetChildFunctionsByKey(keyLow, keyHigh, index) : nullptr;
}

FunctionList* CGetDeviceInfo::GetFunctionsAtIndexPath(const int* indexPath, const QString& device) {
  // An index path carries no module id, so -1 selects the device's own tree.
  CFuncQueryer* tree = TreeOf(device, -1);
  return tree ? tree->GetFunctionsAtIndexPath(indexPath) : nullptr;
}

int CGetDeviceInfo::GetFunctionPages(unsigned depth, PageList& out, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->GetFunctionPages(depth, out) : 0;
}
