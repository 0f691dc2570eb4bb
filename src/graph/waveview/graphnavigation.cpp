/*
 * Turns mouse drags and scroll-bar requests into time spans, value ranges and sample indices. The
 * functions keep no state: CGraphGeometry gives the scale between pixels and units, and results
 * are written back to CGraphData. ZoomToRect relies on a rectangle that CheckSelection has
 * accepted, while CollectFftSpan runs that check itself. For scrolling, ScrollFor builds the bar,
 * ScrollRequest picks a position and ApplyScrollPosition turns it into a span; ScrollPositionOf
 * goes the other way.
 */
#include "graphnavigation.h"

#include <algorithm>

#include "fft/plotmath.h"

namespace waveview {

// The corners tested are the sorted top left and bottom right, not a and b themselves. With both
// outside, the drag is refused even when it spans the whole plot. Only the copy t is clipped; the
// caller gets rect at its full extent.
bool CheckSelection(const CGraphGeometry& g, const QPoint& a, const QPoint& b, GraphRect& rect) {
  rect = {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
  const bool topLeftIn = g.InsidePlot({rect.left, rect.top});
  const bool bottomRightIn = g.InsidePlot({rect.right, rect.bottom});
  if (!topLeftIn && !bottomRightIn) return false;
  GraphRect t = rect;
  if (!topLeftIn) {
    t.left = std::max(t.left, g.lm + g.client.left);
    t.top = std::max(t.top, g.tm + g.client.top);
  }
  if (!bottomRightIn) {
    t.right = std::min(t.right, g.PlotRight());
    t.bottom = std::min(t.bottom, g.PlotBottom());
  }
  return t.right - t.left >= kMinSelection && t.bottom - t.top >= kMinSelection && t.left < t.right && t.top < t.bottom;
}

void ZoomToRect(CGraphData& data, const CGraphGeometry& g, const GraphRect& rect) {
  const XSpan view = data.View();
  const float interval = data.GetSampInterval();
  const float mspp = g.MsPerPixel(view);
  XSpan zoom{view.min + static_cast<float>(rect.left - g.lm) * mspp,
             view.min + static_cast<float>(rect.right - g.lm) * mspp};
  // At 0.5 ms per sample, a 2 ms rectangle holds 4 samples, so the right end moves out to 2.5 ms.
  // A zero interval skips the test because of the division.
  if (interval != 0.0f && plot::TruncPixel((zoom.max - zoom.min) / interval) < kMinZoomSamples)
    zoom.max = zoom.min + kMinZoomSamples * interval;
  data.SetView(zoom, false);
  for (int i = 0; i < data.MainCurveCount(); ++i) {
    CCurve* c = data.GetCurve(i);
    const CURVE_RANGE r = c->GetViewRange();
    const float vpp = g.ValuePerPixel(r);
    const float max = r.max - vpp * static_cast<float>(rect.top - g.tm);
    float min = r.max - vpp * static_cast<float>(rect.bottom - g.tm);
    // The top stays and min gives way: 20 pixels at 0.001 per pixel would span 0.02, and get
    // 0.099975.
    if (max - min < kMinZoomValueSpan) min = max - kMinZoomValueSpan;
    c->SetViewRange(max, min);
  }
}

bool MoveByMouse(CGraphData& data, const CGraphGeometry& g, int moveType, int selected, bool zoomed, const QPoint& q,
                 const QPoint& p) {
  // Tested first, so a selected comparison curve holds back the time span too.
  if (selected >= data.MainCurveCount()) return false;
  if (moveType == 1 || moveType == 3) {
    XSpan view = data.View();
    // Start minus end: dragging 10 pixels right at 0.5 ms per pixel moves the span 5 ms earlier,
    // so the picture follows the mouse.
    const float d = static_cast<float>(q.x() - p.x()) * g.MsPerPixel(view);
    view.min += d;
    view.max += d;
    data.SetView(view, !zoomed);
  }
  if (moveType != 2 && moveType != 3) return false;
  const int dy = p.y() - q.y();
  if (selected >= 0) {
    data.OffsetY(dy, selected, g.ValuePerPixel(data.GetCurve(selected)->GetViewRange()));
  } else {
    for (int i = 0; i < data.GetCurveCount(); ++i)
      data.OffsetY(dy, i, g.ValuePerPixel(data.GetCurve(i)->GetViewRange()));
  }
  return true;
}

ScrollInfo ScrollFor(int length, int window) {
  ScrollInfo bar;
  bar.min = 0;
  bar.max = (length - 1) / CGraphData::kScrollUnit;
  bar.page = window / CGraphData::kScrollUnit;
  // This equals Limit(): 1000 samples with a window of 200 give max 49, page 10 and pos 40.
  bar.pos = bar.max - window / CGraphData::kScrollUnit + 1;
  return bar;
}

int ScrollPositionOf(const XSpan& view, float interval, int length, const ScrollInfo& bar) {
  if (view.min <= 0.0f) return 0;
  if (static_cast<float>(length - 1) * interval <= view.max) return bar.Limit();
  if (interval == 0.0f) return 0;
  const int d = plot::TruncPixel(view.min / interval);
  const int half = CGraphData::kScrollUnit / 2;
  // Rounds to the nearest unit, with an exact half going down: sample 230 gives 11, sample 231
  // gives 12.
  return d / CGraphData::kScrollUnit + (d % CGraphData::kScrollUnit > half ? 1 : 0);
}

int ScrollRequest(int code, int thumb, const ScrollInfo& bar) {
  const int limit = bar.Limit();
  switch (code) {
    case SB_LINELEFT: return std::max(bar.pos - 1, bar.min);
    case SB_LINERIGHT: return std::min(bar.pos + 1, limit);
    case SB_PAGELEFT: return std::max(bar.pos - bar.page, bar.min);
    case SB_PAGERIGHT: return std::min(bar.pos + bar.page, limit);
    case SB_LEFT: return bar.min;
    case SB_RIGHT: return limit;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
    default: return bar.pos;
  }
}

void ApplyScrollPosition(CGraphData& data, int pos) {
  const CGraphData::Snapshot s = data.Take();
  const float start = s.interval * static_cast<float>(pos) * CGraphData::kScrollUnit;
  const float end = s.interval * static_cast<float>(s.window) + start;
  // With 1000 samples, a window of 200 and 0.5 ms, position 40 ends at 500 ms, past the last
  // sample at 499.5, and follows the end; position 39 ends at 490 and sets a fixed span.
  if (static_cast<float>(s.length - 1) * s.interval < end) data.FollowEnd();
  else data.SetView({start, end}, true);
}

bool CollectFftSpan(const CGraphData& data, const CGraphGeometry& g, const QPoint& a, const QPoint& b,
                    std::vector<float>& samples, std::vector<QString>& names) {
  samples.clear();
  names.clear();
  GraphRect rect;
  if (!CheckSelection(g, a, b, rect)) return false;
  const CGraphData::Snapshot s = data.Take();
  // Written as a negation so that a NaN interval is refused as well.
  if (!(s.interval > 0.0f)) return false;
  const float mspp = g.MsPerPixel(s.view);
  const float t1 = s.view.min + static_cast<float>(rect.left - g.lm) * mspp;
  const float t2 = s.view.min + static_cast<float>(rect.right - g.lm) * mspp;
  const int i1 = std::max(0, plot::TruncPixel(t1 / s.interval));
  const int i2 = std::min(s.length, plot::TruncPixel(t2 / s.interval));
  if (i2 < 2) return false;

  std::vector<const CCurve*> channels;
  for (int i = 0; i < data.MainCurveCount(); ++i) {
    const CCurve* c = data.GetCurve(i);
    if (c->IsShow() && c->IsAllocated() && c->GetDrawMode() == 0) channels.push_back(c);
  }
  const int count = std::max(0, i2 - i1);
  samples.reserve(channels.size() * static_cast<std::size_t>(count));
  for (const CCurve* c : channels) {
    auto lock = c->LockSamples();
    const float* v = c->Samples();
    // IsAllocated was asked before this lock was taken, so the pointer is tested again under it.
    // The name is added only afterwards, which keeps names and sample blocks in step.
    if (!v) continue;
    names.push_back(c->GetName());
    if (count > 0) samples.insert(samples.end(), v + i1, v + i2);
  }
  return true;
}

}  // namespace waveview
