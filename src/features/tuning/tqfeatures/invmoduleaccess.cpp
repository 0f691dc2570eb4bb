/*
 * Gives access to the modules of one device, named by m_strDevName: it lists them, reads and
 * writes their 16-bit codes and passes on oscilloscope settings. The device manager leads to the
 * device's info object, and Connect takes the data service from there into m_pDataSrv, which the
 * communication methods share. Reads and writes connect on demand, while the other methods fall
 * back to a default or do nothing without a service. Release stops the oscilloscope and detaches
 * the observer at the end.
 */
#include "tqfeatures/invmoduleaccess.h"

#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {
// Shared by all instances; while it is null, Devices falls back to the project's own manager.
IDeviceManage* g_devices = nullptr;
constexpr int kDefaultBaud = 115200;
constexpr int kTextWhichCode = 43409;  // %1 the code, e.g. A0-00
constexpr int kTextWhyOffline = 43410;
constexpr int kTextWhyNoReply = 43411;
constexpr int kTextWhyRefused = 43412;
constexpr int kTextWhyBusy = 43413;
const char* const kRectifierType = "Rectifier";  // the module kind of the rack's rectifiers
}  // namespace

QString CInvModuleAccess::CodeOf(int module, unsigned address) const {
  // The group in hex, the index in decimal: 0xA000 is A0-00, 0xA30C is A3-12.
  const QString code = QStringLiteral("%1-%2")
                           .arg((address >> 8) & 0xFF, 2, 16, QChar('0'))
                           .toUpper()
                           .arg(address & 0xFF, 2, 10, QChar('0'));
  // The owner's name is in the user's language; the definitions' name serves the other codes.
  QString name;
  // Only the low 16 bits are looked up, the same part of the address that the definitions are
  // searched by below.
  if (const auto it = m_codeNames.find(address & 0xFFFF); it != m_codeNames.end()) name = LanText(it->second);
  if (name.isEmpty()) {
    IDeviceManage* devices = Devices();
    // Each step of this chain may yield null; the name then stays empty and the bare code is
    // returned.
    IGetDeviceInfo* info = devices ? devices->CreateIGetDeviceInfo(m_strDevName) : nullptr;
    CFunCodeInterface* set = info ? info->GetFunCodeInterface(m_strDevName, module) : nullptr;
    if (const CFunCode* defined = set ? set->GetFunCodePtrByAddr(address & 0xFFFF) : nullptr)
      name = defined->name.trimmed();
  }
  return name.isEmpty() ? code : code + " (" + name + ")";
}

// "0xA000" (upper-case digits, lower-case prefix), the code "A0-00" with its
// name, and why the data service gave up on it.
QString CInvModuleAccess::FailureText(int lead, int module, unsigned address, int result) const {
  const QString hex = QStringLiteral("%1").arg(address & 0xFFFF, 4, 16, QChar('0')).toUpper();
  // Any result other than offline, no reply or busy is reported as a refusal.
  int why = kTextWhyRefused;
  if (result == kSrvOffline) why = kTextWhyOffline;
  else if (result == kSrvNoReply) why = kTextWhyNoReply;
  else if (result == kSrvBusy) why = kTextWhyBusy;
  return LanText(lead).arg(hex) + "\n" + LanText(kTextWhichCode).arg(CodeOf(module, address)) + " " + LanText(why);
}

void CInvModuleAccess::SetDeviceManage(IDeviceManage* devices) { g_devices = devices; }

IDeviceManage* CInvModuleAccess::Devices() const {
  if (g_devices) return g_devices;
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  return logic ? logic->GetIDeviceInterface() : nullptr;
}

int CInvModuleAccess::Connect() {
  IDeviceManage* devices = Devices();
  if (!devices) return 0;
  IGetDeviceInfo* info = devices->CreateIGetDeviceInfo(m_strDevName);
  if (!info) return 0;
  // Replaces the cached service even when the new one is null, so a failed lookup here leaves the
  // object without a connection.
  m_pDataSrv = info->GetDataSrv(m_strDevName);
  return m_pDataSrv ? 1 : 0;
}

QStringList CInvModuleAccess::GetModuleNames() {
  QStringList names;
  IDeviceManage* devices = Devices();
  IGetDeviceInfo* info = devices ? devices->CreateIGetDeviceInfo(m_strDevName) : nullptr;
  if (!info) return names;
  const int n = info->GetModuleNum(m_strDevName);
  for (int i = 0; i < n; ++i) {
    const QString name = info->GetModuleName(i, m_strDevName);
    // A rectifier drives no motor: it has nothing to analyse.
    _DeviceModel model;
    // A module is skipped only if its model was found and is a rectifier; one with an unknown
    // model stays listed. Positions in the result can therefore differ from device indices: with a
    // rectifier at index 0, the first name belongs to index 1. GetModuleIdByName turns a name into
    // its id.
    if (info->GetDeviceModelByName(model, m_strDevName, name) && model.strType == QLatin1String(kRectifierType))
      continue;
    names << name;
  }
  return names;
}

