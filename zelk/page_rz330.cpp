/*
 * Hosts three panel windows, one per page class, behind facade objects. Each page makes its facade
 * in the constructor, its window in CreatePageCtrls and ends the window in DestroyPageCtrls, while
 * the facade lives on until the destructor. The three share one set of timings, which is read each
 * time a window is created.
 */
#include "page_rz330.h"

#include "rz330panel/rz330pages.h"

namespace {

// A static inside a function is built on first use, so the setter works whatever the order of
// static initialisation.
RZ330_TIMINGS& PageTimings() {
  static RZ330_TIMINGS t;
  return t;
}

}  // namespace

void SetRZ330PageTimings(const RZ330_TIMINGS& timings) { PageTimings() = timings; }

// ---- kind 90: basic information ---------------------------------------------------

CPage_11::CPage_11() : api_(std::make_unique<CRZDlgAPI>()) {}
// Defined here because the header only declares the facade type, and unique_ptr needs the full
// type to delete it.
CPage_11::~CPage_11() { api_.reset(); }

void CPage_11::CreatePageCtrls() { api_->CreateParaWnd(PageRect(), this, DeviceName(), PageTimings()); }

void CPage_11::ResizePageCtrls() {
  // Resizing acts only on a window that exists, so a call before creation or after closing does
  // nothing.
  if (!api_ || !api_->IsParaCreate()) return;
  api_->ShowParaWnd(1);
  api_->UpdateParaWndSize(PageRect());
}

void CPage_11::DestroyPageCtrls() {
  if (api_ && api_->IsParaCreate()) api_->DestroyParaWnd();
}

// ---- kind 91: fault records ----------------------------------------------------------

CPage_12::CPage_12() : api_(std::make_unique<CRZDlgAPI>()) {}
CPage_12::~CPage_12() { api_.reset(); }

void CPage_12::CreatePageCtrls() { api_->CreateErrorWnd(PageRect(), this, DeviceName(), PageTimings()); }

void CPage_12::ResizePageCtrls() {
  if (!api_ || !api_->IsErrorCreate()) return;
  api_->ShowErrorWnd(1);
  api_->UpdateErrorWndSize(PageRect());
}

// The check lets this be called when no window was made or it has already been closed.
void CPage_12::DestroyPageCtrls() {
  if (api_ && api_->IsErrorCreate()) api_->DestroyErrorWnd();
}

// ---- kind 54: motor parameters ----------------------------------------------------------

CPage_14::CPage_14() : api_(std::make_unique<CRZMtDlgAPI>()) {}
CPage_14::~CPage_14() { api_.reset(); }

void CPage_14::CreatePageCtrls() { api_->CreateMtWnd(PageRect(), this, DeviceName(), PageTimings()); }

void CPage_14::ResizePageCtrls() {
  if (!api_ || !api_->IsMtCreate()) return;
  api_->ShowMtWnd(1);
  api_->UpdateMtWndSize(PageRect());
}

// Ends only the window; api_ stays, so Facade() remains valid until the page itself is deleted.
void CPage_14::DestroyPageCtrls() {
  if (api_ && api_->IsMtCreate()) api_->DestroyMtWnd();
}
