// CAdjustmentDlg: the gain adjustment page (template 229): rigidity level and
// self-tuning mode, load estimate, adaptive filter and four notch filters,
// vibration threshold, the motion monitor of successive positioning runs and
// the drive's self-adaptation with its result dialog.
//
// Every value is read and written by key through the key map on the page's
// own device (ITuningWindow). Timer 1 refreshes the displays; while a
// self-adaptation runs (type != 0) timers 4 (judge), 5 and 6 (displays) run,
// and a worker (READSUCCFUNC) reads the gains before the drive changes them.
// The monitor's worker (READFOURPARAMTER) posts each new result row
// (WM_SHOW_FOUR_DATA: wParam PackFourData, lParam counter << 1 | failure).
// Workers never touch a window and are joined before the page goes.
//
// StopSelfAdapt(immediate) is the self-adaptation's stop on every exit path:
// type 0, timers 4, 5, 6 killed, the waiting dialog hidden, JOG_58 = 0 (at
// once for an exit path; after the settle pause for a step change).
#pragma once

#include <QPointer>
#include <atomic>
#include <memory>
#include <vector>

#include "usability/selfadaptsuccessdlg.h"
#include "usability/tuningwindow.h"
#include "winui/dialog.h"
#include "winui/timers.h"

class CAdjustProgressCtrl;
class CComBoxAdjust;
class CDataSrvBase;
class CDelayButton;
class CEditAdjust;
class CFuncRWEdit;
class CWaitingDlg;
class CWorkerThread;
class CZelkButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// A monitor row's four values in one wParam (16 bits each).
constexpr WPARAM PackFourData(int posTime, int vibration, int load, int overshoot) {
  return (static_cast<WPARAM>(posTime & 0xFFFF)) | (static_cast<WPARAM>(vibration & 0xFFFF) << 16) |
         (static_cast<WPARAM>(load & 0xFFFF) << 32) | (static_cast<WPARAM>(overshoot & 0xFFFF) << 48);
}

class CAdjustmentDlg : public CDialog, public ITuningWindow {
 public:
  enum : int {
    kTuneMode = 1306,
    kRigidity = 1590,
    kInertiaMode = 1307,
    kInertia = 1597,
    kGravity = 1599,
    kForwardFriction = 1117,
    kReverseFriction = 1118,
    kFilterMode = 1305,
    kN1Freq = 1122,
    kN1Width = 1121,
    kN1Depth = 1130,
    kN2Freq = 1123,
    kN2Width = 1129,
    kN2Depth = 1131,
    kN3Freq = 1127,
    kN3Width = 1125,
    kN3Depth = 1132,
    kN4Freq = 1128,
    kN4Width = 1126,
    kN4Depth = 1133,
    kThreshold = 1134,
    kThresholdSpin = 10017,
    kInertiaEst = 1598,
    kGravityEst = 1600,
    kForwardEst = 1119,
    kReverseEst = 1120,
    kResonance = 1124,
    kRigidityBar = 1617,
    kRigiditySpin = 1644,
    kGxsdRead = 1683,
    kGxsdWrite = 1688,
    kGxsdDjRead = 1685,   // the rigidity level alone (hidden)
    kGxsdDjWrite = 1689,  // (hidden)
    kRigidityUpLabel = 1693,
    kRigidityUpPicture = 1699,
    kFzgsRead = 1686,
    kFzgsWrite = 1687,
    kDelayRead = 1684,
    kWrite = 1666,
    kViewPara = 10014,
    kViewMonitor = 10015,
    kMonitorStart = 1611,
    kMonitorCount = 1613,
    kMonitorList = 1089,
    kMonitorGroup = 1610,
    kMonitorLabel = 1612,
    kUnitInertia = 1694,
    kUnitGravity = 1695,
    kUnitForward = 1696,
    kUnitReverse = 1697,
    kUnitResonance = 1614,
    kUnitThreshold = 10019,
  };
  static constexpr int kTextNotConnected = 350;
  static constexpr int kTemplate = 229;
  static constexpr UINT_PTR kRefreshTimer = 1;
  static constexpr UINT_PTR kJudgeTimer = 4;
  static constexpr UINT_PTR kAdaptDisplayTimer = 5;
  static constexpr UINT_PTR kRigidityTimer = 6;

  struct Timings {
    unsigned refreshMs = 2000;
    unsigned judgeMs = 2000;
    unsigned adaptDisplayMs = 2000;
    unsigned rigidityMs = 1000;
    unsigned settleMs = 500;   // before JOG_58 is written
    unsigned monitorMs = 100;  // the monitor's polling
    unsigned recordPauseMs = 5;
    unsigned passPauseMs = 1000;  // between the result dialog's two passes
    unsigned joinMs = 3000;
  };

