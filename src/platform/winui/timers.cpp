/*
 * Keeps one repeating QTimer per nonzero id and passes timeouts through Fire to a single callback.
 * Killing a timer stops it but leaves it in the map for reuse, so KillTimer and IsRunning also
 * check isActive().
 */
#include "winui/timers.h"

#include <QTimer>

namespace win {

CTimerSet::CTimerSet(QObject* owner, std::function<void(UINT_PTR)> onTimer)
    : owner_(owner), onTimer_(std::move(onTimer)) {}

CTimerSet::~CTimerSet() {
  for (auto& [id, timer] : timers_) delete timer;
}

UINT_PTR CTimerSet::SetTimer(UINT_PTR id, UINT elapseMs) {
  if (id == 0) return 0;
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(owner_);
    QObject::connect(timer, &QTimer::timeout, owner_, [this, id] { Fire(id); });
  }
  // Starting a running timer restarts it with the new period; 0 is raised to 1 ms.
  timer->start(static_cast<int>(elapseMs == 0 ? 1 : elapseMs));
  return id;
}

BOOL CTimerSet::KillTimer(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || !it->second->isActive()) return FALSE;
  it->second->stop();
  return TRUE;
}

bool CTimerSet::IsRunning(UINT_PTR id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

void CTimerSet::Fire(UINT_PTR id) {
  if (onTimer_) onTimer_(id);
}

}  // namespace win
