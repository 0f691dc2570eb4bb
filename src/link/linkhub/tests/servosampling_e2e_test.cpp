// The servo data service's sampling against the simulated servo drive over
// a pty: recorded blocks read sector by sector, streams in every layout, the
// mechanical-characteristic analyses, and link drops in the middle of each.
#include <algorithm>
#include <string>

#include "drivesim/servoanalyses.h"
#include "log/log.h"
#include "servotestsupport.h"

namespace {

using servotest::Code;
using servotest::Recorder;
using servotest::WaitFor;

constexpr int kPort = 42;
constexpr int kDevice = 6101;
constexpr unsigned kShortMs = 300;
// The time-out of requests that are meant to be answered: generous, since
// nothing measures it and a loaded machine must not turn a reply that is
// merely late into a failure.
constexpr unsigned kReadMs = 3000;
// How long the drive's analyses work: five interaction-heartbeat periods.
const int kAnalysisMs = 5 * static_cast<int>(bustest::SuiteTimings().servoBeatPeriodMs);
// A stream's idle limit in the tests that wait for it.
constexpr unsigned kTestIdleLimitMs = 500;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

using Records = std::vector<OSC_DATA>;

bool AnyComplete(const Records& r) {
  return std::any_of(r.begin(), r.end(), [](const OSC_DATA& d) { return d.IsComplete() && !d.bAbort; });
}
bool AnyAbort(const Records& r) { return Recorder::AnyAbort(r); }
// The records that carry samples.
Records WithSamples(const Records& r) {
  Records out;
  std::copy_if(r.begin(), r.end(), std::back_inserter(out), [](const OSC_DATA& d) { return !d.channels.empty(); });
  return out;
}

class SamplingE2E : public servotest::ServoTest {
 protected:
  SamplingE2E() : ServoTest(kPort) {}
  DataSrvTimings ServiceTimings() const override { return bustest::SuiteTimings(); }
  // The services made from now on end a stream after kTestIdleLimitMs without frames.
  void UseTestIdleLimit() {
    DataSrvTimings timings = ServiceTimings();
    timings.streamIdleLimitMs = kTestIdleLimitMs;
    owner()->SetSrvTimings(timings);
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServoTest::SetUp());
    servo->SetAnalysisMs(kAnalysisMs);
    // The analyses' blocks checked here are the drive's counter blocks.
    ASSERT_TRUE(servo->SetAnalysisSource(drivesim::kAnalysisFromCounter));
  }

  // Connected, with `recorder` attached and the sampling mode and trigger
  // position written.
  CDataSrvServoNew* Sampler(Recorder& recorder, int mode, int triggerPosition = 0) {
    CDataSrvServoNew* srv = Connected(kDevice);
    if (!srv) return nullptr;
    recorder.Attach(srv);
    SERVO_OSC_CONFIG config;
    config.nMode = mode;
    config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
    EXPECT_EQ(srv->SetOscConfig(&config), kSrvOk);
    SERVO_OSC_TRIGGER trigger;
    trigger.wPosition = static_cast<WORD>(triggerPosition);
    trigger.byFlags = SERVO_OSC_TRIGGER::WRITE_POSITION;
    EXPECT_EQ(srv->SetOscTrigger(&trigger), kSrvOk);
    return srv;
  }
  // The servo's stop writes of H3220 since `from`.
  std::size_t StopWritesSince(std::size_t from) {
    const std::vector<int> w = WritesSince(drivesim::kServoOscControlRegister, from);
    return static_cast<std::size_t>(std::count(w.begin(), w.end(), 2));
  }
};

// Each channel holds the drive's block samples from `rotate` on.
void ExpectBlock(const OSC_DATA& r, int block, int mode, int rotate) {
  const tagServoSampleMode& m = kServoSampleModes[mode];
  int channels = 0;
  for (int ch = 0; ch < 4; ++ch) {
    if (m.width[ch] == 0) {
      EXPECT_EQ(r.channels.count(static_cast<BYTE>(ch + 1)), 0u) << ch;
      continue;
    }
    ++channels;
    const auto it = r.channels.find(static_cast<BYTE>(ch + 1));
    ASSERT_NE(it, r.channels.end()) << ch;
    ASSERT_EQ(static_cast<int>(it->second.size()), m.samples) << ch;
    for (int j = 0; j < m.samples; j += 97) {
      EXPECT_EQ(it->second[static_cast<std::size_t>(j)],
                drivesim::ServoBlockSample(block, ch, (j + rotate) % m.samples, m.width[ch]))
          << "channel " << ch + 1 << " sample " << j;
    }
  }
  EXPECT_EQ(static_cast<int>(r.channels.size()), channels);
}

