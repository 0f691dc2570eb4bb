/*
 * Checks the steps between raw samples and a drawn spectrum: cutting a block of channels into
 * zero-padded power-of-two lengths, taking magnitudes, and turning the sample interval into a bin
 * spacing. Magnitudes are compared with signals whose spectra can be worked out by hand, so a
 * change of scaling shows up at once. Degenerate input, such as zero channels or a negative order,
 * is expected to give an empty result.
 */
#include "fft/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "fft/ffttransform.h"

namespace {

TEST(Spectrum, SplitsChannelsAndPadsToAPowerOfTwo) {
  struct Case {
    std::size_t values, channels, expectedN, expectedLength;
  };
  const Case cases[] = {
      {3000, 3, 1024, 1000},  // 24 zeros per channel
      {2049, 2, 1024, 1024},  // the odd last value is not used, no zeros
      {512, 1, 512, 512},     // a power of two already
      {1, 1, 1, 1},           // one value: N = 1
      {1, 2, 1, 0},           // less than one value per channel: N = 1, all zero
      {0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<float> samples(c.values);
    std::iota(samples.begin(), samples.end(), 1.0f);
    std::vector<float> out;
    const std::size_t n = fft::SplitChannels(samples, c.channels, out);
    ASSERT_EQ(n, c.expectedN) << c.values << " values";
    ASSERT_EQ(out.size(), c.channels * n);
    for (std::size_t ch = 0; ch < c.channels; ++ch)
      for (std::size_t j = 0; j < n; ++j) {
        // The samples count up from 1, so a wrong channel offset changes the value: with 3000
        // values in 3 channels, index 0 of channel 1 must read 1001.
        const float expected = j < c.expectedLength ? static_cast<float>(ch * c.expectedLength + j + 1) : 0.0f;
        ASSERT_EQ(out[ch * n + j], expected) << "channel " << ch << " index " << j;
      }
  }
  // Starts non-empty so that the check below proves the output is cleared.
  std::vector<float> out{1.0f};
  EXPECT_EQ(fft::SplitChannels({1.0f, 2.0f}, 0, out), 0u);
  EXPECT_TRUE(out.empty());
}

TEST(Spectrum, ASineLandsInItsBinWithHalfNTimesItsAmplitude) {
  constexpr std::size_t kN = 1024;
  constexpr float kAmplitude = 1.0f;
  std::vector<float> x(kN);
  for (std::size_t j = 0; j < kN; ++j) x[j] = kAmplitude * static_cast<float>(std::sin(2 * M_PI * 8 * j / kN));
  std::vector<float> mags;
  fft::Magnitudes(CFFTTransform(10), x.data(), mags);
  ASSERT_EQ(mags.size(), kN);
  for (std::size_t k = 0; k < kN; ++k) {
    // A real sine splits evenly between bin 8 and its mirror 1016, 512 in each.
    if (k == 8 || k == kN - 8) EXPECT_NEAR(mags[k], kAmplitude * kN / 2, 1e-3) << k;
    else EXPECT_LT(mags[k], 1e-3) << k;
  }
}

TEST(Spectrum, MagnitudesOfKnownSignals) {
  std::vector<float> mags;
  const float constant[] = {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f};
  fft::Magnitudes(CFFTTransform(3), constant, mags);
  EXPECT_FLOAT_EQ(mags[0], 8 * 2.5f);  // N x v in bin 0
  for (std::size_t k = 1; k < 8; ++k) EXPECT_LT(mags[k], 1e-5f);

  const float impulse[] = {1, 0, 0, 0};
  fft::Magnitudes(CFFTTransform(2), impulse, mags);
  EXPECT_EQ(mags, (std::vector<float>{1, 1, 1, 1}));

  const float cosine[] = {1, 0, -1, 0};
  fft::Magnitudes(CFFTTransform(2), cosine, mags);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(mags[k], (k % 2) ? 2.0f : 0.0f, 1e-6f);

  fft::Magnitudes(CFFTTransform(-1), cosine, mags);
  EXPECT_TRUE(mags.empty());
}

TEST(Spectrum, BinSpacing) {
  // 1024 samples at 0.5 ms span 512 ms, and 1000 / 512 = 1.953125.
  EXPECT_FLOAT_EQ(fft::BinSpacingHz(0.5f, 1024), 1.953125f);  // 2 kHz sampling, axis to 1000 Hz
  EXPECT_FLOAT_EQ(fft::BinSpacingHz(1.0f, 1000), 1.0f);
  EXPECT_EQ(fft::BinSpacingHz(0.0f, 1024), 0.0f);
  EXPECT_EQ(fft::BinSpacingHz(1.0f, 0), 0.0f);
}

}  // namespace
