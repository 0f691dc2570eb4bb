/*
 * Reads and writes drive values by key name. A key is looked up in its device's key list, loaded
 * from the device folder when first needed, which gives a register address and a width; the
 * device's data service then carries the read or write. If the device's function code set holds a
 * matching code, that object is used so that its values follow the drive, otherwise a temporary
 * code stands in. One mutex guards the key lists and the device source, and it is not held during
 * the service calls. Success is 0 throughout.
 */
#include "usability/usabilitykeymap.h"

#include "defstore/queryercreater.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "usability/usabilitylog.h"

namespace {

constexpr int kOk = 0;
constexpr int kNoService = -1;
constexpr int kNoKey = -2;
constexpr int kReadResultShift = 5;  // a read's service result n other than -1 is reported as n - 5
constexpr int kNarrowWidth = 16;
constexpr int kWideWidth = 32;

// Any width other than 16 counts as 32, so a record with width 0 is handled as a 32-bit value.
int Width(int recordWidth) { return recordWidth == kNarrowWidth ? kNarrowWidth : kWideWidth; }

// Finds the device objects through the project's logic manager, afresh on each call and without
// keeping them. A missing manager, database or device info ends in a null pointer or an empty
// folder, which the callers have to check.
class CProjectDevices : public IUsabilityDevices {
 public:
  explicit CProjectDevices(CLogicManage* logic) : logic_(logic) {}

  QString DeviceFolder(const QString& device) override {
    IGetDeviceInfo* info = Info(device);
    return info ? info->GetNodePath(kPathFuncInfoFolder, device, -1) : QString();
  }

  CDataSrvBase* DataSrv(const QString& device) override {
    IDeviceManage* db = Database();
    IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(device) : nullptr;
    CDataSrvBase* srv = info ? info->GetDataSrv(device) : nullptr;
    if (!srv) return nullptr;
    // Starts as a type that the test below refuses, so a lookup that leaves it unset cannot pass
    // for a single drive.
    deviceType type = Cascade;
    if (db->GetDeviceType(type, device) == 0 || type != Integration) return nullptr;  // single drives only
    return srv;
  }

  CFunCodeInterface* FunCodes(const QString& device) override {
    IGetDeviceInfo* info = Info(device);
    return info ? info->GetFunCodeInterface(device, -1) : nullptr;
  }

 private:
  IDeviceManage* Database() const {
    // Without a given manager the singleton is asked at each call, so this object may be created
    // before the manager is available.
    CLogicManage* logic = logic_ ? logic_ : CSingleton<CLogicManage>::Instance();
    return logic ? logic->GetIDeviceInterface() : nullptr;
  }
  IGetDeviceInfo* Info(const QString& device) const {
    IDeviceManage* db = Database();
    return db ? db->CreateIGetDeviceInfo(device) : nullptr;
  }

  CLogicManage* logic_;
};

}  // namespace

std::shared_ptr<IUsabilityDevices> ProjectDevices(CLogicManage* logic) {
  return std::make_shared<CProjectDevices>(logic);
}

CUsabilityKeyMap::CUsabilityKeyMap() : queryers_(std::make_unique<IQueryerCreater>()) {}
CUsabilityKeyMap::~CUsabilityKeyMap() = default;

CUsabilityKeyMap* CUsabilityKeyMap::Instance() {
  // Created on first use and never destroyed: worker threads may still ask
  // while the process ends.
  static CUsabilityKeyMap* const map = [] {
    StartUsabilityLog();
    return new CUsabilityKeyMap();
  }();
  return map;
}

// The cached key lists came from the previous source's folders, so they are dropped together with
// it.
void CUsabilityKeyMap::SetDevices(std::shared_ptr<IUsabilityDevices> devices) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_ = std::move(devices);
  lists_.clear();
}

// Returns a shared pointer by value: a caller keeps the source alive through its call even if
// SetDevices replaces it on another thread meanwhile.
std::shared_ptr<IUsabilityDevices> CUsabilityKeyMap::Devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!devices_) devices_ = ProjectDevices();
  return devices_;
}

