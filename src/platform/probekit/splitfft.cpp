#include "splitfft.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

// The loops below get an AVX2 copy chosen when the library loads (an ifunc).
// ThreadSanitizer instruments the chooser, which then runs before the
// sanitizer's runtime is set up and crashes the program while it loads: its
// builds keep the plain copy.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define ZELK_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZELK_AVX2_CLONES
#endif

namespace probekit {

namespace {

// Two radix-2 stages in one pass over groups of 4h points: the stage of
// half h (twiddles wa = e^(-j pi i / h)) and the stage of half 2h (twiddles
// wb = e^(-j pi i / 2h) for the first pair and -j wb for the second).
// The pointers address the four quarters of a group; they never overlap.
ZELK_AVX2_CLONES
void FusedPass(double* __restrict r0, double* __restrict i0, double* __restrict r1, double* __restrict i1,
               double* __restrict r2, double* __restrict i2, double* __restrict r3, double* __restrict i3,
               const double* __restrict war, const double* __restrict wai, const double* __restrict wbr,
               const double* __restrict wbi, std::size_t h) {
  for (std::size_t i = 0; i < h; ++i) {
    // stage of half h: (0, 1) and (2, 3)
    const double t1r = war[i] * r1[i] - wai[i] * i1[i];
    const double t1i = war[i] * i1[i] + wai[i] * r1[i];
    const double t3r = war[i] * r3[i] - wai[i] * i3[i];
    const double t3i = war[i] * i3[i] + wai[i] * r3[i];
    const double a0r = r0[i] + t1r, a0i = i0[i] + t1i;
    const double a1r = r0[i] - t1r, a1i = i0[i] - t1i;
    const double a2r = r2[i] + t3r, a2i = i2[i] + t3i;
    const double a3r = r2[i] - t3r, a3i = i2[i] - t3i;
    // stage of half 2h: (0, 2) with wb, (1, 3) with -j wb
    const double ur = wbr[i] * a2r - wbi[i] * a2i;
    const double ui = wbr[i] * a2i + wbi[i] * a2r;
    const double vr = wbr[i] * a3i + wbi[i] * a3r;  // -j (wb a3)
    const double vi = -(wbr[i] * a3r - wbi[i] * a3i);
    r0[i] = a0r + ur;
    i0[i] = a0i + ui;
    r2[i] = a0r - ur;
    i2[i] = a0i - ui;
    r1[i] = a1r + vr;
    i1[i] = a1i + vi;
    r3[i] = a1r - vr;
    i3[i] = a1i - vi;
  }
}

ZELK_AVX2_CLONES
void SinglePass(double* __restrict r0, double* __restrict i0, double* __restrict r1, double* __restrict i1,
                const double* __restrict wr, const double* __restrict wi, std::size_t h) {
  for (std::size_t i = 0; i < h; ++i) {
    const double tr = wr[i] * r1[i] - wi[i] * i1[i];
    const double ti = wr[i] * i1[i] + wi[i] * r1[i];
    r1[i] = r0[i] - tr;
    i1[i] = i0[i] - ti;
    r0[i] += tr;
    i0[i] += ti;
  }
}

}  // namespace

CSplitFft::CSplitFft(std::size_t n) : n_(n), reversed_(n), wr_(n, 1.0), wi_(n, 0.0) {
  int bits = 0;
  while ((std::size_t{1} << bits) < n_) ++bits;
  for (std::size_t i = 0; i < n_; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    reversed_[i] = static_cast<unsigned>(r);
  }
  for (std::size_t h = 1; h < n_; h *= 2) {
    for (std::size_t i = 0; i < h; ++i) {
      const double a = -std::numbers::pi * static_cast<double>(i) / static_cast<double>(h);
      wr_[h + i] = std::cos(a);
      wi_[h + i] = std::sin(a);
    }
  }
}

void CSplitFft::Forward(double* re, double* im) const {
  for (std::size_t i = 0; i < n_; ++i) {
    const std::size_t r = reversed_[i];
    if (r > i) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  ForwardReordered(re, im);
}

void CSplitFft::ForwardReordered(double* re, double* im) const {
  const std::size_t n = n_;
  // Stages of half 1 and 2 together: a radix-4 butterfly with the twiddles
  // 1 and -j.
  for (std::size_t b = 0; b < n; b += 4) {
    const double r0 = re[b] + re[b + 1], i0 = im[b] + im[b + 1];
    const double r1 = re[b] - re[b + 1], i1 = im[b] - im[b + 1];
    const double r2 = re[b + 2] + re[b + 3], i2 = im[b + 2] + im[b + 3];
    const double r3 = re[b + 2] - re[b + 3], i3 = im[b + 2] - im[b + 3];
    re[b] = r0 + r2;
    im[b] = i0 + i2;
    re[b + 2] = r0 - r2;
    im[b + 2] = i0 - i2;
    // (r3 + j i3) * -j = i3 - j r3
    re[b + 1] = r1 + i3;
    im[b + 1] = i1 - r3;
    re[b + 3] = r1 - i3;
    im[b + 3] = i1 + r3;
  }
  std::size_t h = 4;
  for (; 4 * h <= n; h *= 4) {
    for (std::size_t b = 0; b < n; b += 4 * h) {
      FusedPass(re + b, im + b, re + b + h, im + b + h, re + b + 2 * h, im + b + 2 * h, re + b + 3 * h, im + b + 3 * h,
                wr_.data() + h, wi_.data() + h, wr_.data() + 2 * h, wi_.data() + 2 * h, h);
    }
  }
  if (h < n) {  // an odd number of stages: the last one alone
    for (std::size_t b = 0; b < n; b += 2 * h)
      SinglePass(re + b, im + b, re + b + h, im + b + h, wr_.data() + h, wi_.data() + h, h);
  }
}

const CSplitFft& CSplitFft::Cached(std::size_t n) {
  static std::mutex mutex;
  static std::map<std::size_t, std::unique_ptr<CSplitFft>> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = made[n];
  if (!slot) slot = std::make_unique<CSplitFft>(n);
  return *slot;
}

void CSplitFft::SplitPair(const double* zr, const double* zi, std::size_t n, double* xr, double* xi, double* yr,
                          double* yi) {
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const std::size_t m = (n - k) & (n - 1);
    const double ar = zr[k], ai = zi[k];
    const double br = zr[m], bi = -zi[m];  // conj Z[N-k]
    xr[k] = 0.5 * (ar + br);
    xi[k] = 0.5 * (ai + bi);
    // (a - b) / 2j = (ai - bi)/2 - j (ar - br)/2
    yr[k] = 0.5 * (ai - bi);
    yi[k] = -0.5 * (ar - br);
  }
}

}  // namespace probekit
