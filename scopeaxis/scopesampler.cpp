/*
 * Takes oscilloscope records, decodes their samples into the curves of a wave graph and reports
 * progress, end and abort to a target window by posted messages. A block record is drawn directly
 * in OnOscData; a stream record is copied into a pooled frame, which the consumer thread draws and
 * gives back. A continuous run also has a redraw thread and a saver thread, which hands snapshots
 * of a full graph to the save_ callback. The threads share waitMutex_, two condition variables and
 * the running_ and saverStop_ flags.
 */
#include "scopeaxis/scopesampler.h"

#include "portlayer/workerthread.h"
#include "scopeaxis/scopedecode.h"
#include "scopeaxis/scopesupport.h"
#include "waveview/waveviewapi.h"

namespace {
// A capture's upload counts in 64ths.
constexpr int kProgressFull = 64;
}  // namespace

CScopeSampler::CScopeSampler(CWaveViewAPI* graph, HWND target, const SamplerTimings& timings)
    : graph_(graph), target_(target), timings_(timings) {}

CScopeSampler::~CScopeSampler() { Stop(); }

void CScopeSampler::SetChannels(const SCOPE_CHANNEL channels[4]) {
  for (int i = 0; i < 4; ++i) channels_[i] = channels[i];
}

void CScopeSampler::Start(int layoutCode, bool continuous) {
  // Joins the threads of an earlier run first, so nothing else counts or draws during the resets
  // below, and no joinable std::thread is assigned over, which would end the program.
  Stop();
  frames_.Reset();
  layoutCode_ = layoutCode;
  queued_ = 0;
  drawn_ = 0;
  dropped_ = 0;
  saved_ = 0;
  cpuSeconds_ = 0.0;
  saverStop_ = false;
  // Set before the threads are created, because their loops would otherwise see a stopped run and
  // end at once.
  running_ = true;
  if (continuous) {
    consumer_ = std::thread(&CScopeSampler::ConsumerMain, this);
    redraw_ = std::thread(&CScopeSampler::RedrawMain, this);
    saver_ = std::thread(&CScopeSampler::SaveMain, this);
  }
}

void CScopeSampler::Stop() {
  {
    // The flag changes under the mutex so that a thread between its predicate check and its wait
    // can't miss the notify that follows.
    std::lock_guard<std::mutex> lock(waitMutex_);
    running_ = false;
  }
  wake_.notify_all();
  frameQueued_.notify_all();
  // The consumer is joined before saverStop_ is set, since it may still queue snapshots while it
  // draws the last frames; the saver then writes what is pending and ends.
  if (consumer_.joinable()) consumer_.join();
  if (redraw_.joinable()) redraw_.join();
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    saverStop_ = true;
  }
  wake_.notify_all();
  if (saver_.joinable()) saver_.join();
}

void CScopeSampler::OnOscData(void* record) {
  const auto* data = static_cast<const OSC_DATA*>(record);
  if (!data || !running_.load()) return;
  if (data->bAbort) {
    PostMessage(target_, WM_OSC_STOP, 0, 0);
    return;
  }
  if (data->nKind == OSC_KIND_BLOCK) {
    if (!data->IsComplete()) {
      PostMessage(target_, WM_OSC_PROGRESS, 0, data->nProgress);
      return;
    }
    // Every channel of equal length, at most four.
    if (data->channels.empty() || data->channels.size() > static_cast<std::size_t>(kOscFrameChannels)) {
      ++dropped_;
      return;
    }
    const std::size_t n = data->channels.begin()->second.size();
    // Checks the whole record before the first push, so a rejected block leaves the curves
    // untouched. Channel numbers run from 1 to kOscFrameChannels, slots from 0.
    for (const auto& [number, samples] : data->channels) {
      if (samples.size() != n || number < 1 || number > kOscFrameChannels) {
        ++dropped_;
        return;
      }
    }
    // Goes row by row: sample j of every channel is pushed before sample j + 1 of any.
    for (std::size_t j = 0; j < n; ++j) {
      for (const auto& [number, samples] : data->channels) PushSample(number - 1, samples[j]);
    }
    graph_->SetCurDataLen(static_cast<int>(n));
    PostMessage(target_, WM_OSC_FINISHED, 0, kProgressFull);
    return;
  }
  if (data->nKind != OSC_KIND_STREAM) return;
  if (data->channels.empty() || data->channels.size() > static_cast<std::size_t>(kOscFrameChannels)) {
    ++dropped_;
    return;
  }
  // The pool is limited: when the consumer falls behind and no frame is free, the record is
  // counted as dropped instead of blocking the caller.
  OSC_FRAME* frame = frames_.GetFree();
  if (!frame) {
    ++dropped_;
    return;
  }
  const std::size_t n = data->channels.begin()->second.size();
  int count = 0;
  for (const auto& [number, samples] : data->channels) {
    if (samples.size() != n || number < 1 || number > kOscFrameChannels) {
      // The frame is not in the data list yet, so it must go back to the pool here or it would be
      // lost to later records.
      frames_.PutFree(frame);
      ++dropped_;
      return;
    }
    OSC_FRAME_CHANNEL& c = frame->channel[count++];
    c.slot = number - 1;
    c.samples.assign(samples.begin(), samples.end());
  }
  frame->count = count;
  frames_.PushData(frame);
  ++queued_;
  frameQueued_.notify_one();
}

