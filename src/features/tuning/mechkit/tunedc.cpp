/*
 * Paints shapes and text through a QPainter, records the calls in a list, or does both, since
 * either pointer may be null. Pen and brush choices are kept in members as well as passed to the
 * painter, so a recording without a painter still carries them. The drawing methods paint first,
 * then store their geometry with a snapshot of that state, so a selection must come before the
 * shapes it should affect.
 */
#include "mechkit/tunedc.h"

#include <QPainter>

#include "winui/colors.h"
#include "winui/drawtext.h"

CTuneDC::CTuneDC(QPainter* painter, std::vector<tagTuneDrawCall>* recording)
    : painter_(painter), recording_(recording) {
  // Without smoothing, thin lines stay sharp instead of blending into neighbouring pixels.
  if (painter_) painter_->setRenderHint(QPainter::Antialiasing, false);
}

// The state is copied by value, so later selections leave calls already recorded unchanged.
tagTuneDrawCall CTuneDC::Call(tagTuneDrawCall::Op op) const {
  tagTuneDrawCall c;
  c.op = op;
  c.penStyle = penStyle_;
  c.penWidth = penWidth_;
  c.pen = pen_;
  c.hollow = hollow_;
  c.brush = brush_;
  c.textColor = textColor_;
  return c;
}

void CTuneDC::Record(tagTuneDrawCall call) {
  if (recording_) recording_->push_back(std::move(call));
}

void CTuneDC::SelectPen(int style, int width, COLORREF colour) {
  penStyle_ = style;
  penWidth_ = width;
  pen_ = colour;
  if (painter_) painter_->setPen(win::MakePen(style, width, colour));
}

void CTuneDC::SelectBrush(COLORREF colour) {
  hollow_ = false;
  brush_ = colour;
  if (painter_) painter_->setBrush(win::ToQColor(colour));
}

void CTuneDC::SelectHollowBrush() {
  // brush_ keeps its last colour, so a reader of the recording must look at hollow before using
  // brush.
  hollow_ = true;
  if (painter_) painter_->setBrush(Qt::NoBrush);
}

void CTuneDC::SelectFont(const QFont& font) {
  if (painter_) painter_->setFont(font);
}

void CTuneDC::SetClip(const QRect& rc) {
  if (!painter_) return;
  // A null rectangle, zero wide and zero high, lifts the clip.
  if (rc.isNull()) painter_->setClipping(false);
  else painter_->setClipRect(rc);
}

void CTuneDC::Line(QPoint from, QPoint to) {
  if (painter_) ::LineTo(*painter_, from, to);
  tagTuneDrawCall c = Call(tagTuneDrawCall::Line);
  c.pts = {from, to};
  Record(std::move(c));
}

void CTuneDC::Polyline(const std::vector<QPoint>& pts) {
  // Fewer than two points make no line: nothing is painted and nothing is recorded.
  if (pts.size() < 2) return;
  if (painter_) painter_->drawPolyline(pts.data(), static_cast<int>(pts.size()));
  if (recording_) {
    tagTuneDrawCall c = Call(tagTuneDrawCall::Polyline);
    c.pts = pts;
    Record(std::move(c));
  }
}

void CTuneDC::Rectangle(const QRect& rc) {
  if (painter_) ::Rectangle(*painter_, rc);
  tagTuneDrawCall c = Call(tagTuneDrawCall::Rectangle);
  c.rect = rc;
  Record(std::move(c));
}

void CTuneDC::FillSolidRect(const QRect& rc, COLORREF colour) {
  if (painter_) ::FillSolidRect(*painter_, rc, colour);
  tagTuneDrawCall c = Call(tagTuneDrawCall::FillRect);
  c.rect = rc;
  // The fill colour replaces the brush in this record only; the selected brush still applies to
  // the next shape.
  c.brush = colour;
  c.hollow = false;
  Record(std::move(c));
}

void CTuneDC::RoundRect(const QRect& rc, int ellipseW, int ellipseH) {
  if (painter_) ::RoundRect(*painter_, rc, ellipseW, ellipseH);
  tagTuneDrawCall c = Call(tagTuneDrawCall::RoundRect);
  c.rect = rc;
  Record(std::move(c));
}

void CTuneDC::Ellipse(const QRect& rc) {
  if (painter_) ::Ellipse(*painter_, rc);
  tagTuneDrawCall c = Call(tagTuneDrawCall::Ellipse);
  c.rect = rc;
  Record(std::move(c));
}

void CTuneDC::DrawText(const QString& text, QRect rc, UINT format) {
  if (painter_) {
    // Qt draws text with the pen, so the text colour is set between save and restore to keep the
    // selected pen for later lines.
    painter_->save();
    painter_->setPen(win::ToQColor(textColor_));
    ::DrawText(*painter_, text, rc, format);
    painter_->restore();
  }
  tagTuneDrawCall c = Call(tagTuneDrawCall::Text);
  c.rect = rc;
  c.text = text;
  c.format = format;
  Record(std::move(c));
}

void CTuneDC::EtchedEdge(const QRect& rc) {
  if (painter_) {
    // An etched edge: a shadow line, then a highlight line one pixel inside.
    ::Draw3dRect(*painter_, rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::Draw3dRect(*painter_, rc.adjusted(1, 1, -1, -1), ::GetSysColor(COLOR_BTNHIGHLIGHT),
                 ::GetSysColor(COLOR_BTNSHADOW));
  }
  // The two painted rectangles count as one recorded call.
  tagTuneDrawCall c = Call(tagTuneDrawCall::Edge);
  c.rect = rc;
  Record(std::move(c));
}
