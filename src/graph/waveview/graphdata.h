// CGraphData: what the waveform graph window knows apart from its pixels: the
// curve list with its comparison curves at the end, the shared time axis and
// data length, the visible time span (X window of N samples) and the Y range
// operations of the curves.
//
// Sample i of every curve belongs to time[i] (= i x interval); the graph
// shows samples 0 .. length - 1, and the host advances the length by one
// (AddDataLen) after it pushed a sample into every curve.
//
// Threads: AddDataLen, GetCurDataLen and SetCurDataLen may be called from the
// hosts' sampling threads while the graph paints; they and every access to
// the length, the time axis and the time span take the data lock. The curve
// list and the Y ranges belong to the user-interface thread.
#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "curve.h"

// A time span in milliseconds.
struct XSpan {
  float min;
  float max;
};

class CGraphData {
 public:
  static constexpr int kDefaultWindow = 1000;      // samples shown at once
  static constexpr float kDefaultInterval = 1.0f;  // ms between samples
  static constexpr int kScrollUnit = 20;           // samples per scroll-bar unit
  static constexpr float kYLimit = 1000000.0f;     // a Y move stops at +-1e6
  static constexpr COLORREF kComparisonColour = 0xA0A0A0;
  static constexpr int kRangeSteps = 5;  // grid steps above and below the centre

  CGraphData();
  ~CGraphData();
  CGraphData(const CGraphData&) = delete;
  CGraphData& operator=(const CGraphData&) = delete;

  // --- curve list (user-interface thread) ---------------------------------
  int GetCurveCount() const { return static_cast<int>(curves_.size()); }
  int ComparisonCount() const { return cmpCount_; }
  int MainCurveCount() const { return GetCurveCount() - cmpCount_; }
  const std::vector<CCurve*>& Curves() const { return curves_; }
  // A new curve named `name` ("无" when empty; the caller's text changes too),
  // inserted before the comparison curves.
  CCurve* CreateNewCurve(QString& name);
  // A grey comparison curve linked to the curve at `index`, appended; null
  // when there is no such curve.
  CCurve* CreateCmpCurve(int index);
  CCurve* GetCurve(int index) const;
  CCurve* GetCurve(const QString& name) const;  // the first with exactly that name
  int GetIndex(const CCurveBase* curve) const;  // -1 when not in the list
  int Remove(int index);                        // 1 removed, 0 no such curve
  int Remove(const QString& name);
  void RemoveAll();

  // --- data length and time axis (any thread) -----------------------------
  // One more sample on every curve: the length grows by one (after
  // WAVE_MAX_SAMPLES it starts again at 1, as the curves' write indices
  // wrap), the time of the new end is written and the span follows the end.
  // True when the scroll bar is due for an update (every kScrollUnit samples).
  bool AddDataLen();
  int GetCurDataLen() const;
  // The length of a whole recording (0 when above WAVE_MAX_SAMPLES or
  // negative); time[i] := i x interval below it; the span follows the end.
  void SetCurDataLen(int n);
  float* GetTimeData() { return time_.get(); }
  const float* Time() const { return time_.get(); }
  // Length 0, time axis zeroed, every curve's store freed.
  void ClearAllData();
  void SetSampInterval(float ms);
  float GetSampInterval() const;
  // Width N of the time span in samples; the span follows the end.
  void SetXSampNumb(int n);
  int GetXSampNumb() const;
  // The data centred in a span of unchanged width (home span unchanged).
  void AutoXRange();

  // --- time span -------------------------------------------------------------
  XSpan View() const;
  XSpan Home() const;
  void SetView(const XSpan& span, bool alsoHome);
  // The span follows the end: [(length - 1) x interval - N x interval,
  // (length - 1) x interval], or [-N x interval, 0] without data; home too.
  void FollowEnd();
  // X follows the end and every curve with data gets its home range back.
  void Restore();

  // --- Y ranges (user-interface thread) -----------------------------------
  // Ten steps of `step` around the centre of the view; home range too.
  void SetYRange(int index, float step);
  // The centred and the symmetric automatic range over samples 0 .. length - 1.
  void AutoRange(int index);
  void AutoRangeSym(int index);
  // 0 when there is no such curve; else 1 and the grid-step index of the view
  // range (a range matching no step becomes +-5000, index 15).
  int GetYGridIndex(int index, int& gridIndex);
  // Moves the view of curve `index` by `pixels` x `valuePerPixel`: 1 done (or
  // a comparison curve, which follows its main curve), 0 no such curve or the
  // move would pass +-kYLimit.
  int OffsetY(int pixels, int index, float valuePerPixel);

  // Everything a painting needs at once, read under the data lock.
  struct Snapshot {
    int length;
    float interval;
    int window;
    XSpan view;
  };
  Snapshot Take() const;
  // For reading the time axis together with a snapshot: hold Lock() while
  // calling SnapshotLocked() and reading Time() below the snapshot's length.
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(mutex_); }
  Snapshot SnapshotLocked() const { return {length_, interval_, window_, view_}; }
  // The largest and smallest sample of a curve in the shown time span; false
  // without samples there. Any thread (the curve's samples are locked).
  bool ViewExtremes(int index, float& max, float& min) const;

 private:
  void FollowEndLocked();
  // The largest and smallest sample of a curve over the data; false without data.
  bool DataExtremes(int index, float& max, float& min) const;

  std::vector<CCurve*> curves_;  // owned
  int cmpCount_ = 0;

  mutable std::mutex mutex_;  // the fields below
  std::unique_ptr<float[]> time_;
  int length_ = 0;
  int window_ = kDefaultWindow;
  float interval_ = kDefaultInterval;
  XSpan view_{0.0f, 0.0f};
  XSpan home_{0.0f, 0.0f};
};
