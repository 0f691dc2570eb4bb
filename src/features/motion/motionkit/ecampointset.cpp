/*
 * Holds the key points of a cam curve and the sampled curve drawn from them. An edit finds its
 * point by master, changes it, repairs the speeds or slaves of the neighbours that a Linear
 * segment ties to it, and then rebuilds the curve from scratch. A segment belongs to the key point
 * at its left end, whose type decides how it is drawn. The points are expected in ascending master
 * order; nothing here sorts them.
 */
#include "motionkit/ecampointset.h"

#include <cmath>

// Keeps long curves to a bounded number of samples: a span of 2500 gives floor(2.5) = 2. The
// negated test also sends NaN to step 1, and an infinite span ends there through the isfinite
// check.
double CECamPointSet::StepFor(double span) {
  if (!(span > kPointLimit)) return 1.0;
  const double step = std::floor(span / kPointLimit);
  return std::isfinite(step) ? step : 1.0;
}

void CECamPointSet::BuildCurve() {
  curve_.clear();
  if (keys_.empty()) return;
  const double step = StepFor(keys_.back().master - keys_.front().master);
  const double span = keys_.back().master - keys_.front().master;
  // The span test comes before the cast because converting a negative or non-finite double to
  // size_t is undefined.
  curve_.reserve(keys_.size() + static_cast<std::size_t>(std::isfinite(span / step) && span > 0 ? span / step : 0) + 1);
  // A segment adds its start and interior but not its end, so a shared key point appears once; the
  // last one is added after the loop.
  for (std::size_t i = 0; i + 1 < keys_.size(); ++i) CECamAlgorithm(keys_[i], keys_[i + 1]).AppendSegment(curve_, step);
  const tagECamKeyPoint& last = keys_.back();
  curve_.push_back({last.master, last.slave, last.master, last.speed, last.master, 0.0, true});
}

void CECamPointSet::SetEndPoints(const tagECamKeyPoint& first, const tagECamKeyPoint& last) {
  keys_ = {first, last};
  BuildCurve();
}

void CECamPointSet::SetKeyPoints(const std::vector<tagECamKeyPoint>& points) {
  keys_ = points;
  BuildCurve();
}

int CECamPointSet::FindKeyPoint(double master) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (std::fabs(keys_[i].master - master) < kFindTolerance) return static_cast<int>(i);
  }
  return -1;
}

bool CECamPointSet::InsertKeyPoint(const tagECamKeyPoint& point) {
  // N: the first key point past the new master; the new point goes before it.
  std::size_t n = 0;
  while (n < keys_.size() && !(keys_[n].master > point.master)) ++n;
  if (n == 0 || n == keys_.size()) {  // below the first point, or not below the last
    BuildCurve();
    return false;
  }
  tagECamKeyPoint added = point;
  tagECamKeyPoint& p = keys_[n - 1];
  // A Linear previous point makes the new point Linear too, and its own speed is replaced.
  // Inserting (4, 8) between (0, 0) and (10, 10) gives speeds 8 / 4 = 2 and 2 / 6 = 1/3. This must
  // run before the insert, which invalidates the reference p.
  if (IsECamLinear(p.type)) {
    added.type = kECamLinear;
    p.speed = ECamChordSlope(p, added);
    added.speed = ECamChordSlope(added, keys_[n]);
    if (keys_[n].type == kECamPoly) keys_[n].speed = added.speed;
  }
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(n), added);
  BuildCurve();
  return true;
}

bool CECamPointSet::DeleteKeyPoint(double master) {
  const int k = FindKeyPoint(master);
  // Covers both -1 for no match and 0 for the first point, which cannot be deleted.
  if (k <= 0) {
    BuildCurve();
    return false;
  }
  keys_.erase(keys_.begin() + k);
  const auto p = static_cast<std::size_t>(k - 1);
  // After the erase, p + 1 is the point that followed the deleted one. If the last point was
  // deleted there is none, and the speed stays.
  if (IsECamLinear(keys_[p].type) && p + 1 < keys_.size()) {
    keys_[p].speed = ECamChordSlope(keys_[p], keys_[p + 1]);
    if (keys_[p + 1].type == kECamPoly) keys_[p + 1].speed = keys_[p].speed;
  }
  BuildCurve();
  return true;
}

void CECamPointSet::FollowPrevious(std::size_t k) {
  if (k == 0) return;
  tagECamKeyPoint& p = keys_[k - 1];
  if (!IsECamLinear(p.type)) return;
  p.speed = ECamChordSlope(p, keys_[k]);
  if (keys_[k].type == kECamPoly) keys_[k].speed = p.speed;
}

