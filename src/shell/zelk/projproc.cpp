/*
 * Keeps track of which device, or which whole line in industry mode, is selected, and connects,
 * disconnects, renames, writes and version-checks it for the shell. InitProj binds the accessor
 * pointers that the other operations work through, so it comes first after a project opens. The
 * connection operations then branch on GetIndustryEffect: the line has one data service, while
 * otherwise the selected device's own service is used. m_pDataSrv points at whichever applies and
 * is borrowed, so it is fetched again after an open or a rebuild. CheckVersion fills m_Records,
 * and UpdataDevices afterwards works through that list.
 */
#include "projproc.h"

#include <QThread>
#include <atomic>
#include <cstring>

#include "controldialog.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvunibusforsingle.h"
#include "log/log.h"
#include "mainframe.h"
#include "modelcatalog/ideldeviceinfo.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "monitorpane.h"
#include "nameplate/taginterface.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "signalway/pipeparser.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/messages.h"
#include "winui/msgbox.h"
#include "zelkcontrols/shellmsgs.h"

namespace {

// Process-wide pause in milliseconds, used by Settle and changed through SetSettleMs.
std::atomic<unsigned> g_settleMs{100};

// Blocks the calling thread for the whole pause, so on the user-interface thread nothing repaints
// meanwhile. A value of 0 skips the sleep.
void Settle() {
  if (g_settleMs) QThread::msleep(g_settleMs);
}

// The selected device has no parameter of that number (%1).
constexpr int kTextNoSuchCode = 44710;
// A drive's nameplate is asked for once on connect, within one request time-out.
constexpr unsigned kNameplateReadMs = 1000;
// The nameplate check's index for the drive itself (not one of its modules).
constexpr unsigned kNameplateOfTheDrive = 0xFFFFFFFFu;

// The shell's boxes: top-most, without owner, empty caption.
void Box(int text) { MessageBoxLan(nullptr, text, MB_OK | MB_TOPMOST); }
// For texts put together at run time; the int overload looks its text up by number.
void Box(const QString& text) { MessageBox(nullptr, text, QString(), MB_OK | MB_TOPMOST); }

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

}  // namespace

// ---- CProjBase ------------------------------------------------------------------------------------

void CProjBase::InitProj() {
  // The accessors are fetched again on each call because they belong to the database of the
  // project that is open now.
  m_pDeviceManage = Logic()->GetIDeviceInterface();
  m_pIndustry = m_pDeviceManage->CreateIIndustryIndo();
  m_pDelDevice = m_pDeviceManage->CreateIDelDeviceInfo();
  m_bIndustryMode = false;
  m_nDeviceNum = static_cast<int>(m_pDeviceManage->GetAllDeviceNum());
  if (m_nDeviceNum == 0) {
    // Nothing to select: no accessor or service of an earlier project stays bound.
    m_strSelectDevice.clear();
    m_pGetDevice = nullptr;
    m_pSetDevice = nullptr;
    m_pDataSrv = nullptr;
  }
  // With the industry in effect the line becomes the selection, and the device restore below is
  // skipped.
  if (m_pDeviceManage->GetIndustryEffect()) {
    SelectIndustry();
    return;
  }
  // With no earlier selection nothing is selected here; the accessors for a device then wait for
  // SelectDevice.
  if (m_nDeviceNum > 0 && !m_strSelectDevice.isEmpty()) {
    // A selection whose device went (another project) falls back to the last device.
    QString name = m_strSelectDevice;
    deviceType kind;
    // The fallback index counts from zero: with 3 devices it asks for index 2. The name is worked
    // on as a copy, so m_strSelectDevice changes only once SelectDevice accepts it.
    if (!m_pDeviceManage->GetDeviceType(kind, name))
      m_pDeviceManage->GetSelectDeviceNameById(name, static_cast<unsigned>(m_nDeviceNum - 1), -1);
    SelectDevice(name);
  }
}

// Touches only the industry fields. The selected device's name and accessors stay as they were, so
// a device can be selected inside the line.
void CProjBase::SelectIndustry() {
  if (!m_pIndustry) return;
  m_bIndustryMode = true;
  m_strIndustryName = m_pIndustry->GetIndustryName();
  m_pDataSrv = m_pIndustry->GetIndustryDataSrv();
}

