// CPauseGate: the cooperative pause of a worker loop (the monitor thread).
//
// The controller asks for a pause and waits until the worker acknowledges it
// at a safe point, where the worker holds no lock: between two requests, in
// its sleep, or at the top of its loop. The worker parks there until it is
// resumed or stopped. Stop ends every wait of the worker.
//
//   worker:      while (gate.Park()) { ... if (gate.ShouldYield()) break; ... gate.Sleep(500); }
//                gate.WorkerEnded();
//   controller:  gate.RequestPause(); gate.WaitParked(3000); ... gate.Resume();
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class CPauseGate {
 public:
  // A gate whose worker starts paused (true) or running.
  explicit CPauseGate(bool paused);

  // ---- controller side ----------------------------------------------------
  // The worker shall park at its next safe point.
  void RequestPause();
  // Waits up to timeoutMs until the worker parks (or has ended): true then.
  bool WaitParked(unsigned timeoutMs);
  // The worker shall go on.
  void Resume();
  // The worker shall end: Park and Sleep return false from now on.
  void Stop();
  bool PauseWanted() const;
  // How many controllers wait in WaitParked now.
  int Waiting() const { return waiting_.load(); }

  // ---- worker side --------------------------------------------------------
  // A safe point: parks while a pause is wanted. False when stopping.
  bool Park();
  // Sleeps up to ms; returns early (false) when a pause is wanted or the
  // worker shall stop, else true.
  bool Sleep(unsigned ms);
  // True when the worker should leave what it does and come to Park (asked
  // between every two steps of the worker: a look at a flag, no lock).
  bool ShouldYield() const;
  // The flag ShouldYield reads: a worker hands it to waits that must end
  // when a pause is asked for.
  const std::atomic<bool>* YieldFlag() const { return &yield_; }
  // The worker has returned for good.
  void WorkerEnded();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool pauseWanted_;
  bool parked_ = false;
  bool stop_ = false;
  bool ended_ = false;
  std::atomic<bool> yield_;  // pauseWanted_ || stop_, stored with them under mutex_
  std::atomic<int> waiting_{0};
};
