// The record path of the bus oscilloscopes: the records it drops before any
// slot is indexed, both alignment rules with modules that deliver at
// different rates, the full graph (saved, cleared, nothing lost), and the
// time-out record.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <mutex>
#include <thread>

#include "eventwait.h"
#include "linkhub/iobserver.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/scopesupport.h"
#include "waveview/waveviewapi.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) { return zelktest::WaitUntil(done, limitMs); }

constexpr int kModuleA = 5;
constexpr int kModuleB = 7;

// A window that answers the sink as the oscilloscopes do.
class Window : public QWidget, public CMsgReceiver {
 public:
  CBusStreamSink* sink = nullptr;
  int stops = 0;
  LRESULT OnMessage(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg == WM_BUS_SINK_FULL) sink->HandleFull();
    if (msg == WM_OSC_STOP && lParam == OSC_STOP_TIMEOUT) ++stops;
    return 0;
  }
};

OSC_DATA Record(int module, std::map<BYTE, std::vector<std::int32_t>> channels) {
  OSC_DATA d;
  d.nModuleID = module;
  d.nKind = OSC_KIND_STREAM;
  d.channels = std::move(channels);
  return d;
}

// Rows first..first+n-1 of a module: channel c's row r is base + r x 10 + c.
std::vector<std::int32_t> Rows(int base, int channel, int first, int n) {
  std::vector<std::int32_t> v;
  for (int r = first; r < first + n; ++r) v.push_back(base + r * 10 + channel);
  return v;
}

class BusSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(400, 300);
    ASSERT_TRUE(graph.CreateWaveWnd(0, &host, QRect(0, 0, 400, 300)));
    for (int i = 0; i < 12; ++i) {
      QString name = QString("c%1").arg(i);
      curves.push_back(graph.CreateNewCurve(name, 0));
    }
    window.sink = &sink;
    std::vector<SINK_SLOT> slotList(12);
    for (int i = 0; i < 12; ++i)
      slotList[static_cast<std::size_t>(i)] = {curves[static_cast<std::size_t>(i)], false, 0};
    slotList[2].curve = nullptr;  // module A's channel 3 has no curve
    sink.SetSlots({kModuleA, kModuleB}, slotList);
  }
  void TearDown() override { sink.Stop(); }
  void Feed(OSC_DATA d) { sink.OnOscData(&d); }
  void Drain(std::uint64_t frames) {
    ASSERT_TRUE(WaitFor([&] { return sink.FramesDrawn() + sink.RecordsDropped() >= frames; }));
  }

  QWidget host;
  CWaveViewAPI graph;
  std::vector<CCurveBase*> curves;
  Window window;
  CBusStreamSink sink{&graph, HWND(&window), ALIGN_SMALLEST, SinkTimings{1, 5, 1}};
};

}  // namespace

TEST(BusSample, SignAndDecimals) {
  EXPECT_EQ(ScaleBusSample(0xFFFF, true, 0), -1.0f);
  EXPECT_EQ(ScaleBusSample(0xFFFF, false, 0), 65535.0f);
  EXPECT_FLOAT_EQ(ScaleBusSample(0xFF38, true, 2), -2.0f);
  EXPECT_FLOAT_EQ(ScaleBusSample(12345, false, 4), 1.2345f);
  EXPECT_FLOAT_EQ(ScaleBusSample(15, false, 5), 15.0f);
}

