// The data-service side of a node: its key, and closing, releasing and
// connecting the service that the data-service owner keeps under that key.
#include <chrono>
#include <mutex>

#include "dataservice.h"
#include "deviceinfo.h"

namespace {

// Data-service keys are tick stamps in milliseconds, made distinct: a key is
// never 0 and never repeats within the process.
int NextServiceKey() {
  static std::mutex mutex;
  static int last = 0;
  constexpr int kKeyMask = 0x7FFFFFFF;  // keys stay positive ints
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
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

void CDeviceInfo::ReplaceDataSrv(int key, CDataSrvBase* srv) {
  if (dataSrv_ && dataSrv_ != srv && key != dataSrvKey_) ReleaseOwnDataSrv();
  dataSrvKey_ = key;
  dataSrv_ = srv;
}

void CDeviceInfo::ReleaseDataSrv() { ReleaseOwnDataSrv(); }

void CDeviceInfo::ReleaseOwnDataSrv() { dataSrv_ = nullptr; }

int CDeviceInfo::OpenConnect() { return -100; }
int CDeviceInfo::CloseConnect() { return -100; }
int CDeviceInfo::SyncClock() { return -100; }

namespace dataservice {

bool Online(CDataSrvBase*) { return false; }
bool ModuleOnline(CDataSrvBase*, int) { return false; }

}  // namespace dataservice
