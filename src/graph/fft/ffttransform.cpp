#include "fft/ffttransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELK_FFT_X86 1
#endif

namespace {

// Blocks of up to 2^kCacheOrder points (64 KiB) are finished stage by stage;
// larger ones are split into quarters (or halves) first.
constexpr int kCacheOrder = 12;
// The bit-reversed copy moves tiles of 2^kTileOrder x 2^kTileOrder points.
constexpr int kTileOrder = 3;
constexpr std::size_t kTile = std::size_t{1} << kTileOrder;
constexpr std::size_t kTileReversed[kTile] = {0, 4, 2, 6, 1, 5, 3, 7};
// Stages up to this half keep their twiddles prepared for the AVX2
// butterflies (larger stages are limited by memory, not by shuffles).
constexpr std::size_t kPreparedHalf = std::size_t{1} << 12;

std::size_t ReverseBits(std::size_t i, int bits) {
  std::size_t r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (i & 1);
    i >>= 1;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Portable butterflies
// ---------------------------------------------------------------------------

inline void Butterfly(Complex& a, Complex& b, const Complex& w) {
  const Complex t = ComplexMul(w, b);
  b = ComplexSub(a, t);
  a = ComplexAdd(a, t);
}

// Stage 1 (half 1) and stage 2 (half 2) over every block of 4 points. The
// twiddle of stage 1 and the first one of stage 2 are (1, -0), by which a
// multiplication changes no finite value, so it is left out.
void FirstTwoPortable(Complex* x, std::size_t n, const Complex& w1) {
  for (std::size_t k = 0; k < n; k += 4) {
    const Complex y0 = ComplexAdd(x[k], x[k + 1]), y1 = ComplexSub(x[k], x[k + 1]);
    const Complex y2 = ComplexAdd(x[k + 2], x[k + 3]), y3 = ComplexSub(x[k + 2], x[k + 3]);
    const Complex t = ComplexMul(w1, y3);
    x[k] = ComplexAdd(y0, y2);
    x[k + 2] = ComplexSub(y0, y2);
    x[k + 1] = ComplexAdd(y1, t);
    x[k + 3] = ComplexSub(y1, t);
  }
}

// One stage joining halves of `half` points in every block of 2 * half.
void SinglePortable(Complex* x, std::size_t n, std::size_t half, const Complex* w) {
  for (std::size_t k = 0; k < n; k += 2 * half)
    for (std::size_t j = 0; j < half; ++j) Butterfly(x[k + j], x[k + j + half], w[j]);
}

// Two stages in one pass: halves of h points (twiddles wa) and then halves of
// 2h points (twiddles wb) in every block of 4h.
void FusedPortable(Complex* x, std::size_t n, std::size_t h, const Complex* wa, const Complex* wb) {
  for (std::size_t k = 0; k < n; k += 4 * h) {
    Complex* p = x + k;
    for (std::size_t j = 0; j < h; ++j) {
      Complex a = p[j], b = p[j + h], c = p[j + 2 * h], d = p[j + 3 * h];
      Butterfly(a, b, wa[j]);
      Butterfly(c, d, wa[j]);
      Butterfly(a, c, wb[j]);
      Butterfly(b, d, wb[j + h]);
      p[j] = a;
      p[j + h] = b;
      p[j + 2 * h] = c;
      p[j + 3 * h] = d;
    }
  }
}

// ---------------------------------------------------------------------------
// AVX2/FMA butterflies: one 256-bit register holds two complex numbers.
// ---------------------------------------------------------------------------
#ifdef ZELK_FFT_X86
#define ZELK_WIDE __attribute__((target("avx2,fma")))

inline double* D(Complex* p) { return reinterpret_cast<double*>(p); }
inline const double* D(const Complex* p) { return reinterpret_cast<const double*>(p); }

// w * b for two complex numbers at once, with the twiddles split into
// wr = (wr0 wr0 wr1 wr1) and wi = (wi0 wi0 wi1 wi1): even lanes
// br*wr - bi*wi, odd lanes bi*wr + br*wi.
ZELK_WIDE inline __m256d MulSplit(__m256d b, __m256d wr, __m256d wi) {
  const __m256d bs = _mm256_permute_pd(b, 0x5);  // bi0 br0 bi1 br1
  return _mm256_fmaddsub_pd(b, wr, _mm256_mul_pd(bs, wi));
}

// Twiddles of a stage as stored in the table: (wr0 wi0 wr1 wi1).
struct TableTw {
  const double* p;
  ZELK_WIDE __m256d Mul(__m256d b, std::size_t j) const {
    const __m256d w = _mm256_loadu_pd(p + 2 * j);
    return MulSplit(b, _mm256_movedup_pd(w), _mm256_permute_pd(w, 0xF));
  }
};

// Twiddles of a stage prepared as (wr0 wr0 wr1 wr1 wi0 wi0 wi1 wi1).
struct PreparedTw {
  const double* p;
  ZELK_WIDE __m256d Mul(__m256d b, std::size_t j) const {
    return MulSplit(b, _mm256_loadu_pd(p + 4 * j), _mm256_loadu_pd(p + 4 * j + 4));
  }
};

template <class Tw>
ZELK_WIDE void SingleWide(Complex* x, std::size_t n, std::size_t half, Tw w) {
  for (std::size_t k = 0; k < n; k += 2 * half) {
    double* a = D(x + k);
    double* b = a + 2 * half;
    for (std::size_t j = 0; j < half; j += 2) {
      const __m256d t = w.Mul(_mm256_loadu_pd(b + 2 * j), j);
      const __m256d av = _mm256_loadu_pd(a + 2 * j);
      _mm256_storeu_pd(b + 2 * j, _mm256_sub_pd(av, t));
      _mm256_storeu_pd(a + 2 * j, _mm256_add_pd(av, t));
    }
  }
}

template <class TwA, class TwB>
ZELK_WIDE void FusedWide(Complex* x, std::size_t n, std::size_t h, TwA wa, TwB wb) {
  const std::size_t hd = 2 * h;  // h points in doubles
  for (std::size_t k = 0; k < n; k += 4 * h) {
    double* p = D(x + k);
    for (std::size_t j = 0; j < h; j += 2) {
      double* q = p + 2 * j;
      __m256d a = _mm256_loadu_pd(q), b = _mm256_loadu_pd(q + hd);
      __m256d c = _mm256_loadu_pd(q + 2 * hd), d = _mm256_loadu_pd(q + 3 * hd);
      __m256d t = wa.Mul(b, j);
      b = _mm256_sub_pd(a, t);
      a = _mm256_add_pd(a, t);
      t = wa.Mul(d, j);
      d = _mm256_sub_pd(c, t);
      c = _mm256_add_pd(c, t);
      t = wb.Mul(c, j);
      c = _mm256_sub_pd(a, t);
      a = _mm256_add_pd(a, t);
      t = wb.Mul(d, j + h);
      d = _mm256_sub_pd(b, t);
      b = _mm256_add_pd(b, t);
      _mm256_storeu_pd(q, a);
      _mm256_storeu_pd(q + hd, b);
      _mm256_storeu_pd(q + 2 * hd, c);
      _mm256_storeu_pd(q + 3 * hd, d);
    }
  }
}

ZELK_WIDE inline __m256d LoadPair(const Complex* lo, const Complex* hi) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(D(lo))), _mm_loadu_pd(D(hi)), 1);
}

