/*
 * Hosts the parameter list window for the page's device, from creation through resizing to
 * release, and forwards the list's monitor changes to the main frame.
 */
#include "page_funccode.h"

#include "mainframe.h"
#include "paramgrid/funccodelist.h"
#include "zelkcontrols/shellmsgs.h"

CPage_3::CPage_3() = default;
CPage_3::~CPage_3() = default;

void CPage_3::CreatePageCtrls() {
  SetHeaderBand(false);  // the list fills the page
  list_ = std::make_unique<IFuncCodeList>();
  list_->CreateFCodelistWnd(PageRect(), this, DeviceName(), 0);
}

void CPage_3::ResizePageCtrls() {
  if (!list_ || !list_->IsCreate()) return;
  list_->UpdateWndSize(PageRect());
  list_->ShowWnd(1, 0);
}

// Frees the list with the page's controls; a later resize then stops at the null check.
void CPage_3::DestroyPageCtrls() { list_.reset(); }

LRESULT CPage_3::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_MONITOR_CHANGED) {
    // Posted, not sent, so the list's notification returns before the main frame acts on it.
    PostMessage(CMainFrame::Current(), WM_ZELK_MONITOR_REFRESH, 0, 0);
    return 0;
  }
  return CZelkFormView::OnMessage(msg, wParam, lParam);
}
