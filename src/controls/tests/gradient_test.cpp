/*
 * Checks gradients on two levels: first the planned lines with their position, thickness and
 * colour, then the pixels that painting leaves in an image. The plan tests need no painter and pin
 * down the arithmetic, such as the limit of 255 steps. The pixel tests fill an image with a
 * background colour, paint into a rectangle of it and reduce one row or column to its runs of
 * equal colour. Gaps and overshoot then show up as background where it should not be, or as
 * missing background.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "winui/colors.h"
#include "zelkcontrols/gradient.h"

namespace {

constexpr COLORREF kFrom = RGB(0, 0, 0);
constexpr COLORREF kTo = RGB(255, 255, 255);
// Blending black and white gives greys with equal channels, so this magenta cannot be mistaken for
// a gradient colour.
constexpr COLORREF kBack = RGB(255, 0, 255);

// Paints a gradient over `rc` of an image filled with kBack.
QImage Paint(QSize size, const QRect& rc, bool vertical, float fraction, COLORREF from = kFrom, COLORREF to = kTo) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(win::ToQColor(kBack));
  QPainter p(&img);
  if (vertical) DrawGradientV(p, rc, from, to, fraction);
  else DrawGradientH(p, rc, from, to, fraction);
  return img;
}

// Runs of equal colour along a column (vertical) or row.
std::vector<COLORREF> Bands(const QImage& img, bool vertical, int fixed, int from, int to) {
  // A colour is compared only with the one before it, so a colour that comes back later counts as
  // a new band. The end index `to` is exclusive.
  std::vector<COLORREF> out;
  for (int i = from; i < to; ++i) {
    const COLORREF c = win::ToColorRef(vertical ? img.pixel(fixed, i) : img.pixel(i, fixed));
    if (out.empty() || out.back() != c) out.push_back(c);
  }
  return out;
}

TEST(GradientPlan, VerticalLinesOnePerRowUpTo255) {
  const auto lines = win::PlanGradientV(QRect(5, 20, 30, 10), kFrom, kTo, 1.0f);
  ASSERT_EQ(lines.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(lines[i].pos, 20 + i);
    EXPECT_EQ(lines[i].thickness, 2);
    // The blend divides by the height, so the last of 10 lines is at 9/10 and stays one step short
    // of kTo.
    EXPECT_EQ(lines[i].colour, BlendColor(kFrom, kTo, i, 10));
  }
}

TEST(GradientPlan, TallVerticalHas255LinesAbout2_35Apart) {
  const auto lines = win::PlanGradientV(QRect(0, 0, 10, 600), kFrom, kTo, 1.0f);
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(lines[1].pos, 2);
  EXPECT_EQ(lines[3].pos, 7);  // 3 * 2.3529 = 7.06
  EXPECT_EQ(lines[254].pos, 597);
  EXPECT_EQ(lines[254].thickness, 2);
}

TEST(GradientPlan, HorizontalHasOneMoreLineEndingOnTheRightEdge) {
  const auto lines = win::PlanGradientH(QRect(10, 0, 10, 5), kFrom, kTo, 1.0f);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.front().pos, 10);
  EXPECT_EQ(lines.back().pos, 20);  // R
  EXPECT_EQ(lines.back().colour, kTo);
  EXPECT_EQ(lines.front().thickness, 2);  // stepSize 1 + 1
  // 600 / 255 is cut to a step of 2, plus 1 gives 3.
  EXPECT_EQ(win::PlanGradientH(QRect(0, 0, 600, 5), kFrom, kTo, 1.0f).front().thickness, 3);
}

TEST(GradientPlan, FractionStopsAfterTheFirstLineBeyondIt) {
  const auto lines = win::PlanGradientV(QRect(0, 0, 10, 100), kFrom, kTo, 0.5f);
  ASSERT_EQ(lines.size(), 52u);  // lines 0 .. 51; 51 / 100 is the first above 0.5
  EXPECT_EQ(lines.back().pos, 51);
  EXPECT_TRUE(win::PlanGradientV(QRect(0, 0, 10, 0), kFrom, kTo, 1.0f).empty());
  EXPECT_TRUE(win::PlanGradientH(QRect(0, 0, -3, 10), kFrom, kTo, 1.0f).empty());
}

TEST(GradientPaint, VerticalFillsEveryRowWithinTheRectangle) {
  const QRect rc(2, 3, 6, 10);
  const QImage img = Paint(QSize(10, 20), rc, true, 1.0f);
  const auto bands = Bands(img, true, 4, rc.y(), rc.y() + rc.height());
  ASSERT_EQ(bands.size(), 10u);
  EXPECT_EQ(bands.front(), kFrom);
  EXPECT_EQ(bands.back(), BlendColor(kFrom, kTo, 9, 10));
  // Nothing outside the rectangle.
  EXPECT_EQ(win::ToColorRef(img.pixel(4, 2)), kBack);
  // The last line starts at row 12 and is 2 thick, so row 13 keeps the background only because
  // painting stays inside the rectangle.
  EXPECT_EQ(win::ToColorRef(img.pixel(4, 13)), kBack);
  EXPECT_EQ(win::ToColorRef(img.pixel(1, 5)), kBack);
  EXPECT_EQ(win::ToColorRef(img.pixel(8, 5)), kBack);
}

TEST(GradientPaint, TallVerticalShows255BandsWithoutGaps) {
  const QImage img = Paint(QSize(4, 600), QRect(0, 0, 4, 600), true, 1.0f);
  const auto bands = Bands(img, true, 1, 0, 600);
  EXPECT_EQ(bands.size(), 255u);
  for (COLORREF c : bands) EXPECT_NE(c, kBack);
  // The bottom row still carries the colour of the last line, although that line is planned at row
  // 597.
  EXPECT_EQ(win::ToColorRef(img.pixel(1, 599)), BlendColor(kFrom, kTo, 254, 255));
}

TEST(GradientPaint, HorizontalShowsTenColumnsEndingOneStepShortOfTheEnd) {
  const QImage img = Paint(QSize(30, 4), QRect(10, 0, 10, 4), false, 1.0f);
  const auto bands = Bands(img, false, 1, 10, 20);
  ASSERT_EQ(bands.size(), 10u);
  EXPECT_EQ(bands.front(), kFrom);
  EXPECT_EQ(bands.back(), BlendColor(kFrom, kTo, 9, 10));
  // The eleventh planned line falls on column 20, outside the rectangle, so kTo itself is never
  // seen.
  EXPECT_EQ(win::ToColorRef(img.pixel(20, 1)), kBack);
}

TEST(GradientPaint, PartialFillStopsWithTheLastLineThickness) {
  const QImage img = Paint(QSize(4, 100), QRect(0, 0, 4, 100), true, 0.5f);
  EXPECT_NE(win::ToColorRef(img.pixel(1, 52)), kBack);  // line 51, 2 px thick
  EXPECT_EQ(win::ToColorRef(img.pixel(1, 53)), kBack);
}

}  // namespace
