// CSplitFft: the forward complex FFT of the frequency-response maths, on
// split arrays (real parts and imaginary parts apart) so that the compiler
// can run the butterflies of a stage several at a time.
//
//   X[k] = sum over m of x[m] * e^(-2 pi j k m / N),  N a power of two >= 4
//
// Unnormalised, in place: bit-reversed reordering (or data written in that
// order by the caller), then the radix-2 decimation-in-time stages, two at a
// time; the twiddles of every stage lie contiguous, and on processors with
// AVX2 the butterflies run four at a time. Two
// real signals x and y go through one transform as z = x + j y and are
// parted again with SplitPair. An object is immutable after construction and
// may be shared by threads; Cached() hands out one per size.
#pragma once

#include <cstddef>
#include <vector>

namespace probekit {

class CSplitFft {
 public:
  explicit CSplitFft(std::size_t n);  // n a power of two >= 4
  std::size_t Size() const { return n_; }

  void Forward(double* re, double* im) const;
  // The same on data already put in bit-reversed order: value m at Reversed()[m].
  void ForwardReordered(double* re, double* im) const;
  const std::vector<unsigned>& Reversed() const { return reversed_; }

  // The transform of N points, made on first use and kept for the process.
  static const CSplitFft& Cached(std::size_t n);

  // Z = FFT(x + j y) -> X[k] and Y[k] for k = 0 .. N/2:
  //   X[k] = (Z[k] + conj Z[N-k]) / 2,  Y[k] = (Z[k] - conj Z[N-k]) / 2j.
  static void SplitPair(const double* zr, const double* zi, std::size_t n, double* xr, double* xi, double* yr,
                        double* yi);

 private:
  std::size_t n_;
  std::vector<unsigned> reversed_;  // the bit-reversed index of every index
  std::vector<double> wr_, wi_;     // the stage of half h: twiddle i at h + i, e^(-j pi i / h)
};

}  // namespace probekit