// ---- recorded blocks -------------------------------------------------------------------------

TEST_F(SamplingE2E, ABlockIsReadSectorBySectorAndEachChannelStartsAtTheTrigger) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 0, 100);
  ASSERT_NE(srv, nullptr);
  servo->SetTriggerPoint(40);
  servo->SetRecordMs(600);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  EXPECT_EQ(srv->StartOsc(), kSrvNoReply);  // already running
  // While the drive records, requests pass.
  auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
  EXPECT_TRUE(WaitFor([&] { return srv->ReadFunCode(speed.get(), kShortMs, true) == kSrvOk; }, 2000));
  EXPECT_TRUE(srv->GetOscRunnigState());

  ASSERT_TRUE(recorder.WaitFor(AnyComplete));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  const Records all = recorder.Records();
  // One notification per sector, then the whole block.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kServoSectors) + 1);
  for (int s = 0; s < kServoSectors; ++s) {
    const OSC_DATA& r = all[static_cast<std::size_t>(s)];
    EXPECT_EQ(r.nKind, OSC_KIND_BLOCK);
    EXPECT_EQ(r.nProgress, s + 1);
    EXPECT_EQ(r.nTotal, kServoSectors);
    EXPECT_EQ(r.nDevID, kDevice);
    EXPECT_FALSE(r.IsComplete());
    EXPECT_TRUE(r.channels.empty());
  }
  const OSC_DATA& block = all.back();
  EXPECT_TRUE(block.IsComplete());
  EXPECT_FALSE(block.bAbort);
  ExpectBlock(block, 0, 0, 40 - 100 + 1024);
  EXPECT_EQ(servo->SectorRequests(), kServoSectors);
  EXPECT_FALSE(srv->IsMonitorSuspended());  // a complete block resumes the monitor
}

TEST_F(SamplingE2E, WithoutATriggerPositionTheChannelsStayAsRecorded) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 1, 0);
  ASSERT_NE(srv, nullptr);
  servo->SetTriggerPoint(300);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor(AnyComplete));
  const Records blocks = WithSamples(recorder.Records());
  ASSERT_EQ(blocks.size(), 1u);
  ExpectBlock(blocks.front(), 0, 1, 0);  // channel 1 of 4 bytes, 3 and 4 of 2
}

TEST_F(SamplingE2E, FailedSectorsEndTheBlockAndTellTheObservers) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 0);
  ASSERT_NE(srv, nullptr);
  // Sector 5 fails twice (an error code not listed), sector 9 once (no
  // answer): the third failure of the block ends it.
  servo->FailSector(5, 2, 5);
  servo->FailSector(9, 1, -1);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor(AnyAbort));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  Records all = recorder.Records();
  EXPECT_EQ(all.back().nProgress, 9);
  EXPECT_TRUE(WithSamples(all).empty());
  EXPECT_EQ(servo->SectorRequests(), 12);

  // A listed error code ends the block at once and names itself.
  servo->FailSector(3, 1, kSectorErrorNoSector);
  const int requests = servo->SectorRequests();
  Recorder again;
  srv->DetachObServer(nullptr);
  again.Attach(srv);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(again.WaitFor(AnyAbort));
  EXPECT_EQ(CLog::Instance()->GetLastErrorW(), QStringLiteral("The sector does not exist"));
  EXPECT_EQ(servo->SectorRequests() - requests, 4);
}

// ---- streams ---------------------------------------------------------------------------------------