// The kind is looked up before any field is written, so an unknown name leaves the earlier
// selection whole. The kind then decides which accessors are created.
void CProjBase::SelectDevice(const QString& device) {
  if (!m_pDeviceManage) return;
  deviceType kind = Integration;
  if (!m_pDeviceManage->GetDeviceType(kind, device)) return;
  m_DeviceType = kind;
  m_pGetDevice = m_pDeviceManage->CreateIGetDeviceInfo(kind);
  m_pSetDevice = m_pDeviceManage->CreateISetDeviceInfo(kind);
  // Only a cascade has modules to count; for other kinds the number is 0.
  m_nModuleNum = kind == Cascade && m_pGetDevice ? m_pGetDevice->GetModuleNum(device) : 0;
  m_strSelectDevice = device;
  const bool industry = m_pIndustry && m_pIndustry->GetIndustryEffect();
  // Inside an industry m_pDataSrv must stay the line's service, and the database's own selection
  // is left alone.
  if (!industry) {
    m_pDeviceManage->SetSelectDevice(device);
    m_pDataSrv = m_pGetDevice ? m_pGetDevice->GetDataSrv(device) : nullptr;
  }
}

// Pointers are only dropped, not deleted, since this class does not own what they point to.
// InitProj has to run again before the context is used for another project.
void CProjBase::Clear() {
  m_bIndustryMode = false;
  m_nDeviceNum = 0;
  m_nModuleNum = 0;
  m_pDelDevice = nullptr;
  m_pDeviceManage = nullptr;
  m_pIndustry = nullptr;
  m_pGetDevice = nullptr;
  m_pSetDevice = nullptr;
  m_strIndustryName.clear();
  m_strSelectDevice.clear();
  m_DeviceType = Integration;
  m_pDataSrv = nullptr;
}

// ---- CProjProc: selection and queries ----------------------------------------------------------------

void CProjProc::SetSettleMs(unsigned ms) { g_settleMs = ms; }

// Changes the selection in the database only. The fields of this context, such as
// m_strSelectDevice and m_pDataSrv, follow through SelectDevice.
int CProjProc::SetSelectDevice(const QString& device) {
  if (m_pIndustry && m_pIndustry->GetIndustryEffect()) return 1;
  if (!m_pDeviceManage) return 0;
  return m_pDeviceManage->SetSelectDevice(device) ? 1 : 0;
}

// An empty name means the selected device, whose accessor is already held; otherwise one is
// requested by name.
IGetDeviceInfo* CProjProc::GetDeviceInfo(const QString& device) {
  if (device.isEmpty()) return m_pGetDevice;
  return m_pDeviceManage ? m_pDeviceManage->CreateIGetDeviceInfo(device) : nullptr;
}

// `out` is left untouched for an unknown device, so the caller has to preset it to tell the two
// cases apart.
void CProjProc::GetDeviceType(int& out, const QString& device) {
  deviceType kind;
  if (m_pDeviceManage && m_pDeviceManage->GetDeviceType(kind, device)) out = kind;
}

int CProjProc::GetDeviceNum(bool warn) {
  if (!m_pDeviceManage) return 0;
  const int n = static_cast<int>(m_pDeviceManage->GetAllDeviceNum());
  if (n == 0 && warn) Box(788);
  return n;
}

int CProjProc::CheckProjState(bool warn) {
  if (Logic()->GetProjState()) return 1;
  if (warn) Box(787);
  return 0;
}

// The box text is put together from two texts with the device name between them. It appears in the
// online case, not the offline one.
int CProjProc::CheckDeviceOnline(bool warn) {
  if (!m_pDataSrv || !m_pDataSrv->GetConnectState()) return 0;
  if (warn) Box(LanText(296) + " " + m_strSelectDevice + " " + LanText(297));
  return 1;
}

// Not a pure query: it rebinds m_pDataSrv to the line's service, or to the selected device's when
// the line has none. Without a main window it answers 0 even if sampling runs, as the box needs
// its parent.
int CProjProc::CheckOscRunning() {
  if (m_pIndustry) m_pDataSrv = m_pIndustry->GetIndustryDataSrv();
  // Outside industry mode the line has no service: the selected device's counts.
  if (!m_pDataSrv && m_pGetDevice && !m_strSelectDevice.isEmpty())
    m_pDataSrv = m_pGetDevice->GetDataSrv(m_strSelectDevice);
  QWidget* main = CSingleton<CProjWnd>::Instance()->m_hMainWnd;
  if (!m_pDataSrv || !main || !m_pDataSrv->GetConnectState() || !m_pDataSrv->GetOscRunnigState()) return 0;
  MessageBoxLan(main, 789, MB_OK);
  return 1;
}

