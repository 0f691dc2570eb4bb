// CBusStreamSink: where the stream of a device of modules goes in the bus
// oscilloscopes (ScopeArray, ScopeWN). Each module streams up to six
// channels into its own six slots (slot = module index x 6 + channel - 1).
//
//   CBusStreamSink sink(&graph, HWND(window), ALIGN_SMALLEST);
//   sink.SetSlots(moduleIds, slotList);      // slots: module count x 6
//   sink.SetSaveFunction(save);           // full graphs, on the save thread
//   srv->AttachObServer(&sink);
//   sink.Start();  srv->StartOsc();
//   ...
//   sink.Stop();                          // every thread joined
//
// Records are checked on the data service's thread and dropped whole, before
// any slot is looked at, when their module is not one of the window's, when
// they hold more than six channels, a channel outside 1..6, a channel whose
// slot has no curve, or channels of unequal length. A consumer thread pushes
// the rows into the curves through their thread-safe push and keeps one
// counter of rows per module; the graph's length follows the alignment rule:
// the smallest non-zero module counter (ScopeArray: the slowest module that
// delivers sets the pace) or the largest (ScopeWN: the fastest).
//
// When the graph is full (its length, or any module's rows, reach the
// curves' capacity) the consumer posts WM_BUS_SINK_FULL to the window and
// waits; the window calls HandleFull on its own thread, which copies the
// aligned rows for the save thread, clears the graph and puts back the rows
// of modules that ran ahead, then lets the consumer go on. Records arriving
// meanwhile wait in the frame list: nothing is lost, the painter never sees
// a store being freed, and the stream never waits on a box. Without a
// window (target null) HandleFull runs on the consumer thread.
//
// Each module numbers its frames (the record's wComplete). A gap in a
// module's numbers is frames lost on the way: the consumer puts in their rows
// as invalid samples (the curves' last values, drawn as a marked gap), so the
// rows after the gap stay at their time on the axis, and the sink counts the
// frames (LostFrames) and posts WM_BUS_FRAMES_LOST to the window. A frame
// that failed its check is taken for the frame expected; a number that goes
// back is a module that began anew, no loss.
//
// The record that says the drive stopped answering posts WM_OSC_STOP
// (0, OSC_STOP_TIMEOUT) once per run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <QString>

#include "defstore/paramrecords.h"
#include "linkhub/iobserver.h"
#include "scopebase/samplingthreads.h"
#include "scopebase/scopedevice.h"
#include "scopebase/streamsink.h"
#include "scopebase/wavefile.h"
#include "win/msgids.h"
#include "winui/messages.h"

class CWaveViewAPI;
class CCurveBase;
class CDataSrvBase;
class CBusStreamSink;

// WM_BUS_SINK_FULL is posted by the sink to its window when the graph is full
// (wParam, lParam 0); WM_BUS_FRAMES_LOST when a gap in a module's frame
// numbers was found (wParam, lParam 0; the count is LostFrames);
// WM_BUS_AUTOSAVED by a bus oscilloscope's save thread after an automatic
// save (wParam 1 written, 0 the writer failed).

enum BUS_ALIGN : int { ALIGN_SMALLEST = 0, ALIGN_LARGEST = 1 };

// Channels of one module.
constexpr int kBusModuleChannels = 6;

// A raw sample as a value: the low 16 bits signed for a signed variable,
// else the raw value; divided by 10, 100, 1000 or 10000 for 1 to 4 decimals.
float ScaleBusSample(std::int32_t raw, bool isSigned, int decimals);

// The graph length an alignment rule asks for, given the module counters.
int AlignedLength(const std::vector<int>& counters, BUS_ALIGN align);

// ---- what the bus windows (ScopeArray, ScopeWN) bind and stop alike ----

// The oscilloscope variables of every module of `device`, one list a module
// in module order; false when a module has no parameter set or fewer than
// two variables (the empty one and one real one).
bool BuildBusModuleLists(const SCOPE_DEVICE& device, std::vector<std::vector<tagChannelPar>>& lists);
// The variables of demo module `module` (0-based): the empty one and named
// ones, one fewer for each later module.
std::vector<tagChannelPar> DemoBusModuleList(int module);
// The keys of the modules' records: the device's module ids, or 0..count-1
// for the demo modules.
std::vector<int> BusModuleIds(const SCOPE_DEVICE& device, bool simulator, std::size_t count);
// Ends a bus window's stream: the drive's oscilloscope stopped when it runs
// on a drive, the sink detached (no record reaches it while its threads
// end), then its threads joined.
void StopBusStream(CDataSrvBase* srv, bool simulator, bool& running, bool& attached, CBusStreamSink& sink);
// Starts the demo stream of the slots marked active: a saw from a random
// start and a sine, as the family oscilloscopes' demo draws them.
void StartBusDemo(CBusStreamSink& sink, const std::vector<bool>& active);

class CBusStreamSink : public IObServer {
 public:
  using SaveFn = std::function<void(const SINK_SNAPSHOT&)>;
  using DemoFn = std::function<float(int slot)>;