CDataSrvBase* CUsabilityKeyMap::GetDataSrv(const QString& device) {
  return device.isEmpty() ? nullptr : Devices()->DataSrv(device);
}

QString CUsabilityKeyMap::GetDeviceFolder(const QString& device) {
  return device.isEmpty() ? QString() : Devices()->DeviceFolder(device);
}

// Makes sure a key list is cached for the device. kOk does not mean that keys were found: a file
// that fails to load also ends in kOk with an empty list, and the missing key shows up in
// GetKeyInfo.
int CUsabilityKeyMap::LoadKeyList(const QString& device) {
  if (device.isEmpty()) return kNoService;
  // Has to come before the lock: GetDeviceFolder goes through Devices(), which takes the same
  // non-recursive mutex and would deadlock.
  const QString folder = GetDeviceFolder(device);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = lists_.find(device);
  // The cached list holds only while the device's folder is unchanged. An empty list is never
  // accepted, so a key file that appears later is picked up at the next call.
  if (it != lists_.end() && it->second.folder == folder && !it->second.keys.empty()) return kOk;
  IFunPageQueryer* queryer = queryers_->CreateFunPageQueryer();
  if (!queryer) return kNoService;
  KeyList list;
  list.folder = folder;
  const QString path = folder + kKeyFileName;
  if (queryer->LoadFunPage(path, QString())) {
    std::map<QString, tagParaKeyInfo*> records;
    queryer->GetKeyRecords(records);
    // The records are copied by value, so the list no longer depends on the queryer once it is
    // released.
    for (const auto& [key, record] : records) list.keys.emplace(key, *record);
    UsabilityLog()->Write("CUsabilityKeyMap::LoadKeyList %s: %d keys from %s", device.toUtf8().constData(),
                          static_cast<int>(list.keys.size()), path.toUtf8().constData());
  } else {
    UsabilityLog()->Write("CUsabilityKeyMap::LoadKeyList %s: no key list in %s", device.toUtf8().constData(),
                          path.toUtf8().constData());
  }
  queryer->Release();
  lists_[device] = std::move(list);
  return kOk;
}

// Searches only what is already cached and loads nothing; FindKey is the call that loads first.
// The record is copied out under the lock because a reload may replace the list at any time
// afterwards. A null out just tests for the key.
bool CUsabilityKeyMap::GetKeyInfo(const QString& device, const QString& key, tagParaKeyInfo* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto list = lists_.find(device);
  if (list == lists_.end()) return false;
  const auto it = list->second.keys.find(key);
  if (it == list->second.keys.end()) return false;
  if (out) *out = it->second;
  return true;
}

void CUsabilityKeyMap::ClearKeyList() {
  std::lock_guard<std::mutex> lock(mutex_);
  lists_.clear();
}

int CUsabilityKeyMap::FindKey(const QString& device, const QString& key, tagParaKeyInfo* out) {
  const int loaded = LoadKeyList(device);
  if (loaded != kOk) return loaded;
  return GetKeyInfo(device, key, out) ? kOk : kNoKey;
}

// Keys listed in kCommandKeys bypass the function code set: their reads and writes use a temporary
// code, so the set's current and amend values stay untouched.
bool CUsabilityKeyMap::IsCommandKey(const QString& key) {
  for (const char* command : kCommandKeys)
    if (key == QLatin1String(command)) return true;
  return false;
}

CFunCode* CUsabilityKeyMap::SetCode(const QString& device, unsigned address, int width) {
  CFunCodeInterface* set = Devices()->FunCodes(device);
  CFunCode* code = set ? set->GetFunCodePtrByAddr(address) : nullptr;
  // Only a code of the key's own register and width puts the same frame on the line.
  if (!code || code->regAddr != address || code->width != width) return nullptr;
  return code;
}

int CUsabilityKeyMap::ReadFunCodeByKey(const QString& device, const QString& key, int* value) {
  tagParaKeyInfo info;
  const int found = FindKey(device, key, &info);
  if (found != kOk) return found;
  const int width = Width(info.width);
  CDataSrvBase* srv = GetDataSrv(device);
  // Remembers the service of the latest call, including null when the device has none.
  m_pDataSrv.store(srv);
  if (!srv || !value) return kNoService;
  // A null result here is no error; Read then builds a temporary code from the address and width.
  CFunCode* own = IsCommandKey(key) ? nullptr : SetCode(device, info.address, width);
  return Read(srv, info.address, width, own, value);
}