  explicit CAdjustmentDlg(QWidget* parent = nullptr);
  ~CAdjustmentDlg() override;

  // The page's device (empty: the device the host page names).
  void SetCurDevName(const QString& name) { m_strDevName = name; }
  QString TuningDevice() const override;
  void SetTimings(const Timings& t) { timings_ = t; }

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnDestroy() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id);
  win::CTimerSet& Timers() { return timers_; }

  int GetSelfAdaptType() const { return m_nSelfAdaptType; }
  void SetSelfAdaptType(int t) { m_nSelfAdaptType = t; }
  void StartReadAdFuncCode();
  void StopReadAdFuncCode();
  void SetSelfAdapt(int type);
  // The self-adaptation's stop (see above).
  void StopSelfAdapt(bool immediate);
  int Write2F33(int value);
  void SetSelfAdaptCtrlState(int enable);
  void InitStruSuccFunc();
  int WhySelfAdaptFail(int flag);
  void JudgeSelfAdapt();
  void MonitorStar();
  void StopMonitorData();
  bool MonitorRunning() const { return !m_IsMonitorStarBtnState; }
  int FirstReadFunPara();
  int GxsdRead();
  int GxsdDjRead();
  int FzgsRead();
  int OnBntDelayRead();
  void OnBntGxsdWrite();
  void OnBntGxsdDjRead();
  void OnBntGxsdDjWrite();
  // Hides the rigidity group's controls that the page does not offer.
  void HideCtrlNotUsed();
  void OnBntFzgsWrite();
  void OnBntWrite();
  // Shows the parameter view (0) or the monitor view (1); a change of view
  // moves the view buttons by delta (RectChange).
  void BtnClickViewPara(int view);
  void BtnClickViewPara(int view, int delta);
  // With flag 0 the parameter view's button shrinks by delta at its left,
  // top and right edges and the monitor view's grows; otherwise the opposite.
  void RectChange(int flag, int delta);
  int ShownView() const { return shownView_; }
  // The data service the page's run state is judged by (not owned).
  void SetPrtcSvr(CDataSrvBase* srv);
  // 0 when the service is connected; else -1, after text 350 when there is a service.
  int CheckRunState();
  bool WorkersIdle() const;
  CWaitingDlg* WaitingDlg() const { return waiting_; }
  CSelfAdaptSuccessDlg* ResultDlg() const { return result_; }
  std::vector<StruSuccFunc>& Records() { return records_; }

  bool m_IsMonitorStarBtnState = true;
  int m_runNum = 0;
  int m_nSelfAdaptType = 0;
  static std::atomic<bool> s_bReadFourPara;

  // Controls (tests drive them).
  CComBoxAdjust* m_comboTuneMode = nullptr;
  CComBoxAdjust* m_comboInertiaMode = nullptr;
  CComBoxAdjust* m_comboFilterMode = nullptr;
  CEditAdjust* m_editRigidity = nullptr;
  std::vector<CEditAdjust*> m_edits;  // every bound edit
  CFuncRWEdit* m_editThreshold = nullptr;
  CAdjustProgressCtrl* m_bar = nullptr;
  QTreeWidget* m_monitorList = nullptr;
  QPushButton* m_btnMonitor = nullptr;
  QLineEdit* m_editMonitorCount = nullptr;

 private:
  CEditAdjust* Edit(int id) const;
  QWidget* Item(int id) const;
  void BuildControls();
  void ReadSuccFunc();
  void ReadFourParameter();
  void OnShowFourData(WPARAM data, LPARAM info);
  int TimerReadGSZ();
  int TimerReadGZPV();
  int TimerReadNotch(int freq, int width, int depth, const char* kf, const char* kw, const char* kd);
  void NormalTimerFleash();
  bool ReadEdit(int id);
  bool WriteEdit(int id);
  void Box(int text) const;
  void SetDisplay(int id, int value);
  int Read(const char* key, int* v) const;

  QString m_strDevName;
  CDataSrvBase* srv_ = nullptr;
  int shownView_ = -1;  // none before the first BtnClickViewPara
  Timings timings_;
  std::vector<StruSuccFunc> records_;
  CSelfAdaptSuccessDlg* result_ = nullptr;
  CWaitingDlg* waiting_ = nullptr;
  std::unique_ptr<CWorkerThread> monitor_;
  std::unique_ptr<CWorkerThread> succFunc_;
  std::vector<int> paraView_;
  std::vector<int> monitorView_;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
