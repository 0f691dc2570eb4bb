// CScopeSampler: the sampling path of an oscilloscope window, apart from its
// widgets. It observes the device's data service, decodes raw samples into
// the graph's curves and tells the window what happened by posted messages:
//
//  - a triggered capture: the upload's progress (WM_OSC_PROGRESS), then the
//    whole block decoded on the service's thread and WM_OSC_FINISHED;
//  - a continuous stream: each record copied into a frame of the frame list
//    on the service's thread; the consumer thread decodes the frames in
//    order and advances the graph; the redraw thread repaints the graph every
//    redrawMs; each time the graph's buffer is full its waveform is copied
//    and handed to the save thread, so sampling never waits for a file;
//  - a sampling that ended on the device's side (no data, a dropped link):
//    WM_OSC_STOP with lParam 0. No thread of the sampler shows a box or
//    touches a widget; the window does that on its own thread.
//
// Start and Stop belong to the window's thread. Stop clears the running flag
// and joins every thread the sampler started (the save thread too, after
// its file is written), so nothing of the sampler runs once it returns; the
// frames queued before the stop are drawn before the consumer ends.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "linkhub/iobserver.h"
#include "scopeaxis/oscframe.h"
#include "winui/messages.h"

class CWaveViewAPI;
class CCurveBase;

// What the decoder needs of one channel.
struct SCOPE_CHANNEL {
  int kind = 0;  // scope::CHN_*
  bool isSigned = false;
  int decimals = 0;
  CCurveBase* curve = nullptr;
  CCurveBase* bits[16] = {};
};

// A full buffer handed to the save thread: the time axis and the channel
// columns, copied.
struct SCOPE_SNAPSHOT {
  int rows = 0;
  std::vector<float> time;
  std::vector<float> columns[4];
};

struct SamplerTimings {
  unsigned idleWaitMs = 50;  // the consumer's longest wait when no frame waits (a new frame wakes it)
  unsigned redrawMs = 100;   // between two repaints while sampling
  unsigned demoMs = 10;      // between two samples of the simulator's demo curves
};

class CScopeSampler : public IObServer {
 public:
  using SaveFn = std::function<void(const SCOPE_SNAPSHOT&)>;

  CScopeSampler(CWaveViewAPI* graph, HWND target, const SamplerTimings& timings = SamplerTimings());
  ~CScopeSampler() override;
  CScopeSampler(const CScopeSampler&) = delete;
  CScopeSampler& operator=(const CScopeSampler&) = delete;

  // The four channels (while idle).
  void SetChannels(const SCOPE_CHANNEL channels[4]);
  // Where a full buffer goes (run on the save thread); none: nothing is saved.
  void SetSaveFunction(SaveFn save) { save_ = std::move(save); }
  // Starts a sampling of `layoutCode`: the frame list is reset; a stream also
  // starts the consumer and the redraw thread.
  void Start(int layoutCode, bool continuous);
  // Clears the running flag and joins every thread. Safe when idle.
  void Stop();
  bool Running() const { return running_.load(); }
  int LayoutCode() const { return layoutCode_.load(); }

  // IObServer (on the data service's thread).
  void OnOscData(void* record) override;
  int GetObServerType() override { return kObServerWantsOscData; }

  // One raw sample of slot 0..3 into its curve or bit curves.
  void PushSample(int slot, std::int32_t raw);
  // Decodes one frame into the curves and advances the graph (the consumer's work).
  void ConsumeFrame(OSC_FRAME* frame);

  COscFrameList& Frames() { return frames_; }
  // Stream records taken and frames drawn since the start; records dropped
  // as malformed.
  std::uint64_t RecordsQueued() const { return queued_.load(); }
  std::uint64_t FramesDrawn() const { return drawn_.load(); }
  std::uint64_t RecordsDropped() const { return dropped_.load(); }
  std::uint64_t BuffersSaved() const { return saved_.load(); }
  // CPU seconds of the sampler's own threads (consumer, redraw, save) so far.
  double ThreadCpuSeconds() const { return cpuSeconds_.load(); }

 private:
  void ConsumerMain();
  void RedrawMain();
  void SaveMain();
  void QueueSnapshot();
  void AddCpuOfThisThread();

  CWaveViewAPI* graph_;
  HWND target_;
  const SamplerTimings timings_;
  SCOPE_CHANNEL channels_[4];
  SaveFn save_;
  COscFrameList frames_;

  std::atomic<bool> running_{false};
  std::atomic<int> layoutCode_{0};
  std::thread consumer_;
  std::thread redraw_;
  std::thread saver_;
  std::mutex waitMutex_;  // the sleeps of the consumer and redraw threads, and the save queue
  std::condition_variable wake_;
  std::condition_variable frameQueued_;  // wakes the consumer
  std::deque<std::unique_ptr<SCOPE_SNAPSHOT>> pendingSaves_;
  bool saverStop_ = false;

  std::atomic<std::uint64_t> queued_{0};
  std::atomic<std::uint64_t> drawn_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> saved_{0};
  std::atomic<double> cpuSeconds_{0.0};
};
