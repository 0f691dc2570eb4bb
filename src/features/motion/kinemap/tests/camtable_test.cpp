// The drive's cam table: entry addresses, scaling, the standard and special
// tables with their checks, the reductions and the CSV text.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "kinemap/camtable.h"
#include "typeddecimal.h"

namespace kinemap {
namespace {

// The braces fill the key point by position, so the arguments must stay in the order master,
// slave, speed, segment type.
tagECamKeyPoint K(double m, double s, double v, int type) { return {m, s, v, type}; }

TEST(CamTable, EntryAddressesFillSixteenEntriesOfEveryBlock) {
  // Each entry takes 6 addresses and blocks start 0x100 apart. Sixteen entries use 0x60 of a
  // block, so entry 15 ends at 0x1E5F and entry 16 jumps to 0x1F00 instead of following on.
  EXPECT_EQ(ECamEntryAddress(0), 0x1E00u);
  EXPECT_EQ(ECamEntryAddress(1), 0x1E06u);
  EXPECT_EQ(ECamEntryAddress(15), 0x1E5Au);
  EXPECT_EQ(ECamEntryAddress(16), 0x1F00u);
  EXPECT_EQ(ECamEntryAddress(17), 0x1F06u);
  // The last standard entry: 271 = 16 * 16 + 15, giving 0x1E00 + 0x1000 + 15 * 6 = 0x2E5A.
  EXPECT_EQ(ECamEntryAddress(271), 0x2E5Au);
  for (int k = 0; k < kStandardTableLimit; ++k)
    ASSERT_EQ(ECamEntryAddress(k), 0x1E00u + (k / 16) * 0x100u + (k % 16) * 6u) << k;
}

TEST(CamTable, ScaledValuesReachTheDriveAsTyped) {
  struct Case {
    double value, scale;
    std::int64_t low, high;
    bool fits;
    std::int64_t raw;
  };
  // The limits are held in 64 bits, as is the result, so a product beyond the 32-bit range can be
  // compared with them before anything is narrowed.
  constexpr std::int64_t i32lo = std::numeric_limits<std::int32_t>::min(),
                         i32hi = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t i16lo = -32768, i16hi = 32767;
  const Case cases[] = {
      {32.3, 1000, i32lo, i32hi, true, 32300},  // 32299.999999999996 is 32300 as typed
      {1.13, 100, i16lo, i16hi, true, 113},     // 112.99999999999999
      {-1.234, 100, i16lo, i16hi, true, -123},  // truncated toward zero
      {0.0019, 1000, i32lo, i32hi, true, 1},
      {-0.0019, 1000, i32lo, i32hi, true, -1},
      {2147483.647, 1000, i32lo, i32hi, true, 2147483647},
      {2147483.648, 1000, i32lo, i32hi, false, 0},  // no wrap beyond 32 bits
      {-2147483.648, 1000, i32lo, i32hi, true, -2147483648LL},
      {400, 100, i16lo, i16hi, false, 0},  // would be -25536 in 16 bits
      {327.67, 100, i16lo, i16hi, true, 32767},
      {-327.68, 100, i16lo, i16hi, true, -32768},
      {std::nan(""), 1, i32lo, i32hi, false, 0},
      {INFINITY, 1, i32lo, i32hi, false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t raw = 0;
    EXPECT_EQ(ScaleToRegister(c.value, c.scale, c.low, c.high, raw), c.fits) << c.value;
    // On a refusal only the return value is checked; what is left in raw is not part of the tested
    // contract, so the last column of those rows is a filler.
    if (c.fits) {
      EXPECT_EQ(raw, c.raw) << c.value;
    }
  }
}

// A typed value reaches the drive as its exact decimal product truncated:
// only the rounding error of the double itself (a few units in its last
// place) is forgiven, never a real fraction of a unit, even at 10^6 units.
TEST(CamTable, TypedDecimalsAreTruncatedExactlyAtEveryMagnitude) {
  constexpr std::int64_t i32lo = std::numeric_limits<std::int32_t>::min(),
                         i32hi = std::numeric_limits<std::int32_t>::max();
  // The numbers are kept as text so that the expected value comes from the typed digits and not
  // from a double that is already rounded. For example, 1500000.0009996 at 3 digits is
  // 1500000000.9996 units and must give 1500000000, not round up to the next unit.
  const struct {
    const char* text;
    int digits;
  } cases[] = {{"1500000.0009996", 3},
               {"-1999999.9989996", 3},
               {"1999999.9999", 3},
               {"2000000.0009", 3},
               {"1500000.001", 3},
               {"1.005", 3},
               {"32.3", 3},
               {"-0.0019", 3},
               {"2147483.647", 3},
               {"1.13", 2},
               {"21474836.47", 2},
               {"4.35", 2},
               {"999999.999", 3},
               {"0.29", 2},
               {"-1234567.8909", 3},
               {"123456789", 0}};
  for (const auto& c : cases) {
    double scale = 1.0;
    // Repeated multiplication by 10 gives 1, 100 or 1000 here, all exact in a double, so the scale
    // adds no error of its own.
    for (int d = 0; d < c.digits; ++d) scale *= 10.0;
    double value = 0.0;
    const std::string text = c.text;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), value).ec, std::errc()) << c.text;
    std::int64_t raw = 0;
    ASSERT_TRUE(ScaleToRegister(value, scale, i32lo, i32hi, raw)) << c.text;
    EXPECT_EQ(raw, TruncatedDecimal(c.text, c.digits)) << c.text;
  }
}

