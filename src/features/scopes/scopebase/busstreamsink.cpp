/*
 * Feeds bus stream records into the curves of a graph and begins a new graph when the current one
 * is full. OnOscData checks a record and queues it as a frame; the stream callback passes the
 * frame to ConsumeFrame, which pushes it row by row. When space runs out, RequestFull posts a
 * notice to the target window and waits until HandleFull has queued a snapshot for saving and
 * cleared the graph. SetSlots must come before Start, because all tables are sized from its module
 * list. The rest saves snapshots to files, builds the variable lists and runs a demo signal.
 */
#include "scopebase/busstreamsink.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/famsample.h"
#include "scopebase/famscopewnd.h"
#include "scopebase/nwave.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"

float ScaleBusSample(std::int32_t raw, bool isSigned, int decimals) {
  return famsample::Value(raw, isSigned, decimals);
}

// Under the other alignment, modules that have delivered nothing are left out, so a silent module
// does not hold the length at 0. Counters 0, 12 and 9 give 12 for ALIGN_LARGEST and 9 otherwise.
int AlignedLength(const std::vector<int>& counters, BUS_ALIGN align) {
  int g = 0;
  for (int c : counters) {
    if (align == ALIGN_LARGEST) {
      g = std::max(g, c);
    } else if (c > 0 && (g == 0 || c < g)) {
      g = c;
    }
  }
  return g;
}

CBusStreamSink::CBusStreamSink(CWaveViewAPI* graph, HWND target, BUS_ALIGN align, const SinkTimings& timings)
    : graph_(graph),
      target_(target),
      align_(align),
      timings_(timings),
      threads_(graph, {timings.idleWaitMs, timings.redrawMs}) {}

// Without this a thread waiting in RequestFull could still be using members that are being
// destroyed.
CBusStreamSink::~CBusStreamSink() { Stop(); }

void CBusStreamSink::SetSlots(std::vector<int> moduleIds, std::vector<SINK_SLOT> slotList) {
  moduleIds_ = std::move(moduleIds);
  slots_ = std::move(slotList);
  // Every module owns kBusModuleChannels consecutive slots, so the slot index is module position *
  // kBusModuleChannels + channel. Missing slots are filled with empty ones and surplus ones cut
  // off.
  slots_.resize(moduleIds_.size() * kBusModuleChannels);
  counters_.assign(moduleIds_.size(), 0);
  lastNumbers_.assign(moduleIds_.size(), -1);
  lastValues_.assign(slots_.size(), 0.0f);
}

// Stops any earlier run first, so the tables are reset before the new callback can touch them. A
// last number of -1 means that no frame has come yet. stopping_ must be cleared again, or
// RequestFull would return without waiting for a new graph.
void CBusStreamSink::Start() {
  Stop();
  counters_.assign(moduleIds_.size(), 0);
  lastNumbers_.assign(moduleIds_.size(), -1);
  lastValues_.assign(slots_.size(), 0.0f);
  timeoutPosted_ = false;
  fullGraphs_ = 0;
  lostFrames_ = 0;
  {
    std::lock_guard<std::mutex> lock(fullMutex_);
    fullPending_ = false;
    stopping_ = false;
  }
  threads_.StartStream([this](SINK_FRAME* frame) { ConsumeFrame(frame); });
}

void CBusStreamSink::StartDemo(DemoFn demo, std::vector<bool> active) {
  Stop();
  // Replaced only after Stop, since DemoMain reads both members from the worker.
  demo_ = std::move(demo);
  demoActive_ = std::move(active);
  counters_.assign(moduleIds_.size(), 0);
  {
    std::lock_guard<std::mutex> lock(fullMutex_);
    fullPending_ = false;
    stopping_ = false;
  }
  threads_.StartWorker([this] { DemoMain(); });
}

void CBusStreamSink::Stop() {
  {
    std::lock_guard<std::mutex> lock(fullMutex_);
    // The flag and the wake-up come before threads_.Stop(), so that a thread blocked in
    // RequestFull can leave its wait and finish.
    stopping_ = true;
  }
  fullCv_.notify_all();
  threads_.Stop();
  // A full-graph notice still on its way finds nothing to do.
  std::lock_guard<std::mutex> lock(fullMutex_);
  fullPending_ = false;
}

