#include "page_wave.h"

#include "defstore/devicerecords.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "scopeaxis/scopeaxisapi.h"

namespace {
SamplerTimings& Timings() {
  static SamplerTimings timings;
  return timings;
}
}  // namespace

void CPage_1::SetSamplerTimings(const SamplerTimings& timings) { Timings() = timings; }

CPage_1::CPage_1() = default;

// The window goes (its threads joined) before the page's widgets do.
CPage_1::~CPage_1() { scope_.reset(); }

void CPage_1::FillScopeDevice() {
  device_ = SCOPE_DEVICE();
  device_.name = DeviceName();
  device_.dataSrv = DataSrv();
  device_.funCodes = FunCodes();
  IGetDeviceInfo* info = DeviceInfo();
  if (!info) return;
  // The device's own service first; the page's binding when it has none.
  if (CDataSrvBase* srv = info->GetDataSrv(device_.name)) device_.dataSrv = srv;
  if (!device_.funCodes) device_.funCodes = info->GetFunCodeInterface(device_.name, -1);
  _DeviceModel model;
  if (info->GetDeviceModel(model, device_.name, -1)) {
    device_.productLine = model.strEquipment;
    device_.series = model.strModel;
    device_.model = model.strDetail;
  }
  device_.dataFolder = info->GetDataFolderPath(kDataWaveFolder, device_.name);
}

void CPage_1::CreatePageCtrls() {
  SetHeaderBand(false);  // the oscilloscope fills the page
  FillScopeDevice();
  scope_ = std::make_unique<CScopeAxisAPI>();
  if (scope_->CreateOscWnd(PageRect(), this, &device_, device_.name, Timings())) scope_->ShowWnd(true);
}

void CPage_1::ResizePageCtrls() {
  if (!scope_ || !scope_->IsCreate()) return;
  scope_->UpdateWndSize(PageRect());
  scope_->ShowWnd(true);
}

void CPage_1::OnPageActivate() {
  if (scope_) scope_->UpdateWnd();
}

// Deleting the facade stops a running sampling and joins every thread of
// the window before it goes.
void CPage_1::DestroyPageCtrls() { scope_.reset(); }
