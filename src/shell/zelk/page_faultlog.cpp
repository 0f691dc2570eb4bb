/*
 * Gives the fault-log dialog its device and the shared reader periods before Create, keeps it at
 * the page's rectangle, and deletes it when the page's controls go.
 */
#include "page_faultlog.h"

#include "kelqjournal/explogdlg.h"

namespace {

kelqlog::tagReadTimings& ReadTimings() {
  static kelqlog::tagReadTimings t;
  return t;
}

}  // namespace

void CPage_20::SetTimings(const kelqlog::tagReadTimings& timings) { ReadTimings() = timings; }

CPage_20::CPage_20() = default;
CPage_20::~CPage_20() { delete dlg_.data(); }

CExpLogDlg* CPage_20::Dialog() const { return dlg_; }

void CPage_20::CreatePageCtrls() {
  SetHeaderBand(false);
  AttachSelectedDevice();
  auto* dlg = new CExpLogDlg(this);
  dlg->SetDevPrt(DeviceInfo(), DeviceName());
  dlg->SetTimings(ReadTimings());
  dlg->Create();
  dlg->show();
  dlg_ = dlg;
}

void CPage_20::ResizePageCtrls() {
  if (!dlg_) return;
  dlg_->setGeometry(PageRect());
  dlg_->show();
}

void CPage_20::DestroyPageCtrls() {
  // The QPointer turns null with this delete, so the destructor's own delete then does nothing.
  delete dlg_.data();
  CZelkFormView::DestroyPageCtrls();
}