// A start sends the drive its stop writes first, awaiting no echoes; a
// drive that answers them late answers them while the start waits for its
// own echo. They are the stops', and the start goes on: the drive streams.
TEST_F(SamplingE2E, LateEchoesOfTheStopWritesLeaveTheStartItsOwnEcho) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 5);
  ASSERT_NE(srv, nullptr);
  const std::size_t from = servo->Writes(drivesim::kServoOscControlRegister).size();
  line.Faults().SetOnlyFunction(0x06);
  line.Faults().SetLateMs(150);  // many times the gap the stop writes' echoes are looked for in
  line.Faults().Set(drivesim::SimFault::LateReply, CDataSrvServoNew::kStopWrites);
  EXPECT_EQ(srv->StartOsc(), kSrvOk);
  std::vector<int> expected(CDataSrvServoNew::kStopWrites, 2);
  expected.push_back(1);
  EXPECT_EQ(WritesSince(drivesim::kServoOscControlRegister, from), expected);
  EXPECT_TRUE(line.WaitUntil([&] { return servo->Streaming(); }, servotest::kWaitMs));
  EXPECT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 3; }));
  line.Faults().SetOnlyFunction(-1);
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
}

TEST_F(SamplingE2E, EveryStreamModeSplitsItsFramesIntoTheirChannels) {
  for (int mode = 5; mode <= 9; ++mode) {
    SCOPED_TRACE(mode);
    Recorder recorder;
    CDataSrvServoNew* srv = Sampler(recorder, mode);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
    ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 3; }));
    // Requests wait while the stream runs.
    auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
    EXPECT_EQ(srv->ReadFunCode(speed.get(), kShortMs, true), kSrvBusy);

    const std::size_t stops = servo->Writes(drivesim::kServoOscControlRegister).size();
    EXPECT_EQ(srv->StopOsc(true), kSrvOk);
    EXPECT_FALSE(srv->GetOscRunnigState());
    // The stop writes await no reply: the drive may still be taking them.
    EXPECT_TRUE(line.WaitUntil(
        [&] {
          return StopWritesSince(stops) >= static_cast<std::size_t>(CDataSrvServoNew::kStopWrites) &&
                 !servo->Streaming();
        },
        servotest::kWaitMs));
    EXPECT_FALSE(srv->IsMonitorSuspended());
    EXPECT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);

    const tagServoSampleMode& m = kServoSampleModes[mode];
    const Records frames = recorder.Records();
    for (std::size_t f = 0; f < 3; ++f) {
      const OSC_DATA& r = frames[f];
      EXPECT_EQ(r.nKind, OSC_KIND_STREAM);
      EXPECT_FALSE(r.bAbort);
      for (int ch = 0; ch < 4; ++ch) {
        const auto it = r.channels.find(static_cast<BYTE>(ch + 1));
        if (m.width[ch] == 0) {
          EXPECT_EQ(it, r.channels.end());
          continue;
        }
        ASSERT_NE(it, r.channels.end()) << ch;
        ASSERT_EQ(static_cast<int>(it->second.size()), m.samples);
        for (int j = 0; j < m.samples; ++j) {
          EXPECT_EQ(it->second[static_cast<std::size_t>(j)],
                    drivesim::ServoStreamSample(static_cast<int>(f), ch, j, m.width[ch]))
              << "frame " << f << " channel " << ch + 1 << " sample " << j;
        }
      }
    }
    srv->DetachObServer(nullptr);
    owner()->DesDataSrv(kDevice);
    created.clear();
  }
}

