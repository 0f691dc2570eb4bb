// Fuzz target: a .ecam cam file, parsed from its bytes and read from a file.
// A file taken is within the reader's bounds.
#include <cmath>

#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "kinemap/camfile.h"

// Gives the same bytes to both readers, in memory first and then through a file, and holds both to
// the same rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (int way = 0; way < 2; ++way) {
    // Made anew for each way, so points from the first reader cannot be mistaken for the second's,
    // and an empty list after a refusal shows that no point was left behind.
    kinemap::tagECamFile cam;
    kinemap::tagECamFileProblem problem;
    const bool taken = way == 0 ? kinemap::ParseECamBytes(bytes, cam, &problem)
                                : kinemap::LoadECamFile(FuzzFile(data, size, "cam.ecam"), cam, &problem);
    if (!taken) {
      FuzzCheck(cam.points.empty(), "a refused file changes nothing");
      continue;
    }
    // Taking a file implies at least one point; an empty result has to come back as a refusal.
    FuzzCheck(!cam.points.empty() && cam.points.size() <= static_cast<std::size_t>(kinemap::kMaxFilePoints),
              "the point count lies within its bounds");
    for (const tagECamKeyPoint& p : cam.points) {
      FuzzCheck(std::isfinite(p.master) && std::fabs(p.master) <= kinemap::kMaxPointValue, "a master within bounds");
      FuzzCheck(std::isfinite(p.slave) && std::fabs(p.slave) <= kinemap::kMaxPointValue, "a slave within bounds");
      FuzzCheck(p.type == kECamLinear || p.type == kECamPoly, "a known segment type");
    }
  }
  return 0;
}
