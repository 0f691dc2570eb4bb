#include "page_wntrialrun.h"

#include "trialrun/wnfastdebug.h"
#include "winui/messages.h"

CPage_WNTrialRun::CPage_WNTrialRun() = default;

CPage_WNTrialRun::~CPage_WNTrialRun() { DestroyPageCtrls(); }

void CPage_WNTrialRun::CreatePageCtrls() {
  SetHeaderBand(false);  // the wizard fills the page
  wizard_ = new CWNFastDebug(DeviceName(), this);
  wizard_->Create();
  wizard_->setGeometry(PageRect());
  wizard_->show();
}

void CPage_WNTrialRun::ResizePageCtrls() {
  if (wizard_) wizard_->setGeometry(PageRect());
}

void CPage_WNTrialRun::DestroyPageCtrls() {
  if (!wizard_) return;
  SendMessage(HWND(wizard_), WM_CLOSE, 0, 0);  // stops the runs while the link is there
  delete wizard_;
  wizard_ = nullptr;
}