int CInvModuleAccess::GetModuleIdByName(const QString& name) {
  IDeviceManage* devices = Devices();
  IGetDeviceInfo* info = devices ? devices->CreateIGetDeviceInfo(m_strDevName) : nullptr;
  return info ? info->GetModuleIdByName(m_strDevName, name) : -1;
}

bool CInvModuleAccess::ReadModuleCode(int module, unsigned address, int& value) {
  if (!m_pDataSrv) Connect();
  CFunCode code;
  code.regAddr = address;
  code.width = 16;
  // A missing service counts as offline, so the user gets the same message as for a lost link.
  const int result = m_pDataSrv ? m_pDataSrv->ReadModuleFunCode(module, &code, kTimeoutMs, true) : kSrvOffline;
  if (result == kSrvOk) {
    // The register is read as signed 16-bit: 0xFFF6 becomes -10. On failure value is left
    // untouched.
    value = static_cast<int>(static_cast<std::int16_t>(code.GetCurValue() & 0xFFFF));
    return true;
  }
  // Quiet mode drops only the box; the caller still learns of the failure from the return value.
  if (!m_bQuiet)
    CMessageBoxService::Instance()->Show(m_pOwner, FailureText(kTextReadFailed, module, address, result), QString(),
                                         MB_OK, kTextReadFailed);
  return false;
}

bool CInvModuleAccess::WriteModuleCode(int module, unsigned address, int value) {
  if (!m_pDataSrv) Connect();
  CFunCode code;
  code.regAddr = address;
  code.width = 16;
  // Negative values go out in two's complement, so -10 is sent as 0xFFF6 and ReadModuleCode
  // returns it as -10. Larger values are cut to 16 bits, 70000 becoming 4464, so callers must
  // check the range first.
  code.SetAmendValue(static_cast<unsigned>(value) & 0xFFFF);
  const int result = m_pDataSrv ? m_pDataSrv->WriteModuleFunCode(module, &code, kTimeoutMs, true, true) : kSrvOffline;
  if (result == kSrvOk) return true;
  if (!m_bQuiet)
    CMessageBoxService::Instance()->Show(m_pOwner, FailureText(kTextWriteFailed, module, address, result), QString(),
                                         MB_OK, kTextWriteFailed);
  return false;
}

int CInvModuleAccess::CheckConnected() {
  // Without a service the answer is -1 with no message; the box appears only when a service exists
  // but its link is down.
  if (!m_pDataSrv) return -1;
  if (m_pDataSrv->GetConnectState()) return 0;
  MessageBoxLan(m_pOwner, kTextOffline, MB_OK);
  return -1;
}

int CInvModuleAccess::GetLinkBaudRate() {
  if (!m_pDataSrv) return kDefaultBaud;
  _Comm_Address_ address;
  m_pDataSrv->GetSysCommPara(address);
  if (address.nType == COMM_TYPE_SERIAL) return address.nBaudRate;
  if (address.nType == COMM_TYPE_CAN) return address.canBaudrate.nRateKbps;
  // Links that are neither serial nor CAN get the same default as a missing service.
  return kDefaultBaud;
}

int CInvModuleAccess::SetOnlineModuleOscConfig(OSC_CONFIG* record) {
  if (!m_pDataSrv) return 1;
  for (const _ModuleInf& m : m_pDataSrv->GetModuleList()) {
    if (!m_pDataSrv->GetModuleConnectState(m.nModuleID)) continue;
    // The loop ends at the first online module, and its answer decides the result.
    return m_pDataSrv->SetModuleOscConfig(m.nModuleID, record) == kSrvOk ? 1 : 0;
  }
  return 1;  // no module online: nothing to tell
}

void CInvModuleAccess::AttachObserver(IObServer* observer) {
  if (!m_pDataSrv || !observer) return;
  m_pDataSrv->AttachObServer(observer);
  // Only the latest observer is remembered, and that is the one Release detaches.
  m_pObserver = observer;
}

void CInvModuleAccess::Release() {
  if (!m_pDataSrv) return;
  // The oscilloscope is stopped while the observer is still attached.
  if (m_pDataSrv->GetOscRunnigState()) m_pDataSrv->StopOsc(true);
  if (m_pObserver) m_pDataSrv->DetachObServer(m_pObserver);
  // Cleared so that a second Release does not detach it again; m_pDataSrv is kept, so the object
  // can still be used.
  m_pObserver = nullptr;
}
