// CCurveBase: one sampled signal of the waveform graph, as hosts see it.
//
// The graph window creates and owns every curve (CWaveViewAPI::CreateNewCurve,
// CreateCmpCurve); hosts keep the pointers it hands out and call these
// operations directly, above all PushData for every new sample.
//
// Threads: PushData may be called from a host's sampling thread while the
// graph paints on the user-interface thread; it is guarded by the curve's own
// lock. All other operations belong to the user-interface thread. ClearData,
// FreeData and the destruction of a curve require that nothing pushes into it.
//
// A curve may be linked to one comparison curve (a second curve, grey, that
// the host fills like any curve): the main curve passes on its name, label,
// selection, both ranges and its visibility.
#pragma once

#include <QPoint>
#include <QString>
#include <vector>

#include "win/types.h"

// Capacity of every curve and of the graph's time axis, in samples.
constexpr int WAVE_MAX_SAMPLES = 600000;

// A Y range in value units.
struct CURVE_RANGE {
  float max;
  float min;
};

// One vertex of a curve as last drawn: its pixel in the graph window's client
// coordinates, the index of the sample it stands for and that sample's
// validity flag. The graph keeps the few vertices per pixel column that
// make up the drawn picture (not one point per sample).
struct CURVE_POINT {
  int x;
  int y;
  int index;
  int valid;
};

class CCurveBase {
 public:
  virtual ~CCurveBase() = default;

  // Visibility; with a comparison curve, hiding hides it too and showing
  // shows it too while the comparison is switched on (ShowCmpCurve).
  virtual void Show(BOOL show) = 0;
  virtual BOOL IsShow() const = 0;
  // The selection mark (Ctrl+click in the graph); passed on to the comparison curve.
  virtual void SetSelected(BOOL selected) = 0;
  virtual BOOL IsSelected() const = 0;
  // Name (legend, marks, tips, read-outs, GetCurve by name); passed on. Returns 1.
  virtual int SetName(const QString& name) = 0;
  virtual QString GetName() const = 0;
  // Pen and text colour (COLORREF 0x00BBGGRR). GetColor(false) is the
  // inverted colour of the highlight pen.
  virtual void SetColor(COLORREF colour) = 0;
  virtual COLORREF GetColor(bool normal) const = 0;
  // 0 straight segments; 1 steps, across then up or down; any other value
  // steps, up or down then across (bit signals).
  virtual void SetDrawMode(int mode) = 0;
  virtual int GetDrawMode() const = 0;
  // Pen width in pixels; GetLineWidth(false) is the highlight pen's width + 2.
  virtual void SetLineWidth(int width) = 0;
  virtual int GetLineWidth(bool normal) const = 0;
  // Distance of two pixels, in single precision.
  virtual float Distance(const QPoint& a, const QPoint& b) const = 0;

  // Appends one sample at the write index (the first push allocates the
  // store; at WAVE_MAX_SAMPLES the index wraps to 0 and the oldest samples
  // are overwritten). `valid` 0 marks a sample whose segment is drawn with
  // the dotted highlight pen. A sample is dropped when the store cannot be
  // allocated.
  virtual void PushData(float value, int valid = 1) = 0;
  // 0 when sample `index` was pushed with valid 0, else 1 (also for an
  // index outside the store or a store not allocated).
  virtual int GetValid(int index) const = 0;

  // Shows (non-zero) or hides the linked comparison curve together with this one.
  virtual void ShowCmpCurve(BOOL show) = 0;
  // Listed in the tip box and the cursor read-out.
  virtual void SetShowValue(BOOL show) = 0;
  virtual BOOL IsShowValue() const = 0;
  // Listed in the legend only when exactly 1.
  virtual void SetShowLegend(int legend) = 0;
  virtual int GetShowLegend() const = 0;
  // Decimals of the curve's value texts: 1 two places, 2 and 3 three, else one.
  virtual void SetDecimals(int decimals) = 0;
  virtual int GetDecimals() const = 0;
  // Shown before the value in the tip box; passed on. Returns 1.
  virtual int SetLabel(const QString& label) = 0;
  virtual QString GetLabel() const = 0;
  // Draw a Y scale of its own beside the plot.
  virtual void SetShowYScale(BOOL show) = 0;
  virtual BOOL IsShowYScale() const = 0;

  // The sample store, WAVE_MAX_SAMPLES floats; null while not allocated.
  // A host may write into it directly (a waveform file being loaded) on the
  // user-interface thread while nothing pushes.
  virtual float* GetData() = 0;
  // The vertices of the last painting, in drawing order.
  virtual const std::vector<CURVE_POINT>& GetPoints() const = 0;

  // Home range (restored by a right click and CWaveViewAPI::Restore); passed on.
  virtual void SetRange(float max, float min) = 0;
  virtual CURVE_RANGE GetRange() const = 0;
  // The range shown now; passed on.
  virtual void SetViewRange(float max, float min) = 0;
  virtual CURVE_RANGE GetViewRange() const = 0;
  // View range := home range (this curve only).
  virtual void RestoreViewRange() = 0;

  // Is `pt` within 8 pixels of the curve as last drawn between the samples
  // first and last? False for indices outside 0 .. WAVE_MAX_SAMPLES - 1 or
  // first >= last.
  virtual BOOL HitTest(int first, int last, const QPoint& pt) const = 0;
  // Forgets the drawn vertices of the samples first .. last (nothing for a
  // range outside the store).
  virtual void ClearPoints(int first, int last) = 0;
  // Write index 0 and the store freed.
  virtual void ClearData() = 0;

  virtual void SetCmpCurve(CCurveBase* curve) = 0;
  virtual CCurveBase* GetCmpCurve() const = 0;

  // Appended behind the value in the tip box.
  virtual void SetUnit(const QString& unit) = 0;
  virtual QString GetUnit() const = 0;
  // Allocates the store (values 0.0, every sample valid); 0 when out of memory.
  virtual int AllocData() = 0;
  virtual void FreeData() = 0;
  virtual BOOL IsAllocated() const = 0;
};
