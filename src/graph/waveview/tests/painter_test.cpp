// The painting: margins and legend by the curves and switches, a long curve
// against one polyline through every sample, and the pen of samples marked
// invalid.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "graphpainter.h"
#include "winui/colors.h"

namespace {

struct Scene {
  CGraphData data;
  CGraphSettings settings;
  CGraphGeometry geometry;
  GraphPointer pointer;
  CGraphCursors cursors;
  CGraphPainter painter;
  QImage picture;

  Scene() { geometry.client = {0, 0, 800, 400}; }
  CCurve* Add(const QString& name, int samples, bool ownScale = false) {
    QString n = name;
    CCurve* c = data.CreateNewCurve(n);
    c->SetShowYScale(ownScale);
    for (int i = 0; i < samples; ++i) c->PushData(static_cast<float>(i % 10));
    return c;
  }
  void Paint() { painter.Paint(data, settings, pointer, cursors, geometry, picture, nullptr); }
};

TEST(GraphPainter, MarginsFollowScalesLegendAndTriggerLine) {
  struct Case {
    int scales, legendEntries;
    bool legend, trigger;
    int lm, rm, tm;
  };
  const Case cases[] = {
      {0, 0, false, false, 50, 50, 20},   // neither legend nor trigger line
      {1, 1, true, false, 75, 50, 28},    // one own scale, legend of one row
      {3, 5, true, false, 140, 75, 46},   // two scales left, one right; two legend rows
      {0, 9, true, true, 50, 50, 64},     // nine candidates: the first eight, two rows, plus the trigger line
      {7, 0, false, true, 205, 205, 28},  // at most six scales
  };
  for (const Case& c : cases) {
    Scene s;
    for (int i = 0; i < std::max(c.scales, c.legendEntries); ++i) {
      CCurve* curve = s.Add(QString("c%1").arg(i), 10, i < c.scales);
      curve->SetShowLegend(i < c.legendEntries ? 1 : 0);
    }
    s.settings.showName = c.legend;
    s.settings.showTrigInfo = c.trigger;
    s.Paint();
    EXPECT_EQ(s.geometry.lm, c.lm) << c.scales << " scales";
    EXPECT_EQ(s.geometry.rm, c.rm) << c.scales << " scales";
    EXPECT_EQ(s.geometry.tm, c.tm) << c.legendEntries << " legend entries";
    EXPECT_EQ(s.picture.size(), QSize(800, 400));
  }
}

// The graph's drawing of a long curve is the picture of one polyline through
// every sample, pixel for pixel.
TEST(GraphPainter, LongCurveIsThePictureOfEverySample) {
  Scene s;
  s.settings.showName = 0;
  QString n = "wave";
  CCurve* c = s.data.CreateNewCurve(n);
  c->SetColor(0x00FF00);
  c->SetViewRange(2, -2);
  constexpr int kSamples = 100000;
  for (int i = 0; i < kSamples; ++i)
    c->PushData(static_cast<float>(std::sin(i * 0.0007) + 0.3 * std::sin(i * 0.05) + 0.05 * std::sin(i * 1.7)));
  s.data.SetCurDataLen(kSamples);
  s.data.SetXSampNumb(kSamples - 1);
  s.Paint();
  const QImage fast = s.picture;
  s.painter.SetDrawEverySample(true);
  s.Paint();
  const QImage every = s.picture;
  ASSERT_EQ(fast.size(), every.size());
  long differing = 0, curvePixels = 0;
  const QRgb green = win::ToQColor(0x00FF00).rgb();
  for (int y = 0; y < fast.height(); ++y)
    for (int x = 0; x < fast.width(); ++x) {
      differing += fast.pixel(x, y) != every.pixel(x, y);
      curvePixels += fast.pixel(x, y) == green;
    }
  EXPECT_GT(curvePixels, 5000);
  EXPECT_EQ(differing, 0);
}

TEST(GraphPainter, InvalidSamplesUseTheHighlightPen) {
  Scene s;
  s.settings.showName = 0;
  QString n = "v";
  CCurve* c = s.data.CreateNewCurve(n);
  c->SetColor(0x0000FF);  // red; the highlight pen is cyan
  c->SetViewRange(10, -10);
  for (int i = 0; i < 200; ++i) c->PushData(i < 100 ? 0.0f : 5.0f, i == 100 ? 0 : 1);
  s.data.SetCurDataLen(200);
  s.data.SetXSampNumb(199);
  s.Paint();
  const QRgb cyan = win::ToQColor(0xFFFF00).rgb(), red = win::ToQColor(0x0000FF).rgb();
  int cyanPixels = 0, redPixels = 0;
  for (int y = 0; y < s.picture.height(); ++y)
    for (int x = 0; x < s.picture.width(); ++x) {
      cyanPixels += s.picture.pixel(x, y) == cyan;
      redPixels += s.picture.pixel(x, y) == red;
    }
  EXPECT_GT(cyanPixels, 0);
  EXPECT_GT(redPixels, 100);
  ASSERT_FALSE(c->GetPoints().empty());
  bool invalidVertex = false;
  for (const CURVE_POINT& p : c->GetPoints()) invalidVertex |= p.index == 100 && p.valid == 0;
  EXPECT_TRUE(invalidVertex);
}

}  // namespace
