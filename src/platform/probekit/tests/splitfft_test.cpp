// The split-array FFT against the definition of the DFT, and the parting of
// two real signals transformed together.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "splitfft.h"

namespace {

using probekit::CSplitFft;

// Sums the definition directly, n terms for each of n bins. It is slow, but it shares no step with
// the transform under test, so an error there cannot hide here.
std::vector<std::complex<double>> Dft(const std::vector<double>& re, const std::vector<double>& im) {
  const std::size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum;
    for (std::size_t m = 0; m < n; ++m) {
      // Reducing k * m modulo n keeps the angle within one turn, where polar loses no accuracy to
      // a large argument. With n = 8 and k = m = 7, 49 % 8 = 1 gives -pi/4 instead of -49pi/4.
      const double a = -2.0 * std::numbers::pi * static_cast<double>((k * m) % n) / static_cast<double>(n);
      sum += std::complex<double>(re[m], im[m]) * std::polar(1.0, a);
    }
    out[k] = sum;
  }
  return out;
}

TEST(SplitFft, MatchesTheDefinitionForEverySizeItIsUsedWith) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> d(-1000.0, 1000.0);
  for (std::size_t n : {4u, 8u, 16u, 64u, 512u, 2048u}) {
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
      re[i] = d(gen);
      im[i] = d(gen);
    }
    // The reference comes first because Forward overwrites re and im with the result.
    const auto want = Dft(re, im);
    CSplitFft::Cached(n).Forward(re.data(), im.data());
    double worst = 0.0, scale = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - want[k]));
      scale = std::max(scale, std::abs(want[k]));
    }
    // The error is measured against the largest bin, so one bound serves each size although sums
    // grow with n.
    EXPECT_LT(worst / scale, 1e-12) << "N = " << n;
  }
}

TEST(SplitFft, TwoRealSignalsPartAfterOneTransform) {
  constexpr std::size_t n = 256;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::sin(0.3 * static_cast<double>(i)) + 0.1 * static_cast<double>(i % 7);
    y[i] = std::cos(1.1 * static_cast<double>(i)) - 0.05 * static_cast<double>(i % 5);
  }
  const auto wantX = Dft(x, std::vector<double>(n, 0.0));
  const auto wantY = Dft(y, std::vector<double>(n, 0.0));
  // x becomes the real part and y the imaginary part of one complex signal.
  std::vector<double> zr = x, zi = y;
  CSplitFft::Cached(n).Forward(zr.data(), zi.data());
  // A real signal's upper bins mirror the lower ones as conjugates, so 129 of 256 bins describe
  // it.
  std::vector<double> xr(n / 2 + 1), xi(n / 2 + 1), yr(n / 2 + 1), yi(n / 2 + 1);
  CSplitFft::SplitPair(zr.data(), zi.data(), n, xr.data(), xi.data(), yr.data(), yi.data());
  for (std::size_t k = 0; k <= n / 2; ++k) {
    EXPECT_NEAR(xr[k], wantX[k].real(), 1e-9) << k;
    EXPECT_NEAR(xi[k], wantX[k].imag(), 1e-9) << k;
    EXPECT_NEAR(yr[k], wantY[k].real(), 1e-9) << k;
    EXPECT_NEAR(yi[k], wantY[k].imag(), 1e-9) << k;
  }
}

}  // namespace
