// CFrameStreamThread: the thread of a simulated drive that sends frames of
// its own accord (an oscilloscope stream) on the line, one every period while
// the stream is on, until the streamer is destroyed.
//
// The drive keeps the stream's state under its own mutex and signals
// `changed` whenever the state may have changed; the thread runs holding that
// mutex and lets it go only while a frame goes out. A thread that falls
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
constexpr int kMinFramePeriodUs = 100;  // the shortest frame period a drive takes

// What the thread asks of the drive's state, each under the drive's mutex.
struct tagFrameStream {
  std::function<bool()> on;                 // frames go out (streaming and not paused)
  std::function<int()> periodUs;            // the frame period
  std::function<std::vector<BYTE>()> next;  // the next frame
};

// Streams from construction until destruction, which stops the loop and
// joins the thread.
class CFrameStreamThread {
 public:
  CFrameStreamThread(CDriveSim& line, std::mutex& mutex, std::condition_variable& changed, tagFrameStream stream);
  ~CFrameStreamThread();
  CFrameStreamThread(const CFrameStreamThread&) = delete;
  CFrameStreamThread& operator=(const CFrameStreamThread&) = delete;

 private:
  // The loop; holds the drive's mutex but while a frame goes out.
  void Run(CDriveSim& line, const tagFrameStream& stream);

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

// Runs `read` on a drive's state under its lock and returns what it gives.
template <class Core, class Read>
auto Reading(Core& core, Read read) {
  std::lock_guard<std::mutex> lock(core.mutex);
  return read(core);
}

// The entry of `key` in a map of the drive's state, or an empty one.
template <class Map>
typename Map::mapped_type Entry(const Map& map, const typename Map::key_type& key) {
  const auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace drivesim
