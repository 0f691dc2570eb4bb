#include "page_funccode.h"

#include "paramgrid/funccodelist.h"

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

void CPage_3::DestroyPageCtrls() { list_.reset(); }
