// StreamFrames: the loop of a simulated drive's thread that sends frames of
// its own accord (an oscilloscope stream) on the line, one every period while
// the stream is on, until the drive is stopped.
//
// The drive keeps the stream's state under its own mutex and signals
// `changed` whenever the state may have changed; the loop runs holding that
// mutex (`lock`) and lets it go only while a frame goes out. A loop that falls
// behind sends at most kStreamCatchUpMs late before it skips ahead.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "win/types.h"

namespace drivesim {

class CDriveSim;

constexpr int kStreamCatchUpMs = 100;

struct tagFrameStream {
  std::function<bool()> stopped;               // the drive ends: the loop returns
  std::function<bool()> on;                    // frames go out (streaming and not paused)
  std::function<int()> periodUs;               // the frame period
  std::function<std::vector<BYTE>()> next;     // the next frame (called under the lock)
};

// Runs until stream.stopped(); `lock` holds the drive's mutex on entry and on return.
void StreamFrames(CDriveSim& line, std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  const tagFrameStream& stream);

// The thread of a drive's stream: StreamFrames under the drive's mutex from
// construction until destruction, which stops the loop and joins the thread.
// `stream.stopped` is the streamer's own (anything given is replaced).
class CFrameStreamThread {
 public:
  CFrameStreamThread(CDriveSim& line, std::mutex& mutex, std::condition_variable& changed, tagFrameStream stream);
  ~CFrameStreamThread();
  CFrameStreamThread(const CFrameStreamThread&) = delete;
  CFrameStreamThread& operator=(const CFrameStreamThread&) = delete;

 private:
  std::mutex& mutex_;
  std::condition_variable& changed_;
  bool stop_ = false;  // under mutex_
  std::thread thread_;
};

// Runs `change` on a drive's state (a struct with `mutex` and `streamCv`)
// under its lock, then wakes the stream thread.
template <class Core, class Change>
void Changing(Core& core, Change change) {
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    change(core);
  }
  core.streamCv.notify_all();
}

}  // namespace drivesim
