#include "fft/ffttransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The textbook DFT in long double with the exact full turn: an independent
// reference (the transform's own turn differs from it by 1.6e-12 rad).
std::vector<Complex> NaiveDft(const std::vector<Complex>& x) {
  const std::size_t n = x.size();
  const long double turn = 2.0L * 3.141592653589793238462643383279502884L;
  std::vector<long double> cosTable(n), sinTable(n);
  for (std::size_t r = 0; r < n; ++r) {
    const long double a = -turn * static_cast<long double>(r) / static_cast<long double>(n);
    cosTable[r] = std::cos(a);
    sinTable[r] = std::sin(a);
  }
  std::vector<Complex> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const long double c = cosTable[(k * j) % n], s = sinTable[(k * j) % n];
      re += x[j].real() * c - x[j].imag() * s;
      im += x[j].imag() * c + x[j].real() * s;
    }
    out[k] = Complex(static_cast<double>(re), static_cast<double>(im));
  }
  return out;
}

std::vector<Complex> RandomSignal(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-10.0, 10.0);
  std::vector<Complex> x(n);
  for (auto& v : x) v = Complex(d(gen), d(gen));
  return x;
}

// max |a - b| / max |b|
double RelativeDifference(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double diff = 0, ref = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, std::abs(a[i] - b[i]));
    ref = std::max(ref, std::abs(b[i]));
  }
  return ref > 0 ? diff / ref : diff;
}

std::vector<Complex> Transformed(const std::vector<Complex>& x, bool portable = false) {
  CFFTTransform t(CFFTTransform::OrderOf(x.size()));
  if (portable) t.ForcePortable();
  std::vector<Complex> y(x.size());
  t.Transform(x.data(), y.data());
  return y;
}

TEST(FFTTransform, SmallKnownTransforms) {
  struct Case {
    std::vector<Complex> in, out;
  };
  const Complex i(0, 1);
  const std::vector<Case> cases = {
      {{Complex(3, -1)}, {Complex(3, -1)}},                    // N = 1: no stage runs
      {{2.0, 5.0}, {7.0, -3.0}},                               // N = 2: x0 + x1, x0 - x1
      {{1.0, 1.0, 1.0, 1.0}, {4.0, 0.0, 0.0, 0.0}},            // constant: all in bin 0
      {{1.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}},            // impulse: flat
      {{1.0, 0.0, -1.0, 0.0}, {0.0, 2.0, 0.0, 2.0}},           // cosine of period 2
      {{0.0, 1.0, 0.0, -1.0}, {0.0, -2.0 * i, 0.0, 2.0 * i}},  // sine: -2i and 2i
  };
  for (const Case& c : cases) {
    const std::vector<Complex> y = Transformed(c.in);
    ASSERT_EQ(y.size(), c.out.size());
    for (std::size_t k = 0; k < y.size(); ++k) {
      EXPECT_NEAR(y[k].real(), c.out[k].real(), 1e-11) << "N=" << y.size() << " k=" << k;
      EXPECT_NEAR(y[k].imag(), c.out[k].imag(), 1e-11) << "N=" << y.size() << " k=" << k;
    }
  }
}

// Every size up to 2^12 against the textbook DFT, with the processor's
// butterflies and with the portable ones (the two take different paths from
// 2^6 on: tiled copy with three stages in registers, two stages per pass).
TEST(FFTTransform, MatchesTheDftAtEverySize) {
  for (int m = 0; m <= 12; ++m) {
    const std::vector<Complex> x = RandomSignal(std::size_t{1} << m, 100 + m);
    const std::vector<Complex> ref = NaiveDft(x);
    EXPECT_LT(RelativeDifference(Transformed(x), ref), 1e-11) << "m=" << m;
    EXPECT_LT(RelativeDifference(Transformed(x, true), ref), 1e-11) << "portable m=" << m;
  }
}

// Above 2^12 points the work is split depth first (halves at 2^13, quarters
// from 2^14): both butterfly kinds and both splits agree, and the transform is
// linear and exact on a pure tone.
TEST(FFTTransform, LargeTransformsAgreeAcrossPaths) {
  for (int m : {13, 14, 16}) {
    const std::size_t n = std::size_t{1} << m;
    const std::vector<Complex> x = RandomSignal(n, 7 + m);
    EXPECT_LT(RelativeDifference(Transformed(x), Transformed(x, true)), 1e-13) << "m=" << m;

    const std::size_t bin = n / 8 + 3;  // e^(i * turn * bin * j / N) lands in `bin` only
    std::vector<Complex> tone(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double a = CFFTTransform::kFullTurn * static_cast<double>((bin * j) % n) / static_cast<double>(n);
      tone[j] = Complex(std::cos(a), std::sin(a));
    }
    const std::vector<Complex> y = Transformed(tone);
    for (std::size_t k = 0; k < n; ++k)
      ASSERT_NEAR(std::abs(y[k]), k == bin ? static_cast<double>(n) : 0.0, 1e-7 * static_cast<double>(n))
          << "m=" << m << " k=" << k;
  }
}

TEST(FFTTransform, ParsevalHolds) {
  for (int m : {5, 10, 15}) {
    const std::size_t n = std::size_t{1} << m;
    const std::vector<Complex> x = RandomSignal(n, 3 * m);
    const std::vector<Complex> y = Transformed(x);
    double timeEnergy = 0, freqEnergy = 0;
    for (std::size_t k = 0; k < n; ++k) {
      timeEnergy += std::norm(x[k]);
      freqEnergy += std::norm(y[k]);
    }
    EXPECT_NEAR(freqEnergy / static_cast<double>(n), timeEnergy, 1e-10 * timeEnergy) << "m=" << m;
  }
}

TEST(FFTTransform, InPlaceGivesTheSameResult) {
  for (int m : {3, 9, 14}) {
    std::vector<Complex> x = RandomSignal(std::size_t{1} << m, 55);
    const std::vector<Complex> expected = Transformed(x);
    CFFTTransform t(m);
    t.Transform(x.data(), x.data());
    EXPECT_EQ(x, expected) << "m=" << m;
  }
}

TEST(FFTTransform, TwiddlesUseTheStoredFullTurn) {
  CFFTTransform t(2);
  ASSERT_EQ(t.Twiddles().size(), 2u);
  EXPECT_EQ(t.Twiddles()[0], Complex(1.0, -0.0));
  // cos(-6.283185307178 / 4): 3.97e-13, where the exact quarter turn gives 6e-17
  EXPECT_NEAR(t.Twiddles()[1].real(), std::cos(-CFFTTransform::kFullTurn / 4), 1e-20);
  EXPECT_GT(t.Twiddles()[1].real(), 3e-13);
  EXPECT_DOUBLE_EQ(t.Twiddles()[1].imag(), -1.0);
  EXPECT_TRUE(CFFTTransform(0).Twiddles().empty());
}

TEST(FFTTransform, OrdersOutsideTheRangeMakeNoTransform) {
  for (int m : {-1, CFFTTransform::kMaxOrder + 1}) {
    CFFTTransform t(m);
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.Size(), 0u);
    Complex in(1, 2), out(7, 7);
    t.Transform(&in, &out);
    EXPECT_EQ(out, Complex(7, 7));
  }
  EXPECT_EQ(CFFTTransform::OrderOf(1), 0);
  EXPECT_EQ(CFFTTransform::OrderOf(1024), 10);
  EXPECT_EQ(CFFTTransform::OrderOf(1000), -1);
  EXPECT_EQ(CFFTTransform::OrderOf(0), -1);
}

}  // namespace
