// The motion laws of the cam generator, checked from the coefficients and
// from the generated points, and the joins of cams made by random sequences
// of the edits the cam page offers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "motionkit/ecampointset.h"

namespace {

// p(τ) = vs·τ + a3·τ³ + a4·τ⁴ + a5·τ⁵ and its derivatives.
struct Quintic {
  double vs;
  tagECamQuintic q;
  double P(double t) const { return vs * t + q.a3 * t * t * t + q.a4 * std::pow(t, 4) + q.a5 * std::pow(t, 5); }
  double D1(double t) const { return vs + 3 * q.a3 * t * t + 4 * q.a4 * t * t * t + 5 * q.a5 * std::pow(t, 4); }
  double D2(double t) const { return 6 * q.a3 * t + 12 * q.a4 * t * t + 20 * q.a5 * t * t * t; }
};

TEST(ECamMotionLaws, TheQuinticMeetsBothEndsWithTheirSlopesAndNoAcceleration) {
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> d(-50.0, 50.0);
  for (int i = 0; i < 1000; ++i) {
    const double vs = d(rng), ve = d(rng), h = d(rng);
    const Quintic p{vs, tagECamQuintic::Of(h, vs, ve)};
    const double tol = 1e-9 * (1 + std::fabs(vs) + std::fabs(ve) + std::fabs(h));
    EXPECT_NEAR(p.P(0), 0, tol);
    EXPECT_NEAR(p.P(1), h, tol);
    EXPECT_NEAR(p.D1(0), vs, tol);
    EXPECT_NEAR(p.D1(1), ve, tol);
    EXPECT_NEAR(p.D2(0), 0, tol);
    EXPECT_NEAR(p.D2(1), 0, tol);
  }
  // From rest to rest it is 10τ³ − 15τ⁴ + 6τ⁵.
  const tagECamQuintic rest = tagECamQuintic::Of(1, 0, 0);
  EXPECT_EQ(rest.a3, 10);
  EXPECT_EQ(rest.a4, -15);
  EXPECT_EQ(rest.a5, 6);
}

TEST(ECamMotionLaws, CentralDifferencesOfTheCurveGiveItsSpeedAndAcceleration) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-3.0, 3.0);
  for (int round = 0; round < 20; ++round) {
    const double L = 800;
    const tagECamKeyPoint a{100, d(rng) * 100, d(rng), kECamPoly};
    const tagECamKeyPoint b{100 + L, d(rng) * 100, d(rng), kECamPoly};
    std::vector<tagECamCurvePoint> c;
    CECamAlgorithm(a, b).GenerateSegment(c, 1.0);
    ASSERT_EQ(c.size(), static_cast<std::size_t>(L) + 1);
    // Step 1 master unit: the error of a central difference is O(1/L²) here
    // (about 1e-5 for the speed and 1e-4 for the acceleration's).
    for (std::size_t i = 2; i + 2 < c.size(); ++i) {
      const double speed = (c[i + 1].yPos - c[i - 1].yPos) / 2.0;
      const double acc = (c[i + 1].ySpeed - c[i - 1].ySpeed) / 2.0 * L;
      ASSERT_NEAR(speed, c[i].ySpeed, 1e-4) << "round " << round << " point " << i;
      ASSERT_NEAR(acc, c[i].yAcc, 1e-3) << "round " << round << " point " << i;
    }
  }
}

// ---- joins of edited cams ------------------------------------------------------------

// The slope a segment has at its start (right of K) and at its end (left of K).
double RightSlope(const tagECamKeyPoint& k, const tagECamKeyPoint& n) {
  return IsECamLinear(k.type) ? ECamChordSlope(k, n) : k.speed;
}
double LeftSlope(const tagECamKeyPoint& p, const tagECamKeyPoint& k) {
  return IsECamLinear(p.type) ? ECamChordSlope(p, k) : k.speed;
}

// Checks the joins of a cam; Linear-into-Linear joins are corners.
void ExpectJoins(const CECamPointSet& set, const std::string& what) {
  const auto& k = set.KeyPoints();
  for (std::size_t i = 0; i + 1 < k.size(); ++i) {
    // Position: each segment reaches its end point.
    const double L = k[i + 1].master - k[i].master;
    if (L > 0 && !IsECamLinear(k[i].type)) {
      const Quintic p{k[i].speed, tagECamQuintic::Of((k[i + 1].slave - k[i].slave) / L, k[i].speed, k[i + 1].speed)};
      ASSERT_NEAR(k[i].slave + L * p.P(1), k[i + 1].slave, 1e-7 * (1 + std::fabs(k[i + 1].slave))) << what;
    }
    if (i == 0) continue;
    if (IsECamLinear(k[i - 1].type) && IsECamLinear(k[i].type)) continue;
    ASSERT_NEAR(LeftSlope(k[i - 1], k[i]), RightSlope(k[i], k[i + 1]), 1e-9) << what << ": key point " << i;
  }
  for (const tagECamCurvePoint& c : set.CurvePoints()) {
    if (c.key) {
      ASSERT_EQ(c.yAcc, 0.0) << what;
    }
  }
}

