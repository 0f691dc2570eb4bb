// The flying saw's and flying shear's curves against closed-form kinematics:
// the derived values, the cycles' key points, the checks, the fast return's
// ramps (joins, speeds, the end) and the quintic's C1/C2 joins at the key
// points; the curve window's scales and pixel mapping.
#include <gtest/gtest.h>

#include <cmath>

#include "shearsync/flycurve.h"

namespace shearsync {
namespace {

// The saw's inputs with p = 0.5, L = 1000, O = 3000, c = 0, distance-based.
tagSawInputs BaseSaw() {
  tagSawInputs in;
  in.syncShare = 0.5;
  in.stroke = 1000;
  in.order = 3000;
  in.switchCoef = 0;
  in.timeBased = 0;
  in.feed = 30;
  in.lead = 10;
  return in;
}

// The fast-return inputs: n = 3000 rpm, ta = 100 ms, lead 10 mm.
tagSawInputs FastSaw() {
  tagSawInputs in = BaseSaw();
  in.fastReturn = 1;
  in.returnRpm = 3000;
  in.returnAccMs = 100;
  in.order = 20000;
  return in;
}

std::vector<std::pair<double, double>> Pairs(const std::vector<tagECamKeyPoint>& keys) {
  std::vector<std::pair<double, double>> out;
  for (const tagECamKeyPoint& k : keys) out.emplace_back(k.master, k.slave);
  return out;
}

TEST(SawCurve, DerivedValuesFollowTheFormulas) {
  tagSawInputs in = BaseSaw();
  tagSawDerived d = DeriveSaw(in);
  EXPECT_DOUBLE_EQ(d.S, 500);
  EXPECT_DOUBLE_EQ(d.g, 500);
  EXPECT_DOUBLE_EQ(d.R, 10);
  EXPECT_DOUBLE_EQ(d.t, 1100);
  EXPECT_DOUBLE_EQ(d.k, 100);
  // Time-based: S = 0.6 s × 30 m/min = 300 mm.
  in.timeBased = 1;
  in.cutTimeMs = 600;
  EXPECT_DOUBLE_EQ(DeriveSaw(in).S, 300);
  // Fast return at 3000 rpm, 100 ms, lead 10.
  d = DeriveSaw(FastSaw());
  EXPECT_DOUBLE_EQ(d.Ta, 0.3);
  EXPECT_DOUBLE_EQ(d.Vint, 500);
  EXPECT_DOUBLE_EQ(d.Dacc, 75);
  EXPECT_DOUBLE_EQ(d.Vm, 0.5);
  // 1000 rpm: 16 whole revolutions per second in Vint, 1000/60 in Vm.
  in = FastSaw();
  in.returnRpm = 1000;
  d = DeriveSaw(in);
  EXPECT_DOUBLE_EQ(d.Vint, 160);
  EXPECT_DOUBLE_EQ(d.Vm, 10.0 * 1000 / 60 / 1000);
}

TEST(SawCurve, TheCyclesPlaceTheirKeyPoints) {
  using P = std::vector<std::pair<double, double>>;
  tagSawInputs in = BaseSaw();
  tagSawDerived d = DeriveSaw(in);
  ASSERT_EQ(ChooseSawCycle(in, d), ESawCycle::Long);  // T = 1500 < 3000
  EXPECT_EQ(Pairs(SawKeyPoints(in, d, ESawCycle::Long)),
            (P{{0, 750}, {250, 1000}, {250, 0}, {1750, 0}, {2750, 500}, {3000, 750}}));
  in.order = 1200;
  d = DeriveSaw(in);
  ASSERT_EQ(ChooseSawCycle(in, d), ESawCycle::Short);
  EXPECT_EQ(Pairs(SawKeyPoints(in, d, ESawCycle::Short)), (P{{0, 750}, {250, 1000}, {950, 500}, {1200, 750}}));
  in.order = 1500;  // T = O: the short cycle
  EXPECT_EQ(ChooseSawCycle(in, DeriveSaw(in)), ESawCycle::Short);
  in = FastSaw();
  d = DeriveSaw(in);
  ASSERT_EQ(ChooseSawCycle(in, d), ESawCycle::FastReturn);
  const auto keys = SawKeyPoints(in, d, ESawCycle::FastReturn);
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_DOUBLE_EQ(keys[2].master, 450);
  EXPECT_DOUBLE_EQ(keys[2].slave, d.t);
  // Trapezoid: Tret = (1100 − 150) / 500 + 0.6 = 2.5 s, at 30 m/min = 1250 mm of master.
  EXPECT_DOUBLE_EQ(d.Tret, 2.5);
  EXPECT_DOUBLE_EQ(keys[3].master, 450 + 1250);
  EXPECT_DOUBLE_EQ(keys[3].slave, 0);
}

struct CheckCase {
  const char* name;
  void (*change)(tagSawInputs&);
  EFlyProblem problem;
  const char* text;
};

TEST(SawCurve, ChecksTellWhyACycleCannotWork) {
  const CheckCase cases[] = {
      {"passes", [](tagSawInputs&) {}, EFlyProblem::None, ""},
      {"S over O", [](tagSawInputs& in) { in.order = 400; }, EFlyProblem::SyncOverOrder,
       "The synchronous zone must not be longer than the order length. Er.305"},
      {"S over p·L", [](tagSawInputs& in) { in.timeBased = 1, in.cutTimeMs = 2000; }, EFlyProblem::SyncOverAllowed,
       "The synchronous zone must not be longer than allowed. Er.301"},
      {"lead 0", [](tagSawInputs& in) { in.lead = 0; }, EFlyProblem::ZeroLead,
       "The lead per slave turn (H15-00) must not be 0."},
      {"numerator 0", [](tagSawInputs& in) { in.num = 0; }, EFlyProblem::ZeroNumerator,
       "The slave gear ratio numerator (H15-02) must not be 0."},
      {"denominator 0", [](tagSawInputs& in) { in.den = 0; }, EFlyProblem::ZeroDenominator,
       "The slave gear ratio denominator (H15-03) must not be 0."},
      {"slow return", [](tagSawInputs& in) { in.fastReturn = 1, in.returnRpm = 59, in.returnAccMs = 100; },
       EFlyProblem::SlowReturn, "The fast return speed (H15-14) must not be below 60 rpm."},
      {"slow return, not fast", [](tagSawInputs& in) { in.returnRpm = 10; }, EFlyProblem::None, ""},
  };
  for (const CheckCase& c : cases) {
    tagSawInputs in = BaseSaw();
    c.change(in);
    const tagFlyCheck check = CheckSaw(in);
    EXPECT_EQ(check.problem, c.problem) << c.name;
    EXPECT_EQ(SawProblemText(check), QString::fromUtf8(c.text)) << c.name;
  }
}

TEST(SawCurve, TheOrderLengthCheckUsesTheTrapezoidAlsoForATriangle) {
  tagSawInputs in = FastSaw();
  tagSawDerived d = DeriveSaw(in);
  // Lmin = S + 2g + 0.2L + Tret·vf/60 = 500 + 1000 + 200 + 2.5 × 500 = 2950.
  EXPECT_DOUBLE_EQ(d.Lmin, 2950);
  in.order = 2949;
  tagFlyCheck check = CheckSaw(in);
  ASSERT_EQ(check.problem, EFlyProblem::OrderTooShort);
  EXPECT_EQ(SawProblemText(check),
            QString::fromUtf8("The order length is too short.\n\nWith the present lead, machine length, fast return "
                              "speed and ramp times the shortest order length is "
                              "2950.000 mm."));
  in.order = 2950;
  EXPECT_TRUE(CheckSaw(in).ok());
  // A long ramp (ta = 1000 ms: Dacc = 750 > t/2) makes a triangle; the
  // check still uses (t − 2·Dacc)/Vint + 2·Ta.
  in.returnAccMs = 1000;
  d = DeriveSaw(in);
  ASSERT_LE(d.W, 0);
  EXPECT_DOUBLE_EQ(d.Lmin, 500 + 1000 + 200 + ((1100 - 1500) / 500.0 + 6.0) * 500);
  EXPECT_DOUBLE_EQ(d.Tret, 2 * std::sqrt(1100 / 1500.0) * 3.0);
}

// Position and speed over the fast return: the ramps' shape in closed form.
void CheckReturn(const tagSawInputs& in) {
  const tagSawDerived d = DeriveSaw(in);
  const tagFlyCurve curve = BuildSawCurve(in);
  ASSERT_EQ(curve.position.size(), curve.speed.size());
  const double x3 = 0.2 * in.stroke + d.S / 2;
  const double x4 = x3 + d.Tret * in.feed * 1000 / 60;
  std::size_t first = 0;
  while (first < curve.position.size() && curve.position[first].x < x3) ++first;
  ASSERT_LT(first, curve.position.size());
  EXPECT_DOUBLE_EQ(curve.position[first].x, x3);
  EXPECT_NEAR(curve.position[first].y, d.t, 1e-9);
  EXPECT_NEAR(curve.speed[first].y, 0, 1e-12);
  // Trapezoid: 51 + n + 51 points (n one per 0.1 mm of master), triangle 51 + 51; then the fourth key point.
  const std::size_t n =
      d.W > 0 ? static_cast<std::size_t>(std::trunc(in.feed * (d.W / d.Vint) * (1000.0 / 60.0) / 0.1)) : 0;
  const std::size_t last = first + 51 + n + 51;  // the fourth key point
  ASSERT_LT(last, curve.position.size());
  EXPECT_NEAR(curve.position[last].x, x4, 1e-9);
  EXPECT_NEAR(curve.position[last].y, 0, 1e-9);
  EXPECT_NEAR(curve.position[last - 1].x, x4, 1e-9) << "the second ramp ends at x4";
  EXPECT_NEAR(curve.position[last - 1].y, 0, 1e-9);
  EXPECT_NEAR(curve.speed[last - 1].y, 0, 1e-12);
  // Joins: the first ramp's end meets the constant part, whose end lies one sample above the second ramp.
  const std::size_t ramp2 = first + 51 + n;
  if (n > 0) {
    EXPECT_NEAR(curve.position[first + 50].x, curve.position[first + 51].x, 1e-9);
    EXPECT_NEAR(curve.position[first + 50].y, curve.position[first + 51].y, 1e-9);
    EXPECT_NEAR(curve.position[ramp2 - 1].y - curve.position[ramp2].y, d.W / static_cast<double>(n), 1e-9);
    EXPECT_LT(curve.position[ramp2].x - curve.position[ramp2 - 1].x, 0.2);
    for (std::size_t i = first + 51; i < ramp2; ++i) {
      EXPECT_DOUBLE_EQ(curve.speed[i].y, -60 * d.Vm);
      EXPECT_NEAR(curve.position[i].x - curve.position[first + 51].x, 0.1 * static_cast<double>(i - first - 51), 1e-6);
    }
    EXPECT_NEAR(curve.speed[first + 50].y, -60 * d.Vm, 1e-12);
    EXPECT_NEAR(curve.speed[ramp2].y, -60 * d.Vm, 1e-12);
  } else {
    EXPECT_NEAR(curve.position[first + 50].y, curve.position[first + 51].y, 1e-9);
    EXPECT_NEAR(curve.position[first + 50].y, d.t / 2, 1e-9);
  }
  // Constant acceleration Vm/Ta (m/s²) inside each ramp, in both shapes, and never past −Vm.
  const double accel = d.Vm / d.Ta;
  for (std::size_t begin : {first, ramp2}) {
    for (std::size_t i = begin; i < begin + 50; ++i) {
      const double dt = (curve.speed[i + 1].x - curve.speed[i].x) / 1000 / (in.feed / 60);
      const double a = std::fabs(curve.speed[i + 1].y - curve.speed[i].y) / 60 / dt;
      EXPECT_NEAR(a, accel, 1e-6 * accel) << "at " << i;
      EXPECT_GE(curve.speed[i].y, -60 * d.Vm - 1e-9);
      EXPECT_LE(curve.position[i + 1].y, curve.position[i].y + 1e-9) << "the return only moves back";
    }
  }
}

TEST(SawCurve, TheFastReturnIsATrapezoidOrATriangleOfConstantAcceleration) {
  tagSawInputs in = FastSaw();
  ASSERT_GT(DeriveSaw(in).W, 0);
  CheckReturn(in);
  in.returnAccMs = 1000;  // Dacc 750 > t/2: the triangle
  in.order = 40000;
  ASSERT_LE(DeriveSaw(in).W, 0);
  CheckReturn(in);
}

TEST(SawCurve, ThePolySegmentsJoinWithContinuousSpeedAndZeroAcceleration) {
  for (tagSawInputs in : {BaseSaw(), FastSaw()}) {
    const tagSawDerived d = DeriveSaw(in);
    const ESawCycle cycle = ChooseSawCycle(in, d);
    const auto keys = SawKeyPoints(in, d, cycle);
    // Sample each quintic at its ends: slope = the key point's speed, τ-acceleration 0.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      if (cycle == ESawCycle::FastReturn && i == 2) continue;  // replaced by the ramps
      const double L = keys[i + 1].master - keys[i].master;
      if (L <= 0) continue;
      const tagECamQuintic q =
          tagECamQuintic::Of((keys[i + 1].slave - keys[i].slave) / L, keys[i].speed, keys[i + 1].speed);
      const auto slope = [&](double t) {
        return keys[i].speed + 3 * q.a3 * t * t + 4 * q.a4 * t * t * t + 5 * q.a5 * t * t * t * t;
      };
      const auto acc = [&](double t) { return 6 * q.a3 * t + 12 * q.a4 * t * t + 20 * q.a5 * t * t * t; };
      EXPECT_NEAR(slope(0), keys[i].speed, 1e-12);
      EXPECT_NEAR(slope(1), keys[i + 1].speed, 1e-9);
      EXPECT_NEAR(acc(0), 0, 1e-12);
      EXPECT_NEAR(acc(1), 0, 1e-9);
    }
    // And the built curve passes through every key point with its speed × vf.
    const tagFlyCurve curve = BuildSawCurve(in);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (cycle == ESawCycle::FastReturn && i == 2) continue;
      bool found = false;
      for (std::size_t j = 0; j < curve.position.size() && !found; ++j) {
        if (curve.position[j].x == keys[i].master && std::fabs(curve.position[j].y - keys[i].slave) < 1e-9) {
          found = true;
          EXPECT_NEAR(curve.speed[j].y, keys[i].speed * in.feed, 1e-9);
        }
      }
      EXPECT_TRUE(found) << "key point " << i;
    }
  }
}

