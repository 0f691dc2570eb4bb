// CWorkerThread: one worker thread of a link (the USB link's demultiplexing
// thread, the CAN link's receive thread) or of a data service (a sampling,
// parse, receive or heartbeat thread, or the monitor), run at most once at a
// time and joined with a bound.
//
// Nothing is ever killed: a worker ends by looking at the flags its owner
// clears, and every wait inside a worker is bounded, so Join() always returns.
// Join() waits up to the bound, logs when the bound passes, and then waits on
// until the worker has returned, so no worker outlives the data it uses.
#pragma once

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// CPU time the calling thread has used, in seconds (0 when the clock cannot
// be read).
double ThisThreadCpuSeconds();

class CWorkerThread {
 public:
  explicit CWorkerThread(std::string name);
  ~CWorkerThread();  // joins
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Runs `body` on a new thread. A previous run that has returned is joined
  // first. False when a run is still going or no thread could be made.
  bool Start(std::function<void()> body);
  // True from Start until the body returns.
  bool IsRunning() const;
  // True when called on the worker itself.
  bool IsCurrent() const;
  // Waits up to boundMs for the body to return, then joins it. True when it
  // returned within the bound (or there was nothing to join). On the worker's
  // own thread it joins nothing and returns false.
  bool Join(unsigned boundMs);
  // CPU time the worker used, in seconds (the current run, or the last one).
  double CpuSeconds() const;
  const std::string& Name() const { return name_; }

 private:
  void Run(std::function<void()> body);

  const std::string name_;
  std::mutex ownerMutex_;  // Start and Join, from whichever thread calls them
  std::thread thread_;
  std::atomic<std::thread::id> workerId_{};
  mutable std::mutex mutex_;  // the state below
  std::condition_variable done_;
  bool running_ = false;
  bool hasClock_ = false;
  clockid_t cpuClock_{};
  double lastCpuSeconds_ = 0.0;
};