TEST(ECamMotionLaws, PageEditsKeepPositionContinuousSpeedJoinedAndAccelerationZeroAtKeyPoints) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CECamPointSet set;
    set.SetEndPoints({0, 0, 0, kECamPoly}, {1000, 0, 0, kECamPoly});
    for (int step = 0; step < 60; ++step) {
      const auto& k = set.KeyPoints();
      const std::size_t n = k.size();
      const std::size_t i = static_cast<std::size_t>(unit(rng) * n) % n;
      std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      switch (static_cast<int>(unit(rng) * 6)) {
        case 0: {  // the curve menu: a Poly point of speed 0 between two key points
          if (i + 1 >= n || k[i + 1].master - k[i].master < 2) break;
          const double m = k[i].master + 1 + unit(rng) * (k[i + 1].master - k[i].master - 2);
          set.InsertKeyPoint({m, unit(rng) * 400 - 200, 0, kECamPoly});
          what += " menu insert";
          break;
        }
        case 1: {  // the grid's add: a Linear point 0.1 after row i, then rows i and i + 1 re-placed
          if (i + 1 >= n || k[i + 1].master - k[i].master <= 0.2) break;
          std::vector<tagECamKeyPoint> pts = k;
          pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     {k[i].master + 0.1, k[i].slave + 1.0, k[i].speed, kECamLinear});
          set.SetKeyPoints(pts);
          set.MoveKeyPoint(pts[i].master, pts[i].master, pts[i].slave);
          set.MoveKeyPoint(pts[i + 1].master, pts[i + 1].master, pts[i + 1].slave);
          what += " grid add";
          break;
        }
        case 2: {  // the grid's delete: row i goes, row i − 1 re-placed
          if (i == 0) break;
          std::vector<tagECamKeyPoint> pts = k;
          pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
          set.SetKeyPoints(pts);
          set.MoveKeyPoint(pts[i - 1].master, pts[i - 1].master, pts[i - 1].slave);
          what += " grid delete";
          break;
        }
        case 3: {  // a drag in the position window, between the neighbours
          if (i == 0 || i + 1 >= n) break;
          const double lo = k[i - 1].master, hi = k[i + 1].master;
          if (hi - lo < 1) break;
          set.MoveKeyPoint(k[i].master, lo + (0.01 + 0.98 * unit(rng)) * (hi - lo), unit(rng) * 400 - 200);
          what += " drag";
          break;
        }
        case 4:  // a speed typed or dragged (not the first point: a corner below)
          if (i == 0) break;
          set.SetKeyPointSpeed(k[i].master, unit(rng) * 4 - 2);
          what += " speed";
          break;
        case 5:  // a point made Linear
          set.SetKeyPointType(kECamLinear, k[i].master);
          what += " Linear";
          break;
      }
      ExpectJoins(set, what);
      if (HasFatalFailure()) return;
    }
  }
}

// The corners the editing rules leave, as they stand.
TEST(ECamMotionLaws, CornersTheRulesLeave) {
  // Linear into Linear: the slope jumps from one chord to the next.
  CECamPointSet set;
  set.SetKeyPoints({{0, 0, 0, kECamLinear}, {10, 10, 0, kECamLinear}, {20, 0, 0, kECamPoly}});
  set.UpdateLinearSpeeds();
  const auto& k = set.KeyPoints();
  EXPECT_EQ(LeftSlope(k[0], k[1]), 1.0);
  EXPECT_EQ(RightSlope(k[1], k[2]), -1.0);

  // The first point's speed: its next point moves and takes the speed, but
  // a Linear next point's own segment is not revisited.
  set.SetKeyPoints({{0, 0, 1, kECamLinear}, {10, 10, 1, kECamLinear}, {20, 20, 1, kECamPoly}});
  set.SetKeyPointSpeed(0, 2);
  EXPECT_EQ(k[1].slave, 20);
  EXPECT_EQ(k[1].speed, 2) << "stored speed";
  EXPECT_EQ(RightSlope(k[1], k[2]), 0) << "generated chord";
  EXPECT_EQ(k[2].speed, 1) << "the Poly end keeps the old chord";

  // A Linear point made Poly keeps its chord as its speed while the Linear
  // segment before it keeps its own chord.
  set.SetKeyPoints({{0, 0, 0, kECamLinear}, {10, 20, 0, kECamLinear}, {20, 0, 0, kECamPoly}});
  set.UpdateLinearSpeeds();
  set.SetKeyPointType(kECamPoly, 10);
  EXPECT_EQ(LeftSlope(k[0], k[1]), 2);
  EXPECT_EQ(RightSlope(k[1], k[2]), -2);
}

}  // namespace