TEST(ShearCurve, LongAndShortCyclesAndTheirBoundary) {
  using P = std::vector<std::pair<double, double>>;
  tagShearInputs in;
  in.circumference = 1000;
  in.knives = 2;
  in.syncRange = 36;
  in.order = 2000;
  in.feed = 30;
  in.waitPos = 180;
  tagShearDerived d = DeriveShear(in);
  EXPECT_DOUBLE_EQ(d.a, 500);
  EXPECT_DOUBLE_EQ(d.b, 50);
  EXPECT_DOUBLE_EQ(d.r, 1950.0 / 450);
  EXPECT_DOUBLE_EQ(d.k, 2);
  ASSERT_TRUE(ShearLongCycle(d));
  EXPECT_EQ(Pairs(ShearKeyPoints(in, d)),
            (P{{0, 0}, {25, 25}, {2 * 250 - 25, 250}, {2000 + 25 + 500 - 1000, 250}, {1975, 475}, {2000, 500}}));
  in.order = 900;
  d = DeriveShear(in);
  ASSERT_FALSE(ShearLongCycle(d));
  EXPECT_EQ(Pairs(ShearKeyPoints(in, d)), (P{{0, 0}, {25, 25}, {875, 475}, {900, 500}}));
  in.order = 950;  // r = 2 exactly: the short cycle
  d = DeriveShear(in);
  EXPECT_DOUBLE_EQ(d.r, 2);
  EXPECT_FALSE(ShearLongCycle(d));
  // Two commits of the same feed speed give the same curve.
  const tagFlyCurve one = BuildShearCurve(in);
  const tagFlyCurve two = BuildShearCurve(in);
  ASSERT_EQ(one.position.size(), two.position.size());
  EXPECT_EQ(one.position.back().y, two.position.back().y);
  EXPECT_DOUBLE_EQ(one.position.back().y, 500);
  EXPECT_DOUBLE_EQ(one.speed.front().y, 30);
}

