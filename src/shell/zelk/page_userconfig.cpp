/*
 * Forwards the page operations to one child window, which lives from CreatePageCtrls to
 * DestroyPageCtrls; without it the later calls do nothing.
 */
#include "page_userconfig.h"

#include "userpage.h"

void CPage_4::CreatePageCtrls() {
  window_ = new CUserConfigWnd(this);
  window_->CreatePageCtrls();
  window_->show();
}

void CPage_4::InitPageData() {
  if (window_) window_->InitPageData();
}

void CPage_4::ResizePageCtrls() {
  if (!window_) return;
  window_->setGeometry(PageRect());
  window_->ResizePageCtrls();
}

void CPage_4::DestroyPageCtrls() {
  if (!window_) return;
  window_->DestroyPageCtrls();
  delete window_;
  window_ = nullptr;
}
