/*
 * Keeps one jog panel object for the page's whole life, while its window comes and goes with the
 * page's controls.
 */
#include "page_inchpad.h"

#include "inchpad/newjogdlg.h"

CPage_10::CPage_10() : jog_(std::make_unique<CNewJogDlg>()) {}

CPage_10::~CPage_10() { jog_.reset(); }

void CPage_10::CreatePageCtrls() {
  if (!jog_->CreateDlg(DeviceName(), this)) return;
  jog_->setGeometry(0, 50, 1000, 950);
  jog_->show();
}

void CPage_10::DestroyPageCtrls() {
  if (jog_->IsInitialised()) jog_->DestroyWindow();
}

void CPage_10::OnPageDeactivate() { jog_->EndJog(); }