int CBusStreamSink::ModuleIndex(int moduleId) const {
  for (std::size_t i = 0; i < moduleIds_.size(); ++i) {
    if (moduleIds_[i] == moduleId) return static_cast<int>(i);
  }
  return -1;
}

// Accepts a record only as a whole. All channels need the same number of samples because PushRow
// reads every channel at the same row, and each needs a curve because PushRow uses it without a
// check. Channel numbers start at 1, slots at 0.
bool CBusStreamSink::CheckRecord(const OSC_DATA& data, int& index) const {
  index = ModuleIndex(data.nModuleID);
  if (index < 0) return false;
  if (data.channels.empty() || data.channels.size() > static_cast<std::size_t>(kBusModuleChannels)) return false;
  const std::size_t rows = data.channels.begin()->second.size();
  for (const auto& [number, samples] : data.channels) {
    if (number < 1 || number > kBusModuleChannels || samples.size() != rows) return false;
    const auto slot = static_cast<std::size_t>(index * kBusModuleChannels + number - 1);
    if (!slots_[slot].curve) return false;
  }
  return true;
}

void CBusStreamSink::OnOscData(void* record) {
  const auto* data = static_cast<const OSC_DATA*>(record);
  if (!data || !threads_.Running()) return;
  if (data->bAbort) {
    // The exchange lets only the first abort of a run post the stop message; Start arms it again.
    if (!timeoutPosted_.exchange(true)) PostMessage(target_, WM_OSC_STOP, 0, OSC_STOP_TIMEOUT);
    return;
  }
  if (data->nKind != OSC_KIND_STREAM) return;
  int index = -1;
  if (!CheckRecord(*data, index)) {
    threads_.CountDropped();
    return;
  }
  // From here on the frame is either queued or given back through Refuse.
  SINK_FRAME* frame = threads_.FreeFrame();
  if (!frame) return;
  int count = 0;
  if (!FillFrameChannels(data->channels, frame->channel, count)) {
    threads_.Refuse(frame);
    return;
  }
  frame->module = index;
  frame->count = count;
  frame->invalid = data->bFrameError;  // a frame that failed its tag: drawn as invalid
  // The number is noted only for a frame that will be queued. A record turned away above leaves
  // the last number as it was, so it is counted as lost when the next good frame arrives.
  frame->lost = FramesLostBefore(*data, index);
  threads_.Queue(frame);
  if (frame->lost > 0 && target_) PostMessage(target_, WM_BUS_FRAMES_LOST, 0, 0);
}

int CBusStreamSink::FramesLostBefore(const OSC_DATA& data, int index) {
  constexpr int kNumbers = 0x10000;  // frame numbers are 16 bits wide
  const auto m = static_cast<std::size_t>(index);
  if (m >= lastNumbers_.size()) return 0;
  const int last = lastNumbers_[m];
  const int expected = last < 0 ? -1 : (last + 1) % kNumbers;
  // A frame that failed its check may carry a spoilt number: it stands for
  // the frame expected.
  if (data.bFrameError) {
    // If no frame came before, expected is -1 and the numbering stays unknown until a good frame
    // sets it.
    lastNumbers_[m] = expected;
    return 0;
  }
  const int number = data.wComplete;
  lastNumbers_[m] = number;
  if (expected < 0) return 0;
  // The distance wraps at 16 bits: after 65535 frame 0 is expected, so number 2 gives a gap of 2.
  // After 10, number 5 gives 65530, which lies in the upper half and is taken as a fresh start,
  // not as a loss.
  const int gap = (number - expected + kNumbers) % kNumbers;
  if (gap == 0 || gap >= kNumbers / 2) return 0;  // in order, or the module began anew
  lostFrames_ += gap;
  return gap;
}