TEST(BusAlign, LengthsOfBothRules) {
  struct Case {
    std::vector<int> counters;
    int smallest, largest;
  } cases[] = {{{0, 0, 0}, 0, 0}, {{100, 0, 0}, 100, 100}, {{100, 40, 0}, 40, 100}, {{3, 9, 5}, 3, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(AlignedLength(c.counters, ALIGN_SMALLEST), c.smallest);
    EXPECT_EQ(AlignedLength(c.counters, ALIGN_LARGEST), c.largest);
  }
}

TEST_F(BusSinkTest, RecordsWithoutASlotAreDroppedWhole) {
  sink.Start();
  Feed(Record(kModuleA, {{1, Rows(0, 1, 0, 5)}, {7, Rows(0, 7, 0, 5)}}));  // channel 7
  Feed(Record(kModuleA, {{1, Rows(0, 1, 0, 5)}, {2, Rows(0, 2, 0, 4)}}));  // unequal lengths
  Feed(Record(kModuleA, {{1, Rows(0, 1, 0, 5)}, {3, Rows(0, 3, 0, 5)}}));  // a slot without curve
  Feed(Record(3, {{1, Rows(0, 1, 0, 5)}}));                                // not one of the modules
  Feed(Record(kModuleA, {{0, Rows(0, 0, 0, 5)}}));                         // channel 0
  std::map<BYTE, std::vector<std::int32_t>> seven;
  for (BYTE c = 1; c <= 6; ++c) seven[c] = Rows(0, c, 0, 2);
  seven[8] = Rows(0, 8, 0, 2);
  Feed(Record(kModuleB, seven));  // more than six channels
  Drain(6);
  EXPECT_EQ(sink.RecordsDropped(), 6u);
  EXPECT_EQ(sink.FramesDrawn(), 0u);
  sink.Stop();
  EXPECT_EQ(sink.Counters(), (std::vector<int>{0, 0}));
  EXPECT_EQ(graph.GetCurDataLen(), 0);
}

TEST_F(BusSinkTest, SmallestRuleWaitsForTheSlowestModuleThatDelivers) {
  sink.Start();
  // A: 100 rows before B delivers: the length follows A.
  Feed(Record(kModuleA, {{1, Rows(1000, 1, 0, 100)}, {2, Rows(1000, 2, 0, 100)}}));
  Drain(1);
  EXPECT_EQ(graph.GetCurDataLen(), 100);
  // B: 40 rows: the slowest module that delivers holds the length.
  Feed(Record(kModuleB, {{4, Rows(5000, 4, 0, 40)}}));
  Drain(2);
  EXPECT_EQ(graph.GetCurDataLen(), 100);
  // B passes A's count: the length waits for the slower of the two, now A.
  Feed(Record(kModuleB, {{4, Rows(5000, 4, 40, 70)}}));
  Drain(3);
  EXPECT_EQ(graph.GetCurDataLen(), 100);
  Feed(Record(kModuleA, {{1, Rows(1000, 1, 100, 20)}, {2, Rows(1000, 2, 100, 20)}}));
  Drain(4);
  EXPECT_EQ(graph.GetCurDataLen(), 110);
  sink.Stop();
  EXPECT_EQ(sink.Counters(), (std::vector<int>{120, 110}));
  // Every curve holds its module's rows in order, by value.
  for (int r = 0; r < 120; ++r) ASSERT_EQ(curves[1]->GetData()[r], 1000 + r * 10 + 2);
  for (int r = 0; r < 110; ++r) ASSERT_EQ(curves[9]->GetData()[r], 5000 + r * 10 + 4);
}

TEST_F(BusSinkTest, LargestRuleFollowsTheFastestModule) {
  CBusStreamSink wn(&graph, nullptr, ALIGN_LARGEST, SinkTimings{1, 5, 1});
  std::vector<SINK_SLOT> slotList(12);
  for (int i = 0; i < 12; ++i) slotList[static_cast<std::size_t>(i)] = {curves[static_cast<std::size_t>(i)], false, 0};
  wn.SetSlots({kModuleA, kModuleB}, slotList);
  wn.Start();
  OSC_DATA a = Record(kModuleA, {{1, Rows(0, 1, 0, 100)}});
  wn.OnOscData(&a);
  ASSERT_TRUE(WaitFor([&] { return wn.FramesDrawn() >= 1; }));
  EXPECT_EQ(graph.GetCurDataLen(), 100);
  OSC_DATA b = Record(kModuleB, {{1, Rows(0, 1, 0, 40)}});
  wn.OnOscData(&b);
  ASSERT_TRUE(WaitFor([&] { return wn.FramesDrawn() >= 2; }));
  EXPECT_EQ(graph.GetCurDataLen(), 100);
  OSC_DATA b2 = Record(kModuleB, {{1, Rows(0, 1, 40, 70)}});
  wn.OnOscData(&b2);
  ASSERT_TRUE(WaitFor([&] { return wn.FramesDrawn() >= 3; }));
  EXPECT_EQ(graph.GetCurDataLen(), 110);
  wn.Stop();
}

TEST_F(BusSinkTest, AFullGraphIsSavedClearedAndLosesNoRow) {
  std::mutex m;
  std::vector<SINK_SNAPSHOT> saved;
  sink.SetSaveFunction([&](const SINK_SNAPSHOT& s) {
    std::lock_guard<std::mutex> lock(m);
    saved.push_back(s);
  });
  sink.SetCapacity(50);
  sink.Start();
  Feed(Record(kModuleA, {{1, Rows(0, 1, 0, 30)}}));
  Feed(Record(kModuleB, {{1, Rows(9000, 1, 0, 30)}}));
  // A runs ahead: its store fills at 50 rows while the aligned length is 30.
  Feed(Record(kModuleA, {{1, Rows(0, 1, 30, 30)}}));
  Drain(3);
  ASSERT_TRUE(WaitFor([&] { return sink.StoresSaved() >= 1; }));
  sink.Stop();
  EXPECT_EQ(sink.FullGraphs(), 1);
  ASSERT_EQ(saved.size(), 1u);
  const SINK_SNAPSHOT& s = saved[0];
  ASSERT_EQ(s.rows, 30);
  for (int r = 0; r < 30; ++r) {
    ASSERT_EQ(s.columns[0][static_cast<std::size_t>(r)], r * 10 + 1);
    ASSERT_EQ(s.columns[6][static_cast<std::size_t>(r)], 9000 + r * 10 + 1);
  }
  // A's rows 30..59 start the new graph; nothing was lost.
  EXPECT_EQ(sink.Counters(), (std::vector<int>{30, 0}));
  EXPECT_EQ(graph.GetCurDataLen(), 30);
  for (int r = 0; r < 30; ++r) ASSERT_EQ(curves[0]->GetData()[r], (30 + r) * 10 + 1) << r;
}

TEST_F(BusSinkTest, TheTimeOutRecordPostsOneStop) {
  sink.Start();
  OSC_DATA abort;
  abort.bAbort = true;
  sink.OnOscData(&abort);
  sink.OnOscData(&abort);
  ASSERT_TRUE(WaitFor([&] { return window.stops >= 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.stops, 1);
}

TEST_F(BusSinkTest, StopReleasesAConsumerWaitingForTheWindow) {
  // Nobody answers the full-graph notice: the stop still joins at once.
  Window deaf;
  CBusStreamSink lone(&graph, HWND(&deaf), ALIGN_SMALLEST, SinkTimings{1, 5, 1});
  std::vector<SINK_SLOT> slotList(12);
  for (int i = 0; i < 12; ++i) slotList[static_cast<std::size_t>(i)] = {curves[static_cast<std::size_t>(i)], false, 0};
  lone.SetSlots({kModuleA, kModuleB}, slotList);
  lone.SetCapacity(10);
  lone.Start();
  OSC_DATA a = Record(kModuleA, {{1, Rows(0, 1, 0, 20)}});
  lone.OnOscData(&a);
  ASSERT_TRUE(WaitFor([&] { return lone.RecordsQueued() >= 1; }));
  lone.Stop();
  EXPECT_FALSE(lone.Running());
  // The late notice finds nothing to do: the graph keeps its rows.
  const int len = graph.GetCurDataLen();
  deaf.sink = &lone;
  QCoreApplication::processEvents();
  lone.HandleFull();
  EXPECT_EQ(graph.GetCurDataLen(), len);
}
