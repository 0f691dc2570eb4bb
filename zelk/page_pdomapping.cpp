#include "page_pdomapping.h"

#include "mappingdesk/mappingdesk.h"

CPage_29::CPage_29() : desk_(std::make_unique<IMappingDesk>()) {}

// The mapping page goes (its read of all drives stopped and joined) before
// the page's widgets do.
CPage_29::~CPage_29() { desk_.reset(); }

void CPage_29::CreatePageCtrls() {
  if (desk_) desk_->CreateFCodelistWnd(PageRect(), this, DeviceName(), 0);
}

void CPage_29::DestroyPageCtrls() {
  desk_.reset();
  CZelkFormView::DestroyPageCtrls();
}

void CPage_29::ResizePageCtrls() {
  if (!desk_ || !desk_->IsCreate()) return;
  desk_->ShowWnd(1);
  desk_->UpdateWndSize(PageRect());
}
