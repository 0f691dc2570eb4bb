// CCurvePainter: draws the curves of the waveform graph into the plot layer.
//
// Each curve is drawn as its envelope per pixel column (fft/columnenvelope.h):
// the picture is the one of a polyline through every visible sample, while
// the cost is one pass over the samples and a few vertices per column, so a
// whole recording of 600000 samples per curve draws as fast as a short span.
// Samples marked invalid keep their own dotted highlight pen.
//
// Where neighbouring columns both hold samples (a dense span) and the pen is
// one solid pixel, the columns are written straight into the layer's pixels,
// with the rows the painter's polyline covers: in column x every row between
// the column's highest and lowest sample, and the step to the first sample of
// column x + 1: going down, the rows from the last sample to above the next
// one (and that one too when the curve goes on level from there: the corner
// of a stair); going up, the rows below the next one to above the last
// sample (a line leaves out its bottom-most row and runs from its top end); a
// level or diagonal step adds nothing. Sparse stretches, wider pens, step modes and
// invalid samples go through QPainter.

// Besides the lines: the curve names beside the curves (marks), the ticks of
// bit signals, sample markers (at most about 1000 per curve, at sample
// indices that are multiples of a step, so they do not jump while panning)
// and the trigger mark.
#pragma once

#include <QPolygon>
#include <QRgb>
#include <vector>

#include "fft/columnenvelope.h"
#include "graphgeometry.h"
#include "graphsettings.h"

class QPainter;
class QFont;
class QImage;

class CCurvePainter {
 public:
  // Samples shown at once above which markers are thinned out.
  static constexpr int kMaxMarkedSamples = 1000;

  // Draws every curve of `data` that holds data and is shown, in list order.
  // Holds the data lock while it reads the time axis and each curve's lock
  // while it reads that curve's samples.
  // `layer` is the image `p` paints on (its pixels are written directly).
  void Paint(QPainter& p, QImage& layer, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g,
             const QFont& markFont);

  // Reference drawing for comparisons: one polyline through every visible
  // sample per curve (same pixels, far slower).
  void SetDrawEverySample(bool on) { everySample_ = on; }

 private:
  struct Frame;  // the mapping of one painting
  void PaintCurve(QPainter& p, QImage& layer, CCurve& c, const Frame& f, const CGraphSettings& s,
                  const QFont& markFont);
  void DrawLines(QPainter& p, const CCurve& c);
  void FillColumns(QPainter& p, QImage& layer, QRgb colour);
  void DrawMark(QPainter& p, CCurve& c, const Frame& f, const QFont& markFont);

  bool everySample_ = false;
  std::vector<plot::ColumnRun> runs_;
  std::vector<plot::Vertex> vertices_;
  QPolygon polyline_;
};
