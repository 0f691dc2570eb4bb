/*
 * Runs two oscilloscope pages. CPage_1 reads the device's model record, lets ChooseScope pick one
 * library, and creates that facade inside the page; CPage_19 always hosts the gang scope, for one
 * device or for a whole line. Both describe the target in a SCOPE_DEVICE that is filled before the
 * create call, because the facade receives the address of device_. The thread timings live in
 * statics shared by the pages and are read when a window is made.
 */
#include "page_wave.h"

#include "defstore/devicerecords.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/nodekinds.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "scopearray/scopearraywnd.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "scopegang/scopegangwnd.h"
#include "scopetq170/scopetq170wnd.h"
#include "scopetq210/scopetq210api.h"
#include "winui/msgbox.h"

namespace {
// The one shared object: SetSamplerTimings assigns through this reference, and CreatePageCtrls
// reads it when it makes the servo window.
SamplerTimings& Timings() {
  static SamplerTimings timings;
  return timings;
}
SinkTimings& FamilyTimings() {
  static SinkTimings timings;
  return timings;
}
// The servo product line: two names for one line.
bool IsServoLine(const QString& line) {
  return line == QLatin1String("MotionControl_ProductLine") || line == QLatin1String("Elehydraulic_ProductLine");
}
}  // namespace

void CPage_1::SetSamplerTimings(const SamplerTimings& timings) { Timings() = timings; }
void CPage_1::SetSinkTimings(const SinkTimings& timings) { FamilyTimings() = timings; }

CPage_1::CPage_1() = default;

// The windows go (their threads joined) before the page's widgets do.
CPage_1::~CPage_1() { DropScopes(); }

// Runs from both DestroyPageCtrls and the destructor; resetting an empty pointer does nothing, so
// the second run is harmless. device_ is still alive here, which matters because the facades were
// given its address.
void CPage_1::DropScopes() {
  array_.reset();
  axis_.reset();
  tq170_.reset();
  tq210_.reset();
}

// The caller passes strEquipment as the line and strDetail as the model. Matches are exact and
// case-sensitive, and a line that is not named here gives None.
CPage_1::ScopeKind CPage_1::ChooseScope(const QString& productLine, const QString& model) {
  if (productLine == QLatin1String("Inv_ProductLine")) {
    // The TQ170 family (TQ170, its TQ170L variant) and the TQ210 talk the
    // TQ170 oscilloscope protocol.
    if (model == QLatin1String("TQ170") || model == QLatin1String("TQ170L") || model == QLatin1String("TQ210"))
      return ScopeKind::TQ170;
    // Whole-string equality keeps "TQ210Plus" out of the test above: "TQ210" gives TQ170 while
    // "TQ210Plus" gives TQ210. A prefix match there would take both.
    if (model == QLatin1String("TQ210Plus")) return ScopeKind::TQ210;
    return ScopeKind::Array;
  }
  if (IsServoLine(productLine)) return model == QLatin1String("250") ? ScopeKind::TQ210 : ScopeKind::Axis;
  if (productLine == QLatin1String("VivuZazudu_DEZir")) return ScopeKind::Array;
  return ScopeKind::None;
}

// Without an accessor the result holds just the name, service and code set that were passed in,
// and no modules. Module id -1 asks the accessor for the device itself rather than one of its
// modules.
SCOPE_DEVICE MakeScopeDevice(IGetDeviceInfo* info, const QString& name, CDataSrvBase* srv, CFunCodeInterface* set) {
  SCOPE_DEVICE device;
  device.name = name;
  device.dataSrv = srv;
  device.funCodes = set;
  if (!info) return device;
  // The device's own service first; the page's binding when it has none.
  if (CDataSrvBase* own = info->GetDataSrv(device.name)) device.dataSrv = own;
  // The precedence is the reverse of the service's: a set given by the caller wins, and the
  // device's own is the fallback.
  if (!device.funCodes) device.funCodes = info->GetFunCodeInterface(device.name, -1);
  _DeviceModel model;
  if (info->GetDeviceModel(model, device.name, -1)) {
    device.productLine = model.strEquipment;
    device.series = model.strModel;
    device.model = model.strDetail;
  }
  device.dataFolder = info->GetDataFolderPath(kDataWaveFolder, device.name);
  const int modules = info->GetModuleNum(device.name);
  for (int i = 0; i < modules; ++i) {
    // Two ids are in play: the accessor's calls take this one, while the oscilloscope gets the
    // service's id for the same module in m.id.
    const int id = info->GetModuleIdByIndex(device.name, i);
    SCOPE_MODULE m;
    m.id = info->GetSrvModuleId(device.name, id);
    m.name = info->GetModuleName(id, device.name);
    m.funCodes = info->GetFunCodeInterface(device.name, id);
    _DeviceModel moduleModel;
    // A module without a model record is still added, just without a kind. So modules[i] stays the
    // device's module i, which SelectedScopeModule relies on.
    if (info->GetDeviceModel(moduleModel, device.name, id)) m.kind = moduleModel.strType;
    device.modules.push_back(m);
  }
  return device;
}

