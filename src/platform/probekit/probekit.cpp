/*
 * Computes frequency responses from recorded samples, judges a recording and smooths curves. The
 * classic path transforms one period of the response and divides out an excitation known by
 * formula; the two-signal path averages the spectra of an excitation block and a response block
 * over windowed segments and takes their ratio. One mutex guards the window, the amplitude and the
 * record of the last analysis. An analysis clears that record first and writes it again only on
 * success. checkBodeGraph depends on it, so it must follow a successful analysis and be given the
 * same samples.
 */
#include "probekit/probekit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "splitfft.h"

namespace ProbeKit {
namespace {

using probekit::CSplitFft;

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
constexpr double kFullTurnDeg = 360.0;
// |H|^2 below this gives kGainFloorDb.
const double kMagSquaredFloor = std::pow(10.0, kGainFloorDb / 10.0);

bool ValidRate(double rate) { return std::isfinite(rate) && rate > 0.0; }

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// At least two whole blocks: with blocks of 4096, the counts 8192 and 12288 pass, while 4096 and
// 8000 do not. Blocks after the second are accepted but not read by the estimate.
bool TwoSignalCount(int n) { return n >= 2 * kBlockSamples && n % kBlockSamples == 0; }

// Degrees into (-180, 180].
double Wrap(double deg) {
  // fmod keeps the sign of its argument, so both ends need a correction: 190 becomes -170, -190
  // becomes 170, and -180 becomes 180.
  double d = std::fmod(deg, kFullTurnDeg);
  if (d <= -kFullTurnDeg / 2) d += kFullTurnDeg;
  if (d > kFullTurnDeg / 2) d -= kFullTurnDeg;
  return d;
}

// The floor keeps log10 away from zero, so a bin without response gives kGainFloorDb instead of
// minus infinity.
double GainDb(double magSquared) { return 10.0 * std::log10(std::max(magSquared, kMagSquaredFloor)); }

double PhaseDeg(double re, double im) {
  const double p = std::atan2(im, re) * kDegPerRad;
  // atan2 returns -pi for a negative real part with an imaginary part of -0.0; this folds it to
  // +180 to keep the range half open.
  return p <= -kFullTurnDeg / 2 ? p + kFullTurnDeg : p;
}

// The window of a segment: Hann (periodic) or none.
const std::vector<double>& SegmentWindow(int window) {
  // Built once, on first use. Dividing by the segment length, not by one less, makes the window
  // periodic: it starts at 0 and reaches 1 at the middle sample.
  static const std::vector<double> hann = [] {
    std::vector<double> w(kSegmentLength);
    for (int m = 0; m < kSegmentLength; ++m)
      w[static_cast<std::size_t>(m)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * m / kSegmentLength);
    return w;
  }();
  static const std::vector<double> flat(kSegmentLength, 1.0);
  return window == kWindowHann ? hann : flat;
}

// The averaged spectra of the two-signal estimate, bins 0 .. L/2.
struct Spectra {
  std::vector<double> sxx, syy, sxyRe, sxyIm;
  double windowPower = 0.0;  // sum of w^2
};

// Sums the auto and cross spectra over the segments without normalising them. Ratios such as H1
// and coherence don't need a scale; getOpenLoopFC applies one for densities. Both blocks must be
// present at `samples`.
void Estimate(const double* samples, int window, Spectra& out) {
  constexpr std::size_t L = kSegmentLength;
  constexpr std::size_t bins = L / 2 + 1;
  const CSplitFft& fft = CSplitFft::Cached(L);
  const std::vector<double>& w = SegmentWindow(window);
  // Scratch space kept per thread to spare an allocation per call. Nothing stale survives, since
  // the reversed indices are a permutation and so each segment overwrites every element.
  thread_local std::vector<double> zr(L), zi(L);
  out.sxx.assign(bins, 0.0);
  out.syy.assign(bins, 0.0);
  out.sxyRe.assign(bins, 0.0);
  out.sxyIm.assign(bins, 0.0);
  out.windowPower = 0.0;
  for (double v : w) out.windowPower += v * v;
  const double* x = samples;
  const double* y = samples + kBlockSamples;
  // The mean of the whole block is removed before windowing; otherwise the window would spread a
  // constant offset into the lowest bins.
  double mx = 0.0, my = 0.0;
  for (int m = 0; m < kBlockSamples; ++m) {
    mx += x[m];
    my += y[m];
  }
  mx /= kBlockSamples;
  my /= kBlockSamples;
  // The last segment has to end inside its block, so (kSegments - 1) * kSegmentHop +
  // kSegmentLength must not exceed kBlockSamples.
  for (int s = 0; s < kSegments; ++s) {
    const double* xs = x + s * kSegmentHop;
    const double* ys = y + s * kSegmentHop;
    const unsigned* reversed = fft.Reversed().data();
    for (std::size_t m = 0; m < L; ++m) {
      // The excitation goes in as the real part and the response as the imaginary part, so one
      // transform serves both. Writing straight to the bit-reversed places is what
      // ForwardReordered expects and saves its reordering pass.
      zr[reversed[m]] = (xs[m] - mx) * w[m];
      zi[reversed[m]] = (ys[m] - my) * w[m];
    }
    fft.ForwardReordered(zr.data(), zi.data());
    double* __restrict sxx = out.sxx.data();
    double* __restrict syy = out.syy.data();
    double* __restrict cre = out.sxyRe.data();
    double* __restrict cim = out.sxyIm.data();
    // Bin 0 is left at zero. The two spectra are parted by the same formula as in SplitPair; at k
    // = L/2 it gives X = Re Z and Y = Im Z, both real.
    for (std::size_t k = 1; k < bins; ++k) {
      const std::size_t m = L - k;  // k = L/2 meets itself
      const double ar = zr[k], ai = zi[k], br = zr[m], bi = -zi[m];
      const double xr = 0.5 * (ar + br), xi = 0.5 * (ai + bi);
      const double yr = 0.5 * (ai - bi), yi = -0.5 * (ar - br);
      sxx[k] += xr * xr + xi * xi;
      syy[k] += yr * yr + yi * yi;
      // Y X*
      cre[k] += yr * xr + yi * xi;
      cim[k] += yi * xr - yr * xi;
    }
  }
}

// H1 of bin k (0 where the excitation did not reach it).
inline void Ratio(const Spectra& s, std::size_t k, double& re, double& im) {
  // Sxx is a sum of squares, so the test only catches bins of exactly no excitation, where the
  // division would give NaN.
  if (s.sxx[k] > 0.0) {
    re = s.sxyRe[k] / s.sxx[k];
    im = s.sxyIm[k] / s.sxx[k];
  } else {
    re = im = 0.0;
  }
}

double BinSpacing(double rate) { return rate / kSegmentLength; }

}  // namespace

// Callers take one copy and use it for both the estimate and Remember, so a window changed
// meanwhile cannot make the record disagree with the curves.
int CAnalysis::Window() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_;
}