// The frame number is one byte: past frame 127 it wraps, and every frame,
// the 128th too, carries its samples and a check sum that fits them. For
// the drive's counting signals and for its axis signals, each a case.
class AnUnpacedStream : public SamplingE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnUnpacedStream, CarriesEveryFrameWhole) {
  constexpr std::size_t kFrames = 260;
  // Frames at the rate a 115200-baud line carries them. At the mode's own
  // sample rate (six times that) a reader that a loaded machine stalls for
  // longer than the pseudo-terminal holds loses bytes, as on a real line,
  // and the stream rightly ends on the check sum.
  servo->SetFramePeriodUs(drivesim::kServoFullRateFramePeriodUs);
  ASSERT_TRUE(servo->SetSignals(GetParam()));
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 5);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= kFrames || AnyAbort(r); }));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  const Records frames = recorder.Records();
  ASSERT_FALSE(AnyAbort(frames)) << CLog::Instance()->GetLastErrorW().toStdString();
  ASSERT_GE(frames.size(), kFrames);
  const tagServoSampleMode& m = kServoSampleModes[5];
  for (std::size_t f = 0; f < kFrames; ++f) {
    for (int ch = 0; ch < 4; ++ch) {
      const std::vector<std::int32_t>& got = frames[f].channels.at(static_cast<BYTE>(ch + 1));
      ASSERT_EQ(static_cast<int>(got.size()), m.samples);
      for (int j = 0; j < m.samples; ++j) {
        ASSERT_EQ(got[static_cast<std::size_t>(j)] & 0xFFFF, servo->StreamSample(static_cast<int>(f), ch, j) & 0xFFFF)
            << "frame " << f << " channel " << ch + 1 << " sample " << j;
      }
    }
  }
  srv->DetachObServer(nullptr);
  owner()->DesDataSrv(kDevice);
  created.clear();
}

INSTANTIATE_TEST_SUITE_P(SamplingE2E, AnUnpacedStream, ::testing::Values("counter", "axis"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(SamplingE2E, AStreamFrameWithABadCheckSumEndsTheStreamAndTellsTheObservers) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 5);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 2; }));
  servo->CorruptNextStreamFrames(1);
  ASSERT_TRUE(recorder.WaitFor(AnyAbort));
  EXPECT_EQ(CLog::Instance()->GetLastErrorW(), QStringLiteral("The oscilloscope's data failed its check."));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  EXPECT_TRUE(line.WaitUntil([&] { return !servo->Streaming(); }, servotest::kWaitMs));
}

TEST_F(SamplingE2E, AStreamThatFallsSilentEndsAfterItsIdleLimit) {
  Recorder recorder;
  UseTestIdleLimit();
  CDataSrvServoNew* srv = Sampler(recorder, 8);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 2; }));
  servo->PauseStream(true);
  ASSERT_TRUE(recorder.WaitFor(AnyAbort, static_cast<int>(srv->Timings().streamIdleLimitMs) + servotest::kWaitMs));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
}

// ---- analyses ---------------------------------------------------------------------------------------

TEST_F(SamplingE2E, TheClosedLoopAnalysisPreparesTheDriveKeepsItsHeartbeatAndReadsOneBlock) {
  Recorder recorder;
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  recorder.Attach(srv);
  int parameters[2] = {111, 222};
  int result = 0;
  ASSERT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvOk);
  EXPECT_EQ(result, 8000);
  EXPECT_TRUE(srv->GetOscRunnigState());
  EXPECT_TRUE(srv->IsAnalysing());
  EXPECT_EQ(srv->GetSampleMode(), 3);
  EXPECT_EQ(servo->Writes(0x2F34), std::vector<int>{111});  // H2F52
  EXPECT_EQ(servo->Writes(0x2F35), std::vector<int>{222});  // H2F53
  EXPECT_EQ(servo->Register(0x2F38), 1);                    // H2F56
  EXPECT_EQ(servo->Register(drivesim::kServoModeRegister), 3);

  ASSERT_TRUE(recorder.WaitFor(AnyComplete));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  const Records blocks = WithSamples(recorder.Records());
  ASSERT_EQ(blocks.size(), 1u);
  ExpectBlock(blocks.front(), 0, 3, 0);
  EXPECT_EQ(blocks.front().nTotal, kServoSectors);
  // The heartbeat ran while the drive worked and ended with the analysis.
  EXPECT_GE(servo->BeatCount(), 2);
  EXPECT_FALSE(srv->InteractionBeatRunning());
  EXPECT_EQ(servo->Writes(drivesim::kServoBeatRegister).back(), 40);
  EXPECT_EQ(servo->Writes(drivesim::kServoAnalysisGoRegister), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(servo->Writes(0x2F08), (std::vector<int>{1, 0}));
}