// The checks go from the project to its devices to the running service, so the user sees one box,
// for the first thing that is lacking.
int CProjProc::CheckOperable() {
  if (!CheckProjState(true)) return -1;
  if (!m_pDeviceManage || m_pDeviceManage->GetAllDeviceNum() < 1) {
    Box(788);
    return -2;
  }
  if (CheckOscRunning()) return -3;
  return 0;
}

// The result is 1 even without an accessor; an empty path is what tells the caller that there is
// none.
int CProjProc::GetSelectDeviceDocPath(QString& out) {
  out = m_pGetDevice ? m_pGetDevice->GetNodePath(kPathErrorHelp, m_strSelectDevice, -1) : QString();
  return 1;
}

// The industry's list wins while the industry is in effect. The result is 1 in each case, so the
// caller has to test `out` for null.
int CProjProc::GetFunctionsAtName(const QString& name, FunctionList*& out) {
  if (m_pIndustry && m_pIndustry->GetIndustryEffect()) {
    out = m_pIndustry->GetIndustryFunctionsAtName(name);
  } else {
    out = m_pGetDevice ? m_pGetDevice->GetFunctionsAtName(name, m_strSelectDevice, -1) : nullptr;
  }
  return 1;
}

// Asks the selected device itself even in industry mode, unlike GetFunctionsAtName. On 0 `out` is
// not written.
int CProjProc::GetDeviceFunctionsAtName(const QString& name, FunctionList*& out) {
  if (!m_pGetDevice) return 0;
  out = m_pGetDevice->GetFunctionsAtName(name, m_strSelectDevice, -1);
  return 1;
}

int CProjProc::GetFunctionNames(const QString& device, std::vector<std::int32_t>& depths, QStringList& names,
                                QStringList& icons) {
  // Binds the database on demand, so this query also works before InitProj has run.
  if (!m_pDeviceManage) m_pDeviceManage = Logic()->GetIDeviceInterface();
  IGetDeviceInfo* get = m_pDeviceManage->CreateIGetDeviceInfo(device);
  return get && get->GetFunctionNames(depths, names, icons, device) ? 1 : 0;
}

// The path runs from the node upwards: {device, parent} has its device at index 0, {module,
// device, parent} at index 1, which is what n - 2 picks. The topmost entry of a longer path is not
// compared with anything. -2 means nothing could be looked up, -1 that the path fits no node.
int CProjProc::GetNodeKind(const QStringList* path) {
  const int n = path ? static_cast<int>(path->size()) : 0;
  if (n < 1) return -2;
  if (n > 3) return -1;
  if (n == 1) return m_pIndustry && path->at(0) == m_pIndustry->GetIndustryName() ? kNodeIndustry : -1;
  QStringList devices;
  if (!m_pDeviceManage || !m_pDeviceManage->GetAllDeviceName(&devices)) return -2;
  const QString device = path->at(n - 2);
  if (!devices.contains(device)) return -1;
  deviceType kind = Integration;
  m_pDeviceManage->GetDeviceType(kind, device);
  if (n == 2) return kind;
  if (kind != Cascade) return -1;
  IGetDeviceInfo* get = m_pDeviceManage->CreateIGetDeviceInfo(Cascade);
  const int modules = get ? get->GetModuleNum(device) : 0;
  // Modules are compared by name, and the names have to be reached through the id behind each list
  // position.
  for (int i = 0; i < modules; ++i) {
    if (get->GetModuleName(get->GetModuleIdByIndex(device, i), device) == path->at(0)) return kNodeModule;
  }
  return -1;
}

// ---- connection -----------------------------------------------------------------------------------------

int CProjProc::ConnectText(int result) {
  if (result == kSrvOffline) return 791;
  if (result == kSrvNoReply) return 792;
  return 0;
}

