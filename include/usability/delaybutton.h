// CDelayButton: a button that reports its click later. A click disables it
// and starts timer 1; when the timer fires the button is enabled again and
// its parent gets WM_DELAY_READ (sent). A second click while it waits is
// lost, since the button is disabled.
#pragma once

#include <QPushButton>

#include "winui/timers.h"

class CDelayButton : public QPushButton {
 public:
  static constexpr UINT kDelayMs = 600;
  static constexpr UINT_PTR kTimerId = 1;

  explicit CDelayButton(const QString& text = QString(), QWidget* parent = nullptr);
  // The delay (tests hand in a short one).
  void SetDelayMs(UINT ms) { delayMs_ = ms; }
  win::CTimerSet& Timers() { return timers_; }

 private:
  void OnClicked();
  void OnTimer(UINT_PTR id);

  UINT delayMs_ = kDelayMs;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
