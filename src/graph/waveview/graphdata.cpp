/*
 * Keeps the curve list, the shared time axis and the visible span consistent while samples arrive.
 * A change of length or window recomputes the span under the data lock so that it ends at the
 * newest sample. The extremes methods read the length or index range under that lock, release it,
 * and then lock the curve's samples; the automatic ranges build on their result. Helpers ending in
 * Locked expect the caller to hold the non-recursive mutex, while the other methods that use it
 * lock it themselves.
 */
#include "graphdata.h"

#include <algorithm>
#include <cmath>

#include "fft/columnenvelope.h"
#include "fft/plotmath.h"
#include "rangetables.h"
#include "textbank/lanservices.h"

namespace {
QString kNoName() { return LanText(60200); }
constexpr float kFallbackHalfRange = 5000.0f;  // +-5000 when no grid step matches
// Twice kRangeSteps: SetYRange spans five steps on each side of the centre, and GetYGridIndex
// divides by ten to get the step back.
constexpr int kGridsPerRange = 10;
}  // namespace

// The full capacity is allocated once and zeroed, so pointers from GetTimeData() and Time() stay
// valid for the object's lifetime.
CGraphData::CGraphData() : time_(new float[WAVE_MAX_SAMPLES]()) {}

CGraphData::~CGraphData() { RemoveAll(); }

// --- curve list -------------------------------------------------------------

CCurve* CGraphData::CreateNewCurve(QString& name) {
  if (name.isEmpty()) name = kNoName();
  auto* curve = new CCurve;
  curve->SetName(name);
  // Keeps the comparison curves at the tail: with three curves, one of them a comparison, the new
  // one gets index 2 and the comparison moves to 3.
  curves_.insert(curves_.end() - cmpCount_, curve);
  return curve;
}

CCurve* CGraphData::CreateCmpCurve(int index) {
  CCurve* main = GetCurve(index);
  if (!main) return nullptr;
  auto* cmp = new CCurve;
  main->SetCmpCurve(cmp);
  main->ShowCmpCurve(TRUE);
  cmp->SetName(main->GetName());
  cmp->SetLabel(main->GetLabel());
  cmp->SetColor(kComparisonColour);
  // The append and the count belong together, since MainCurveCount() and the insert position of
  // new curves are derived from cmpCount_.
  curves_.push_back(cmp);
  ++cmpCount_;
  return cmp;
}

CCurve* CGraphData::GetCurve(int index) const {
  if (index < 0 || index >= GetCurveCount()) return nullptr;
  return curves_[static_cast<std::size_t>(index)];
}

CCurve* CGraphData::GetCurve(const QString& name) const {
  for (CCurve* c : curves_)
    if (c->GetName() == name) return c;
  return nullptr;
}

int CGraphData::GetIndex(const CCurveBase* curve) const {
  for (std::size_t i = 0; i < curves_.size(); ++i)
    if (curves_[i] == curve) return static_cast<int>(i);
  return -1;
}

int CGraphData::Remove(int index) {
  CCurve* c = GetCurve(index);
  if (!c) return 0;
  curves_.erase(curves_.begin() + index);
  delete c;
  return 1;
}

int CGraphData::Remove(const QString& name) {
  // An unknown name gives a null curve, which GetIndex does not find in the list, so the result is
  // -1 and nothing is removed.
  const int index = GetIndex(GetCurve(name));
  return index < 0 ? 0 : Remove(index);
}

void CGraphData::RemoveAll() {
  for (CCurve* c : curves_) delete c;
  curves_.clear();
  // Must return to 0 with the list, or the next CreateNewCurve would compute an insert position
  // before the start of an empty vector.
  cmpCount_ = 0;
}

// --- data length and time axis -------------------------------------------------

bool CGraphData::AddDataLen() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (length_ >= WAVE_MAX_SAMPLES) length_ = 0;
  ++length_;
  // The newest sample has index length_ - 1; this writes the time of the slot after it. At full
  // length that slot is outside the array, hence the test.
  if (length_ < WAVE_MAX_SAMPLES) time_[length_] = static_cast<float>(length_) * interval_;
  FollowEndLocked();
  // True at lengths 1, 21, 41 and so on.
  return (length_ - 1) % kScrollUnit == 0;
}

int CGraphData::GetCurDataLen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return length_;
}

void CGraphData::SetCurDataLen(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  length_ = (n > WAVE_MAX_SAMPLES || n < 0) ? 0 : n;
  // Rewrites the axis with the current interval, so a new interval has to be set before this call
  // to affect it.
  for (int i = 0; i < length_; ++i) time_[i] = static_cast<float>(i) * interval_;
  FollowEndLocked();
}

void CGraphData::ClearAllData() {
  // Takes the mutex itself, so it has to run before the block below and not inside it. With the
  // length already 0, a painter that locks in between finds no samples.
  SetCurDataLen(0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill_n(time_.get(), WAVE_MAX_SAMPLES, 0.0f);
  }
  for (CCurve* c : curves_) c->ClearData();
}

// Stores the interval only: times already written keep their old spacing until SetCurDataLen
// rewrites them, and the span keeps its width until it next follows the end.
void CGraphData::SetSampInterval(float ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  interval_ = ms;
}

float CGraphData::GetSampInterval() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return interval_;
}

void CGraphData::SetXSampNumb(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = n;
  FollowEndLocked();
}

int CGraphData::GetXSampNumb() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_;
}