int CUsabilityKeyMap::WriteFunCodeByKey(const QString& device, const QString& key, int value) {
  tagParaKeyInfo info;
  const int found = FindKey(device, key, &info);
  if (found != kOk) return found;
  const int width = Width(info.width);
  CDataSrvBase* srv = GetDataSrv(device);
  m_pDataSrv.store(srv);
  if (!srv) return kNoService;
  CFunCode* own = IsCommandKey(key) ? nullptr : SetCode(device, info.address, width);
  return Write(srv, info.address, width, own, value);
}

int CUsabilityKeyMap::ReadFunCode(const QString& device, int address, int width, int* value) {
  CDataSrvBase* srv = GetDataSrv(device);
  m_pDataSrv.store(srv);
  if (!srv || !value) return kNoService;
  return Read(srv, static_cast<unsigned>(address), Width(width), nullptr, value);
}

int CUsabilityKeyMap::WriteFunCode(const QString& device, int address, int width, int value) {
  CDataSrvBase* srv = GetDataSrv(device);
  m_pDataSrv.store(srv);
  if (!srv) return kNoService;
  return Write(srv, static_cast<unsigned>(address), Width(width), nullptr, value);
}

// The value is both input and output: it seeds the temporary code, so the caller must initialize
// it, and it is overwritten only when the read succeeds. After a failure the caller still has its
// earlier number.
int CUsabilityKeyMap::Read(CDataSrvBase* srv, unsigned address, int width, CFunCode* own, int* value) {
  CFunCode bare;
  CFunCode* code = own;
  if (!code) {
    bare.width = width;
    bare.regAddr = address;
    bare.SetCurValue(static_cast<unsigned>(*value));
    code = &bare;
  }
  // The set's code: the service updates its current value, and its amend
  // value as far as nothing is pending (a user's edit stays).
  const int r = srv->ReadFunCode(code, kTimeoutMs, true);
  if (r == kSrvOk) {
    *value = static_cast<int>(code->GetCurValue());
    return kOk;
  }
  // An offline service gives kNoKey, the same result as an unknown key, so the two cannot be told
  // apart by the caller. Any other failure is moved down by 5: a service result of -3 comes back
  // as -8.
  return r == kSrvOffline ? kNoKey : r - kReadResultShift;
}

// Sends the value through the set's own code if there is one, else through a temporary code that
// leaves nothing behind. For a 16-bit code of the set, -1 is stored as 0xFFFF. Unlike Read, every
// service failure comes back as kNoService, without the service's own result.
int CUsabilityKeyMap::Write(CDataSrvBase* srv, unsigned address, int width, CFunCode* own, int value) {
  if (!own) {
    CFunCode bare;
    bare.width = width;
    bare.regAddr = address;
    bare.SetAmendValue(static_cast<unsigned>(value));
    return srv->WriteFunCode(&bare, kTimeoutMs, true, true) == kSrvOk ? kOk : kNoService;
  }
  // The set keeps a 16-bit value as its 16-bit pattern; the frame carries
  // the same low 16 bits either way.
  const unsigned raw = width == kNarrowWidth ? static_cast<unsigned>(value) & 0xFFFFu : static_cast<unsigned>(value);
  // The pending state and the old amend value must be taken before SetAmendValue replaces them,
  // since the failure path needs both to restore the code.
  const bool wasPending = own->IsAmendPending();
  const unsigned before = own->GetAmendValue();
  own->SetAmendValue(raw);
  // Written: the service makes the value the code's current value, and
  // nothing of it is pending any more.
  if (srv->WriteFunCode(own, kTimeoutMs, true, true) == kSrvOk) return kOk;
  // Not written: the code's amend value is what it was (an edit not yet
  // downloaded stays pending), so no later download sends the failed value.
  if (wasPending) own->SetAmendValue(before);
  else own->DiscardAmendValue();
  return kNoService;
}
