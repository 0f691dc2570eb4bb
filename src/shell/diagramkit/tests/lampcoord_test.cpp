// Lamps (pictures, blinking on a stepped clock, toggling) and the coordinate.
#include <condition_variable>
#include <mutex>

#include "flowtestsupport.h"
#include "lampcoord.h"

using namespace flowtest;

namespace {

// A blink clock whose periods end when the test says so.
class StepClock : public IFlowBlinkClock {
 public:
  // State common to the test and the clock it hands to the lamp. Both hold it by shared_ptr, so it
  // outlives whichever goes first, and mutex guards both counters.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    int steps = 0;    // periods the test allowed
    int waiting = 0;  // periods begun
  };
  explicit StepClock(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  // Announces that a period has begun, then sleeps until the test grants a step or Wake is called.
  // Counting before sleeping lets the test wait for the blink thread to arrive.
  void WaitPeriod(int ms) override {
    EXPECT_EQ(ms, kBlinkPeriodMs);
    std::unique_lock<std::mutex> lock(s_->mutex);
    ++s_->waiting;
    s_->cv.notify_all();
    // Both conditions are stored state, so a step or wake that comes before this wait is not lost.
    s_->cv.wait(lock, [this] { return s_->steps > 0 || woken_; });
    // A wake can end the wait with no step granted; the test keeps the count from going below 0.
    if (s_->steps > 0) --s_->steps;
  }
  // woken_ is not reset, so after a wake later periods on this clock return at once. It belongs to
  // the one clock but is guarded by the shared mutex.
  void Wake() override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    woken_ = true;
    s_->cv.notify_all();
  }

 private:
  std::shared_ptr<Shared> s_;
  bool woken_ = false;
};

class Lamps : public PageFixture {
 protected:
  // Null when the element is missing or is not a lamp; the tests use the result unchecked.
  CLamp* Lamp(unsigned id) { return dynamic_cast<CLamp*>(page.Element(id)); }
};

// The style travels in the element's param. The value counts with its decimals: 5 with none gives
// "on", while 5 with one decimal is 0.5 and gives "off". Style 7 has no picture.
TEST_F(Lamps, PictureByStyleAndValue) {
  const struct {
    unsigned style;
    unsigned value;
    int decimals;
    CLamp::Image image;
  } cases[] = {
      {0, 5, 0, CLamp::kOn},  {0, 0, 0, CLamp::kOff}, {0, 5, 1, CLamp::kOff},
      {1, 1, 0, CLamp::kOn2}, {3, 0, 0, CLamp::kOff}, {7, 1, 0, CLamp::kNone},
  };
  // One number serves as element id and variable id, so case i sits at id i + 1 and a failure
  // prints the id.
  unsigned id = 1;
  for (const auto& c : cases) {
    q.elems[id] = flowtest::Elem(id, 4, c.style, 0, 0, 20, 20);
    q.elems[id].binds.push_back(Bind(id));
    Code(id, c.value, c.decimals);
    ++id;
  }
  Load();
  for (unsigned i = 1; i < id; ++i) EXPECT_EQ(Lamp(i)->ChooseImage(), cases[i - 1].image) << i;
}

TEST_F(Lamps, BlinksOnItsClockWhileOnAndStopsWithItsPage) {
  auto shared = std::make_shared<StepClock::Shared>();
  page.SetBlinkClockFactory([shared] { return std::make_unique<StepClock>(shared); });
  q.elems[1] = flowtest::Elem(1, 4, 2, 0, 0, 20, 20);
  q.elems[1].binds.push_back(Bind(1));
  CFunCode& code = Code(1, 0);
  Load();
  Draw();
  CLamp* lamp = Lamp(1);
  // Repeated looks must neither start the blinking nor flip the picture while the value is 0.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(lamp->ChooseImage(), CLamp::kOn);  // off: steady "on", paused
  EXPECT_FALSE(lamp->Blinking());
  code.amendValue = 1;
  EXPECT_EQ(lamp->ChooseImage(), CLamp::kOff);  // blinking starts at once
  EXPECT_TRUE(lamp->Blinking());
  // Each round waits until the thread is inside period number step, then grants exactly one step.
  // The thread cannot run ahead, as it sleeps again once that step is used up, so waiting grows by
  // one a round.
  for (int step = 1; step <= 3; ++step) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->cv.wait(lock, [&] { return shared->waiting == step; });
    ++shared->steps;
    shared->cv.notify_all();
    lock.unlock();
    std::unique_lock<std::mutex> again(shared->mutex);
    shared->cv.wait(again, [&] { return shared->waiting == step + 1 || lamp->BlinkCount() == step; });
  }
  {
    std::unique_lock<std::mutex> lock(shared->mutex);
    // A fourth period begun means the third blink is finished. No step is left, so the count stays
    // at 3 while it is checked.
    shared->cv.wait(lock, [&] { return shared->waiting == 4; });
  }
  EXPECT_EQ(lamp->BlinkCount(), 3);
  EXPECT_EQ(lamp->BlinkImage(), CLamp::kOn);  // off, on, off, on
  code.amendValue = 0;
  EXPECT_EQ(lamp->ChooseImage(), CLamp::kOn);
  EXPECT_FALSE(lamp->Blinking());
  page.UnLoadPage();  // the thread is asleep in a period: woken and joined
  EXPECT_TRUE(page.Elements().empty());
}

