// The speed-jog page (page kind 53): the jog panel of the device that was
// selected when the page opened. The panel ends a running jog whenever the
// page stops being the shown one, and its destroy step (speed 0, servo off)
// runs when the page closes, while the device's data service still exists.
#pragma once

#include <memory>

#include "formview.h"

class CNewJogDlg;

class CPage_10 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 53;

  CPage_10();
  ~CPage_10() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override {}  // the panel keeps the place given at creation
  void DestroyPageCtrls() override;
  void OnPageDeactivate() override;
  CNewJogDlg* Jog() const { return jog_.get(); }

 private:
  std::unique_ptr<CNewJogDlg> jog_;
};
