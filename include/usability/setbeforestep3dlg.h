// CSetBeforeStep3Dlg: the first page of step 3 of the usability wizard. The
// engineer chooses whether to self-adjust and, if so, the load's running
// mode (JOG_63 = selection + 1), the response speed (JOG_60) and whether
// overshoot is not allowed (JOG_61); the receiving window is told with
// WM_SHOW_ADJUST_DLG (wParam 0 without, 1 with self-adaptation) and, when the
// engineer declines, WM_STOP_2F28_TIMER.
#pragma once

#include "usability/tuningwindow.h"
#include "winui/dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CSetBeforeStep3Dlg : public CDialog {
 public:
  enum : int {
    kEnter = 10020,
    kDecline = 10021,
    kLoadMode = 10022,
    kResponse = 10023,
    kNoOvershoot = 10024,
    kWrite = 10026,
    kLoadModeLabel = 10027,
    kResponseLabel = 10028,
  };
  static constexpr int kTemplate = 10030;

  explicit CSetBeforeStep3Dlg(QWidget* receiver = nullptr);
  BOOL OnInitDialog() override;
  void OnCancel() override {}
  void OnOK() override {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void EnableConfigControls(int enable);
  // Writes JOG_63, JOG_60, JOG_61 in this order; 0 at the first failure.
  int WriteConfigParams();

  QPushButton* m_btnEnter = nullptr;
  QPushButton* m_btnDecline = nullptr;
  QComboBox* m_comboLoadMode = nullptr;
  QComboBox* m_comboResponse = nullptr;
  QCheckBox* m_checkNoOvershoot = nullptr;
  QPushButton* m_btnWrite = nullptr;

 private:
  QWidget* receiver_;
  QLabel* labelMode_ = nullptr;
  QLabel* labelResponse_ = nullptr;
};
