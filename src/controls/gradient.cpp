/*
 * Draws two-colour gradients in two stages. A planning function turns the rectangle into a list of
 * coloured lines, at most 255 steps, and Paint then fills the band belonging to each line. A
 * fraction can stop the plan early, which leaves the rest of the rectangle unpainted.
 */
#include "zelkcontrols/gradient.h"

#include <QPainter>
#include <algorithm>

#include "winui/colors.h"

namespace {

constexpr int kMaxSteps = 255;        // a gradient never has more lines than this
constexpr int kVerticalPenWidth = 2;  // px, the pen of the vertical gradient

// Shared loop of both directions: `lineCount` lines (steps or steps + 1).
std::vector<tagGradientLine> Plan(int origin, int lineCount, int steps, int thickness, float stepSize, COLORREF from,
                                  COLORREF to, float fraction) {
  std::vector<tagGradientLine> out;
  out.reserve(static_cast<std::size_t>(lineCount));
  for (int i = 0; i < lineCount; ++i) {
    tagGradientLine line;
    line.pos = origin + static_cast<int>(static_cast<float>(i) * stepSize);
    line.thickness = thickness;
    line.colour = BlendColor(from, to, i, steps);
    out.push_back(line);
    if (static_cast<float>(i) / static_cast<float>(steps) > fraction) break;
  }
  return out;
}

// Fills each line's band [pos, end) clipped to [lo, hi); `vertical` chooses
// rows or columns.
void Paint(QPainter& p, const QRect& rc, const std::vector<tagGradientLine>& lines, bool complete, bool vertical) {
  const int lo = vertical ? rc.y() : rc.x();
  const int hi = lo + (vertical ? rc.height() : rc.width());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const tagGradientLine& l = lines[i];
    int end = l.pos + l.thickness;
    if (i + 1 < lines.size()) end = std::max(end, lines[i + 1].pos);
    else if (complete) end = std::max(end, hi);
    const int a = std::max(l.pos, lo);
    const int b = std::min(end, hi);
    if (b <= a) continue;
    const QRect band = vertical ? QRect(rc.x(), a, rc.width(), b - a) : QRect(a, rc.y(), b - a, rc.height());
    p.fillRect(band, win::ToQColor(l.colour));
  }
}

}  // namespace

namespace win {

std::vector<tagGradientLine> PlanGradientV(const QRect& rc, COLORREF from, COLORREF to, float fraction) {
  const int height = rc.height();
  if (height <= 0) return {};
  // Steps never exceed the height, so stepSize is at least 1 and the later division by steps is
  // not by zero.
  const int steps = std::min(height, kMaxSteps);
  const float stepSize = static_cast<float>(height) / static_cast<float>(steps);
  return Plan(rc.y(), steps, steps, kVerticalPenWidth, stepSize, from, to, fraction);
}

std::vector<tagGradientLine> PlanGradientH(const QRect& rc, COLORREF from, COLORREF to, float fraction) {
  const int width = rc.width();
  if (width <= 0) return {};
  const int steps = std::min(width, kMaxSteps);
  const float stepSize = static_cast<float>(width) / static_cast<float>(steps);
  const int thickness = static_cast<int>(stepSize + 1.0f);
  // The extra line reaches the full end colour at i == steps. It falls at the right edge, where
  // Paint clips it to the rectangle.
  return Plan(rc.x(), steps + 1, steps, thickness, stepSize, from, to, fraction);
}

}  // namespace win

void DrawGradientV(QPainter& p, const QRect& rc, COLORREF from, COLORREF to, float fraction) {
  const auto lines = win::PlanGradientV(rc, from, to, fraction);
  const int steps = std::min(rc.height(), kMaxSteps);
  // A full line count means the fraction did not cut the plan short, so the last band may run to
  // the bottom edge.
  Paint(p, rc, lines, static_cast<int>(lines.size()) == steps, true);
}

void DrawGradientH(QPainter& p, const QRect& rc, COLORREF from, COLORREF to, float fraction) {
  const auto lines = win::PlanGradientH(rc, from, to, fraction);
  const int steps = std::min(rc.width(), kMaxSteps);
  Paint(p, rc, lines, static_cast<int>(lines.size()) == steps + 1, false);
}
