#include "page_blackbox.h"

#include "faultrecorder/blackboxapi.h"

namespace {
BLACKBOX_TIMINGS& Timings() {
  static BLACKBOX_TIMINGS timings;
  return timings;
}
}  // namespace

void CPage_15::SetTimings(const BLACKBOX_TIMINGS& timings) { Timings() = timings; }

CPage_15::CPage_15() : recorder_(std::make_unique<CBlackBoxAPI>()) {}

CPage_15::~CPage_15() { recorder_.reset(); }

void CPage_15::CreatePageCtrls() {
  SetHeaderBand(false);
  recorder_->CreateBlackBoxWnd(PageRect(), this, DeviceName(), Timings());
}

// The window takes the page's client area (the original grew it by its own
// size on every resize).
void CPage_15::ResizePageCtrls() {
  if (!recorder_ || !recorder_->FaultRecorderCreate()) return;
  recorder_->ShowBlackBoxWnd(1);
  recorder_->UpdateBlackBoxWndSize(PageRect());
}

void CPage_15::DestroyPageCtrls() {
  if (recorder_ && recorder_->FaultRecorderCreate()) recorder_->DestroyBlackBoxWnd();
}
