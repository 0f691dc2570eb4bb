// The spectrum maths of the FFT window: how the handed-over samples become
// channels of a power-of-two length, how one channel becomes its magnitude
// spectrum, and where its bins lie on the frequency axis.
#pragma once

#include <cstddef>
#include <vector>

class CFFTTransform;

namespace fft {

// `samples` holds `channels` channels one after another (channel 0 first),
// each L = floor(size / channels) values long; values beyond channels x L are
// not used. Every channel is copied into `out` and padded with zeros to N,
// the smallest power of two not below L (1 when L is 0 or 1), so that `out`
// holds channels x N values. Returns N; 0 when `channels` is 0 (out empty).
std::size_t SplitChannels(const std::vector<float>& samples, std::size_t channels, std::vector<float>& out);

// The magnitudes |X[k]|, k = 0 .. N - 1, of the transform of `values`
// (N = transform.Size() values are read), each computed as
// sqrt(float(float(re)^2 + float(im)^2)) in single precision.
void Magnitudes(const CFFTTransform& transform, const float* values, std::vector<float>& out);

// Distance of two bins in hertz: the sampling frequency 1 / (T x 0.001)
// divided by N, with T the sampling interval in milliseconds; 0 when T or N
// is 0.
float BinSpacingHz(float intervalMs, std::size_t n);

}  // namespace fft