void CPage_1::FillScopeDevice() { device_ = MakeScopeDevice(DeviceInfo(), DeviceName(), DataSrv(), FunCodes()); }

void CPage_1::CreatePageCtrls() {
  SetHeaderBand(false);  // the oscilloscope fills the page
  IGetDeviceInfo* info = DeviceInfo();
  if (!info) return;
  _DeviceModel model;
  if (!info->GetDeviceModel(model, DeviceName(), -1)) {
    MessageBoxLan(this, kTextNoModel, MB_OK);
    return;
  }
  // Must come before the switch, since each create call takes &device_ and device_.name.
  FillScopeDevice();
  chosen_ = ChooseScope(model.strEquipment, model.strDetail);
  switch (chosen_) {
    case ScopeKind::TQ210: {
      tq210_ = std::make_unique<CScopeTQ210API>();
      TQ210_TIMINGS t;
      t.sink = FamilyTimings();
      tq210_->CreateOscWnd(PageRect(), this, &device_, device_.name, t);
      break;
    }
    case ScopeKind::TQ170: {
      tq170_ = std::make_unique<CScopeTQ170API>();
      TQ170_TIMINGS t;
      t.sink = FamilyTimings();
      tq170_->CreateOscWnd(PageRect(), this, &device_, device_.name, t);
      break;
    }
    case ScopeKind::Axis:
      axis_ = std::make_unique<CScopeAxisAPI>();
      axis_->CreateOscWnd(PageRect(), this, &device_, device_.name, Timings());
      break;
    case ScopeKind::Array: {
      array_ = std::make_unique<CScopeArrayAPI>();
      ARRAY_TIMINGS t;
      t.sink = FamilyTimings();
      array_->CreateOscWnd(PageRect(), this, &device_, device_.name, t);
      break;
    }
    default: break;
  }
  // Shows the new window and gives it its place; with ScopeKind::None no facade is set and the
  // call does nothing.
  ResizePageCtrls();
}

void CPage_1::ResizePageCtrls() {
  const QRect rect = PageRect();
  if (tq170_ && tq170_->IsCreate()) {
    tq170_->ShowWnd(1);
    tq170_->UpdateWndSize(rect);
  }
  if (tq210_ && tq210_->IsCreate()) {
    tq210_->ShowWnd(1);
    tq210_->UpdateWndSize(rect);
  }
  if (axis_ && axis_->IsCreate()) {
    axis_->ShowWnd(true);
    axis_->UpdateWndSize(rect);
  }
  if (array_ && array_->IsCreate()) {
    array_->ShowWnd(1);
    array_->UpdateWndSize(rect);
  }
}

void CPage_1::OnPageActivate() { ResizePageCtrls(); }

// Deleting the facades stops a running sampling and joins every thread of
// the windows before they go.
void CPage_1::DestroyPageCtrls() { DropScopes(); }

// Asks whichever window exists to stop, then reports whether the servo and array windows have come
// to rest. The running state is read after the stop requests, so false means one of those two is
// still sampling.
bool CPage_1::OnPageHiding() {
  // A hidden scope that went on sampling would hold the drive's link: the
  // monitor, transfers and the disconnect would wait for it.
  if (axis_ && axis_->Window()) axis_->Window()->StopSampling(true);
  if (array_ && array_->Window()) array_->Window()->StopSampling(1);
  if (tq170_ && tq170_->Window()) tq170_->Window()->StopSampling(1);
  if (tq210_ && tq210_->Window()) tq210_->Window()->StopSampling();
  const bool axisRuns = axis_ && axis_->Window() && axis_->Window()->IsRunning();
  const bool arrayRuns = array_ && array_->Window() && array_->Window()->IsRunning();
  return !axisRuns && !arrayRuns;
}

