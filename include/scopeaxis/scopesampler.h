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
// frames queued before the stop are drawn before the consumer ends. The
// threads are those of samplingthreads.h, shared with the family scopes.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "linkhub/iobserver.h"
#include "scopebase/oscframe.h"
#include "scopebase/samplingthreads.h"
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
  void SetSaveFunction(SaveFn save) { threads_.SetSaveFunction(std::move(save)); }
  // Starts a sampling of `layoutCode`: the frame list is reset; a stream also
  // starts the consumer and the redraw thread.
  void Start(int layoutCode, bool continuous);
  // Clears the running flag and joins every thread. Safe when idle.
  void Stop();
  bool Running() const { return threads_.Running(); }
  int LayoutCode() const { return layoutCode_.load(); }

  // IObServer (on the data service's thread).
  void OnOscData(void* record) override;
  int GetObServerType() override { return kObServerWantsOscData; }

  // One raw sample of slot 0..3 into its curve or bit curves.
  void PushSample(int slot, std::int32_t raw);
  // Decodes one frame into the curves and advances the graph (the consumer's work).
  void ConsumeFrame(OSC_FRAME* frame);

  COscFrameList& Frames() { return threads_.Frames(); }
  // Stream records taken and frames drawn since the start; records dropped
  // as malformed.
  std::uint64_t RecordsQueued() const { return threads_.RecordsQueued(); }
  std::uint64_t FramesDrawn() const { return threads_.FramesDrawn(); }
  std::uint64_t RecordsDropped() const { return threads_.RecordsDropped(); }
  std::uint64_t BuffersSaved() const { return threads_.StoresSaved(); }
  // CPU seconds of the sampler's own threads (consumer, redraw, save) so far.
  double ThreadCpuSeconds() const { return threads_.ThreadCpuSeconds(); }

 private:
  void QueueSnapshot();

  CWaveViewAPI* graph_;
  HWND target_;
  SCOPE_CHANNEL channels_[4];
  std::atomic<int> layoutCode_{0};
  CSamplingThreads<OSC_FRAME, SCOPE_SNAPSHOT> threads_;
};
