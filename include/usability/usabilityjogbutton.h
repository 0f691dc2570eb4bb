// CUsabilityJogButton: the press-and-hold jog button of the jog page. The
// jog command (its key, 1 forward or 2 reverse) is written when the button
// goes down; while it is held, and for the deceleration time after the jog
// ends, a worker (SENDJOGDATA) reads the position and the limit the drive
// records in the jog direction and posts both to the parent page
// (WM_RECEIVE_JOG_DATA, wParam PackJogData(position, limit), lParam the
// direction), then posts WM_STOP_RECV_WRITE (lParam the direction) so the
// page takes the limit.
//
// The jog ends on every exit path: release, focus loss, deactivation of the
// window, a modal dialog taking the mouse (the window is blocked), hiding,
// disabling and destruction of the button, and EndJog from the page (step
// change, close, link loss). Ending writes the key = 0 on the caller's
// thread at once; a failed stop write is retried at once and, failing again,
// the jog is abandoned and the page is told (StopFailed, which switches the
// servo off) and text 562 shown. A failed position read while held ends the
// polling and posts WM_STOP_RECV_WRITE with wParam kJogReadFailed, so the page
// stops the jog and takes no limit; an attempt that meets the page's
// keep-alive write (the key map's m_nHeartBeat) waits for it and is no failed
// read. Stopping never waits for the worker.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "win/types.h"

class CListCtrlUsabilityJog;
class CWorkerThread;

// A position report's wParam: the position in the low and the limit value in
// the high 32 bits.
constexpr WPARAM PackJogData(int position, int limit) {
  return (static_cast<WPARAM>(static_cast<std::uint32_t>(limit)) << 32) | static_cast<std::uint32_t>(position);
}
constexpr int JogDataPosition(WPARAM w) { return static_cast<int>(static_cast<std::uint32_t>(w & 0xFFFFFFFFu)); }
constexpr int JogDataLimit(WPARAM w) { return static_cast<int>(static_cast<std::uint32_t>(w >> 32)); }

// WM_STOP_RECV_WRITE's wParam when the polling ended on a failed read.
constexpr WPARAM kJogReadFailed = 1;

class CUsabilityJogButton : public QPushButton {
 public:
  // Why a jog ends.
  enum class EndReason { Release, FocusLoss, Deactivation, Blocked, Hidden, Disabled, Page, Destroyed };

  struct Timings {
    unsigned pollMs = 50;          // polling while held
    unsigned followMs = 5;         // polling while decelerating
    int attempts = 10;             // read attempts per pass
    unsigned heartbeatWaitMs = 5;  // an attempt's wait while the keep-alive write has the line
    unsigned joinMs = 3000;        // bound of joining the worker
  };

  explicit CUsabilityJogButton(const QString& text = QString(), QWidget* parent = nullptr);
  ~CUsabilityJogButton() override;

  void SetJogKey(const QString& key, int direction);
  void SetParamList(CListCtrlUsabilityJog* list) { m_pParamList = list; }
  void SetTimings(const Timings& t) { timings_ = t; }
  // The clock of the deceleration follow, in seconds (tests hand one in).
  void SetClock(std::function<double()> seconds) { clock_ = std::move(seconds); }
  // Told (on the UI thread) when a jog could not be stopped by its key.
  void SetStopFailed(std::function<void()> f) { stopFailed_ = std::move(f); }

  // Starts a jog as a press does; false when nothing was started.
  bool Press();
  // Ends a running jog (see above); true when it was stopped by its key.
  bool EndJog(EndReason why);
  bool Jogging() const { return jogging_; }
  // Waits for the worker to end (the page does so before it goes).
  void JoinWorker();
  bool WorkerRunning() const;

  QString m_strKey;
  int m_flag = 0;
  CListCtrlUsabilityJog* m_pParamList = nullptr;

  // One jog at a time in the process.
  static std::atomic<int> s_bSendJogData;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SendJogData(const QString& device, const QPointer<QWidget>& page, int decelMs);
  QString LimitKey() const;
  QString Device() const;

  std::atomic<bool> jogging_{false};  // this button's jog command is active
  std::atomic<bool> polling_{false};  // the worker keeps polling while held
  std::atomic<bool> quit_{false};     // the worker ends at once
  // When the drive took the stop (clock_ seconds; < 0: not yet): the
  // deceleration follow runs from it, however long the line held the stop up.
  std::atomic<double> stopAt_{-1.0};
  Timings timings_;
  std::function<double()> clock_;
  std::function<void()> stopFailed_;
  std::unique_ptr<CWorkerThread> worker_;
  QObject* watchedWindow_ = nullptr;
};
