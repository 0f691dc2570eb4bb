#include "page_usability.h"

#include "usability/adjustmentdlg.h"
#include "usability/topusibilitydlg.h"
#include "zelkcontrols/shellmsgs.h"

namespace {
CPage_7* g_jogPage = nullptr;
bool g_jogPageOpen = false;
}  // namespace

CPage_7* CPage_7::JogPage() { return g_jogPage; }
bool CPage_7::JogPageOpen() { return g_jogPageOpen; }

CPage_7::CPage_7() {
  g_jogPage = this;
  g_jogPageOpen = true;
}

CPage_7::~CPage_7() {
  DestroyPageCtrls();
  if (g_jogPage == this) {
    g_jogPage = nullptr;
    g_jogPageOpen = false;
  }
}

void CPage_7::CreatePageCtrls() {
  SetHeaderBand(false);
  wizard_ = new CTopUsibilityDlg(this);
  wizard_->SetCurDevName(DeviceName());
  wizard_->Create();
}

void CPage_7::ResizePageCtrls() {
  if (!wizard_) return;
  const QRect r = PageRect();
  const QSize shown = ClientSize();  // the window's room, not the page's scrolled size
  wizard_->setGeometry(r.left() + 10, r.top() + 40, shown.width(), shown.height() + kExtraHeight);
  SetPageExtent(shown.width(), shown.height() + kExtraHeight);
  wizard_->show();
}

void CPage_7::DestroyPageCtrls() {
  if (!wizard_) return;
  wizard_->StopAllMotion(CUsabilityJog::ExitPath::Close);
  delete wizard_;
  wizard_ = nullptr;
}

LRESULT CPage_7::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_SERVO_OFF) {
    if (lParam != 1 || !wizard_) return -1;
    wizard_->ServoEnableOff();
    return 0;
  }
  return CZelkFormView::OnMessage(msg, wParam, lParam);
}

CPage_9::CPage_9() = default;

CPage_9::~CPage_9() { DestroyPageCtrls(); }

void CPage_9::CreatePageCtrls() {
  SetHeaderBand(false);
  gain_ = new CAdjustmentDlg(this);
  gain_->SetCurDevName(DeviceName());  // the page's own device
  gain_->Create();
}

void CPage_9::ResizePageCtrls() {
  if (!gain_) return;
  const QRect r = PageRect();
  const QSize shown = ClientSize();  // the window's room, not the page's scrolled size
  gain_->setGeometry(r.left() + 10, r.top() + 40, shown.width(), shown.height() + kExtraHeight);
  SetPageExtent(shown.width(), shown.height() + kExtraHeight);
  gain_->show();
}

void CPage_9::DestroyPageCtrls() {
  delete gain_;
  gain_ = nullptr;
}
