// Fuzz target: the CAN link's receive side. The input is a run of frames of
// 13 bytes each (identifier little-endian, data length as received, 8 data
// bytes), handed over in batches as the receive thread does.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../fuzzsupport.h"
#include "busadapter/zlgcan.h"

namespace {
constexpr std::size_t kRecordLen = 13;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  CZLGCan link;  // unopened: node 127, rings empty
  std::vector<VCI_CAN_OBJ> frames;
  for (std::size_t at = 0; at + kRecordLen <= size; at += kRecordLen) {
    VCI_CAN_OBJ f{};
    f.ID = static_cast<UINT>(data[at]) | (static_cast<UINT>(data[at + 1]) << 8) |
           (static_cast<UINT>(data[at + 2]) << 16) | (static_cast<UINT>(data[at + 3]) << 24);
    f.ExternFlag = 1;
    f.DataLen = data[at + 4];
    std::memcpy(f.Data, data + at + 5, 8);
    frames.push_back(f);
  }
  for (std::size_t at = 0; at < frames.size(); at += kCanFrameObjects) {
    const std::size_t count = std::min<std::size_t>(kCanFrameObjects, frames.size() - at);
    link.ProcessFrames(frames.data() + at, static_cast<int>(count));
  }
  FuzzCheck(link.GetBufLenth() < CJadrIOBase::kRingSize, "application ring within its size");
  FuzzCheck(link.GetOscBufLenth() < CJadrIOBase::kRingSize, "oscilloscope ring within its size");
  return 0;
}
