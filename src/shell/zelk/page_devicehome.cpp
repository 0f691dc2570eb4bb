#include "page_devicehome.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/pagekinds.h"
#include "pagehost.h"
#include "pagemanager.h"
#include "pages.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

tagDriveHomeTimings& HomeTimings() {
  static tagDriveHomeTimings t;
  return t;
}
tagTopoTimings& TopoTimings() {
  static tagTopoTimings t;
  return t;
}
kelq::tagKelqTimings& KelqTimings() {
  static kelq::tagKelqTimings t;
  return t;
}

// Texts of the page (TextBank).
constexpr int kTextModules = 42602;
constexpr int kTextTopology = 42603;
constexpr int kTextNoSuchPage = 42604;  // %1: the page, %2: the module
// Width of a view button and the gap around it (px).
constexpr int kSwitchButtonWidth = 120;
constexpr int kSwitchButtonHeight = 26;
constexpr int kSwitchGap = 6;
// One wheel step scrolls this far sideways (px).
constexpr int kWheelLine = 40;

}  // namespace

void CPage_13::SetTimings(const tagDriveHomeTimings& home, const tagTopoTimings& topo) {
  HomeTimings() = home;
  TopoTimings() = topo;
}

void CPage_13::SetKelqTimings(const kelq::tagKelqTimings& kelq) { KelqTimings() = kelq; }

int CPage_13::KindOfRequest(const QString& pageName) {
  using namespace drivehome;
  if (pageName == kPageParams || pageName == kPageCodeList) return PageKind::funcCodePage;
  if (pageName == kPageContinuousScope) return PageKind::wavePage;
  if (pageName == kPageTriggerScope) return PageKind::trigWaveN_wavePage;
  if (pageName == kPageDpBus) return PageKind::pdoMapping_busPage;
  return -1;
}

CPage_13::CPage_13() = default;

CPage_13::~CPage_13() { Stop(); }

void CPage_13::Stop() {
  kelq_.reset();
  if (home_) home_->Shutdown();
  if (topo_) topo_->Shutdown();
  home_.reset();
  topo_.reset();
}

bool CPage_13::IsLineEntry() const {
  CProjProc* proc = CProjProc::Instance();
  if (!proc->m_bIndustryMode || !proc->m_pIndustry || Entries().empty()) return false;
  const _FunctionInfo_* first = Entries().front();
  FunctionList* line = proc->m_pIndustry->GetIndustryFunctionsAtName(first->strName);
  return line && std::find(line->begin(), line->end(), first) != line->end();
}

void CPage_13::CreatePageCtrls() {
  // The line's own entry shows the line, whichever device is selected.
  window_ = IsLineEntry() ? EHomeWindow::Line : ChooseHomeWindow(DeviceName());
  switch (window_) {
    case EHomeWindow::Card: CShellPage::CreatePageCtrls(); return;
    case EHomeWindow::Kelq: OpenKelqHome(); return;
    case EHomeWindow::DeviceMain: CreateDeviceMain(); return;
    case EHomeWindow::Line: CreateLineHome(); return;
  }
}

// A Kelq rack shows the Kelq main interface over the whole client area; a
// rack whose modules it cannot show gets the device main interface.
void CPage_13::OpenKelqHome() {
  SetHeaderBand(false);
  kelq_ = std::make_unique<IMainIFace>();
  if (kelq_->CreateMainIFaceWnd(QRect(QPoint(0, 0), ClientSize()), this, DeviceName(), KelqTimings())) {
    RegisterPageHotKeys();
    return;
  }
  kelq_.reset();
  window_ = EHomeWindow::DeviceMain;
  CreateDeviceMain();
}

void CPage_13::CreateDeviceMain() {
  SetHeaderBand(false);
  setAutoFillBackground(false);
  modulesButton_ = new CZelkButton(this, kModulesButtonId, LanText(kTextModules));
  topologyButton_ = new CZelkButton(this, kTopologyButtonId, LanText(kTextTopology));
  modulesButton_->setGeometry(kSwitchGap, kSwitchGap, kSwitchButtonWidth, kSwitchButtonHeight);
  topologyButton_->setGeometry(2 * kSwitchGap + kSwitchButtonWidth, kSwitchGap, kSwitchButtonWidth,
                               kSwitchButtonHeight);
  modulesButton_->show();
  topologyButton_->show();
  home_ = std::make_unique<CDriveHomeDlg>(DeviceName(), this, HomeTimings());
  home_->move(0, kSwitchHeight);
  home_->OnInitDialog();
  topo_ = std::make_unique<CDevTopo>(DeviceName(), this, TopoTimings());
  topo_->move(0, kSwitchHeight);
  topo_->hide();
  topo_->OnInitDialog();
  view_ = 0;
  home_->show();
}

// The line's drives in rows, a row per device; no bus topology (a line's
// devices have none in common).
void CPage_13::CreateLineHome() {
  SetHeaderBand(false);
  setAutoFillBackground(false);
  home_ = std::make_unique<CDriveHomeDlg>(CProjProc::Instance()->m_pIndustry->GetIndustryName(), this, HomeTimings());
  home_->move(0, 0);
  home_->OnInitDialog();
  home_->show();
}

void CPage_13::ShowView(int view) {
  if (!home_ || !topo_) return;
  view_ = view == 1 ? 1 : 0;
  home_->setVisible(view_ == 0);
  topo_->setVisible(view_ == 1);
  if (view_ == 1) topo_->OnTimer(CDevTopo::kPassTimer);  // shown: read at once
}

