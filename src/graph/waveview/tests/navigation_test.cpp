#include "graphnavigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphcursors.h"

namespace {

using namespace waveview;

// A plot 500 x 280 pixels: x 50 .. 550, y 20 .. 300.
CGraphGeometry Geometry() {
  CGraphGeometry g;
  g.client = {0, 0, 600, 340};
  return g;
}

TEST(Geometry, MappingTables) {
  const CGraphGeometry g = Geometry();
  ASSERT_EQ(g.PlotWidth(), 500);
  ASSERT_EQ(g.PlotHeight(), 280);
  const XSpan span{0.0f, 1000.0f};
  struct Case {
    float t;
    int x;
  };
  for (const Case c : {Case{0, 50}, Case{1, 50}, Case{2, 51}, Case{999, 549}, Case{1000, 550}, Case{-3, 49}})
    EXPECT_EQ(g.XPixel(c.t, span), c.x) << c.t;
  EXPECT_FLOAT_EQ(g.TimeAt(300, span), 500.0f);
  const CURVE_RANGE range{140.0f, -140.0f};  // one value unit a pixel
  EXPECT_EQ(g.YPixel(140.0f, range), 20);
  EXPECT_EQ(g.YPixel(0.0f, range), 160);
  EXPECT_EQ(g.YPixel(-139.5f, range), 299);
  EXPECT_TRUE(g.InsidePlot({50, 20}));
  EXPECT_FALSE(g.InsidePlot({550, 100}));
  EXPECT_FALSE(g.InsidePlot({100, 300}));

  CGraphGeometry m;
  struct Margins {
    int scales, lm, rm;
  };
  for (const Margins c :
       {Margins{0, 50, 50}, Margins{1, 75, 50}, Margins{2, 75, 75}, Margins{3, 140, 75}, Margins{6, 205, 205}}) {
    m.SetSideMargins(c.scales);
    EXPECT_EQ(m.lm, c.lm) << c.scales;
    EXPECT_EQ(m.rm, c.rm) << c.scales;
  }
}

struct Graph {
  CGraphData data;
  CGraphGeometry g = Geometry();
  Graph(int samples, float interval, XSpan view) {
    data.SetSampInterval(interval);
    for (const char* name : {"a", "b"}) {
      QString n = name;
      CCurve* c = data.CreateNewCurve(n);
      for (int i = 0; i < samples; ++i) c->PushData(static_cast<float>(i % 7));
    }
    data.SetCurDataLen(samples);
    data.SetView(view, true);
  }
};

TEST(Navigation, SelectionCheck) {
  const CGraphGeometry g = Geometry();
  GraphRect r;
  EXPECT_FALSE(CheckSelection(g, {100, 100}, {115, 200}, r));  // 15 pixels wide
  EXPECT_TRUE(CheckSelection(g, {120, 200}, {100, 100}, r));   // corners in any order
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_FALSE(CheckSelection(g, {0, 0}, {40, 10}, r));    // neither corner inside the plot
  EXPECT_TRUE(CheckSelection(g, {10, 10}, {80, 60}, r));   // clipped for the test: 30 x 40
  EXPECT_EQ(r.left, 10);                                   // the rectangle itself stays
  EXPECT_FALSE(CheckSelection(g, {10, 10}, {60, 60}, r));  // clipped: 10 pixels wide
}

TEST(Navigation, ZoomKeepsFiveSamplesAndAMinimalValueSpan) {
  Graph graph(1000, 2.0f, {0.0f, 100.0f});  // 0.2 ms a pixel
  CCurve* c = graph.data.GetCurve(0);
  c->SetViewRange(0.28f, 0.0f);                           // 0.001 a pixel
  ZoomToRect(graph.data, graph.g, {150, 100, 170, 120});  // 20 pixels: 4 ms, two samples
  EXPECT_FLOAT_EQ(graph.data.View().min, 20.0f);
  EXPECT_FLOAT_EQ(graph.data.View().max, 30.0f);  // widened to five samples
  EXPECT_FLOAT_EQ(graph.data.Home().max, 100.0f);
  EXPECT_NEAR(c->GetViewRange().max, 0.2f, 1e-6);
  EXPECT_NEAR(c->GetViewRange().max - c->GetViewRange().min, 0.099975f, 1e-6);  // not 0.02
  EXPECT_EQ(c->GetRange().max, 200.0f);                                         // home ranges stay
}

TEST(Navigation, MovingTheSpanAndTheRanges) {
  Graph graph(1000, 1.0f, {0.0f, 1000.0f});  // 2 ms a pixel
  EXPECT_FALSE(MoveByMouse(graph.data, graph.g, 1, -1, false, {200, 100}, {300, 100}));
  EXPECT_FLOAT_EQ(graph.data.View().min, -200.0f);
  EXPECT_FLOAT_EQ(graph.data.View().max, 800.0f);
  EXPECT_FLOAT_EQ(graph.data.Home().min, -200.0f);
  MoveByMouse(graph.data, graph.g, 1, -1, true, {300, 100}, {200, 100});  // zoomed: home stays
  EXPECT_FLOAT_EQ(graph.data.View().min, 0.0f);
  EXPECT_FLOAT_EQ(graph.data.Home().min, -200.0f);

  graph.data.GetCurve(0)->SetViewRange(140, -140);  // one unit a pixel
  EXPECT_TRUE(MoveByMouse(graph.data, graph.g, 2, 0, false, {200, 100}, {200, 110}));
  EXPECT_FLOAT_EQ(graph.data.GetCurve(0)->GetViewRange().max, 150.0f);
  EXPECT_FLOAT_EQ(graph.data.GetCurve(1)->GetViewRange().max, 200.0f);  // only the selected one
  EXPECT_TRUE(MoveByMouse(graph.data, graph.g, 3, -1, false, {200, 100}, {200, 90}));
  EXPECT_FLOAT_EQ(graph.data.GetCurve(0)->GetViewRange().max, 140.0f);
  EXPECT_FALSE(MoveByMouse(graph.data, graph.g, 3, 5, false, {200, 100}, {200, 90}));  // not a main curve
}

TEST(Navigation, ScrollBar) {
  const ScrollInfo bar = ScrollFor(2001, 1000);
  EXPECT_EQ(bar.max, 100);
  EXPECT_EQ(bar.page, 50);
  EXPECT_EQ(bar.pos, 51);
  EXPECT_EQ(bar.Limit(), 51);
  struct Case {
    int code, expected;
  };
  ScrollInfo mid = bar;
  mid.pos = 10;
  for (const Case c :
       {Case{SB_LINELEFT, 9}, Case{SB_LINERIGHT, 11}, Case{SB_PAGELEFT, 0}, Case{SB_PAGERIGHT, 51}, Case{SB_LEFT, 0},
        Case{SB_RIGHT, 51}, Case{SB_THUMBTRACK, 33}, Case{SB_THUMBPOSITION, 33}, Case{99, 10}})
    EXPECT_EQ(ScrollRequest(c.code, 33, mid), c.expected) << c.code;

  EXPECT_EQ(ScrollPositionOf({-5, 995}, 1.0f, 2001, bar), 0);
  EXPECT_EQ(ScrollPositionOf({1000, 2000}, 1.0f, 2001, bar), 51);  // at the end: the limit
  EXPECT_EQ(ScrollPositionOf({210, 1210}, 1.0f, 2001, bar), 10);
  EXPECT_EQ(ScrollPositionOf({211, 1211}, 1.0f, 2001, bar), 11);  // d mod 20 above 10 rounds up

  CGraphData d;
  d.SetCurDataLen(2001);
  ApplyScrollPosition(d, 10);
  EXPECT_FLOAT_EQ(d.View().min, 200.0f);
  EXPECT_FLOAT_EQ(d.View().max, 1200.0f);
  ApplyScrollPosition(d, 60);  // past the end: the span follows the end
  EXPECT_FLOAT_EQ(d.View().max, 2000.0f);
}

// The FFT gets the channels' curves only, each over the same samples.
TEST(Navigation, FftSpanTakesTheChannelsOverTheSelection) {
  Graph graph(1000, 1.0f, {0.0f, 1000.0f});  // 2 ms a pixel
  QString bit = "bit";
  CCurve* bitCurve = graph.data.CreateNewCurve(bit);
  bitCurve->SetDrawMode(1);
  bitCurve->PushData(1);
  graph.data.CreateCmpCurve(0)->PushData(3);
  QString hidden = "hidden";
  graph.data.CreateNewCurve(hidden)->Show(FALSE);

  std::vector<float> samples;
  std::vector<QString> names;
  ASSERT_TRUE(CollectFftSpan(graph.data, graph.g, {100, 50}, {250, 150}, samples, names));  // 100 .. 400 ms
  EXPECT_EQ(names, (std::vector<QString>{"a", "b"}));
  ASSERT_EQ(samples.size(), 600u);
  EXPECT_EQ(samples[0], 100 % 7);
  EXPECT_EQ(samples[300], 100 % 7);
  EXPECT_EQ(samples.capacity(), 600u);

  Graph early(1000, 1.0f, {-1000.0f, 0.0f});
  EXPECT_FALSE(CollectFftSpan(early.data, early.g, {100, 50}, {548, 150}, samples, names));  // i2 < 2
  EXPECT_TRUE(samples.empty());
  EXPECT_FALSE(CollectFftSpan(graph.data, graph.g, {100, 50}, {110, 150}, samples, names));
}

TEST(Cursors, PositionsAndDragging) {
  const CGraphGeometry g = Geometry();
  CGraphCursors c;
  const XSpan span{0, 1000};
  EXPECT_EQ(c.AX(g), 110);
  EXPECT_EQ(c.BX(g), 490);
  EXPECT_FLOAT_EQ(c.TimeA(g, span), 120.0f);
  EXPECT_FLOAT_EQ(c.TimeB(g, span), 880.0f);
  EXPECT_EQ(c.HBY(g), 60);
  EXPECT_EQ(c.HAY(g), 260);

  EXPECT_EQ(c.Press(g, {110, 25}), kPressVerticalA);
  EXPECT_EQ(c.Press(g, {490, 25}), kPressVerticalB);
  EXPECT_EQ(c.Press(g, {545, 260}), kPressHorizontalA);
  EXPECT_EQ(c.Press(g, {545, 60}), kPressHorizontalB);
  EXPECT_EQ(c.Press(g, {300, 200}), kPressNone);

  c.lock = 1;
  ASSERT_EQ(c.Press(g, {110, 25}), kPressVerticalA);
  EXPECT_EQ(c.lockedX, 380);
  EXPECT_TRUE(c.Drag(g, kPressVerticalA, {150, 30}));  // B follows
  EXPECT_EQ(c.aOffset, 100);
  EXPECT_EQ(c.bOffset, 20);
  EXPECT_FALSE(c.Drag(g, kPressVerticalA, {200, 30}));  // B would leave the plot
  EXPECT_EQ(c.aOffset, 100);
  c.lock = 0;
  EXPECT_TRUE(c.Drag(g, kPressVerticalA, {545, 30}));  // A right of B is allowed unlocked
  EXPECT_GT(c.TimeA(g, span), c.TimeB(g, span));
  EXPECT_TRUE(c.Drag(g, kPressHorizontalB, {545, 100}));
  EXPECT_EQ(c.hbOffset, 80);
  EXPECT_FALSE(c.Drag(g, kPressHorizontalA, {545, 400}));
}

// Read-out rows against values worked out by hand: samples v[i] = i - 5 at
// t = i ms, plot 500 pixels showing 0 .. 10 ms (0.02 ms a pixel).
TEST(Cursors, TimeRowsMeasureBetweenTheCursors) {
  CGraphData d;
  QString n = "v";
  CCurve* v = d.CreateNewCurve(n);
  for (int i = 0; i <= 10; ++i) v->PushData(static_cast<float>(i - 5));
  QString h = "quiet";
  d.CreateNewCurve(h)->SetShowValue(FALSE);
  d.SetCurDataLen(11);
  d.SetView({0.0f, 10.0f}, true);
  const CGraphGeometry g = Geometry();
  CGraphCursors c;
  c.aOffset = 100;  // 2 ms
  c.bOffset = 150;  // 7 ms

  std::vector<X_CURSORINFO> rows = c.TimeRows(d, g, 1);
  ASSERT_EQ(rows.size(), 2u);  // the time row and "v"
  EXPECT_TRUE(rows[0].name.endsWith("(ms)"));
  EXPECT_FLOAT_EQ(rows[0].a, 2.0f);
  EXPECT_FLOAT_EQ(rows[0].b, 7.0f);
  EXPECT_FLOAT_EQ(rows[0].ba, 5.0f);
  EXPECT_EQ(rows[1].name, "v");
  EXPECT_FLOAT_EQ(rows[1].a, -3.0f);
  EXPECT_FLOAT_EQ(rows[1].b, 2.0f);
  EXPECT_FLOAT_EQ(rows[1].ba, 5.0f);
  EXPECT_FLOAT_EQ(rows[1].rms, std::sqrt(19.0f / 6.0f));  // (9 + 4 + 1 + 0 + 1 + 4) / 6
  EXPECT_FLOAT_EQ(rows[1].min, -3.0f);
  EXPECT_FLOAT_EQ(rows[1].max, 2.0f);

  c.aOffset = 115;  // 2.3 ms, interpolated -2.7; the samples from 3 ms on
  rows = c.TimeRows(d, g, 0);
  EXPECT_FLOAT_EQ(rows[1].a, -2.7f);
  EXPECT_FLOAT_EQ(rows[1].b, 2.0f);
  EXPECT_FLOAT_EQ(rows[1].rms, std::sqrt(10.0f / 5.0f));  // 4 + 1 + 0 + 1 + 4
  EXPECT_FLOAT_EQ(rows[1].min, -2.7f);                    // A is below the samples
  EXPECT_FLOAT_EQ(rows[1].max, 2.0f);

  d.SetView({0.0f, 20.0f}, true);  // B beyond the last sample: up to the last one
  c.aOffset = 125;                 // 5 ms
  c.bOffset = 0;                   // 20 ms
  rows = c.TimeRows(d, g, 1);
  EXPECT_FLOAT_EQ(rows[1].a, 0.0f);
  EXPECT_FLOAT_EQ(rows[1].b, 5.0f);
  EXPECT_FLOAT_EQ(rows[1].max, 5.0f);

  c.aOffset = 400;  // A (16 ms) right of B (12 ms): still A's value under A
  c.bOffset = 200;
  rows = c.TimeRows(d, g, 1);
  EXPECT_LT(rows[0].ba, 0.0f);
  EXPECT_FLOAT_EQ(rows[1].a, 5.0f);
}

TEST(Cursors, ValueRowsUseEachCurvesRange) {
  CGraphData d;
  QString n = "v";
  CCurve* v = d.CreateNewCurve(n);
  v->PushData(1);
  v->SetViewRange(140, -140);  // one unit a pixel
  d.CreateCmpCurve(0)->PushData(1);
  CGraphCursors c;
  const std::vector<Y_CURSORINFO> rows = c.ValueRows(d, Geometry());
  ASSERT_EQ(rows.size(), 1u);  // the comparison curve has no row
  EXPECT_FLOAT_EQ(rows[0].a, -100.0f);
  EXPECT_FLOAT_EQ(rows[0].b, 100.0f);
  EXPECT_FLOAT_EQ(rows[0].ba, 200.0f);
}

}  // namespace