void CECamPointSet::FollowNext(std::size_t k) {
  if (k + 1 >= keys_.size() || !IsECamLinear(keys_[k].type)) return;
  keys_[k].speed = ECamChordSlope(keys_[k], keys_[k + 1]);
  if (keys_[k + 1].type == kECamPoly) keys_[k + 1].speed = keys_[k].speed;
}

bool CECamPointSet::MoveKeyPoint(double master, double newMaster, double newSlave) {
  const int found = FindKeyPoint(master);
  if (found < 0) {
    BuildCurve();
    return false;
  }
  const auto k = static_cast<std::size_t>(found);
  keys_[k].master = newMaster;
  keys_[k].slave = newSlave;
  // The order of the two calls does not matter: the first writes the moved point's speed only if
  // it is Poly, the second only if it is Linear.
  FollowPrevious(k);
  FollowNext(k);
  BuildCurve();
  return true;
}

bool CECamPointSet::SetKeyPointSpeed(double master, double speed) {
  if (keys_.empty()) return false;
  const std::size_t last = keys_.size() - 1;
  int found = -1;
  // The ends are tried before the general search, so if an inner point shares the last master, the
  // last point is the one changed.
  if (std::fabs(keys_[last].master - master) < kFindTolerance) found = static_cast<int>(last);
  else if (std::fabs(keys_[0].master - master) < kFindTolerance) found = 0;
  else found = FindKeyPoint(master);
  if (found < 0) {
    BuildCurve();
    return false;
  }
  const auto k = static_cast<std::size_t>(found);
  tagECamKeyPoint& K = keys_[k];
  K.speed = speed;
  if (k == last && k > 0) {
    tagECamKeyPoint& P = keys_[k - 1];
    if (IsECamLinear(P.type)) {
      P.speed = speed;
      // Keeps the segment straight by moving the point to fit the slope: from (4, 8) to master 10
      // at speed 2, the slave becomes 8 + 6 * 2 = 20.
      K.slave = P.slave + (K.master - P.master) * speed;
    }
  } else if (k == 0) {
    if (IsECamLinear(K.type) && keys_.size() > 1) {
      tagECamKeyPoint& N = keys_[1];
      N.slave = K.slave + (N.master - K.master) * speed;
      N.speed = speed;
    }
  } else if (IsECamLinear(K.type)) {
    tagECamKeyPoint& N = keys_[k + 1];
    N.speed = speed;
    N.slave = K.slave + (N.master - K.master) * speed;
    // The next point has just moved, so its own chord is stale. k + 2 exists because k + 1 is not
    // the last index.
    if (k + 1 != last && IsECamLinear(N.type)) {
      tagECamKeyPoint& M = keys_[k + 2];
      N.speed = ECamChordSlope(N, M);
      if (M.type == kECamPoly) M.speed = N.speed;
    }
  } else {
    tagECamKeyPoint& P = keys_[k - 1];
    if (IsECamLinear(P.type)) {
      P.speed = speed;
      K.slave = P.slave + (K.master - P.master) * speed;
    }
  }
  BuildCurve();
  return true;
}

bool CECamPointSet::SetKeyPointType(int type, double master) {
  const int found = FindKeyPoint(master);
  // Returns without a rebuild, so an unchanged type leaves the curve points as they were.
  if (found < 0 || keys_[static_cast<std::size_t>(found)].type == type) return false;
  const auto k = static_cast<std::size_t>(found);
  if (type == kECamLinear) {
    if (k + 1 >= keys_.size()) return false;  // no segment after the last point
    keys_[k].speed = ECamChordSlope(keys_[k], keys_[k + 1]);
    if (keys_[k + 1].type == kECamPoly) keys_[k + 1].speed = keys_[k].speed;
  }
  keys_[k].type = type;
  BuildCurve();
  return true;
}

// One pass is enough, since chords depend on masters and slaves, which do not change here. The
// last point has no chord and keeps its speed unless it is Poly after a Linear one.
void CECamPointSet::UpdateLinearSpeeds() {
  for (std::size_t i = 0; i + 1 < keys_.size(); ++i) {
    if (!IsECamLinear(keys_[i].type)) continue;
    keys_[i].speed = ECamChordSlope(keys_[i], keys_[i + 1]);
    if (keys_[i + 1].type == kECamPoly) keys_[i + 1].speed = keys_[i].speed;
  }
  BuildCurve();
}
