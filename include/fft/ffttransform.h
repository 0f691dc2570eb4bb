// CFFTTransform: the forward radix-2 decimation-in-time FFT on complex doubles
// with which the spectrum window turns a channel's samples into magnitudes.
//
//   X[k] = sum over n of x[n] * e^(-i * kFullTurn * k * n / N),  N = 2^m
//
// Forward, unnormalised (nothing is divided by N), no window, the mean is
// kept. The twiddle table is built with the full-turn constant kFullTurn
// (6.283185307178, 1.59e-12 below 2*pi), as the spectra of stored waveforms
// have always been computed with it.
//
// Arithmetically this is the textbook iterative algorithm: the input is put
// in bit-reversed order, then stage s = 1 .. m joins neighbouring blocks of
// half = 2^(s-1) points with the butterflies t = w * b; b = a - t; a = a + t,
// w = twiddles[j * N / 2^s]. Only the order of the work differs: the
// bit-reversed copy runs in cache-sized tiles, two stages are done per pass
// over the data, and large transforms are finished block by block (depth
// first) so that the small stages run in the cache. On processors with AVX2
// and FMA the butterflies are computed two at a time.
//
// An object is immutable after construction and may be shared by threads.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

using Complex = std::complex<double>;

// The complex arithmetic of the transform.
inline Complex ComplexAdd(const Complex& a, const Complex& b) { return {a.real() + b.real(), a.imag() + b.imag()}; }
inline Complex ComplexSub(const Complex& a, const Complex& b) { return {a.real() - b.real(), a.imag() - b.imag()}; }
inline Complex ComplexMul(const Complex& a, const Complex& b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.imag() * b.real() + a.real() * b.imag()};
}

class CFFTTransform {
 public:
  // The full turn with which the twiddles are computed (radians).
  static constexpr double kFullTurn = 6.283185307178;
  // Largest order accepted: 2^26 points (1 GiB of complex doubles).
  static constexpr int kMaxOrder = 26;

  // A transform of N = 2^m points. An order outside 0 to kMaxOrder gives an
  // invalid transform (Size() 0) whose Transform does nothing.
  explicit CFFTTransform(int m);
  ~CFFTTransform();
  CFFTTransform(const CFFTTransform&) = delete;
  CFFTTransform& operator=(const CFFTTransform&) = delete;

  bool IsValid() const { return n_ > 0; }
  int Order() const { return m_; }
  std::size_t Size() const { return n_; }

  // twiddles[k] = (cos a, sin a), a = -k * kFullTurn / N, k = 0 .. N/2 - 1.
  const std::vector<Complex>& Twiddles() const { return twiddles_; }

  // Reads N values from `in` and writes their transform to `out` (both hold
  // at least N values; `in` is not changed). `in` and `out` may be the same
  // array; other overlaps are not allowed.
  void Transform(const Complex* in, Complex* out) const;

  // The order m with 2^m = n when n is a power of two, else -1.
  static int OrderOf(std::size_t n);

  // Whether the AVX2/FMA butterflies are used; ForcePortable() switches to
  // the plain ones (to compare the two).
  bool IsWide() const { return wide_; }
  void ForcePortable() { wide_ = false; }

 private:
  void BitReversedCopy(const Complex* in, Complex* out) const;
  void Stages(Complex* x, int logn, int from) const;
  void StagesInCache(Complex* x, int logn, int from) const;
  void Fused(Complex* x, std::size_t n, std::size_t h) const;
  void Single(Complex* x, std::size_t n, std::size_t half) const;
  const Complex* StageTwiddles(std::size_t half) const { return stageTwiddles_.data() + (half - 1); }
  const double* PreparedTwiddles(std::size_t half) const { return preparedTwiddles_.data() + 4 * (half - 2); }

  int m_ = 0;
  std::size_t n_ = 0;
  std::vector<Complex> twiddles_;
  // The twiddles of each stage, contiguous: the stage that joins two halves
  // of `half` points uses twiddles[j * (N/2) / half], j < half, stored at
  // offset half - 1. Same values as the table, laid out for streaming.
  std::vector<Complex> stageTwiddles_;
  // The twiddles of the stages with half 2 .. kPreparedHalf for the AVX2
  // butterflies: per pair j, j + 1 the doubles wr_j wr_j wr_j+1 wr_j+1
  // wi_j wi_j wi_j+1 wi_j+1, stage `half` at offset 4 * (half - 2).
  std::vector<double> preparedTwiddles_;
  // Bit reversal of the middle bits of an index (tiled copy, see the source).
  std::vector<unsigned> middleReversed_;
  bool wide_ = false;  // the AVX2/FMA butterflies are used
};
