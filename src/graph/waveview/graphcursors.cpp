/*
 * Turns the pixel offsets of the two cursor pairs into handle boxes, drag results and read-out
 * rows. A press picks one of four states and, with lock set, stores the pair's distance; later
 * drags take that state back and derive the partner's offset from the stored distance, so Press
 * must come before a locked Drag. The read-outs store nothing: they recompute times and values
 * from the current offsets, geometry, span and ranges on each call.
 */
#include "graphcursors.h"

#include <algorithm>
#include <cmath>

#include "fft/columnenvelope.h"
#include "fft/plotmath.h"
#include "textbank/lanservices.h"

namespace {
constexpr int kTextCursorTime = 737;  // the name of the time row
}

// A span of 0 to 1000 ms over 800 pixels has 1.25 ms per pixel, so offset 60 puts A at 75 ms and B
// at 925 ms. Without plot width the scale is 0 and each cursor falls on its own end of the span.
float CGraphCursors::TimeA(const CGraphGeometry& g, const XSpan& span) const {
  return span.min + static_cast<float>(aOffset) * g.MsPerPixel(span);
}

float CGraphCursors::TimeB(const CGraphGeometry& g, const XSpan& span) const {
  return span.max - static_cast<float>(bOffset) * g.MsPerPixel(span);
}

QRect CGraphCursors::HandleA(const CGraphGeometry& g) const {
  const int x = AX(g);
  // QRect takes both corners as inclusive, hence the - 1: x = 110 covers columns 104 to 115, 12 in
  // all.
  return QRect(QPoint(x - kHandleHalfWidth, g.tm), QPoint(x + kHandleHalfWidth - 1, g.tm + kHandleHeight - 1));
}

QRect CGraphCursors::HandleB(const CGraphGeometry& g) const {
  const int x = BX(g);
  return QRect(QPoint(x - kHandleHalfWidth, g.tm), QPoint(x + kHandleHalfWidth - 1, g.tm + kHandleHeight - 1));
}

QRect CGraphCursors::HandleHA(const CGraphGeometry& g) const {
  const int xr = RightEdge(g), y = HAY(g);
  return QRect(QPoint(xr - kSideHandleWidth, y - kSideHandleHalfHeight), QPoint(xr - 1, y + kSideHandleHalfHeight - 1));
}

QRect CGraphCursors::HandleHB(const CGraphGeometry& g) const {
  const int xr = RightEdge(g), y = HBY(g);
  return QRect(QPoint(xr - kSideHandleWidth, y - kSideHandleHalfHeight), QPoint(xr - 1, y + kSideHandleHalfHeight - 1));
}

int CGraphCursors::Press(const CGraphGeometry& g, const QPoint& p) {
  int state = kPressNone;
  if (HandleA(g).contains(p)) state = kPressVerticalA;
  else if (HandleB(g).contains(p)) state = kPressVerticalB;
  else if (HandleHA(g).contains(p)) state = kPressHorizontalA;
  else if (HandleHB(g).contains(p)) state = kPressHorizontalB;
  // BX - AX reduces to this expression: width 800 with both offsets at 60 stores 680 pixels.
  if (lock && (state == kPressVerticalA || state == kPressVerticalB)) lockedX = g.PlotWidth() - aOffset - bOffset;
  if (lock && (state == kPressHorizontalA || state == kPressHorizontalB))
    lockedY = g.PlotHeight() - haOffset - hbOffset;
  return state;
}

bool CGraphCursors::Drag(const CGraphGeometry& g, int pressState, const QPoint& p) {
  const int w = g.PlotWidth(), h = g.PlotHeight(), xr = RightEdge(g);
  const int band = g.client.bottom - g.client.top - CGraphGeometry::kBottomBand;
  auto within = [](int v, int limit) { return v >= 0 && v <= limit; };
  int a = aOffset, b = bOffset, ha = haOffset, hb = hbOffset;
  switch (pressState) {
    case kPressVerticalA:
      a = p.x() - g.lm;
      if (lock) b = xr - (p.x() + lockedX);
      break;
    case kPressVerticalB:
      b = xr - p.x();
      if (lock) a = (p.x() - lockedX) - g.lm;
      break;
    case kPressHorizontalB:
      hb = p.y() - g.tm;
      if (lock) ha = band - (p.y() + lockedY);
      break;
    case kPressHorizontalA:
      ha = band - p.y();
      if (lock) hb = (p.y() - lockedY) - g.tm;
      break;
    default: return false;
  }
  // All four candidates are tested before one is stored, so a locked pair stops as a whole: with
  // lm 50, xr 850 and lockedX 680, dragging A to x = 180 gives b = 850 - 860 = -10 and nothing
  // moves.
  if (!within(a, w) || !within(b, w) || !within(ha, h) || !within(hb, h)) return false;
  aOffset = a;
  bOffset = b;
  haOffset = ha;
  hbOffset = hb;
  return true;
}

