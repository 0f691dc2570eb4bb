// CNewJogDlg: the speed-jog panel. Switches a servo on and off over the link
// and jogs it at the typed speed while the mouse holds one of two arrow
// buttons. Three 16-bit registers, addressed directly:
//
//   0x0D0B  control word: 128 once at start; 65 off, 1 on, 17 jog with the
//           left arrow, 33 with the right arrow, rewritten every keep-alive
//           period (500 ms) while the servo is on
//   0x4604  jog speed in rpm: the typed speed on a press, 0 on a release
//   0x3000  status word: bits 13-12 must be 1 before the servo goes on
//
// Motion safety: a jog ends on every way out of it: the release of the
// button, the button losing the focus, the window deactivating, a modal box
// or dialog opening while a button is held, the panel hidden or destroyed,
// and the link lost. Ending a jog writes 0x4604 := 0 and the control word 1
// at once; when both are refused the servo is switched off (65). "Off"
// writes 65 at once; a lost link stops the keep-alive, tries 65 and leaves
// the servo off until "On" is clicked again. A second "On" while the servo
// is on repeats the status check and writes nothing.
//
// Every request of the panel goes out on its one link worker, in the order
// given, so the window never waits on a silent or refusing drive longer than
// one request time-out: the start's 128, the keep-alive and every stopping
// write are handed over; a press (the speed) and "On" (the status check and
// 65) are handed over and waited for at most one request time-out from the
// click, after which they count as unanswered (the worker sends nothing more
// of them). Tries of a command stop at the first unanswered one. A
// keep-alive is one request (no retries), so a stop waits behind at most one
// request of the panel's own; a stop round that nothing answered gives the
// link up (the drive's watchdog ends the jog), and while a stop is tried no
// keep-alive goes out. A stop is never queued behind a keep-alive: it goes
// ahead of one not begun, and one that waits for the line (or for a reply
// the drive had the time to give) gives way to it; a keep-alive of a jog
// that ended meanwhile carries the standing word. While a stop (or the
// close's writes) goes out, the data service's monitor is paused, so that
// none of its requests, which wait for a silent drive longer than one of the
// panel, comes between the writes of a stop. The destroy step drops
// what is queued (keep-alives, stops not begun): its speed 0 and 65 go
// next, without waiting for replies once the line stopped answering; it
// waits for the worker at most one request time-out, and a request the
// line still holds then is left to the worker, which ends after it with
// nobody to report to. The worker holds the data service
// (CDataSrvBase::Hold): a project closed meanwhile leaves the service's
// object to it, and it sends nothing more on it.
//
//   CNewJogDlg jog;                      // the host owns it
//   jog.CreateDlg("QS7_1", page);        // 128 to the control word
//   ...                                  // the host moves and shows it
//   jog.DestroyWindow();                 // timer stopped, 0 and 65 written
//
// What the drive reports is shown below the arrows: its motor speed (H0B-00)
// and the state field of its status word, read by the data service's
// monitor (the panel's own line worker sends nothing for them); "-" while
// they are not read. The panel follows that state: while the servo is on
// here and the drive reports a state other than ready (a fault, not ready,
// the S-ON terminal), the drive has switched the servo off, and the panel
// goes off as "Off" does (a jog's stop, then 65 every period; the jog
// buttons refuse). A reset of the fault switches nothing on again: the user
// clicks "On".
//
// The window's steps run on the user-interface thread (the start, "On" and a
// press write from there), the stops and keep-alives on the link worker; the
// periods and time-outs are injectable (tests hand in short ones).
#pragma once

#include <QPushButton>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "winui/dialog.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;
class IDeviceManage;

// The jog's periods and time-outs.
struct tagJogTimings {
  unsigned requestMs = 1000;  // one request's time-out
  int keepAliveMs = 500;      // the control word's period while the servo is on
  int writeTries = 10;        // tries of a command write (a keep-alive makes one)
  int startPauseMs = 20;      // after the start's 128
  int pressPauseMs = 30;      // after a press's or release's write
  // Tests: runs on the link worker before each of its requests (a delay
  // that a loaded machine would make); it may outlive the panel.
  std::function<void()> beforeRequest;
};