// The three values change under one lock, so checkBodeGraph cannot pair the kind of one analysis
// with the count of another.
void CAnalysis::Remember(Kind kind, int n, int window) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = kind;
  lastCount_ = n;
  lastWindow_ = window;
}

int CAnalysis::setSampleWindow(int window) {
  if (window != kWindowRectangular && window != kWindowHann) return kErrWindow;
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = window;
  return kOk;
}

int CAnalysis::setSpeedAmplitude(double amplitudeRpm) {
  // A refused value leaves the earlier amplitude in place. As only positive values get in,
  // getBodeGraph can read anything else as "none set".
  if (!std::isfinite(amplitudeRpm) || amplitudeRpm <= 0.0) return kErrBadAmplitude;
  std::lock_guard<std::mutex> lock(mutex_);
  amplitude_ = amplitudeRpm;
  return kOk;
}

int CAnalysis::getBodeGraph(const double* samples, int n, double rate, double* freq, double* gain, double* phase,
                            int& count) {
  count = 0;
  // Cleared before the arguments are checked, so that after a refused call checkBodeGraph reports
  // kErrNoAnalysis instead of judging by an older run.
  Remember(Kind::None, 0, kWindowHann);
  if (!samples || !freq || !gain || !phase || !IsPowerOfTwo(n) || n < kClassicMinSamples || n > kClassicMaxSamples) {
    return kErrArgument;
  }
  if (!ValidRate(rate)) return kErrRate;
  double amplitude = 0.0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    amplitude = amplitude_;
  }
  if (amplitude <= 0.0) return kErrNoAmplitude;

  const auto size = static_cast<std::size_t>(n);
  std::vector<double> re(samples, samples + size), im(size, 0.0);
  CSplitFft::Cached(size).Forward(re.data(), im.data());
  const int points = n / 2 - 1;  // K
  // The excitation has amplitude A / sqrt(K) in each bin, turned into counts. An unnormalised
  // transform of n points shows a sine of amplitude a with magnitude a * n / 2, hence the last
  // factor.
  const double xMag = kCountsPerRpm * amplitude / std::sqrt(static_cast<double>(points)) * (n / 2);
  const double xMagSquared = xMag * xMag;
  for (int k = 1; k <= points; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // phi_k = -pi k (k - 1) / K, in degrees and reduced before it grows large.
    const double phiTurns = std::fmod(0.5 * static_cast<double>(k) * static_cast<double>(k - 1) / points, 1.0);
    freq[k - 1] = k * rate / n;
    gain[k - 1] = GainDb((re[i] * re[i] + im[i] * im[i]) / xMagSquared);
    phase[k - 1] = Wrap(PhaseDeg(re[i], im[i]) + phiTurns * kFullTurnDeg);
  }
  count = points;
  Remember(Kind::Classic, n, kWindowRectangular);
  return kOk;
}

