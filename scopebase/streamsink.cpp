/*
 * Draws streamed oscilloscope records of one or more modules, or generated demo values, into the
 * curves of a wave graph. OnOscData copies each stream record into a pooled frame; the consumer
 * thread maps its channels to slots, pushes the samples and returns the frame. A redraw thread
 * refreshes the graph at a fixed interval, and in a stream run a saver thread hands snapshots of a
 * full graph to save_. SetSlots has to be called while stopped, since the consumer reads the slots
 * without a lock.
 */
#include "scopebase/streamsink.h"

#include <algorithm>

#include "portlayer/workerthread.h"
#include "scopebase/famsample.h"
#include "scopebase/scopesupport.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"

CStreamSink::CStreamSink(CWaveViewAPI* graph, HWND target, const SinkTimings& timings)
    : graph_(graph), target_(target), timings_(timings) {}

CStreamSink::~CStreamSink() { Stop(); }

void CStreamSink::SetSlots(std::vector<SINK_SLOT> channels, int slotsPerModule) {
  slots_ = std::move(channels);
  // A negative count becomes 0, which maps every module onto the same first slots.
  slotsPerModule_ = std::max(0, slotsPerModule);
}

void CStreamSink::Start() { StartThreads(false); }

void CStreamSink::StartDemo(DemoFn demo) {
  demo_ = std::move(demo);
  StartThreads(true);
}

void CStreamSink::StartThreads(bool demo) {
  // The old threads must be gone before the counters and flags are reset and the thread members
  // assigned again.
  Stop();
  frames_.Reset();
  queued_ = 0;
  drawn_ = 0;
  dropped_ = 0;
  saved_ = 0;
  demoSamples_ = 0;
  cpuSeconds_ = 0.0;
  timeoutPosted_ = false;
  saverStop_ = false;
  running_ = true;
  worker_ = demo ? std::thread(&CStreamSink::DemoMain, this) : std::thread(&CStreamSink::ConsumerMain, this);
  redraw_ = std::thread(&CStreamSink::RedrawMain, this);
  // A demo run queues no snapshots, so it needs no saver.
  if (!demo) saver_ = std::thread(&CStreamSink::SaveMain, this);
}

// Ends the run in two stages: worker and redraw first, then the saver, because the worker can
// queue snapshots until it is joined. Calling it again is harmless, as only joinable threads are
// joined. It must not run on one of these threads, since a thread can't join itself.
void CStreamSink::Stop() {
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

void CStreamSink::OnOscData(void* record) {
  const auto* data = static_cast<const OSC_DATA*>(record);
  if (!data || !running_.load()) return;
  if (data->bAbort) {
    // The exchange lets only the first abort of a run post the message; StartThreads arms it
    // again.
    if (!timeoutPosted_.exchange(true)) PostMessage(target_, WM_OSC_STOP, 0, OSC_STOP_TIMEOUT);
    return;
  }
  if (data->nKind != OSC_KIND_STREAM) return;
  SINK_FRAME* frame = frames_.GetFree();
  if (!frame) {
    ++dropped_;
    return;
  }
  int count = 0;
  // A record that doesn't fit is dropped whole: its frame returns to the pool and never reaches
  // the consumer.
  if (!FillFrameChannels(data->channels, frame->channel, count)) {
    frames_.PutFree(frame);
    ++dropped_;
    return;
  }
  frame->module = data->nModuleID;
  frame->count = count;
  frames_.PushData(frame);
  ++queued_;
  frameQueued_.notify_one();
}

void CStreamSink::PushSample(int slot, std::int32_t raw) {
  // Slots outside the table are skipped, which also covers a module number beyond the configured
  // ones.
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return;
  const SINK_SLOT& s = slots_[static_cast<std::size_t>(slot)];
  if (s.curve) s.curve->PushData(famsample::Value(raw, s.isSigned, s.decimals), 1);
}

void CStreamSink::ConsumeFrame(SINK_FRAME* frame) {
  const std::size_t n = frame->count > 0 ? frame->channel[0].samples.size() : 0;
  // Each module has its own range of slots: with 4 per module, channel slot 1 of module 2 lands in
  // slot 2 * 4 + 1 = 9.
  const int base = frame->module * slotsPerModule_;
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < frame->count; ++c) PushSample(base + frame->channel[c].slot, frame->channel[c].samples[i]);
    graph_->AddDataLen();
    if (graph_->GetCurDataLen() >= WAVE_MAX_SAMPLES) QueueSnapshot();
  }
  ++drawn_;
}

