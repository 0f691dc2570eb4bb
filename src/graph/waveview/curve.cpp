/*
 * Keeps one curve's samples in a ring of WAVE_MAX_SAMPLES values, with its look, its ranges and
 * the vertices last drawn. Pushing allocates the store on demand, and validity flags are added
 * only once an invalid sample arrives. The methods ending in Locked expect the caller to hold
 * mutex_, which is not recursive, so they must not take it again. Visibility, selection, names and
 * ranges are passed on to an attached comparison curve.
 */
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// COLORREF uses the low 24 bits; the mask clears the top byte that inverting would set.
constexpr COLORREF kColourMask = 0xFFFFFF;

// Distance of p from the segment a-b, in single precision.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  // Zero when both ends coincide; t then stays 0 and the result is the distance to that point.
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  // Keeps the nearest point on the segment. For a = (0, 0), b = (10, 0) and p = (15, 3), t is 1.5,
  // cut to 1, and the distance is sqrt(25 + 9), about 5.83.
  t = std::clamp(t, 0.0f, 1.0f);
  const float cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

CCurve::CCurve() = default;
CCurve::~CCurve() = default;

void CCurve::Show(BOOL show) {
  visible_ = show ? TRUE : FALSE;
  if (!cmp_) return;
  // Hiding leaves showCmp_ alone, so showing this curve again brings the comparison curve back
  // only if it was wanted before.
  if (!show) cmp_->Show(FALSE);
  else if (showCmp_) cmp_->Show(show);
}

void CCurve::SetSelected(BOOL selected) {
  selected_ = selected;
  if (cmp_) cmp_->SetSelected(selected);
}

int CCurve::SetName(const QString& name) {
  name_ = name;
  if (cmp_) cmp_->SetName(name);
  return 1;
}

int CCurve::SetLabel(const QString& label) {
  label_ = label;
  if (cmp_) cmp_->SetLabel(label);
  return 1;
}

// The inverted colour marks the highlighted form: 0x0000FF gives 0xFFFF00.
COLORREF CCurve::GetColor(bool normal) const { return normal ? colour_ : (~colour_ & kColourMask); }

float CCurve::Distance(const QPoint& a, const QPoint& b) const {
  const float dx = static_cast<float>(a.x() - b.x()), dy = static_cast<float>(a.y() - b.y());
  return std::sqrt(dx * dx + dy * dy);
}

void CCurve::PushData(float value, int valid) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!allocated_ && !AllocLocked()) return;  // out of memory: the sample is dropped
  // The wrap waits for the next push, so after the last slot is filled writeIndex_ equals
  // WAVE_MAX_SAMPLES.
  if (writeIndex_ >= WAVE_MAX_SAMPLES) writeIndex_ = 0;
  const unsigned char flag = valid ? 1 : 0;
  // The flags are made with the first invalid sample: until then every one is valid.
  if (!flag && !valid_ && !AllocFlagsLocked()) return;  // out of memory: the sample is dropped
  if (valid_) {
    // After a wrap the slot holds an old flag, so the count moves only when the flag changes:
    // valid over invalid takes one off, invalid over invalid nothing.
    if (valid_[writeIndex_] != flag) invalidCount_ += flag ? -1 : 1;
    valid_[writeIndex_] = flag;
  }
  values_[writeIndex_] = value;
  ++writeIndex_;
}

int CCurve::GetValid(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without flags, or outside the store, a sample counts as valid.
  if (!allocated_ || !valid_ || index < 0 || index >= WAVE_MAX_SAMPLES) return 1;
  return valid_[index] ? 1 : 0;
}

int CCurve::WriteIndex() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writeIndex_;
}

void CCurve::ShowCmpCurve(BOOL show) {
  if (!cmp_) return;
  if (show) {
    showCmp_ = TRUE;
    // The comparison curve appears only while this curve is visible; otherwise the wish is kept in
    // showCmp_ for Show.
    cmp_->Show(visible_);
  } else {
    showCmp_ = FALSE;
    cmp_->Show(FALSE);
  }
}

void CCurve::SetRange(float max, float min) {
  home_ = {max, min};
  if (cmp_) cmp_->SetRange(max, min);
}

void CCurve::SetViewRange(float max, float min) {
  view_ = {max, min};
  if (cmp_) cmp_->SetViewRange(max, min);
}

BOOL CCurve::HitTest(int first, int last, const QPoint& pt) const {
  if (first < 0 || first >= WAVE_MAX_SAMPLES || last >= WAVE_MAX_SAMPLES || first >= last) return FALSE;
  const float px = static_cast<float>(pt.x()), py = static_cast<float>(pt.y());
  const CURVE_POINT* prev = nullptr;
  for (const CURVE_POINT& v : drawn_) {
    // A vertex outside first .. last breaks the chain, so no segment is tested across the gap.
    if (v.index < first || v.index > last) {
      prev = nullptr;
      continue;
    }
    const float vx = static_cast<float>(v.x), vy = static_cast<float>(v.y);
    float d;
    if (prev) {
      const float ax = static_cast<float>(prev->x);
      // Cheap rejection by x alone: a segment from x = 10 to 20 with a hit distance of 8 is
      // measured only for px from 2 to 28.
      if (std::min(ax, vx) - kHitDistance > px || std::max(ax, vx) + kHitDistance < px) {
        prev = &v;
        continue;
      }
      d = SegmentDistance(px, py, ax, static_cast<float>(prev->y), vx, vy);
    } else {
      // The first vertex of a chain has no segment yet and is tested as a point.
      d = SegmentDistance(px, py, vx, vy, vx, vy);
    }
    if (d < kHitDistance) return TRUE;
    prev = &v;
  }
  return FALSE;
}

void CCurve::ClearPoints(int first, int last) {
  if (first < 0 || last > WAVE_MAX_SAMPLES - 1 || last < first) return;
  drawn_.erase(std::remove_if(drawn_.begin(), drawn_.end(),
                              [&](const CURVE_POINT& p) { return p.index >= first && p.index <= last; }),
               drawn_.end());
}

// The drawn vertices belong to the user-interface thread, which also clears
// and frees (a push never touches them).
void CCurve::ClearData() {
  drawn_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  writeIndex_ = 0;
  FreeLocked();
}

int CCurve::AllocData() {
  std::lock_guard<std::mutex> lock(mutex_);
  return AllocLocked();
}

// Unlike ClearData this keeps writeIndex_, so the next push goes on at the same slot of a new
// zeroed store.
void CCurve::FreeData() {
  drawn_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  FreeLocked();
}

int CCurve::AllocLocked() {
  if (!values_) {
    values_.reset(static_cast<float*>(std::calloc(WAVE_MAX_SAMPLES, sizeof(float))));  // zero bits: 0.0f
    if (!values_) return 0;
  } else {
    std::fill_n(values_.get(), WAVE_MAX_SAMPLES, 0.0f);  // the validity flags keep their values
  }
  allocated_ = TRUE;
  return 1;
}

bool CCurve::AllocFlagsLocked() {
  // On failure valid_ stays null, which still reads as every sample valid.
  valid_.reset(new (std::nothrow) unsigned char[WAVE_MAX_SAMPLES]);
  if (!valid_) return false;
  std::memset(valid_.get(), 1, WAVE_MAX_SAMPLES);
  invalidCount_ = 0;
  return true;
}

void CCurve::FreeLocked() {
  values_.reset();
  valid_.reset();
  invalidCount_ = 0;
  allocated_ = FALSE;
}
