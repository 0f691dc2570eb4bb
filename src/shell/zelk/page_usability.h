// The tuning pages of a servo: kind 50 hosts the usability wizard for the
// device that was selected when it opened; kind 52 hosts the gain adjustment
// page for that device. The kind-50 page is the process's jog page: the
// shell's servo commands reach it through JogPage() (WM_ZELK_SERVO_OFF with
// lParam 1 switches the wizard's servo off; any other lParam returns -1).
// Closing or hiding either page stops what the wizard moves.
#pragma once

#include "formview.h"

class CTopUsibilityDlg;
class CAdjustmentDlg;

class CPage_7 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 50;
  static constexpr int kExtraHeight = 200;

  CPage_7();
  ~CPage_7() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  void OnPageActivate() override { ResizePageCtrls(); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  CTopUsibilityDlg* Wizard() const { return wizard_; }
  // The open kind-50 page (the last one made), null when none.
  static CPage_7* JogPage();
  static bool JogPageOpen();

 private:
  CTopUsibilityDlg* wizard_ = nullptr;
};

class CPage_9 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 52;
  static constexpr int kExtraHeight = 160;

  CPage_9();
  ~CPage_9() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;

  CAdjustmentDlg* GainPage() const { return gain_; }

 private:
  CAdjustmentDlg* gain_ = nullptr;
};
