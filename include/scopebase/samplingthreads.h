// CSamplingThreads<Frame, Snapshot>: the threads behind an oscilloscope's
// stream, shared by the servo scope's sampler and the family and bus scopes'
// stream sink. The owner's observer copies each stream record into a frame
// (FreeFrame, then Queue) on the data service's thread; the consumer thread
// hands the frames to the owner's consume function in order; the redraw
// thread repaints the graph every redrawMs; full stores the owner queues
// (QueueSave) are written by the save thread, so sampling never waits for a
// file. A demo thread of the owner's can take the consumer's place.
//
// Start and Stop belong to the window's thread. Stop clears the running flag
// and joins every thread (the save thread after the stores it was handed are
// written); the frames queued before the stop are consumed before the
// consumer ends. No thread here shows a box or touches a widget.
//
// The owner stops the threads in its own destructor, before the members its
// consume function uses go.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "portlayer/jadrdoublelist.h"
#include "portlayer/workerthread.h"
#include "scopebase/oscframe.h"
#include "waveview/waveviewapi.h"

struct SamplingThreadTimings {
  unsigned idleWaitMs = 10;  // the consumer's longest wait when no frame waits (a new frame wakes it)
  unsigned redrawMs = 100;   // between two repaints while sampling
};

template <class Frame, class Snapshot>
class CSamplingThreads {
 public:
  using FrameList = CJadrDoubleList<Frame, kOscFramePoolSize>;
  using ConsumeFn = std::function<void(Frame*)>;
  using SaveFn = std::function<void(const Snapshot&)>;

  CSamplingThreads(CWaveViewAPI* graph, const SamplingThreadTimings& timings) : graph_(graph), timings_(timings) {}
  ~CSamplingThreads() { Stop(); }
  CSamplingThreads(const CSamplingThreads&) = delete;
  CSamplingThreads& operator=(const CSamplingThreads&) = delete;

  void SetSaveFunction(SaveFn save) { save_ = std::move(save); }
  bool HasSaveFunction() const { return static_cast<bool>(save_); }

  // A stream: the frame list is emptied (no frame of an earlier run is
  // consumed), the counters cleared, then the consumer, redraw and save
  // threads start.
  void StartStream(ConsumeFn consume) {
    Reset();
    consume_ = std::move(consume);
    worker_ = std::thread(&CSamplingThreads::ConsumerMain, this);
    redraw_ = std::thread(&CSamplingThreads::RedrawMain, this);
    saver_ = std::thread(&CSamplingThreads::SaveMain, this);
  }
  // The owner's own worker (a demo) and the redraw thread; no save thread.
  void StartWorker(std::function<void()> main) {
    Reset();
    worker_ = std::thread([this, main = std::move(main)] {
      main();
      graph_->UpdateWnd();
      AddCpuOfThisThread();
    });
    redraw_ = std::thread(&CSamplingThreads::RedrawMain, this);
  }
  // Running without threads (a triggered capture decoded on the service's thread).
  void StartIdle() { Reset(); }

