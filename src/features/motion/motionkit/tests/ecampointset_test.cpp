// The cam curve generator: sampling, steps, key points and the editing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "motionkit/ecampointset.h"

namespace {

// Builds a key point in the order master, slave, speed, type; the tables below rely on that order.
tagECamKeyPoint K(double m, double s, double v, int type) { return {m, s, v, type}; }

// Collects the master of each curve point in curve order, so whole sampling patterns can be
// compared as plain vectors.
std::vector<double> Masters(const std::vector<tagECamCurvePoint>& c) {
  std::vector<double> out;
  for (const auto& p : c) out.push_back(p.xPos);
  return out;
}

// Rest to rest over 10 units with a rise of 100 has chord slope 10, and the curve is 100 * (10t^3
// - 15t^4 + 6t^5) with t = x / 10. At x = 1 that is 100 * (0.01 - 0.0015 + 0.00006) = 0.856. The
// end point's type is Linear to show that only the start point's type selects the generator.
TEST(ECamSegment, PolyFromRestToRestFollowsTheQuinticAndKeepsTheKeyPointsOwnValues) {
  std::vector<tagECamCurvePoint> out;
  CECamAlgorithm(K(0, 0, 0, kECamPoly), K(10, 100, 0, kECamLinear)).GenerateSegment(out, 1.0);
  ASSERT_EQ(out.size(), 11u);
  const double slaves[] = {0.856, 5.792, 16.308, 31.744, 50, 68.256, 83.692, 94.208, 99.144};
  const double speeds[] = {2.43, 7.68, 13.23, 17.28, 18.75, 17.28, 13.23, 7.68, 2.43};
  // These are derivatives of the speed by t, not by master: at t = 0.1 the value is 10 * (6 - 1.8
  // + 0.12) = 43.2.
  const double accs[] = {43.2, 57.6, 50.4, 28.8, 0, -28.8, -50.4, -57.6, -43.2};
  // Indices 1 to 9 are the interior samples; 0 and 10 are the key points, checked separately
  // because they carry stored values instead of generated ones.
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(out[i].xPos, i);
    EXPECT_NEAR(out[i].yPos, slaves[i - 1], 1e-9);
    EXPECT_NEAR(out[i].ySpeed, speeds[i - 1], 1e-9);
    EXPECT_NEAR(out[i].yAcc, accs[i - 1], 1e-9);
    EXPECT_FALSE(out[i].key);
    // The three x values of a sample are the same master, so the position, speed and acceleration
    // curves line up.
    EXPECT_EQ(out[i].xSpeed, out[i].xPos);
    EXPECT_EQ(out[i].xAcc, out[i].xPos);
  }
  EXPECT_TRUE(out.front().key);
  EXPECT_TRUE(out.back().key);
  EXPECT_EQ(out.back().xPos, 10);
  EXPECT_EQ(out.back().yPos, 100);
  EXPECT_EQ(out.back().ySpeed, 0) << "the stored speed, not the slope";
  // Key points are given acceleration 0 whatever the curve does next to them.
  EXPECT_EQ(out.back().yAcc, 0);
}

TEST(ECamSegment, LinearIsTheChordButKeyPointsKeepTheirStoredSpeed) {
  // The generator tests only for Poly, so 5 and -1 take the same path as Linear.
  for (int type : {kECamLinear, 5, -1}) {
    std::vector<tagECamCurvePoint> out;
    CECamAlgorithm(K(0, 0, 0, type), K(10, 100, 0, kECamPoly)).GenerateSegment(out, 1.0);
    ASSERT_EQ(out.size(), 11u) << type;
    for (int i = 1; i <= 9; ++i) {
      EXPECT_DOUBLE_EQ(out[i].yPos, 10.0 * i);
      EXPECT_DOUBLE_EQ(out[i].ySpeed, 10.0);
      EXPECT_EQ(out[i].yAcc, 0.0);
    }
    // The stored speed 0 is kept at both ends although the chord has slope 100 / 10 = 10, so the
    // speed curve jumps there.
    EXPECT_EQ(out.front().ySpeed, 0.0);
    EXPECT_EQ(out.back().ySpeed, 0.0);
  }
}