// The bit-reversed copy with stages 1 to 3 done on the way: the eight points
// that land next to each other in `out` are read, joined in registers and
// stored together (see CFFTTransform::BitReversedCopy for the tiling).
// w2 holds the twiddles of stage 2 and w3 those of stage 3, prepared.
ZELK_WIDE void CopyAndFirstThreeWide(const Complex* in, Complex* out, int m, const unsigned* middleReversed,
                                     const double* w2, const double* w3) {
  const int highShift = m - kTileOrder;
  const std::size_t row = std::size_t{1} << highShift;
  const std::size_t middles = std::size_t{1} << (m - 2 * kTileOrder);
  const __m256d w2r = _mm256_loadu_pd(w2), w2i = _mm256_loadu_pd(w2 + 4);
  const __m256d w3ar = _mm256_loadu_pd(w3), w3ai = _mm256_loadu_pd(w3 + 4);
  const __m256d w3br = _mm256_loadu_pd(w3 + 8), w3bi = _mm256_loadu_pd(w3 + 12);
  for (std::size_t b = 0; b < middles; ++b) {
    const Complex* src = in + (b << kTileOrder);
    Complex* dst = out + (static_cast<std::size_t>(middleReversed[b]) << kTileOrder);
    for (std::size_t c = 0; c < kTile; ++c) {
      // x[r] = src[rev(r) * row + c]: x0 row 0, x1 row 4, x2 row 2, x3 row 6,
      // x4 row 1, x5 row 5, x6 row 3, x7 row 7.
      const Complex* s = src + c;
      const __m256d x02 = LoadPair(s, s + 2 * row), x13 = LoadPair(s + 4 * row, s + 6 * row);
      const __m256d x46 = LoadPair(s + row, s + 3 * row), x57 = LoadPair(s + 5 * row, s + 7 * row);
      // stage 1
      const __m256d y02 = _mm256_add_pd(x02, x13), y13 = _mm256_sub_pd(x02, x13);
      const __m256d y46 = _mm256_add_pd(x46, x57), y57 = _mm256_sub_pd(x46, x57);
      // stage 2: (y0, y2) and (y1, y3) with the twiddles (w0 | w1)
      const __m256d y01 = _mm256_permute2f128_pd(y02, y13, 0x20), y23 = _mm256_permute2f128_pd(y02, y13, 0x31);
      const __m256d y45 = _mm256_permute2f128_pd(y46, y57, 0x20), y67 = _mm256_permute2f128_pd(y46, y57, 0x31);
      __m256d t = MulSplit(y23, w2r, w2i);
      const __m256d z01 = _mm256_add_pd(y01, t), z23 = _mm256_sub_pd(y01, t);
      t = MulSplit(y67, w2r, w2i);
      const __m256d z45 = _mm256_add_pd(y45, t), z67 = _mm256_sub_pd(y45, t);
      // stage 3: (z0, z4), (z1, z5) with (w0 | w1); (z2, z6), (z3, z7) with (w2 | w3)
      Complex* d = dst + (kTileReversed[c] << highShift);
      double* o = D(d);
      t = MulSplit(z45, w3ar, w3ai);
      _mm256_storeu_pd(o, _mm256_add_pd(z01, t));
      _mm256_storeu_pd(o + 8, _mm256_sub_pd(z01, t));
      t = MulSplit(z67, w3br, w3bi);
      _mm256_storeu_pd(o + 4, _mm256_add_pd(z23, t));
      _mm256_storeu_pd(o + 12, _mm256_sub_pd(z23, t));
    }
  }
}

