/*
 * Searches an ascending axis by bisection, interpolates on it, formats values as text and picks a
 * rounded display range around the data. Index lookups can return -1 or n when nothing fits, so
 * callers check before reading. CenteredRange gets its grid step from LadderStep.
 */
#include "fft/plotmath.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {
// The 1-2-5 ladder of the centred range, 0.01 to 2e8.
constexpr double kLadder[] = {0.01,    0.02,    0.05,    0.1,      0.2,      0.5,      1,         2,
                              5,       10,      20,      50,       100,      200,      500,       1000,
                              2000,    5000,    10000,   20000,    50000,    100000,   200000,    500000,
                              1000000, 2000000, 5000000, 10000000, 20000000, 50000000, 100000000, 200000000};
constexpr int kRangeSteps = 5;  // grid steps above and below the centre
}  // namespace

int FirstAtLeast(const float* axis, int n, float value) {
  if (!axis || n <= 0) return 0;
  return static_cast<int>(std::lower_bound(axis, axis + n, value) - axis);
}

int LastAtMost(const float* axis, int n, float value) {
  if (!axis || n <= 0) return -1;
  return static_cast<int>(std::upper_bound(axis, axis + n, value) - axis) - 1;
}

int NearestIndex(const float* axis, int n, float value) {
  if (!axis || n <= 0) return -1;
  const int i = static_cast<int>(std::upper_bound(axis, axis + n, value) - axis);  // first axis[i] > value
  if (i >= n) return n - 1;
  // Strict comparison, so a tie goes to the later sample.
  if (i > 0 && value - axis[i - 1] < axis[i] - value) return i - 1;
  return i;
}

float Interpolate(const float* axis, const float* values, int n, float t) {
  if (!axis || !values || n <= 0) return 0.0f;
  if (t <= axis[0]) return values[0];
  if (t >= axis[n - 1]) return values[n - 1];
  // The clamps above leave a numeric t strictly inside the axis, so i is 1 to n - 1 and the
  // divisor is positive even with repeated axis values.
  const int i = static_cast<int>(std::upper_bound(axis, axis + n, t) - axis);
  return values[i - 1] + (values[i] - values[i - 1]) / (axis[i] - axis[i - 1]) * (t - axis[i - 1]);
}

const char* ValueFormat(int decimals) {
  if (decimals == 1) return "%0.2f";
  if (decimals == 2 || decimals == 3) return "%0.3f";
  return "%0.1f";
}

QString FormatValue(float value, int decimals) {
  return QString::asprintf(ValueFormat(decimals), static_cast<double>(value));
}

double LadderStep(double f) {
  // Constant data would otherwise get the smallest step, 0.01.
  if (f == 0.0) return 1.0;
  for (double step : kLadder)
    if (step >= f) return step;
  return 1.0;  // above the ladder
}

// On the ladder the step is at least a fifth of the span, so five steps either side of the floored
// centre still cover the data.
Range CenteredRange(float min, float max) {
  const float f = (max - min) * 2.0f / 10.0f;
  const double step = LadderStep(f);
  const double c = std::floor(static_cast<double>((max + min) / 2.0f) / step);
  return {static_cast<float>((c + kRangeSteps) * step), static_cast<float>((c - kRangeSteps) * step)};
}

}  // namespace plot
