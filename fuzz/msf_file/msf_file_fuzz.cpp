// Fuzz target: a mechanism-analysis curve file (.msf). Its reading keeps the
// fscanf semantics (numbers as far as they go); nothing is read or written
// beyond the caller's arrays.
#include <vector>

#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "mechkit/mechcurvefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  const QString path = FuzzFile(data, size, "curve.msf");
  constexpr int kCapacity = 64;  // small arrays: an overrun shows at once
  std::vector<double> freq(kCapacity), phase(kCapacity), gain(kCapacity);
  mechkit::tagMechCurveHeader header;
  int rows = -1;
  if (mechkit::ReadMechCurveFile(path, header, freq.data(), phase.data(), gain.data(), kCapacity, &rows) == 0) {
    FuzzCheck(header.count >= 0 && header.count <= kCapacity, "the count is limited to the capacity");
    FuzzCheck(rows >= 0 && rows <= kCapacity, "rows within the capacity");
  }
  (void)mechkit::MechCurveFileType(path);
  return 0;
}