void CGraphData::AutoXRange() {
  std::lock_guard<std::mutex> lock(mutex_);
  const float d = static_cast<float>(window_ - length_) * interval_ * 0.5f;
  // The maximum comes first because it needs the old minimum for the width. With window 1000,
  // length 600, 1 ms and a width of 1000, d is 200 and the span becomes -200 to 800.
  view_.max = (view_.max - view_.min) - d;
  view_.min = -d;
}

// --- time span -------------------------------------------------------------------

XSpan CGraphData::View() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return view_;
}

XSpan CGraphData::Home() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return home_;
}

void CGraphData::SetView(const XSpan& span, bool alsoHome) {
  std::lock_guard<std::mutex> lock(mutex_);
  view_ = span;
  if (alsoHome) home_ = span;
}

void CGraphData::FollowEnd() {
  std::lock_guard<std::mutex> lock(mutex_);
  FollowEndLocked();
}

// The caller must hold mutex_. With length 1500, window 1000 and 1 ms the span is 499 to 1499.
// Overwriting home_ as well means that a zoomed or moved span is lost with each new sample.
void CGraphData::FollowEndLocked() {
  const float width = static_cast<float>(window_) * interval_;
  if (length_ == 0) {
    view_.max = 0.0f;
    view_.min = -width;
  } else {
    view_.max = static_cast<float>(length_ - 1) * interval_;
    view_.min = view_.max - width;
  }
  home_ = view_;
}

void CGraphData::Restore() {
  FollowEnd();
  for (CCurve* c : curves_)
    if (c->IsAllocated()) c->RestoreViewRange();
}

CGraphData::Snapshot CGraphData::Take() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return SnapshotLocked();
}

// --- Y ranges --------------------------------------------------------------------

void CGraphData::SetYRange(int index, float step) {
  CCurve* c = GetCurve(index);
  if (!c) return;
  const CURVE_RANGE view = c->GetViewRange();
  const float centre = (view.max + view.min) * 0.5f;
  // A view of 0 to 100 with step 20 keeps its centre 50 and becomes -50 to 150.
  const float max = centre + kRangeSteps * step, min = centre - kRangeSteps * step;
  c->SetViewRange(max, min);
  c->SetRange(max, min);
}

// On false the outputs are left untouched, so callers must test the result before using them.
bool CGraphData::DataExtremes(int index, float& max, float& min) const {
  CCurve* c = GetCurve(index);
  if (!c) return false;
  const int length = GetCurDataLen();
  if (length < 1) return false;
  auto lock = c->LockSamples();
  const float* v = c->Samples();
  if (!v) return false;
  float mn, mx;
  if (!plot::RunMinMax(v, 0, length - 1, mn, mx)) return false;
  max = mx;
  min = mn;
  return true;
}

bool CGraphData::ViewExtremes(int index, float& max, float& min) const {
  CCurve* c = GetCurve(index);
  if (!c) return false;
  int first = 0, last = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (length_ < 1) return false;
    first = std::max(0, plot::FirstAtLeast(time_.get(), length_, view_.min));
    last = std::min(length_ - 1, plot::LastAtMost(time_.get(), length_, view_.max));
  }
  // Happens when the span lies beside the data or falls between two neighbouring samples.
  if (first > last) return false;
  auto lock = c->LockSamples();
  const float* v = c->Samples();
  float mn, mx;
  if (!v || !plot::RunMinMax(v, first, last, mn, mx)) return false;
  max = mx;
  min = mn;
  return true;
}

void CGraphData::AutoRange(int index) {
  float max, min;
  if (!DataExtremes(index, max, min)) return;
  const plot::Range r = plot::CenteredRange(min, max);
  CCurve* c = GetCurve(index);
  c->SetViewRange(r.max, r.min);
  c->SetRange(r.max, r.min);
}

void CGraphData::AutoRangeSym(int index) {
  float max, min;
  if (!DataExtremes(index, max, min)) return;
  // The larger magnitude decides: extremes of 30 and -80 give a peak of 80, and zero stays in the
  // middle of the range.
  const float peak = std::max(std::fabs(max), std::fabs(min));
  const float half = static_cast<float>(kRangeSteps * waveview::SymmetricStep(peak));
  CCurve* c = GetCurve(index);
  c->SetViewRange(half, -half);
  c->SetRange(half, -half);
}

int CGraphData::GetYGridIndex(int index, int& gridIndex) {
  CCurve* c = GetCurve(index);
  if (!c) return 0;
  const CURVE_RANGE view = c->GetViewRange();
  // A view of -50 to 50 is looked up as step 10. When no step matches, this getter changes the
  // curve: both its ranges are overwritten below.
  const int found = waveview::GridStepIndex((view.max - view.min) / kGridsPerRange);
  if (found >= 0) {
    gridIndex = found;
    return 1;
  }
  gridIndex = waveview::kFallbackGridIndex;
  c->SetViewRange(kFallbackHalfRange, -kFallbackHalfRange);
  c->SetRange(kFallbackHalfRange, -kFallbackHalfRange);
  return 1;
}

int CGraphData::OffsetY(int pixels, int index, float valuePerPixel) {
  if (index >= MainCurveCount()) return 1;  // comparison curves follow their main curve
  CCurve* c = GetCurve(index);
  if (!c) return 0;
  // Positive pixels raise both limits, which moves the curve down on the screen. The height of the
  // range stays the same, and the home range is not touched, so Restore can undo the move.
  const float d = valuePerPixel * static_cast<float>(pixels);
  const CURVE_RANGE view = c->GetViewRange();
  const float max = view.max + d, min = view.min + d;
  if (max > kYLimit || min < -kYLimit) return 0;
  c->SetViewRange(max, min);
  return 1;
}
