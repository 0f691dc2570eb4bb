// The waveform graph's pixel geometry: the drawing area (the client area
// above the scroll bar), the margins of the plot and the mapping between
// times, values and pixels.
//
// Rectangles follow the Windows convention: right and bottom are exclusive.
// The plot spans x from lm to R.right - rm and y from tm to R.bottom - 40
// (the band below holds the time labels and caption); W and H are its width
// and height. All mappings are computed in single precision and truncated
// toward zero.
#pragma once

#include <QPoint>

#include "graphdata.h"

struct GraphRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class CGraphGeometry {
 public:
  static constexpr int kBottomBand = 40;  // time labels and caption below the plot
  static constexpr int kDefaultSideMargin = 50;
  static constexpr int kDefaultTopMargin = 20;

  GraphRect client;  // R
  int lm = kDefaultSideMargin;
  int rm = kDefaultSideMargin;
  int tm = kDefaultTopMargin;

  int PlotRight() const { return client.right - rm; }
  int PlotBottom() const { return client.bottom - kBottomBand; }
  int PlotWidth() const { return client.right - rm - client.left - lm; }
  int PlotHeight() const { return client.bottom - tm - client.top - kBottomBand; }
  // x from lm + R.left (inclusive) to R.right - rm (exclusive), y from
  // tm + R.top to R.bottom - 40.
  bool InsidePlot(const QPoint& p) const {
    return p.x() >= lm + client.left && p.x() < client.right - rm && p.y() >= tm + client.top &&
           p.y() < client.bottom - kBottomBand;
  }
  bool InsideClient(const QPoint& p, int shrink = 0) const {
    return p.x() >= client.left + shrink && p.x() < client.right - shrink && p.y() >= client.top + shrink &&
           p.y() < client.bottom - shrink;
  }

  // ms per pixel of a span (0 without plot width); value per pixel of a range
  // (0 without plot height).
  float MsPerPixel(const XSpan& span) const;
  float ValuePerPixel(const CURVE_RANGE& range) const;
  int XPixel(float t, const XSpan& span) const;
  int YPixel(float v, const CURVE_RANGE& range) const;
  float TimeAt(int x, const XSpan& span) const;

  // The margins for `scales` own Y scales (at most 6): none 50 / 50, one
  // 75 / 50, more ceil(n/2) x 65 + 10 / floor(n/2) x 65 + 10.
  static constexpr int kScaleWidth = 65;
  static constexpr int kMaxScales = 6;
  void SetSideMargins(int scales);
};
