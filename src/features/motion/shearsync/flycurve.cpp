/*
 * Computes the slave-over-master position and speed curves of a flying saw and a flying shear,
 * plus the axis scales and pixel mapping used to draw them. Both machines take the same path:
 * derive lengths and ratios from the inputs, pick a cycle, place key points, let CECamPointSet
 * interpolate, then copy the points out. Run the Check function before the Build function, which
 * divides by the same inputs without testing them. A saw with fast return differs in one segment,
 * where computed ramps replace the interpolated points. Results are returned by value and no state
 * is kept between calls.
 */
#include "shearsync/flycurve.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "motionkit/ecampointset.h"
#include "textbank/lanservices.h"
#include "win/cnumber.h"

namespace shearsync {
namespace {

// Multiplied by a feed and a time in seconds this gives master travel in mm: 60 m/min for 0.3 s is
// 300 mm.
constexpr double kMmPerMinToMmPerS = 1000.0 / 60.0;  // m/min → mm/s
constexpr int kRampSteps = 50;                       // 51 points per ramp
constexpr double kReturnSample = 0.1;                // mm of master per point of the constant return

tagECamKeyPoint Key(double master, double slave, double speed) { return {master, slave, speed, kECamPoly}; }

// Copies the generated curve into position and speed points (speed = per-unit × feed).
void CopyPoint(const tagECamCurvePoint& p, double feed, tagFlyCurve& out) {
  out.position.push_back({p.xPos, p.yPos});
  out.speed.push_back({p.xSpeed, p.ySpeed * feed});
}

// The fast return from (x3, y3): a trapezoid or a triangle of ramps.
void AppendReturn(const tagSawInputs& in, const tagSawDerived& d, double x3, double y3, tagFlyCurve& out) {
  const double vf = in.feed;
  if (d.W > 0) {
    const double Tc = d.W / d.Vint;
    AppendRamp(d.Ta, 0.0, -d.Vm, x3, y3, vf, out.position, out.speed);
    // An infinite or NaN count must not reach the integer cast, which would be undefined; it
    // becomes n = 0 and the constant part gets no points.
    const double count = std::trunc(vf * Tc * kMmPerMinToMmPerS / kReturnSample);
    const double xs = x3 + vf * d.Ta * kMmPerMinToMmPerS;
    const auto n = count > 0 && std::isfinite(count) ? static_cast<long long>(count) : 0LL;
    for (long long i = 0; i < n; ++i) {
      const double x = xs + kReturnSample * static_cast<double>(i);
      // Falls evenly by W over n steps and stops one step short, because the second ramp's first
      // point supplies the end.
      out.position.push_back({x, (y3 - d.Dacc) - static_cast<double>(i) * d.W / static_cast<double>(n)});
      out.speed.push_back({x, -60.0 * d.Vm});
    }
    // The start height is y3 - Dacc - W, since t = W + 2 Dacc, so the two ramps and the constant
    // part join without a jump.
    AppendRamp(d.Ta, -d.Vm, 0.0, x3 + (Tc + d.Ta) * vf * kMmPerMinToMmPerS, y3 - d.t + d.Dacc, vf, out.position,
               out.speed);
  } else {
    // Each ramp covers t / 2, and distance grows with the square of time at a fixed acceleration.
    // With t = 200 and Dacc = 400 the root is 0.5, so the ramps last half of Ta and full speed is
    // not reached.
    const double Tp = std::sqrt(d.t / (2.0 * d.Dacc)) * d.Ta;
    const double Vp = d.t / Tp / 1000.0;
    AppendRamp(Tp, 0.0, -Vp, x3, y3, vf, out.position, out.speed);
    AppendRamp(Tp, -Vp, 0.0, x3 + vf * Tp * kMmPerMinToMmPerS, y3 - 0.5 * Tp * Vp * 1000.0, vf, out.position,
               out.speed);
  }
}

}  // namespace

// ---- flying saw ----------------------------------------------------------------------------

tagSawDerived DeriveSaw(const tagSawInputs& in) {
  tagSawDerived d;
  d.k = 1000.0 / in.lead * in.num / in.den;
  // A cut of 300 ms at 60 m/min gives S = 300 mm; otherwise S is a share of the stroke.
  d.S = in.timeBased == 1 ? in.cutTimeMs / 1000.0 * in.feed * kMmPerMinToMmPerS : in.syncShare * in.stroke;
  d.g = (1.0 - in.syncShare) * in.stroke;
  d.R = in.lead * in.num / in.den;
  const double n = in.returnRpm;
  // The acceleration time is per 1000 rpm: 3000 rpm at 100 ms gives Ta = 0.3 s.
  d.Ta = n * in.returnAccMs / 1e6;
  d.Dacc = d.Ta * n * 0.5 / 60.0 * d.R;
  d.t = d.S + d.g + 0.1 * in.stroke;
  // Integer division: 3050 rpm counts as 50 revolutions per second, and below 60 rpm the result is
  // 0, which CheckSaw refuses for a fast return before anything is derived.
  d.Vint = d.R * static_cast<double>(in.returnRpm / 60);  // whole revolutions per second
  d.Vm = d.R * n / 60.0 / 1000.0;
  d.W = d.t - 2.0 * d.Dacc;
  const double trapezoid = d.W / d.Vint + 2.0 * d.Ta;
  d.Tret = d.W > 0 ? trapezoid : 2.0 * std::sqrt(d.t / (2.0 * d.Dacc)) * d.Ta;
  d.Lmin = d.S + 2.0 * d.g + 0.2 * in.stroke + trapezoid * in.feed * kMmPerMinToMmPerS;
  return d;
}

ESawCycle ChooseSawCycle(const tagSawInputs& in, const tagSawDerived& d) {
  if (in.fastReturn == 1) return ESawCycle::FastReturn;
  // T < order is the same condition as the third Long key point lying before the fourth. With S =
  // 200, g = 300 and a coefficient of 50, T is 1300: an order of 1500 is Long, one of 1300 or less
  // Short.
  const double T = d.S + (d.g + d.S) * in.switchCoef / 50.0 + 2.0 * d.g;
  return T < in.order ? ESawCycle::Long : ESawCycle::Short;
}

tagFlyCheck CheckSaw(const tagSawInputs& in) {
  tagFlyCheck c;
  // These tests come before DeriveSaw because it divides by lead and den, and a zero num would
  // make the travel per revolution zero.
  if (in.lead == 0.0) c.problem = EFlyProblem::ZeroLead;
  else if (in.num == 0.0) c.problem = EFlyProblem::ZeroNumerator;
  else if (in.den == 0.0) c.problem = EFlyProblem::ZeroDenominator;
  else if (in.fastReturn == 1 && in.returnRpm < 60) c.problem = EFlyProblem::SlowReturn;
  if (!c.ok()) return c;
  const tagSawDerived d = DeriveSaw(in);
  // A return without a constant part takes the root of t / (2 Dacc), so both must be positive. The
  // negated comparisons also refuse NaN.
  if (in.fastReturn == 1 && !(d.W > 0) && !(d.t > 0 && d.Dacc > 0)) {
    c.problem = EFlyProblem::NoReturnTravel;
    return c;
  }
  if (d.S > in.order) {
    c.problem = EFlyProblem::SyncOverOrder;
  } else if (in.timeBased == 1 && in.syncShare * in.stroke < d.S) {
    c.problem = EFlyProblem::SyncOverAllowed;
  } else if (in.fastReturn == 1 && d.Lmin > in.order) {
    c.problem = EFlyProblem::OrderTooShort;
    // Filled for this problem alone; SawProblemText puts it into the message.
    c.lmin = d.Lmin;
  }
  return c;
}

QString SawProblemText(const tagFlyCheck& check) {
  switch (check.problem) {
    case EFlyProblem::None: return {};
    case EFlyProblem::ZeroLead: return LanText(54208);
    case EFlyProblem::ZeroNumerator: return LanText(54209);
    case EFlyProblem::ZeroDenominator: return LanText(54210);
    case EFlyProblem::SlowReturn: return LanText(54211);
    case EFlyProblem::NoReturnTravel: return LanText(54212);
    case EFlyProblem::SyncOverOrder: return LanText(54213);
    case EFlyProblem::SyncOverAllowed: return LanText(54214);
    case EFlyProblem::OrderTooShort: {
      char number[64];
      win::CSnprintf(number, sizeof number, "%.3f", check.lmin);
      return LanText(54215).arg(QString::fromLatin1(number));
    }
    default: return ShearProblemText(check);
  }
}

std::vector<tagECamKeyPoint> SawKeyPoints(const tagSawInputs& in, const tagSawDerived& d, ESawCycle cycle) {
  const double L = in.stroke, S = d.S, g = d.g, O = in.order, c = in.switchCoef;
  switch (cycle) {
    case ESawCycle::Short:
      // The end height equals the start height, so cycles join. With L = 500, S = 200 and O = 1200
      // the points are (0, 400), (100, 500), (1100, 300), (1200, 400).
      return {Key(0, L - S / 2, 1), Key(S / 2, L, 1), Key(O - S / 2, L - S, 1), Key(O, L - S / 2, 1)};
    case ESawCycle::Long:
      // With S = 200, g = 300, c = 50 and O = 1500 the slave is back at 0 at 600, waits until 800,
      // reaches line speed at (1400, 300) and ends at (1500, 400). The run-up takes 2g of master
      // for g of slave because its mean speed is half the line speed.
      return {Key(0, S / 2 + g, 1),         Key(S / 2, S + g, 1), Key(c * (S + g) / 50 + S / 2, 0, 0),
              Key(O - S / 2 - 2 * g, 0, 0), Key(O - S / 2, g, 1), Key(O, S / 2 + g, 1)};
    case ESawCycle::FastReturn: {
      // The slave overruns the sync end by 0.1 L while slowing to rest, which takes twice that
      // length of master.
      const double x3 = 0.2 * L + S / 2;
      const double x4 = x3 + d.Tret * in.feed * kMmPerMinToMmPerS;
      return {Key(0, S / 2 + g, 1),         Key(S / 2, S + g, 1), Key(x3, 0.1 * L + S + g, 0), Key(x4, 0, 0),
              Key(O - S / 2 - 2 * g, 0, 0), Key(O - S / 2, g, 1), Key(O, S / 2 + g, 1)};
    }
  }
  return {};
}

// Appends a constant-acceleration ramp of T seconds from speed vs to ve, both in m/s, starting at
// (x0, y0) in mm. The factor 1000 turns metres into mm and 60 turns m/s into m/min: from 0 to -1
// m/s in 0.5 s the slave drops 250 mm and the last speed point is -60.
void AppendRamp(double T, double vs, double ve, double x0, double y0, double feed, CurvePoints& pos,
                CurvePoints& speed) {
  // A zero acceleration time would divide by zero below, so the ramp shrinks to one point at its
  // end speed.
  if (T == 0.0) {
    pos.push_back({x0, y0});
    speed.push_back({x0, 60.0 * ve});
    return;
  }
  const double a = (ve - vs) / T;
  for (int i = 0; i <= kRampSteps; ++i) {
    const double m = T * i / kRampSteps;
    const double x = x0 + feed * m * kMmPerMinToMmPerS;
    pos.push_back({x, y0 + (vs * m + a * m * m / 2.0) * 1000.0});
    speed.push_back({x, (vs + a * m) * 60.0});
  }
}

tagFlyCurve BuildSawCurve(const tagSawInputs& in) {
  tagFlyCurve out;
  const tagSawDerived d = DeriveSaw(in);
  out.k = d.k;
  const ESawCycle cycle = ChooseSawCycle(in, d);
  CECamPointSet set;
  set.SetKeyPoints(SawKeyPoints(in, d, cycle));
  const std::vector<tagECamCurvePoint>& curve = set.CurvePoints();
  std::size_t extra = 2 * 51 + 1;  // the ramps
  // Mirrors the point count in AppendReturn. It only sizes the reservation, and the limit keeps an
  // extreme input from asking for a huge block.
  if (cycle == ESawCycle::FastReturn && d.W > 0 && d.Vint > 0) {
    const double n = in.feed * (d.W / d.Vint) * kMmPerMinToMmPerS / kReturnSample;
    if (n > 0 && n < 1e8) extra += static_cast<std::size_t>(n);
  }
  out.position.reserve(curve.size() + extra);
  out.speed.reserve(curve.size() + extra);
  int keys = 0;
  for (const tagECamCurvePoint& p : curve) {
    if (p.key) ++keys;
    // keys stays at 3 from the third key point up to the fourth, so the interpolated points
    // between them are dropped and copying resumes at the fourth.
    if (cycle != ESawCycle::FastReturn || keys != 3) {
      CopyPoint(p, in.feed, out);
    } else if (p.key) {
      AppendReturn(in, d, p.xPos, p.yPos, out);  // the third key point: the return replaces its segment
    }
  }
  return out;
}

// ---- flying shear --------------------------------------------------------------------------

tagShearDerived DeriveShear(const tagShearInputs& in) {
  tagShearDerived d;
  d.a = in.circumference / static_cast<double>(in.knives);
  d.b = in.syncRange * d.a / 360.0;
  d.wp = in.waitPos * d.a / 360.0;
  // Master travel per unit of slave travel outside the sync arc. With a = 400, b = 100 and an
  // order of 700 it is 600 / 300 = 2.
  d.r = (in.order - d.b) / (d.a - d.b);
  d.k = 1000.0 / d.a * in.num / in.den;
  return d;
}

tagFlyCheck CheckShear(const tagShearInputs& in) {
  tagFlyCheck c;
  if (in.knives == 0) c.problem = EFlyProblem::ZeroKnives;
  else if (in.circumference == 0.0) c.problem = EFlyProblem::ZeroCircumference;
  else if (in.num == 0.0) c.problem = EFlyProblem::ZeroNumerator;
  else if (in.den == 0.0) c.problem = EFlyProblem::ZeroDenominator;
  if (!c.ok()) return c;
  const tagShearDerived d = DeriveShear(in);
  if (d.a == d.b) c.problem = EFlyProblem::ArcIsPitch;
  else if (d.b > in.order) c.problem = EFlyProblem::SyncOverOrder;
  return c;
}

QString ShearProblemText(const tagFlyCheck& check) {
  switch (check.problem) {
    case EFlyProblem::None: return {};
    case EFlyProblem::ZeroKnives: return LanText(54217);
    case EFlyProblem::ZeroCircumference: return LanText(54218);
    case EFlyProblem::ZeroNumerator: return LanText(54219);
    case EFlyProblem::ZeroDenominator: return LanText(54220);
    case EFlyProblem::ArcIsPitch: return LanText(54221);
    case EFlyProblem::SyncOverOrder: return LanText(54222);
    default: return SawProblemText(check);
  }
}

// The wait in the long cycle is O + b - 2a long, which is positive exactly when r > 2; at r = 2
// the short cycle is used.
bool ShearLongCycle(const tagShearDerived& d) { return d.r > 2.0; }

std::vector<tagECamKeyPoint> ShearKeyPoints(const tagShearInputs& in, const tagShearDerived& d) {
  const double a = d.a, b = d.b, wp = d.wp, O = in.order;
  if (ShearLongCycle(d)) {
    // With a = 400, b = 100, wp = 200 and O = 800 the slave reaches 200 at 350, waits until 450,
    // then passes (750, 350) and ends at (800, 400), one knife pitch on.
    return {Key(0, 0, 1),
            Key(b / 2, b / 2, 1),
            Key(2 * wp - b / 2, wp, 0),
            Key(O + b / 2 + 2 * wp - 2 * a, wp, 0),
            Key(O - b / 2, a - b / 2, 1),
            Key(O, a, 1)};
  }
  return {Key(0, 0, 1), Key(b / 2, b / 2, 1), Key(O - b / 2, a - b / 2, 1), Key(O, a, 1)};
}

tagFlyCurve BuildShearCurve(const tagShearInputs& in) {
  tagFlyCurve out;
  const tagShearDerived d = DeriveShear(in);
  out.k = d.k;
  CECamPointSet set;
  set.SetKeyPoints(ShearKeyPoints(in, d));
  for (const tagECamCurvePoint& p : set.CurvePoints()) CopyPoint(p, in.feed, out);
  return out;
}

// ---- scales --------------------------------------------------------------------------------

tagAxisScale ScaleAxis(double lo, double hi) {
  tagAxisScale s;
  const double span = (hi - lo) * 10.0;
  const long long c = std::isfinite(span) && std::fabs(span) < 9e18 ? static_cast<long long>(span)
                                                                    : std::numeric_limits<long long>::max();
  // A range below 0.1 counts as flat and gets a fixed margin, as it has no leading digit to choose
  // a step from.
  if (c == 0) {
    s.top = hi + 50;
    s.bottom = lo - 50;
    s.step = 10;
    return s;
  }
  char digits[32];
  const int d = win::CSnprintf(digits, sizeof digits, "%lld", c);
  const int e = digits[0] - '0';
  // f is the first of 2, 5 and 10 above the leading digit, so ten steps cover the range. From 0 to
  // 500, c is 5000, f is 10 and g is 100; the axis then runs from -200 to 800.
  const double f = e == 0 || e == 1 ? 2.0 : (e >= 2 && e <= 4 ? 5.0 : 10.0);
  const double g = std::pow(10.0, d - 2) * f * 0.1;
  const double o = std::trunc((hi + lo) * 0.5 / g + 0.5);
  double top = o * g + 5 * g;
  double bottom = o * g - 5 * g;
  if (hi > top) {
    top += g;
    bottom += g;
  }
  if (lo < bottom) {
    top -= g;
    bottom -= g;
  }
  // If shifting by a step still leaves the top too low, the axis starts exactly at lo and gives up
  // round step values.
  if (hi > top) {
    bottom = lo;
    top = lo + 10 * g;
  }
  s.top = top;
  s.bottom = bottom;
  s.step = g;
  return s;
}

tagAxisScale ScaleOf(const CurvePoints& points) {
  if (points.empty()) return ScaleAxis(0, 0);
  double lo = points.front().y, hi = lo;
  for (const tagFlyCurvePoint& p : points) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  return ScaleAxis(lo, hi);
}

tagPixel MapToPixel(double x, double y, int l, int t, int r, int b, double x0, double x1, const tagAxisScale& axis) {
  // Leaves 50 pixels free at the sides and 30 above and below; axis.bottom lands on b - 30 and
  // axis.top on t + 30.
  const double px = 50 + static_cast<double>(r - 50 - 50 - l) / (x1 - x0) * (x - x0);
  const double py = b - 30 - static_cast<double>(b - 30 - (t + 30)) / (axis.top - axis.bottom) * (y - axis.bottom);
  // An empty x or y range divides by zero, and casting such a result or a huge one to int is
  // undefined, hence 0 or the limits.
  const auto clampInt = [](double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 1e6) return 1000000;
    if (v < -1e6) return -1000000;
    return static_cast<int>(v);
  };
  return {clampInt(px), clampInt(py)};
}

double ValueAt(const CurvePoints& points, double x) {
  double v = 0.0;
  for (const tagFlyCurvePoint& p : points) {
    // The last point at or before x wins, also among points sharing one x, as where two ramps
    // meet. Before the first point the result is 0.
    if (!(p.x > x)) v = p.y;
  }
  return v;
}

}  // namespace shearsync
