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
