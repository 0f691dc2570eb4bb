// The data-service side of a node: its key, and closing, releasing and
// connecting the service that the data-service owner keeps under that key.
#include <chrono>
#include <mutex>

#include "dataservice.h"
#include "deviceinfo.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"

namespace {

// Data-service keys are tick stamps in milliseconds, made distinct: a key is
// never 0 and never repeats within the process (so no pause is needed between
// two nodes).
int NextServiceKey() {
  static std::mutex mutex;
  static int last = 0;
  constexpr int kKeyMask = 0x7FFFFFFF;  // keys stay positive ints
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  std::lock_guard<std::mutex> lock(mutex);
  int key = static_cast<int>(ms & kKeyMask);
  if (key <= last) key = last + 1;
  if (key <= 0) key = 1;
  last = key;
  return key;
}

}  // namespace

int CDeviceInfo::WaitTick() {
  if (dataSrvKey_ != 0) return 0;
  dataSrvKey_ = NextServiceKey();
  return 1;
}

void CDeviceInfo::RenewDataSrvKey() { dataSrvKey_ = NextServiceKey(); }

void CDeviceInfo::ReplaceDataSrv(int key, CDataSrvBase* srv) {
  if (dataSrv_ && dataSrv_ != srv && key != dataSrvKey_) ReleaseOwnDataSrv();
  dataSrvKey_ = key;
  dataSrv_ = srv;
}

void CDeviceInfo::ReleaseDataSrv() { ReleaseOwnDataSrv(); }

void CDeviceInfo::ReleaseOwnDataSrv() {
  CDataSrvBase* srv = dataSrv_;
  dataSrv_ = nullptr;
  srvModules_.clear();
  // Without an owner every service is gone already; a service the owner does
  // not keep under this key is not the node's to end.
  if (!srv || !CDevExterBusFrame::Exists()) return;
  CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
  if (owner->GetDataSrvPrt(dataSrvKey_) != srv) return;
  srv->CloseConnect();
  owner->DesDataSrv(dataSrvKey_);
}

int CDeviceInfo::OpenConnect() { return dataSrv_ ? dataSrv_->OpenConnect() : kNoService; }
int CDeviceInfo::CloseConnect() { return dataSrv_ ? dataSrv_->CloseConnect() : kNoService; }
int CDeviceInfo::SyncClock() { return dataSrv_ ? dataSrv_->SyncTavraTime() : kNoService; }

namespace dataservice {

bool Online(CDataSrvBase* srv) { return srv && srv->GetConnectState(); }
bool ModuleOnline(CDataSrvBase* srv, int moduleId) { return srv && srv->GetModuleConnectState(moduleId); }

}  // namespace dataservice
