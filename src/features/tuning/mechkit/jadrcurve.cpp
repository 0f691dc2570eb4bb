/*
 * Keeps one curve's names, colour, scale and points, and picks the point for a cursor column by
 * searching px, which the graph writes while drawing, so the answer fits the last drawn view and
 * relies on px rising along the list.
 */
#include "mechkit/jadrcurve.h"

#include <algorithm>
#include <cstdlib>

CJadrCurve::CJadrCurve(const QString& name, const QString& xName, const QString& yName, COLORREF colour, float yMin,
                       float yStep, float xMin, float xStep)
    : m_strName(name),
      m_strXName(xName),
      m_strYName(yName),
      m_crColor(colour),
      m_fXMin(xMin),
      m_fXStep(xStep),
      m_fYMin(yMin),
      m_fYStep(yStep) {}

bool CJadrCurve::FindPointAt(int cursorX, tagJadrPoint& out) const {
  if (m_points.empty()) return false;
  const auto right =
      std::find_if(m_points.begin(), m_points.end(), [&](const tagJadrPoint& p) { return p.px > cursorX; });
  if (right == m_points.begin() || right == m_points.end()) {
    const tagJadrPoint& p = right == m_points.end() ? m_points.back() : *right;
    if (std::abs(cursorX - p.px) >= kPickTolerance) return false;
    out = p;
    return true;
  }
  const tagJadrPoint& left = *(right - 1);
  int tolerance = kPickTolerance;
  const int gap = right->px - left.px;
  // For neighbours closer than the tolerance, half their gap is used: 7 px apart gives 3, so each
  // keeps its own pick zone.
  if (gap < kPickTolerance) tolerance = std::max(1, gap / 2);
  if (std::abs(cursorX - right->px) < tolerance) out = *right;
  else if (std::abs(cursorX - left.px) < tolerance) out = left;
  else out = *right;
  return true;
}
