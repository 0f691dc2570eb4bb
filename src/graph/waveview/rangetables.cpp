/*
 * Looks up Y-range steps in two fixed ascending tables: one finds the position of a given grid
 * step, the other picks a step that fits a peak value.
 */
#include "rangetables.h"

#include <cmath>
#include <iterator>

namespace waveview {

namespace {
// Must match the texts in GridStepTexts entry for entry, since an index found here also names the
// text.
constexpr double kGridSteps[] = {0.01, 0.02, 0.05, 0.10, 0.20,  0.50,  1,     2,     5,    10,
                                 20,   50,   100,  200,  500,   1000,  1500,  2000,  2500, 3000,
                                 3500, 4000, 4500, 5000, 10000, 20000, 50000, 100000};
// Unlike the grid steps, this ladder has no 4500.
constexpr double kSymmetricLadder[] = {0.01, 0.02, 0.05, 0.1,  0.2,  0.5,   1,     2,     5,
                                       10,   20,   50,   100,  200,  500,   1000,  1500,  2000,
                                       2500, 3000, 3500, 4000, 5000, 10000, 20000, 50000, 100000};
constexpr double kGridTolerance = 0.000001;
constexpr double kPeakShare = 0.8;     // the peak fills 80 % of the half range
constexpr double kHalfRangeSteps = 5;  // grid steps above (and below) zero
}  // namespace

const QStringList& GridStepTexts() {
  static const QStringList texts = {"0.01", "0.02", "0.05", "0.10", "0.20",  "0.50",  "1",     "2",     "5",    "10",
                                    "20",   "50",   "100",  "200",  "500",   "1000",  "1500",  "2000",  "2500", "3000",
                                    "3500", "4000", "4500", "5000", "10000", "20000", "50000", "100000"};
  return texts;
}

int GridStepIndex(float step) {
  for (int i = 0; i < static_cast<int>(std::size(kGridSteps)); ++i)
    if (std::fabs(kGridSteps[i] - static_cast<double>(step)) < kGridTolerance) return i;
  return -1;
}

double SymmetricStep(float peak) {
  const double x = static_cast<double>(peak) / kPeakShare / kHalfRangeSteps;
  double step = 1.0;
  for (std::size_t i = 0; i + 1 < std::size(kSymmetricLadder); ++i)
    if (kSymmetricLadder[i] <= x && x <= kSymmetricLadder[i + 1]) step = kSymmetricLadder[i + 1];
  return step;
}

}  // namespace waveview
