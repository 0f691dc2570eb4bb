// The crank cam: a press driven by a crank and connecting rod, turned into a
// cam of master positions (length-measuring wheel pulses) and slave
// positions (crank motor counts), one pair per 0.1 degree of the turn.
//
// The rod end of the offset slider-crank lies at
//   A(θ) = √(L² − (r·sinθ − h)²) − r·cosθ
// (L rod, r crank, h centre height), so its stroke is
//   √((L + r)² − h²) − √((L − r)² − h²).
// The speed-ratio profile R ramps from 0.05 to the measured increments over
// the acceleration zone, is 1 up to the end of the constant-speed zone,
// follows the increments over the fast return and ramps down by 0.95 over
// the deceleration zone; the masters add up B / R from 1.86998 and are
// scaled by the wheel's pulses per millimetre; the slaves step by
// k · 2²⁰ / N counts (k the speed ratio, 2²⁰ counts a motor turn).
// Pure function.
#pragma once

#include <vector>

namespace kinemap {

struct tagCrankInputs {
  float rod = 780.0f;    // L, mm
  float crank = 125.0f;  // r, mm
  float centre = 90.0f;  // h, mm
  float ratio = 25.0f;   // k
  double accEnd = 25.2;  // degrees: end of the acceleration zone
  double constEnd = 150.0;
  double fastEnd = 337.0;
  double decEnd = 360.0;
  float circumference = 1100.0f;  // mm of the length-measuring wheel
  float resolution = 10000.0f;    // pulses a wheel turn
};

struct tagCrankResult {
  std::vector<double> A, B, R, M, S;
};

// What the check found; the messages name them.
enum class ECrankCheck {
  kOk,
  kAccRange,       // acceleration end outside 10 .. 40 degrees
  kConstRange,     // constant-speed end outside 100 .. 160 degrees
  kConstBelowAcc,  // acceleration end not below the constant-speed end
  kPulseRatio,     // resolution / circumference not above 1
  kNotPositive,    // a length, the ratio or a wheel value not above 0, a negative centre height
  kZoneOrder,      // the fast return or deceleration end does not follow the zone before
  kUnreachable,    // the rod cannot reach at some crank angle
  kZeroRatio,      // the speed ratio is 0 inside a zone
  kNotIncreasing,  // a master does not lie after the one before
};

constexpr double kCrankPi = 3.1415926;           // as the crank dialog takes it
constexpr double kCrankCountsPerTurn = 1048576;  // 2^20
constexpr double kCrankFirstMaster = 1.86998;

// The checks in the dialog's order, then the lists. `where` gets the index
// (0.1 degree steps) of an unreachable angle, a zero ratio or a master that
// does not increase.
ECrankCheck ComputeCrank(const tagCrankInputs& in, tagCrankResult& out, int* where = nullptr);

// The stroke of the rod end by the closed form above.
double CrankStroke(double rod, double crank, double centre);

}  // namespace kinemap
