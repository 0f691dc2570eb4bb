// Fuzz target: the channel block of an N-device wave file (the pre-reader
// of the oscilloscopes of devices of modules).
#include <vector>

#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "scopebase/nwave.h"
#include "scopebase/wavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  std::vector<int> ids;
  int errorText = 0;
  if (ReadWaveChannelIds(FuzzFile(data, size, "bus.csv"), ids, errorText)) {
    FuzzCheck(!ids.empty() && ids.size() <= static_cast<std::size_t>(kWaveMaxChannels), "ids within bounds");
  } else {
    FuzzCheck(errorText != 0, "a refusal names its text");
  }
  return 0;
}
