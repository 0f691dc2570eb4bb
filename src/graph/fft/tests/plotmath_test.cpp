#include "fft/plotmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fft/columnenvelope.h"

namespace {

TEST(PlotMath, NearestIndex) {
  const float axis[] = {0, 1, 2, 3, 4};
  struct Case {
    float value;
    int expected;
  };
  const Case cases[] = {
      {-5, 0},   {0, 0},    {0.4f, 0}, {0.5f, 1},  // a tie goes to the later sample
      {0.6f, 1}, {3.9f, 4}, {4, 4},    {100, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(plot::NearestIndex(axis, 5, c.value), c.expected) << c.value;
  EXPECT_EQ(plot::NearestIndex(axis, 0, 1.0f), -1);
  EXPECT_EQ(plot::FirstAtLeast(axis, 5, 1.5f), 2);
  EXPECT_EQ(plot::FirstAtLeast(axis, 5, 9.0f), 5);
  EXPECT_EQ(plot::LastAtMost(axis, 5, 1.5f), 1);
  EXPECT_EQ(plot::LastAtMost(axis, 5, -1.0f), -1);
}

TEST(PlotMath, Interpolate) {
  const float axis[] = {0, 2, 4};
  const float values[] = {10, 20, -20};
  EXPECT_FLOAT_EQ(plot::Interpolate(axis, values, 3, -1), 10);
  EXPECT_FLOAT_EQ(plot::Interpolate(axis, values, 3, 1), 15);
  EXPECT_FLOAT_EQ(plot::Interpolate(axis, values, 3, 3), 0);
  EXPECT_FLOAT_EQ(plot::Interpolate(axis, values, 3, 4), -20);
  EXPECT_FLOAT_EQ(plot::Interpolate(axis, values, 0, 4), 0);
}

TEST(PlotMath, ValueTextsFollowTheDecimals) {
  EXPECT_EQ(plot::FormatValue(1.23456f, 0), "1.2");
  EXPECT_EQ(plot::FormatValue(1.23456f, 1), "1.23");
  EXPECT_EQ(plot::FormatValue(1.23456f, 2), "1.235");
  EXPECT_EQ(plot::FormatValue(-0.0004f, 3), "-0.000");
  EXPECT_EQ(plot::FormatValue(1.26f, 7), "1.3");
}

TEST(PlotMath, CenteredRange) {
  struct Case {
    float min, max, expectedMax, expectedMin;
  };
  const Case cases[] = {
      {-3, 7, 12, -8},      // f = 2, step 2, c = 1
      {0, 3.2f, 6, -4},     // f = 0.64, step 1, c = 1
      {2.5f, 2.5f, 7, -3},  // constant: step 1, floor(2.5) +- 5
      {-2.5f, -2.5f, 2, -8},
      {-1e10f, 1e10f, 5, -5},  // f above the ladder: step 1
      {0.001f, 0.002f, 0.05f, -0.05f},
  };
  for (const Case& c : cases) {
    const plot::Range r = plot::CenteredRange(c.min, c.max);
    EXPECT_FLOAT_EQ(r.max, c.expectedMax) << c.min << ".." << c.max;
    EXPECT_FLOAT_EQ(r.min, c.expectedMin) << c.min << ".." << c.max;
  }
}

TEST(PlotMath, TruncPixelClampsWhatCannotBeAPixel) {
  EXPECT_EQ(plot::TruncPixel(12.9f), 12);
  EXPECT_EQ(plot::TruncPixel(-12.9f), -12);
  EXPECT_EQ(plot::TruncPixel(1e30f), plot::kPixelLimit);
  EXPECT_EQ(plot::TruncPixel(-std::numeric_limits<float>::infinity()), -plot::kPixelLimit);
  EXPECT_EQ(plot::TruncPixel(std::numeric_limits<float>::quiet_NaN()), 0);
}

// The runs are exactly the groups of equal column, whatever their lengths.
TEST(ColumnEnvelope, RunsGroupEqualColumns) {
  std::mt19937 gen(4);
  for (int trial = 0; trial < 50; ++trial) {
    const int n = 1 + static_cast<int>(gen() % 5000);
    const double perColumn = 0.05 + (gen() % 1000) / 10.0;  // from 20 columns a sample to 100 samples a column
    auto col = [&](int i) { return static_cast<int>(std::floor(i / perColumn)) - 7; };
    std::vector<plot::ColumnRun> runs;
    plot::ColumnRuns(0, n - 1, col, runs);
    int next = 0;
    for (const auto& r : runs) {
      ASSERT_EQ(r.first, next);
      ASSERT_LE(r.first, r.last);
      for (int i = r.first; i <= r.last; ++i) ASSERT_EQ(col(i), r.x);
      if (r.last + 1 < n) {
        ASSERT_NE(col(r.last + 1), r.x);
      }
      next = r.last + 1;
    }
    ASSERT_EQ(next, n);
  }
}

TEST(ColumnEnvelope, MinMaxSkipsNotANumber) {
  std::vector<float> v(100);
  for (int i = 0; i < 100; ++i) v[i] = static_cast<float>((i * 37) % 101) - 50.0f;
  v[3] = std::numeric_limits<float>::quiet_NaN();
  v[60] = std::numeric_limits<float>::quiet_NaN();
  float mn = 0, mx = 0;
  ASSERT_TRUE(plot::RunMinMax(v.data(), 0, 99, mn, mx));
  float emn = 1e9f, emx = -1e9f;
  for (float x : v)
    if (x == x) emn = std::min(emn, x), emx = std::max(emx, x);
  EXPECT_EQ(mn, emn);
  EXPECT_EQ(mx, emx);
  ASSERT_TRUE(plot::RunMinMax(v.data(), 10, 12, mn, mx));
  EXPECT_EQ(mn, std::min({v[10], v[11], v[12]}));
  EXPECT_FALSE(plot::RunMinMax(v.data(), 3, 3, mn, mx));
}

// Per column the reduced polyline visits the first sample, both extremes and
// the last sample; step joins add their corner; runs with an invalid sample
// keep every sample, marked where the pen changes.
TEST(ColumnEnvelope, PolylineKeepsWhatThePictureNeeds) {
  const float values[] = {0, 5, -3, 2, /* column 1 */ 1, 1, /* column 2 */ 4};
  const std::vector<plot::ColumnRun> runs = {{10, 0, 3}, {11, 4, 5}, {12, 6, 6}};
  auto row = [](float v) { return 100 - static_cast<int>(v * 10); };
  std::vector<plot::Vertex> out;
  plot::EnvelopePolyline(values, runs, row, plot::Join::Straight, nullptr, out);
  const std::vector<std::pair<int, int>> expected = {{10, 100}, {10, 50}, {10, 130}, {10, 80}, {11, 90}, {12, 60}};
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].x, expected[i].first) << i;
    EXPECT_EQ(out[i].y, expected[i].second) << i;
  }

  plot::EnvelopePolyline(values, runs, row, plot::Join::HorizontalFirst, nullptr, out);
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[4].x, 11);  // across at the height of the last sample of column 10
  EXPECT_EQ(out[4].y, 80);
  plot::EnvelopePolyline(values, runs, row, plot::Join::VerticalFirst, nullptr, out);
  EXPECT_EQ(out[4].x, 10);  // up or down in column 10 to the first sample of column 11
  EXPECT_EQ(out[4].y, 90);

  const unsigned char valid[] = {1, 1, 0, 1, 1, 1, 1};
  plot::EnvelopePolyline(values, runs, row, plot::Join::Straight, valid, out);
  ASSERT_EQ(out.size(), 6u);  // 4 exact vertices for column 10, then 1 and 1
  EXPECT_EQ(out[2].index, 2);
  EXPECT_TRUE(out[2].highlight);
  EXPECT_FALSE(out[3].highlight);
}

}  // namespace