void CScopeSampler::PushSample(int slot, std::int32_t raw) {
  if (slot < 0 || slot >= kOscFrameChannels) return;
  const SCOPE_CHANNEL& ch = channels_[slot];
  // The first two slots are always variables, whatever their kind says; QueueSnapshot follows the
  // same rule.
  const int kind = slot < 2 ? scope::CHN_VARIABLE : ch.kind;
  const int bits = scope::BitCount(kind);
  if (bits > 0) {
    // Each bit has its own curve: with three bits, raw 5 pushes 1, 0 and 1 to bits 0, 1 and 2.
    for (int b = 0; b < bits; ++b) {
      if (ch.bits[b]) ch.bits[b]->PushData((raw >> b) & 1 ? 1.0f : 0.0f, 1);
    }
    return;
  }
  if (kind != scope::CHN_VARIABLE || !ch.curve) return;
  ch.curve->PushData(
      scope::RawToValue(layoutCode_.load(std::memory_order_relaxed), slot, raw, ch.isSigned, ch.decimals), 1);
}

void CScopeSampler::ConsumeFrame(OSC_FRAME* frame) {
  // OnOscData lets only channels of equal length into a frame, so the first one gives the row
  // count for all.
  const std::size_t n = frame->count > 0 ? frame->channel[0].samples.size() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < frame->count; ++c) PushSample(frame->channel[c].slot, frame->channel[c].samples[i]);
    graph_->AddDataLen();
    if (graph_->GetCurDataLen() >= WAVE_MAX_SAMPLES) QueueSnapshot();
  }
  ++drawn_;
}

// Copies the graph's time and curve data into a snapshot of its own, so the saver can write it
// while the consumer goes on drawing. Without a save_ callback nothing is queued.
void CScopeSampler::QueueSnapshot() {
  if (!save_) return;
  auto snap = std::make_unique<SCOPE_SNAPSHOT>();
  snap->rows = graph_->GetCurDataLen();
  const float* time = graph_->GetTimeData();
  if (time) snap->time.assign(time, time + snap->rows);
  for (int i = 0; i < 4; ++i) {
    const SCOPE_CHANNEL& ch = channels_[i];
    const int bits = i < 2 ? 0 : scope::BitCount(ch.kind);
    if (bits == 0) {
      const float* data = ch.curve ? ch.curve->GetData() : nullptr;
      if (data) snap->columns[i].assign(data, data + snap->rows);
      continue;
    }
    // The bits of a DI, DO or bit channel as one value a row.
    std::vector<float>& column = snap->columns[i];
    column.assign(static_cast<std::size_t>(snap->rows), 0.f);
    for (int b = 0; b < bits; ++b) {
      const float* data = ch.bits[b] ? ch.bits[b]->GetData() : nullptr;
      if (!data) continue;
      for (int r = 0; r < snap->rows; ++r) {
        // Rebuilds the number from its bit curves: bits 0 and 2 at 1.0 give 1 + 4 = 5. A bit
        // without data counts as 0.
        if (data[r] == 1.0f) column[static_cast<std::size_t>(r)] += static_cast<float>(1 << b);
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    pendingSaves_.push_back(std::move(snap));
  }
  // RedrawMain waits on the same condition variable, so waking just one thread could miss the
  // saver.
  wake_.notify_all();
}

void CScopeSampler::ConsumerMain() {
  while (running_.load()) {
    OSC_FRAME* frame = frames_.PopData();
    if (!frame) {
      std::unique_lock<std::mutex> lock(waitMutex_);
      // OnOscData notifies without holding the mutex, so a wakeup can slip by; the time limit then
      // bounds the delay.
      frameQueued_.wait_for(lock, std::chrono::milliseconds(timings_.idleWaitMs),
                            [this] { return !running_.load() || frames_.DataCount() > 0; });
      continue;
    }
    ConsumeFrame(frame);
    frames_.PutFree(frame);
  }
  // The records that came before the stop are drawn too (at most the pool).
  while (OSC_FRAME* frame = frames_.PopData()) {
    ConsumeFrame(frame);
    frames_.PutFree(frame);
  }
  graph_->UpdateWnd();
  AddCpuOfThisThread();
}

void CScopeSampler::RedrawMain() {
  while (running_.load()) {
    graph_->UpdateWnd();
    std::unique_lock<std::mutex> lock(waitMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(timings_.redrawMs), [this] { return !running_.load(); });
  }
  AddCpuOfThisThread();
}

void CScopeSampler::SaveMain() {
  for (;;) {
    std::unique_ptr<SCOPE_SNAPSHOT> snap;
    {
      std::unique_lock<std::mutex> lock(waitMutex_);
      wake_.wait(lock, [this] { return saverStop_ || !pendingSaves_.empty(); });
      // Leaves only when the queue is empty, so snapshots queued before the stop are still saved.
      if (pendingSaves_.empty()) break;
      snap = std::move(pendingSaves_.front());
      pendingSaves_.pop_front();
    }
    // Runs outside the lock, so a slow save doesn't hold up the consumer or Stop's flag changes.
    if (save_) save_(*snap);
    ++saved_;
  }
  AddCpuOfThisThread();
}

void CScopeSampler::AddCpuOfThisThread() {
  const double seconds = ThisThreadCpuSeconds();
  double old = cpuSeconds_.load();
  // Several threads may add their time at once; a failed exchange reloads old, and the sum is
  // tried again with the new value.
  while (!cpuSeconds_.compare_exchange_weak(old, old + seconds)) {
  }
}
