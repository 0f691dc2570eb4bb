/*
 * Deletes and resets parts of the device store for callers that name a device and a module. The
 * work is done by store_ or by the node it finds; where these methods look up a node or the
 * industry themselves, a missing one gives 0.
 */
#include "deldeviceinfo.h"

#include "devicestore.h"
#include "industryinfo.h"

void CDelDeviceInfo::DeleteAllDevice() {
  store_->DeleteFrom(1);
  store_->ResetDeviceIdCounter();
  if (CIndustryInfo* industry = store_->Industry()) {
    industry->ResetIndustry();
    industry->ResetFunctionQueryer();
  }
}

// Starts from 0 where the other two start from 1, and leaves the id counter and the industry
// alone.
void CDelDeviceInfo::ClearStore() { store_->DeleteFrom(0); }

void CDelDeviceInfo::DeleteDevices() {
  store_->DeleteFrom(1);
  store_->ResetDeviceIdCounter();
}

int CDelDeviceInfo::DeleteNodeByName(const QString& device, const QString& module) {
  return module.isEmpty() ? store_->DeleteDeviceByName(device) : store_->DeleteModuleByNames(device, module);
}

int CDelDeviceInfo::DeleteNode(const QString& device, int moduleId) {
  // Module id 0 is a module; only a negative id selects the device.
  return moduleId < 0 ? store_->DeleteDeviceByName(device) : store_->DeleteModuleById(moduleId, device);
}

int CDelDeviceInfo::ResetFunCodeInterface(const QString& device, int moduleId) {
  return store_->ResetFunCodeSet(device, moduleId);
}

int CDelDeviceInfo::ResetFunctionQueryer(const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  if (!node) return 0;
  node->ResetFunctionQueryer();
  return 1;
}

int CDelDeviceInfo::DeleteGlobalsVariable2(const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  // An empty number clears the whole list and gives 1, even if there was nothing in it.
  return node ? node->DeleteGlobalsVariable2(QString()) : 0;
}

int CDelDeviceInfo::DeleteGlobalsVariable2(const QString& number, const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  return node ? node->DeleteGlobalsVariable2(number) : 0;
}

int CDelDeviceInfo::DeleteGlobalsVariable(const QString& device, int moduleId) {
  // Goes through the store, not through the node's own delete as for the second list.
  return store_->DeleteVariableCopies(device, moduleId);
}

int CDelDeviceInfo::DeleteGlobalsVariable(const QString& number, const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  // A number only switches its entry off; an empty one frees all entries.
  return node ? node->DeleteGlobalsVariable(number) : 0;
}

int CDelDeviceInfo::ClearExAppendixInfo(const QString& device, int moduleId) {
  CDeviceInfo* node = store_->FindNode(device, moduleId);
  if (!node) return 0;
  node->Appendix()->clear();
  return 1;
}

int CDelDeviceInfo::CloseDataSrv(const QString& device) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  if (!head) return 0;
  head->ReleaseDataSrv();
  return 1;
}

int CDelDeviceInfo::CloseIndustryDataSrv() {
  CIndustryInfo* industry = store_->Industry();
  if (!industry) return 0;
  industry->ReleaseDataSrv();
  return 1;
}
