/*
 * Owns the device store and the accessors that work on it, and hands out the accessor that fits a
 * device. A device id or name is looked up in the store, the kind of the list's first node is
 * read, and that kind selects the cascade or integration object. The accessors are shared, not
 * created per call, and all of them see the same store. Selection and device listings are answered
 * here directly from the store.
 */
#include "modelcatalog/idevicemanage.h"

#include "deldeviceinfo.h"
#include "devicestore.h"
#include "getintegrationinfo.h"
#include "industryinfo.h"
#include "industryproc.h"
#include "setintegrationinfo.h"

// Each accessor receives the raw store pointer, so store_ has to be initialised first. Members are
// initialised in the order the class declares them, not in the order written here, so store_ must
// stay declared ahead of the accessors.
IDeviceManage::IDeviceManage()
    : store_(std::make_unique<CDeviceStore>()),
      getCascade_(std::make_unique<CGetCascadeInfo>(store_.get())),
      getIntegration_(std::make_unique<CGetIntegrationInfo>(store_.get())),
      setCascade_(std::make_unique<CSetCascadeInfo>(store_.get())),
      setIntegration_(std::make_unique<CSetIntegrationInfo>(store_.get())),
      del_(std::make_unique<CDelDeviceInfo>(store_.get())),
      industry_(std::make_unique<CIndustryProc>(store_.get())) {}

// The accessors go before the store because they hold a raw pointer to it; freeing the store first
// would leave them dangling.
IDeviceManage::~IDeviceManage() {
  industry_.reset();
  del_.reset();
  setIntegration_.reset();
  setCascade_.reset();
  getIntegration_.reset();
  getCascade_.reset();
  store_.reset();  // releases the data services, then frees the nodes
}

void IDeviceManage::SetSelectLanInfo(const tagLanInfo* lan) { store_->SetLanInfo(lan); }

// The manager keeps ownership, so callers must not delete the result or use it after the manager
// is gone. Any other kind, including the -1 of an unknown device, gives null.
IGetDeviceInfo* IDeviceManage::ReadAccessorOfKind(int kind) {
  if (kind == Cascade) return getCascade_.get();
  if (kind == Integration) return getIntegration_.get();
  return nullptr;
}

ISetDeviceInfo* IDeviceManage::WriteAccessorOfKind(int kind) {
  if (kind == Cascade) return setCascade_.get();
  if (kind == Integration) return setIntegration_.get();
  return nullptr;
}

namespace {

// The first node stands for the whole device. A null or empty list gives -1, which the accessor
// choice turns into null and GetDeviceType into 0.
int KindOfList(NodeList* list) { return list && !list->empty() ? (*list)[0]->GetKind() : -1; }

}  // namespace

IGetDeviceInfo* IDeviceManage::CreateIGetDeviceInfo(deviceType type) { return ReadAccessorOfKind(type); }

IGetDeviceInfo* IDeviceManage::CreateIGetDeviceInfo(unsigned deviceId) {
  return ReadAccessorOfKind(KindOfList(store_->FindDeviceById(static_cast<int>(deviceId))));
}

IGetDeviceInfo* IDeviceManage::CreateIGetDeviceInfo(const QString& device) {
  return ReadAccessorOfKind(KindOfList(store_->FindDeviceByName(device)));
}

ISetDeviceInfo* IDeviceManage::CreateISetDeviceInfo(deviceType type) { return WriteAccessorOfKind(type); }

ISetDeviceInfo* IDeviceManage::CreateISetDeviceInfo(unsigned deviceId) {
  return WriteAccessorOfKind(KindOfList(store_->FindDeviceById(static_cast<int>(deviceId))));
}

ISetDeviceInfo* IDeviceManage::CreateISetDeviceInfo(const QString& device) {
  return WriteAccessorOfKind(KindOfList(store_->FindDeviceByName(device)));
}

IDelDeviceInfo* IDeviceManage::CreateIDelDeviceInfo() { return del_.get(); }

IIndustryProc* IDeviceManage::CreateIIndustryIndo() { return industry_.get(); }

