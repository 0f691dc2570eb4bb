// CUsabilityJog: the jog page of the usability wizard (steps 1 and 2). The
// engineer switches the servo on, jogs the axis with the two press-and-hold
// buttons while the position and the limits the drive records show on the
// slider, confirms the limits and runs single or continuous positioning tests
// between them. A keep-alive write (timer 1) and a state-word check (timer 2)
// run while the servo is on; a worker (RECEIVEJOGDATA) tracks a run.
//
// Motion safety. The page is one small state machine:
//
//   Off --servo on--> On --press--> Jogging --jog end--> On
//                      On --run--> Running --pause/stop/back at start--> On
//   any --servo off, fault, overflow, limit passed, link loss--> Off
//
// and every exit path stops what moves before anything else:
//   ExitMotion(path) ends a jog (its key = 0, retried once, else servo off),
//   stops a run (JOG_1 = 0, retried once, else servo off) and, for the paths
//   that leave the page (hide, link loss), switches the servo off. A close
//   writes JOG_9 = 40, JOG_11 = 0, JOG_21 = 1 in that order, once, whether
//   or not the page believes the servo on (failures silent; the rest given
//   up once the link is offline).
// Servo off kills timers 1 and 2 and ends the tracker first, then attempts
// every write (JOG_21 = 1, JOG_11 = 0, JOG_9 = 40) and reports every failure.
// A link loss (the service offline at a keep-alive or state check, the
// eighth failed read of a run, a failed jog read) goes to Off at once with
// one message; nothing is switched on again until the engineer does. Stopping
// runs on the caller's (UI) thread and never waits for a worker, a timer or
// an earlier write. Workers post to the page and are joined before it goes.
#pragma once

#include <QPointer>
#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "usability/tuningwindow.h"
#include "usability/usabilityjogbutton.h"
#include "winui/dialog.h"
#include "winui/timers.h"

class CDataSrvBase;
class CListCtrlUsabilityJog;
class CMySlider;
class CReadOnlyEdit;
class CWorkerThread;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CUsabilityJog : public CDialog, public ITuningWindow {
 public:
  enum class State { Off, On, Jogging, Running };
  enum class ExitPath { Release, FocusLoss, Deactivation, Dialog, StepChange, Hide, Close, LinkLoss, StopFailed };

  // Control ids of template 233.
  enum : int {
    kServoOn = 1551,
    kServoOff = 1552,
    kJogList = 1554,
    kJogForward = 1555,
    kJogReverse = 1556,
    kForwardLimit = 1557,
    kReverseLimit = 1558,
    kCurrent = 1559,
    kLimitsDone = 1563,
    kLimitsAgain = 1564,
    kRunReverse = 1575,
    kRunForward = 1576,
    kSingle = 1577,
    kContinuous = 1578,
    kJogGroup = 1579,
    kPositionGroup = 1580,
    kRunGroup = 1581,
    kPause = 1582,
    kRunList = 1583,
    kForwardLabel = 1584,
    kReverseLabel = 1585,
    kCurrentLabel = 1586,
    kSliderFrame = 1615,
    kAllowForward = 1648,
    kAllowReverse = 1649,
    kAllowReverseLabel = 1650,
    kAllowForwardLabel = 1651,
    kSlider = 48059,
  };
  static constexpr int kTemplate = 233;
  static constexpr int kTravelBound = 10485760;  // 1000 rev in 0.0001 rev
  static constexpr UINT_PTR kKeepAliveTimer = 1;
  static constexpr UINT_PTR kStateTimer = 2;

  // Periods (ms); tests hand in short ones.
  struct Timings {
    unsigned keepAliveMs = 2000;
    unsigned stateCheckMs = 1000;
    unsigned trackMs = 40;
    unsigned heartbeatWaitMs = 20;
    unsigned offlinePauseMs = 200;
    unsigned servoOnPauseMs = 10;
    unsigned pauseSettleMs = 100;
    unsigned pauseReadMs = 50;
    unsigned limitPauseMs = 200;
    unsigned joinMs = 3000;
  };

  explicit CUsabilityJog(QWidget* parent = nullptr);
  ~CUsabilityJog() override;

  void SetCurDevName(const QString& name) { m_strDevName = name; }
  QString TuningDevice() const override { return m_strDevName; }
  CDataSrvBase* GetPrtSrv() const;
  void SetTimings(const Timings& t);
  const Timings& GetTimings() const { return timings_; }

  BOOL OnInitDialog() override;
  void OnDestroy() override;
  void OnCancel() override {}  // Esc is swallowed
  void OnOK() override {}      // Enter does nothing
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  State MotionState() const;
  // Stops what moves for that exit path (see above).
  void ExitMotion(ExitPath path);

