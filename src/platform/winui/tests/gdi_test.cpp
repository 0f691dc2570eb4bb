/*
 * Checks that Qt pens, regions, shapes and text flags reproduce GDI results. Pens are compared by
 * their properties, regions by probing points, and shapes by reading pixels from a small image. A
 * rule shared by the region and shape tests is that right and bottom edges are excluded.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "winui/colors.h"
#include "winui/drawtext.h"
#include "winui/gdi.h"

namespace {

TEST(Gdi, PenStylesAndWidePensDrawSolid) {
  EXPECT_EQ(win::MakePen(PS_SOLID, 1, 0).style(), Qt::SolidLine);
  EXPECT_EQ(win::MakePen(PS_DASH, 1, 0).dashPattern(), (QList<qreal>{18, 6}));
  EXPECT_EQ(win::MakePen(PS_DOT, 1, 0).dashPattern(), (QList<qreal>{3, 3}));
  EXPECT_EQ(win::MakePen(PS_DASHDOT, 1, 0).dashPattern(), (QList<qreal>{9, 6, 3, 6}));
  // Width 0 counts as one pixel here too, so the dash pattern is kept and the line does not turn
  // solid as it does for width 3.
  EXPECT_EQ(win::MakePen(PS_DASHDOTDOT, 0, 0).dashPattern(), (QList<qreal>{9, 3, 3, 3, 3, 3}));
  EXPECT_EQ(win::MakePen(PS_DASH, 3, 0).style(), Qt::SolidLine);  // GDI draws wide cosmetic pens solid
  EXPECT_EQ(win::MakePen(PS_NULL, 1, 0).style(), Qt::NoPen);
  EXPECT_EQ(win::MakePen(PS_SOLID, 0, 0).width(), 1);
  EXPECT_EQ(win::MakePen(PS_SOLID, 1, 0xB7512C).color(), win::ToQColor(0xB7512C));
}

TEST(Gdi, RegionsUseGdiExtents) {
  // A circle of a 60 x 40 button: (10, 0, 50, 40).
  const QRegion circle = CreateEllipticRgn(10, 0, 50, 40);
  // The right and bottom limits are exclusive, so 10 to 50 gives a width of 40, covering columns
  // 10 to 49.
  EXPECT_EQ(circle.boundingRect(), QRect(10, 0, 40, 40));
  EXPECT_TRUE(circle.contains(QPoint(30, 20)));
  // The centre is (30, 20) and the radius 20; (11, 1) lies about 27 away, inside the bounding box
  // but outside the circle.
  EXPECT_FALSE(circle.contains(QPoint(11, 1)));
  // The left-pointing triangle of a 100 x 40 button.
  const QRegion tri = CreatePolygonRgn(QPolygon({QPoint(0, 20), QPoint(100, 0), QPoint(100, 40)}));
  EXPECT_TRUE(tri.contains(QPoint(95, 20)));
  EXPECT_TRUE(tri.contains(QPoint(5, 20)));
  // At x = 5 the upper edge has risen by 20 * 5 / 100 = 1, so the triangle spans about y 19 to 21
  // there and y = 5 is far outside.
  EXPECT_FALSE(tri.contains(QPoint(5, 5)));
  EXPECT_FALSE(tri.contains(QPoint(100, 20)));  // right edge excluded
  const QRegion round = CreateRoundRectRgn(0, 0, 101, 51, 12, 12);
  EXPECT_EQ(round.boundingRect(), QRect(0, 0, 101, 51));
  // The rounding takes away the corner pixel, while (50, 0) on the straight part of the top edge
  // stays inside.
  EXPECT_FALSE(round.contains(QPoint(0, 0)));
  EXPECT_TRUE(round.contains(QPoint(50, 0)));
  EXPECT_TRUE(round.contains(QPoint(6, 6)));
}

TEST(Gdi, ShapesCoverGdiPixels) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(win::MakePen(PS_SOLID, 1, RGB(255, 0, 0)));
  p.setBrush(QColor(0, 0, 255));
  Rectangle(p, win::RectLTRB(2, 2, 8, 8));    // outline on 2 and 7
  // The end point itself is not drawn, which is why (15, 10) is still white below.
  LineTo(p, QPoint(10, 10), QPoint(15, 10));  // 10 .. 14
  p.end();
  EXPECT_EQ(win::ToColorRef(img.pixel(2, 2)), RGB(255, 0, 0));
  EXPECT_EQ(win::ToColorRef(img.pixel(7, 7)), RGB(255, 0, 0));
  EXPECT_EQ(win::ToColorRef(img.pixel(8, 8)), RGB(255, 255, 255));
  EXPECT_EQ(win::ToColorRef(img.pixel(5, 5)), RGB(0, 0, 255));
  EXPECT_EQ(win::ToColorRef(img.pixel(14, 10)), RGB(255, 0, 0));
  EXPECT_EQ(win::ToColorRef(img.pixel(15, 10)), RGB(255, 255, 255));
}

TEST(DrawTextFlags, AlignmentFollowsWindowsRules) {
  struct Case {
    UINT dt;
    Qt::Alignment want;
  } cases[] = {
      {DT_LEFT, Qt::AlignLeft | Qt::AlignTop},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, Qt::AlignHCenter | Qt::AlignVCenter},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, Qt::AlignRight | Qt::AlignBottom},
      {DT_CENTER | DT_VCENTER | DT_WORDBREAK, Qt::AlignHCenter | Qt::AlignTop},  // DT_VCENTER needs one line
      {DT_RIGHT | DT_CENTER, Qt::AlignRight | Qt::AlignTop},
  };
  // Vertical placement takes effect together with DT_SINGLELINE, otherwise the text stays at the
  // top. When DT_RIGHT and DT_CENTER are both set, right wins.
  for (const Case& c : cases) EXPECT_EQ(win::DrawTextAlignment(c.dt), c.want) << c.dt;
}

}  // namespace