TEST(CamTable, TheStandardTableStartsAtTheOriginAndCodesSegmentsInverted) {
  std::vector<tagECamDriveEntry> t;
  tagECamTableProblem problem;
  ASSERT_TRUE(BuildStandardTable({K(0.5, 10, 1.5, kECamLinear), K(10, 100, -1.234, 5), K(20.0005, 0, 0, kECamPoly)}, t,
                                 &problem));
  ASSERT_EQ(t.size(), 3u);
  // Only the position of the first key point is replaced by the origin; its speed, 1.5 * 100 =
  // 150, and its segment code are kept.
  EXPECT_EQ(t[0], (tagECamDriveEntry{0, 0, 150, 1})) << "(0.5, 10) goes as (0, 0); Linear is code 1";
  EXPECT_EQ(t[1], (tagECamDriveEntry{10000, 100000, -123, 0})) << "type 5 goes as Poly";
  // A negative speed is stored as a two's complement word: 65536 - 123 = 65413 = 0xFF85.
  EXPECT_EQ(static_cast<std::uint16_t>(t[1].speed), 0xFF85);
  // 20.0005 * 1000 = 20000.5, truncated to 20000.
  EXPECT_EQ(t[2].master, 20000);
  EXPECT_EQ(problem.kind, tagECamTableProblem::kNone);
}

TEST(CamTable, TablesThatDoNotFitAreRefusedWholeNamingTheKeyPoint) {
  struct Case {
    const char* what;
    std::vector<tagECamKeyPoint> keys;
    tagECamTableProblem::Kind kind;
    int keyPoint;
  };
  // Masters and slaves scale by 1000 and speeds by 100, so 3000000 becomes 3000000000, over
  // 2147483647, and a speed of 400 becomes 40000, over 32767. The order of masters is judged after
  // scaling: 10 and 10.0004 both become 10000 and count as standing still.
  const Case cases[] = {
      {"master beyond 32 bits", {K(0, 0, 0, 1), K(3000000, 1, 0, 1)}, tagECamTableProblem::kMasterRange, 1},
      {"slave beyond 32 bits", {K(0, 0, 0, 1), K(10, -2200000, 0, 1)}, tagECamTableProblem::kSlaveRange, 1},
      {"speed beyond 16 bits", {K(0, 0, 0, 1), K(10, 1, 0, 1), K(20, 1, 400, 1)}, tagECamTableProblem::kSpeedRange, 2},
      {"the first point's speed counts too", {K(0, 0, -400, 0), K(10, 1, 0, 1)}, tagECamTableProblem::kSpeedRange, 0},
      {"masters that go back", {K(0, 0, 0, 1), K(10, 1, 0, 1), K(5, 1, 0, 1)}, tagECamTableProblem::kNotIncreasing, 2},
      {"masters that stand still",
       {K(0, 0, 0, 1), K(10, 1, 0, 1), K(10.0004, 1, 0, 1)},
       tagECamTableProblem::kNotIncreasing,
       2},
      {"a second point at the origin", {K(0, 0, 0, 1), K(0, 1, 0, 1)}, tagECamTableProblem::kNotIncreasing, 1},
      {"not a number", {K(0, 0, 0, 1), K(10, std::nan(""), 0, 1)}, tagECamTableProblem::kNotANumber, 1},
  };
  for (const Case& c : cases) {
    // The vector starts with a leftover entry, so the emptiness check below proves that a refusal
    // clears the caller's table.
    std::vector<tagECamDriveEntry> t{{1, 1, 1, 1}};
    tagECamTableProblem problem;
    EXPECT_FALSE(BuildStandardTable(c.keys, t, &problem)) << c.what;
    EXPECT_EQ(problem.kind, c.kind) << c.what;
    EXPECT_EQ(problem.keyPoint, c.keyPoint) << c.what;
    EXPECT_TRUE(t.empty()) << c.what;
  }
}

// Masters rise by one unit per point and stay small, so a refusal of a long ramp can only come
// from its length or from the reduction.
std::vector<tagECamKeyPoint> Ramp(int n) {
  std::vector<tagECamKeyPoint> keys;
  for (int i = 0; i < n; ++i) keys.push_back(K(i, 2.0 * i, 0, kECamLinear));
  return keys;
}

TEST(CamTable, TheStandardTableHolds272EntriesNotOneMore) {
  std::vector<tagECamDriveEntry> t;
  tagECamTableProblem problem;
  EXPECT_TRUE(BuildStandardTable(Ramp(272), t, &problem));
  EXPECT_EQ(t.size(), 272u);
  EXPECT_FALSE(BuildStandardTable(Ramp(273), t, &problem));
  EXPECT_EQ(problem.kind, tagECamTableProblem::kTooMany);
}

