// The two-colour gradient drawn line by line: stands in for the GDI loop of
// pens and LineTo calls with which every skinned surface of the workbench is
// shaded (progress bars, buttons, captions, bands).
//
// Rectangles are Qt rectangles; the Windows edges are L = x, T = y,
// R = x + width, B = y + height (right and bottom exclusive).
//
// Vertical (top to bottom, horizontal lines):
//   height = B - T; steps = min(height, 255); nothing when height <= 0.
//   stepSize = height / steps (single precision); line i (0 .. steps-1) has
//   the colour BlendColor(from, to, i, steps), lies at y = T + i * stepSize
//   (truncated) and is 2 px thick.
// Horizontal (left to right, vertical lines):
//   width = R - L; steps = min(width, 255); nothing when width <= 0.
//   steps + 1 lines (the last on the right edge R), x = L + i * stepSize,
//   thickness stepSize + 1 (truncated).
// Both stop after drawing line i when i / steps > fraction; fraction 1 fills
// the whole rectangle.
//
// A line covers its thickness from its position down (right). Where lines
// lie further apart than they are thick (taller than 510 px), each line
// reaches to the next one, so no stripes of background show between them;
// the last line of a complete gradient reaches the far edge. Nothing is drawn
// outside the rectangle.
#pragma once

#include <QRect>
#include <vector>

#include "win/types.h"

class QPainter;

struct tagGradientLine {
  int pos = 0;        // y of a vertical gradient's line, x of a horizontal one
  int thickness = 0;  // pen width in pixels
  COLORREF colour = 0;
};

namespace win {

// The lines the gradients draw, in drawing order.
std::vector<tagGradientLine> PlanGradientV(const QRect& rc, COLORREF from, COLORREF to, float fraction);
std::vector<tagGradientLine> PlanGradientH(const QRect& rc, COLORREF from, COLORREF to, float fraction);

}  // namespace win

void DrawGradientV(QPainter& p, const QRect& rc, COLORREF from, COLORREF to, float fraction = 1.0f);
void DrawGradientH(QPainter& p, const QRect& rc, COLORREF from, COLORREF to, float fraction = 1.0f);
