/*
 * Converts between times, values and pixels by dividing the span or range by the current plot
 * size, so the results depend on the client rectangle and margins being set first; SetSideMargins
 * changes the plot width and with it each time mapping.
 */
#include "graphgeometry.h"

#include "fft/plotmath.h"

namespace {
constexpr int kOneScaleLeftMargin = 75;  // with one own Y scale
constexpr int kScaleMarginPad = 10;
}  // namespace

float CGraphGeometry::MsPerPixel(const XSpan& span) const {
  const int w = PlotWidth();
  return w == 0 ? 0.0f : (span.max - span.min) / static_cast<float>(w);
}

float CGraphGeometry::ValuePerPixel(const CURVE_RANGE& range) const {
  const int h = PlotHeight();
  return h == 0 ? 0.0f : (range.max - range.min) / static_cast<float>(h);
}

int CGraphGeometry::XPixel(float t, const XSpan& span) const {
  return lm + plot::TruncPixel((t - span.min) / MsPerPixel(span));
}

// Rows grow downward, so the distance is measured from range.max, which lands on tm.
int CGraphGeometry::YPixel(float v, const CURVE_RANGE& range) const {
  return tm + plot::TruncPixel((range.max - v) / ValuePerPixel(range));
}

float CGraphGeometry::TimeAt(int x, const XSpan& span) const {
  return span.min + static_cast<float>(x - lm) * MsPerPixel(span);
}

void CGraphGeometry::SetSideMargins(int scales) {
  if (scales <= 0) {
    lm = rm = kDefaultSideMargin;
  } else if (scales == 1) {
    lm = kOneScaleLeftMargin;
    rm = kDefaultSideMargin;
  } else {
    // Integer division gives an odd scale to the left side: three scales make lm = 2 x 65 + 10 =
    // 140 and rm = 65 + 10 = 75.
    lm = (scales + 1) / 2 * kScaleWidth + kScaleMarginPad;
    rm = scales / 2 * kScaleWidth + kScaleMarginPad;
  }
}