int IDeviceManage::GetIndustryEffect() { return industry_->GetIndustryEffect() ? 1 : 0; }

// The path itself names the device, so no kind is looked up first and the cascade accessor serves
// this call whatever the device is.
int IDeviceManage::GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out) {
  return getCascade_->GetFunctionNodeAtName(namePath, out);
}

FunctionList* IDeviceManage::GetFunctionAtName(QStringList* namePath) {
  return getCascade_->GetFunctionAtName(namePath);
}

// ---- selection -------------------------------------------------------------------------------------

int IDeviceManage::SetSelectDevice(const QString& device) {
  // In industry mode the selection goes through SelectByName, with -1 for no module.
  if (store_->IndustryMode()) return store_->SelectByName(device, -1);
  return store_->SelectDeviceNode(device);
}

int IDeviceManage::SetSelectDevice(const QString& device, int moduleId) {
  return store_->SelectByName(device, moduleId);
}

int IDeviceManage::GetSelectDeviceName(QString& out) {
  // The output is assigned before the test, so it becomes empty when nothing is selected.
  out = store_->IndustryMode() ? store_->SelectedName() : getIntegration_->GetNodeName();
  return out.isEmpty() ? 0 : 1;
}

int IDeviceManage::GetSelectModuleId() { return store_->SelectedModuleIndex(); }

int IDeviceManage::GetSelectDeviceNameById(QString& out, unsigned deviceId, int moduleId) {
  // A module id of 0 or more asks the cascade accessor; -1 or less asks the integration accessor,
  // which reads the device's first node. On failure the output keeps its old text.
  const QString name =
      moduleId > -1 ? getCascade_->GetNodeNameById(deviceId, moduleId) : getIntegration_->GetNodeNameById(deviceId, -1);
  if (name.isEmpty()) return 0;
  out = name;
  return 1;
}

// ---- the devices --------------------------------------------------------------------------------------

int IDeviceManage::GetAllDeviceName(QStringList* out) {
  if (!out) return 0;
  out->clear();
  for (NodeList* list : store_->DevicesInIdOrder()) out->append((*list)[0]->GetName());
  return out->isEmpty() ? 0 : 1;
}

int IDeviceManage::GetCurAllDevModAddrArray(std::vector<unsigned>& out) {
  for (NodeList* list : store_->DevicesInIdOrder()) {
    // An integration device has its address on its only node. For other devices entry 0 is skipped
    // and the modules from entry 1 on are taken: a list of a head and two modules adds two
    // addresses. The vector is not cleared first.
    if ((*list)[0]->GetKind() == kNodeIntegration) {
      out.push_back((*list)[0]->GetBusAddress());
    } else {
      for (std::size_t i = 1; i < list->size(); ++i) out.push_back((*list)[i]->GetBusAddress());
    }
  }
  return 1;
}

int IDeviceManage::GetAllDeviceUniqueId(std::vector<unsigned>& out) {
  out.clear();
  for (int i = 0; i < store_->DeviceCount(); ++i) {
    NodeList* list = store_->DeviceList(i);
    // An empty list has no first node to read, so it is passed over; the result can be shorter
    // than the device count.
    if (!list->empty()) out.push_back(static_cast<unsigned>((*list)[0]->GetUniqueId()));
  }
  return 1;
}

unsigned IDeviceManage::GetAllDeviceNum() { return static_cast<unsigned>(store_->DeviceCount()); }

int IDeviceManage::GetDeviceIdForName(const QString& device) {
  return getCascade_->GetModuleIdByName(device, QString());
}

int IDeviceManage::GetDeviceType(deviceType& out, unsigned deviceId) {
  const int kind = KindOfList(store_->FindDeviceById(static_cast<int>(deviceId)));
  // On an unknown device the output type keeps its old value, so callers must test the result
  // before using it.
  if (kind < 0) return 0;
  out = static_cast<deviceType>(kind);
  return 1;
}

int IDeviceManage::GetDeviceType(deviceType& out, const QString& device) {
  const int kind = KindOfList(store_->FindDeviceByName(device));
  if (kind < 0) return 0;
  out = static_cast<deviceType>(kind);
  return 1;
}