int CProjProc::OpenConnect(bool warn) {
  // Ask the firmware loader whether it holds the port; a loader that is not
  // running (or does not answer) lets the connection go ahead.
  {
    // The enclosing block ends the pipe object's life before the device link is opened.
    CPipeParserDll pipe;
    int connection = 0;
    if (pipe.ConnectEx(pipe.Handle(), "127.0.0.1", signalway::kLoaderPeer, &connection, 0)) {
      std::uint8_t request[signalway::kMessageBytes] = {1, 0, 0, 0};
      pipe.SendData(pipe.Handle(), connection, request, signalway::kMessageBytes);
      // Clears the request bytes first, so that what is read at index 2 below comes from the reply
      // and not from what was sent.
      std::memset(request + 1, 0, signalway::kMessageBytes - 1);
      const int n = pipe.RecvData(pipe.Handle(), connection, request, signalway::kMessageBytes);
      // The answer lies in the third byte, so at least 3 bytes must have arrived. Shorter replies
      // count as no objection.
      if (n >= 3 && request[2] != 0) {
        MessageBoxLan(CSingleton<CProjWnd>::Instance()->m_hMainWnd, 1253, MB_OK);
        return kConnectRefusedByLoader;
      }
    }
  }
  if (!m_pIndustry) return kConnectNoDatabase;
  // A rebuild of the line's service that was asked for earlier is done here, just before the next
  // connect, and only once. Release has to come before create, with a pause after each.
  if (m_nIndustryResetPending) {
    m_pIndustry->ReleaseIndustryDataSrv();
    Settle();
    m_pIndustry->CreateIndustryDataSrv();
    Settle();
    m_nIndustryResetPending = 0;
  }
  return m_pIndustry->GetIndustryEffect() ? OpenIndustryConnect(warn) : OpenDeviceConnect(warn);
}

int CProjProc::OpenDeviceConnect(bool warn) {
  ISetDeviceInfo* set = m_pDeviceManage ? m_pDeviceManage->CreateISetDeviceInfo(m_strSelectDevice) : nullptr;
  if (!set) return 0;
  const int result = set->OpenConnect(m_strSelectDevice);
  // Taken after the open and whatever its result, so that later state queries look at the service
  // this attempt used.
  if (m_pGetDevice) m_pDataSrv = m_pGetDevice->GetDataSrv(m_strSelectDevice);
  if (result == 0) {
    QString said;
    // The model check needs a working link, hence it comes after a successful open and not before
    // it.
    const int text = OtherModelText(said);
    if (text == 0) return 0;
    // Another model's drive: its parameters and pages are not this device's.
    set->CloseConnect(m_strSelectDevice);
    Settle();
    // This box ignores `warn`: the link was closed although it had opened, and the user has to
    // learn why.
    CMessageBoxService::Instance()->Show(nullptr, said, QString(), MB_OK | MB_TOPMOST, text);
    return kConnectOtherModel;
  }
  const int text = ConnectText(result);
  if (warn) Box(m_strSelectDevice + (text ? LanText(text) : QString()));
  return result;
}

// Steps: find the model the project expects, read the drive's nameplate, translate it through the
// installed dictionary and let the logic compare the two. A return of 0 therefore covers both a
// match and a check that could not be made.
int CProjProc::OtherModelText(QString& said) {
  said.clear();
  if (!m_pDeviceManage || !m_pGetDevice) return 0;
  deviceType kind = Integration;
  if (!m_pDeviceManage->GetDeviceType(kind, m_strSelectDevice) || kind != Integration) return 0;
  // Only a drive spoken to with the bus protocol answers the nameplate frame.
  auto* srv = dynamic_cast<CDataSrvUnibusForSingle*>(m_pGetDevice->GetDataSrv(m_strSelectDevice));
  if (!srv) return 0;
  _DeviceModel model;
  if (!m_pGetDevice->GetDeviceModel(model, m_strSelectDevice, -1)) return 0;
  _AppBuf plate;
  const int read = srv->ReadElecTag(srv->OwnModuleId(), &plate, kNameplateBytes / 2, kNameplateReadMs, false);
  // A short reply counts as none, because GetTagName would otherwise work on bytes the drive did
  // not send.
  if (read != kSrvOk || plate.length < kNameplateBytes) {
    CLog::Instance()->Error("%s: the drive gave no nameplate (%d)\n", m_strSelectDevice.toLocal8Bit().constData(),
                            read);
    said = LanText(799).arg(m_strSelectDevice, model.strModel);
    return 799;
  }
  CTagInterface tags;
  tags.InitElecTag(win::ProgramFolder() + "device/EquipIntroduction/Nameplate.xml");
  tagElecTagName name;
  tags.GetTagName(&name, plate.data);
  // A nameplate the installed dictionary does not know names no model: the
  // drive is taken on trust.
  if (name.strType1.isEmpty() || name.strType2.isEmpty()) return 0;
  name.nStation = CDataSrvUnibusForSingle::kSingleStation;
  if (Logic()->CheckSpecElectTag(model, name, kNameplateOfTheDrive)) return 0;
  // The type 3 name is shown when there is one; otherwise the type 2 text stands in for it.
  const QString found = name.strType3Name.isEmpty() ? name.strType2 : name.strType3Name;
  said = LanText(798).arg(m_strSelectDevice, model.strModel, found);
  return 798;
}