TEST(CamTable, CrankZonesSplitEveryCountFrom3To270) {
  const tagCrankZones z = CrankZones(270);
  EXPECT_EQ(z.z2, 26);
  EXPECT_EQ(z.z1, 211);
  EXPECT_EQ(z.z3, 33);
  for (int N = kSpecialMinPoints; N <= kSpecialTableLimit; ++N) {
    const tagCrankZones zn = CrankZones(N);
    ASSERT_EQ(zn.z1 + zn.z2 + zn.z3, N);
    ASSERT_GE(zn.z3, 1) << N;
    // The list holds key point indices for entries 1 to N - 1. The final -1 stands for the last
    // key point whatever the list's length, which is why the loop below stops one short of it.
    const std::vector<int> idx = CrankReduction(N);
    ASSERT_EQ(static_cast<int>(idx.size()), N - 1) << "entry 0 is the origin";
    ASSERT_EQ(idx.back(), -1) << "the last key point";
    for (std::size_t i = 0; i + 1 < idx.size(); ++i) {
      ASSERT_LT(idx[i], 3600) << N;
      if (i > 0) {
        // Indices must rise strictly, since a repeated one would send the same master twice.
        ASSERT_GT(idx[i], idx[i - 1]) << N << " at " << i;
      }
    }
  }
}

TEST(CamTable, SpecialTablesScaleMastersBy100AndReduceToTheCount) {
  std::vector<tagECamDriveEntry> t;
  tagECamTableProblem problem;
  // N at least the points: every point, entry 0 the origin.
  std::vector<tagECamKeyPoint> keys{K(0, 0, 0, 0), K(1.239, 5.9, 0, 0), K(2.5, -7.9, 0, 1)};
  // Masters scale by 100 and slaves are only truncated toward zero: 1.239 gives 123, 5.9 gives 5
  // and -7.9 gives -7. Speed and segment stay 0 even for the point of type 1.
  ASSERT_TRUE(BuildSpecialTable(keys, 3, ESpecialMode::Sheet, t, &problem));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], (tagECamDriveEntry{123, 5, 0, 0}));
  EXPECT_EQ(t[2], (tagECamDriveEntry{250, -7, 0, 0}));

  // The spreadsheet rule: indices trunc(i · n / N), then the last point.
  EXPECT_EQ(SheetReduction(10, 4), (std::vector<int>{2, 5, 9}));
  // With 10 points and 4 entries, i = 1 and 2 give trunc(2.5) = 2 and trunc(5.0) = 5, then the
  // last index 9 closes the table. Entry 0 is the origin.
  ASSERT_TRUE(BuildSpecialTable(Ramp(10), 4, ESpecialMode::Sheet, t, &problem));
  EXPECT_EQ(t, (std::vector<tagECamDriveEntry>{{0, 0, 0, 0}, {200, 4, 0, 0}, {500, 10, 0, 0}, {900, 18, 0, 0}}));

  // The crank rule on a crank cam's 3601 points.
  ASSERT_TRUE(BuildSpecialTable(Ramp(3601), 270, ESpecialMode::Crank, t, &problem));
  ASSERT_EQ(t.size(), 270u);
  // The last of 3601 points has index and master 3600, scaled by 100.
  EXPECT_EQ(t.back().master, 360000);

  // The crank rule refuses points the list does not have (an edited cam).
  EXPECT_FALSE(BuildSpecialTable(Ramp(3000), 270, ESpecialMode::Crank, t, &problem));
  EXPECT_EQ(problem.kind, tagECamTableProblem::kIndexBeyond);
  EXPECT_TRUE(t.empty());

  // The counts just outside the accepted range of 3 to 270.
  for (int N : {2, 271}) {
    EXPECT_FALSE(BuildSpecialTable(Ramp(10), N, ESpecialMode::Sheet, t, &problem)) << N;
    EXPECT_EQ(problem.kind, tagECamTableProblem::kCountRange);
  }
  // 30000000 * 100 = 3000000000 does not fit in 32 bits.
  EXPECT_FALSE(BuildSpecialTable({K(0, 0, 0, 0), K(30000000, 1, 0, 0)}, 3, ESpecialMode::Sheet, t, &problem));
  EXPECT_EQ(problem.kind, tagECamTableProblem::kMasterRange);
}

TEST(CamTable, TheReadBackTableIsCsvOfRawMastersAndSlaves) {
  // Speed 3 and segment 1 of the second entry must not show up in the text, and every row, the
  // last included, ends in CR LF. The minimum is written as a subtraction because 2147483648 does
  // not fit an int literal.
  EXPECT_EQ(ECamTableCsv({{0, 0, 0, 0}, {1000, -5, 3, 1}, {2147483647, -2147483647 - 1, 0, 0}}),
            QByteArray("0 , 0\r\n1000 , -5\r\n2147483647 , -2147483648\r\n"));
  EXPECT_EQ(ECamTableCsv({}), QByteArray());
}

}  // namespace
}  // namespace kinemap
