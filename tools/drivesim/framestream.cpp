#include "drivesim/framestream.h"

#include <chrono>

#include "drivesim/drivesim.h"

namespace drivesim {

void StreamFrames(CDriveSim& line, std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  const tagFrameStream& stream) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now();
  for (;;) {
    if (stream.stopped()) return;
    if (!stream.on()) {
      changed.wait(lock);
      next = Clock::now();
      continue;
    }
    next += std::chrono::microseconds(stream.periodUs());
    const auto now = Clock::now();
    if (next < now - std::chrono::milliseconds(kStreamCatchUpMs)) next = now;
    if (changed.wait_until(lock, next, [&] { return stream.stopped() || !stream.on(); })) continue;
    std::vector<BYTE> frame = stream.next();
    lock.unlock();
    line.Emit(std::move(frame));
    line.Notify();
    lock.lock();
  }
}

CFrameStreamThread::CFrameStreamThread(CDriveSim& line, std::mutex& mutex, std::condition_variable& changed,
                                       tagFrameStream stream)
    : mutex_(mutex), changed_(changed) {
  stream.stopped = [this] { return stop_; };
  thread_ = std::thread([this, &line, stream = std::move(stream)] {
    std::unique_lock<std::mutex> lock(mutex_);
    StreamFrames(line, lock, changed_, stream);
  });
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