TEST(ShearCurve, ChecksRefuseArcsBeyondTheOrderAndDivisionsByZero) {
  struct Case {
    const char* name;
    void (*change)(tagShearInputs&);
    EFlyProblem problem;
    const char* text;
  };
  const Case cases[] = {
      {"passes", [](tagShearInputs&) {}, EFlyProblem::None, ""},
      {"b over O", [](tagShearInputs& in) { in.order = 40; }, EFlyProblem::SyncOverOrder,
       "The synchronous zone must not be longer than the order length."},
      {"no knives", [](tagShearInputs& in) { in.knives = 0; }, EFlyProblem::ZeroKnives,
       "The number of knives (H14-06) must not be 0."},
      {"a = b", [](tagShearInputs& in) { in.syncRange = 360; }, EFlyProblem::ArcIsPitch,
       "The rotary cut's synchronous zone (H14-04) must be below 360 degrees."},
      {"C = 0", [](tagShearInputs& in) { in.circumference = 0; }, EFlyProblem::ZeroCircumference,
       "The knife circumference (H14-00) must not be 0."},
      {"den 0", [](tagShearInputs& in) { in.den = 0; }, EFlyProblem::ZeroDenominator,
       "The knife gear ratio denominator (H14-03) must not be 0."},
  };
  for (const Case& c : cases) {
    tagShearInputs in;
    in.circumference = 1000;
    in.knives = 2;
    in.syncRange = 36;
    in.order = 2000;
    c.change(in);
    const tagFlyCheck check = CheckShear(in);
    EXPECT_EQ(check.problem, c.problem) << c.name;
    EXPECT_EQ(ShearProblemText(check), QString::fromUtf8(c.text)) << c.name;
  }
}

