// CJadrCurve: one named curve of the curve graph (CJadrGraph): its points,
// colour, value ranges and the captions of its axes.
#pragma once

#include <QString>
#include <vector>

#include "win/types.h"

// A rectangle by its edges, right and bottom exclusive (as a window's
// rectangles are counted).
struct tagGraphRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const tagGraphRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct tagJadrPoint {
  float x = 0;
  float y = 0;
  bool stopMark = false;
  int px = -1;  // the window position the last drawing gave the point (-1: not drawn)
  int py = -1;
};

class CJadrCurve {
 public:
  static constexpr int kPickTolerance = 5;  // px around a point that the read-out picks it within

  CJadrCurve(const QString& name, const QString& xName, const QString& yName, COLORREF colour, float yMin, float yStep,
             float xMin, float xStep);

  QString GetName() const { return m_strName; }
  QString GetXName() const { return m_strXName; }
  QString GetYName() const { return m_strYName; }

  // The point under a cursor at window x `cursorX`, by the positions of the
  // last drawing: the first point right of the cursor, or its left
  // neighbour when that is nearer than the tolerance (5 px, or half the
  // neighbours' distance when they are closer, at least 1); at either end of
  // the curve only a point within 5 px. False when none.
  bool FindPointAt(int cursorX, tagJadrPoint& out) const;

  int m_bShowCoordinate = 0;
  int m_bVisible = 1;
  int m_bShowXAxis = 1;
  int m_bShowYAxis = 1;
  QString m_strName;
  QString m_strXName;
  QString m_strYName;
  COLORREF m_crColor = 0;
  int m_nMarkSize = 1;  // a stop mark's radius is m_nMarkSize + 4 px
  float m_fXMin = 0;    // linear X scale only
  float m_fXStep = 0;   // linear X scale only
  float m_fYMin = 0;
  float m_fYStep = 0;
  std::vector<tagJadrPoint> m_points;
};