int CProjProc::OpenIndustryConnect(bool warn) {
  int result = m_pIndustry->OpenIndustryConnect();
  // A failed first open is tried once more; the result and the box speak of the second attempt
  // only.
  if (result != 0) result = m_pIndustry->OpenIndustryConnect();
  m_pDataSrv = m_pIndustry->GetIndustryDataSrv();
  if (result == 0) return 0;
  const int text = ConnectText(result);
  if (warn) Box(m_pIndustry->GetIndustryName() + (text ? LanText(text) : QString()));
  return result;
}

int CProjProc::CloseConnect() {
  if (!m_pIndustry) return 0;
  return m_pIndustry->GetIndustryEffect() ? CloseIndustryConnect() : CloseDeviceConnect();
}

bool CProjProc::MayClose() {
  if (!CheckProjState(false)) {
    Box(787);
    return false;
  }
  if (!m_pDeviceManage) return false;
  if (m_pDeviceManage->GetAllDeviceNum() < 1) {
    Box(788);
    return false;
  }
  // Tested here because CheckOscRunning answers 0 without a main window, which would otherwise
  // read as permission to close.
  if (!CSingleton<CProjWnd>::Instance()->m_hMainWnd) return false;
  return !CheckOscRunning();
}

// 0 covers both a close that was not allowed and one that failed; only a real close is followed by
// the pause.
int CProjProc::CloseDeviceConnect() {
  if (!MayClose()) return 0;
  ISetDeviceInfo* set = m_pDeviceManage->CreateISetDeviceInfo(m_strSelectDevice);
  if (!set || set->CloseConnect(m_strSelectDevice) != 0) return 0;
  Settle();
  return 1;
}

int CProjProc::CloseIndustryConnect() {
  if (!MayClose() || m_pIndustry->CloseIndustryConnect() != 0) return 0;
  Settle();
  return 1;
}

int CProjProc::SyncIndustryClock() {
  if (!m_pIndustry) return -100;
  const int result = m_pIndustry->SyncIndustryClock();
  // Unlike the connection calls it reports success as well: 0 gives text 1158, -1 gives 1159, -2
  // gives 1160 and other results 1161.
  Box(result == 0 ? 1158 : result == -1 ? 1159 : result == -2 ? 1160 : 1161);
  return result;
}

// Rebuilds the service behind the link: the link is closed first, then the old service goes, then
// a new one is created. In industry mode `device` plays no part, since the line's one service is
// rebuilt.
int CProjProc::ResetDataSrv(const QString& device) {
  if (!m_pIndustry) return 0;
  if (m_pIndustry->GetIndustryEffect()) {
    CloseIndustryConnect();
    return m_pDelDevice && m_pDelDevice->CloseIndustryDataSrv() ? m_pIndustry->CreateIndustryDataSrv() : 0;
  }
  return ResetDeviceDataSrv(device);
}

int CProjProc::ResetDeviceDataSrv(const QString& device) {
  // Has to come before the comparison below, since it may move the selection to another device
  // when the old one is gone.
  InitProj();
  if (device == m_strSelectDevice) CloseDeviceConnect();
  if (!m_pDelDevice || !m_pDelDevice->CloseDataSrv(device)) return 0;
  ISetDeviceInfo* set = m_pDeviceManage->CreateISetDeviceInfo(device);
  const int created = set ? set->CreateDataSrv(device) : 0;
  // The old pointer belonged to the service just closed, so the selected device has to be bound to
  // the new one.
  if (device == m_strSelectDevice && m_pGetDevice) m_pDataSrv = m_pGetDevice->GetDataSrv(device);
  return created;
}

