#include "curve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Curve, StoreIsAllocatedByTheFirstPush) {
  CCurve c;
  EXPECT_EQ(c.GetData(), nullptr);
  EXPECT_FALSE(c.IsAllocated());
  c.PushData(3.5f);
  ASSERT_TRUE(c.IsAllocated());
  ASSERT_NE(c.GetData(), nullptr);
  EXPECT_EQ(c.GetData()[0], 3.5f);
  EXPECT_EQ(c.GetData()[1], 0.0f);
  EXPECT_EQ(c.GetData()[WAVE_MAX_SAMPLES - 1], 0.0f);
  c.ClearData();
  EXPECT_EQ(c.GetData(), nullptr);
  EXPECT_EQ(c.WriteIndex(), 0);
}

// The ring at the 600000 cap: the next sample lands at index 0, the samples
// after it overwrite the oldest, and the validity flags go with them.
TEST(Curve, WrapsAtTheCapAndOverwritesTheOldest) {
  CCurve c;
  for (int i = 0; i < WAVE_MAX_SAMPLES; ++i) c.PushData(static_cast<float>(i), i == 5 ? 0 : 1);
  EXPECT_EQ(c.WriteIndex(), WAVE_MAX_SAMPLES);
  ASSERT_NE(c.InvalidFlags(), nullptr);  // sample 5 is invalid
  c.PushData(-1.0f);                     // the 600001st
  c.PushData(-2.0f);
  EXPECT_EQ(c.WriteIndex(), 2);
  EXPECT_EQ(c.GetData()[0], -1.0f);
  EXPECT_EQ(c.GetData()[1], -2.0f);
  EXPECT_EQ(c.GetData()[2], 2.0f);
  EXPECT_EQ(c.GetData()[WAVE_MAX_SAMPLES - 1], static_cast<float>(WAVE_MAX_SAMPLES - 1));
  for (int i = 2; i < 6; ++i) c.PushData(7.0f);  // overwrites index 5 with a valid sample
  EXPECT_EQ(c.InvalidFlags(), nullptr);
}

// The flags of a store whose samples were all valid so far: an invalid
// sample marks itself alone, and a store made again is zeroed with its
// flags as they were.
TEST(Curve, FirstInvalidSampleAndStoreMadeAgain) {
  CCurve c;
  for (int i = 0; i < 3; ++i) c.PushData(1.0f + static_cast<float>(i));
  EXPECT_EQ(c.InvalidFlags(), nullptr);
  EXPECT_EQ(c.GetValid(1), 1);
  c.PushData(9.0f, 0);
  ASSERT_NE(c.InvalidFlags(), nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.GetValid(i), i == 3 ? 0 : 1) << i;
  ASSERT_EQ(c.AllocData(), 1);
  EXPECT_EQ(c.GetData()[0], 0.0f);
  EXPECT_EQ(c.GetData()[3], 0.0f);
  EXPECT_EQ(c.GetValid(3), 0);
  c.ClearData();
  c.PushData(2.0f);
  EXPECT_EQ(c.InvalidFlags(), nullptr);
  EXPECT_EQ(c.GetValid(3), 1);
}

TEST(Curve, HighlightColourAndWidth) {
  CCurve c;
  EXPECT_EQ(c.GetColor(true), 0x0000FFu);
  EXPECT_EQ(c.GetColor(false), 0xFFFF00u);
  EXPECT_EQ(c.GetLineWidth(true), 1);
  EXPECT_EQ(c.GetLineWidth(false), 3);
  EXPECT_FLOAT_EQ(c.Distance({0, 0}, {3, 4}), 5.0f);
}

TEST(Curve, ComparisonCurveFollowsItsMainCurve) {
  CCurve main, cmp;
  main.SetCmpCurve(&cmp);
  cmp.Show(FALSE);
  main.Show(TRUE);  // comparison not switched on: stays hidden
  EXPECT_FALSE(cmp.IsShow());
  main.ShowCmpCurve(TRUE);
  EXPECT_TRUE(cmp.IsShow());
  main.Show(FALSE);  // hiding hides both
  EXPECT_FALSE(cmp.IsShow());
  main.Show(TRUE);
  EXPECT_TRUE(cmp.IsShow());

  main.SetName("speed");
  main.SetLabel("n");
  main.SetSelected(TRUE);
  main.SetRange(10, -10);
  main.SetViewRange(5, -5);
  EXPECT_EQ(cmp.GetName(), "speed");
  EXPECT_EQ(cmp.GetLabel(), "n");
  EXPECT_TRUE(cmp.IsSelected());
  EXPECT_EQ(cmp.GetRange().max, 10.0f);
  EXPECT_EQ(cmp.GetViewRange().min, -5.0f);
  cmp.SetViewRange(1, -1);
  main.RestoreViewRange();  // this curve only
  EXPECT_EQ(main.GetViewRange().max, 10.0f);
  EXPECT_EQ(cmp.GetViewRange().max, 1.0f);
}

TEST(Curve, HitTestUsesTheDrawnVertices) {
  CCurve c;
  EXPECT_FALSE(c.HitTest(5, 5, {0, 0}));  // first >= last
  EXPECT_FALSE(c.HitTest(0, WAVE_MAX_SAMPLES, {0, 0}));
  EXPECT_FALSE(c.HitTest(-1, 10, {0, 0}));
  // A polyline from (100, 100) over (100, 200) to (150, 200), samples 0 .. 2.
  c.SetDrawnPoints({{100, 100, 0, 1}, {100, 200, 1, 1}, {150, 200, 2, 1}});
  EXPECT_TRUE(c.HitTest(0, 2, {105, 150}));   // beside the vertical part
  EXPECT_TRUE(c.HitTest(0, 2, {130, 193}));   // above the level part
  EXPECT_FALSE(c.HitTest(0, 2, {110, 150}));  // 10 pixels away
  EXPECT_FALSE(c.HitTest(0, 2, {170, 200}));  // beyond the end
  EXPECT_FALSE(c.HitTest(2, 5, {105, 150}));  // the vertical part is outside 2 .. 5
  c.ClearPoints(0, 1);
  EXPECT_EQ(c.GetPoints().size(), 1u);
  c.ClearPoints(3, WAVE_MAX_SAMPLES);  // outside the store: nothing
  EXPECT_EQ(c.GetPoints().size(), 1u);
}

// A host pushes while the graph reads under the curve's lock.
TEST(Curve, PushesAreGuardedAgainstReaders) {
  CCurve c;
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    for (int i = 0; i < 200000 && !stop; ++i) c.PushData(static_cast<float>(i % 100));
  });
  float sum = 0;
  for (int round = 0; round < 200; ++round) {
    auto lock = c.LockSamples();
    if (const float* v = c.Samples())
      for (int i = 0; i < 1000; ++i) sum += v[i];
  }
  stop = true;
  pusher.join();
  EXPECT_GE(sum, 0.0f);
}

}  // namespace