TEST(ECamSegment, SamplingStartsOneStepInForPolyAndOneUnitInForLinear) {
  struct Case {
    int type;
    double x1, step;
    std::vector<double> interior;
  };
  // For span 9 and step 2, Poly samples 2, 4, 6, 8, while Linear starts at 1 and stops after 7,
  // because 9 is not below the end. With x1 = 1.5 and step 5 the Linear sample bound is floor(0.5
  // / 5) + 1 = 1, so master 1 still appears. A zero span, a zero step or a NaN step makes the
  // bound 0 and leaves just the two key points.
  const Case cases[] = {
      {kECamPoly, 9, 2, {2, 4, 6, 8}},
      {kECamLinear, 9, 2, {1, 3, 5, 7}},
      {kECamPoly, 0.9, 1, {}},    // shorter than one step
      {kECamLinear, 0.9, 1, {}},  // shorter than one master unit
      {kECamLinear, 1.5, 5, {1}},
      {kECamPoly, 0, 1, {}},  // two points on one master
      {kECamPoly, 5, 0, {}},  // no usable step
      {kECamPoly, 5, std::numeric_limits<double>::quiet_NaN(), {}},
  };
  for (const Case& c : cases) {
    std::vector<tagECamCurvePoint> out;
    CECamAlgorithm(K(0, 0, 0, c.type), K(c.x1, 3, 0, kECamPoly)).GenerateSegment(out, c.step);
    // The start and end key points are present in each case, even when both lie on master 0.
    std::vector<double> expected{0};
    expected.insert(expected.end(), c.interior.begin(), c.interior.end());
    expected.push_back(c.x1);
    EXPECT_EQ(Masters(out), expected) << "type " << c.type << " x1 " << c.x1 << " step " << c.step;
  }
}

TEST(ECamSegment, HugeMastersStillEndAndNothingIsNotFinite) {
  // At 1e20 adding one master unit does not move x: the loop is bounded by
  // the span instead of by x reaching x1.
  std::vector<tagECamCurvePoint> out;
  CECamAlgorithm(K(1e20, 0, 0, kECamPoly), K(1e20 + 4096, 10, 0, kECamPoly)).GenerateSegment(out, 1.0);
  EXPECT_LE(out.size(), 4096u + 3);
  // The coefficients for a rise of 1e308 overflow a double. The generator checks its largest
  // possible value first and then adds no interior samples, so only the finite key points remain.
  CECamAlgorithm(K(0, 0, 0, kECamPoly), K(2, 1e308, 0, kECamPoly)).GenerateSegment(out, 1.0);
  for (const auto& p : out) EXPECT_TRUE(std::isfinite(p.yPos) && std::isfinite(p.ySpeed) && std::isfinite(p.yAcc));
}

TEST(ECamPointSet, TheStepGrowsWithTheSpanAboveOneThousand) {
  EXPECT_EQ(CECamPointSet::StepFor(10), 1);
  EXPECT_EQ(CECamPointSet::StepFor(1000), 1);
  // The quotient is floored, so the step stays 1 until the span reaches 2000; 26214400 / 1000 =
  // 26214.4 likewise becomes 26214.
  EXPECT_EQ(CECamPointSet::StepFor(1999.9), 1);
  EXPECT_EQ(CECamPointSet::StepFor(2000), 2);
  EXPECT_EQ(CECamPointSet::StepFor(2500), 2);
  EXPECT_EQ(CECamPointSet::StepFor(26214400), 26214);

  CECamPointSet set;
  // The step comes from the whole span, 2500, and is 2 for both segments. The first is Poly and
  // samples even masters up to 1248; the second is Linear and starts one unit after 1250, so it
  // samples odd masters.
  set.SetKeyPoints({K(0, 0, 0, kECamPoly), K(1250, 5, 0, kECamLinear), K(2500, 0, 0, kECamPoly)});
  const auto m = Masters(set.CurvePoints());
  ASSERT_GE(m.size(), 5u);
  EXPECT_EQ((std::vector<double>(m.begin(), m.begin() + 4)), (std::vector<double>{0, 2, 4, 6}));
  // An exact comparison works because key points are copied into the curve, not reached by adding
  // steps.
  const auto at = std::find(m.begin(), m.end(), 1250.0);
  // Stops the test before the iterator is read, since at + 4 would run past the end if the point
  // were absent.
  ASSERT_NE(at, m.end());
  EXPECT_EQ((std::vector<double>(at, at + 4)), (std::vector<double>{1250, 1251, 1253, 1255}));
  EXPECT_EQ(m.back(), 2500);
  EXPECT_EQ(std::count(m.begin(), m.end(), 1250.0), 1) << "a shared key point appears once";
}

