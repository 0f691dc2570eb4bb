// CGraphPainter: the picture of the waveform graph's drawing area.
//
// Two layers are painted in memory and composed: the frame layer (background,
// own Y scales, time axis, trigger information, legend, border) and the plot
// layer (black plot, dotted grid, curves, drag rectangle, cursors, tip box).
// The composition, the frame with the plot's rectangle copied over it, is
// the last painted picture: it goes to the screen in one transfer and is what
// the bitmap export saves.
#pragma once

#include <QImage>
#include <vector>

#include "curvepainter.h"
#include "graphcursors.h"

class QPainter;

class CGraphPainter {
 public:
  static constexpr int kLabelPoints = 9;  // scale, axis, legend and mark texts
  static constexpr int kTipPoints = 10;   // tip box and cursor letters

  // The rows for the cursor read-out of one painting.
  struct CursorRows {
    bool shown = false;
    bool vertical = true;
    std::vector<X_CURSORINFO> timeRows;
    std::vector<Y_CURSORINFO> valueRows;
  };

  // Lays out the margins (g.lm, g.rm, g.tm) for the curves and switches,
  // paints both layers and composes them into `picture` (the size of
  // g.client). With the cursors shown, `rows` receives their read-out.
  void Paint(const CGraphData& data, const CGraphSettings& s, const GraphPointer& ptr, const CGraphCursors& cursors,
             CGraphGeometry& g, QImage& picture, CursorRows* rows);

  // Reference drawing of the curves (one polyline through every sample).
  void SetDrawEverySample(bool on) { curves_.SetDrawEverySample(on); }

  // The curves with an own Y scale (at most 6), in list order.
  static std::vector<const CCurve*> ScaleCurves(const CGraphData& data);
  // The curves listed in the legend (legend value 1, at most 8), in list order.
  static std::vector<const CCurve*> LegendCurves(const CGraphData& data);
  // The margins for the current curves and switches.
  static void Layout(const CGraphData& data, const CGraphSettings& s, CGraphGeometry& g);

 private:
  void PaintFrame(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g);
  void PaintScales(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g);
  void PaintTimeAxis(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g);
  void PaintLegend(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g, int y);
  void PaintCursors(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphCursors& cursors,
                    const CGraphGeometry& g, CursorRows* rows);
  void PaintTip(QPainter& p, const CGraphData& data, const CGraphSettings& s, const GraphPointer& ptr,
                const CGraphGeometry& g);

  QImage frame_;
  QImage plot_;
  CCurvePainter curves_;
};
