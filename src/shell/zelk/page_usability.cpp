#include "page_usability.h"

#include <algorithm>

#include "usability/adjustmentdlg.h"
#include "usability/topusibilitydlg.h"
#include "zelkcontrols/shellmsgs.h"

namespace {
CPage_7* g_jogPage = nullptr;
bool g_jogPageOpen = false;

// Room kept right of and below the lowest and rightmost control.
constexpr int kControlsMargin = 10;

// The room the shown controls of `content` take from its top left corner
// (their places are fixed: they do not follow the content's size).
QSize ControlsExtent(const QWidget* content) {
  QRect all;
  for (const QWidget* w : content->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisibleTo(content)) continue;
    all |= QRect(w->mapTo(content, QPoint(0, 0)), w->size());
  }
  return all.isEmpty() ? QSize() : QSize(all.right() + 1, all.bottom() + 1);
}

// The content's place on a page whose window shows `shown` at `at`: at
// least the window's room plus `extra` below, and always every control
// (the page's extent is the content's bottom right corner, so the page
// scrolls to each of them).
QRect ContentRect(const QWidget* content, QPoint at, QSize shown, int extra) {
  const QSize need = ControlsExtent(content) + QSize(kControlsMargin, kControlsMargin);
  return QRect(at, QSize(std::max(shown.width() - at.x(), need.width()),
                         std::max(shown.height() + extra - at.y(), need.height())));
}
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
  const QRect place = ContentRect(wizard_, QPoint(r.left() + 10, r.top() + 40), shown, kExtraHeight);
  wizard_->setGeometry(place);
  SetPageExtent(place.right() + 1, place.bottom() + 1);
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
  const QRect place = ContentRect(gain_, QPoint(r.left() + 10, r.top() + 40), shown, kExtraHeight);
  gain_->setGeometry(place);
  SetPageExtent(place.right() + 1, place.bottom() + 1);
  gain_->show();
}

void CPage_9::DestroyPageCtrls() {
  delete gain_;
  gain_ = nullptr;
}