bool CpuHasWideButterflies() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

}  // namespace

CFFTTransform::CFFTTransform(int m) {
  if (m < 0 || m > kMaxOrder) return;
  m_ = m;
  n_ = std::size_t{1} << m;
  const std::size_t halfN = n_ / 2;
  twiddles_.resize(halfN);
  for (std::size_t k = 0; k < halfN; ++k) {
    const double a = -static_cast<double>(k) * kFullTurn / static_cast<double>(n_);
    twiddles_[k] = Complex(std::cos(a), std::sin(a));
  }
  if (n_ > 1) {
    stageTwiddles_.resize(n_ - 1);
    for (std::size_t half = 1; half <= halfN; half *= 2) {
      Complex* stage = stageTwiddles_.data() + (half - 1);
      const std::size_t stride = halfN / half;
      for (std::size_t j = 0; j < half; ++j) stage[j] = twiddles_[j * stride];
    }
  }
  if (m >= 2 * kTileOrder) {
    const int middleBits = m - 2 * kTileOrder;
    middleReversed_.resize(std::size_t{1} << middleBits);
    for (std::size_t b = 0; b < middleReversed_.size(); ++b)
      middleReversed_[b] = static_cast<unsigned>(ReverseBits(b, middleBits));
  }
#ifdef ZELK_FFT_X86
  // The wide path starts with eight-point tiles (m >= 6).
  wide_ = m >= 2 * kTileOrder && CpuHasWideButterflies();
#endif
  if (wide_) {
    const std::size_t last = std::min(halfN, kPreparedHalf);
    preparedTwiddles_.resize(4 * (2 * last - 2));
    for (std::size_t half = 2; half <= last; half *= 2) {
      double* p = preparedTwiddles_.data() + 4 * (half - 2);
      const Complex* w = StageTwiddles(half);
      for (std::size_t j = 0; j < half; j += 2, p += 8) {
        p[0] = p[1] = w[j].real();
        p[2] = p[3] = w[j + 1].real();
        p[4] = p[5] = w[j].imag();
        p[6] = p[7] = w[j + 1].imag();
      }
    }
  }
}

CFFTTransform::~CFFTTransform() = default;

int CFFTTransform::OrderOf(std::size_t n) {
  if (n == 0 || (n & (n - 1)) != 0) return -1;
  int m = 0;
  while ((std::size_t{1} << m) < n) ++m;
  return m;
}

