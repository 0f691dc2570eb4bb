#include "winui/gdi.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <vector>

#include "winui/colors.h"

namespace win {

QPen MakePen(int style, int width, COLORREF colour) {
  if (style == PS_NULL) return QPen(Qt::NoPen);
  const int w = width <= 0 ? 1 : width;
  QPen pen(ToQColor(colour), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  if (w > 1) return pen;
  switch (style) {
    case PS_DASH: pen.setDashPattern({18, 6}); break;
    case PS_DOT: pen.setDashPattern({3, 3}); break;
    case PS_DASHDOT: pen.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
  }
  return pen;
}

}  // namespace win

namespace {
// The rectangle whose 1-px outline lies on rc's first and last rows and columns.
QRect OutlineRect(const QRect& rc) { return QRect(rc.x(), rc.y(), rc.width() - 1, rc.height() - 1); }
}  // namespace

void Rectangle(QPainter& p, const QRect& rc) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  p.drawRect(OutlineRect(rc));
}

void RoundRect(QPainter& p, const QRect& rc, int ellipseW, int ellipseH) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  p.drawRoundedRect(OutlineRect(rc), ellipseW / 2.0, ellipseH / 2.0, Qt::AbsoluteSize);
}

void Ellipse(QPainter& p, const QRect& rc) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  p.drawEllipse(OutlineRect(rc));
}

void Polygon(QPainter& p, const QPolygon& points) {
  if (points.size() >= 2) p.drawPolygon(points, Qt::OddEvenFill);
}

void LineTo(QPainter& p, QPoint from, QPoint to) {
  if (from == to) return;
  // A flat cap leaves the end point out, as LineTo does.
  QPen pen = p.pen();
  const Qt::PenCapStyle cap = pen.capStyle();
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLine(from, to);
  pen.setCapStyle(cap);
  p.setPen(pen);
}

void FrameRect(QPainter& p, const QRect& rc, COLORREF colour) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  const QColor c = win::ToQColor(colour);
  p.fillRect(QRect(rc.x(), rc.y(), rc.width(), 1), c);
  p.fillRect(QRect(rc.x(), rc.y() + rc.height() - 1, rc.width(), 1), c);
  p.fillRect(QRect(rc.x(), rc.y(), 1, rc.height()), c);
  p.fillRect(QRect(rc.x() + rc.width() - 1, rc.y(), 1, rc.height()), c);
}

void Draw3dRect(QPainter& p, const QRect& rc, COLORREF topLeft, COLORREF bottomRight) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  const QColor tl = win::ToQColor(topLeft);
  const QColor br = win::ToQColor(bottomRight);
  p.fillRect(QRect(rc.x(), rc.y(), rc.width() - 1, 1), tl);
  p.fillRect(QRect(rc.x(), rc.y(), 1, rc.height() - 1), tl);
  p.fillRect(QRect(rc.x() + rc.width() - 1, rc.y(), 1, rc.height()), br);
  p.fillRect(QRect(rc.x(), rc.y() + rc.height() - 1, rc.width(), 1), br);
}

void FillSolidRect(QPainter& p, const QRect& rc, COLORREF colour) { p.fillRect(rc, win::ToQColor(colour)); }

void DrawFocusRect(QPainter& p, const QRect& rc) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  p.save();
  QPen pen(Qt::black, 1, Qt::CustomDashLine);
  pen.setDashPattern({1, 1});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRect(OutlineRect(rc));
  p.restore();
}

namespace {

// The pixels that `draw` covers when it outlines and fills the shape of
// (l, t, r, b) with a 1-px pen, as a region. Curved regions are made this
// way so that a shape drawn over its own region fits it pixel for pixel:
// the outline is never cut by the region's edge.
template <typename Draw>
QRegion RegionOfShape(int l, int t, int r, int b, Draw draw) {
  const int w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return QRegion();
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    draw(p, QRect(0, 0, w, h));
  }
  std::vector<QRect> spans;  // row by row, left to right: the banded order QRegion wants
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w;) {
      if (qAlpha(line[x]) == 0) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < w && qAlpha(line[x]) != 0) ++x;
      spans.emplace_back(l + from, t + y, x - from, 1);
    }
  }
  QRegion region;
  region.setRects(spans.data(), static_cast<int>(spans.size()));
  return region;
}

}  // namespace

QRegion CreatePolygonRgn(const QPolygon& points) {
  if (points.size() < 3) return QRegion();
  // GDI extents: the rightmost column and lowest row of the points are outside.
  const QRect box = points.boundingRect();
  const int l = box.x(), t = box.y(), r = box.x() + box.width() - 1, b = box.y() + box.height() - 1;
  return RegionOfShape(l, t, r, b, [&](QPainter& p, const QRect&) { Polygon(p, points.translated(-l, -t)); });
}

QRegion CreateRoundRectRgn(int l, int t, int r, int b, int ellipseW, int ellipseH) {
  return RegionOfShape(l, t, r, b, [&](QPainter& p, const QRect& rc) { RoundRect(p, rc, ellipseW, ellipseH); });
}

QRegion CreateEllipticRgn(int l, int t, int r, int b) {
  return RegionOfShape(l, t, r, b, [](QPainter& p, const QRect& rc) { Ellipse(p, rc); });
}

void SetWindowRgn(QWidget* widget, const QRegion& region, bool redraw) {
  if (!widget) return;
  if (region.isEmpty()) widget->clearMask();
  else widget->setMask(region);
  if (redraw) widget->update();
}
