/*
 * Puts a wave graph, its tool strip and a channel panel into one window and lets a facade create,
 * show, resize and destroy it. The facade first binds a device name to its function codes, then
 * builds the window, whose strip and panel both work on the same graph object. Layout does nothing
 * until all children exist. Apart from creating, destroying and reading the rectangle, the
 * facade's calls act only after a successful create.
 */
#include "faultrecorder/blackboxapi.h"

#include <QPainter>

#include "faultrecorder/blackboxinfo.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "scopebase/toolstrip.h"
#include "winui/ctrlid.h"

namespace {
constexpr int kGraphId = 0xFFFD;
// Measured up from the window's bottom: the panel starts at h - 148 and is 146 high, leaving 2
// pixels below it. The graph's frame ends at kToolHeight + h - 180, so it stays clear of the panel
// while kToolHeight is at most 32.
constexpr int kPanelTop = 148;
constexpr int kPanelHeight = 146;
constexpr int kGraphGap = 180;

// Ids run on from 0x2100 and skip the separator, which gets 0: open is 0x2100, save 0x2101, bitmap
// 0x2102. Inserting or moving a tool renumbers those after it.
std::vector<TOOL_ENTRY> Tools() {
  const int kinds[10] = {TOOL_OPEN, TOOL_SAVE, TOOL_SEPARATOR, TOOL_BITMAP, TOOL_ZOOM,
                         TOOL_MOVE, TOOL_TIP,  TOOL_MARK,      TOOL_CURSOR, TOOL_POINT};
  std::vector<TOOL_ENTRY> tools;
  int id = 0x2100;
  for (int kind : kinds) tools.push_back({kind, kind == TOOL_SEPARATOR ? 0 : id++, false});
  return tools;
}

TOOL_STRIP_RULES Rules() {
  TOOL_STRIP_RULES r;
  r.firstX = 6;
  r.extraGapAfter = -1;
  r.tipCursorExclusive = true;
  return r;
}
}  // namespace

CBlackBoxDlg::CBlackBoxDlg(QWidget* parent, const BlackBoxDevice& device, const BLACKBOX_TIMINGS& timings)
    : QWidget(parent), device_(device), timings_(timings) {}

// Both children hold pointers to graph_, and the panel also to device_, so they must go before
// these members do. Qt's own child cleanup would run only after that.
CBlackBoxDlg::~CBlackBoxDlg() {
  delete tools_;
  delete chn_;
}

// Each step needs the one before; a failure returns 0 and leaves the fields set so far.
int CBlackBoxDlg::BindDevice(BlackBoxDevice& device) {
  device.devices = CLogicManage::Instance()->GetIDeviceInterface();
  if (!device.devices) return 0;
  device.info = device.devices->CreateIGetDeviceInfo(device.name);
  if (!device.info) return 0;
  device.funCodes = device.info->GetFunCodeInterface(device.name, 0);
  return device.funCodes ? 1 : 0;
}

bool CBlackBoxDlg::CreateChildren(const QString& definitionPath) {
  frame_ = new QWidget(this);
  SetDlgCtrlID(frame_, IDC_GRAPH_FRAME);
  if (!graph_.CreateWaveWnd(0, frame_, QRect(0, 0, 100, 100))) return false;
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  tools_ = new CScopeToolStrip(this, &graph_, Tools(), Rules());
  tools_->show();
  chn_ = new CBlackBoxChannelDlg(this, &graph_, &device_, timings_);
  chn_->Init(definitionPath);
  chn_->show();
  // Must precede the LayoutChildren call below, which returns at once while this is false. The
  // graph's 100 x 100 rectangle is only a placeholder until then.
  ready_ = true;
  graph_.SetWndHandle(HWND(this));
  LayoutChildren();
  return true;
}

void CBlackBoxDlg::LayoutChildren() {
  if (!ready_) return;
  const int w = width();
  const int h = height();
  tools_->setGeometry(0, 0, w, kToolHeight);
  const int gh = std::max(0, h - kGraphGap);
  frame_->setGeometry(0, kToolHeight, w, gh);
  graph_.UpdateWndSize(QRect(0, 0, w, gh));
  // The panel takes 8/9 of the width: at w = 900, p is 800 and the panel is 796 wide from x = 2.
  // The limit at 0 covers very narrow windows.
  const int p = static_cast<int>(static_cast<float>(w) / 900.0f * 800.0f);
  chn_->setGeometry(2, h - kPanelTop, std::max(0, p - 4), kPanelHeight);
}

void CBlackBoxDlg::resizeEvent(QResizeEvent*) {
  LayoutChildren();
  update();
}

void CBlackBoxDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

// ---- the facade ---------------------------------------------------------------------------------

CBlackBoxAPI::~CBlackBoxAPI() { DestroyBlackBoxWnd(); }

int CBlackBoxAPI::CreateBlackBoxWnd(const QRect& rect, QWidget* parent, const QString& device,
                                    const BLACKBOX_TIMINGS& timings) {
  BlackBoxDevice binding;
  binding.name = device;
  // The result is ignored on purpose of the flow: the window is created even when no device could
  // be bound.
  CBlackBoxDlg::BindDevice(binding);
  return CreateBlackBoxWnd(rect, parent, binding, blackbox::DefinitionPath(), timings);
}

int CBlackBoxAPI::CreateBlackBoxWnd(const QRect& rect, QWidget* parent, const BlackBoxDevice& device,
                                    const QString& definitionPath, const BLACKBOX_TIMINGS& timings) {
  if (!parent) return 0;
  // A repeated create keeps the existing window and ignores the new arguments.
  if (wnd_) return created_;
  wnd_ = new CBlackBoxDlg(parent, device, timings);
  wnd_->setGeometry(rect);
  if (!wnd_->CreateChildren(definitionPath)) return 0;
  wnd_->show();
  created_ = 1;
  return 1;
}

void CBlackBoxAPI::ShowBlackBoxWnd(int show) {
  if (created_) wnd_->setVisible(show != 0);
}

void CBlackBoxAPI::GetClientBlackBoxWndRect(QRect& rect) const { rect = wnd_ ? wnd_->rect() : QRect(); }

void CBlackBoxAPI::UpdateBlackBoxWnd() {
  if (created_) wnd_->update();
}

void CBlackBoxAPI::UpdateBlackBoxWndSize(const QRect& rect) {
  if (created_) wnd_->setGeometry(rect);
}

// Clearing the pointer and the flag makes a second call harmless, such as the destructor's after
// an explicit destroy.
void CBlackBoxAPI::DestroyBlackBoxWnd() {
  delete wnd_;
  wnd_ = nullptr;
  created_ = 0;
}
