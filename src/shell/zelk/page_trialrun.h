// The servo commissioning wizard's page: hosts CSiFuTiaoShi for the device
// that was selected when the page opened, and ends it as the wizard asks
// (WM_ZELK_OPEN_DEFAULT_PAGE, WM_ZELK_CLOSE_PAGE, handled by the view). The
// wizard's last step has no finishing button of its own: the page shows one
// while that step is current and hands it to the step's page
// (WM_FASTDEBUG_OPER 3).
#pragma once

#include "formview.h"

class CSiFuTiaoShi;
class CZelkButton;

class CPage_TrialRun : public CZelkFormView {
 public:
  // A kind of our own (no page kind of the definitions opens a wizard),
  // below 100: the page is not kept alive, so the wizard's end closes it.
  static constexpr int kPageKind = 70;
  static constexpr int kFinishButton = 0x3F10;  // outside the skinned controls' notice ranges
  static constexpr int kFinishOperation = 3;

  CPage_TrialRun();
  ~CPage_TrialRun() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;

  CSiFuTiaoShi* Wizard() const { return wizard_; }
  CZelkButton* FinishButton() const { return finish_; }
  // What the finishing button does.
  void Finish();

 private:
  void OnStepChanged(int step);

  CSiFuTiaoShi* wizard_ = nullptr;
  CZelkButton* finish_ = nullptr;
};
