#include "page_unicam.h"

#include "kinemap/rzunicamapi.h"

CPage_16::CPage_16() : cam_(std::make_unique<CRZUniCamAPI>()) {}

// The cam page goes (its transfer stopped and joined) before the page's widgets do.
CPage_16::~CPage_16() { cam_.reset(); }

void CPage_16::CreatePageCtrls() { cam_->CreateUniCamWnd(PageRect(), this, DeviceName()); }

// The cam page fills the page below its head band.
void CPage_16::ResizePageCtrls() {
  if (!cam_ || !cam_->IsUniCamCreate()) return;
  cam_->ShowUniCamWnd(1);
  cam_->UpdateUniCamWndSize(PageRect());
}

void CPage_16::DestroyPageCtrls() {
  if (cam_ && cam_->IsUniCamCreate()) cam_->DestroyUniCamWnd();
}
