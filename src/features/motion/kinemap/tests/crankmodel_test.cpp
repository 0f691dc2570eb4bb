// The crank cam: the dialog's checks, the lists of the initial values, the
// stroke of the rod end, and the geometries the model refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kinemap/crankmodel.h"

namespace kinemap {
namespace {

TEST(CrankModel, TheInitialValuesGive3600IncreasingPairs) {
  tagCrankResult r;
  ASSERT_EQ(ComputeCrank(tagCrankInputs{}, r), ECrankCheck::kOk);
  ASSERT_EQ(r.M.size(), 3600u);
  ASSERT_EQ(r.S.size(), 3600u);
  EXPECT_EQ(r.S[3599], 26214400.0) << "25 motor turns of 2^20 counts";
  EXPECT_DOUBLE_EQ(r.S[0], 25.0 * 1048576 / 3600);
  EXPECT_DOUBLE_EQ(r.M[0], 1.86998 * 10000.0f / 1100.0f);
  for (std::size_t j = 1; j < r.M.size(); ++j) ASSERT_GT(r.M[j], r.M[j - 1]) << j;
  // The ratio profile: 0.05 of the increments at the start, 1 over the
  // constant-speed zone, down to 0.05 at the end.
  EXPECT_EQ(r.R[0], 0.0);
  EXPECT_NEAR(r.R[251], r.B[251] / r.B[251] * (0.95 * 251 / 252 + 0.05), 1e-12);
  EXPECT_EQ(r.R[252], 1.0);
  EXPECT_EQ(r.R[1499], 1.0);
  EXPECT_NEAR(r.R[3599], 0.05 * r.B[3599] / r.B[1499], 1e-12);
  // Over the constant-speed zone the masters follow the rod end one to one.
  const double p = 10000.0f / 1100.0f;
  EXPECT_NEAR(r.M[1000] - r.M[999], (r.A[1000] - r.A[999]) * p, 1e-7);
}

TEST(CrankModel, TheRodEndsStrokeIsTheOffsetSliderCranks) {
  for (const auto& [L, rr, h] :
       {std::tuple{780.f, 125.f, 90.f}, std::tuple{500.f, 60.f, 0.f}, std::tuple{300.f, 100.f, 150.f}}) {
    tagCrankInputs in;
    in.rod = L;
    in.crank = rr;
    in.centre = h;
    tagCrankResult r;
    ASSERT_EQ(ComputeCrank(in, r), ECrankCheck::kOk) << L << " " << rr << " " << h;
    const auto [lo, hi] = std::minmax_element(r.A.begin(), r.A.end());
    EXPECT_NEAR(*hi - *lo, CrankStroke(L, rr, h), 1e-4) << L << " " << rr << " " << h;
  }
}

TEST(CrankModel, TheDialogsChecksInTheirOrder) {
  struct Case {
    double acc, cst;
    float circumference, resolution;
    ECrankCheck check;
  };
  const Case cases[] = {
      {9.9, 150, 1100, 10000, ECrankCheck::kAccRange},
      {40.1, 150, 1100, 10000, ECrankCheck::kAccRange},
      {10, 150, 1100, 10000, ECrankCheck::kOk},
      {40, 150, 1100, 10000, ECrankCheck::kOk},
      {25.2, 99.9, 1100, 10000, ECrankCheck::kConstRange},
      {25.2, 160.05, 1100, 10000, ECrankCheck::kConstRange},
      {25.2, 160, 1100, 10000, ECrankCheck::kOk},
      {40, 100, 1100, 10000, ECrankCheck::kOk},
      {9.9, 99, 1100, 10000, ECrankCheck::kAccRange},  // the first failing check is told
      {25.2, 150, 1100, 1100, ECrankCheck::kPulseRatio},
      {25.2, 150, 1100, 1000, ECrankCheck::kPulseRatio},
      {25.2, 150, 0, 1000, ECrankCheck::kNotPositive},
  };
  for (const Case& c : cases) {
    tagCrankInputs in;
    in.accEnd = c.acc;
    in.constEnd = c.cst;
    in.circumference = c.circumference;
    in.resolution = c.resolution;
    tagCrankResult r;
    EXPECT_EQ(ComputeCrank(in, r), c.check) << c.acc << " " << c.cst << " " << c.circumference << " " << c.resolution;
    if (c.check != ECrankCheck::kOk) {
      EXPECT_TRUE(r.M.empty());
    }
  }
}

TEST(CrankModel, GeometriesThatCannotTurnAreRefused) {
  tagCrankResult r;
  int where = -2;
  tagCrankInputs in;
  in.rod = 200;  // shorter than crank + centre height (215)
  EXPECT_EQ(ComputeCrank(in, r, &where), ECrankCheck::kUnreachable);
  EXPECT_GE(where, 0);
  EXPECT_TRUE(r.M.empty());
  for (auto set : {+[](tagCrankInputs& i) { i.rod = 0; }, +[](tagCrankInputs& i) { i.crank = -1; },
                   +[](tagCrankInputs& i) { i.ratio = 0; }, +[](tagCrankInputs& i) { i.centre = -5; },
                   +[](tagCrankInputs& i) { i.rod = NAN; }}) {
    tagCrankInputs bad;
    set(bad);
    EXPECT_EQ(ComputeCrank(bad, r), ECrankCheck::kNotPositive);
  }
  tagCrankInputs order;
  order.fastEnd = 140;  // before the constant-speed zone ends
  EXPECT_EQ(ComputeCrank(order, r), ECrankCheck::kZoneOrder);
  order = {};
  order.decEnd = 337;
  EXPECT_EQ(ComputeCrank(order, r), ECrankCheck::kZoneOrder);
}

TEST(CrankModel, ARodEndThatTurnsBackInsideTheConstantSpeedZoneIsRefused) {
  // With a large offset the rod end of (300, 100, 150) turns back between
  // 150° and 160°: over a constant-speed zone to 160° the masters would run
  // backwards.
  tagCrankInputs in;
  in.rod = 300;
  in.crank = 100;
  in.centre = 150;
  in.constEnd = 160;
  tagCrankResult r;
  int where = -1;
  EXPECT_EQ(ComputeCrank(in, r, &where), ECrankCheck::kNotIncreasing);
  EXPECT_GT(where, 1500);
  EXPECT_LT(where, 1600);
  EXPECT_TRUE(r.M.empty());
  in.constEnd = 150;
  EXPECT_EQ(ComputeCrank(in, r, &where), ECrankCheck::kOk);
}

}  // namespace
}  // namespace kinemap
