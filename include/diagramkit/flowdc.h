// CFlowDC: what a flow page draws with. Every draw call goes onto the
// painter (when there is one) and into the recording (when there is one), so
// that the drawing of a page can be checked call by call without comparing
// pixels. Coordinates are GDI's (right and bottom edges exclusive).
#pragma once

#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <vector>

#include "win/types.h"
#include "winui/fonts.h"
#include "winui/gdi.h"

class QPainter;

// A pen description (LOGPEN).
struct tagFlowPen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

// One recorded draw call.
struct tagDrawCall {
  enum Op {
    Element,    // an element starts drawing: elemId, kind
    Line,       // pts[0] to pts[1]
    Polyline,   // pts
    Polygon,    // pts (filled with the brush)
    Bezier,     // pts: start, control 1, control 2, end
    Rectangle,  // rect
    RoundRect,  // rect
    Ellipse,    // rect
    Text,       // text in rect with format
    Bitmap,     // a picture stretched over rect (text: its path)
  };
  Op op = Line;
  int elemId = -1;  // the element being drawn
  int kind = 0;     // Element: the element's internal kind
  std::vector<QPoint> pts;
  QRect rect;
  QString text;
  UINT format = 0;
  tagFlowPen pen;  // the pen and brush selected when the call was made
  LOGBRUSH brush;
};

class CFlowDC {
 public:
  // `painter` and `recording` may each be null.
  CFlowDC(QPainter* painter, std::vector<tagDrawCall>* recording) : painter_(painter), recording_(recording) {}

  QPainter* Painter() const { return painter_; }
  // While set, window elements (controls, lamps) leave their windows alone:
  // a host draws so inside its paint event and updates the windows outside it.
  void SetWindowsFrozen(bool on) { windowsFrozen_ = on; }
  bool WindowsFrozen() const { return windowsFrozen_; }

  void BeginElement(int id, int kind);
  void SelectPen(const tagFlowPen& pen);
  void SelectBrush(const LOGBRUSH& brush);
  void SelectFont(const LOGFONT& font);
  void SetTextColor(COLORREF color) { textColor_ = color; }
  const tagFlowPen& Pen() const { return pen_; }
  const LOGBRUSH& Brush() const { return brush_; }

  void Line(QPoint from, QPoint to);
  void Polyline(const std::vector<QPoint>& pts);
  void Polygon(const std::vector<QPoint>& pts);
  void Bezier(QPoint p0, QPoint c1, QPoint c2, QPoint p3);
  void Rectangle(const QRect& rc);
  void RoundRect(const QRect& rc, int ew, int eh);
  void Ellipse(const QRect& rc);
  // DrawText with DT_ flags; with DT_CALCRECT `rc` is measured and nothing drawn.
  void DrawText(const QString& text, QRect& rc, UINT format);
  void StretchBitmap(const QImage& image, const QRect& rc, const QString& name);

 private:
  void Record(tagDrawCall call);
  void ApplyPen();
  void ApplyBrush();

  QPainter* painter_;
  std::vector<tagDrawCall>* recording_;
  int elemId_ = -1;
  tagFlowPen pen_;
  LOGBRUSH brush_;
  LOGFONT font_;
  COLORREF textColor_ = 0;
  bool windowsFrozen_ = false;
};