// The press-and-release arrow button: a mouse press sends WM_COMMAND with
// code 0x201 to the parent, the release 0x202 (synchronously). The keyboard
// never jogs: the button takes no focus by key and ignores Space.
class CJOGButton : public QPushButton {
 public:
  static constexpr WORD kPress = 0x201;
  static constexpr WORD kRelease = 0x202;
  CJOGButton(QWidget* parent, int id);
  bool Held() const { return held_; }
  // Ends a hold without a mouse release (focus lost, button hidden ...):
  // OnForcedRelease runs once; no command reaches the parent.
  void ForceRelease();
  std::function<void()> OnForcedRelease;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Release();
  bool held_ = false;
};

class CNewJogDlg : public CDialog {
 public:
  enum Id {
    kTemplate = 1000,
    kSpeedEdit = 1000,
    kOn = 1001,
    kOff = 1002,
    kLeft = 1003,
    kRight = 1004,
    kSpeedGroup = 1008,
    kSpeedLabel = 1009,
    kStateGroup = 1010,
    kStateLabel = 1011,
    kSpeedShown = 1012,  // the drive's motor speed
    kStateShown = 1013,  // the drive's state
  };
  // Registers and control-word values.
  static constexpr unsigned kControlWord = 0x0D0B;
  static constexpr unsigned kJogSpeed = 0x4604;
  static constexpr unsigned kStatusWord = 0x3000;
  static constexpr unsigned kWordStart = 128;
  static constexpr unsigned kWordOff = 65;
  static constexpr unsigned kWordOn = 1;
  static constexpr unsigned kWordLeft = 17;
  static constexpr unsigned kWordRight = 33;

  explicit CNewJogDlg(QWidget* parent = nullptr);
  ~CNewJogDlg() override;

  // Stores the device name and creates the panel as a child of `parent`;
  // nonzero on success. The host moves and shows it.
  int CreateDlg(const QString& device, QWidget* parent);
  // The same in a given device database (tests; null: the workbench's).
  int CreateDlg(const QString& device, QWidget* parent, IDeviceManage* db);
  void SetTimings(const tagJogTimings& t);
  // Binds the panel to a data service and parameter set directly, before
  // CreateDlg (a host that holds them already, benchmarks).
  void Attach(CDataSrvBase* srv, CFunCodeInterface* set) {
    srv_ = srv;
    set_ = set;
  }

  BOOL OnInitDialog() override;
  void OnOK() override {}  // the panel never closes itself
  void OnCancel() override {}
  void OnDestroy() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // "On" and "Off" clicked (the radios call these).
  void OnRadioServoon();
  void OnRadioServooff();
  // One keep-alive tick (the timer calls it).
  void OnTimer();
  // Ends a running jog as a release does (every way out of a jog comes here).
  void EndJog();

  int Mode() const { return mode_; }
  int JogSpeed() const { return speed_; }
  bool TimerRunning() const { return timer_.isActive(); }
  // A jog's stop is being tried on the link worker.
  bool Stopping() const { return stops_ > 0; }
  // Jobs given to the link worker that have not reported back yet.
  int LinkJobs() const { return busy_; }
  QLineEdit* SpeedEdit() const { return edit_; }
  // The read-out of what the drive reports (its texts as shown).
  QString SpeedShown() const;
  QString StateShown() const;
  // Shows what the monitor read last (a timer calls it).
  void ShowDrive();
  // While the servo is on here and the monitor reads a state other than
  // ready (fault, not ready, the S-ON terminal): the drive switched the servo
  // off, and the panel goes off as "Off" does (the timer calls it).
  void FollowDrive();
  QRadioButton* OnRadio() const { return on_; }
  QRadioButton* OffRadio() const { return off_; }
  CJOGButton* Button(int id) const { return id == kLeft ? left_ : right_; }
  CDataSrvBase* DataSrv() const { return srv_; }
  // True when the speed text is made of the digits 0 to 9 only (empty too).
  static int IsValidChar(const QString& text);