int CProjProc::ResetIndustryDataSrv() {
  if (!m_pIndustry || !m_pDelDevice || !m_pDelDevice->CloseIndustryDataSrv()) return 0;
  return m_pIndustry->CreateIndustryDataSrv();
}

// ---- changes ---------------------------------------------------------------------------------------------

int CProjProc::WriteSelectFunCode(const QString& number, const QString& value) {
  CFunCodeInterface* set = m_pGetDevice ? m_pGetDevice->GetFunCodeInterface(m_strSelectDevice, -1) : nullptr;
  CFunCode* code = set ? set->GetFunCodePtrByNum(number) : nullptr;
  if (!code) {
    // A command that cannot act on the device says so.
    CMessageBoxService::Instance()->Show(CSingleton<CProjWnd>::Instance()->m_hMainWnd,
                                         LanText(kTextNoSuchCode).arg(number), QString(), MB_OK | MB_TOPMOST,
                                         kTextNoSuchCode);
    return 0;
  }
  if (!m_pDataSrv || !m_pDataSrv->GetConnectState()) {
    Box(132);
    return 0;
  }
  // Remembered before the two sets below, so that a failed write can put it back and the pages do
  // not show a value the drive never took.
  const unsigned before = code->GetCurValue();
  code->SetFunCodeValue(value, 1);
  code->SetFunCodeValue(value, 0);
  if (m_pDataSrv->WriteFunCode(code, 1000, true, true) == 0) return 1;
  code->SetCurValue(before);
  code->DiscardAmendValue();
  CMessageBoxService::Instance()->Show(CSingleton<CProjWnd>::Instance()->m_hMainWnd,
                                       LanText(134) + CSingleton<CLog>::Instance()->GetLastErrorW(), QString(), MB_OK,
                                       134);
  return 0;
}

// `newName` goes both ways: on a refusal it is set back to the old name, so the caller can show it
// again. An unchanged name counts as success.
int CProjProc::DeviceRename(const QString& oldName, QString& newName) {
  if (oldName == newName) return 1;
  if (newName.size() > kMaxNodeNameLen) {
    newName = oldName;
    Box(540);
    return 0;
  }
  if (!Logic()->DeviceRename(oldName, newName)) {
    newName = oldName;
    return 0;
  }
  // Device queries go by name, so the selection has to follow the rename or later calls would ask
  // for a device that no longer exists.
  if (m_strSelectDevice == oldName) m_strSelectDevice = newName;
  return 1;
}

// The kind tested is that of the selected device, so a device of a cascade has to be selected
// first. Unlike DeviceRename, an unchanged name returns 0: nothing was renamed.
int CProjProc::ModuleRename(const QString& device, int moduleId, QString& newName) {
  if (m_DeviceType != Cascade || !m_pDeviceManage) {
    newName.clear();
    return 0;
  }
  IGetDeviceInfo* get = m_pDeviceManage->CreateIGetDeviceInfo(Cascade);
  const QString oldName = get ? get->GetModuleName(moduleId, device) : QString();
  // An emptied name is no name: the module keeps its own (the address alone
  // would be left otherwise).
  if (oldName == newName || newName.trimmed().isEmpty()) {
    newName = oldName;
    return 0;
  }
  if (newName.size() > kMaxNodeNameLen) {
    newName = oldName;
    Box(540);
    return 0;
  }
  if (Logic()->ModuleRename(oldName, newName, device)) return 1;
  newName = oldName;
  return 0;
}

// Leaves this context as it is; the selection is sorted out by the next InitProj.
int CProjProc::DeleteDevice(const QString& device) { return Logic()->DeleteSelectDevice(device); }