  CBusStreamSink(CWaveViewAPI* graph, HWND target, BUS_ALIGN align, const SinkTimings& timings = SinkTimings());
  ~CBusStreamSink() override;
  CBusStreamSink(const CBusStreamSink&) = delete;
  CBusStreamSink& operator=(const CBusStreamSink&) = delete;

  // While idle: the data service's module ids in the window's module order,
  // and the slots (module count x 6; a slot without curve drops records
  // that carry its channel).
  void SetSlots(std::vector<int> moduleIds, std::vector<SINK_SLOT> slotList);
  void SetSaveFunction(SaveFn save) { threads_.SetSaveFunction(std::move(save)); }
  // Counters cleared, frame list emptied, then the threads start.
  void Start();
  // The simulator: every slot with a curve and `demo` gets demo(slot) every demoMs.
  void StartDemo(DemoFn demo, std::vector<bool> active);
  // Stops and joins every thread; a consumer waiting for HandleFull is released.
  void Stop();
  bool Running() const { return threads_.Running(); }

  // IObServer (the data service's thread).
  void OnOscData(void* record) override;
  int GetObServerType() override { return kObServerWantsOscData; }

  // The consumer's work for one frame.
  void ConsumeFrame(SINK_FRAME* frame);
  // The whole record path on the calling thread (check, copy, push), for
  // benchmarks that replay records faster than any bus: false when dropped.
  bool ReplayRecord(const OSC_DATA& data);
  // The window's answer to WM_BUS_SINK_FULL (its thread).
  void HandleFull();

  // Rows per module since the start or the last full graph (read while
  // idle, or from the window while the consumer waits in a full graph).
  std::vector<int> Counters() const;
  int ModuleIndex(int moduleId) const;
  std::uint64_t RecordsQueued() const { return threads_.RecordsQueued(); }
  std::uint64_t FramesDrawn() const { return threads_.FramesDrawn(); }
  std::uint64_t RecordsDropped() const { return threads_.RecordsDropped(); }
  std::uint64_t StoresSaved() const { return threads_.StoresSaved(); }
  int FullGraphs() const { return fullGraphs_.load(); }
  // Frames lost since the start: the gaps in the modules' frame numbers.
  int LostFrames() const { return lostFrames_.load(); }
  // Most frames of one gap whose rows are put in (a longer gap is counted
  // whole but filled this far).
  static constexpr int kMaxFilledFrames = 1000;
  // The graph counts as full when its length reaches `rows`, or when a
  // module that runs ahead has `storeRows` rows in its curves (their store
  // would wrap); storeRows 0: the same as rows. Tests lower both; at most
  // the curves' store.
  void SetCapacity(int rows, int storeRows = 0);

 private:
  bool CheckRecord(const OSC_DATA& data, int& index) const;
  // The frames of module `index` lost before this record (its number
  // checked against the module's last one); the data service's thread.
  int FramesLostBefore(const OSC_DATA& data, int index);
  // One row of `frame`'s channels into the curves (row `j`, or the
  // curves' last values when `j` is negative), its module's counter and the
  // graph's length.
  void PushRow(const SINK_FRAME& frame, int j, int valid);
  void RequestFull();
  void DemoMain();

  CWaveViewAPI* graph_;
  HWND target_;
  const BUS_ALIGN align_;
  const SinkTimings timings_;
  std::vector<int> moduleIds_;
  std::vector<SINK_SLOT> slots_;
  std::vector<int> counters_;  // the consumer's (and HandleFull's while it waits)
  int capacity_ = WAVE_MAX_SAMPLES;
  int storeLimit_ = WAVE_MAX_SAMPLES;
  DemoFn demo_;
  std::vector<bool> demoActive_;
  SINK_FRAME replayFrame_;
  std::atomic<bool> timeoutPosted_{false};
  std::atomic<int> fullGraphs_{0};
  std::atomic<int> lostFrames_{0};
  std::vector<int> lastNumbers_;   // each module's last frame number (-1 none); the service's thread
  std::vector<float> lastValues_;  // each slot's last value pushed; the consumer's

  mutable std::mutex fullMutex_;
  std::condition_variable fullCv_;
  bool fullPending_ = false;
  bool stopping_ = false;

  CSamplingThreads<SINK_FRAME, SINK_SNAPSHOT> threads_;
};

// The automatic saves of a bus oscilloscope: the function its sink's save
// thread calls with each full store, the count of files written and the
// last one's path (read from any thread).
class CBusAutoSave {
 public:
  using SaveFn = CBusStreamSink::SaveFn;

  // The values of the file are taken now, on the window's thread; the save
  // thread only names the file (free name in `folder` at the local time) and
  // writes it, then posts WM_BUS_AUTOSAVED (1 written, 0 failed) to `target`.
  // Columns the snapshot leaves empty are written as zeros. The function
  // refers to this object, which must outlive the sink that calls it.
  SaveFn Make(const SCOPE_DEVICE& device, std::vector<tagChnUnit> units, int modules, int coef, float interval,
              const QString& folder, HWND target);

  int Count() const { return count_.load(); }
  QString Last() const;

 private:
  std::atomic<int> count_{0};
  mutable std::mutex mutex_;
  QString last_;
};
