// CSiFuTiaoShi: the servo drive's commissioning wizard. Six steps: the
// parameter source, the control mode, that mode's chain of pages, the
// parameter page, the terminals and the final parameters with the summary
// and the wizard's end. Steps 2 and 3 share one page, which hosts the
// control-mode page and the mode pages and walks them with its own previous
// and next buttons.
//
// The wizard only prepares pending values (amend values) of the device's
// parameter set: it writes nothing to the drive, whichever way it is left.
// Only the parameter source "from the drive" reads the drive (an upload
// through the transfer worker); the parameter list downloads what the wizard
// prepared.
#pragma once

#include "trialrun/trialrunbase.h"

class CSiFuTiaoShiStep2And3;

class CSiFuTiaoShi : public CTrialRunBase {
 public:
  static constexpr int kStepButtonHeight = 36;

  CSiFuTiaoShi(const QString& device, QWidget* parent);
  ~CSiFuTiaoShi() override;

  void InitFastDebugInfo() override;
  void CreateFastDebugWnd(unsigned step) override;
  // -1 when the visible page refuses to be left (it told why), else 0.
  LRESULT OnBtnClickEvent(UINT id, LONG unused) override;

  void OnBtnSkipCurStep();
  void OnBtnClickStep2();
  void OnBtnClickStep3();

  // The shared page of steps 2 and 3 (null before its first visit).
  CSiFuTiaoShiStep2And3* SharedPage() const { return m_pStep2And3; }

 private:
  CSiFuTiaoShiStep2And3* m_pStep2And3 = nullptr;
};