 protected:
  bool event(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // What a jog's stop came to on the link.
  enum class EStop { Stopped, Lost, Failed };
  struct tagLinkState;
  class CLinkWorker;
  using Clock = std::chrono::steady_clock;
  void InitWnd();
  // One write of a 16-bit register; the service's result (kSrvOk ...).
  static int WriteOnce(CDataSrvBase* srv, unsigned address, unsigned value, unsigned timeoutMs, bool waitReply = true);
  // The stop of a jog as the link worker writes it.
  static EStop StopJogOnLink(CDataSrvBase* srv, tagLinkState& link, unsigned requestMs, int tries);
  // Gives a job to the link worker; the job ends with a report (tagLinkState::Report).
  // A stop goes ahead of the keep-alives not begun, a keep-alive gives way to it.
  enum class EJob { Request, KeepAlive, Stop };
  void Submit(std::function<void()> job, EJob kind = EJob::Request);
  void OnStopResult(EStop result);
  bool DetectState(Clock::time_point until);
  // One command write on the link worker, waited for until `until`: up to
  // `tries` tries, none after an unanswered one; true on success.
  bool Write(unsigned address, unsigned value, int tries, Clock::time_point until);
  bool Read(unsigned address, unsigned& value, Clock::time_point until);
  // Runs `io` on the link worker and waits for its result until `until`;
  // kSrvNoReply when the time ran out (the job's cancel flag is then set).
  int CallOnLink(std::function<int(const std::atomic<bool>& cancel, unsigned& value)> io, unsigned& value,
                 Clock::time_point until);
  // One request time-out from now: how long a click may hold the window.
  Clock::time_point ClickDeadline() const;
  void Tell(int textNumber);
  void SetRadios(bool on);
  bool Jogging() const { return mode_ == 2 || mode_ == 3; }
  void OnPress(int id);
  void OnRelease();
  bool CheckSpeed(int& speed);
  void StopTimer();
  void ServoOffNow();
  // The drive's codes on the data service's monitor (scratch copies of the
  // panel's own).
  void WatchDrive();
  // The destroy step: the timer stopped, speed 0 and 65 written (once).
  void Teardown();
  bool Connected();

  QString device_;
  IDeviceManage* db_ = nullptr;
  CDataSrvBase* srv_ = nullptr;
  // A hold on srv_ (CDataSrvBase::Hold), copied into every job of the link
  // worker: a project closed while the worker still ends a request leaves
  // the service's object to the worker, which sends nothing more on it.
  std::shared_ptr<CDataSrvBase> srvHold_;
  CFunCodeInterface* set_ = nullptr;
  int speed_ = 100;
  int mode_ = 0;
  tagJogTimings timings_;
  QTimer timer_;
  QLineEdit* edit_ = nullptr;
  QRadioButton* on_ = nullptr;
  QRadioButton* off_ = nullptr;
  CJOGButton* left_ = nullptr;
  CJOGButton* right_ = nullptr;
  QLabel* speedShown_ = nullptr;
  QLabel* stateShown_ = nullptr;
  // What the read-out shows, as the monitor reads it: the device's own code
  // or its monitor pane's copy, whichever the monitor lists for the register
  // (it reads one code per register), or a record of the panel's own for a
  // register the device's set lacks.
  CFunCode* speedCode_ = nullptr;   // H0B-00
  CFunCode* statusCode_ = nullptr;  // 0x3000
  // The device's codes whose monitor count the panel raised (lowered again at
  // the close; they stay on the monitor's list, as the pane's do).
  std::vector<CFunCode*> countedCodes_;
  // The panel's own records, shared with the link worker, which takes them
  // off the monitor at the close (the monitor's pass may hold them a while;
  // the window does not wait).
  std::vector<std::shared_ptr<CFunCode>> ownCodes_;
  QTimer showTimer_;
  int stops_ = 0;          // jogs' stops on the link worker
  int busy_ = 0;           // link jobs not reported back
  bool torndown_ = false;  // the destroy step ran
  std::shared_ptr<tagLinkState> link_;
  std::shared_ptr<CLinkWorker> worker_;  // last: ended before the rest goes
};