TEST(ECamPointSet, OneKeyPointGivesOneCurvePoint) {
  CECamPointSet set;
  // With one key point there is no segment to generate, so the only curve point is the closing
  // one, which carries the stored speed.
  set.SetKeyPoints({K(3, 4, 0.5, kECamPoly)});
  ASSERT_EQ(set.CurveSize(), 1u);
  EXPECT_TRUE(set.CurvePoints()[0].key);
  EXPECT_EQ(set.CurvePoints()[0].ySpeed, 0.5);
}

TEST(ECamPointSet, KeyPointsAreFoundWithinLessThanOneThousandth) {
  CECamPointSet set;
  set.SetKeyPoints({K(0, 0, 0, kECamPoly), K(10, 1, 0, kECamPoly), K(20, 0, 0, kECamPoly)});
  EXPECT_EQ(set.FindKeyPoint(0.0009), 0);
  EXPECT_EQ(set.FindKeyPoint(-0.0009), 0);
  // The comparison is strictly less than the tolerance, so a distance of exactly 0.001 is already
  // a miss.
  EXPECT_EQ(set.FindKeyPoint(0.001), -1);
  EXPECT_EQ(set.FindKeyPoint(10.0009), 1);
  EXPECT_EQ(set.FindKeyPoint(10.002), -1);
  // The first argument only has to be near the point; the new master is stored exactly, here 12
  // and not 12.0009.
  EXPECT_TRUE(set.MoveKeyPoint(10.0009, 12, 3));
  EXPECT_EQ(set.KeyPoints()[1].master, 12);
  // The search uses the point's new master, and 0.002 away is too far, so the call is refused and
  // the point stays at 12.
  EXPECT_FALSE(set.MoveKeyPoint(12.002, 13, 3));
  EXPECT_EQ(set.KeyPoints()[1].master, 12);
}

