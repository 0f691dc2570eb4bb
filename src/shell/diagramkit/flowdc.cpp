/*
 * Passes each drawing call to a painter, a recording list, or both, as either may be absent. The
 * selected pen and brush are kept here, so each recorded call carries those in force at that
 * moment, along with the current element's id. Callers therefore announce the element and select
 * its objects before drawing.
 */
#include "diagramkit/flowdc.h"

#include <QPainter>
#include <QPainterPath>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/drawtext.h"

void CFlowDC::Record(tagDrawCall call) {
  // Without a recording list the call is simply dropped, so the drawing methods can build and pass
  // it unconditionally.
  if (!recording_) return;
  call.elemId = elemId_;
  call.pen = pen_;
  call.brush = brush_;
  recording_->push_back(std::move(call));
}

void CFlowDC::BeginElement(int id, int kind) {
  elemId_ = id;
  tagDrawCall c;
  c.op = tagDrawCall::Element;
  c.kind = kind;
  Record(c);
}

void CFlowDC::ApplyPen() {
  if (painter_) painter_->setPen(win::MakePen(pen_.style, pen_.width, pen_.color));
}

void CFlowDC::ApplyBrush() {
  if (!painter_) return;
  if (brush_.lbStyle == BS_HOLLOW) painter_->setBrush(Qt::NoBrush);
  else painter_->setBrush(win::ToQColor(brush_.lbColor));
}

void CFlowDC::SelectPen(const tagFlowPen& pen) {
  pen_ = pen;
  ApplyPen();
}

void CFlowDC::SelectBrush(const LOGBRUSH& brush) {
  brush_ = brush;
  ApplyBrush();
}

void CFlowDC::SelectFont(const LOGFONT& font) {
  font_ = font;
  if (painter_) painter_->setFont(CreateFontIndirect(font_));
}

void CFlowDC::Line(QPoint from, QPoint to) {
  tagDrawCall c;
  c.op = tagDrawCall::Line;
  c.pts = {from, to};
  Record(c);
  if (painter_) ::LineTo(*painter_, from, to);
}

void CFlowDC::Polyline(const std::vector<QPoint>& pts) {
  tagDrawCall c;
  c.op = tagDrawCall::Polyline;
  c.pts = pts;
  Record(c);
  // The line is drawn as separate segments, n points giving n - 1; fewer than two points draw
  // nothing but are still recorded.
  if (painter_)
    for (size_t i = 1; i < pts.size(); ++i) ::LineTo(*painter_, pts[i - 1], pts[i]);
}

void CFlowDC::Polygon(const std::vector<QPoint>& pts) {
  tagDrawCall c;
  c.op = tagDrawCall::Polygon;
  c.pts = pts;
  Record(c);
  if (painter_) ::Polygon(*painter_, QPolygon(QList<QPoint>(pts.begin(), pts.end())));
}

void CFlowDC::Bezier(QPoint p0, QPoint c1, QPoint c2, QPoint p3) {
  tagDrawCall c;
  c.op = tagDrawCall::Bezier;
  c.pts = {p0, c1, c2, p3};
  Record(c);
  if (!painter_) return;
  QPainterPath path(p0);
  path.cubicTo(c1, c2, p3);
  // QPainter fills a path with its current brush, so the brush is switched off for the curve and
  // restored for later shapes.
  painter_->save();
  painter_->setBrush(Qt::NoBrush);
  painter_->drawPath(path);
  painter_->restore();
}

void CFlowDC::Rectangle(const QRect& rc) {
  tagDrawCall c;
  c.op = tagDrawCall::Rectangle;
  c.rect = rc;
  Record(c);
  if (painter_) ::Rectangle(*painter_, rc);
}

// The corner sizes reach the painter but not the recorded call.
void CFlowDC::RoundRect(const QRect& rc, int ew, int eh) {
  tagDrawCall c;
  c.op = tagDrawCall::RoundRect;
  c.rect = rc;
  Record(c);
  if (painter_) ::RoundRect(*painter_, rc, ew, eh);
}

void CFlowDC::Ellipse(const QRect& rc) {
  tagDrawCall c;
  c.op = tagDrawCall::Ellipse;
  c.rect = rc;
  Record(c);
  if (painter_) ::Ellipse(*painter_, rc);
}

void CFlowDC::DrawText(const QString& text, QRect& rc, UINT format) {
  // A measuring call draws and records nothing; it just updates rc. Without a painter the selected
  // font is measured directly, so layout also works when merely recording.
  if (format & DT_CALCRECT) {
    if (painter_) ::DrawText(*painter_, text, rc, format);
    else MeasureText(CreateFontIndirect(font_), text, rc, format);
    return;
  }
  tagDrawCall c;
  c.op = tagDrawCall::Text;
  c.rect = rc;
  c.text = text;
  c.format = format;
  Record(c);
  if (!painter_) return;
  // The text colour replaces the pen for this call alone; restoring keeps the selected pen for the
  // next line.
  painter_->save();
  painter_->setPen(win::ToQColor(textColor_));
  ::DrawText(*painter_, text, rc, format);
  painter_->restore();
}

void CFlowDC::StretchBitmap(const QImage& image, const QRect& rc, const QString& name) {
  tagDrawCall c;
  c.op = tagDrawCall::Bitmap;
  c.rect = rc;
  c.text = name;
  Record(c);
  if (painter_) DrawStretchedBitmap(*painter_, image, rc);
}
