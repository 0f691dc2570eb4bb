// CTuneDC: what the level bar, the position slider and the curve graph draw
// with. Every call goes onto the painter (when there is one) and into the
// recording (when there is one), so that a drawing can be checked call by
// call, by its geometry and colours, without comparing pixels. Coordinates
// are GDI's: a rectangle's right and bottom edges are exclusive.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

#include "win/types.h"
#include "winui/gdi.h"

class QPainter;

struct tagTuneDrawCall {
  enum Op { Line, Polyline, Rectangle, FillRect, RoundRect, Ellipse, Text, Edge };
  Op op = Line;
  std::vector<QPoint> pts;  // Line: from, to; Polyline: every point
  QRect rect;
  QString text;
  UINT format = 0;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  COLORREF pen = 0;
  bool hollow = false;  // no brush
  COLORREF brush = 0;   // the brush, or the fill colour of FillRect
  COLORREF textColor = 0;
};

class CTuneDC {
 public:
  CTuneDC(QPainter* painter, std::vector<tagTuneDrawCall>* recording);

  QPainter* Painter() const { return painter_; }
  void SelectPen(int style, int width, COLORREF colour);
  void SelectBrush(COLORREF colour);
  void SelectHollowBrush();
  void SetTextColor(COLORREF colour) { textColor_ = colour; }
  void SelectFont(const QFont& font);
  void SetClip(const QRect& rc);  // drawing outside rc is cut (a null rect: no cut)

  void Line(QPoint from, QPoint to);  // MoveTo + LineTo: the end point is left out
  void Polyline(const std::vector<QPoint>& pts);
  void Rectangle(const QRect& rc);
  void FillSolidRect(const QRect& rc, COLORREF colour);
  void RoundRect(const QRect& rc, int ellipseW, int ellipseH);
  void Ellipse(const QRect& rc);
  void DrawText(const QString& text, QRect rc, UINT format);
  void EtchedEdge(const QRect& rc);  // DrawEdge EDGE_ETCHED, BF_RECT

 private:
  tagTuneDrawCall Call(tagTuneDrawCall::Op op) const;
  void Record(tagTuneDrawCall call);

  QPainter* painter_;
  std::vector<tagTuneDrawCall>* recording_;
  int penStyle_ = PS_SOLID;
  int penWidth_ = 1;
  COLORREF pen_ = 0;
  bool hollow_ = false;
  COLORREF brush_ = 0xFFFFFF;  // the DC's default white brush
  COLORREF textColor_ = 0;
};
