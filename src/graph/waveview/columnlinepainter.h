// CColumnLinePainter: a one-pixel solid polyline through every sample of a
// long series, with exactly the pixels QPainter::drawPolyline (cosmetic pen,
// raster engine) gives the whole polyline, at the cost of one pass over the
// samples and a few pixel writes per column.
//
// How the painter's polyline covers a pixel column x, with r0 the row of the
// column's first sample, rm that of its last one and r0 .. rm the rows of its
// samples in order with repeats merged (a repeated point adds no segment):
// - every row strictly between r0 and the next distinct row, every row
//   strictly between rm and the previous distinct row, and every row from
//   the smallest to the largest of the rows in between: the segments inside
//   the column are vertical, and the painter draws every turning point
//   between two of them. These rows are written straight into the pixels.
// - what happens at the two ends of the column depends on the segments that
//   join the column to its neighbours. Where both neighbours have a segment
//   inside them, the join of column x (last row rm, reached by a move d) to
//   column x + 1 (first row r0', left by a move of sign s) is:
//     column x:     rm, and the rows of a steep join from rm to r0', r0'
//                   itself left out (a steep join lies in the left column);
//     column x + 1: r0', except after a join one row down (r0' = rm + 1)
//                   from a column left downwards (d > 0) when the curve
//                   goes up from there (s < 0); and r0' + 1 too after a
//                   join of five or more rows down followed by a move up.
// - everything else (columns with a single row, gaps between columns, joins
//   leaving the picture, where the painter clips) is drawn by the painter
//   itself, as short polylines that start and end with a segment inside a
//   column, so that each join is drawn after the same segment as in the
//   whole polyline.
// The rule and the reduction are checked against drawPolyline in the tests.
#pragma once

#include <QImage>
#include <QPolygon>
#include <vector>

#include "fft/columnenvelope.h"
#include "fft/plotmath.h"
#include "waveview/curvebase.h"

class QPainter;

// Value to pixel row: tm + trunc((max - v) / valuePerPixel), as the graph maps
// a curve's values.
struct RowMapping {
  float max;
  float valuePerPixel;
  int top;
  int Row(float v) const { return top + plot::TruncPixel((max - v) / valuePerPixel); }
};

class CColumnLinePainter {
 public:
  // Draws the polyline through the samples of `runs` (the columns of one
  // span, left to right; not-a-number samples are left out) into `layer`
  // (32-bit pixels), on which `p` paints with the curve's one-pixel pen of
  // colour `colour`. `drawn` receives a few vertices per column (the first,
  // highest, lowest and last sample) for the hit test.
  void Draw(QPainter& p, QImage& layer, const float* values, const std::vector<plot::ColumnRun>& runs,
            const RowMapping& rows, QRgb colour, std::vector<CURVE_POINT>& drawn);

  // The rows of a run of samples, with repeats merged: `m` is the number of
  // moves between rows (0 a single row, 2 for two or more).
  struct Column {
    int x;
    int first;  // first and last sample that is a number
    int last;
    int m;
    int r0;   // first row
    int r1;   // the next distinct row (r0 when m is 0)
    int rm1;  // the distinct row before the last (r0 when m is 0)
    int rm;   // last row
    int top;  // highest and lowest row of the run
    int bottom;
    int certainLo;  // rows the polyline certainly covers here (none when lo > hi)
    int certainHi;
  };
  // The shape of the samples first .. last; false when none is a number.
  static bool Shape(const float* values, int x, int first, int last, const RowMapping& rows, Column& out);

 private:
  std::vector<Column> columns_;
  QPolygon chain_;
};
