/*
 * Draws GDI-style shapes and builds window regions with Qt. Rectangle, RoundRect, Ellipse and
 * Polygon use the painter's current pen and brush, while the functions that take colours fill
 * pixels directly and leave both alone. Outlines go through OutlineRect, because a 1-px pen on a
 * QRect would otherwise reach one pixel past its right and bottom edges.
 */
#include "winui/gdi.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "winui/colors.h"

namespace win {

QPen MakePen(int style, int width, COLORREF colour) {
  if (style == PS_NULL) return QPen(Qt::NoPen);
  const int w = width <= 0 ? 1 : width;
  QPen pen(ToQColor(colour), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  // Dash styles apply only to 1-px pens; wider ones stay solid. Qt counts dash lengths in pen
  // widths, so at width 1 the numbers below are pixels.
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
  // The arguments are full ellipse sizes and Qt wants radii: 10 becomes 5.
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
  // The caller's cap style is put back afterwards, so later drawing with the same pen is
  // unchanged.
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
  // The top and left strips stop one pixel short, so the top right and bottom left corners take
  // the bottomRight colour. In a 10 by 10 rectangle the top strip covers columns 0 to 8.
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

QRegion CreatePolygonRgn(const QPolygon& points) { return QRegion(points, Qt::OddEvenFill); }

// r and b are edges, not sizes. The curve is turned into a polygon with whole-number points, as
// QRegion needs.
QRegion CreateRoundRectRgn(int l, int t, int r, int b, int ellipseW, int ellipseH) {
  QPainterPath path;
  path.addRoundedRect(QRectF(l, t, r - l, b - t), ellipseW / 2.0, ellipseH / 2.0);
  return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QRegion CreateEllipticRgn(int l, int t, int r, int b) { return QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse); }

void SetWindowRgn(QWidget* widget, const QRegion& region, bool redraw) {
  if (!widget) return;
  // An empty region removes the mask, so the whole widget shows again.
  if (region.isEmpty()) widget->clearMask();
  else widget->setMask(region);
  if (redraw) widget->update();
}
