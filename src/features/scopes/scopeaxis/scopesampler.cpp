/*
 * Turns the records a data service hands in into points on the curves of a graph. A complete block
 * is checked and drawn at once on the calling thread, while a stream record is unpacked into a
 * pooled frame and queued, and the stream consumer draws it later through the same sample decoder.
 * Progress, completion and abort go to the target window as posted messages. When a stream fills
 * the graph's buffer, the rows are copied and queued for saving.
 */
#include "scopeaxis/scopesampler.h"

#include "scopeaxis/scopedecode.h"
#include "scopebase/scopesupport.h"
#include "waveview/waveviewapi.h"

namespace {
// A capture's upload counts in 64ths.
constexpr int kProgressFull = 64;
}  // namespace

CScopeSampler::CScopeSampler(CWaveViewAPI* graph, HWND target, const SamplerTimings& timings)
    : graph_(graph), target_(target), threads_(graph, {timings.idleWaitMs, timings.redrawMs}) {}

CScopeSampler::~CScopeSampler() { Stop(); }

// Takes no lock and stops no thread, so call it before Start: the consumer reads these entries for
// each sample.
void CScopeSampler::SetChannels(const SCOPE_CHANNEL channels[4]) {
  for (int i = 0; i < 4; ++i) channels_[i] = channels[i];
}

void CScopeSampler::Start(int layoutCode, bool continuous) {
  // Stopping first keeps the consumer of the earlier run from decoding with the new layout code.
  threads_.Stop();
  layoutCode_ = layoutCode;
  if (continuous) {
    threads_.StartStream([this](OSC_FRAME* frame) { ConsumeFrame(frame); });
  } else {
    threads_.StartIdle();
  }
}

void CScopeSampler::Stop() { threads_.Stop(); }

void CScopeSampler::OnOscData(void* record) {
  const auto* data = static_cast<const OSC_DATA*>(record);
  if (!data || !threads_.Running()) return;
  if (data->bAbort) {
    PostMessage(target_, WM_OSC_STOP, 0, 0);
    return;
  }
  if (data->nKind == OSC_KIND_BLOCK) {
    // An incomplete block only reports how far it is: 32 in lParam is half of kProgressFull.
    if (!data->IsComplete()) {
      PostMessage(target_, WM_OSC_PROGRESS, 0, data->nProgress);
      return;
    }
    // Every channel of equal length, at most four.
    if (data->channels.empty() || data->channels.size() > static_cast<std::size_t>(kOscFrameChannels)) {
      threads_.CountDropped();
      return;
    }
    const std::size_t n = data->channels.begin()->second.size();
    // All channels are checked before the first sample is pushed, so a refused block leaves the
    // curves as they were. Equal lengths also keep samples[j] below within each vector.
    for (const auto& [number, samples] : data->channels) {
      if (samples.size() != n || number < 1 || number > kOscFrameChannels) {
        threads_.CountDropped();
        return;
      }
    }
    for (std::size_t j = 0; j < n; ++j) {
      for (const auto& [number, samples] : data->channels) PushSample(number - 1, samples[j]);
    }
    // Set before the message is posted, so that whoever handles WM_OSC_FINISHED finds the whole
    // length.
    graph_->SetCurDataLen(static_cast<int>(n));
    PostMessage(target_, WM_OSC_FINISHED, 0, kProgressFull);
    return;
  }
  if (data->nKind != OSC_KIND_STREAM) return;
  OSC_FRAME* frame = threads_.FreeFrame();
  if (!frame) return;
  int count = 0;
  // A frame taken from the free list must leave here through Queue or Refuse, or the pool would
  // lose it.
  if (!FillFrameChannels(data->channels, frame->channel, count)) {
    threads_.Refuse(frame);
    return;
  }
  frame->count = count;
  threads_.Queue(frame);
}

void CScopeSampler::PushSample(int slot, std::int32_t raw) {
  if (slot < 0 || slot >= kOscFrameChannels) return;
  const SCOPE_CHANNEL& ch = channels_[slot];
  const int kind = slot < 2 ? scope::CHN_VARIABLE : ch.kind;
  const int bits = scope::BitCount(kind);
  if (bits > 0) {
    for (int b = 0; b < bits; ++b) {
      // Bit b goes to curve b: 0xA5 gives 1, 0, 1, 0, 0, 1, 0, 1 from bit 0 up. Bits beyond the
      // count are ignored.
      if (ch.bits[b]) ch.bits[b]->PushData((raw >> b) & 1 ? 1.0f : 0.0f, 1);
    }
    return;
  }
  if (kind != scope::CHN_VARIABLE || !ch.curve) return;
  ch.curve->PushData(
      scope::RawToValue(layoutCode_.load(std::memory_order_relaxed), slot, raw, ch.isSigned, ch.decimals), 1);
}

void CScopeSampler::ConsumeFrame(OSC_FRAME* frame) {
  const std::size_t n = frame->count > 0 ? frame->channel[0].samples.size() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < frame->count; ++c) PushSample(frame->channel[c].slot, frame->channel[c].samples[i]);
    graph_->AddDataLen();
    // Tested after each row, not each frame, so a buffer that fills in the middle of a frame is
    // copied before the next row is pushed.
    if (graph_->GetCurDataLen() >= WAVE_MAX_SAMPLES) QueueSnapshot();
  }
  threads_.CountDrawn();
}

void CScopeSampler::QueueSnapshot() {
  if (!threads_.HasSaveFunction()) return;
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
    // Each bit curve that is 1 adds its weight to the row: bits 0, 2, 5 and 7 give 1 + 4 + 32 +
    // 128 = 165. A bit without a curve or data counts as 0.
    column.assign(static_cast<std::size_t>(snap->rows), 0.f);
    for (int b = 0; b < bits; ++b) {
      const float* data = ch.bits[b] ? ch.bits[b]->GetData() : nullptr;
      if (!data) continue;
      for (int r = 0; r < snap->rows; ++r) {
        if (data[r] == 1.0f) column[static_cast<std::size_t>(r)] += static_cast<float>(1 << b);
      }
    }
  }
  threads_.QueueSave(std::move(snap));
}
