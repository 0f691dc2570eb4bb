// OSC_FRAME: one stream record of at most four channels on its way from a
// data service's parse thread to an oscilloscope window's consumer thread,
// recycled through COscFrameList (a free list and a data list under one lock).
//
//   OSC_FRAME* f = list.GetFree();          // producer: cleared, never null
//   ... fill f->channel[i], f->count ...    //   unless memory is exhausted
//   list.PushData(f);
//   if (OSC_FRAME* g = list.PopData()) {    // consumer: oldest first
//     ... draw ...; list.PutFree(g);
//   }
//
// A recycled frame keeps the storage of its sample vectors, so steady
// streaming allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "portlayer/jadrdoublelist.h"

// Channels of one frame.
constexpr int kOscFrameChannels = 4;
// Frames allocated up front (more are made when none is free).
constexpr int kOscFramePoolSize = 100;

struct OSC_FRAME_CHANNEL {
  int slot = 0;                       // channel slot 0..3 (channel number - 1)
  std::vector<std::int32_t> samples;  // raw samples
};

struct OSC_FRAME {
  int count = 0;  // channels filled (0..4), all of equal length
  OSC_FRAME_CHANNEL channel[kOscFrameChannels];

  // Count and slots 0, sample vectors emptied (their storage kept).
  void Clear() {
    count = 0;
    for (OSC_FRAME_CHANNEL& c : channel) {
      c.slot = 0;
      c.samples.clear();
    }
  }
};

using COscFrameList = CJadrDoubleList<OSC_FRAME, kOscFramePoolSize>;

// Copies a stream record's channels (numbered 1..N, all of one length) into
// `out`, `count` of them; false when there are none or more than N, when a
// number is out of range or when their lengths differ (the frame is then
// not to be used).
template <std::size_t N, class Channels>
bool FillFrameChannels(const Channels& channels, OSC_FRAME_CHANNEL (&out)[N], int& count) {
  count = 0;
  if (channels.empty() || channels.size() > N) return false;
  const std::size_t n = channels.begin()->second.size();
  for (const auto& [number, samples] : channels) {
    if (samples.size() != n || number < 1 || number > static_cast<int>(N)) return false;
    OSC_FRAME_CHANNEL& c = out[count++];
    c.slot = number - 1;
    c.samples.assign(samples.begin(), samples.end());
  }
  return true;
}
