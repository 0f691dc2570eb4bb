// The WN system's commissioning wizard page: hosts CWNFastDebug for the
// device that was selected when the page opened. Closing the page (also with
// the project or the program) closes the wizard, which stops every run it
// started.
#pragma once

#include "formview.h"

class CWNFastDebug;

class CPage_WNTrialRun : public CZelkFormView {
 public:
  // A kind of our own (no page kind of the definitions opens a wizard),
  // below 100: the page is not kept alive, so closing it ends the wizard.
  static constexpr int kPageKind = 71;

  CPage_WNTrialRun();
  ~CPage_WNTrialRun() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;

  CWNFastDebug* Wizard() const { return wizard_; }

 private:
  CWNFastDebug* wizard_ = nullptr;
};