// Draws a record at once in the caller's thread, without the queue and without looking at frame
// numbers. Returns false, with nothing drawn, if the record is of another kind or fails the
// checks.
bool CBusStreamSink::ReplayRecord(const OSC_DATA& data) {
  int index = -1;
  if (data.nKind != OSC_KIND_STREAM || !CheckRecord(data, index)) return false;
  replayFrame_.Clear();
  int count = 0;
  if (!FillFrameChannels(data.channels, replayFrame_.channel, count)) return false;
  replayFrame_.module = index;
  replayFrame_.count = count;
  replayFrame_.invalid = data.bFrameError;
  ConsumeFrame(&replayFrame_);
  return true;
}

void CBusStreamSink::ConsumeFrame(SINK_FRAME* frame) {
  const int m = frame->module;
  if (m < 0 || m >= static_cast<int>(counters_.size()) || frame->count <= 0) return;
  // The first channel speaks for all, since CheckRecord demanded equal lengths.
  const int rows = static_cast<int>(frame->channel[0].samples.size());
  // The rows of the frames lost before this one: invalid, so the gap shows
  // and the rows after it keep their time.
  const int filled = std::min(frame->lost, kMaxFilledFrames) * rows;
  // Two lost frames ahead of a frame of 10 rows give 20 invalid rows. The cap keeps a long gap
  // from filling the graph.
  for (int j = 0; j < filled; ++j) PushRow(*frame, -1, 0);
  const int valid = frame->invalid ? 0 : 1;
  for (int j = 0; j < rows; ++j) PushRow(*frame, j, valid);
  threads_.CountDrawn();
}

// Adds one row to every channel of the frame and one to its module's counter. A negative j marks a
// filler row, which repeats each channel's last value.
void CBusStreamSink::PushRow(const SINK_FRAME& frame, int j, int valid) {
  const int m = frame.module;
  for (int c = 0; c < frame.count; ++c) {
    const auto s = static_cast<std::size_t>(m * kBusModuleChannels + frame.channel[c].slot);
    const SINK_SLOT& slot = slots_[s];
    float& last = lastValues_[s];
    if (j >= 0)
      last = ScaleBusSample(frame.channel[c].samples[static_cast<std::size_t>(j)], slot.isSigned, slot.decimals);
    slot.curve->PushData(last, valid);
  }
  ++counters_[static_cast<std::size_t>(m)];
  const int g = AlignedLength(counters_, align_);
  int len = graph_->GetCurDataLen();
  // One new row raises the aligned length by at most one, so a single step is enough. When a late
  // module lowers the aligned length, the graph keeps its length until that module has caught up.
  if (len < g) {
    graph_->AddDataLen();
    ++len;
  }
  // There are two reasons to change graphs: the graph has reached its capacity, or a module
  // running ahead has used up its own store.
  if (len >= capacity_ || counters_[static_cast<std::size_t>(m)] >= storeLimit_) RequestFull();
}

// Without a target window the change happens in the calling thread. Otherwise the caller blocks
// until HandleFull or Stop releases it, so no further row is pushed meanwhile.
void CBusStreamSink::RequestFull() {
  if (!target_) {
    HandleFull();
    return;
  }
  std::unique_lock<std::mutex> lock(fullMutex_);
  if (stopping_) return;
  // Set before the message is posted and under the lock, because HandleFull ignores a notice that
  // finds no pending request.
  fullPending_ = true;
  PostMessage(target_, WM_BUS_SINK_FULL, 0, 0);
  fullCv_.wait(lock, [this] { return !fullPending_ || stopping_; });
}

