// GDI drawing conventions: stands in for pens (CreatePen styles), brushes
// (LOGBRUSH), the shape calls Rectangle / RoundRect / Ellipse / Polygon /
// LineTo / FrameRect / Draw3dRect / FillSolidRect, and window regions
// (CreatePolygonRgn, CreateRoundRectRgn, CreateEllipticRgn, SetWindowRgn).
//
// Coordinates follow GDI: a rectangle is given by its edges L, T, R, B with
// the right and bottom edge exclusive (a Qt QRect(x, y, w, h) has
// R = x + w, B = y + h). A shape is outlined with the painter's pen and
// filled with its brush, as with the pen and brush selected into a DC.
// Painters are expected not to antialias (GDI does not).
#pragma once

#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QRegion>

#include "win/types.h"

class QPainter;
class QWidget;

// Pen styles (CreatePen).
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;        // 18 px on, 6 off
constexpr int PS_DOT = 2;         // 3 on, 3 off
constexpr int PS_DASHDOT = 3;     // 9 on, 6 off, 3 on, 6 off
constexpr int PS_DASHDOTDOT = 4;  // 9, 3, 3, 3, 3, 3
constexpr int PS_NULL = 5;

// Brush styles (LOGBRUSH).
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  UINT_PTR lbHatch = 0;
};

namespace win {

// A pen as CreatePen makes it: width 0 is 1 px; a pen wider than 1 px is
// always solid (GDI draws wide cosmetic pens solid); PS_NULL draws nothing;
// unknown styles are solid. The pen is flat-capped and miter-joined.
QPen MakePen(int style, int width, COLORREF colour);

// Rect from GDI edges.
inline QRect RectLTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
inline int Right(const QRect& rc) { return rc.x() + rc.width(); }    // exclusive, as GDI's R
inline int Bottom(const QRect& rc) { return rc.y() + rc.height(); }  // exclusive, as GDI's B

}  // namespace win

// Shapes with the painter's pen and brush, GDI extents (outline on the
// rectangle's first and last pixel rows and columns).
void Rectangle(QPainter& p, const QRect& rc);
void RoundRect(QPainter& p, const QRect& rc, int ellipseW, int ellipseH);
void Ellipse(QPainter& p, const QRect& rc);
void Polygon(QPainter& p, const QPolygon& points);
// A line from `from` up to, not including, `to` (MoveTo + LineTo).
void LineTo(QPainter& p, QPoint from, QPoint to);
// A one-pixel frame inside rc in `colour` (FrameRect with a solid brush).
void FrameRect(QPainter& p, const QRect& rc, COLORREF colour);
// Top and left edge in `topLeft`, bottom and right edge in `bottomRight`.
void Draw3dRect(QPainter& p, const QRect& rc, COLORREF topLeft, COLORREF bottomRight);
void FillSolidRect(QPainter& p, const QRect& rc, COLORREF colour);
// A dotted focus rectangle (DrawFocusRect).
void DrawFocusRect(QPainter& p, const QRect& rc);

// Regions, GDI extents. Polygons are filled by the alternate (even-odd) rule.
// A region is exactly the pixels that Polygon, RoundRect or Ellipse outline
// and fill over the same points or rectangle (a polygon's rightmost column and
// lowest row left out), so a shape drawn over its own window region fits it
// and its outline is never cut.
QRegion CreatePolygonRgn(const QPolygon& points);
QRegion CreateRoundRectRgn(int l, int t, int r, int b, int ellipseW, int ellipseH);
QRegion CreateEllipticRgn(int l, int t, int r, int b);
// Makes `region` the widget's window region: only its pixels are shown, take
// clicks and are painted. An empty region removes the window region.
void SetWindowRgn(QWidget* widget, const QRegion& region, bool redraw = true);
