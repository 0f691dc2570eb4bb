/*
 * Hosts one of three oscilloscope windows over the whole page, picked by the product line and
 * model of the page's device. Creation reads the model, gathers what the window needs into
 * device_, then makes the matching facade; sizing and teardown act on whichever facade exists. The
 * window is handed device_ by address, so that member has to be filled first and must outlive the
 * facade. The two sets of timings are shared by all pages and read when a window is made.
 */
#include "page_wave.h"

#include "defstore/devicerecords.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopetq170/scopetq170wnd.h"
#include "scopetq210/scopetq210api.h"
#include "winui/msgbox.h"

namespace {
// A local static is built on first use, so the setter works before any page exists.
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

// Reaches only the axis window, which takes these timings as CreatePageCtrls makes it; the other
// two kinds take the sink timings. Set either before the page opens.
void CPage_1::SetSamplerTimings(const SamplerTimings& timings) { Timings() = timings; }
void CPage_1::SetSinkTimings(const SinkTimings& timings) { FamilyTimings() = timings; }

CPage_1::CPage_1() = default;

// The windows go (their threads joined) before the page's widgets do.
CPage_1::~CPage_1() { DropScopes(); }

// Resetting an empty pointer does nothing, so this can run from DestroyPageCtrls and again from
// the destructor.
void CPage_1::DropScopes() {
  axis_.reset();
  tq170_.reset();
  tq210_.reset();
}

// Names are compared whole and case-sensitively. Within "Inv_ProductLine", "TQ210" gets the TQ170
// window and only "TQ210Plus" the TQ210 one.
CPage_1::ScopeKind CPage_1::ChooseScope(const QString& productLine, const QString& model) {
  if (productLine == QLatin1String("Inv_ProductLine")) {
    if (model == QLatin1String("TQ170L") || model == QLatin1String("TQ210")) return ScopeKind::TQ170;
    if (model == QLatin1String("TQ210Plus")) return ScopeKind::TQ210;
    return ScopeKind::Array;
  }
  if (IsServoLine(productLine)) return model == QLatin1String("250") ? ScopeKind::TQ210 : ScopeKind::Axis;
  if (productLine == QLatin1String("VivuZazudu_DEZir")) return ScopeKind::Array;
  return ScopeKind::None;
}

void CPage_1::FillScopeDevice() {
  // Starting from a blank record keeps a second fill from appending the modules twice.
  device_ = SCOPE_DEVICE();
  device_.name = DeviceName();
  device_.dataSrv = DataSrv();
  device_.funCodes = FunCodes();
  IGetDeviceInfo* info = DeviceInfo();
  if (!info) return;
  // The device's own service first; the page's binding when it has none.
  if (CDataSrvBase* srv = info->GetDataSrv(device_.name)) device_.dataSrv = srv;
  // The -1 stands where the loop below passes a module id: this asks for the device itself.
  if (!device_.funCodes) device_.funCodes = info->GetFunCodeInterface(device_.name, -1);
  _DeviceModel model;
  if (info->GetDeviceModel(model, device_.name, -1)) {
    device_.productLine = model.strEquipment;
    device_.series = model.strModel;
    device_.model = model.strDetail;
  }
  device_.dataFolder = info->GetDataFolderPath(kDataWaveFolder, device_.name);
  const int modules = info->GetModuleNum(device_.name);
  for (int i = 0; i < modules; ++i) {
    const int id = info->GetModuleIdByIndex(device_.name, i);
    SCOPE_MODULE m;
    // The record keeps the service's id, while the name and function codes are looked up by the
    // catalog's id; the two must not be swapped.
    m.id = info->GetSrvModuleId(device_.name, id);
    m.name = info->GetModuleName(id, device_.name);
    m.funCodes = info->GetFunCodeInterface(device_.name, id);
    device_.modules.push_back(m);
  }
}

void CPage_1::CreatePageCtrls() {
  SetHeaderBand(false);  // the oscilloscope fills the page
  IGetDeviceInfo* info = DeviceInfo();
  if (!info) return;
  _DeviceModel model;
  if (!info->GetDeviceModel(model, DeviceName(), -1)) {
    MessageBoxLan(this, kTextNoModel, MB_OK);
    return;
  }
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
    default: break;  // the bus devices' oscilloscope is not built yet
  }
  // Shows the new window and fits it to the page; with no facade made it does nothing.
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
}

void CPage_1::OnPageActivate() { ResizePageCtrls(); }

// Deleting the facades stops a running sampling and joins every thread of
// the windows before they go.
void CPage_1::DestroyPageCtrls() { DropScopes(); }