void CBusStreamSink::HandleFull() {
  if (target_) {
    // A notice that comes after the stop (or twice) finds nothing to do.
    std::lock_guard<std::mutex> lock(fullMutex_);
    if (!fullPending_) return;
  }
  const int rows = std::min(graph_->GetCurDataLen(), capacity_);
  if (threads_.HasSaveFunction() && rows > 0) {
    // The rows are copied because the graph is cleared below while the save is only queued. A slot
    // without data leaves its column empty.
    auto snap = std::make_unique<SINK_SNAPSHOT>();
    snap->rows = rows;
    const auto n = static_cast<std::size_t>(rows);
    if (const float* time = graph_->GetTimeData()) snap->time.assign(time, time + n);
    snap->columns.resize(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const float* data = slots_[i].curve ? slots_[i].curve->GetData() : nullptr;
      if (data) snap->columns[i].assign(data, data + n);
    }
    threads_.QueueSave(std::move(snap));
  }
  // The rows of modules that ran ahead of the aligned length go into the new graph.
  std::vector<std::vector<float>> carry(slots_.size());
  for (std::size_t m = 0; m < counters_.size(); ++m) {
    // With 100 rows in the graph and 103 from a module, its rows 100 to 102 are carried over and
    // its counter becomes 3. A module that has only 98 starts again at 0.
    const int have = std::min(counters_[m], storeLimit_);
    for (int c = 0; c < kBusModuleChannels; ++c) {
      const std::size_t s = m * kBusModuleChannels + static_cast<std::size_t>(c);
      const float* data = slots_[s].curve ? slots_[s].curve->GetData() : nullptr;
      if (data && have > rows) carry[s].assign(data + rows, data + have);
    }
    counters_[m] = std::max(0, have - rows);
  }
  graph_->ClearAllData();
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    // carry is filled only for slots that have a curve, so the pointer needs no check here.
    for (float v : carry[s]) slots_[s].curve->PushData(v, 1);
  }
  graph_->SetCurDataLen(AlignedLength(counters_, align_));
  ++fullGraphs_;
  {
    std::lock_guard<std::mutex> lock(fullMutex_);
    // Cleared last, since this releases the thread in RequestFull, which goes on using the
    // counters and the new graph.
    fullPending_ = false;
  }
  fullCv_.notify_all();
}

std::vector<int> CBusStreamSink::Counters() const { return counters_; }

void CBusStreamSink::SetCapacity(int rows, int storeRows) {
  capacity_ = std::clamp(rows, 1, WAVE_MAX_SAMPLES);
  // The store is never smaller than the capacity, which is why capacity_ is set first. A storeRows
  // of 0 or less means the same as the capacity.
  storeLimit_ = storeRows > 0 ? std::clamp(storeRows, capacity_, WAVE_MAX_SAMPLES) : capacity_;
}

// Pushes one row per pass until stopped. A slot needs both a curve and an active flag; slots
// beyond the end of demoActive_ count as inactive.
void CBusStreamSink::DemoMain() {
  while (threads_.Running()) {
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      if (!slots_[s].curve || s >= demoActive_.size() || !demoActive_[s]) continue;
      slots_[s].curve->PushData(demo_ ? demo_(static_cast<int>(s)) : 0.0f, 1);
    }
    graph_->AddDataLen();
    if (!threads_.Pause(timings_.demoMs)) break;
  }
}

CBusAutoSave::SaveFn CBusAutoSave::Make(const SCOPE_DEVICE& device, std::vector<tagChnUnit> units, int modules,
                                        int coef, float interval, const QString& folder, HWND target) {
  auto header = std::make_shared<WAVE_HEADER>();
  header->productLine = device.productLine;
  header->series = device.series;
  header->model = device.model;
  header->channelCount = static_cast<int>(units.size());
  auto shared = std::make_shared<std::vector<tagChnUnit>>(std::move(units));
  // The function keeps a pointer to this object, so the object must outlive it. The header and
  // units are shared by its copies, and each save works on its own header because the file name
  // changes.
  return [this, header, shared, modules, coef, interval, folder, target](const SINK_SNAPSHOT& snap) {
    WAVE_HEADER h = *header;
    h.filePath = UniqueAutoSaveWaveFileName(folder);
    auto data = std::make_unique<WAVE_DATA>();
    data->reserved = modules;
    data->sampleCount = snap.rows;
    data->channelCount = h.channelCount;
    data->channelUnits = *shared;
    data->samplingCoef = coef;
    data->sampleInterval = interval;
    // These pointers borrow the memory of snap and zeros, so they hold only for the length of this
    // call. The casts are there because the fields are not const.
    data->timeData = const_cast<float*>(snap.time.data());
    std::vector<float> zeros;
    for (std::size_t ch = 0; ch < snap.columns.size() && ch < static_cast<std::size_t>(kWaveMaxChannels); ++ch) {
      if (snap.columns[ch].empty()) {
        // One column of zeros serves every empty channel. It is filled once and not resized
        // afterwards, so the pointers already handed out stay valid.
        if (zeros.empty()) zeros.assign(static_cast<std::size_t>(snap.rows), 0.0f);
        data->channelData[ch] = zeros.data();
      } else {
        data->channelData[ch] = const_cast<float*>(snap.columns[ch].data());
      }
    }
    QString error;
    if (::WriteWaveFile(h, error, data.get())) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = h.filePath;
      }
      ++count_;
      // Posted after the name and count are updated, so the window finds both ready. The first
      // parameter is 1 for a saved file and 0 for a failure.
      PostMessage(target, WM_BUS_AUTOSAVED, 1, 0);
    } else {
      PostMessage(target, WM_BUS_AUTOSAVED, 0, 0);
    }
  };
}

