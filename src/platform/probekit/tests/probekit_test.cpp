// The frequency-response maths on synthetic recordings whose true response
// is known in closed form: a first-order low pass, a resonance, a pure
// delay; the classic one-period test; smoothing; the plausibility check;
// and the counts every call reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "probekit/probekit.h"

namespace {

// The frequency-response state the analyses here run with.
ProbeKit::CAnalysis& Probe() {
  // One object serves the tests of a process, so its window, amplitude and last analysis carry
  // over from test to test. A test whose result depends on one of them sets it first.
  static ProbeKit::CAnalysis probe;
  return probe;
}

using Complex = std::complex<double>;
using Response = std::function<Complex(double f)>;

// With blocks of 4096 samples this rate puts the lines of the excitation 8000 / 4096 = 1.953125 Hz
// apart.
constexpr double kRate = 8000.0;
constexpr int kPeriod = ProbeKit::kBlockSamples;  // the drives' multisine repeats every block
// Five blocks of 4096 samples, the longest count the tests pass as valid.
constexpr int kCapacity = 20480;
// The window's main lobe reaches from the two lowest points below 0 Hz and
// from the two highest above half the rate, where the spectrum is mirrored:
// those points are not held to the accuracy of the others.
constexpr int kFirstExactPoint = 2;
// An index counted from 0: the last point is kSegmentPoints - 1, so this leaves out the top two.
constexpr int kLastExactPoint = ProbeKit::kSegmentPoints - 3;
// Fills output arrays before a call, so that an element still NaN afterwards shows it was not
// written.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// sum over k = 1..K of Re(c_k e^(j 2 pi k m / P)) for m < length, K = P/2 - 1.
std::vector<double> Periodic(int period, int length, const std::function<Complex(int k)>& coefficient) {
  // One period of cosine and sine is tabulated and looked up by phase index, which spares a
  // trigonometric call for each pair of k and m.
  std::vector<double> cosT(static_cast<std::size_t>(period)), sinT(static_cast<std::size_t>(period));
  for (int i = 0; i < period; ++i) {
    cosT[static_cast<std::size_t>(i)] = std::cos(2.0 * std::numbers::pi * i / period);
    sinT[static_cast<std::size_t>(i)] = std::sin(2.0 * std::numbers::pi * i / period);
  }
  std::vector<double> out(static_cast<std::size_t>(length), 0.0);
  // Starts after the constant term and stops before period / 2, so the signal has neither a mean
  // nor a component at half the rate.
  for (int k = 1; k < period / 2; ++k) {
    const Complex c = coefficient(k);
    for (int m = 0; m < length; ++m) {
      // Reducing k * m by whole periods leaves the angle unchanged: for k = 3, m = 1500 and a
      // period of 4096, 4500 becomes 404. The product is formed in long long, so it cannot
      // overflow an int.
      const auto i = static_cast<std::size_t>((static_cast<long long>(k) * m) % period);
      out[static_cast<std::size_t>(m)] += c.real() * cosT[i] - c.imag() * sinT[i];
    }
  }
  return out;
}

// The documented excitation of amplitude A: A / sqrt(K) on every bin, Schroeder phases.
Complex Schroeder(int k, int period, double amplitude) {
  const int bins = period / 2 - 1;
  // Must match the phase getBodeGraph takes away; otherwise the classic tests would measure the
  // difference between the two formulas.
  const double phi = -std::numbers::pi * static_cast<double>(k) * (k - 1) / bins;
  return std::polar(amplitude / std::sqrt(static_cast<double>(bins)), phi);
}

// An excitation spread over the whole record: A / sqrt(K) on every bin with
// pseudo-random phases (a chirp-like excitation would put each frequency at
// one place of the record, where the window weighs it unevenly).
Complex RandomPhase(int k, int period, double amplitude) {
  // The generator restarts from 1 and takes k steps, so bin k has the same phase in each run. The
  // unsigned arithmetic wraps at 2^32, and dividing by that number gives a fraction of a turn
  // below 1.
  std::uint32_t u = 1;
  for (int i = 0; i < k; ++i) u = 1664525u * u + 1013904223u;
  return std::polar(amplitude / std::sqrt(period / 2.0 - 1.0), 2.0 * std::numbers::pi * u / 4294967296.0);
}

// Blocks 0 (excitation) and 1 (response through h) of a two-signal buffer.
std::vector<double> TwoSignals(const Response& h, double amplitude = 2000.0) {
  // The excitation's coefficients are computed once and used for both blocks, so the response
  // differs from the excitation by h alone. Element 0 stays unused.
  std::vector<Complex> c(kPeriod / 2);
  for (int k = 1; k < kPeriod / 2; ++k) c[static_cast<std::size_t>(k)] = RandomPhase(k, kPeriod, amplitude);
  auto x = Periodic(kPeriod, kPeriod, [&](int k) { return c[static_cast<std::size_t>(k)]; });
  auto y = Periodic(kPeriod, kPeriod, [&](int k) { return c[static_cast<std::size_t>(k)] * h(k * kRate / kPeriod); });
  x.insert(x.end(), y.begin(), y.end());
  // Zeros fill the buffer up to the longest count, so that a call with n = 20480 is given as many
  // samples as it is told.
  x.resize(kCapacity, 0.0);
  return x;
}

struct Curves {
  std::vector<double> freq = std::vector<double>(kCapacity, kNaN);
  std::vector<double> gain = std::vector<double>(kCapacity, kNaN);
  std::vector<double> phase = std::vector<double>(kCapacity, kNaN);
  // No analysis reports a negative count, so -1 would reveal a call that did not set it.
  int count = -1;
};

// Besides returning the curves, this leaves its window and a remembered analysis in Probe(), and
// Check() relies on that.
Curves NewBode(const std::vector<double>& samples, int window = ProbeKit::kWindowHann) {
  Curves c;
  EXPECT_EQ(Probe().setSampleWindow(window), 0);
  EXPECT_EQ(Probe().getNewBodeGraph(samples.data(), ProbeKit::kNewClosedLoopSamples, kRate, c.freq.data(),
                                    c.gain.data(), c.phase.data(), c.count),
            0);
  return c;
}

double Db(Complex h) { return 20.0 * std::log10(std::abs(h)); }
double Deg(Complex h) { return std::arg(h) * 180.0 / std::numbers::pi; }
// Compares angles on the circle: 179 and -179 differ by 358, which remainder() turns into -2, so
// the gap is 2 degrees.
double AngleGap(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

// At f = fc this is 1 / (1 + j), which is -3.01 dB at -45 degrees.
Complex LowPass(double f, double fc) { return 1.0 / Complex(1.0, f / fc); }
// At f = fr the terms s * s and w * w cancel and -j / (2 zeta) is left: for zeta = 0.05 a gain of
// 10, or 20 dB, at -90 degrees.
Complex Resonance(double f, double fr, double zeta) {
  const Complex s(0.0, 2.0 * std::numbers::pi * f);
  const double w = 2.0 * std::numbers::pi * fr;
  return w * w / (s * s + 2.0 * zeta * w * s + w * w);
}

// ---- the two-signal estimate ----------------------------------------------------------

TEST(NewBodeGraph, AFirstOrderLowPassIsMeasuredWithItsCutOffWithinOneBin) {
  constexpr double fc = 500.0;
  const Curves c = NewBode(TwoSignals([&](double f) { return LowPass(f, fc); }));
  ASSERT_EQ(c.count, ProbeKit::kSegmentPoints);
  const double bin = kRate / ProbeKit::kSegmentLength;
  // Point i belongs to bin i + 1, because bin 0 is not reported.
  for (int i = 0; i < c.count; ++i) ASSERT_NEAR(c.freq[i], (i + 1) * bin, 1e-9);
  for (int i = kFirstExactPoint; i <= kLastExactPoint; ++i) {
    const Complex want = LowPass(c.freq[i], fc);
    ASSERT_NEAR(c.gain[i], Db(want), 0.1) << c.freq[i] << " Hz";
    ASSERT_LT(AngleGap(c.phase[i], Deg(want)), 0.5) << c.freq[i] << " Hz";
  }
  // -3.0103 dB is half the power, 10 log10(0.5), which a first-order low pass reaches at its
  // cut-off. The first point below it may lie up to one bin away.
  const auto below = std::find_if(c.gain.begin(), c.gain.begin() + c.count, [](double g) { return g < -3.0103; });
  ASSERT_NE(below, c.gain.begin() + c.count);
  EXPECT_LE(std::abs(c.freq[static_cast<std::size_t>(below - c.gain.begin())] - fc), bin);
}

TEST(NewBodeGraph, AResonancePeaksWithinOneBinOfItsFrequency) {
  constexpr double fr = 700.0, zeta = 0.05;
  const Curves c = NewBode(TwoSignals([&](double f) { return Resonance(f, fr, zeta); }));
  // The search ends at count, since the NaN values behind it do not compare as numbers do.
  const auto peak = std::max_element(c.gain.begin(), c.gain.begin() + c.count) - c.gain.begin();
  // Damping moves the maximum a little below fr: 700 * sqrt(1 - 0.005) is about 698.2 Hz.
  const double truePeak = fr * std::sqrt(1.0 - 2.0 * zeta * zeta);
  const double bin = kRate / ProbeKit::kSegmentLength;
  const long nearest = std::lround(truePeak / bin) - 1;  // the point nearest the true peak
  EXPECT_LE(std::abs(peak - nearest), 1) << "peak at " << c.freq[static_cast<std::size_t>(peak)] << " Hz";
  EXPECT_NEAR(c.gain[static_cast<std::size_t>(peak)], Db(Resonance(truePeak, fr, zeta)), 0.5);
  // Through the resonance the phase falls from 0 towards -180 degrees.
  EXPECT_NEAR(c.phase[static_cast<std::size_t>(peak)], -90.0, 10.0);
}

TEST(NewBodeGraph, APureDelayIsAFlatGainAndALinearPhase) {
  // The expected phase falls in a straight line, by 360 * 3 / 8000 = 0.135 degrees per Hz. At 2000
  // Hz that is -270, reported as 90, so the comparison has to go through AngleGap.
  constexpr int delay = 3;  // samples
  const Curves c =
      NewBode(TwoSignals([&](double f) { return std::polar(1.0, -2.0 * std::numbers::pi * f * delay / kRate); }));
  for (int i = kFirstExactPoint; i <= kLastExactPoint; ++i) {
    ASSERT_NEAR(c.gain[i], 0.0, 0.1) << c.freq[i];
    ASSERT_LT(AngleGap(c.phase[i], -360.0 * c.freq[i] * delay / kRate), 1.0) << c.freq[i];
  }
}

TEST(NewBodeGraph, TheRectangularWindowIsTakenWhenChosen) {
  const auto samples = TwoSignals([](double f) { return LowPass(f, 500.0); });
  const Curves hann = NewBode(samples, ProbeKit::kWindowHann);
  const Curves flat = NewBode(samples, ProbeKit::kWindowRectangular);
  // Takes the largest difference at any point. The threshold only has to tell a real change from
  // none, since both windows are good estimators for this response.
  double differ = 0.0;
  for (int i = 0; i < hann.count; ++i) differ = std::max(differ, std::abs(hann.gain[i] - flat.gain[i]));
  EXPECT_GT(differ, 1e-6) << "the two windows weigh the segments differently";
  // The refused value must not stick, and the Hann window is set again for the tests that follow.
  EXPECT_EQ(Probe().setSampleWindow(2), ProbeKit::kErrWindow);
  EXPECT_EQ(Probe().setSampleWindow(ProbeKit::kWindowHann), 0);
}

TEST(OpenLoopFC, FillsEveryOutputConsistently) {
  // The factor 0.5 shifts the whole gain curve by -6.02 dB, so an output that ignored the scale
  // would fail.
  const auto samples = TwoSignals([](double f) { return LowPass(f, 300.0) * 0.5; });
  std::vector<std::vector<double>> out(9, std::vector<double>(kCapacity, kNaN));
  // Neither 0 nor the expected count, so the call has to set it.
  int count = 7;
  ASSERT_EQ(Probe().setSampleWindow(1), 0);
  ASSERT_EQ(Probe().getOpenLoopFC(samples.data(), ProbeKit::kOpenLoopSamples, kRate, out[0].data(), out[1].data(),
                                  out[2].data(), out[3].data(), out[4].data(), out[5].data(), out[6].data(),
                                  out[7].data(), out[8].data(), count),
            0);
  ASSERT_EQ(count, ProbeKit::kSegmentPoints);
  for (int i = 0; i < count; ++i) {
    ASSERT_NEAR(out[0][i], (i + 1) * kRate / ProbeKit::kSegmentLength, 1e-9);
    const Complex h(out[3][i], out[4][i]);
    if (i >= kFirstExactPoint && i <= kLastExactPoint) {
      const Complex want = LowPass(out[0][i], 300.0) * 0.5;
      ASSERT_NEAR(out[7][i], Db(want), 0.1);
      ASSERT_LT(AngleGap(out[8][i], Deg(want)), 1.0);
    }
    // The magnitude, decibel and complex outputs are held to each other at all points, including
    // the edge points exempt from the comparison with the true response.
    ASSERT_NEAR(out[6][i], std::abs(h), 1e-12);
    ASSERT_NEAR(out[7][i], Db(h), 1e-9);
    ASSERT_GT(out[1][i], 0.0);
    // Coherence is |Sxy|^2 / (Sxx Syy) and |H|^2 is |Sxy|^2 / Sxx^2, so their quotient is Syy /
    // Sxx. The density scale cancels, and the tolerance is relative to the ratio.
    ASSERT_NEAR(out[2][i] / out[1][i], std::norm(h) / out[5][i], 1e-9 * out[2][i] / out[1][i])
        << "Syy = |H|^2 Sxx / coherence";
    if (i >= kFirstExactPoint && i <= kLastExactPoint) {
      ASSERT_GT(out[5][i], 0.99) << "coherent";
    }
    ASSERT_LE(out[5][i], 1.0);
  }
  for (const auto& o : out) EXPECT_TRUE(std::isnan(o[static_cast<std::size_t>(count)])) << "nothing beyond count";
}

// ---- the classic one-period test -------------------------------------------------------

TEST(BodeGraph, OnePeriodOfTheResponseGivesTheResponseAtEveryBin) {
  constexpr double amplitude = 20.0;  // rpm
  for (int n : {1024, 2048, 4096}) {
    // The rate grows with n, so the bins stay 4000 / 1024 = 3.90625 Hz apart in the three runs.
    const double rate = n == 1024 ? 4000.0 : n == 2048 ? 8000.0 : 16000.0;
    const Response h = [&](double f) {
      // The low pass is joined by a delay of one sample, so an error in the sign or the reduction
      // of the phase would show.
      return LowPass(f, 400.0) * std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    };
    std::vector<double> buffer =
        Periodic(n, n, [&](int k) { return ProbeKit::kCountsPerRpm * Schroeder(k, n, amplitude) * h(k * rate / n); });
    // For 1024 and 2048 the buffer is longer than the period; the zeros behind it must not enter
    // the transform.
    buffer.resize(4096, 0.0);
    Curves c;
    ASSERT_EQ(Probe().setSpeedAmplitude(amplitude), 0);
    ASSERT_EQ(Probe().getBodeGraph(buffer.data(), n, rate, c.freq.data(), c.gain.data(), c.phase.data(), c.count), 0);
    ASSERT_EQ(c.count, n / 2 - 1);
    for (int i = 0; i < c.count; ++i) {
      ASSERT_NEAR(c.freq[i], (i + 1) * rate / n, 1e-9);
      // The tolerance is far tighter than in the two-signal tests: one exact period without a
      // window has no leakage, so only rounding is left.
      ASSERT_NEAR(c.gain[i], Db(h(c.freq[i])), 1e-6) << n << ": " << c.freq[i];
      ASSERT_LT(AngleGap(c.phase[i], Deg(h(c.freq[i]))), 1e-5) << n << ": " << c.freq[i];
    }
    EXPECT_TRUE(std::isnan(c.gain[static_cast<std::size_t>(c.count)]));
  }
}

// Two pages, each with its own amplitude, turn the same samples into gains
// each at its own amplitude, whichever set its amplitude last: one period of
// the reference of amplitude A0 answered one to one is 20 log10(A0 / A) dB.
TEST(BodeGraph, EachAnalysisScalesByItsOwnAmplitude) {
  constexpr int n = 2048;
  constexpr double a0 = 20.0;
  std::vector<double> buffer = Periodic(n, n, [&](int k) { return ProbeKit::kCountsPerRpm * Schroeder(k, n, a0); });
  buffer.resize(4096, 0.0);
  ProbeKit::CAnalysis pageA, pageB, fresh;
  ASSERT_EQ(pageA.setSpeedAmplitude(10.0), 0);
  ASSERT_EQ(pageB.setSpeedAmplitude(50.0), 0);
  // The pages take turns, so an amplitude shared between objects would give a wrong gain in some
  // run. With a0 = 20 the expected gains are +6.02 dB for 10 and -7.96 dB for 50.
  const struct {
    ProbeKit::CAnalysis* page;
    double amplitude;
  } runs[] = {{&pageA, 10.0}, {&pageB, 50.0}, {&pageA, 10.0}, {&pageB, 50.0}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.amplitude);
    Curves c;
    ASSERT_EQ(r.page->getBodeGraph(buffer.data(), n, kRate, c.freq.data(), c.gain.data(), c.phase.data(), c.count), 0);
    ASSERT_EQ(c.count, n / 2 - 1);
    for (int i = 0; i < c.count; ++i) ASSERT_NEAR(c.gain[i], 20.0 * std::log10(a0 / r.amplitude), 1e-6) << i;
  }
  // A page that set no amplitude has none, and nothing of the others' analyses to check.
  Curves c;
  EXPECT_EQ(fresh.getBodeGraph(buffer.data(), n, kRate, c.freq.data(), c.gain.data(), c.phase.data(), c.count),
            ProbeKit::kErrNoAmplitude);
  int verdict = 0;
  double clipped = 0, rms = 0, peak = 0, coherence = 0;
  // The refused call just before leaves `fresh` without a remembered analysis, while pageA still
  // has its own.
  EXPECT_EQ(fresh.checkBodeGraph(buffer.data(), kRate, verdict, clipped, rms, peak, coherence),
            ProbeKit::kErrNoAnalysis);
  EXPECT_EQ(pageA.checkBodeGraph(buffer.data(), kRate, verdict, clipped, rms, peak, coherence), 0);
}

// Each analysis keeps its own window: a page that chose none is not given
// the Hann window another page chose after it.
TEST(NewBodeGraph, EachAnalysisKeepsItsOwnWindow) {
  const auto samples = TwoSignals([](double f) { return LowPass(f, 500.0); });
  ProbeKit::CAnalysis rectangular, hann, reference;
  // The order matters: Hann is chosen after the rectangular window and also analysed before it, so
  // a setting shared by the objects would reach the last run.
  ASSERT_EQ(rectangular.setSampleWindow(ProbeKit::kWindowRectangular), 0);
  ASSERT_EQ(hann.setSampleWindow(ProbeKit::kWindowHann), 0);
  ASSERT_EQ(reference.setSampleWindow(ProbeKit::kWindowRectangular), 0);
  Curves a, b, want;
  ASSERT_EQ(reference.getNewBodeGraph(samples.data(), 8192, kRate, want.freq.data(), want.gain.data(),
                                      want.phase.data(), want.count),
            0);
  ASSERT_EQ(hann.getNewBodeGraph(samples.data(), 8192, kRate, b.freq.data(), b.gain.data(), b.phase.data(), b.count),
            0);
  ASSERT_EQ(
      rectangular.getNewBodeGraph(samples.data(), 8192, kRate, a.freq.data(), a.gain.data(), a.phase.data(), a.count),
      0);
  // Only the first count points are compared; the NaN values behind them are unequal even to
  // themselves and would fail any comparison.
  const auto points = [](const Curves& c) { return std::vector<double>(c.gain.begin(), c.gain.begin() + c.count); };
  ASSERT_EQ(a.count, want.count);
  // Exact equality is meant, since the same samples and window go through the same arithmetic.
  EXPECT_EQ(points(a), points(want));
  EXPECT_NE(points(b), points(want));
}

TEST(BodeGraph, AnAmplitudeMustBePositiveAndFinite) {
  // Zero, a negative value, NaN and infinity are the different ways to fail; NaN would slip
  // through a plain test for <= 0.
  for (double a : {0.0, -5.0, kNaN, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(Probe().setSpeedAmplitude(a), ProbeKit::kErrBadAmplitude) << a;
}

// ---- arguments and counts --------------------------------------------------------------

TEST(Analyses, RefuseWhatTheyCannotTakeAndReportNoPoints) {
  std::vector<double> samples(kCapacity, 1.0);
  Curves c;
  double* f = c.freq.data();
  double* g = c.gain.data();
  double* p = c.phase.data();
  // With an amplitude set, a missing one cannot be the reason a classic case is refused.
  ASSERT_EQ(Probe().setSpeedAmplitude(10.0), 0);
  struct Case {
    const char* what;
    // The call takes the count by reference, so the loop can look at the result code and the count
    // separately.
    std::function<int(int&)> call;
    int want;
  };
  const double* s = samples.data();
  const std::vector<Case> cases = {
      {"classic: null samples", [&](int& n) { return Probe().getBodeGraph(nullptr, 1024, kRate, f, g, p, n); },
       ProbeKit::kErrArgument},
      {"classic: n not a power of two", [&](int& n) { return Probe().getBodeGraph(s, 1000, kRate, f, g, p, n); },
       ProbeKit::kErrArgument},
      {"classic: n beyond the arrays", [&](int& n) { return Probe().getBodeGraph(s, 16384, kRate, f, g, p, n); },
       ProbeKit::kErrArgument},
      {"classic: no gain array", [&](int& n) { return Probe().getBodeGraph(s, 1024, kRate, f, nullptr, p, n); },
       ProbeKit::kErrArgument},
      {"classic: rate 0", [&](int& n) { return Probe().getBodeGraph(s, 1024, 0.0, f, g, p, n); }, ProbeKit::kErrRate},
      {"new: one block", [&](int& n) { return Probe().getNewBodeGraph(s, 4096, kRate, f, g, p, n); },
       ProbeKit::kErrArgument},
      {"new: not whole blocks", [&](int& n) { return Probe().getNewBodeGraph(s, 8000, kRate, f, g, p, n); },
       ProbeKit::kErrArgument},
      {"new: NaN rate", [&](int& n) { return Probe().getNewBodeGraph(s, 8192, kNaN, f, g, p, n); }, ProbeKit::kErrRate},
      {"open: a missing output",
       [&](int& n) { return Probe().getOpenLoopFC(s, 20480, kRate, f, g, p, f, g, p, f, nullptr, p, n); },
       ProbeKit::kErrArgument},
      {"open: negative n",
       [&](int& n) { return Probe().getOpenLoopFC(s, -20480, kRate, f, g, p, f, g, p, f, g, p, n); },
       ProbeKit::kErrArgument},
  };
  for (const Case& k : cases) {
    // A stale count that would be plausible. If a refused call left it alone, a caller would go on
    // to draw 4096 points of old data.
    int count = 4096;  // what the caller held before
    EXPECT_EQ(k.call(count), k.want) << k.what;
    EXPECT_EQ(count, 0) << k.what;
  }
  // The cases share the same arrays, so this one look after the loop covers them together.
  EXPECT_TRUE(std::isnan(c.gain[0])) << "nothing written";
}

TEST(Analyses, NeverReportMorePointsThanTheArraysHold) {
  std::vector<double> samples(kCapacity);
  // The fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> d(-3000.0, 3000.0);
  for (double& v : samples) v = std::round(d(gen));
  ASSERT_EQ(Probe().setSpeedAmplitude(50.0), 0);
  // The classic count is n / 2 - 1, from 7 points for 16 samples to 4095 for 8192, one less than
  // the arrays hold.
  for (int n : {16, 1024, 2048, 4096, 8192}) {
    Curves c;
    c.count = 1 << 30;
    ASSERT_EQ(Probe().getBodeGraph(samples.data(), n, kRate, c.freq.data(), c.gain.data(), c.phase.data(), c.count), 0);
    EXPECT_LE(c.count, 4096) << n;  // the classic arrays hold 4096
    EXPECT_TRUE(std::isnan(c.gain[static_cast<std::size_t>(c.count)]));
    // Random samples may leave a bin almost empty; the gain floor must still keep it finite.
    for (int i = 0; i < c.count; ++i) ASSERT_TRUE(std::isfinite(c.gain[i]) && std::isfinite(c.phase[i]));
  }
  // Two, three and five blocks give the same number of points, because the estimate reads the
  // first two only.
  for (int n : {8192, 12288, 20480}) {
    Curves c;
    ASSERT_EQ(Probe().getNewBodeGraph(samples.data(), n, kRate, c.freq.data(), c.gain.data(), c.phase.data(), c.count),
              0);
    EXPECT_EQ(c.count, ProbeKit::kSegmentPoints);
    EXPECT_TRUE(std::isnan(c.gain[static_cast<std::size_t>(c.count)]));
  }
}

TEST(Analyses, AnExcitationThatIsZeroGivesTheGainFloorNotInfinity) {
  // With Sxx zero in each bin, H cannot be formed. The analysis still succeeds and reports the
  // floor with phase 0.
  std::vector<double> samples(kCapacity, 0.0);
  Curves c;
  ASSERT_EQ(Probe().getNewBodeGraph(samples.data(), 8192, kRate, c.freq.data(), c.gain.data(), c.phase.data(), c.count),
            0);
  for (int i = 0; i < c.count; ++i) {
    ASSERT_EQ(c.gain[i], ProbeKit::kGainFloorDb);
    ASSERT_EQ(c.phase[i], 0.0);
  }
}

// ---- smoothing -----------------------------------------------------------------------------

TEST(Smooth, KeepsTheLengthAndConstants) {
  constexpr int n = 300;
  std::vector<double> f(n), g(n, -7.5), p(n, 170.0);
  // One element longer than the curve, so that a write past the end hits the NaN placed there.
  std::vector<double> og(n + 1, kNaN), op(n + 1, kNaN);
  for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = i + 1.0;
  // 1 and 25 are accepted here, while the refusal test below has 0.5 and 26 turned away.
  for (double ratio : {1.0, 12.0, 25.0}) {
    ASSERT_EQ(ProbeKit::smooth(f.data(), g.data(), p.data(), n, ratio, og.data(), op.data()), 0);
    // The ends are included: averaging fewer points of a constant still gives that constant if the
    // divisor follows the number of points.
    for (int i = 0; i < n; ++i) {
      ASSERT_DOUBLE_EQ(og[static_cast<std::size_t>(i)], -7.5);
      ASSERT_NEAR(op[static_cast<std::size_t>(i)], 170.0, 1e-9);
    }
    EXPECT_TRUE(std::isnan(og[n]) && std::isnan(op[n])) << "only n values are written";
  }
}

TEST(Smooth, AveragesAboutEachPointOverTheIntegerRatio) {
  constexpr int n = 101;
  // The frequencies may all be 1.0 because smooth() goes by position and not by frequency.
  std::vector<double> f(n, 1.0), ramp(n), spike(n, 0.0), p(n, 0.0), og(n), op(n);
  for (int i = 0; i < n; ++i) ramp[static_cast<std::size_t>(i)] = 2.0 * i;
  spike[50] = 100.0;
  // A straight line stays straight inside; the ends average fewer points.
  ASSERT_EQ(ProbeKit::smooth(f.data(), ramp.data(), p.data(), n, 3.0, og.data(), op.data()), 0);
  // Away from the ends the seven points lie evenly about i, so the slope cancels out of their
  // mean.
  for (int i = 3; i < n - 3; ++i) ASSERT_NEAR(og[static_cast<std::size_t>(i)], 2.0 * i, 1e-9);
  EXPECT_NEAR(og[0], (0 + 2 + 4 + 6) / 4.0, 1e-9);
  // Ratio 12.7 spreads a spike over 12 points each side.
  ASSERT_EQ(ProbeKit::smooth(f.data(), spike.data(), p.data(), n, 12.7, og.data(), op.data()), 0);
  // The ratio is cut to 12, so the spike at 50 reaches points 38 to 62: 2 * 12 + 1 = 25 values of
  // 100 / 25 = 4 each.
  EXPECT_EQ(std::count_if(og.begin(), og.end(), [](double v) { return v > 0.0; }), 25);
  EXPECT_NEAR(og[50], 100.0 / 25, 1e-9);
}

TEST(Smooth, AveragesThePhaseAcrossTheHalfTurn) {
  constexpr int n = 40;
  std::vector<double> f(n, 1.0), g(n, 0.0), p(n), og(n), op(n);
  // The angles lie one degree to either side of the half turn. Averaged as plain numbers they
  // would come out near 0, the opposite direction.
  for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = i % 2 ? -179.0 : 179.0;
  ASSERT_EQ(ProbeKit::smooth(f.data(), g.data(), p.data(), n, 5.0, og.data(), op.data()), 0);
  // Inside the ends, 11 points are averaged, six of one angle and five of the other, so the mean
  // lies 1/11 degree from 180.
  for (int i = 5; i < n - 5; ++i) EXPECT_LT(AngleGap(op[static_cast<std::size_t>(i)], 180.0), 2.0) << i;
  // In place.
  ASSERT_EQ(ProbeKit::smooth(f.data(), g.data(), p.data(), n, 5.0, g.data(), p.data()), 0);
  // Point 20 has five neighbours on both sides. If the outputs were written while the inputs were
  // still being read, later points would average values already smoothed.
  EXPECT_LT(AngleGap(p[20], 180.0), 2.0);
}

TEST(Smooth, RefusesAndLeavesTheCurvesAsTheyAre) {
  constexpr int n = 10;
  std::vector<double> f(n, 1.0), g(n, 3.0), p(n, 4.0), og(n, kNaN), op(n, kNaN);
  struct Case {
    const char* what;
    int count;
    double ratio;
    // When false, `freq` and `outPhase` are passed as null, one input and one output.
    bool arrays;
  };
  for (const Case& c :
       {Case{"n 0", 0, 5.0, true}, Case{"n -1", -1, 5.0, true}, Case{"ratio 0.5", n, 0.5, true},
        Case{"ratio 26", n, 26.0, true}, Case{"ratio NaN", n, kNaN, true}, Case{"no arrays", n, 5.0, false}}) {
    const int r = ProbeKit::smooth(c.arrays ? f.data() : nullptr, g.data(), p.data(), c.count, c.ratio, og.data(),
                                   c.arrays ? op.data() : nullptr);
    // Any error code will do; what matters is that the call is refused and the outputs stay
    // untouched.
    EXPECT_NE(r, 0) << c.what;
    EXPECT_TRUE(std::isnan(og[0]) && std::isnan(op[0])) << c.what;
  }
}

// ---- the check -------------------------------------------------------------------------------

struct Figures {
  int result = 0;
  // The figures start at -1, which is no valid verdict, share, level or coherence, so one that was
  // not set stands out.
  int verdict = -1;
  double clipped = -1, rms = -1, peak = -1, coherence = -1;
};

// Judges by the last analysis made with Probe(), so NewBode() or a classic call on the same
// samples has to come first.
Figures Check(const std::vector<double>& samples) {
  Figures f;
  f.result = Probe().checkBodeGraph(samples.data(), kRate, f.verdict, f.clipped, f.rms, f.peak, f.coherence);
  return f;
}

TEST(CheckBodeGraph, PassesACleanRecording) {
  const auto samples = TwoSignals([](double f) { return LowPass(f, 500.0); });
  NewBode(samples);
  const Figures f = Check(samples);
  EXPECT_EQ(f.result, 0);
  EXPECT_EQ(f.verdict, 0);
  EXPECT_EQ(f.clipped, 0.0);
  EXPECT_GT(f.rms, 100.0);
  // A peak about the mean cannot be smaller than the root mean square about that same mean.
  EXPECT_GE(f.peak, f.rms);
  EXPECT_GT(f.coherence, 0.99);
}

TEST(CheckBodeGraph, FlagsClippingTooSmallAResponseAndIncoherence) {
  const auto clean = TwoSignals([](double f) { return LowPass(f, 500.0); });
  // Clipped: the response driven into the 16-bit limits.
  auto clipped = clean;
  for (int i = 0; i < kPeriod; ++i) {
    // Only the second block is changed. Scaled by 40, the response runs into the limits and clamp
    // holds it there, as a saturated recording would look.
    double& v = clipped[static_cast<std::size_t>(kPeriod + i)];
    v = std::clamp(std::round(v * 40.0), ProbeKit::kSampleLow, ProbeKit::kSampleHigh);
  }
  // Too small: a response of about one count.
  auto tiny = clean;
  // Scaling keeps the shape, so the response stays coherent with the excitation and its small size
  // alone is at fault.
  for (int i = 0; i < kPeriod; ++i) tiny[static_cast<std::size_t>(kPeriod + i)] *= 1e-3;
  // Incoherent: a response that has nothing to do with the excitation.
  auto noise = clean;
  std::mt19937 gen(11);
  // A spread of 500 counts keeps the noise well above the level floor, which leaves coherence as
  // the only reason to reject it.
  std::normal_distribution<double> d(0.0, 500.0);
  for (int i = 0; i < kPeriod; ++i) noise[static_cast<std::size_t>(kPeriod + i)] = d(gen);

  // Each recording is analysed right before its check, so that the check refers to an analysis of
  // that buffer.
  NewBode(clipped);
  const Figures c = Check(clipped);
  EXPECT_EQ(c.verdict, 1);
  EXPECT_GE(c.clipped, ProbeKit::kClippedShareLimit);
  NewBode(tiny);
  const Figures t = Check(tiny);
  EXPECT_EQ(t.verdict, 1);
  EXPECT_LT(t.rms, ProbeKit::kResponseRmsFloor);
  // Shows that the verdict came from the level and not from clipping.
  EXPECT_EQ(t.clipped, 0.0);
  NewBode(noise);
  const Figures n = Check(noise);
  EXPECT_EQ(n.verdict, 1);
  EXPECT_LT(n.coherence, ProbeKit::kCoherenceFloor);
  EXPECT_GT(n.rms, ProbeKit::kResponseRmsFloor);
}

TEST(CheckBodeGraph, ChecksTheClassicBufferByTheLengthOfItsAnalysis) {
  constexpr int n = 1024;
  std::vector<double> buffer = Periodic(n, n, [&](int k) { return 10.0 * Schroeder(k, n, 20.0); });
  // If the check ran over the whole buffer, 3072 of 4096 samples would sit at the upper limit, a
  // share of 0.75, and the verdict would be bad.
  buffer.resize(4096, 32767.0);  // beyond the analysed period: not looked at
  Curves c;
  ASSERT_EQ(Probe().setSpeedAmplitude(20.0), 0);
  ASSERT_EQ(Probe().getBodeGraph(buffer.data(), n, 4000.0, c.freq.data(), c.gain.data(), c.phase.data(), c.count), 0);
  const Figures f = Check(buffer);
  EXPECT_EQ(f.result, 0);
  EXPECT_EQ(f.verdict, 0);
  EXPECT_EQ(f.clipped, 0.0);
  // One recorded signal allows no coherence estimate, so the classic check reports exactly 1.
  EXPECT_EQ(f.coherence, 1.0);
}

TEST(CheckBodeGraph, WithoutASuccessfulAnalysisThereIsNothingToCheck) {
  std::vector<double> samples(kCapacity, 0.0);
  int count = 0;
  double* none = nullptr;
  // The null outputs make the call fail, which also clears the analysis that an earlier test may
  // have left in Probe().
  EXPECT_NE(Probe().getNewBodeGraph(samples.data(), 8192, kRate, none, none, none, count), 0);
  const Figures f = Check(samples);
  EXPECT_EQ(f.result, ProbeKit::kErrNoAnalysis);
  // A caller that looks at the verdict alone still sees a bad recording.
  EXPECT_EQ(f.verdict, 1);
}

}  // namespace