void CPage_13::RegisterPageHotKeys() { hotKeys_.Register(this); }

void CPage_13::UnregisterPageHotKeys() { hotKeys_.Unregister(); }

// The Kelq main interface is at least 950 px high on a low window and as
// wide as its widest row of tiles; the page scrolls to what the window
// cannot show, and every layout starts at the top left corner.
void CPage_13::ResizeKelqHome() {
  const QSize shown = ClientSize();
  const int left = 0;
  const int top = 0;
  int right = shown.width();
  int bottom = shown.height();
  if (bottom - top < kMinClientHeight) bottom = kTallPageHeight;
  const int widest = kelq_->IsCreate() ? kelq_->GetWndMaxWidth() : 0;
  if (right < left + widest) right = left + widest;
  SetPageExtent(right - left, bottom - top);
  ScrollHome();
  if (!kelq_->IsCreate()) return;
  kelq_->ShowWnd(1);
  kelq_->UpdateWndSize(QRect(left, top, right - left, bottom - top));
}

void CPage_13::ResizePageCtrls() {
  if (kelq_) {
    ResizeKelqHome();
    return;
  }
  if (!home_) return;
  QRect client(QPoint(0, 0), ClientSize());  // the window's room, not the page's scrolled size
  if (client.height() < kMinClientHeight) client.setHeight(kTallPageHeight);
  const QSize content = home_->ContentSize();
  if (!topo_) {
    const int width = std::max(client.width(), content.width());
    const int height = std::max(client.height(), content.height());
    SetPageExtent(width, height);
    home_->setGeometry(0, 0, width, height);
    return;
  }
  const int topoWidth = CDevTopo::DropX(QRect(), std::max(topo_->ModuleCount(), 1)) + CDevTopo::kBoxHalfWidth;
  const int width = std::max({client.width(), content.width(), topoWidth});
  const int height = std::max(client.height() - kSwitchHeight, content.height());
  SetPageExtent(width, height + kSwitchHeight);
  home_->setGeometry(0, kSwitchHeight, width, height);
  topo_->setGeometry(0, kSwitchHeight, width,
                     std::max(client.height() - kSwitchHeight, CDevTopo::kBusTop + CDevTopo::kBoxBottom + 20));
}

void CPage_13::DestroyPageCtrls() {
  UnregisterPageHotKeys();
  // The poll and the pass are joined and the modules it ran stopped before
  // the page's device goes.
  Stop();
  CShellPage::DestroyPageCtrls();
}

void CPage_13::OnLanguageChanged() {
  if (window_ == EHomeWindow::Card) {
    CShellPage::OnLanguageChanged();
    return;
  }
  if (modulesButton_) modulesButton_->setText(LanText(kTextModules));
  if (topologyButton_) topologyButton_->setText(LanText(kTextTopology));
  if (topo_) topo_->update();
}

void CPage_13::paintEvent(QPaintEvent* e) {
  if (window_ == EHomeWindow::Card) {
    CShellPage::paintEvent(e);
    return;
  }
  QPainter p(this);
  p.fillRect(rect(), QColor(0xF3, 0xF5, 0xF8));
}

void CPage_13::wheelEvent(QWheelEvent* e) {
  // The rows reach far to the right: the wheel scrolls sideways.
  const int delta = e->angleDelta().y();
  if (window_ == EHomeWindow::Card || delta == 0) {
    CShellPage::wheelEvent(e);
    return;
  }
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      QScrollBar* bar = area->horizontalScrollBar();
      bar->setValue(bar->value() + (delta < 0 ? kWheelLine : -kWheelLine));
      break;
    }
  }
  e->accept();
}

void CPage_13::OpenModulePage(const DriveHomePageRequest& request) {
  lastRequest_ = request;
  const int kind = KindOfRequest(request.strPageName);
  // The line's page asks for the pages of its drives' own devices.
  const QString device = request.strDevice.isEmpty() ? DeviceName() : request.strDevice;
  IGetDeviceInfo* get = CProjProc::Instance()->GetDeviceInfo(device);
  FunctionList* group = kind >= 0 && get ? get->GetChildFunctionsById(kind, device, request.nModuleId) : nullptr;
  if (group && !group->empty() && CPageProc::Instance()->OpenPageGroup(group)) return;
  const QString module = request.nModuleId >= 0 && get ? get->GetModuleName(request.nModuleId, device) : device;
  MessageBox(this, LanText(kTextNoSuchPage).arg(request.strPageName, module), QString(), MB_OK | MB_ICONINFORMATION);
}

LRESULT CPage_13::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HOTKEY:
      if (window_ == EHomeWindow::Kelq) return 0;  // held while the page is open; no action of their own
      break;
    case WM_DRIVEHOME_OPEN_PAGE:
      if (const auto* r = reinterpret_cast<const DriveHomePageRequest*>(wParam)) OpenModulePage(*r);
      return 0;
    case WM_ZELK_NOTIFY:
      if (wParam == static_cast<WPARAM>(kModulesButtonId) || wParam == static_cast<WPARAM>(kTopologyButtonId)) {
        ShowView(wParam == static_cast<WPARAM>(kTopologyButtonId) ? 1 : 0);
        return 0;
      }
      break;
    default: break;
  }
  return CShellPage::OnMessage(msg, wParam, lParam);
}
