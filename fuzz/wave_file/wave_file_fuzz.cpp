// Fuzz target: the oscilloscopes' wave files, own and legacy, with columns
// of a small capacity: a file announcing more rows is refused, and a file
// taken stays within its bounds.
#include <cmath>
#include <vector>

#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "scopebase/wavefile.h"

namespace {
constexpr int kCapacity = 256;
constexpr int kChannels = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  const QString path = FuzzFile(data, size, "wave.csv");
  for (int legacy = 0; legacy < 2; ++legacy) {
    std::vector<float> time(kCapacity);
    std::vector<std::vector<float>> columns(6, std::vector<float>(kCapacity));
    WAVE_DATA d;
    d.rowCapacity = kCapacity;
    d.timeData = time.data();
    for (int ch = 0; ch < 6; ++ch) d.channelData[ch] = columns[static_cast<std::size_t>(ch)].data();
    const WAVE_HEADER header{path, "Line", "Series", "M1", kChannels};
    QString error;
    const int read = legacy ? ReadLegacyWaveFile(header, &d, error) : ReadWaveFile(header, error, &d);
    if (read) {
      FuzzCheck(d.sampleCount >= 0 && d.sampleCount <= kCapacity, "rows within the capacity");
      // Every sample taken is a finite number (garbage refuses the file).
      for (int r = 0; r < d.sampleCount && r < kCapacity; ++r) {
        if (!legacy) FuzzCheck(std::isfinite(time[static_cast<std::size_t>(r)]), "a finite time");
        for (int ch = 0; ch < (legacy ? 6 : kChannels); ++ch)
          FuzzCheck(std::isfinite(columns[static_cast<std::size_t>(ch)][static_cast<std::size_t>(r)]),
                    "a finite sample");
      }
      FuzzCheck(d.trigParams.size() <= static_cast<std::size_t>(kWaveMaxListEntries) &&
                    d.fcodeInfos.size() <= static_cast<std::size_t>(kWaveMaxListEntries),
                "lists within their bound");
    } else {
      FuzzCheck(!error.isEmpty(), "a refusal says why");
    }
  }
  int rows = 0;
  if (ReadWaveRowCount(path, rows)) FuzzCheck(rows >= 0 && rows <= kWaveMaxRows, "an announced count within bounds");
  if (ReadLegacyRowCount(path, rows)) FuzzCheck(rows >= 0 && rows <= kWaveMaxRows, "a legacy count within bounds");
  (void)IsOwnWaveFile(path);
  return 0;
}
