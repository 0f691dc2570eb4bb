/*
 * Sends a stream's frames at its period from a background thread that starts in the constructor
 * and ends when the destructor sets the stop flag, notifies and joins. The mutex and condition
 * variable are the caller's; while the stream is off, the thread sleeps until notified.
 */
#include "drivesim/framestream.h"

#include <chrono>

#include "drivesim/drivesim.h"

namespace drivesim {

void CFrameStreamThread::Run(CDriveSim& line, const tagFrameStream& stream) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mutex_);
  Clock::time_point next = Clock::now();
  for (;;) {
    if (stop_) return;
    if (!stream.on()) {
      changed_.wait(lock);
      next = Clock::now();
      continue;
    }
    next += std::chrono::microseconds(stream.periodUs());
    const auto now = Clock::now();
    // Due times advance by the period, so sending time adds no drift; a lag beyond
    // kStreamCatchUpMs is forgotten instead of being made up in a burst.
    if (next < now - std::chrono::milliseconds(kStreamCatchUpMs)) next = now;
    if (changed_.wait_until(lock, next, [&] { return stop_ || !stream.on(); })) continue;
    std::vector<BYTE> frame = stream.next();
    // Emit and Notify run unlocked, so a slow line does not hold up other users of the mutex.
    lock.unlock();
    line.Emit(std::move(frame));
    line.Notify();
    lock.lock();
  }
}

CFrameStreamThread::CFrameStreamThread(CDriveSim& line, std::mutex& mutex, std::condition_variable& changed,
                                       tagFrameStream stream)
    : mutex_(mutex), changed_(changed) {
  thread_ = std::thread([this, &line, stream = std::move(stream)] { Run(line, stream); });
}

CFrameStreamThread::~CFrameStreamThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

}  // namespace drivesim
