// The synchronous curves of the flying saw and the flying shear, as pure
// functions: the cycle's key points, the checks that tell why a cycle cannot
// work, the fast return of the saw, and the scales of the curve window.
//
// Master: the material length of one cycle in mm, 0 to the order length.
// Slave: the carriage (saw) or knife path (shear) position in mm. Speeds on
// the curve are in m/min: a curve point's per-unit speed times the feed speed.
//
// Saw (every key point Poly, so each segment is the generator's quintic with
// zero end acceleration; per-unit speed 1 synchronous, 0 waiting):
//   S = tcut/1000 · vf·1000/60 (time-based) or p·L;  g = (1 − p)·L
//   R = lead·num/den;  Ta = n·ta/10⁶ s;  Dacc = Ta·n·0.5/60·R mm
//   t = S + g + 0.1·L (the return travel);  Vint = R·⌊n/60⌋ mm/s;
//   Vm = R·n/60/1000 m/s
// The fast return replaces the segment from key point 3 to key point 4 by
// constant-acceleration ramps (acceleration Vm/Ta): a trapezoid when
// W = t − 2·Dacc > 0, else a triangle; speed 0 and position t at x3, speed 0
// and position 0 at x4. Vint uses whole revolutions per second (1000 rpm
// gives 16), and the order-length check uses the trapezoid's time also
// when the return is a triangle: the drive computes them so.
//
// Inputs that would divide by zero are refused before anything is computed
// (a problem naming the parameter), so a curve is never built from them.
#pragma once

#include <QString>
#include <vector>

#include "motionkit/ecamalgorithm.h"

namespace shearsync {

struct tagFlyCurvePoint {
  double x = 0.0;  // master, mm
  double y = 0.0;  // slave position (mm) or speed (m/min)
};
using CurvePoints = std::vector<tagFlyCurvePoint>;

// ---- flying saw ----------------------------------------------------------------------------

struct tagSawInputs {
  double cutTimeMs = 0.0;   // tcut, H15-10
  double stroke = 0.0;      // L, mm, H15-04 × 0.001
  double syncShare = 0.0;   // p, H15-07 × 0.01
  double feed = 0.0;        // vf, m/min, H13-06 × 0.1
  double order = 0.0;       // O, mm, H13-16 × 0.001
  double switchCoef = 0.0;  // c, H15-06
  int timeBased = 1;        // 1 when H15-09 is 0
  int fastReturn = 0;       // H15-13, 1 on
  int returnRpm = 0;        // n, H15-14
  int returnAccMs = 0;      // ta, H15-15
  double lead = 50.0;       // mm per slave revolution, H15-00 × 0.001
  double num = 1.0;         // H15-02
  double den = 1.0;         // H15-03
};

struct tagSawDerived {
  double k = 0.0;  // m/min to rpm
  double S = 0.0;
  double g = 0.0;
  double R = 0.0;
  double Ta = 0.0;
  double Dacc = 0.0;
  double t = 0.0;
  double Vint = 0.0;  // mm/s
  double Vm = 0.0;    // m/s
  double W = 0.0;     // t − 2·Dacc
  double Tret = 0.0;  // the return's time, s (trapezoid or triangle)
  double Lmin = 0.0;  // the least order length of the fast-return cycle (trapezoid formula)
};

// Computes every derived value; callers check first (CheckSaw).
tagSawDerived DeriveSaw(const tagSawInputs& in);

enum class ESawCycle { Short, Long, FastReturn };
ESawCycle ChooseSawCycle(const tagSawInputs& in, const tagSawDerived& d);

enum class EFlyProblem {
  None,
  ZeroLead,           // H15-00 is 0
  ZeroNumerator,      // H15-02 / H14-02 is 0
  ZeroDenominator,    // H15-03 / H14-03 is 0
  SlowReturn,         // fast return below 60 rpm (no whole revolution per second)
  NoReturnTravel,     // fast return whose travel t is not above 0 without ramps to cross it
  SyncOverOrder,      // Er.305 (saw) / the synchronous arc beyond the order length (shear)
  SyncOverAllowed,    // Er.301
  OrderTooShort,      // the fast return needs an order of at least Lmin
  ZeroKnives,         // H14-06 is 0
  ArcIsPitch,         // a = b: the synchronous arc fills the whole knife pitch
  ZeroCircumference,  // H14-00 is 0
};

struct tagFlyCheck {
  EFlyProblem problem = EFlyProblem::None;
  double lmin = 0.0;  // for OrderTooShort
  bool ok() const { return problem == EFlyProblem::None; }
};

tagFlyCheck CheckSaw(const tagSawInputs& in);
// The message box text of a problem (the page shows it with caption "电子凸轮").
QString SawProblemText(const tagFlyCheck& check);

std::vector<tagECamKeyPoint> SawKeyPoints(const tagSawInputs& in, const tagSawDerived& d, ESawCycle cycle);

struct tagFlyCurve {
  CurvePoints position;
  CurvePoints speed;
  double k = 0.0;
};

// The saw's curve of a checked input set: the cycle's key points through
// the generator, the fast return's segment replaced by its ramps.
tagFlyCurve BuildSawCurve(const tagSawInputs& in);

// Ramp (T, vs, ve, x0, y0): 51 points of constant acceleration (speeds in
// m/s, positions in mm) appended to the two lists; T = 0 appends one point.
void AppendRamp(double T, double vs, double ve, double x0, double y0, double feed, CurvePoints& pos,
                CurvePoints& speed);

// ---- flying shear --------------------------------------------------------------------------

struct tagShearInputs {
  double circumference = 0.0;  // C, mm, H14-00 × 0.001
  double order = 0.0;          // O, mm, H13-16 × 0.001
  double syncRange = 0.0;      // θ, degrees, H14-04 × 0.01
  double feed = 0.0;           // vf, m/min
  unsigned knives = 0;         // nk, H14-06
  double waitPos = 0.0;        // w, degrees, H14-05 × 0.1
  double num = 1.0;            // H14-02
  double den = 1.0;            // H14-03
};

struct tagShearDerived {
  double a = 0.0;   // knife travel per cut
  double b = 0.0;   // synchronous arc
  double wp = 0.0;  // waiting position on the knife path
  double r = 0.0;   // (O − b) / (a − b)
  double k = 0.0;
};

tagShearDerived DeriveShear(const tagShearInputs& in);
tagFlyCheck CheckShear(const tagShearInputs& in);
QString ShearProblemText(const tagFlyCheck& check);
// r > 2: the long cycle, else the short one.
bool ShearLongCycle(const tagShearDerived& d);
std::vector<tagECamKeyPoint> ShearKeyPoints(const tagShearInputs& in, const tagShearDerived& d);
tagFlyCurve BuildShearCurve(const tagShearInputs& in);

// ---- curve window scales -------------------------------------------------------------------

struct tagAxisScale {
  double bottom = 0.0;
  double top = 0.0;
  double step = 0.0;  // ten steps from bottom to top
};
// The round scale of values from lo to hi.
tagAxisScale ScaleAxis(double lo, double hi);
tagAxisScale ScaleOf(const CurvePoints& points);

// A point in pixels of a client rectangle (l, t, r, b) with the 50/30 margins.
struct tagPixel {
  int x = 0;
  int y = 0;
};
tagPixel MapToPixel(double x, double y, int l, int t, int r, int b, double x0, double x1, const tagAxisScale& axis);

// The y of the last point whose x is not above `x` (0 when none).
double ValueAt(const CurvePoints& points, double x);

}  // namespace shearsync
