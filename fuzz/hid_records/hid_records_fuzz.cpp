// Fuzz target: the USB link's receive path, reports into records
// (CHidRecordDemux's own stream form: a mode byte, then reports each with a
// length byte).
#include <cstring>

#include "../fuzzsupport.h"
#include "portlayer/hidrecorddemux.h"

namespace {

class CountingSink : public CHidRecordDemux::ISink {
 public:
  void OnAppBytes(const BYTE* data, int len) override { Take(data, len); }
  void OnOscBytes(const BYTE* data, int len) override { Take(data, len); }
  std::size_t bytes = 0;

 private:
  void Take(const BYTE* data, int len) {
    FuzzCheck(len >= 0 && len <= kHidRecordMaxPayload, "a record hands out at most its payload");
    BYTE copy[kHidRecordMaxPayload];
    std::memcpy(copy, data, static_cast<std::size_t>(len));  // the bytes must be readable
    bytes += static_cast<std::size_t>(len);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  CountingSink sink;
  CHidRecordDemux::FeedStream(data, size, sink);
  FuzzCheck(sink.bytes <= (size / kHidRecordBytes + 1) * kHidRecordMaxPayload, "no more payload than reports");
  return 0;
}