TEST_F(SamplingE2E, TheOpenLoopAnalysisReadsFiveBlocksAndCompletesWithTheLast) {
  Recorder recorder;
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  recorder.Attach(srv);
  SERVO_OPENLOOP_ANALY record;
  record.nParameter = 77;
  int result = 0;
  ASSERT_EQ(srv->StartOpenLoopRigAnaly(&record, &result), kSrvOk);
  EXPECT_EQ(servo->Writes(0x2F39), std::vector<int>{77});  // H2F57
  EXPECT_EQ(servo->Register(0x2F38), 2);                   // H2F56
  ASSERT_TRUE(recorder.WaitFor(AnyComplete, 4 * servotest::kWaitMs));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));

  const Records all = recorder.Records();
  EXPECT_EQ(all.back().nProgress, 5 * kServoSectors);
  EXPECT_EQ(all.back().nTotal, 5 * kServoSectors);
  const Records blocks = WithSamples(all);
  ASSERT_EQ(blocks.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    const OSC_DATA& b = blocks[static_cast<std::size_t>(k)];
    EXPECT_EQ(b.nBlock, k);
    EXPECT_EQ(b.IsComplete(), k == 4) << k;
    ExpectBlock(b, k, 3, 0);
  }
  EXPECT_EQ(servo->Writes(drivesim::kServoBlockIndexRegister), (std::vector<int>{0, 1, 2, 3, 4, 0}));
}

TEST_F(SamplingE2E, TheSecondClosedLoopAnalysisReadsTwoBlocks) {
  Recorder recorder;
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  recorder.Attach(srv);
  int parameters[1] = {333};
  int result = 0;
  ASSERT_EQ(srv->StartNewCloseLoopRigAnaly(parameters, &result), kSrvOk);
  EXPECT_EQ(servo->Writes(0x2F34), std::vector<int>{333});
  EXPECT_TRUE(servo->Writes(0x2F35).empty());
  ASSERT_TRUE(recorder.WaitFor(AnyComplete, 2 * servotest::kWaitMs));
  const Records blocks = WithSamples(recorder.Records());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_FALSE(blocks[0].IsComplete());
  EXPECT_TRUE(blocks[1].IsComplete());
  EXPECT_EQ(blocks[1].nTotal, 2 * kServoSectors);
  ExpectBlock(blocks[1], 1, 3, 0);
}

TEST_F(SamplingE2E, AnAnalysisIsRefusedWhenTheDriveOrTheServiceIsNotReady) {
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  int parameters[2] = {1, 2};
  int result = 0;
  // A rate the drive must not report: the analysis state is abandoned.
  servo->SetRegister(drivesim::kServoAnalysisRateRegister, 7000);
  EXPECT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvBadReply);
  EXPECT_EQ(servo->Writes(drivesim::kServoAnalysisStateRegister), std::vector<int>{0});
  EXPECT_FALSE(srv->GetOscRunnigState());
  EXPECT_FALSE(srv->InteractionBeatRunning());
  // The drive is not ready (bit 15 set).
  servo->SetRegister(drivesim::kServoAnalysisRateRegister, 8000);
  servo->SetRegister(drivesim::kServoAnalysisStateRegister, 0xC000);
  EXPECT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvBadReply);
  servo->SetRegister(drivesim::kServoAnalysisStateRegister, 0x4000);
  // A refused write of the parameters.
  servo->RefuseWritesTo(0x2F35, drivesim::kServoErrorParameter);
  EXPECT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvBadReply);
  servo->RefuseWritesTo(0x2F35, 0);
  EXPECT_FALSE(servo->Analysing());

  // The oscilloscope runs.
  SERVO_OSC_CONFIG config;
  config.nMode = 5;
  config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
  ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  EXPECT_EQ(srv->StartOpenLoopRigAnaly(nullptr, &result), kSrvBadReply);
  SERVO_OPENLOOP_ANALY record;
  EXPECT_EQ(srv->StartOpenLoopRigAnaly(&record, &result), kSrvNoReply);
  EXPECT_EQ(CLog::Instance()->GetLastErrorCode(), kLastErrorAnalysisOscRunning);
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  // Offline.
  srv->CloseConnect();
  EXPECT_EQ(srv->StartNewCloseLoopRigAnaly(parameters, &result), kSrvOffline);
}

