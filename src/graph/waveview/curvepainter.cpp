/*
 * Draws the visible curves of the graph into a layer and leaves in each curve the vertices that
 * its hit test uses. Paint works out once which samples are in view and how they fall into pixel
 * columns, and hands this to PaintCurve in a Frame. PaintCurve then picks one of three ways to
 * draw the line and adds sample markers, the name or bit ticks, and the trigger triangle. The data
 * lock is taken first and each curve's lock inside it; other code that needs both must keep this
 * order.
 */
#include "curvepainter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "fft/plotmath.h"
#include "graphpens.h"

namespace {

constexpr int kMarkOffsetX = 5;  // a curve's name starts 5 pixels right of its anchor
constexpr int kMarkWidth = 200;
constexpr int kMarkHeight = 12;  // and ends at the anchor's row
constexpr int kTickLength = 8;   // bit signals: ticks at the rows of 1 and 0
constexpr int kTickGap = 2;
constexpr int kTriangleTop = 12;  // the trigger mark: a triangle pointing down at the sample
constexpr int kTriangleTip = 2;
constexpr int kTriangleHalfWidth = 6;

}  // namespace

// What the curves of one painting have in common. It refers to the geometry and the time axis
// without owning them, so it must not outlive the data lock held in Paint.
struct CCurvePainter::Frame {
  const CGraphGeometry& g;
  const float* time;
  int length;
  XSpan view;
  float mspp;
  int first;  // samples first .. last are drawn
  int last;
  int step;  // markers: every step-th sample, from the multiple `start`
  int start;
  int trigger;
  int X(int i) const { return g.lm + plot::TruncPixel((time[i] - view.min) / mspp); }
  // The rows of a curve's values in its view range.
  RowMapping Rows(const CURVE_RANGE& range) const { return {range.max, g.ValuePerPixel(range), g.tm}; }
};

void CCurvePainter::Paint(QPainter& p, QImage& layer, const CGraphData& data, const CGraphSettings& s,
                          const CGraphGeometry& g, const QFont& markFont) {
  auto lock = data.Lock();  // the time axis and length stay put while they are read
  const CGraphData::Snapshot snap = data.SnapshotLocked();
  if (snap.length < 1 || g.PlotWidth() <= 0 || g.PlotHeight() <= 0) return;
  const float* time = data.Time();
  int first = plot::NearestIndex(time, snap.length, snap.view.min);
  // One more sample on each side, where there is one, lets the line run on towards the plot's
  // edges instead of stopping at the nearest sample.
  if (first >= 1) --first;
  int last = plot::NearestIndex(time, snap.length, snap.view.max);
  if (last < snap.length - 1) ++last;
  int step = 1;
  if (!s.showAll && snap.interval > 0.0f) {
    // The step is a whole quotient: if the limit were 100, 950 visible samples would give a step
    // of 9, so somewhat more than the limit can be marked.
    const int visible = plot::TruncPixel((snap.view.max - snap.view.min) / snap.interval);
    if (visible > kMaxMarkedSamples) step = visible / kMaxMarkedSamples;
  }
  // Rounds first up to a multiple of step: first 7 and step 5 give 11 / 5 * 5 = 10. The marked
  // samples thus stay the same ones while the view scrolls. The result can lie past last.
  const int start = (first + step - 1) / step * step;
  const Frame f{g, time, snap.length, snap.view, g.MsPerPixel(snap.view), first, last, step, start, s.trigIndex};
  // The columns depend only on the time axis, so one set of runs serves all curves.
  if (!everySample_)
    plot::ColumnRuns(
        first, last, [&f](int i) { return f.X(i); }, runs_);

  for (CCurve* c : data.Curves()) {
    if (!c->IsAllocated() || !c->IsShow()) continue;
    PaintCurve(p, layer, *c, f, s, markFont);
  }
}