TEST(CurveScale, RoundScalesAndPixels) {
  struct Case {
    double lo, hi, bottom, top, step;
  };
  const Case cases[] = {
      {0, 0, -50, 50, 10},         // all equal
      {0, 1000, -400, 1600, 200},  // c = 10000, d = 5, e = 1: g = 200, o = 3
      {0, 30, -10, 40, 5},         // c = 300: e = 3, g = 5, o = 3
      {-30, 0, -35, 15, 5},        // o = trunc(-2.5) = -2
      {0, 7, -1, 9, 1},            // c = 70: e = 7, g = 1, o = 4 (hi 7 ≤ 9)
  };
  for (const Case& c : cases) {
    const tagAxisScale s = ScaleAxis(c.lo, c.hi);
    EXPECT_DOUBLE_EQ(s.bottom, c.bottom) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(s.top, c.top) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(s.step, c.step) << c.lo << ".." << c.hi;
    EXPECT_LE(s.bottom, c.lo);
    EXPECT_GE(s.top, c.hi);
  }
  // Mapping in a 500 × 300 client: the plot is (50, 30)-(450, 270).
  const tagAxisScale axis{-400, 1600, 200};
  tagPixel p = MapToPixel(0, -400, 0, 0, 500, 300, 0, 1000, axis);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 270);
  p = MapToPixel(1000, 1600, 0, 0, 500, 300, 0, 1000, axis);
  EXPECT_EQ(p.x, 450);
  EXPECT_EQ(p.y, 30);
  p = MapToPixel(500, 600, 0, 0, 500, 300, 0, 1000, axis);
  EXPECT_EQ(p.x, 250);
  EXPECT_EQ(p.y, 150);
  // The read-out's values: the last point not past x.
  const CurvePoints pts{{0, 1}, {10, 2}, {20, 3}};
  EXPECT_EQ(ValueAt(pts, -1), 0);
  EXPECT_EQ(ValueAt(pts, 10), 2);
  EXPECT_EQ(ValueAt(pts, 19.9), 2);
  EXPECT_EQ(ValueAt(pts, 25), 3);
}

}  // namespace
}  // namespace shearsync