int CAnalysis::getNewBodeGraph(const double* samples, int n, double rate, double* freq, double* gain, double* phase,
                               int& count) {
  count = 0;
  Remember(Kind::None, 0, kWindowHann);
  if (!samples || !freq || !gain || !phase || !TwoSignalCount(n)) return kErrArgument;
  if (!ValidRate(rate)) return kErrRate;
  thread_local Spectra s;
  const int window = Window();
  Estimate(samples, window, s);
  const double df = BinSpacing(rate);
  for (int k = 1; k <= kSegmentPoints; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const double sxx2 = s.sxx[i] * s.sxx[i];
    const double c2 = s.sxyRe[i] * s.sxyRe[i] + s.sxyIm[i] * s.sxyIm[i];
    freq[k - 1] = k * df;
    // |H|^2 is |Sxy|^2 / Sxx^2. The phase can be read from Sxy directly, because dividing by a
    // positive real Sxx does not turn it.
    gain[k - 1] = GainDb(sxx2 > 0.0 ? c2 / sxx2 : 0.0);
    phase[k - 1] = s.sxx[i] > 0.0 ? PhaseDeg(s.sxyRe[i], s.sxyIm[i]) : 0.0;
  }
  count = kSegmentPoints;
  Remember(Kind::TwoSignal, n, window);
  return kOk;
}

int CAnalysis::getOpenLoopFC(const double* samples, int n, double rate, double* out1, double* out2, double* out3,
                             double* out4, double* out5, double* out6, double* out7, double* out8, double* out9,
                             int& count) {
  count = 0;
  Remember(Kind::None, 0, kWindowHann);
  if (!samples || !out1 || !out2 || !out3 || !out4 || !out5 || !out6 || !out7 || !out8 || !out9 || !TwoSignalCount(n)) {
    return kErrArgument;
  }
  if (!ValidRate(rate)) return kErrRate;
  thread_local Spectra s;
  const int window = Window();
  Estimate(samples, window, s);
  const double df = BinSpacing(rate);
  // Scales the sums to one-sided power densities: divided by the segment count, the rate and the
  // window's power, and doubled for the mirrored negative frequencies.
  const double density = 2.0 / (rate * kSegments * s.windowPower);
  for (int k = 1; k <= kSegmentPoints; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int j = k - 1;
    double hr = 0.0, hi = 0.0;
    Ratio(s, i, hr, hi);
    const double h2 = hr * hr + hi * hi;
    const double c2 = s.sxyRe[i] * s.sxyRe[i] + s.sxyIm[i] * s.sxyIm[i];
    const double auto2 = s.sxx[i] * s.syy[i];
    out1[j] = k * df;
    out2[j] = s.sxx[i] * density;
    out3[j] = s.syy[i] * density;
    out4[j] = hr;
    out5[j] = hi;
    // Coherence cannot exceed 1 in theory, but rounding can push the quotient just past it. A bin
    // in which either signal has no power gets 0.
    out6[j] = auto2 > 0.0 ? std::min(1.0, c2 / auto2) : 0.0;
    out7[j] = std::sqrt(h2);
    out8[j] = GainDb(h2);
    out9[j] = s.sxx[i] > 0.0 ? PhaseDeg(hr, hi) : 0.0;
  }
  count = kSegmentPoints;
  Remember(Kind::TwoSignal, n, window);
  return kOk;
}

