// CStreamSink: where a drive's oscilloscope stream goes in a family or bus
// oscilloscope. It observes the data service: each stream record is copied,
// on the service's parse thread, into a frame of its frame list (nothing is
// allocated per record once the list is warm); a consumer thread turns the
// frames' raw samples into values (famsample.h) and pushes them into the
// curves of their slots, advancing the graph; a redraw thread repaints the
// graph every redrawMs; each time the graph's store is full its waveform is
// copied and handed to the save thread, so that sampling never waits for a
// file. The simulator runs a demo thread instead of the consumer.
//
//   CStreamSink sink(&graph, HWND(window));
//   sink.SetSlots({{curve1, true, 1}, {curve2, false, 0}, ...});
//   sink.SetSaveFunction([...](const SINK_SNAPSHOT& s) { ... });   // values taken on the UI thread
//   srv->AttachObServer(&sink);
//   sink.Start();  srv->StartOsc();
//   ...
//   sink.Stop();   // every thread joined
//
// A record's samples go to slot channel - 1 (plus module x slotsPerModule
// for a sink of several modules). A
// record whose channels hold unequal numbers of samples, or a channel without
// a slot, is dropped whole (and counted). The record that says the drive
// stopped answering (its abort flag) posts WM_OSC_STOP (0, OSC_STOP_TIMEOUT)
// to the window once per run: no thread of the sink shows a box or touches a
// widget.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "linkhub/iobserver.h"
#include "portlayer/jadrdoublelist.h"
#include "scopebase/oscframe.h"
#include "scopebase/samplingthreads.h"
#include "winui/messages.h"

class CWaveViewAPI;
class CCurveBase;

// One slot: the curve a channel's samples go to and how they become values.
struct SINK_SLOT {
  CCurveBase* curve = nullptr;  // null: the channel's samples are dropped
  bool isSigned = false;
  int decimals = 0;
};

// Channels of one frame of the sink (a bus module streams six).
constexpr int kSinkFrameChannels = 6;

struct SINK_FRAME {
  int module = 0;                                 // the record's module index
  int count = 0;                                  // channels filled, all of equal length
  bool invalid = false;                           // the record's samples are marked invalid
  int lost = 0;                                   // frames of its module lost right before it (bus)
  OSC_FRAME_CHANNEL channel[kSinkFrameChannels];  // slot: channel number - 1
  void Clear() {
    module = 0;
    count = 0;
    invalid = false;
    lost = 0;
    for (OSC_FRAME_CHANNEL& c : channel) {
      c.slot = 0;
      c.samples.clear();
    }
  }
};
using CSinkFrameList = CJadrDoubleList<SINK_FRAME, kOscFramePoolSize>;

// A full store handed to the save thread: the time axis and one column per
// slot (empty for a slot without a curve), copied.
struct SINK_SNAPSHOT {
  int rows = 0;
  std::vector<float> time;
  std::vector<std::vector<float>> columns;
};

struct SinkTimings {
  unsigned idleWaitMs = 10;  // the consumer's longest wait when no frame waits (a new frame wakes it)
  unsigned redrawMs = 100;   // between two repaints while sampling
  unsigned demoMs = 3;       // between two samples of the simulator's demo curves
};

class CStreamSink : public IObServer {
 public:
  using SaveFn = std::function<void(const SINK_SNAPSHOT&)>;
  using DemoFn = std::function<float(int curve)>;

  CStreamSink(CWaveViewAPI* graph, HWND target, const SinkTimings& timings = SinkTimings());
  ~CStreamSink() override;
  CStreamSink(const CStreamSink&) = delete;
  CStreamSink& operator=(const CStreamSink&) = delete;

  // The slots (while idle): slot of a record's channel = channel number - 1,
  // plus module x slotsPerModule when the records of several modules share
  // the sink (0: the module of a record is not looked at).
  void SetSlots(std::vector<SINK_SLOT> channels, int slotsPerModule = 0);
  // What a full store is handed to (on the save thread); none: nothing is saved.
  void SetSaveFunction(SaveFn save) { threads_.SetSaveFunction(std::move(save)); }
  // A stream: the frame list is emptied (no frame of an earlier run is
  // drawn), then the consumer, redraw and save threads start.
  void Start();
  // The simulator: a demo thread pushes `demo(i)` into every curve i of the
  // graph every demoMs, and the redraw thread repaints.
  void StartDemo(DemoFn demo);
  // Clears the running flag and joins every thread (the save thread after
  // the files it was handed are written). Safe when idle.
  void Stop();
  bool Running() const { return threads_.Running(); }

  // IObServer (on the data service's thread).
  void OnOscData(void* record) override;
  int GetObServerType() override { return kObServerWantsOscData; }

  // One raw sample of a slot into its curve (the consumer's work).
  void PushSample(int slot, std::int32_t raw);
  // Decodes one frame into the curves and advances the graph.
  void ConsumeFrame(SINK_FRAME* frame);

  CSinkFrameList& Frames() { return threads_.Frames(); }
  std::uint64_t RecordsQueued() const { return threads_.RecordsQueued(); }
  std::uint64_t FramesDrawn() const { return threads_.FramesDrawn(); }
  std::uint64_t RecordsDropped() const { return threads_.RecordsDropped(); }
  std::uint64_t StoresSaved() const { return threads_.StoresSaved(); }
  std::uint64_t DemoSamples() const { return demoSamples_.load(); }
  // CPU seconds of the sink's own threads (consumer or demo, redraw, save)
  // that ended so far.
  double ThreadCpuSeconds() const { return threads_.ThreadCpuSeconds(); }

 private:
  void DemoMain();
  void QueueSnapshot();

  CWaveViewAPI* graph_;
  HWND target_;
  const SinkTimings timings_;
  std::vector<SINK_SLOT> slots_;
  int slotsPerModule_ = 0;
  DemoFn demo_;
  std::atomic<bool> timeoutPosted_{false};
  std::atomic<std::uint64_t> demoSamples_{0};
  CSamplingThreads<SINK_FRAME, SINK_SNAPSHOT> threads_;
};