// Runs on the consumer thread and copies the data, so the saver never reads the live curves. A
// slot without curve data keeps an empty column.
void CStreamSink::QueueSnapshot() {
  if (!save_) return;
  auto snap = std::make_unique<SINK_SNAPSHOT>();
  snap->rows = graph_->GetCurDataLen();
  const auto rows = static_cast<std::size_t>(snap->rows);
  if (const float* time = graph_->GetTimeData()) snap->time.assign(time, time + rows);
  snap->columns.resize(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const float* data = slots_[i].curve ? slots_[i].curve->GetData() : nullptr;
    if (data) snap->columns[i].assign(data, data + rows);
  }
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    pendingSaves_.push_back(std::move(snap));
  }
  wake_.notify_all();
}

// Returns true when the full time has passed and the run goes on, false as soon as it is stopped.
// Wakeups meant for the saver don't end the wait, since the predicate looks only at running_.
bool CStreamSink::Sleep(std::condition_variable& cv, unsigned ms) {
  std::unique_lock<std::mutex> lock(waitMutex_);
  return !cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
}

void CStreamSink::ConsumerMain() {
  // Checks running_ before each frame, so a stop ends the loop even with frames still queued.
  while (running_.load()) {
    SINK_FRAME* frame = frames_.PopData();
    if (!frame) {
      std::unique_lock<std::mutex> lock(waitMutex_);
      frameQueued_.wait_for(lock, std::chrono::milliseconds(timings_.idleWaitMs),
                            [this] { return !running_.load() || frames_.DataCount() > 0; });
      continue;
    }
    ConsumeFrame(frame);
    frames_.PutFree(frame);
  }
  graph_->UpdateWnd();
  AddCpuOfThisThread();
}

void CStreamSink::DemoMain() {
  // The curve count is read once, so curves added during the demo get no values.
  const int curves = graph_->GetCurveCount();
  while (running_.load()) {
    for (int i = 0; i < curves; ++i) {
      const float value = demo_ ? demo_(i) : 0.0f;
      if (CCurveBase* curve = graph_->GetCurve(static_cast<unsigned>(i))) curve->PushData(value, 1);
    }
    graph_->AddDataLen();
    ++demoSamples_;
    // Waits on wake_, which Stop notifies, so a long demo interval doesn't delay the join.
    if (!Sleep(wake_, timings_.demoMs)) break;
  }
  graph_->UpdateWnd();
  AddCpuOfThisThread();
}

void CStreamSink::RedrawMain() {
  while (running_.load()) {
    graph_->UpdateWnd();
    if (!Sleep(wake_, timings_.redrawMs)) break;
  }
  AddCpuOfThisThread();
}

void CStreamSink::SaveMain() {
  for (;;) {
    std::unique_ptr<SINK_SNAPSHOT> snap;
    {
      std::unique_lock<std::mutex> lock(waitMutex_);
      // Wakes for a new snapshot or for the end of the run; after the end it goes on until the
      // queue is empty.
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

void CStreamSink::AddCpuOfThisThread() {
  const double seconds = ThisThreadCpuSeconds();
  double old = cpuSeconds_.load();
  // On failure old receives the current total, so time added meanwhile by another thread is kept.
  while (!cpuSeconds_.compare_exchange_weak(old, old + seconds)) {
  }
}
