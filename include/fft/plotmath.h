// Small pieces of arithmetic that the waveform graph and the spectrum graph
// share: the nearest sample of an ascending axis, the value texts of a Y
// scale, the 1-2-5 step ladder of the centred automatic range and the
// conversion of a scaled coordinate to a pixel.
#pragma once

#include <QString>
#include <cstddef>

namespace plot {

// Nearest sample of `value` on an ascending axis of n samples: with i the
// first index whose axis value is greater than `value`, i - 1 when 0 < i and
// value lies strictly closer to axis[i - 1] than to axis[i], else i; n - 1
// when no axis value is greater; -1 when n is 0. Binary search.
int NearestIndex(const float* axis, int n, float value);

// The first index whose axis value is at least `value` (n when none), and the
// last index whose axis value is at most `value` (-1 when none). Binary search.
int FirstAtLeast(const float* axis, int n, float value);
int LastAtMost(const float* axis, int n, float value);

// Value of a curve at `t` on an ascending axis, linearly interpolated between
// the neighbouring samples in single precision; the first value at or before
// the first sample, the last at or after the last. 0 when n is 0.
float Interpolate(const float* axis, const float* values, int n, float t);

// printf format of a value with `decimals`: 1 gives "%0.2f", 2 and 3 give
// "%0.3f", any other number "%0.1f".
const char* ValueFormat(int decimals);
QString FormatValue(float value, int decimals);

// A Y range of ten grid steps around data from `min` to `max`: the step is
// the first of 0.01, 0.02, 0.05, 0.1 ... 1e8, 2e8 (1-2-5 ladder) that is not
// below (max - min) * 2 / 10 (1 when that is 0 or above 2e8); with
// c = floor((max + min) / 2 / step) the range is ((c + 5) step, (c - 5) step).
struct Range {
  float max;
  float min;
};
Range CenteredRange(float min, float max);
// The ladder step of CenteredRange alone.
double LadderStep(double f);

// A scaled coordinate (pixels from an origin, possibly fractional, huge or
// not a number) as an integer pixel, truncated toward zero. Coordinates far
// outside any picture are clamped to +-kPixelLimit so that they still draw
// as a line leaving the picture; not-a-number gives 0.
constexpr int kPixelLimit = 1 << 22;
inline int TruncPixel(float v) {
  if (!(v == v)) return 0;
  if (v > static_cast<float>(kPixelLimit)) return kPixelLimit;
  if (v < -static_cast<float>(kPixelLimit)) return -kPixelLimit;
  return static_cast<int>(v);
}

}  // namespace plot
