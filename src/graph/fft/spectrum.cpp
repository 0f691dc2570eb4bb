/*
 * Prepares sampled channels for the transform and turns its output into magnitudes. SplitChannels
 * pads each channel to a power of two, and a transform of that size then feeds Magnitudes one
 * channel at a time. BinSpacingHz needs the padded length too.
 */
#include "fft/spectrum.h"

#include <algorithm>
#include <cmath>

#include "fft/ffttransform.h"

namespace fft {

namespace {
constexpr double kSecondsPerMs = 0.001;
}

std::size_t SplitChannels(const std::vector<float>& samples, std::size_t channels, std::vector<float>& out) {
  out.clear();
  if (channels == 0) return 0;
  // Channels lie one after another; a remainder is dropped. Ten samples in two channels give
  // length 5, n = 8, and the second channel starts at out[8].
  const std::size_t length = samples.size() / channels;
  std::size_t n = 1;
  while (n < length) n *= 2;
  out.resize(channels * n, 0.0f);
  for (std::size_t c = 0; c < channels; ++c) {
    const float* src = samples.data() + c * length;
    std::copy(src, src + length, out.begin() + static_cast<std::ptrdiff_t>(c * n));
  }
  return n;
}

void Magnitudes(const CFFTTransform& transform, const float* values, std::vector<float>& out) {
  const std::size_t n = transform.Size();
  out.assign(n, 0.0f);
  if (n == 0 || !values) return;
  std::vector<Complex> in(n), spectrum(n);
  for (std::size_t k = 0; k < n; ++k) in[k] = Complex(static_cast<double>(values[k]), 0.0);
  transform.Transform(in.data(), spectrum.data());
  for (std::size_t k = 0; k < n; ++k) {
    const float re = static_cast<float>(spectrum[k].real());
    const float im = static_cast<float>(spectrum[k].imag());
    const float power = re * re + im * im;
    out[k] = std::sqrt(power);
  }
}

float BinSpacingHz(float intervalMs, std::size_t n) {
  // Example: 2 ms and n = 8 give 500 / 8 = 62.5 Hz.
  if (intervalMs == 0.0f || n == 0) return 0.0f;
  return static_cast<float>(1.0 / (static_cast<double>(intervalMs) * kSecondsPerMs) / static_cast<double>(n));
}

}  // namespace fft