void CFFTTransform::Transform(const Complex* in, Complex* out) const {
  if (!IsValid() || !in || !out) return;
  std::vector<Complex> copy;
  if (in == out) {  // the copy below reads the input while it writes the output
    copy.assign(in, in + n_);
    in = copy.data();
  }
#ifdef ZELK_FFT_X86
  if (wide_) {
    CopyAndFirstThreeWide(in, out, m_, middleReversed_.data(), PreparedTwiddles(2), PreparedTwiddles(4));
    Stages(out, m_, 4);
    return;
  }
#endif
  BitReversedCopy(in, out);
  Stages(out, m_, 1);
}

// out[reverse(i)] = in[i]. With i = (a, b, c) split into its top kTileOrder
// bits a, middle bits b and low kTileOrder bits c, reverse(i) = (rev c, rev b,
// rev a): for each b the 8 x 8 points with that middle part are moved
// together, so that reads and writes stay within a few cache lines.
void CFFTTransform::BitReversedCopy(const Complex* in, Complex* out) const {
  if (m_ < 2 * kTileOrder) {
    for (std::size_t i = 0; i < n_; ++i) out[ReverseBits(i, m_)] = in[i];
    return;
  }
  const int highShift = m_ - kTileOrder;
  for (std::size_t b = 0; b < middleReversed_.size(); ++b) {
    const std::size_t readMiddle = b << kTileOrder;
    const std::size_t writeMiddle = static_cast<std::size_t>(middleReversed_[b]) << kTileOrder;
    for (std::size_t a = 0; a < kTile; ++a) {
      const Complex* src = in + (a << highShift) + readMiddle;
      Complex* dst = out + writeMiddle + kTileReversed[a];
      for (std::size_t c = 0; c < kTile; ++c) dst[kTileReversed[c] << highShift] = src[c];
    }
  }
}

// Stages `from` .. logn on a block of 2^logn points whose smaller stages are
// done, depth first: the quarters (or halves) are finished before the stages
// that join them.
void CFFTTransform::Stages(Complex* x, int logn, int from) const {
  if (logn <= kCacheOrder) return StagesInCache(x, logn, from);
  const std::size_t n = std::size_t{1} << logn;
  if (logn - 2 >= kCacheOrder) {
    const std::size_t q = n / 4;
    for (int i = 0; i < 4; ++i) Stages(x + i * q, logn - 2, from);
    return Fused(x, n, q);
  }
  Stages(x, logn - 1, from);
  Stages(x + n / 2, logn - 1, from);
  Single(x, n, n / 2);
}

// Stages `from` .. logn, breadth first, on a block that fits in the cache.
void CFFTTransform::StagesInCache(Complex* x, int logn, int from) const {
  const std::size_t n = std::size_t{1} << logn;
  int s = from;
  if (s == 1 && logn >= 2) {
    FirstTwoPortable(x, n, StageTwiddles(2)[1]);
    s = 3;
  }
  for (; s + 1 <= logn; s += 2) Fused(x, n, std::size_t{1} << (s - 1));
  if (s == logn) Single(x, n, n / 2);
}

void CFFTTransform::Fused(Complex* x, std::size_t n, std::size_t h) const {
#ifdef ZELK_FFT_X86
  if (wide_) {
    const TableTw ta{reinterpret_cast<const double*>(StageTwiddles(h))};
    const TableTw tb{reinterpret_cast<const double*>(StageTwiddles(2 * h))};
    if (2 * h <= kPreparedHalf)
      return FusedWide(x, n, h, PreparedTw{PreparedTwiddles(h)}, PreparedTw{PreparedTwiddles(2 * h)});
    if (h <= kPreparedHalf) return FusedWide(x, n, h, PreparedTw{PreparedTwiddles(h)}, tb);
    return FusedWide(x, n, h, ta, tb);
  }
#endif
  FusedPortable(x, n, h, StageTwiddles(h), StageTwiddles(2 * h));
}

void CFFTTransform::Single(Complex* x, std::size_t n, std::size_t half) const {
  if (half == 1) {  // stage 1 alone: only for n = 2
    for (std::size_t k = 0; k < n; k += 2) {
      const Complex y0 = ComplexAdd(x[k], x[k + 1]);
      x[k + 1] = ComplexSub(x[k], x[k + 1]);
      x[k] = y0;
    }
    return;
  }
#ifdef ZELK_FFT_X86
  if (wide_) {
    if (half <= kPreparedHalf) return SingleWide(x, n, half, PreparedTw{PreparedTwiddles(half)});
    return SingleWide(x, n, half, TableTw{reinterpret_cast<const double*>(StageTwiddles(half))});
  }
#endif
  SinglePortable(x, n, half, StageTwiddles(half));
}
