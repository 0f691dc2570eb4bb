/*
 * Lets other threads pause, resume or stop a worker loop. They set flags under the mutex and wake
 * the condition variable; the worker polls ShouldYield, halts in Park and waits in Sleep.
 * WaitParked reports whether the worker has halted or ended.
 */
#include "linkhub/pausegate.h"

#include <chrono>

CPauseGate::CPauseGate(bool paused) : pauseWanted_(paused), yield_(paused) {}

void CPauseGate::RequestPause() {
  std::lock_guard<std::mutex> lock(mutex_);
  pauseWanted_ = true;
  yield_.store(true);
  changed_.notify_all();
}

bool CPauseGate::WaitParked(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.fetch_add(1);
  // A withdrawn pause also ends the wait, but then the result is true only if parked_ or ended_ is
  // set. A timeout gives false.
  const bool parked = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return parked_ || ended_ || !pauseWanted_;
  }) && (parked_ || ended_);
  waiting_.fetch_sub(1);
  return parked;
}

void CPauseGate::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  pauseWanted_ = false;
  // After a stop the flag stays true, so Resume cannot send a stopping worker back to work.
  yield_.store(stop_);
  changed_.notify_all();
}

void CPauseGate::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  yield_.store(true);
  changed_.notify_all();
}

bool CPauseGate::PauseWanted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pauseWanted_;
}

bool CPauseGate::Park() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (pauseWanted_ && !stop_) {
    parked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !pauseWanted_ || stop_; });
    parked_ = false;
  }
  return !stop_;
}

bool CPauseGate::Sleep(unsigned ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // True means the full time passed; a pause or stop, even one set beforehand, gives false.
  return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pauseWanted_ || stop_; });
}

bool CPauseGate::ShouldYield() const { return yield_.load(); }

void CPauseGate::WorkerEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}
