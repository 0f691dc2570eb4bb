// Timers by id: stands in for SetTimer / KillTimer / WM_TIMER of a window.
//
// A window keeps a CTimerSet and routes its ticks to its OnTimer(id):
//
//   class CMyWnd : public QWidget {
//     win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
//     ...
//     timers_.SetTimer(1, 500);
//
// As on Windows: setting an id that runs already restarts it with the new
// period; ticks keep coming until KillTimer; ticks are delivered on the UI
// thread and never queue up (a late tick is one tick). The timers stop with
// the owner object.
#pragma once

#include <QObject>
#include <functional>
#include <map>

#include "win/types.h"

class QTimer;

namespace win {

class CTimerSet {
 public:
  CTimerSet(QObject* owner, std::function<void(UINT_PTR id)> onTimer);
  ~CTimerSet();
  CTimerSet(const CTimerSet&) = delete;
  CTimerSet& operator=(const CTimerSet&) = delete;

  // Starts (or restarts) timer `id` with a period of `elapseMs` (0 is taken as
  // 1 ms). Returns `id`; 0 for id 0, which is refused.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  // Stops timer `id`; FALSE when it was not running.
  BOOL KillTimer(UINT_PTR id);
  bool IsRunning(UINT_PTR id) const;
  // Delivers one tick of `id` at once (tests; the timer need not run).
  void Fire(UINT_PTR id);

 private:
  QObject* owner_;
  std::function<void(UINT_PTR)> onTimer_;
  std::map<UINT_PTR, QTimer*> timers_;
};

}  // namespace win