// A moving average over up to 2r + 1 neighbouring points. It goes by index; `freq` is only checked
// for null.
int smooth(const double* freq, const double* gain, const double* phase, int n, double ratio, double* outGain,
           double* outPhase) {
  if (n <= 0) return kErrArgument;
  if (!freq || !gain || !phase || !outGain || !outPhase) return kErrArgument;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(ratio >= kMinSmoothRatio && ratio <= kMaxSmoothRatio)) return kErrRatio;
  const int r = static_cast<int>(ratio);
  const auto size = static_cast<std::size_t>(n);
  // Prefix sums of the gain and of the unwrapped phase (the inputs may be
  // the outputs, so everything is read before anything is written).
  std::vector<double> g(size + 1, 0.0), p(size + 1, 0.0);
  double unwrapped = phase[0];
  for (std::size_t i = 0; i < size; ++i) {
    // Each step is taken the short way round, so 179 followed by -179 continues as 181 and the two
    // average to 180 instead of 0.
    if (i > 0) unwrapped += Wrap(phase[i] - phase[i - 1]);
    g[i + 1] = g[i] + gain[i];
    p[i + 1] = p[i] + unwrapped;
  }
  for (int i = 0; i < n; ++i) {
    // Near the ends the range is cut off and the divisor shrinks with it: for i = 0 and r = 3 the
    // points 0 to 3 are averaged over 4.
    const int lo = std::max(0, i - r);
    const int hi = std::min(n - 1, i + r);
    const double count = hi - lo + 1;
    const auto a = static_cast<std::size_t>(lo);
    const auto b = static_cast<std::size_t>(hi) + 1;
    outGain[i] = (g[b] - g[a]) / count;
    outPhase[i] = Wrap((p[b] - p[a]) / count);
  }
  return kOk;
}

int CAnalysis::checkBodeGraph(const double* samples, double /*rate*/, int& verdict, double& clippedShare,
                              double& responseRms, double& responsePeak, double& meanCoherence) {
  // The verdict starts as bad and the figures as zero, so an early return cannot leave a pass
  // behind.
  verdict = 1;
  clippedShare = responseRms = responsePeak = meanCoherence = 0.0;
  Kind kind = Kind::None;
  int n = 0;
  int window = kWindowHann;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    kind = last_;
    n = lastCount_;
    window = lastWindow_;
  }
  if (kind == Kind::None) return kErrNoAnalysis;
  if (!samples) return kErrArgument;

  // The samples the analysis used, and the response among them.
  const int used = kind == Kind::Classic ? n : 2 * kBlockSamples;
  const double* response = kind == Kind::Classic ? samples : samples + kBlockSamples;
  const int responseCount = kind == Kind::Classic ? n : kBlockSamples;
  int clipped = 0;
  for (int i = 0; i < used; ++i) {
    // Samples at either limit count as clipped. For two signals the share is taken over both
    // blocks, so a fully clipped response alone gives 0.5.
    if (samples[i] <= kSampleLow || samples[i] >= kSampleHigh) ++clipped;
  }
  clippedShare = static_cast<double>(clipped) / used;
  double mean = 0.0;
  for (int i = 0; i < responseCount; ++i) mean += response[i];
  mean /= responseCount;
  double sum2 = 0.0;
  for (int i = 0; i < responseCount; ++i) {
    const double d = response[i] - mean;
    sum2 += d * d;
    responsePeak = std::max(responsePeak, std::abs(d));
  }
  responseRms = std::sqrt(sum2 / responseCount);

  meanCoherence = 1.0;
  if (kind == Kind::TwoSignal) {
    // Estimated again from the samples with the remembered window, which may differ from the one
    // set now.
    Spectra s;
    Estimate(samples, window, s);
    const double largest = *std::max_element(s.sxx.begin() + 1, s.sxx.end());
    double sum = 0.0;
    int bins = 0;
    for (std::size_t k = 1; k < s.sxx.size(); ++k) {
      // Bins with little excitation hold mostly noise and would drag the mean down. If nothing was
      // excited, no bin is counted and the mean becomes 0.
      if (largest <= 0.0 || s.sxx[k] < kExcitedBandShare * largest) continue;
      const double auto2 = s.sxx[k] * s.syy[k];
      const double c2 = s.sxyRe[k] * s.sxyRe[k] + s.sxyIm[k] * s.sxyIm[k];
      sum += auto2 > 0.0 ? std::min(1.0, c2 / auto2) : 0.0;
      ++bins;
    }
    meanCoherence = bins > 0 ? sum / bins : 0.0;
  }
  const bool bad = clippedShare >= kClippedShareLimit || responseRms < kResponseRmsFloor ||
                   (kind == Kind::TwoSignal && meanCoherence < kCoherenceFloor);
  verdict = bad ? 1 : 0;
  return kOk;
}

}  // namespace ProbeKit