TEST_F(SamplingE2E, BadAnalysisDataEndTheAnalysisAndItsHeartbeat) {
  Recorder recorder;
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  recorder.Attach(srv);
  servo->SetAnalysisDataError(true);
  int parameters[2] = {1, 2};
  int result = 0;
  ASSERT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor(AnyAbort));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  EXPECT_FALSE(srv->InteractionBeatRunning());
  EXPECT_EQ(servo->Writes(drivesim::kServoBeatRegister).back(), 40);
  EXPECT_TRUE(WithSamples(recorder.Records()).empty());
}

TEST_F(SamplingE2E, AnAnalysisStoppedBeforeItsDataEndsOnTheDriveToo) {
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  servo->SetAnalysisMs(60000);
  int parameters[2] = {1, 2};
  int result = 0;
  ASSERT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return servo->BeatCount() >= 2; }));
  EXPECT_TRUE(servo->Analysing());
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  EXPECT_FALSE(srv->InteractionBeatRunning());
  EXPECT_FALSE(servo->Analysing());
  EXPECT_EQ(servo->Writes(drivesim::kServoBeatRegister).back(), 40);
  // The stop joined the heartbeat's thread: a read's round trip sees every
  // request sent before it answered, and no beat among them.
  const int beats = servo->BeatCount();
  auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
  EXPECT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
  EXPECT_EQ(servo->BeatCount(), beats);
}

// ---- link drops and destruction ---------------------------------------------------------------------

// A recorder that goes while its service lives detaches itself: the
// service's sampling threads never notify a recorder that is gone.
TEST_F(SamplingE2E, ARecorderThatGoesFirstLeavesItsService) {
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  {
    Recorder gone;
    gone.Attach(srv);
    EXPECT_EQ(srv->AttachObServer(nullptr), 1);
  }
  EXPECT_EQ(srv->AttachObServer(nullptr), 0);
}

TEST_F(SamplingE2E, ALinkDropInTheMiddleOfAStreamEndsItAndEveryThreadIsJoined) {
  Recorder recorder;
  UseTestIdleLimit();
  CDataSrvServoNew* srv = Sampler(recorder, 5);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 3; }));
  line.Stop();  // the line hangs up
  ASSERT_TRUE(recorder.WaitFor(AnyAbort, static_cast<int>(srv->Timings().streamIdleLimitMs) + servotest::kWaitMs));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  Destroy(kDevice);
}

TEST_F(SamplingE2E, ALinkDropWhileTheDriveRecordsEndsTheBlock) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 0);
  ASSERT_NE(srv, nullptr);
  servo->SetRecordMs(60000);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  line.Stop();
  ASSERT_TRUE(recorder.WaitFor(AnyAbort));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  Destroy(kDevice);
}

TEST_F(SamplingE2E, ALinkDropInTheMiddleOfAnAnalysisEndsItAndItsHeartbeat) {
  Recorder recorder;
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  recorder.Attach(srv);
  servo->SetAnalysisMs(60000);
  int parameters[2] = {1, 2};
  int result = 0;
  ASSERT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return servo->BeatCount() >= 1; }));
  line.Stop();
  ASSERT_TRUE(recorder.WaitFor(AnyAbort));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState() && !srv->InteractionBeatRunning(); }));
  Destroy(kDevice);
}

TEST_F(SamplingE2E, DestroyingAServiceWhileItSamplesStopsTheDrive) {
  Recorder recorder;
  CDataSrvServoNew* srv = Sampler(recorder, 6);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 2; }));
  Destroy(kDevice);
  EXPECT_TRUE(line.WaitUntil([&] { return !servo->Streaming(); }, servotest::kWaitMs));

  // And while an analysis runs: the drive is told that it ends.
  srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  servo->SetAnalysisMs(60000);
  int parameters[2] = {1, 2};
  int result = 0;
  ASSERT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return servo->BeatCount() >= 1; }));
  Destroy(kDevice);
  EXPECT_FALSE(servo->Analysing());
  EXPECT_EQ(servo->Writes(drivesim::kServoBeatRegister).back(), 40);
}

}  // namespace
