#include "fft/columnenvelope.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plot {

bool RunMinMax(const float* values, int first, int last, float& min, float& max) {
  float mn = std::numeric_limits<float>::infinity();
  float mx = -std::numeric_limits<float>::infinity();
  int i = first;
#if defined(__SSE2__)
  // Four lanes, two accumulators each way; min_ps(v, acc) returns acc when v
  // is not a number, so such samples drop out.
  if (last - first + 1 >= 16) {
    __m128 mn0 = _mm_set1_ps(mn), mn1 = mn0, mx0 = _mm_set1_ps(mx), mx1 = mx0;
    for (; i + 7 <= last; i += 8) {
      const __m128 a = _mm_loadu_ps(values + i), b = _mm_loadu_ps(values + i + 4);
      mn0 = _mm_min_ps(a, mn0);
      mn1 = _mm_min_ps(b, mn1);
      mx0 = _mm_max_ps(a, mx0);
      mx1 = _mm_max_ps(b, mx1);
    }
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, _mm_min_ps(mn0, mn1));
    _mm_store_ps(hi, _mm_max_ps(mx0, mx1));
    for (int k = 0; k < 4; ++k) {
      if (lo[k] < mn) mn = lo[k];
      if (hi[k] > mx) mx = hi[k];
    }
  }
#endif
  for (; i <= last; ++i) {
    const float v = values[i];
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
  if (!(mn <= mx)) return false;
  min = mn;
  max = mx;
  return true;
}

}  // namespace plot
