// CCurvePainter: draws the curves of the waveform graph into the plot layer.
//
// A curve with a solid one-pixel pen is drawn by CColumnLinePainter: the
// picture is exactly that of one QPainter::drawPolyline through every visible
// sample, at the cost of one pass over the samples and a few pixel writes per
// column, so a whole recording of 600000 samples per curve draws about as
// fast as a short span. Wider pens, step modes and samples marked invalid
// (with their own dotted highlight pen) go through QPainter with the
// envelope's vertices per pixel column (fft/columnenvelope.h).
//
// Besides the lines: the curve names beside the curves (marks), the ticks of
// bit signals, sample markers (at most about 1000 per curve, at sample
// indices that are multiples of a step, so they do not jump while panning)
// and the trigger mark.
#pragma once

#include <QPolygon>
#include <QRgb>
#include <vector>

#include "columnlinepainter.h"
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

  // Reference drawing for comparisons: one QPainter::drawPolyline through
  // every visible sample per curve (the same pixels, far slower).
  void SetDrawEverySample(bool on) { everySample_ = on; }

 private:
  struct Frame;  // the mapping of one painting
  void PaintCurve(QPainter& p, QImage& layer, CCurve& c, const Frame& f, const CGraphSettings& s,
                  const QFont& markFont);
  void DrawLines(QPainter& p, const CCurve& c);
  void DrawMark(QPainter& p, CCurve& c, const Frame& f, const QFont& markFont);

  bool everySample_ = false;
  std::vector<plot::ColumnRun> runs_;
  std::vector<plot::Vertex> vertices_;
  QPolygon polyline_;
  CColumnLinePainter columns_;
};