// ---- page kind 120: the triggered oscilloscope of a device of modules ----------------------------

namespace {
GANG_TIMINGS& GangTimings() {
  static GANG_TIMINGS timings;
  return timings;
}
}  // namespace

void CPage_19::SetTimings(const GANG_TIMINGS& timings) { GangTimings() = timings; }

// `owners` grows in step with line.modules, so owners[i] names the device of modules[i]. With
// device A of two modules, drive B of none and device C of one, the line gets three modules and
// the owners A, A, C. The vector is appended to, not cleared, so the caller must pass it empty.
SCOPE_DEVICE MakeLineScopeDevice(CProjProc* proc, std::vector<QString>* owners) {
  SCOPE_DEVICE line;
  IIndustryProc* industry = proc ? proc->m_pIndustry : nullptr;
  if (!industry || !proc->m_bIndustryMode || !proc->m_pDeviceManage) return line;
  line.name = industry->GetIndustryName();
  line.dataSrv = industry->GetIndustryDataSrv();
  line.dataFolder = industry->GetIndustryDataFolder(kDataWaveFolder);
  _IndustryRecord_ record;
  if (industry->GetIndustryRecord(record)) {
    line.productLine = record.strIndustryFolder;
    line.series = record.strAppFolder;
  }
  QStringList names;
  proc->m_pDeviceManage->GetAllDeviceName(&names);
  for (const QString& name : names) {
    IGetDeviceInfo* info = proc->GetDeviceInfo(name);
    if (!info || info->GetModuleNum(name) < 1) continue;
    // The modules with the line's own ids: they are all reached through its service.
    const SCOPE_DEVICE device = MakeScopeDevice(info, name, line.dataSrv, nullptr);
    for (const SCOPE_MODULE& m : device.modules) {
      line.modules.push_back(m);
      if (owners) owners->push_back(name);
    }
    // The first device that has a code set provides the line's; later ones do not replace it.
    if (!line.funCodes) line.funCodes = device.funCodes;
  }
  return line;
}

bool CPage_19::PrepareCreate() {
  CProjProc* proc = CProjProc::Instance();
  IGetDeviceInfo* info = DeviceInfo();
  // Filled again only in the line case, so a non-empty list is what tells SelectedScopeModule that
  // the page shows a line.
  lineOwners_.clear();
  // On a line, a selection without modules (none, or a single drive): the
  // line's own entry, with every module on the line.
  if (proc->m_bIndustryMode && (DeviceName().isEmpty() || !info || info->GetModuleNum(DeviceName()) < 1)) {
    device_ = MakeLineScopeDevice(proc, &lineOwners_);
    return !device_.modules.empty();
  }
  if (!info) return false;
  device_ = MakeScopeDevice(info, DeviceName(), DataSrv(), FunCodes());
  return true;
}

// The resize shows the window and, through AfterResize, passes it the selected module; if no
// window was made it returns early.
void CPage_19::CreateWindowIn(CScopeGangAPI& gang, const QRect& client) {
  gang.CreateOscWnd(client, this, &device_, device_.name, GangTimings());
  ResizePageCtrls();
}

// Walks the device's modules and counts those that are not rectifiers. With the kinds Rectifier,
// Inverter, Inverter and the third selected, the count is 1 on reaching it, so the result is 1,
// not 2. A selected rectifier or an unknown id gives -1.
int CPage_19::SelectedScopeModule() const {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = DeviceInfo();
  if (!db || (!info && lineOwners_.empty())) return -1;
  const int selected = db->GetSelectModuleId();
  // Has to stay ahead of the loop: on a line `info` may be null, and the loop uses it unchecked.
  if (!lineOwners_.empty()) return -1;  // the line: no module of it is the selected one
  // Its place among the modules the oscilloscope offers (rectifiers are not).
  int index = 0;
  for (int i = 0; i < static_cast<int>(device_.modules.size()); ++i) {
    if (info->GetModuleIdByIndex(device_.name, i) == selected) {
      return device_.modules[static_cast<std::size_t>(i)].kind == QLatin1String("Rectifier") ? -1 : index;
    }
    if (device_.modules[static_cast<std::size_t>(i)].kind != QLatin1String("Rectifier")) ++index;
  }
  return -1;
}

// Reached only from a resize that found the window created, so Scope() is not null here.
void CPage_19::AfterResize() { Scope()->SetCurSelModule(SelectedScopeModule()); }