// The editing rules: one row per operation, the key points before and after.
struct EditCase {
  // Shown when a case fails; the generated test name uses the row's index instead, because
  // GoogleTest names allow no spaces or punctuation.
  const char* name;
  std::vector<tagECamKeyPoint> before;
  // Runs one operation on the set and passes on its result, so that all the operations fit one
  // table.
  std::function<bool(CECamPointSet&)> edit;
  // The value the operation must return. A refused edit must also leave the key points as they
  // were, so its before and after lists are equal.
  bool accepted;
  std::vector<tagECamKeyPoint> after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// EditCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class ECamEditRules : public ::testing::TestWithParam<EditCase> {};

// Loads the points of a row, applies its edit and compares both the result and the points left
// behind. SetKeyPoints stores them unchanged, so a row may start with speeds that do not match its
// chords and show which ones the edit refreshes.
TEST_P(ECamEditRules, GiveTheseKeyPoints) {
  const EditCase& c = GetParam();
  CECamPointSet set;
  set.SetKeyPoints(c.before);
  EXPECT_EQ(c.edit(set), c.accepted);
  const auto& got = set.KeyPoints();
  // A size mismatch must end the test here, because the loop indexes both lists with the same
  // counter.
  ASSERT_EQ(got.size(), c.after.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    // The tolerance is for speeds such as 1/3 that have no exact double; types are compared
    // exactly.
    EXPECT_NEAR(got[i].master, c.after[i].master, 1e-12);
    EXPECT_NEAR(got[i].slave, c.after[i].slave, 1e-12);
    EXPECT_NEAR(got[i].speed, c.after[i].speed, 1e-12);
    EXPECT_EQ(got[i].type, c.after[i].type);
  }
  // The curve always matches the key points.
  std::size_t keys = 0;
  for (const auto& p : set.CurvePoints()) keys += p.key ? 1 : 0;
  // Each key point gives exactly one marked curve point, also after a refused edit and when two
  // points share a master.
  EXPECT_EQ(keys, got.size());
}

constexpr int P = kECamPoly;
constexpr int L = kECamLinear;

// A row lists the points before, the edit, its expected result and the points after. Where a
// Linear segment is touched, the numbers follow its chord. Setting speed 2 on the inner Linear
// point (10, 10) moves the next point to 10 + 10 * 2 = 30; that point is Linear too, so its speed
// becomes (30 - 30) / 10 = 0, which the Poly last point then takes. Moving (5, 5) to (4, 8) gives
// 8 / 4 = 2 before it and, if it is Linear, 2 / 6 = 1/3 after it.
INSTANTIATE_TEST_SUITE_P(
    Rules, ECamEditRules,
    ::testing::Values(EditCase{"insert after a Linear point: chords, and the Poly next point follows",
                               {K(0, 0, 5, L), K(10, 10, 0, P)},
                               [](CECamPointSet& s) { return s.InsertKeyPoint(K(4, 8, 7, P)); },
                               true,
                               {K(0, 0, 2, L), K(4, 8, 1. / 3, L), K(10, 10, 1. / 3, P)}},
                      EditCase{"insert after a Poly point keeps the new point's own type and speed",
                               {K(0, 0, 0, P), K(10, 10, 0, L)},
                               [](CECamPointSet& s) { return s.InsertKeyPoint(K(4, 8, 7, P)); },
                               true,
                               {K(0, 0, 0, P), K(4, 8, 7, P), K(10, 10, 0, L)}},
                      EditCase{"insert on an existing master goes after it",
                               {K(0, 0, 0, P), K(5, 1, 0, P), K(10, 10, 0, P)},
                               [](CECamPointSet& s) { return s.InsertKeyPoint(K(5, 2, 0, P)); },
                               true,
                               {K(0, 0, 0, P), K(5, 1, 0, P), K(5, 2, 0, P), K(10, 10, 0, P)}},
                      EditCase{"insert on the last master inserts nothing",
                               {K(0, 0, 0, P), K(10, 10, 0, P)},
                               [](CECamPointSet& s) { return s.InsertKeyPoint(K(10, 3, 0, P)); },
                               false,
                               {K(0, 0, 0, P), K(10, 10, 0, P)}},
                      EditCase{"insert below the first point is refused",
                               {K(0, 0, 0, L), K(10, 10, 1, P)},
                               [](CECamPointSet& s) { return s.InsertKeyPoint(K(-1, 3, 0, P)); },
                               false,
                               {K(0, 0, 0, L), K(10, 10, 1, P)}},
                      EditCase{"insert after a Linear point on its own master gives slope 0, never a division by 0",
                               {K(0, 0, 1, L), K(10, 10, 1, P)},
                               [](CECamPointSet& s) { return s.InsertKeyPoint(K(0, 5, 0, P)); },
                               true,
                               {K(0, 0, 0, L), K(0, 5, 0.5, L), K(10, 10, 0.5, P)}},
                      EditCase{"delete after a Linear point: its chord to the new next point",
                               {K(0, 0, 2, L), K(4, 8, 0.5, L), K(10, 10, 0.5, P)},
                               [](CECamPointSet& s) { return s.DeleteKeyPoint(4); },
                               true,
                               {K(0, 0, 1, L), K(10, 10, 1, P)}},
                      EditCase{"delete the first point is refused",
                               {K(0, 0, 2, L), K(4, 8, 0.5, L), K(10, 10, 0.5, P)},
                               [](CECamPointSet& s) { return s.DeleteKeyPoint(0); },
                               false,
                               {K(0, 0, 2, L), K(4, 8, 0.5, L), K(10, 10, 0.5, P)}},
                      EditCase{"delete the last point after a Linear one leaves its speed",
                               {K(0, 0, 0, P), K(4, 8, 0.5, L), K(10, 11, 0, P)},
                               [](CECamPointSet& s) { return s.DeleteKeyPoint(10); },
                               true,
                               {K(0, 0, 0, P), K(4, 8, 0.5, L)}},
                      EditCase{"move: a Linear previous point and a Linear moved point both take chords",
                               {K(0, 0, 0, L), K(5, 5, 1, L), K(10, 10, 1, P)},
                               [](CECamPointSet& s) { return s.MoveKeyPoint(5, 4, 8); },
                               true,
                               {K(0, 0, 2, L), K(4, 8, 1. / 3, L), K(10, 10, 1. / 3, P)}},
                      EditCase{"move: a Poly moved point after a Linear one takes its chord",
                               {K(0, 0, 0, L), K(5, 5, 1, P), K(10, 10, 0, P)},
                               [](CECamPointSet& s) { return s.MoveKeyPoint(5, 4, 8); },
                               true,
                               {K(0, 0, 2, L), K(4, 8, 2, P), K(10, 10, 0, P)}},
                      EditCase{"speed of the last point moves it onto a Linear segment's slope",
                               {K(0, 0, 0, P), K(4, 8, 0.5, L), K(10, 11, 0.5, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointSpeed(10, 2); },
                               true,
                               {K(0, 0, 0, P), K(4, 8, 2, L), K(10, 20, 2, P)}},
                      EditCase{"speed of a Linear first point moves the next point",
                               {K(0, 0, 1, L), K(10, 10, 1, P), K(20, 0, 0, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointSpeed(0, 3); },
                               true,
                               {K(0, 0, 3, L), K(10, 30, 3, P), K(20, 0, 0, P)}},
                      EditCase{"speed of a Poly first point changes only it",
                               {K(0, 0, 0, P), K(10, 10, 1, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointSpeed(0, 3); },
                               true,
                               {K(0, 0, 3, P), K(10, 10, 1, P)}},
                      EditCase{"speed of an inner Linear point: the next Linear point takes its chord on",
                               {K(0, 0, 0, P), K(10, 10, 1, L), K(20, 20, 1, L), K(30, 30, 1, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointSpeed(10, 2); },
                               true,
                               {K(0, 0, 0, P), K(10, 10, 2, L), K(20, 30, 0, L), K(30, 30, 0, P)}},
                      EditCase{"speed of an inner Poly point after a Linear one moves it",
                               {K(0, 0, 1, L), K(10, 10, 1, P), K(20, 0, 0, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointSpeed(10, 0.5); },
                               true,
                               {K(0, 0, 0.5, L), K(10, 5, 0.5, P), K(20, 0, 0, P)}},
                      EditCase{"type Linear takes the chord and passes it to a Poly next point",
                               {K(0, 0, 0, P), K(10, 10, 0, P), K(20, 0, 0, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointType(L, 10); },
                               true,
                               {K(0, 0, 0, P), K(10, 10, -1, L), K(20, 0, -1, P)}},
                      EditCase{"type Poly changes no speed",
                               {K(0, 0, 1, L), K(10, 10, 1, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointType(P, 0); },
                               true,
                               {K(0, 0, 1, P), K(10, 10, 1, P)}},
                      EditCase{"the type a point has already changes nothing",
                               {K(0, 0, 1, L), K(10, 10, 1, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointType(L, 0); },
                               false,
                               {K(0, 0, 1, L), K(10, 10, 1, P)}},
                      EditCase{"type 5 is stored as it is",
                               {K(0, 0, 0, P), K(10, 10, 0, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointType(5, 0); },
                               true,
                               {K(0, 0, 0, 5), K(10, 10, 0, P)}},
                      EditCase{"the last point cannot become Linear",
                               {K(0, 0, 0, P), K(10, 10, 0, P)},
                               [](CECamPointSet& s) { return s.SetKeyPointType(L, 10); },
                               false,
                               {K(0, 0, 0, P), K(10, 10, 0, P)}},
                      EditCase{"Linear speeds refreshed: chords, 0 on one master, Poly points follow",
                               {K(0, 0, 9, L), K(0, 3, 9, L), K(10, 13, 9, P), K(20, 0, 9, L), K(30, 10, 9, L)},
                               [](CECamPointSet& s) {
                                 // The first two points share master 0, so the slope is 0. The
                                 // second has (13 - 3) / 10 = 1 and passes it to the Poly point at
                                 // 10, which has no chord of its own. The point at 20 gets 10 / 10
                                 // = 1, and the last one keeps 9 because it is Linear and no
                                 // segment follows it.
                                 s.UpdateLinearSpeeds();
                                 // UpdateLinearSpeeds returns nothing, so the row supplies the
                                 // result itself.
                                 return true;
                               },
                               true,
                               {K(0, 0, 0, L), K(0, 3, 1, L), K(10, 13, 1, P), K(20, 0, 1, L), K(30, 10, 9, L)}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return "rule" + std::to_string(info.index); });

TEST(ECamPointSet, SettingTheTypeAPointHasLeavesTheCurveUntouched) {
  CECamPointSet set;
  set.SetKeyPoints({K(0, 0, 0, P), K(10, 10, 0, P)});
  const std::vector<tagECamCurvePoint> before = set.CurvePoints();
  const tagECamCurvePoint* data = set.CurvePoints().data();
  // The point is already Poly, so the call returns before it stores anything or rebuilds.
  EXPECT_FALSE(set.SetKeyPointType(P, 0));
  EXPECT_EQ(set.CurvePoints().data(), data) << "not rebuilt";
  EXPECT_EQ(set.CurvePoints().size(), before.size());
  EXPECT_TRUE(set.SetKeyPointType(5, 0));
  // Index 1 is the sample at master 1, where the chord slope is 10 / 10 = 1. The quintic would
  // give 0.243 there, so the value tells the two generators apart.
  EXPECT_DOUBLE_EQ(set.CurvePoints()[1].ySpeed, 1.0) << "type 5 is generated as Linear";
}

}  // namespace
