// The sampling path without a drive: records handed to the sampler as a
// data service hands them, decoded into a shown graph's curves.
#include "scopeaxis/scopesampler.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "scopeaxis/scopedecode.h"
#include "scopebase/scopesupport.h"
#include "waveview/waveviewapi.h"
#include "winui/messagerecorder.h"

namespace {

constexpr int kWaitMs = 10000;

struct Scope {
  Scope() {
    page.resize(400, 300);
    graph.CreateWaveWnd(0, &page, QRect(0, 0, 400, 300));
    for (int i = 0; i < 4 + 32; ++i) {
      QString name = QString("c%1").arg(i);
      curves.push_back(graph.CreateNewCurve(name));
    }
    for (int ch = 0; ch < 4; ++ch) {
      channels[ch].kind = scope::CHN_VARIABLE;
      channels[ch].isSigned = true;
      channels[ch].curve = curves[static_cast<std::size_t>(ch)];
    }
    for (int b = 0; b < 16; ++b) {
      channels[2].bits[b] = curves[static_cast<std::size_t>(4 + b)];
      channels[3].bits[b] = curves[static_cast<std::size_t>(20 + b)];
    }
  }
  QWidget page;
  CWaveViewAPI graph;
  std::vector<CCurveBase*> curves;
  SCOPE_CHANNEL channels[4];
};

OSC_DATA Stream(int channels, int samples, int first) {
  OSC_DATA d;
  d.nKind = OSC_KIND_STREAM;
  for (int ch = 1; ch <= channels; ++ch) {
    std::vector<std::int32_t>& v = d.channels[static_cast<BYTE>(ch)];
    for (int i = 0; i < samples; ++i) v.push_back(first + i);
  }
  return d;
}

TEST(ScopeSampler, BitChannelsFillTheirBitCurvesAndTheFirstTwoSlotsStayAnalog) {
  Scope s;
  s.channels[0].kind = scope::CHN_DI;  // slot 0 is analog whatever its entry says
  s.channels[2].kind = scope::CHN_DI;
  s.channels[3].kind = scope::CHN_DO;
  CScopeSampler sampler(&s.graph, HWND(&s.page));
  sampler.SetChannels(s.channels);
  sampler.Start(0, false);
  sampler.PushSample(0, 0x0000FFFF);
  sampler.PushSample(2, 0x3FF | 0x400);  // DI: ten bits, bit 10 ignored
  sampler.PushSample(3, 0xA5);
  sampler.Stop();
  EXPECT_FLOAT_EQ(s.curves[0]->GetData()[0], -1.f);
  for (int b = 0; b < 10; ++b) EXPECT_FLOAT_EQ(s.curves[static_cast<std::size_t>(4 + b)]->GetData()[0], 1.f) << b;
  EXPECT_FALSE(s.curves[4 + 10]->IsAllocated());  // an eleventh bit curve gets nothing
  const float dout[8] = {1, 0, 1, 0, 0, 1, 0, 1};
  for (int b = 0; b < 8; ++b) EXPECT_FLOAT_EQ(s.curves[static_cast<std::size_t>(20 + b)]->GetData()[0], dout[b]) << b;
  EXPECT_FALSE(s.curves[20 + 8]->IsAllocated());
}

TEST(ScopeSampler, ABlockWithUnequalChannelsDrawsAndPostsNothing) {
  Scope s;
  CScopeSampler sampler(&s.graph, HWND(&s.page));
  sampler.SetChannels(s.channels);
  CMessageRecorder recorder;
  sampler.Start(0, false);
  OSC_DATA block;
  block.nKind = OSC_KIND_BLOCK;
  block.wComplete = 1;
  block.channels[1] = std::vector<std::int32_t>(1024, 5);
  block.channels[2] = std::vector<std::int32_t>(1023, 5);
  sampler.OnOscData(&block);
  EXPECT_EQ(s.graph.GetCurDataLen(), 0);
  EXPECT_EQ(sampler.RecordsDropped(), 1u);
  block.channels[2].push_back(5);
  OSC_DATA progress;
  progress.nKind = OSC_KIND_BLOCK;
  progress.nProgress = 32;
  sampler.OnOscData(&progress);
  sampler.OnOscData(&block);
  EXPECT_EQ(s.graph.GetCurDataLen(), 1024);
  sampler.Stop();
  const auto posted = recorder.PostedTo(&s.page);
  EXPECT_EQ(posted, (std::vector<UINT>{WM_OSC_PROGRESS, WM_OSC_FINISHED}));
  EXPECT_EQ(recorder.To(&s.page)[0].lParam, 32);
}

// A full buffer goes to the save thread; sampling goes on while it writes.
TEST(ScopeSampler, AFullBufferIsSavedOffTheConsumerThreadOnce) {
  Scope s;
  SamplerTimings timings;
  timings.idleWaitMs = 2;
  timings.redrawMs = 20;
  // The save function holds the file "open" until the test releases it; the
  // release also comes when the test ends early, before the sampler joins.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  bool entered = false;
  CScopeSampler sampler(&s.graph, HWND(&s.page), timings);
  struct Releaser {
    std::mutex& m;
    std::condition_variable& cv;
    bool& release;
    ~Releaser() {
      {
        std::lock_guard<std::mutex> lock(m);
        release = true;
      }
      cv.notify_all();
    }
  } releaser{m, cv, release};
  sampler.SetChannels(s.channels);
  std::atomic<int> saves{0};
  std::atomic<int> rows{0};
  std::atomic<float> lastSample{0};
  sampler.SetSaveFunction([&](const SCOPE_SNAPSHOT& snap) {
    rows = snap.rows;
    lastSample = snap.columns[3].back();
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });  // a slow file
    ++saves;
  });
  sampler.Start(5, true);
  constexpr int kPerRecord = 16;
  constexpr int kRecords = WAVE_MAX_SAMPLES / kPerRecord + 100;  // a full buffer and more
  for (int r = 0; r < kRecords; ++r) {
    OSC_DATA d = Stream(4, kPerRecord, (r * kPerRecord) % 30000);
    sampler.OnOscData(&d);
  }
  // Everything is drawn although the save has not finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sampler.FramesDrawn() == static_cast<std::uint64_t>(kRecords); }, kWaitMs));
  // The save thread works on its own: the test waits until it is in the save.
  bool inSave = false;
  {
    std::unique_lock<std::mutex> lock(m);
    inSave = cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return entered; });
  }
  ASSERT_TRUE(inSave);
  EXPECT_EQ(saves.load(), 0);
  EXPECT_EQ(rows.load(), WAVE_MAX_SAMPLES);
  EXPECT_FLOAT_EQ(lastSample.load(), static_cast<float>((WAVE_MAX_SAMPLES - 1) % 30000));
  EXPECT_EQ(s.graph.GetCurDataLen(), 100 * kPerRecord);  // the graph starts again after a full buffer
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  sampler.Stop();  // joins the save thread after its file
  EXPECT_EQ(saves.load(), 1);
  EXPECT_EQ(sampler.BuffersSaved(), 1u);
  EXPECT_EQ(sampler.RecordsDropped(), 0u);
}

TEST(ScopeSampler, MalformedStreamRecordsAreDroppedAndTheirFrameReturned) {
  Scope s;
  CScopeSampler sampler(&s.graph, HWND(&s.page));
  sampler.SetChannels(s.channels);
  sampler.Start(5, false);  // no consumer: the frames stay queued
  OSC_DATA uneven = Stream(2, 16, 0);
  uneven.channels[2].pop_back();
  sampler.OnOscData(&uneven);
  OSC_DATA five = Stream(4, 16, 0);
  five.channels[5] = std::vector<std::int32_t>(16, 0);
  sampler.OnOscData(&five);
  EXPECT_EQ(sampler.RecordsDropped(), 2u);
  EXPECT_EQ(sampler.Frames().DataCount(), 0u);
  EXPECT_EQ(sampler.Frames().FreeCount(), static_cast<std::size_t>(kOscFramePoolSize));
  OSC_DATA good = Stream(4, 16, 0);
  sampler.OnOscData(&good);
  EXPECT_EQ(sampler.Frames().DataCount(), 1u);
  sampler.Stop();
}

}  // namespace
