// CWaitingDlg: the please-wait dialog of the drive's self-adaptation. Its
// label counts dots while its timer runs; its stop button tells the owner's
// parent (WM_STOP_SELFADAPT_STATE, wParam 1). Its Close command is greyed.
//
// Template 10015: 198 x 54 dialog units; button 10040 "停止" at 127, 32;
// the text "一键式自调整正在进行中!" at 20, 13; label 10041 "请耐心等待" at 20, 30.
#pragma once

#include <QPointer>

#include "winui/dialog.h"
#include "winui/timers.h"

class QLabel;
class QPushButton;

class CWaitingDlg : public CDialog {
 public:
  static constexpr int kStopButtonId = 10040;
  static constexpr int kLabelId = 10041;
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr UINT kTickMs = 900;

  // The owner is also the dialog's parent.
  explicit CWaitingDlg(QWidget* owner = nullptr);
  ~CWaitingDlg() override;

  BOOL OnInitDialog() override;
  void SetTickMs(UINT ms) { tickMs_ = ms; }  // tests hand in a short one
  win::CTimerSet& Timers() { return timers_; }
  QLabel* Label() const { return label_; }
  QPushButton* StopButton() const { return stop_; }

  int m_nDots = 0;  // the dot counter, 0 .. 2

 private:
  void OnTimer(UINT_PTR id);
  void OnStop();

  QPointer<QWidget> owner_;
  QLabel* label_ = nullptr;
  QPushButton* stop_ = nullptr;
  UINT tickMs_ = kTickMs;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
