/*
 * Computes matching master and slave positions for one turn of an offset crank with a connecting
 * rod. After the input checks it samples the slider position, takes the step between samples,
 * builds a speed ratio over four zones, and sums step divided by ratio into the master curve; the
 * slave simply grows in proportion. The output is emptied at the start and filled only on success.
 */
#include "kinemap/crankmodel.h"

#include <cmath>

namespace kinemap {
namespace {

constexpr double kAccMin = 10.0, kAccMax = 40.0;
constexpr double kConstMin = 100.0, kConstMax = 160.0;
constexpr double kRampStart = 0.05;  // the ratio profile's value at the start of the acceleration zone
constexpr double kRampSpan = 0.95;

bool Positive(double v) { return std::isfinite(v) && v > 0.0; }

ECrankCheck Fail(ECrankCheck check, int index, int* where) {
  if (where) *where = index;
  return check;
}

}  // namespace

// Distance between the slider's two end positions, where rod and crank lie in one line. Rod 780,
// crank 125 and centre 90 give about 900.51 - 648.79 = 251.73. The result is not a number if a
// root is negative, so the centre must not exceed the difference of rod and crank.
double CrankStroke(double rod, double crank, double centre) {
  return std::sqrt((rod + crank) * (rod + crank) - centre * centre) -
         std::sqrt((rod - crank) * (rod - crank) - centre * centre);
}

ECrankCheck ComputeCrank(const tagCrankInputs& in, tagCrankResult& out, int* where) {
  out = {};
  if (where) *where = -1;
  // The dialog's checks, in its order.
  if (!(in.accEnd >= kAccMin) || !(in.accEnd <= kAccMax)) return ECrankCheck::kAccRange;
  if (!(in.constEnd >= kConstMin) || !(in.constEnd <= kConstMax)) return ECrankCheck::kConstRange;
  if (in.accEnd >= in.constEnd) return ECrankCheck::kConstBelowAcc;
  if (!Positive(in.circumference) || !Positive(in.resolution)) return ECrankCheck::kNotPositive;
  const double p = static_cast<double>(in.resolution) / static_cast<double>(in.circumference);
  if (!(p > 1.0)) return ECrankCheck::kPulseRatio;
  // What the model needs to turn at all.
  const double L = in.rod, r = in.crank, h = in.centre, k = in.ratio;
  if (!Positive(L) || !Positive(r) || !Positive(k) || !std::isfinite(h) || h < 0.0) return ECrankCheck::kNotPositive;
  // Zone ends become sample indices in tenths, so 30.0 gives 300. The ranges above make N1 at
  // least 100, which keeps the index N1 - 1 used below clear of element 0, where the step is 0.
  const int N1 = static_cast<int>(std::trunc(in.accEnd * 10));
  const int N2 = static_cast<int>(std::trunc(in.constEnd * 10));
  const int N3 = static_cast<int>(std::trunc(in.fastEnd * 10));
  const int N = static_cast<int>(std::trunc(in.decEnd * 10));
  if (!std::isfinite(in.fastEnd) || !std::isfinite(in.decEnd) || N3 <= N2 || N <= N3 || N > 36000)
    return ECrankCheck::kZoneOrder;

  tagCrankResult res;
  res.A.resize(static_cast<std::size_t>(N));
  for (int i = 1; i <= N; ++i) {
    const double theta = 2.0 * i * kCrankPi / N;
    const double off = r * std::sin(theta) - h;
    // A negative value means that the rod is too short to reach the slide line at this angle.
    const double under = L * L - off * off;
    if (!(under >= 0.0)) return Fail(ECrankCheck::kUnreachable, i - 1, where);
    res.A[static_cast<std::size_t>(i - 1)] = std::sqrt(under) - r * std::cos(theta);
  }
  res.B.assign(static_cast<std::size_t>(N), 0.0);
  for (int j = 1; j < N; ++j) res.B[j] = res.A[j] - res.A[j - 1];
  res.R.assign(static_cast<std::size_t>(N), 0.0);
  const double bAcc = res.B[N1 - 1];
  const double bConst = res.B[N2 - 1];
  // The step cancels out when it is later divided by this ratio, leaving bAcc / ramp: the master
  // advances nearly 20 times bAcc per sample at first and close to bAcc at the zone's end.
  for (int j = 1; j < N1; ++j) res.R[j] = res.B[j] / bAcc * (kRampSpan * j / N1 + kRampStart);
  for (int j = N1; j < N2; ++j) res.R[j] = 1.0;
  for (int j = N2; j < N3; ++j) res.R[j] = res.B[j] / bConst;
  // At the last sample the factor is 1 - 0.95 = 0.05, so the master step grows to 20 times bConst.
  for (int j = N3; j < N; ++j) res.R[j] = (1.0 - kRampSpan * (j - N3 + 1) / (N - N3)) * res.B[j] / bConst;
  for (int j = 1; j < N; ++j) {
    // The ratio is a divisor in the next stage, so a zero, infinite or NaN value has to end the
    // run here.
    if (!(std::fabs(res.R[j]) > 0.0) || !std::isfinite(res.R[j])) return Fail(ECrankCheck::kZeroRatio, j, where);
  }
  res.M.assign(static_cast<std::size_t>(N), 0.0);
  res.M[0] = kCrankFirstMaster;
  for (int j = 1; j < N; ++j) res.M[j] = res.B[j] / res.R[j] + res.M[j - 1];
  for (double& m : res.M) m *= p;
  for (int j = 1; j < N; ++j) {
    if (!(res.M[j] > res.M[j - 1]) || !std::isfinite(res.M[j])) return Fail(ECrankCheck::kNotIncreasing, j, where);
  }
  res.S.resize(static_cast<std::size_t>(N));
  // The last sample, j = N - 1, gives exactly one turn: k times the counts per turn.
  for (int j = 0; j < N; ++j) res.S[j] = (j + 1) * k * kCrankCountsPerTurn / N;
  out = std::move(res);
  return ECrankCheck::kOk;
}

}  // namespace kinemap