void CCurvePainter::PaintCurve(QPainter& p, QImage& layer, CCurve& c, const Frame& f, const CGraphSettings& s,
                               const QFont& markFont) {
  // Held to the end of the method, since v, the flags and DrawMark all read the store.
  auto lock = c.LockSamples();
  const float* v = c.Samples();
  // IsAllocated was read without the curve's lock, so the store may have been freed in the
  // meantime.
  if (!v) return;
  const RowMapping rows = f.Rows(c.GetViewRange());
  auto row = [&rows](float value) { return rows.Row(value); };
  const int mode = c.GetDrawMode();
  const plot::Join join =
      mode == 0 ? plot::Join::Straight : (mode == 1 ? plot::Join::HorizontalFirst : plot::Join::VerticalFirst);
  const unsigned char* invalid = c.InvalidFlags();

  c.ClearPoints(f.first, f.last);
  std::vector<CURVE_POINT>& drawn = c.DrawnPointsBuffer();
  const COLORREF colour = c.GetColor(true);
  const QPen normal = CurvePen(colour, c.GetLineWidth(true));
  p.setPen(normal);
  p.setBrush(Qt::NoBrush);
  // A null flag pointer means no stored sample is invalid, so no segment needs the highlight pen.
  const bool onePixelLine = mode == 0 && !invalid && c.GetLineWidth(true) <= 1;
  const float vpp = rows.valuePerPixel;
  // The column painter writes pixels itself: it needs a 32-bit layer, and a finite, nonzero scale
  // because RowMapping divides by it.
  const bool direct = !everySample_ && onePixelLine && std::isfinite(vpp) && vpp != 0.0f &&
                      (layer.format() == QImage::Format_RGB32 || layer.format() == QImage::Format_ARGB32_Premultiplied);
  if (direct) {
    columns_.Draw(p, layer, v, runs_, rows, ToQColor(colour).rgb(), drawn);
  } else if (everySample_ && onePixelLine) {
    // The reference: one polyline through every sample that is a number.
    polyline_.clear();
    drawn.clear();
    for (int i = f.first; i <= f.last; ++i) {
      // Only not-a-number differs from itself. Such samples are left out, and the polyline joins
      // their neighbours directly.
      if (v[i] != v[i]) continue;
      const QPoint pt(f.X(i), row(v[i]));
      polyline_.append(pt);
      drawn.push_back({pt.x(), pt.y(), i, 1});
    }
    p.drawPolyline(polyline_);
  } else {
    // A run of its own for each sample means that nothing is merged by column.
    if (everySample_) {
      std::vector<plot::ColumnRun> single;
      single.reserve(static_cast<std::size_t>(f.last - f.first + 1));
      for (int i = f.first; i <= f.last; ++i) single.push_back({f.X(i), i, i});
      plot::EnvelopePolyline(v, single, row, join, invalid, vertices_);
    } else {
      plot::EnvelopePolyline(v, runs_, row, join, invalid, vertices_);
    }
    drawn.clear();
    drawn.reserve(vertices_.size());
    // Stored before DrawLines so that the hit test sees the same vertices as the picture; a
    // highlighted vertex is stored with 0, others with 1.
    for (const plot::Vertex& vx : vertices_) drawn.push_back({vx.x, vx.y, vx.index, vx.highlight ? 0 : 1});
    DrawLines(p, c);
  }

  if (s.showPoint) {
    const int radius = c.GetLineWidth(true) + 1;
    p.setBrush(ToQColor(colour));
    // If start lies past last, no marker is drawn.
    for (int i = f.start; i <= f.last; i += f.step) {
      if (v[i] != v[i]) continue;
      p.drawEllipse(QPoint(f.X(i), row(v[i])), radius, radius);
    }
    p.setBrush(Qt::NoBrush);
  }

  if (mode == 0) {
    if (s.showMark) DrawMark(p, c, f, markFont);
  } else {
    // Bit signals: ticks at the rows of 1 and 0, the name above the 1.
    const int one = row(1.0f) - kTickGap, zero = row(0.0f) + kTickGap;
    const int x0 = f.g.lm - 1;
    p.setPen(CurvePen(colour, 1));
    p.drawLine(x0, one, x0 + kTickLength, one);
    p.drawLine(x0, zero, x0 + kTickLength, zero);
    if (s.showMark) {
      p.setFont(markFont);
      p.drawText(QRect(x0 + kMarkOffsetX, one - kMarkHeight, kMarkWidth, kMarkHeight),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, c.GetName());
    }
    // The trigger triangle below is outlined with the current pen, so the curve's own pen has to
    // be back.
    p.setPen(normal);
  }

  const int t = f.trigger;
  // Index 0 never gets a mark, nor does a sample outside the drawn range or one that is not a
  // number.
  if (t >= 1 && t >= f.first && t <= f.last && v[t] == v[t]) {
    // For a sample at (100, 50) the corners are (100, 48), (106, 38) and (94, 38).
    const QPoint tip(f.X(t), row(v[t]));
    const QPoint corners[3] = {tip + QPoint(0, -kTriangleTip), tip + QPoint(kTriangleHalfWidth, -kTriangleTop),
                               tip + QPoint(-kTriangleHalfWidth, -kTriangleTop)};
    p.setBrush(ToQColor(colour));
    p.drawPolygon(corners, 3);
    p.setBrush(Qt::NoBrush);
  }
}

