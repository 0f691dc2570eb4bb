// Cam curves: key points, generated curve points and the generator of one
// segment between two key points.
//
// A cam is an ordered list of key points on the master axis, each with a
// slave position, a per-unit speed (the slope of the cam, slave units per
// master unit) and a segment type. The segment from a key point to the next
// one takes the start point's type:
//
//   Poly (1)    the quintic y = y0 + L·(vs·τ + a3·τ³ + a4·τ⁴ + a5·τ⁵),
//               τ = (x − x0) / L, L = x1 − x0: it meets both ends with the
//               slopes vs and ve and with zero τ-acceleration
//               (vs = ve = 0 gives 10τ³ − 15τ⁴ + 6τ⁵);
//   Linear (0)  the chord between the two points; every other type value is
//               generated as Linear too.
//
// Curve points carry three (master, value) pairs, one for each of the
// position, speed and acceleration windows. The acceleration of a Poly
// segment is d²/dτ², not divided by L. Key points carry their own stored
// speed and acceleration 0, also where a Linear segment has the chord slope.
//
// Pure functions: no I/O, no shared state.
#pragma once

#include <cstdint>
#include <vector>

// Segment types.
constexpr std::int32_t kECamLinear = 0;
constexpr std::int32_t kECamPoly = 1;

// True for a key point that the editing rules treat as Linear (type 0). The
// generator draws every type but Poly as a straight segment; the editing
// rules and the drive's segment code know type 0 as Linear.
inline bool IsECamLinear(int type) { return type == kECamLinear; }

struct tagECamKeyPoint {
  double master = 0.0;
  double slave = 0.0;
  double speed = 0.0;  // per-unit speed: slave units per master unit
  std::int32_t type = kECamPoly;
};

struct tagECamCurvePoint {
  double xPos = 0.0;  // master
  double yPos = 0.0;  // slave position
  double xSpeed = 0.0;
  double ySpeed = 0.0;  // per-unit speed
  double xAcc = 0.0;
  double yAcc = 0.0;  // acceleration (d²/dτ² for a Poly segment)
  bool key = false;   // the point is a key point
};

// The chord slope (B.slave − A.slave) / (B.master − A.master); 0 for two
// points on one master position (or any slope that is not a finite number).
double ECamChordSlope(const tagECamKeyPoint& a, const tagECamKeyPoint& b);

// The quintic's coefficients of a Poly segment with the height ratio
// h = (y1 − y0) / L and the end slopes vs and ve.
struct tagECamQuintic {
  double a3 = 0.0;
  double a4 = 0.0;
  double a5 = 0.0;
  static tagECamQuintic Of(double h, double vs, double ve) {
    return {10.0 * h - 6.0 * vs - 4.0 * ve, 8.0 * vs + 7.0 * ve - 15.0 * h, 6.0 * h - 3.0 * (vs + ve)};
  }
};

class CECamAlgorithm {
 public:
  CECamAlgorithm() = default;
  CECamAlgorithm(const tagECamKeyPoint& start, const tagECamKeyPoint& end) : start_(start), end_(end) {}
  virtual ~CECamAlgorithm() = default;

  // Clears `out`, then appends the start key point, the generated interior
  // points and the end key point. Poly: interior masters x0 + step,
  // x0 + 2·step, ... below x1; Linear: x0 + 1, x0 + 1 + step, ... below x1.
  // The number of interior points is bounded by the span over the step, so
  // the loop ends even where x + step no longer moves x; a step that is not
  // a positive finite number gives no interior point.
  void GenerateSegment(std::vector<tagECamCurvePoint>& out, double step) const;
  // The same, appending to `out` without clearing it and without the end
  // key point (what a curve of consecutive segments is built from).
  void AppendSegment(std::vector<tagECamCurvePoint>& out, double step) const;

  const tagECamKeyPoint& Start() const { return start_; }
  const tagECamKeyPoint& End() const { return end_; }

 private:
  tagECamKeyPoint start_;
  tagECamKeyPoint end_;
};