std::vector<X_CURSORINFO> CGraphCursors::TimeRows(const CGraphData& data, const CGraphGeometry& g, int tipStyle) const {
  std::vector<X_CURSORINFO> rows;
  auto lock = data.Lock();  // the length and the time axis stay put while they are read
  // Take() would lock the same non-recursive mutex again, so the variant for lock holders is
  // needed here.
  const CGraphData::Snapshot snap = data.SnapshotLocked();
  const float tA = TimeA(g, snap.view), tB = TimeB(g, snap.view);
  X_CURSORINFO timeRow;
  timeRow.name = LanText(kTextCursorTime) + "(ms)";
  timeRow.a = tA;
  timeRow.b = tB;
  timeRow.ba = tB - tA;
  rows.push_back(timeRow);
  const int n = snap.length;
  const float* time = data.Time();
  if (n < 1) return rows;

  // The samples between the cursors: i1 .. i2.
  const float lo = std::min(tA, tB), hi = std::max(tA, tB);
  int i1, i2;
  if (time[0] >= hi) {
    i1 = i2 = 0;
  } else if (time[n - 1] <= lo) {
    i1 = i2 = n - 1;
  } else {
    i1 = plot::FirstAtLeast(time, n, lo);
    if (i1 >= n) i1 = 0;
    i2 = plot::LastAtMost(time, n, hi);
    if (i2 < 0) i2 = n - 1;
    // Both cursors can lie between two neighbouring samples: at 10.2 and 10.6 ms with 1 ms steps,
    // i1 is 11 and i2 is 10, and the left sample is used. The RMS divisor below relies on i1 <=
    // i2.
    if (i2 < i1) i1 = i2;
  }
  const bool aFirst = tA <= tB;

  for (int i = 0; i < data.MainCurveCount(); ++i) {
    const CCurve* c = data.GetCurve(i);
    if (!c->IsAllocated() || !c->IsShowValue()) continue;
    auto samplesLock = c->LockSamples();
    const float* v = c->Samples();
    if (!v) continue;
    X_CURSORINFO row;
    row.name = c->GetName();
    double squares = 0.0;
    for (int k = i1; k <= i2; ++k) squares += static_cast<double>(v[k]) * v[k];
    row.rms = static_cast<float>(std::sqrt(squares / (i2 - i1 + 1)));
    float mn = v[i1], mx = v[i1];
    plot::RunMinMax(v, i1, i2, mn, mx);
    // A nonzero style reads A and B from the edge samples of the run, swapped when A lies right of
    // B.
    if (tipStyle) {
      row.a = aFirst ? v[i1] : v[i2];
      row.b = aFirst ? v[i2] : v[i1];
      row.min = mn;
      row.max = mx;
    } else {
      row.a = plot::Interpolate(time, v, n, tA);
      row.b = plot::Interpolate(time, v, n, tB);
      // Values interpolated at the cursors can lie beyond the samples between them, so the
      // extremes are widened to include both.
      row.min = std::min({row.a, row.b, mn});
      row.max = std::max({row.a, row.b, mx});
    }
    row.ba = row.b - row.a;
    rows.push_back(row);
  }
  return rows;
}

std::vector<Y_CURSORINFO> CGraphCursors::ValueRows(const CGraphData& data, const CGraphGeometry& g) const {
  std::vector<Y_CURSORINFO> rows;
  for (int i = 0; i < data.MainCurveCount(); ++i) {
    const CCurve* c = data.GetCurve(i);
    if (!c->IsAllocated() || !c->IsShowValue()) continue;
    const CURVE_RANGE view = c->GetViewRange();
    const float vpp = g.ValuePerPixel(view);
    Y_CURSORINFO row;
    row.name = c->GetName();
    // A counts up from the bottom and B down from the top: a view of -100 to 100 over 400 pixels
    // with both offsets at 40 gives A = -80, B = 80 and ba = 160.
    row.a = view.min + vpp * static_cast<float>(haOffset);
    row.b = view.max - vpp * static_cast<float>(hbOffset);
    row.ba = row.b - row.a;
    rows.push_back(row);
  }
  return rows;
}
