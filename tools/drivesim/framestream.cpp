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

}  // namespace drivesim