  void GoStep(int step);
  void OnBtnEnableOn();
  // The servo off sequence; true when every write succeeded.
  bool OnBtnEnableOff();
  void OnBntSetLimitPos();
  void KeepChangeLimitPos();
  void OnBntResetLimitPos();
  void OnRunForward();
  void OnRunReverse();
  void OnBntStop();
  void StopServo(bool showMessage, const QString& text);
  void OnRunType(int type);
  int Check2F14And2F16State() const;
  int CheckIfStep3() const;
  int GetJogOrigPos() const { return m_nJogOrigPos; }
  int GetJogRunType() const { return m_nJogRunType; }
  int GetServoEnableState() const;
  void StopCheckH2F28();

  // ---- beside the page's own flow (usabilityjogops.cpp) ----
  // The jog rows 0 and 1 to JOG_24 and JOG_25; a failure shows text 10062.
  bool DownloadJogRunParameter();
  // The positioning rows 1, 2, 0, 3, 4, 5, 6 to JOG_31, JOG_32, JOG_26 ..
  // JOG_30; a failure shows text 10063.
  bool DownloadLocationParameter();
  // The positioning rows, then the jog rows: true when both were written.
  bool DownloadALLParameter();
  // 1 when the run word JOG_16 reads 1; else 0, with its message for 0, 2 and 3.
  int CheckH2F50();
  // 1 when the state word JOG_22 has bit 15 clear and bit 14 set; else 0, with its message.
  int Check2F28();
  bool ClearH2F28();   // JOG_22 = 0
  bool Start_H2F08();  // JOG_11 = 1
  bool H2F12_Zero();   // JOG_19 = 0
  bool H2F12_ONE();    // JOG_19 = 1
  // JOG_11 = 0; a failure shows text 10068.
  bool Clear2F08();
  // The data service the page judges its link by (null: the device's own).
  void SetPrtcSvr(CDataSrvBase* srv);
  // Useable position information clears both limit-taken flags.
  void PostionInforUseable(bool useable);
  // Timer ticks (also called by tests).
  void OnTimer(UINT_PTR id);
  win::CTimerSet& Timers() { return timers_; }
  bool Tracking() const { return s_bReceiveJogData.load(); }
  bool WorkersIdle() const;

  // Controls (tests drive them).
  QPushButton* m_btnOn = nullptr;
  QPushButton* m_btnOff = nullptr;
  CUsabilityJogButton* m_jogForward = nullptr;
  CUsabilityJogButton* m_jogReverse = nullptr;
  CListCtrlUsabilityJog* m_jogList = nullptr;
  CListCtrlUsabilityJog* m_runList = nullptr;
  CReadOnlyEdit* m_editForward = nullptr;
  CReadOnlyEdit* m_editReverse = nullptr;
  CReadOnlyEdit* m_editCurrent = nullptr;
  CReadOnlyEdit* m_editAllowForward = nullptr;
  CReadOnlyEdit* m_editAllowReverse = nullptr;
  CMySlider* m_slider = nullptr;
  QPushButton* m_btnLimitsDone = nullptr;
  QPushButton* m_btnLimitsAgain = nullptr;
  QRadioButton* m_radioSingle = nullptr;
  QRadioButton* m_radioContinuous = nullptr;
  QPushButton* m_btnRunForward = nullptr;
  QPushButton* m_btnRunReverse = nullptr;
  QPushButton* m_btnPause = nullptr;

  bool m_bPlusLimitSet = false;
  bool m_bNegativeLimitSet = false;
  int m_nJogOrigPos = 0;
  int m_nJogRunType = 0;

  // Run tracking active; the overflow message shown since the last in-range position.
  static std::atomic<bool> s_bReceiveJogData;
  static std::atomic<bool> s_bOverflowShown;

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void BuildControls();
  void BuildLists();
  void JogRunUseable(bool on);
  void LocationRunUseable(bool on);
  void ResetPositionDisplay();
  void UpdateAllowMaxPos();
  void SetSliderValue(int position);
  void OnReceiveJogData(WPARAM data, LPARAM source);
  void OnStopRecvWrite(WPARAM why, LPARAM direction);
  void OnTrackEvent(WPARAM what);
  void SetPlusLimit();
  void SetNegativeLimit();
  void StartRun(int direction);
  void TrackRun(int origin, int runType);
  bool StopRunCommand();
  // The close's servo off (above).
  void CloseServo();
  void EndTracking();
  void LinkLost(int textNumber);
  bool Online() const;
  void Command(int id);
  int Write(const char* key, int value) const;
  int Read(const char* key, int* value) const;
  void Box(int textNumber, int captionNumber) const;
  void Pause(unsigned ms) const;
  // Writes each (row, key) of the list; at the first failure shows failureText.
  bool WriteRows(const CListCtrlUsabilityJog* list, const std::vector<std::pair<int, const char*>>& rows,
                 int failureText);

  QString m_strDevName;
  CDataSrvBase* srvOverride_ = nullptr;  // SetPrtcSvr
  Timings timings_;
  bool inServoOff_ = false;
  bool servoOn_ = false;
  bool closeWritten_ = false;  // the close's writes went out since the last servo on
  bool leftStart_ = false;     // a single run has left its start position
  std::map<int, bool> pendingUp_;
  std::unique_ptr<CWorkerThread> tracker_;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