// Reads the version code of each node live and records those that do not match. True means there
// is at least one record, not that the check succeeded. With the industry in effect all devices
// are visited, otherwise just the selected one.
bool CProjProc::CheckVersion() {
  if (!m_pIndustry) return false;
  m_Records.clear();
  if (!CheckProjState(false)) {
    Box(787);
    return false;
  }
  QStringList devices;
  if (m_pIndustry->GetIndustryEffect()) {
    m_pDeviceManage->GetAllDeviceName(&devices);
  } else {
    devices << m_strSelectDevice;
  }
  for (const QString& device : devices) {
    deviceType kind = Integration;
    if (!m_pDeviceManage->GetDeviceType(kind, device)) continue;
    IGetDeviceInfo* get = m_pDeviceManage->CreateIGetDeviceInfo(device);
    if (!get) continue;
    std::vector<int> nodes;
    if (kind == Cascade) {
      for (int i = 0; i < get->GetModuleNum(device); ++i) nodes.push_back(i);
    } else {
      // -1 stands for the device itself, as in the other accessor calls; cascades are visited by
      // module position from 0.
      nodes.push_back(-1);
    }
    CDataSrvBase* srv = get->GetDataSrv(device);
    for (int module : nodes) {
      CFunCodeInterface* set = get->GetFunCodeInterface(device, module);
      std::vector<tagDeviceVersion>* versions = set ? set->GetSoftVerFCodePtr() : nullptr;
      if (!versions || versions->empty() || !versions->front().code) continue;
      CFunCode* code = versions->front().code;
      // A device without a service is treated like an offline one. Modules are addressed by the
      // service's own id, which is not the list position.
      const int read = !srv         ? kSrvOffline
                       : module < 0 ? srv->ReadFunCode(code, 1000, true)
                                    : srv->ReadModuleFunCode(get->GetSrvModuleId(device, module), code, 1000, true);
      if (read != 0) {
        Box(793);
        // One unreadable node does not stop the run; it gets a box and no record.
        continue;
      }
      // The small addend lifts the parsed number just above its decimal text: 1.02 goes in as
      // 1.020005.
      const double version = code->GetFunCodeValue(1).toDouble() + 0.000005;
      const int match = Logic()->MatchDeviceVersion(version, device, module);
      if (match == 0) continue;
      _UpdataDeviceRecord_ r;
      // Only match 1 clears bList; it also carries no message.
      r.bList = match != 1;
      r.nMatch = match;
      r.strDevice = device;
      r.nModuleId = module;
      if (module >= 0) r.strModule = get->GetModuleName(module, device);
      r.strMessage = match == -2                  ? LanText(794)
                     : match == -1                ? LanText(795)
                     : (match == 2 || match == 3) ? LanText(797)
                                                  : QString();
      m_Records.push_back(r);
    }
  }
  return !m_Records.empty();
}

// Works in record order and stops at the first failure, with the earlier updates already made.
// Records with -1 or -2 have nothing to install and pass as done.
int CProjProc::UpdataDevices() {
  for (const _UpdataDeviceRecord_& r : m_Records) {
    const QString device = r.strDevice;
    int ok = 1;
    if (r.nMatch == 1) ok = Logic()->UpdataFuncCodeInfo(device, r.nModuleId);
    else if (r.nMatch == 2) ok = Logic()->UpdataFunctionInfo(device, r.nModuleId);
    else if (r.nMatch == 3)
      ok = Logic()->UpdataFuncCodeInfo(device, r.nModuleId) && Logic()->UpdataFunctionInfo(device, r.nModuleId);
    if (!ok) return 0;
  }
  return 1;
}

// ---- CProjWnd -------------------------------------------------------------------------------------------

int CProjWnd::InitWnd() {
  CMainFrame* frame = CMainFrame::Current();
  if (!frame) return 0;
  m_hMainWnd = frame;
  if (!frame->MonitorPane()) return 0;
  m_pMonitor = frame->MonitorPane();
  if (!frame->CaptionBar()) return 0;
  m_pCaptionBar = frame->CaptionBar();
  m_pControlDlg = frame->ControlDialog();
  return m_pControlDlg ? 1 : 0;
}

int CProjWnd::RefreshMonitor() {
  if (m_pMonitor) {
    // The rebuild comes before the refill, so the values go into the new layout.
    m_pMonitor->RebuildMonitor(false);
    m_pMonitor->RefillMonitor(false);
  }
  return 1;
}

int CProjWnd::RefreshButtonTable() {
  if (m_pControlDlg) m_pControlDlg->RebuildButtonTable(true);
  SendMessage(m_hMainWnd, WM_ZELK_LAYOUT_TOOLBARS, 0, 0);
  return 1;
}
