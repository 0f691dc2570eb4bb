/*
 * Gives motion pages register access to one device, by number or by address. InitDevice has to
 * find the device and its function code set first; the data service is fetched later, by the first
 * request that needs it. A request then picks a record, either a defined one or a bare one held
 * here, and passes it to the data service with the timeout. The mutex guards the service pointer
 * and the bare records, not the pointers InitDevice fills.
 */
#include "motionkit/deviceparamaccess.h"

#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "win/singleton.h"

namespace {
constexpr int kSingleNodeModule = 0;  // the single-node pages' module id
}

CDeviceParamAccess::CDeviceParamAccess() = default;
CDeviceParamAccess::~CDeviceParamAccess() = default;

bool CDeviceParamAccess::InitDevice() {
  return InitDevice(CSingleton<CLogicManage>::Instance()->GetIDeviceInterface());
}

bool CDeviceParamAccess::InitDevice(IDeviceManage* db) {
  m_pDevManage = db;
  if (!db) return false;
  m_pGetDevice = db->CreateIGetDeviceInfo(m_strDevName);
  if (!m_pGetDevice) return false;
  m_pFunCodes = m_pGetDevice->GetFunCodeInterface(m_strDevName, kSingleNodeModule);
  return m_pFunCodes != nullptr;
}

// Looks the service up once and keeps it. A lookup that gives null is not remembered, so the next
// request tries again.
bool CDeviceParamAccess::EnsureDataSrv() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dataSrv_ && m_pGetDevice) dataSrv_ = m_pGetDevice->GetDataSrv(m_strDevName);
  return dataSrv_ != nullptr;
}

// With a service set here, EnsureDataSrv succeeds without any device object, so InitDevice is not
// needed first.
void CDeviceParamAccess::Attach(CFunCodeInterface* set, CDataSrvBase* srv) {
  m_pFunCodes = set;
  std::lock_guard<std::mutex> lock(mutex_);
  dataSrv_ = srv;
}

CDataSrvBase* CDeviceParamAccess::DataSrv() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dataSrv_;
}

std::size_t CDeviceParamAccess::BareRecordCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bare_.size();
}

// A defined record wins and the width argument is then ignored. Otherwise the key is address plus
// width, so one register asked for as 16 and as 32 bits gets two records. The unique_ptr keeps a
// record's address stable while others are added, so the pointer may be used after the lock is
// released.
CFunCode* CDeviceParamAccess::RecordAt(unsigned address, unsigned width) {
  if (!m_pFunCodes || m_pFunCodes->GetFunCodeCount() == 0) return nullptr;
  if (CFunCode* defined = m_pFunCodes->GetFunCodePtrByAddr(address)) return defined;
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<CFunCode>& bare = bare_[{address, width}];
  if (!bare) {
    bare = std::make_unique<CFunCode>();
    bare->width = static_cast<int>(width);
    bare->regAddr = address;
  }
  return bare.get();
}

bool CDeviceParamAccess::Write(CFunCode* code, unsigned value) {
  if (!code) return false;
  code->SetAmendValue(value);
  // The current value changes only after the drive accepts the write. After a refusal the record
  // still shows the old current value, with the refused one left as its amend value.
  if (DataSrv()->WriteFunCode(code, timeoutMs_, true, true) != kSrvOk) return false;
  code->SetCurValue(value);
  return true;
}

bool CDeviceParamAccess::Read(CFunCode* code, unsigned& value) {
  if (!code) return false;
  if (DataSrv()->ReadFunCode(code, timeoutMs_, true) != kSrvOk) return false;
  value = code->GetCurValue();
  return true;
}

bool CDeviceParamAccess::WriteFunCodeByNum(const QString& number, unsigned value) {
  if (!EnsureDataSrv() || !m_pFunCodes) return false;
  return Write(m_pFunCodes->GetFunCodePtrByNum(number), value);
}

bool CDeviceParamAccess::WriteFunCodeByAddr(unsigned address, unsigned width, unsigned value) {
  if (!EnsureDataSrv()) return false;
  return Write(RecordAt(address, width), value);
}

bool CDeviceParamAccess::ReadFunCodeByAddr(unsigned address, unsigned width, unsigned& value) {
  if (!EnsureDataSrv()) return false;
  return Read(RecordAt(address, width), value);
}

bool CDeviceParamAccess::ReadFunCodeByNum(const QString& number, unsigned& value) {
  if (!EnsureDataSrv() || !m_pFunCodes) return false;
  return Read(m_pFunCodes->GetFunCodePtrByNum(number), value);
}

bool CDeviceParamAccess::WriteSimulationSwitch(unsigned value) {
  return WriteFunCodeByAddr(kSimulationSwitchAddress, 16, value);
}

bool CDeviceParamAccess::WriteGivenFunCode(unsigned value, CFunCode* code) {
  if (!code || !EnsureDataSrv()) return false;
  return Write(code, value);
}

bool CDeviceParamAccess::ReadGivenFunCode(CFunCode* code, unsigned& value) {
  if (!code || !EnsureDataSrv()) return false;
  return Read(code, value);
}