// The vertices as polylines with the normal pen; a segment that ends at an
// invalid sample with the highlight pen.
void CCurvePainter::DrawLines(QPainter& p, const CCurve& c) {
  // The caller must have set the normal pen; it is taken from the painter here and put back after
  // each highlighted segment.
  const QPen normal = p.pen();
  polyline_.clear();
  for (std::size_t k = 0; k < vertices_.size(); ++k) {
    const plot::Vertex& vx = vertices_[k];
    if (!vx.highlight) {
      polyline_.append(QPoint(vx.x, vx.y));
      continue;
    }
    // Draws what has gathered before the highlighted segment. For vertices A, B, C, D with C
    // highlighted, A-B is drawn normally, B-C highlighted and C-D normally.
    if (polyline_.size() > 1) p.drawPolyline(polyline_);
    // A highlighted first vertex has no segment leading to it.
    if (k > 0) {
      p.setPen(HighlightPen(c.GetColor(false), c.GetLineWidth(false)));
      p.drawLine(QPoint(vertices_[k - 1].x, vertices_[k - 1].y), QPoint(vx.x, vx.y));
      p.setPen(normal);
    }
    polyline_.clear();
    // The next polyline starts at the highlighted vertex, so the line stays connected.
    polyline_.append(QPoint(vx.x, vx.y));
  }
  // A single vertex left over from a longer list is already the end of a highlighted segment; only
  // a curve of one vertex is drawn as a point.
  if (polyline_.size() > 1) p.drawPolyline(polyline_);
  else if (polyline_.size() == 1 && vertices_.size() == 1) p.drawPoint(polyline_.front());
}

// The curve's name at the plot's left edge, on the curve.
void CCurvePainter::DrawMark(QPainter& p, CCurve& c, const Frame& f, const QFont& markFont) {
  // Near the end of the data the name is left out, unless the drawing starts at sample 0.
  if (f.first >= f.length - 2 && f.first != 0) return;
  const float* v = c.Samples();
  const RowMapping rows = f.Rows(c.GetViewRange());
  auto pixel = [&](int i) { return QPoint(f.X(i), rows.Row(v[i])); };
  // With a wide step no multiple may fall inside the range; first is then used instead.
  const QPoint startPoint = pixel(f.start <= f.last ? f.start : f.first);
  QPoint anchor = startPoint;
  if (f.first == 0) {
    // A curve that begins inside the plot keeps its name at its first point; only an anchor at or
    // left of lm is moved to lm.
    if (startPoint.x() <= f.g.lm) anchor.setX(f.g.lm);
  } else if (f.g.lm >= startPoint.x() && f.first + f.step < f.length) {
    const QPoint s2 = pixel(f.first + f.step);
    // Equal columns would make the division below one by zero.
    if (s2.x() == startPoint.x()) {
      anchor = QPoint(f.g.lm, startPoint.y());
    } else {
      const float sx = static_cast<float>(startPoint.x()), sy = static_cast<float>(startPoint.y());
      const float tx = static_cast<float>(s2.x()), ty = static_cast<float>(s2.y());
      // The row where the line through both points crosses x = lm, as intercept plus slope times
      // lm. For (40, 100), (60, 120) and lm = 50: (6000 - 4800) / 20 + 1 * 50 = 110.
      const float y = (sy * tx - sx * ty) / (tx - sx) + (ty - sy) / (tx - sx) * static_cast<float>(f.g.lm);
      anchor = QPoint(f.g.lm, plot::TruncPixel(y));
    }
  }
  // PaintCurve still needs its pen for the trigger triangle, so it is saved here and restored
  // after the text.
  const QPen pen = p.pen();
  p.setPen(ToQColor(c.GetColor(true)));
  p.setFont(markFont);
  p.drawText(QRect(anchor.x() + kMarkOffsetX, anchor.y() - kMarkHeight, kMarkWidth, kMarkHeight),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, c.GetName());
  p.setPen(pen);
}
