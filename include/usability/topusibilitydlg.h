// CTopUsibilityDlg: the usability wizard (template 10012) that the workbench's
// usability page embeds. Step 1 (jog and limits) and step 2 (positioning
// runs) are the jog page; step 3 is the mode-choice page, which gives way to
// the gain adjustment page. The wizard decides which step may follow which
// (CheckBeforeStep) and ties the side effects of a step change to the pages.
//
// Motion safety: the wizard's state is the jog page's (off, on, jogging,
// running) plus adapting while the gain page's self-adaptation runs.
// StopAllMotion(path) stops a self-adaptation (JOG_58 = 0) and then lets the
// jog page stop its jog or run and, for the paths that leave the page,
// switch the servo off. Hiding and destroying the wizard and
// ServoEnableOff (the host's WM_ZELK_SERVO_OFF) are such paths.
#pragma once

#include <map>

#include "usability/adjustmentdlg.h"
#include "usability/setbeforestep3dlg.h"
#include "usability/tuningwindow.h"
#include "usability/usabilityjog.h"
#include "winui/dialog.h"

class CZelkButton;

class CTopUsibilityDlg : public CDialog, public ITuningWindow {
 public:
  enum : int {
    kStep1 = 10010,
    kStep2 = 10011,
    kStep3 = 10012,
    kFrame = 10013,
    kHelp = 10036,
    kPrev = 10037,
    kNext = 10038
  };
  static constexpr int kTemplate = 10012;
  enum class Motion { Off, On, Jogging, Running, Adapting };

  explicit CTopUsibilityDlg(QWidget* parent = nullptr);
  ~CTopUsibilityDlg() override;

  void SetCurDevName(const QString& name);
  QString TuningDevice() const override { return m_strDevName; }
  BOOL OnInitDialog() override;
  void OnDestroy() override;
  void OnCancel() override {}
  void OnOK() override {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The host's servo off: a self-adaptation and a run stop, the servo goes off.
  void ServoEnableOff();
  void StopAllMotion(CUsabilityJog::ExitPath path);
  Motion MotionState() const;

  // The step change with its rules; false when refused.
  bool RefeashToStep(int step);
  // 0 allowed, otherwise refused (with its message).
  int CheckBeforeStep(int from, int to);
  // The self-adaptation stop of a step change and of WM_STOP_SELFADAPT_STATE.
  void StopSelfAdaptState(bool immediate);
  void OnHelp();
  // The previous and next buttons in the help button's picture look, with
  // the pictures Usibility_prev.bmp and Usibility_next.bmp of the icon
  // folder. The wizard itself keeps them in the page-button style; the
  // buttons stay shown or hidden as the step has them.
  void InitPrevNextBtn();
  // One button in the picture look: the picture of `bitmap` (a file name in
  // the icon folder) for the normal, focused and pressed states, left of the
  // black text on a white face.
  void InitPNBtn(int id, const QString& bitmap);

  int CurStep() const { return m_curStep; }
  int PrevStep() const { return m_prevStep; }
  CUsabilityJog& JogPage() { return m_jog; }
  CSetBeforeStep3Dlg& ModePage() { return m_mode; }
  CAdjustmentDlg& GainPage() { return m_adjust; }
  bool m_bChildCreated = false;

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void ButtonAction(int id);

  CUsabilityJog m_jog;
  CSetBeforeStep3Dlg m_mode;
  CAdjustmentDlg m_adjust;
  int m_curStep = -1;
  int m_prevStep = -1;
  QString m_strDevName;
  QRect m_pageRect;
  std::map<int, bool> pendingUp_;
  bool stopping_ = false;
};
