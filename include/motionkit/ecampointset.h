// CECamPointSet: the key points of a cam and the curve built from them.
//
// Every operation that changes key points rebuilds the curve from scratch,
// so the curve always matches the key points. The operations that take a
// master position act on the first key point whose master lies less than
// kFindTolerance from it; when none does, nothing changes.
//
// The set keeps the joins of the cam: a Linear segment's start point holds
// the chord slope, and a Poly point after a Linear segment takes the same
// speed, so speed is continuous where a Linear segment meets a Poly one.
// Requests that have no neighbour to work on are refused (false) and change
// nothing: inserting below the first key point, deleting the first key
// point, and making the last key point Linear.
//
// Key points are kept in list order; SetKeyPoints and MoveKeyPoint do not
// sort: keeping masters in order is the caller's task.
#pragma once

#include <cstddef>
#include <vector>

#include "motionkit/ecamalgorithm.h"

class CECamPointSet {
 public:
  static constexpr double kFindTolerance = 0.001;  // master units
  static constexpr double kPointLimit = 1000.0;    // spans above this are sampled every floor(span / 1000)

  CECamPointSet() = default;
  virtual ~CECamPointSet() = default;

  // Rebuilds the curve from the key points.
  void BuildCurve();
  // The step BuildCurve samples with: 1 up to a span of kPointLimit, else
  // floor(span / kPointLimit).
  static double StepFor(double span);

  void SetEndPoints(const tagECamKeyPoint& first, const tagECamKeyPoint& last);
  void SetKeyPoints(const std::vector<tagECamKeyPoint>& points);
  void GetKeyPoints(std::vector<tagECamKeyPoint>& out) const { out = keys_; }
  void GetCurvePoints(std::vector<tagECamCurvePoint>& out) const { out = curve_; }
  const std::vector<tagECamKeyPoint>& KeyPoints() const { return keys_; }
  const std::vector<tagECamCurvePoint>& CurvePoints() const { return curve_; }

  // False when the point is not inserted: its master lies below the first
  // key point's or not below the last key point's.
  bool InsertKeyPoint(const tagECamKeyPoint& point);
  // False when no key point is found there, or it is the first one.
  bool DeleteKeyPoint(double master);
  // False when no key point is found there.
  bool MoveKeyPoint(double master, double newMaster, double newSlave);
  // False when no key point is found there.
  bool SetKeyPointSpeed(double master, double speed);
  // False when nothing changed: no key point there, it already has the type,
  // or it is the last key point and the type is Linear.
  bool SetKeyPointType(int type, double master);
  // Every Linear key point but the last takes the chord slope to its next
  // point (0 on one master), and a Poly next point the same speed.
  void UpdateLinearSpeeds();

  // The index of the key point found at `master`; -1 when none.
  int FindKeyPoint(double master) const;
  // A curve point per key point and master-axis sample: about
  // key points + kPointLimit (tests and benchmarks size with it).
  std::size_t CurveSize() const { return curve_.size(); }

 private:
  // After K moved or changed: the speeds its Linear neighbours give.
  void FollowPrevious(std::size_t k);
  void FollowNext(std::size_t k);

  std::vector<tagECamKeyPoint> keys_;
  std::vector<tagECamCurvePoint> curve_;
};
