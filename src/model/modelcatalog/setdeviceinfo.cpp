/*
 * Finds a node by device name and module id and passes function-tree writes on to its tree.
 * Without a node the result is 0; otherwise SetRootFunction reports 1, while the other two tree
 * writes return the tree's own answer, which may be 0 too.
 */
#include "setdeviceinfo.h"

#include "devicestore.h"

CFuncQueryer* CSetDeviceInfo::TreeOf(const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  return node ? node->FuncQueryer() : nullptr;
}

int CSetDeviceInfo::SetRootFunction(const _FunctionInfo_& entry, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  if (!tree) return 0;
  tree->SetRootFunction(entry);
  return 1;
}

int CSetDeviceInfo::SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source, const QString& device,
                                     int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->SetFunctionState(keyLow, keyHigh, source) : 0;
}

int CSetDeviceInfo::AddFunction(const _FunctionInfo_& entry, const QString& device, int moduleId) {
  CFuncQueryer* tree = TreeOf(device, moduleId);
  return tree ? tree->AddFunction(entry) : 0;
}

int CSetDeviceInfo::SelectDevice(const QString& device) { return store_->SelectDeviceNode(device); }