QString CBusAutoSave::Last() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

// ---- binding and stopping ------------------------------------------------------------------------

namespace {
constexpr int kMinBusVariables = 2;
constexpr int kDemoVariables = 10;
constexpr int kSawStartRange = 100;
constexpr int kDemoNames[kDemoVariables] = {55100, 55101, 55102, 55103, 55104, 55105, 55106, 55107, 55108, 55109};
}  // namespace

// Builds one list per module, in device order, from the parameters with oscFlag set. It gives up
// at the first module without parameter information or with fewer than kMinBusVariables entries,
// leaving the lists partly filled.
bool BuildBusModuleLists(const SCOPE_DEVICE& device, std::vector<std::vector<tagChannelPar>>& lists) {
  lists.assign(device.modules.size(), {});
  for (std::size_t i = 0; i < device.modules.size(); ++i) {
    CFunCodeInterface* set = device.modules[i].funCodes;
    const tagOscParInfo* info = set ? set->GetOscParInfoPtr() : nullptr;
    if (!info) return false;
    for (const tagChannelPar& p : info->channels) {
      if (p.oscFlag) lists[i].push_back(p);
    }
    if (static_cast<int>(lists[i].size()) < kMinBusVariables) return false;
  }
  return true;
}

// Each further module offers one variable fewer: module 0 has 10, module 3 has 7, and from 10 on
// the list is empty. The number must not be negative, or the name table would be overrun.
std::vector<tagChannelPar> DemoBusModuleList(int module) {
  std::vector<tagChannelPar> list;
  for (int k = 0; k < kDemoVariables - module; ++k) {
    tagChannelPar p;
    p.id = k;
    p.name = LanText(kDemoNames[k]);
    p.signedFlag = 1;
    p.oscFlag = 1;
    list.push_back(p);
  }
  return list;
}

// A simulator uses positions as ids. For a real device, count must not exceed its number of
// modules.
std::vector<int> BusModuleIds(const SCOPE_DEVICE& device, bool simulator, std::size_t count) {
  std::vector<int> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(simulator ? static_cast<int>(i) : device.modules[i].id);
  return ids;
}

// The sink is detached before it is stopped, so the service no longer feeds it while its threads
// end. Both flags belong to the caller and are cleared here, so a repeated call does not stop or
// detach the service twice.
void StopBusStream(CDataSrvBase* srv, bool simulator, bool& running, bool& attached, CBusStreamSink& sink) {
  if (!simulator && running && srv) srv->StopOsc(true);
  running = false;
  if (attached && srv) {
    srv->DetachObServer(&sink);
    attached = false;
  }
  sink.Stop();
}

void StartBusDemo(CBusStreamSink& sink, const std::vector<bool>& active) {
  // Held by shared pointers so that the values outlive this function and all copies of the
  // callback work on the same pair.
  auto saw = std::make_shared<float>(static_cast<float>(std::rand() % kSawStartRange));
  auto angle = std::make_shared<float>(0.0f);
  sink.StartDemo([saw, angle](int slot) { return GenerateDemoSample(slot, *saw, *angle); }, active);
}
