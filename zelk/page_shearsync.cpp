/*
 * Hosts the flying-shear and flying-saw windows, each through its own API object that lives as
 * long as the page. Both pages follow the same steps: they set the least size, create the window
 * in the rectangle from FillRect, and use that rectangle again on each resize. Closing the page
 * destroys the window but keeps the API object.
 */
#include "page_shearsync.h"

#include "shearsync/flypage.h"
#include "shearsync/shearsyncapi.h"

namespace {

// The page's window fills the client area, never smaller than the least
// size its controls need; the page scrolls to it.
QRect FillRect(CZelkFormView& view) {
  QRect r = view.rect();
  const QSize least = shearsync::CFlyPageBase::LeastSize();
  // Width and height are raised separately: were the least size 800 by 600, a view of 1000 by 400
  // would give 1000 by 600.
  r.setWidth(std::max(r.width(), least.width()));
  r.setHeight(std::max(r.height(), least.height()));
  return r;
}

}  // namespace

CPage_17::CPage_17() : shear_(std::make_unique<CFlyingShearAPI>()) {}
CPage_17::~CPage_17() { shear_.reset(); }

void CPage_17::CreatePageCtrls() {
  SetHeaderBand(false);
  SetPageExtent(shearsync::CFlyPageBase::LeastSize().width(), shearsync::CFlyPageBase::LeastSize().height());
  setMinimumSize(shearsync::CFlyPageBase::LeastSize());
  shear_->CreateFlyShearWnd(FillRect(*this), this, DeviceName());
}

void CPage_17::ResizePageCtrls() {
  // Without a window there is nothing to show or size, so an early or late resize is ignored.
  if (!shear_->IsFlyShearCreate()) return;
  shear_->ShowFlyShearWnd(1);
  shear_->UpdateFlyShearWndSize(FillRect(*this));
}

void CPage_17::DestroyPageCtrls() {
  if (shear_->IsFlyShearCreate()) shear_->DestroyFlyShearWnd();
}

CPage_18::CPage_18() : saw_(std::make_unique<CFlyingSawAPI>()) {}
CPage_18::~CPage_18() { saw_.reset(); }

void CPage_18::CreatePageCtrls() {
  SetHeaderBand(false);
  // The page's extent and minimum take the same least size that FillRect applies, so the page and
  // its window agree on it.
  SetPageExtent(shearsync::CFlyPageBase::LeastSize().width(), shearsync::CFlyPageBase::LeastSize().height());
  setMinimumSize(shearsync::CFlyPageBase::LeastSize());
  saw_->CreateFlySawWnd(FillRect(*this), this, DeviceName());
}

void CPage_18::ResizePageCtrls() {
  if (!saw_->IsFlySawCreate()) return;
  saw_->ShowFlySawWnd(1);
  saw_->UpdateFlySawWndSize(FillRect(*this));
}

void CPage_18::DestroyPageCtrls() {
  // The check makes a second call harmless, and saw_ itself is left for the destructor.
  if (saw_->IsFlySawCreate()) saw_->DestroyFlySawWnd();
}
