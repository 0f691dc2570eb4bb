/*
 * Answers the read questions for a drive that stands alone. Device names lead through Head to the
 * drive's own node, service questions go through GetDataSrv, and id lookups ask the store
 * directly. A failed lookup gives 0, false or an empty text. Questions about modules are settled
 * here with constants, or merely by whether the device exists.
 */
#include "getintegrationinfo.h"

#include "dataservice.h"
#include "devicestore.h"
#include "paramcatalog/funcodeinterface.h"

int CGetIntegrationInfo::GetDevModAddrArray(std::vector<unsigned>& out, const QString& device) {
  CDeviceInfo* head = Head(device);
  if (!head) return 0;
  // Appends without clearing, so a caller can gather the addresses of several devices in one
  // vector.
  out.push_back(head->GetBusAddress());
  return 1;
}

int CGetIntegrationInfo::GetModuleIdArrayById(std::vector<unsigned>&, unsigned deviceId) {
  // The vector stays untouched: 1 says only that the device exists.
  return store_->FindDeviceById(static_cast<int>(deviceId)) ? 1 : 0;
}

int CGetIntegrationInfo::GetModuleIdArray(std::vector<unsigned>&, const QString& device) {
  return Head(device) ? 1 : 0;
}

int CGetIntegrationInfo::GetModuleIdByIndex(const QString&, int) { return 0; }

int CGetIntegrationInfo::GetModuleIdByAddr(const QString&, unsigned) { return 0; }

QString CGetIntegrationInfo::GetNodeNameById(unsigned deviceId, int) {
  NodeList* list = store_->FindDeviceById(static_cast<int>(deviceId));
  return list && !list->empty() ? (*list)[0]->GetName() : QString();
}

QString CGetIntegrationInfo::GetModuleName(int, const QString& device) { return device; }

int CGetIntegrationInfo::GetConnectState(bool& out, const QString& device, int) {
  CDataSrvBase* srv = GetDataSrv(device);
  if (!srv) return 0;
  out = dataservice::Online(srv);
  return 1;
}

int CGetIntegrationInfo::GetDevRunStatus(QString& out, const QString& device, int) {
  CDataSrvBase* srv = GetDataSrv(device);
  // The drive is asked for its status only while its service is online; otherwise the text is
  // emptied so that an earlier status does not linger.
  if (!srv || !dataservice::Online(srv)) {
    out.clear();
    return 0;
  }
  CDeviceInfo* head = Head(device);
  return head ? head->FunCodeSet()->GetDevRunStatus(out) : 0;
}

int CGetIntegrationInfo::GetModuleGroupInfo(std::vector<_moduleGroupInfo>&, const QString& device) {
  return Head(device) ? 1 : 0;
}

std::vector<_SelModelInfo>* CGetIntegrationInfo::GetSelModelInfo(const QString&) { return nullptr; }

bool CGetIntegrationInfo::GetDeviceModelByName(_DeviceModel& out, const QString& device, const QString&) {
  CDeviceInfo* head = Head(device);
  if (!head) return false;
  out = head->GetDeviceModel();
  return true;
}

QString CGetIntegrationInfo::GetModuleAddrText(unsigned& address, const QString& device, int) {
  CDeviceInfo* head = Head(device);
  if (!head) return QString();
  address = head->GetBusAddress();
  // The text is decimal: a bus address of 17 sets address to 17 and returns "17". Without a
  // device, address keeps its old value.
  return QString::number(static_cast<int>(address));
}

int CGetIntegrationInfo::GetModuleFunctionNames(std::vector<std::int32_t>&, QStringList&, QStringList&, const QString&,
                                                int) {
  return 0;
}
