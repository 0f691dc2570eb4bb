// CCurve: the waveform graph's curve (the only implementation of CCurveBase).
//
// The store holds WAVE_MAX_SAMPLES values and as many validity flags
// (3 MB a curve), allocated on the first push and freed by ClearData. The
// picture's vertices of the last painting are kept for the hit test.
//
// Locking: PushData, AllocData, FreeData and ClearData take the curve's lock;
// the graph holds it (LockSamples) while it reads the samples for painting
// or measuring, so a host's sampling thread never writes into a store that is
// being allocated, freed or read.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "waveview/curvebase.h"

class CCurve : public CCurveBase {
 public:
  // Pixels within which a press hits the drawn curve.
  static constexpr float kHitDistance = 8.0f;
  static constexpr COLORREF kDefaultColour = 0x0000FF;
  static constexpr float kDefaultRange = 200.0f;

  CCurve();
  ~CCurve() override;
  CCurve(const CCurve&) = delete;
  CCurve& operator=(const CCurve&) = delete;

  void Show(BOOL show) override;
  BOOL IsShow() const override { return visible_; }
  void SetSelected(BOOL selected) override;
  BOOL IsSelected() const override { return selected_; }
  int SetName(const QString& name) override;
  QString GetName() const override { return name_; }
  void SetColor(COLORREF colour) override { colour_ = colour; }
  COLORREF GetColor(bool normal) const override;
  void SetDrawMode(int mode) override { drawMode_ = mode; }
  int GetDrawMode() const override { return drawMode_; }
  void SetLineWidth(int width) override { lineWidth_ = width; }
  int GetLineWidth(bool normal) const override { return normal ? lineWidth_ : lineWidth_ + 2; }
  float Distance(const QPoint& a, const QPoint& b) const override;

  void PushData(float value, int valid = 1) override;
  int GetValid(int index) const override;

  void ShowCmpCurve(BOOL show) override;
  void SetShowValue(BOOL show) override { showValue_ = show; }
  BOOL IsShowValue() const override { return showValue_; }
  void SetShowLegend(int legend) override { legend_ = legend; }
  int GetShowLegend() const override { return legend_; }
  void SetDecimals(int decimals) override { decimals_ = decimals; }
  int GetDecimals() const override { return decimals_; }
  int SetLabel(const QString& label) override;
  QString GetLabel() const override { return label_; }
  void SetShowYScale(BOOL show) override { ownScale_ = show; }
  BOOL IsShowYScale() const override { return ownScale_; }

  float* GetData() override { return values_.get(); }
  const std::vector<CURVE_POINT>& GetPoints() const override { return drawn_; }

  void SetRange(float max, float min) override;
  CURVE_RANGE GetRange() const override { return home_; }
  void SetViewRange(float max, float min) override;
  CURVE_RANGE GetViewRange() const override { return view_; }
  void RestoreViewRange() override { view_ = home_; }

  BOOL HitTest(int first, int last, const QPoint& pt) const override;
  void ClearPoints(int first, int last) override;
  void ClearData() override;

  void SetCmpCurve(CCurveBase* curve) override { cmp_ = curve; }
  CCurveBase* GetCmpCurve() const override { return cmp_; }

  void SetUnit(const QString& unit) override { unit_ = unit; }
  QString GetUnit() const override { return unit_; }
  int AllocData() override;
  void FreeData() override;
  BOOL IsAllocated() const override { return allocated_.load(); }

  // For the graph (user-interface thread).
  std::unique_lock<std::mutex> LockSamples() const { return std::unique_lock<std::mutex>(mutex_); }
  const float* Samples() const { return values_.get(); }
  // The validity flags, or null when every stored sample is valid (held lock).
  const unsigned char* InvalidFlags() const { return invalidCount_ > 0 ? valid_.get() : nullptr; }
  int WriteIndex() const;
  // Replaces the vertices of the last painting.
  void SetDrawnPoints(std::vector<CURVE_POINT>&& points) { drawn_ = std::move(points); }
  std::vector<CURVE_POINT>& DrawnPointsBuffer() { return drawn_; }

 private:
  int AllocLocked();
  // The validity flags, every one set (none until a sample is invalid).
  bool AllocFlagsLocked();
  void FreeLocked();

  mutable std::mutex mutex_;
  // The samples come zeroed from calloc: the pages of a fresh store are only
  // touched as samples are written into it.
  struct FreeSamples {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float[], FreeSamples> values_;
  std::unique_ptr<unsigned char[]> valid_;  // null: every sample valid
  int writeIndex_ = 0;
  int invalidCount_ = 0;                // samples stored with valid 0
  std::atomic<BOOL> allocated_{FALSE};  // read without the lock by the user-interface thread

  QString name_;
  QString label_;
  QString unit_;
  BOOL visible_ = TRUE;
  BOOL showValue_ = TRUE;
  BOOL selected_ = FALSE;
  int lineWidth_ = 1;
  int decimals_ = 2;
  int legend_ = 1;
  int drawMode_ = 0;
  COLORREF colour_ = kDefaultColour;
  CURVE_RANGE home_{kDefaultRange, -kDefaultRange};
  CURVE_RANGE view_{kDefaultRange, -kDefaultRange};
  BOOL ownScale_ = FALSE;
  BOOL showCmp_ = FALSE;
  CCurveBase* cmp_ = nullptr;  // not owned
  std::vector<CURVE_POINT> drawn_;
};
