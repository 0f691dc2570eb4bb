/*
 * Brings sampled data into the curves of a graph, either from incoming records or from a demo
 * function. OnOscData copies a record into a free frame and queues it; ConsumeFrame then spreads
 * its samples over the slots and advances the graph. Once the graph reaches its maximum length, a
 * copy of the data is queued for saving.
 */
#include "scopebase/streamsink.h"

#include <algorithm>

#include "scopebase/famsample.h"
#include "scopebase/scopesupport.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"

CStreamSink::CStreamSink(CWaveViewAPI* graph, HWND target, const SinkTimings& timings)
    : graph_(graph), target_(target), timings_(timings), threads_(graph, {timings.idleWaitMs, timings.redrawMs}) {}

CStreamSink::~CStreamSink() { Stop(); }

// The consumer reads slots_ without a lock, so set the slots before Start.
void CStreamSink::SetSlots(std::vector<SINK_SLOT> channels, int slotsPerModule) {
  slots_ = std::move(channels);
  slotsPerModule_ = std::max(0, slotsPerModule);
}

void CStreamSink::Start() {
  // Stopping first ensures that no earlier worker still runs while the flags are reset.
  threads_.Stop();
  timeoutPosted_ = false;
  demoSamples_ = 0;
  threads_.StartStream([this](SINK_FRAME* frame) { ConsumeFrame(frame); });
}

void CStreamSink::StartDemo(DemoFn demo) {
  threads_.Stop();
  demo_ = std::move(demo);
  timeoutPosted_ = false;
  demoSamples_ = 0;
  threads_.StartWorker([this] { DemoMain(); });
}

void CStreamSink::Stop() { threads_.Stop(); }

void CStreamSink::OnOscData(void* record) {
  const auto* data = static_cast<const OSC_DATA*>(record);
  if (!data || !threads_.Running()) return;
  if (data->bAbort) {
    // The exchange lets the first abort alone post the stop; later ones stay silent until the next
    // start clears the flag.
    if (!timeoutPosted_.exchange(true)) PostMessage(target_, WM_OSC_STOP, 0, OSC_STOP_TIMEOUT);
    return;
  }
  if (data->nKind != OSC_KIND_STREAM) return;
  // A frame taken here must go back through Refuse or on through Queue. With no free frame the
  // record is dropped.
  SINK_FRAME* frame = threads_.FreeFrame();
  if (!frame) return;
  int count = 0;
  if (!FillFrameChannels(data->channels, frame->channel, count)) {
    threads_.Refuse(frame);
    return;
  }
  frame->module = data->nModuleID;
  frame->count = count;
  threads_.Queue(frame);
}

// Samples for a slot out of range or without a curve are dropped.
void CStreamSink::PushSample(int slot, std::int32_t raw) {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return;
  const SINK_SLOT& s = slots_[static_cast<std::size_t>(slot)];
  if (s.curve) s.curve->PushData(famsample::Value(raw, s.isSigned, s.decimals), 1);
}

void CStreamSink::ConsumeFrame(SINK_FRAME* frame) {
  const std::size_t n = frame->count > 0 ? frame->channel[0].samples.size() : 0;
  // Slots are numbered through all modules: with four per module, slot 1 of module 2 is entry 9.
  const int base = frame->module * slotsPerModule_;
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < frame->count; ++c) PushSample(base + frame->channel[c].slot, frame->channel[c].samples[i]);
    // Called once per sample time, after all channels have delivered their value, so the curves
    // stay in step.
    graph_->AddDataLen();
    if (graph_->GetCurDataLen() >= WAVE_MAX_SAMPLES) QueueSnapshot();
  }
  threads_.CountDrawn();
}

// Copies the data, so saving does not depend on the live buffers. Columns follow the slot order,
// and a slot without data keeps an empty column.
void CStreamSink::QueueSnapshot() {
  if (!threads_.HasSaveFunction()) return;
  auto snap = std::make_unique<SINK_SNAPSHOT>();
  snap->rows = graph_->GetCurDataLen();
  const auto rows = static_cast<std::size_t>(snap->rows);
  if (const float* time = graph_->GetTimeData()) snap->time.assign(time, time + rows);
  snap->columns.resize(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const float* data = slots_[i].curve ? slots_[i].curve->GetData() : nullptr;
    if (data) snap->columns[i].assign(data, data + rows);
  }
  threads_.QueueSave(std::move(snap));
}

void CStreamSink::DemoMain() {
  const int curves = graph_->GetCurveCount();
  while (threads_.Running()) {
    for (int i = 0; i < curves; ++i) {
      const float value = demo_ ? demo_(i) : 0.0f;
      if (CCurveBase* curve = graph_->GetCurve(static_cast<unsigned>(i))) curve->PushData(value, 1);
    }
    graph_->AddDataLen();
    ++demoSamples_;
    // Pause sets the pace, and a false result ends the loop.
    if (!threads_.Pause(timings_.demoMs)) break;
  }
}
