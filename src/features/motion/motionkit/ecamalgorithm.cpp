#include "motionkit/ecamalgorithm.h"

#include <cmath>

namespace {

// Interior samples of a segment of length `span` at `step`: at most
// span / step of them, whatever rounding does to the running master.
long long SampleBound(double span, double step) {
  if (!(step > 0.0) || !std::isfinite(step) || !(span > 0.0) || !std::isfinite(span)) return 0;
  const double n = std::floor(span / step) + 1.0;
  constexpr double kMaxSamples = 1e9;  // far above any curve a window draws
  return n > kMaxSamples ? static_cast<long long>(kMaxSamples) : static_cast<long long>(n);
}

tagECamCurvePoint KeyCurvePoint(const tagECamKeyPoint& k) {
  return {k.master, k.slave, k.master, k.speed, k.master, 0.0, true};
}

}  // namespace

double ECamChordSlope(const tagECamKeyPoint& a, const tagECamKeyPoint& b) {
  const double dx = b.master - a.master;
  if (dx == 0.0) return 0.0;
  const double s = (b.slave - a.slave) / dx;
  return std::isfinite(s) ? s : 0.0;
}

void CECamAlgorithm::GenerateSegment(std::vector<tagECamCurvePoint>& out, double step) const {
  out.clear();
  AppendSegment(out, step);
  out.push_back(KeyCurvePoint(end_));
}

void CECamAlgorithm::AppendSegment(std::vector<tagECamCurvePoint>& out, double step) const {
  out.push_back(KeyCurvePoint(start_));
  const double x0 = start_.master;
  const double x1 = end_.master;
  const double L = x1 - x0;
  if (start_.type == kECamPoly) {
    long long bound = SampleBound(L, step);
    if (bound == 0) return;
    const double y0 = start_.slave;
    const double vs = start_.speed;
    const tagECamQuintic q = tagECamQuintic::Of((end_.slave - y0) / L, vs, end_.speed);
    // |τ| <= 1 inside the segment, so this bounds every value generated.
    const double reach = std::fabs(y0) + L * (std::fabs(vs) + std::fabs(q.a3) + std::fabs(q.a4) + std::fabs(q.a5));
    if (!std::isfinite(20.0 * reach)) return;
    for (double x = x0 + step; x < x1 && bound-- > 0; x += step) {
      const double t = (x - x0) / L;
      const double t2 = t * t;
      const double t3 = t2 * t;
      const double slave = y0 + L * (vs * t + q.a3 * t3 + q.a4 * t3 * t + q.a5 * t3 * t2);
      const double speed = vs + 3.0 * q.a3 * t2 + 4.0 * q.a4 * t3 + 5.0 * q.a5 * t2 * t2;
      const double acc = 6.0 * q.a3 * t + 12.0 * q.a4 * t2 + 20.0 * q.a5 * t3;
      out.push_back({x, slave, x, speed, x, acc, false});
    }
    return;
  }
  // Linear: the chord, sampled from one master unit after the start.
  long long bound = SampleBound(L - 1.0, step);
  if (bound == 0) return;
  const double s = (end_.slave - start_.slave) / L;
  const double b = start_.slave - s * x0;
  if (!std::isfinite(s) || !std::isfinite(b) || !std::isfinite(s * x1 + b)) return;
  for (double x = x0 + 1.0; x < x1 && bound-- > 0; x += step) out.push_back({x, s * x + b, x, s, x, 0.0, false});
}
