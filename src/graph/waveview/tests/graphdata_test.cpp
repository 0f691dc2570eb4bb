#include "graphdata.h"

#include <gtest/gtest.h>

#include "rangetables.h"

namespace {

CCurve* AddCurve(CGraphData& d, const QString& name, std::initializer_list<float> values) {
  QString n = name;
  CCurve* c = d.CreateNewCurve(n);
  for (float v : values) c->PushData(v);
  return c;
}

// The length follows every call from the first one on, so sample i of every
// curve stands at time i x interval from the window's first sample.
TEST(GraphData, TheLengthFollowsTheSamplesFromTheStart) {
  CGraphData d;
  d.SetSampInterval(0.5f);
  EXPECT_TRUE(d.AddDataLen());  // length 1: the scroll bar is due
  EXPECT_EQ(d.GetCurDataLen(), 1);
  EXPECT_EQ(d.Time()[0], 0.0f);
  EXPECT_EQ(d.Time()[1], 0.5f);
  for (int i = 1; i < 20; ++i) EXPECT_FALSE(d.AddDataLen());
  EXPECT_TRUE(d.AddDataLen());  // length 21
  d.ClearAllData();
  d.AddDataLen();
  EXPECT_EQ(d.GetCurDataLen(), 1);
}

TEST(GraphData, LengthAndCurvesWrapTogether) {
  CGraphData d;
  CCurve* c = AddCurve(d, "a", {});
  for (int i = 0; i < WAVE_MAX_SAMPLES; ++i) {
    c->PushData(static_cast<float>(i));
    d.AddDataLen();
  }
  EXPECT_EQ(d.GetCurDataLen(), WAVE_MAX_SAMPLES);
  c->PushData(-7.0f);
  d.AddDataLen();
  EXPECT_EQ(d.GetCurDataLen(), 1);  // sample 0 of the new round is the newest
  EXPECT_EQ(c->GetData()[0], -7.0f);
}

TEST(GraphData, SetCurDataLenAndTheSpan) {
  CGraphData d;
  d.SetCurDataLen(WAVE_MAX_SAMPLES);
  EXPECT_EQ(d.GetCurDataLen(), WAVE_MAX_SAMPLES);
  d.SetCurDataLen(WAVE_MAX_SAMPLES + 1);
  EXPECT_EQ(d.GetCurDataLen(), 0);
  EXPECT_EQ(d.View().max, 0.0f);  // no data: [-N x interval, 0]
  EXPECT_EQ(d.View().min, -1000.0f);
  d.SetCurDataLen(-3);
  EXPECT_EQ(d.GetCurDataLen(), 0);

  d.SetXSampNumb(1000);
  d.SetSampInterval(0.5f);
  d.SetCurDataLen(2001);
  EXPECT_EQ(d.Time()[2000], 1000.0f);
  EXPECT_EQ(d.View().max, 1000.0f);
  EXPECT_EQ(d.View().min, 500.0f);
  EXPECT_EQ(d.Home().min, 500.0f);

  d.SetCurDataLen(400);  // centred in a span of unchanged width
  d.AutoXRange();        // d = (1000 - 400) x 0.5 x 0.5 = 150
  EXPECT_EQ(d.View().min, -150.0f);
  EXPECT_EQ(d.View().max, 350.0f);
}

TEST(GraphData, CurveListWithComparisonCurves) {
  CGraphData d;
  QString empty;
  d.CreateNewCurve(empty);
  EXPECT_EQ(empty, QString::fromUtf8("None"));
  AddCurve(d, "b", {});
  EXPECT_EQ(d.CreateCmpCurve(5), nullptr);
  CCurve* cmp0 = d.CreateCmpCurve(0);
  CCurve* cmp1 = d.CreateCmpCurve(1);
  ASSERT_TRUE(cmp0 && cmp1);
  EXPECT_EQ(cmp0->GetColor(true), 0xA0A0A0u);
  EXPECT_EQ(cmp1->GetName(), "b");
  CCurve* c = AddCurve(d, "c", {});
  EXPECT_EQ(d.GetIndex(c), 2);  // before the two comparison curves
  EXPECT_EQ(d.GetCurveCount(), 5);
  EXPECT_EQ(d.MainCurveCount(), 3);
  EXPECT_EQ(d.GetCurve("c"), c);
  EXPECT_EQ(d.GetCurve("C"), nullptr);
  EXPECT_EQ(d.GetCurve(-1), nullptr);
  EXPECT_EQ(d.OffsetY(10, 3, 1.0f), 1);  // a comparison curve: follows its main curve
  EXPECT_EQ(cmp0->GetViewRange().max, 200.0f);
  EXPECT_EQ(d.Remove("c"), 1);
  EXPECT_EQ(d.Remove("c"), 0);
  EXPECT_EQ(d.Remove(9), 0);
  d.RemoveAll();
  EXPECT_EQ(d.GetCurveCount(), 0);
  EXPECT_EQ(d.ComparisonCount(), 0);
}

TEST(GraphData, AutomaticRanges) {
  CGraphData d;
  AddCurve(d, "a", {-3, 7, 1});
  AddCurve(d, "b", {4, -1, 0});
  AddCurve(d, "c", {0, 0, 0});
  AddCurve(d, "d", {});
  d.SetCurDataLen(3);
  d.AutoRange(0);  // f = 2, step 2, c = 1
  EXPECT_EQ(d.GetCurve(0)->GetViewRange().max, 12.0f);
  EXPECT_EQ(d.GetCurve(0)->GetRange().min, -8.0f);
  d.AutoRangeSym(1);  // peak 4: x = 1, step 2
  EXPECT_EQ(d.GetCurve(1)->GetViewRange().max, 10.0f);
  EXPECT_EQ(d.GetCurve(1)->GetViewRange().min, -10.0f);
  d.AutoRangeSym(2);  // all zero: step 1
  EXPECT_EQ(d.GetCurve(2)->GetRange().max, 5.0f);
  d.AutoRange(3);  // no data: unchanged
  EXPECT_EQ(d.GetCurve(3)->GetViewRange().max, 200.0f);
  d.AutoRange(17);
}

TEST(GraphData, SymmetricStepTable) {
  struct Case {
    float peak;
    double step;
  };
  const Case cases[] = {{4, 2}, {0, 1},         {0.001f, 1},      {0.05f, 0.02},
                        {8, 5}, {40000, 20000}, {320000, 100000}, {1e9f, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(waveview::SymmetricStep(c.peak), c.step) << c.peak;
}

TEST(GraphData, GridIndexAndFixedSteps) {
  CGraphData d;
  CCurve* c = AddCurve(d, "a", {});
  c->SetViewRange(250, -250);
  int grid = -1;
  EXPECT_EQ(d.GetYGridIndex(0, grid), 1);
  EXPECT_EQ(grid, 11);  // "50"
  EXPECT_EQ(waveview::GridStepTexts()[grid], "50");
  c->SetViewRange(7, -7);
  EXPECT_EQ(d.GetYGridIndex(0, grid), 1);
  EXPECT_EQ(grid, 15);
  EXPECT_EQ(c->GetViewRange().max, 5000.0f);
  EXPECT_EQ(c->GetRange().min, -5000.0f);
  EXPECT_EQ(d.GetYGridIndex(4, grid), 0);
  EXPECT_EQ(waveview::GridStepTexts().size(), 28);

  c->SetViewRange(30, 10);
  d.SetYRange(0, 2.0f);  // ten steps of 2 around 20
  EXPECT_EQ(c->GetViewRange().max, 30.0f);
  EXPECT_EQ(c->GetRange().min, 10.0f);
  EXPECT_EQ(d.OffsetY(100, 0, 0.5f), 1);
  EXPECT_EQ(c->GetViewRange().max, 80.0f);
  EXPECT_EQ(d.OffsetY(4000000, 0, 0.5f), 0);  // beyond +-1e6: refused
  EXPECT_EQ(c->GetViewRange().max, 80.0f);
  d.Restore();  // no data in the curve: its view stays
  EXPECT_EQ(c->GetViewRange().max, 80.0f);
}

}  // namespace