// Style 3 flips its code between 0 and 1 on a click; the style 0 lamp beside it shows that a click
// alone does not write.
TEST_F(Lamps, ToggleLampWritesOneAndZero) {
  q.elems[1] = flowtest::Elem(1, 4, 3, 0, 0, 20, 20);
  q.elems[1].binds.push_back(Bind(1));
  q.elems[2] = flowtest::Elem(2, 4, 0, 0, 0, 20, 20);  // steady lamps do nothing
  q.elems[2].binds.push_back(Bind(2));
  CFunCode& code = Code(1, 0);
  CFunCode& other = Code(2, 0);
  Load();
  Draw();
  Lamp(1)->OnClick(&host);
  EXPECT_EQ(code.amendValue, 1u);
  Lamp(1)->OnClick(&host);
  EXPECT_EQ(code.amendValue, 0u);
  Lamp(2)->OnClick(&host);
  EXPECT_EQ(other.amendValue, 0u);
}

class Coordinates : public PageFixture {
 protected:
  // A 300 by 200 coordinate with both axes from 0 to 10. The tests change single fields of this
  // record before Load.
  tagFlowElemRec Coord(unsigned id) {
    tagFlowElemRec e = flowtest::Elem(id, 40, 0, 0, 0, 300, 200);
    e.xAxis.minText = "0";
    e.xAxis.maxText = "10";
    e.xAxis.labelKind = 6;
    e.xAxis.labelText = "Hz";
    e.yAxis.minText = "0";
    e.yAxis.maxText = "10";
    e.yAxis.labelKind = 6;
    e.yAxis.labelText = "V";
    return e;
  }
  static tagFunElemPt Pt(const QString& x, const QString& y, int curve) {
    tagFunElemPt p;
    p.xText = x;
    p.yText = y;
    // The style of a point governs the segment that ends at it: a 1 on the second point curves the
    // line from the first.
    p.lineStyle = curve;
    p.yLabelKind = 6;
    p.yLabelText = y;
    return p;
  }
};

TEST_F(Coordinates, AxesPointsAndRangesGrowByTheCurve) {
  q.elems[1] = Coord(1);
  q.elems[1].points = {Pt("0", "0", 0), Pt("10", "5", 0)};
  Load();
  const auto calls = Of(Draw(), 1);
  auto* c = dynamic_cast<CCoordinate*>(page.Element(1));
  // The maximum grows by 1.2 twice: 10 x 1.2 x 1.2 = 14.4.
  EXPECT_FLOAT_EQ(c->XMax(), 14.4f);
  EXPECT_FLOAT_EQ(c->YMax(), 14.4f);
  // x label "Hz": 2 bytes x (int)(14 x 0.6) = 16 wide, 14 high
  EXPECT_EQ(c->Plot(), win::RectLTRB(8, 17, 281, 193));
  ASSERT_GE(calls.size(), 4u);
  // The first four calls are the y axis, its arrow head, the x axis and its arrow head. A head
  // reaches 5 back from the tip and 2 to either side, so the tip (8, 17) gives (6, 22) and (10,
  // 22).
  EXPECT_EQ(calls[0].pts, std::vector<QPoint>({{8, 17}, {8, 193}}));
  EXPECT_EQ(calls[1].pts, std::vector<QPoint>({{8, 17}, {6, 22}, {10, 22}}));
  EXPECT_EQ(calls[2].pts, std::vector<QPoint>({{281, 193}, {8, 193}}));
  EXPECT_EQ(calls[3].pts, std::vector<QPoint>({{281, 193}, {276, 191}, {276, 195}}));
  const tagCurvePoint& p = c->Curve()[1];
  // The plot is 281 - 8 = 273 wide and 193 - 17 = 176 high. x = 10 gives 189.58 + 8, cut to 197; y
  // = 5 gives 193 - 61.11, cut to 131, as rows count downwards.
  EXPECT_EQ(p.px, static_cast<int>(10 / 14.4f * 273 + 8));
  EXPECT_EQ(p.py, static_cast<int>(193 - 5 / 14.4f * 176));
  int dotted = 0;
  for (const tagDrawCall& d : calls)
    if (d.op == tagDrawCall::Line && d.pen.style == PS_DOT) ++dotted;
  EXPECT_EQ(dotted, 4);  // two projections per point
}

TEST_F(Coordinates, CurvedSegmentsAreBeziersWithThirdPoints) {
  q.elems[1] = Coord(1);
  q.elems[1].yAxis.maxText = "0";  // a maximum of 0 becomes 1
  q.elems[1].points = {Pt("0", "0", 0), Pt("10", "1", 1)};
  Load();
  const auto calls = Of(Draw(), 1);
  auto* c = dynamic_cast<CCoordinate*>(page.Element(1));
  EXPECT_FLOAT_EQ(c->YMax(), 1.2f * 1.2f);
  std::vector<QPoint> bezier;
  for (const tagDrawCall& d : calls)
    if (d.op == tagDrawCall::Bezier) bezier = d.pts;
  ASSERT_EQ(bezier.size(), 4u);
  const QPoint p0(c->Curve()[0].px, c->Curve()[0].py), p3(c->Curve()[1].px, c->Curve()[1].py);
  const int dx = p3.x() - p0.x(), dy = p3.y() - p0.y();
  // The inner points sit at 1/3 and 2/3 of the width but at 2/3 and 1/3 of the height. The
  // multiplication comes before the integer division: for dy = -122, 2 * dy / 3 is -81, while
  // doubling dy / 3 would give -80.
  EXPECT_EQ(bezier, std::vector<QPoint>(
                        {p0, {p0.x() + dx / 3, p0.y() + 2 * dy / 3}, {p0.x() + 2 * dx / 3, p0.y() + dy / 3}, p3}));
}

}  // namespace