  // Clears the running flag and joins every thread. Safe when idle.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(waitMutex_);
      running_ = false;
    }
    wake_.notify_all();
    frameQueued_.notify_all();
    if (worker_.joinable()) worker_.join();
    if (redraw_.joinable()) redraw_.join();
    {
      std::lock_guard<std::mutex> lock(waitMutex_);
      saverStop_ = true;
    }
    wake_.notify_all();
    if (saver_.joinable()) saver_.join();
  }
  bool Running() const { return running_.load(); }

  // Producer side (the data service's thread).
  FrameList& Frames() { return frames_; }
  // A free frame, cleared; null (and the record counted as dropped) when
  // memory is exhausted.
  Frame* FreeFrame() {
    Frame* frame = frames_.GetFree();
    if (!frame) ++dropped_;
    return frame;
  }
  // A frame that could not be filled goes back, its record counted as dropped.
  void Refuse(Frame* frame) {
    frames_.PutFree(frame);
    ++dropped_;
  }
  void CountDropped() { ++dropped_; }
  void Queue(Frame* frame) {
    frames_.PushData(frame);
    ++queued_;
    frameQueued_.notify_one();
  }

  // Consumer side.
  void CountDrawn() { ++drawn_; }
  // Hands a full store to the save thread (dropped when nothing saves).
  void QueueSave(std::unique_ptr<Snapshot> snap) {
    if (!save_ || !snap) return;
    {
      std::lock_guard<std::mutex> lock(waitMutex_);
      pendingSaves_.push_back(std::move(snap));
    }
    wake_.notify_all();
  }
  // Waits ms or until the stop; false once stopping (a demo's pacing).
  bool Pause(unsigned ms) {
    std::unique_lock<std::mutex> lock(waitMutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
  }

  std::uint64_t RecordsQueued() const { return queued_.load(); }
  std::uint64_t FramesDrawn() const { return drawn_.load(); }
  std::uint64_t RecordsDropped() const { return dropped_.load(); }
  std::uint64_t StoresSaved() const { return saved_.load(); }
  // CPU seconds of the threads that ended so far.
  double ThreadCpuSeconds() const { return cpuSeconds_.load(); }

 private:
  void Reset() {
    Stop();
    frames_.Reset();
    queued_ = 0;
    drawn_ = 0;
    dropped_ = 0;
    saved_ = 0;
    cpuSeconds_ = 0.0;
    saverStop_ = false;
    running_ = true;
  }

  void ConsumerMain() {
    while (running_.load()) {
      Frame* frame = frames_.PopData();
      if (!frame) {
        std::unique_lock<std::mutex> lock(waitMutex_);
        frameQueued_.wait_for(lock, std::chrono::milliseconds(timings_.idleWaitMs),
                              [this] { return !running_.load() || frames_.DataCount() > 0; });
        continue;
      }
      consume_(frame);
      frames_.PutFree(frame);
    }
    // The records that came before the stop are drawn too (at most the pool).
    while (Frame* frame = frames_.PopData()) {
      consume_(frame);
      frames_.PutFree(frame);
    }
    graph_->UpdateWnd();
    AddCpuOfThisThread();
  }

  void RedrawMain() {
    while (running_.load()) {
      graph_->UpdateWnd();
      if (!Pause(timings_.redrawMs)) break;
    }
    AddCpuOfThisThread();
  }

  void SaveMain() {
    for (;;) {
      std::unique_ptr<Snapshot> snap;
      {
        std::unique_lock<std::mutex> lock(waitMutex_);
        wake_.wait(lock, [this] { return saverStop_ || !pendingSaves_.empty(); });
        if (pendingSaves_.empty()) break;
        snap = std::move(pendingSaves_.front());
        pendingSaves_.pop_front();
      }
      if (save_) save_(*snap);
      ++saved_;
    }
    AddCpuOfThisThread();
  }

  void AddCpuOfThisThread() {
    const double seconds = ThisThreadCpuSeconds();
    double old = cpuSeconds_.load();
    while (!cpuSeconds_.compare_exchange_weak(old, old + seconds)) {
    }
  }

  CWaveViewAPI* graph_;
  const SamplingThreadTimings timings_;
  ConsumeFn consume_;
  SaveFn save_;
  FrameList frames_;

  std::atomic<bool> running_{false};
  std::thread worker_;  // consumer or the owner's worker
  std::thread redraw_;
  std::thread saver_;
  std::mutex waitMutex_;  // the sleeps of the worker and redraw threads, and the save queue
  std::condition_variable wake_;
  std::condition_variable frameQueued_;  // wakes the consumer
  std::deque<std::unique_ptr<Snapshot>> pendingSaves_;
  bool saverStop_ = false;

  std::atomic<std::uint64_t> queued_{0};
  std::atomic<std::uint64_t> drawn_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> saved_{0};
  std::atomic<double> cpuSeconds_{0.0};
};
