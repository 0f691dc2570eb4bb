// The TQ170 data service against the simulated TQ170 inverter over a pty:
// connection and heartbeat, reads and writes of its 16-bit codes with
// time-outs, error replies and bad check bytes, the oscilloscope's command
// frames, the 68-byte stream in every channel layout, gaps filled, the wrap
// of the frame numbers, bad data and silence ending the stream, and link
// drops in the middle of a sampling. The frame parser is also fed by hand.
#include <algorithm>
#include <array>
#include <list>

#include "drivesim/tq170drive.h"
#include "linkhub/datasrvtq170osc.h"
#include "linkhub/prtcbase.h"
#include "log/log.h"
#include "servotestsupport.h"

namespace {

using drivesim::SimFault;
using drivesim::Tq170DataFrame;
using drivesim::Tq170FrameWord;
using servotest::Code;
using servotest::Recorder;
using servotest::WaitFor;
using Records = std::vector<OSC_DATA>;

constexpr int kPort = 43;
constexpr int kDevice = 7001;
constexpr unsigned kShortMs = 300;
// The time-out of requests that are meant to be answered: generous, since
// nothing measures it and a loaded machine must not turn a reply that is
// merely late into a failure.
constexpr unsigned kReadMs = 3000;
constexpr unsigned kTestIdleLimitMs = 300;  // the stream's idle limit in these tests

// Codes of the sample inverter.
constexpr WORD kSignedAddress = 0xFA08;   // FA-08, signed 16 bit, -32768..32767
constexpr WORD kLimitedAddress = 0xF008;  // F0-08, 0..32000
constexpr WORD kWideAddress = 0x7014;     // U0-20, 32 bit, read only
constexpr WORD kStatusAddress = 0x7000;   // U0-00

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

// Channel enables as the configuration record carries them.
int Enables(std::initializer_list<int> channels) {
  int bits = 0;
  for (int ch : channels) bits |= 1 << (8 * (ch - 1));
  return bits;
}

// The frame number a stream record carries (the next expected one, less one).
int FrameOf(const OSC_DATA& r) { return (r.wComplete + kTq170FrameNumbers - 1) % kTq170FrameNumbers; }

// The record holds frame `frame` split over `channels` (channel numbers in order).
::testing::AssertionResult HoldsFrame(const OSC_DATA& r, int frame, const std::vector<int>& channels) {
  const int c = static_cast<int>(channels.size());
  const int samples = kTq170FrameDataBytes / (2 * c);
  if (r.channels.size() != channels.size()) return ::testing::AssertionFailure() << r.channels.size() << " channels";
  for (int k = 0; k < c; ++k) {
    const auto it = r.channels.find(static_cast<BYTE>(channels[static_cast<std::size_t>(k)]));
    if (it == r.channels.end()) return ::testing::AssertionFailure() << "no channel " << channels[k];
    if (static_cast<int>(it->second.size()) != samples)
      return ::testing::AssertionFailure() << it->second.size() << " samples in channel " << channels[k];
    for (int j = 0; j < samples; ++j) {
      if (it->second[static_cast<std::size_t>(j)] != Tq170FrameWord(frame, j * c + k))
        return ::testing::AssertionFailure()
               << "channel " << channels[k] << " sample " << j << " is not of frame " << frame;
    }
  }
  return ::testing::AssertionSuccess();
}

bool AnyAbort(const Records& r) { return Recorder::AnyAbort(r); }

class Tq170E2E : public servotest::DriveTest<CDataSrvTQ170Osc, PRTC_TQ170> {
 protected:
  Tq170E2E() : DriveTest(kPort) {}
  DataSrvTimings ServiceTimings() const override { return bustest::SuiteTimings(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadModel(drivesim::kTq170Definition, drivesim::kTq170Family));
    tq = std::make_unique<drivesim::CTq170Drive>(line);  // before the line runs
    tq->SetFramePeriodUs(drivesim::kTq170FullRateFramePeriodUs);
    ASSERT_NO_FATAL_FAILURE(StartLine());
  }

  // Connected, with `recorder` attached and the channels enabled.
  CDataSrvTQ170Osc* Sampler(Recorder& recorder, const std::vector<int>& channels) {
    DataSrvTimings timings = ServiceTimings();
    timings.streamIdleLimitMs = kTestIdleLimitMs;
    owner()->SetSrvTimings(timings);
    CDataSrvTQ170Osc* srv = Connected(kDevice);
    owner()->SetSrvTimings(ServiceTimings());
    if (!srv) return nullptr;
    srv->AttachObServer(&recorder);
    TQ170_OSC_CONFIG config;
    for (int ch : channels) config.nChannels |= Enables({ch});
    config.nFlags = TQ170_OSC_CONFIG::WRITE_CHANNELS;
    EXPECT_EQ(srv->SetOscConfig(&config), kSrvOk);
    return srv;
  }

  // An observer that outlives every service of the test (a failed check may
  // leave one sampling until the tear-down detaches it).
  Recorder& NewRecorder() { return recorders.emplace_back(); }

  std::list<Recorder> recorders;
  std::unique_ptr<drivesim::CTq170Drive> tq;  // destroyed before the line
};

// ---- connection and heartbeat ------------------------------------------------------------------

TEST_F(Tq170E2E, ConnectsWithItsHeartbeatAndGoesOfflineAndBackWithTheDrive) {
  for (_EPRTC protocol : {PRTC_TQ170, PRTC_TQ170_B}) {
    CDataSrvTQ170Osc* made = Create(kDevice + protocol, nullptr, protocol);
    ASSERT_NE(made, nullptr) << protocol;
  }
  CDataSrvTQ170Osc* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  EXPECT_TRUE(srv->GetConnectState());
  // The heartbeat is register 0xA001; coming online writes nothing.
  EXPECT_GE(tq->Reads(drivesim::kTq170DriveHeartbeatRegister), 1);
  EXPECT_EQ(tq->ParameterRequests(), tq->Reads(drivesim::kTq170DriveHeartbeatRegister));
  EXPECT_FALSE(srv->GetWordOrder());
  // The monitor keeps asking.
  const int beats = tq->Reads(drivesim::kTq170DriveHeartbeatRegister);
  EXPECT_TRUE(WaitFor([&] { return tq->Reads(drivesim::kTq170DriveHeartbeatRegister) >= beats + 2; }));

  // The drive falls silent: offline; it answers again: online.
  line.Faults().Set(SimFault::Silence, -1);
  EXPECT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }));
  line.Faults().Set(SimFault::None, 0);
  EXPECT_TRUE(WaitFor([&] { return srv->GetConnectState(); }));

  // A heartbeat code of the caller's replaces the register.
  auto status = Code("U0-00", kStatusAddress, 16, false);
  CDataSrvTQ170Osc* other = Create(kDevice + 1, status.get());
  ASSERT_NE(other, nullptr);
  const int statusReads = tq->Reads(kStatusAddress);
  EXPECT_EQ(other->OpenConnect(), kSrvOk);
  EXPECT_GT(tq->Reads(kStatusAddress), statusReads);

  // A drive that does not answer at all cannot be connected.
  Destroy(kDevice + 1);
  Destroy(kDevice);
  line.Faults().Set(SimFault::Silence, -1);
  CDataSrvTQ170Osc* silent = Create(kDevice + 2);
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(silent->OpenConnect(), kSrvNoReply);
  EXPECT_FALSE(silent->GetConnectState());
}

// ---- reads and writes --------------------------------------------------------------------------

TEST_F(Tq170E2E, ReadsAndWritesSigned16BitCodes) {
  CDataSrvTQ170Osc* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  auto code = Code("FA-08", kSignedAddress, 16, true);
  for (int value : {-1234, -32768, 32767, 0, 513}) {
    SCOPED_TRACE(value);
    code->SetAmendValue(static_cast<unsigned>(value) & 0xFFFF);
    ASSERT_EQ(srv->WriteFunCode(code.get(), kReadMs, true, true), kSrvOk);
    EXPECT_EQ(SimValue(kSignedAddress), value);
    EXPECT_EQ(tq->Writes(kSignedAddress).back() & 0xFFFF, value & 0xFFFF);
  }
  for (int value : {-7, 32767, -32768}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(line.Model().SetValue(kSignedAddress, value));
    code->SetCurValue(0);
    ASSERT_EQ(srv->ReadFunCode(code.get(), kReadMs, true), kSrvOk);
    EXPECT_EQ(static_cast<std::int16_t>(code->GetCurValue()), value);
    EXPECT_TRUE(code->IsReadOk());
  }
}

TEST_F(Tq170E2E, FailedRequestsSayWhy) {
  CDataSrvTQ170Osc* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  auto limited = Code("F0-08", kLimitedAddress, 16, false);

  // A 32-bit code: its write carries one register only, so nothing is sent;
  // its read brings one register and fails.
  auto wide = Code("U0-20", kWideAddress, 32, false);
  const int before = tq->ParameterRequests();
  wide->SetAmendValue(0x12345678);
  EXPECT_EQ(srv->WriteFunCode(wide.get(), kShortMs, true, true), kSrvBadReply);
  EXPECT_EQ(tq->ParameterRequests(), before);
  EXPECT_EQ(srv->ReadFunCode(wide.get(), kShortMs, true), kSrvBadReply);

  // A value the drive refuses: its error frame.
  limited->SetAmendValue(40000);
  EXPECT_EQ(srv->WriteFunCode(limited.get(), kShortMs, true, true), kSrvBadReply);
  EXPECT_EQ(CLog::Instance()->GetLastErrorCode(), kLastErrorTq170ErrorReply);
  EXPECT_EQ(SimValue(kLimitedAddress), 5000);

  const struct {
    const char* what;
    std::function<void()> fault;
    int result;
    int lastError;  // 0: not looked at
  } cases[] = {
      {"error frame", [&] { tq->ErrorNext(1, drivesim::kTq170ErrorAddress); }, kSrvBadReply, kLastErrorTq170ErrorReply},
      // (every reply: a spoilt reply is asked again)
      {"bad CRC", [&] { line.Faults().Set(SimFault::BadCrc, -1); }, kSrvBadReply, kLastErrorTq170BadCrc},
      {"short reply", [&] { line.Faults().Set(SimFault::ShortReply, 1); }, kSrvBadReply, 0},
      {"silence", [&] { line.Faults().Set(SimFault::Silence, 1); }, kSrvNoReply, 0},
  };
  line.Faults().SetShortBy(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault();
    CLog::Instance()->SetLastError(0);
    EXPECT_EQ(srv->ReadFunCode(limited.get(), kShortMs, true), c.result);
    line.Faults().Set(SimFault::None, 0);
    EXPECT_FALSE(limited->IsReadOk());
    if (c.lastError != 0) {
      EXPECT_EQ(CLog::Instance()->GetLastErrorCode(), c.lastError);
    }
    // The next request is answered as usual.
    EXPECT_EQ(srv->ReadFunCode(limited.get(), kReadMs, true), kSrvOk);
    EXPECT_EQ(limited->GetCurValue(), 5000u);
  }
}

TEST_F(Tq170E2E, AGroupReadGoesCodeByCode) {
  CDataSrvTQ170Osc* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  auto first = Code("F0-00", 0xF000, 16, false);
  auto second = Code("F0-01", 0xF001, 16, false);
  ASSERT_TRUE(line.Model().SetValue(0xF000, 1));
  // Counted by register: the heartbeat (another register) of a monitor that
  // a loaded machine let finish its cycle may still reach the drive.
  const int firstReads = tq->Reads(0xF000);
  const int secondReads = tq->Reads(0xF001);
  // No contiguous read: the run falls back to single reads, which all
  // succeed, so the group read does.
  EXPECT_EQ(srv->ReadMutiFunCode({first.get(), second.get()}, kReadMs, true), kSrvOk);
  EXPECT_TRUE(first->IsReadOk());
  EXPECT_TRUE(second->IsReadOk());
  EXPECT_EQ(first->GetCurValue(), 1u);
  // Each code was asked for on its own (a reply that a loaded machine let
  // come late is confirmed by asking for it again).
  EXPECT_GE(tq->Reads(0xF000) - firstReads, 1);
  EXPECT_GE(tq->Reads(0xF001) - secondReads, 1);
  // One of them fails: so does the group read.
  tq->ErrorNext(1, drivesim::kTq170ErrorAddress);
  EXPECT_EQ(srv->ReadMutiFunCode({first.get(), second.get()}, kShortMs, true), kSrvBadReply);
  EXPECT_FALSE(first->IsReadOk());
  EXPECT_TRUE(second->IsReadOk());
}

// ---- the oscilloscope's set-up ---------------------------------------------------------------------

TEST_F(Tq170E2E, TheOscilloscopeIsSetUpWithItsCommandFrames) {
  CDataSrvTQ170Osc* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  using Bytes = std::array<BYTE, 4>;
  TQ170_OSC_CONFIG config;
  config.nChannels = Enables({1, 3});
  config.nBaudCode = TQ170_BAUD_115200;
  config.nRateCode = 5;
  config.nFlags = TQ170_OSC_CONFIG::WRITE_CHANNELS | TQ170_OSC_CONFIG::WRITE_BAUD | TQ170_OSC_CONFIG::WRITE_RATE;
  ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  EXPECT_EQ(tq->Commands(kTq170FnChannels), std::vector<Bytes>{Bytes({1, 0, 1, 0})});
  EXPECT_EQ(tq->Commands(kTq170FnRate), std::vector<Bytes>{Bytes({1, 5, 0, 0})});
  bool enables[kTq170Channels] = {};
  srv->GetChannelEnables(enables);
  EXPECT_TRUE(enables[0] && !enables[1] && enables[2] && !enables[3]);

  // The rate alone: the stored baud code goes with it.
  config.nRateCode = 7;
  config.nFlags = TQ170_OSC_CONFIG::WRITE_RATE;
  ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  EXPECT_EQ(tq->Commands(kTq170FnRate).back(), Bytes({1, 7, 0, 0}));

  // A baud the oscilloscope does not know is refused before anything is sent.
  _Comm_Address_ other = address;
  other.nBaudRate = 38400;
  EXPECT_EQ(srv->SetBaudRate(&other), -1);
  EXPECT_EQ(tq->Commands(kTq170FnRate).size(), 2u);
  EXPECT_TRUE(srv->GetConnectState());
  // A known one is sent with the stored rate, and the connection closes.
  other.nBaudRate = 57600;
  EXPECT_EQ(srv->SetBaudRate(&other), kSrvOk);
  EXPECT_EQ(tq->Commands(kTq170FnRate).back(), Bytes({2, 7, 0, 0}));
  EXPECT_EQ(srv->GetBaudCode(), TQ170_BAUD_57600);
  EXPECT_FALSE(srv->GetConnectState());

  // A command the drive does not answer fails; the stored codes stay.
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  srv->SusPendSrvThread();
  line.Faults().Set(SimFault::Silence, 1);
  config.nRateCode = 9;
  EXPECT_EQ(srv->SetOscConfig(&config), -1);
  EXPECT_EQ(srv->GetRateCode(), 7);
  EXPECT_EQ(srv->SetOscConfig(static_cast<TQ170_OSC_CONFIG*>(nullptr)), -1);
  SERVO_OSC_TRIGGER trigger;
  trigger.byFlags = SERVO_OSC_TRIGGER::WRITE_POSITION;
  EXPECT_EQ(srv->SetOscTrigger(&trigger), -1);  // the TQ170 has no trigger
  // Nor the servo's oscilloscope registers: the servo's set-up is refused.
  line.Faults().Set(SimFault::None);
  SERVO_OSC_CONFIG servoConfig;
  servoConfig.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
  const std::uint64_t requests = line.Responder().Requests();
  EXPECT_EQ(srv->SetOscConfig(&servoConfig), -1);
  EXPECT_EQ(line.Responder().Requests(), requests);
}

TEST_F(Tq170E2E, TheAnalysesAreTheServosAndTheInverterRefusesThem) {
  CDataSrvTQ170Osc* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  int parameters[2] = {1, 2};
  int result = 0;
  // The inverter has no analysis state: the preparation fails.
  EXPECT_EQ(srv->StartCloseLoopRigAnaly(parameters, &result), kSrvBadReply);
  EXPECT_FALSE(srv->GetOscRunnigState());
  EXPECT_FALSE(srv->InteractionBeatRunning());
  srv->CloseConnect();
  EXPECT_EQ(srv->StartNewCloseLoopRigAnaly(parameters, &result), kSrvOffline);
}

// ---- the stream ---------------------------------------------------------------------------------------

TEST_F(Tq170E2E, EveryChannelLayoutSplitsItsFrames) {
  const std::vector<std::vector<int>> layouts = {{1}, {1, 3}, {1, 2, 4}, {1, 2, 3, 4}, {2}};
  for (const std::vector<int>& channels : layouts) {
    SCOPED_TRACE(::testing::PrintToString(channels));
    Recorder& recorder = NewRecorder();
    CDataSrvTQ170Osc* srv = Sampler(recorder, channels);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
    EXPECT_EQ(srv->StartOsc(), kSrvNoReply);  // already running
    ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 4; }));
    // Requests and set-up wait while the stream runs.
    auto limited = Code("F0-08", kLimitedAddress, 16, false);
    EXPECT_EQ(srv->ReadFunCode(limited.get(), kShortMs, true), kSrvBusy);
    TQ170_OSC_CONFIG config;
    config.nFlags = TQ170_OSC_CONFIG::WRITE_RATE;
    EXPECT_EQ(srv->SetOscConfig(&config), kSrvBusy);

    const std::size_t stops = tq->Commands(kTq170FnStop).size();
    EXPECT_EQ(srv->StopOsc(true), kSrvOk);
    EXPECT_FALSE(srv->GetOscRunnigState());
    EXPECT_FALSE(srv->OscThreadsRunning());
    // The stop commands await no reply: the drive may still be taking them.
    EXPECT_TRUE(line.WaitUntil(
        [&] {
          return tq->Commands(kTq170FnStop).size() - stops >=
                     static_cast<std::size_t>(CDataSrvTQ170Osc::kStopCommands) &&
                 !tq->Streaming();
        },
        servotest::kWaitMs));
    EXPECT_EQ(tq->Commands(kTq170FnStop).size() - stops, static_cast<std::size_t>(CDataSrvTQ170Osc::kStopCommands));
    EXPECT_FALSE(srv->IsMonitorSuspended());
    EXPECT_EQ(srv->ReadFunCode(limited.get(), kReadMs, true), kSrvOk);

    const Records frames = recorder.Records();
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const OSC_DATA& r = frames[f];
      EXPECT_EQ(r.nKind, OSC_KIND_STREAM);
      EXPECT_EQ(r.nDevID, kDevice);
      EXPECT_FALSE(r.bAbort);
      EXPECT_EQ(FrameOf(r), static_cast<int>(f)) << f;  // the drive counts from 0
      EXPECT_TRUE(HoldsFrame(r, static_cast<int>(f), channels)) << f;
    }
    Destroy(kDevice);
  }
}

TEST_F(Tq170E2E, AGapInTheFrameNumbersIsFilledWithTheFrameThatCame) {
  tq->SetFirstFrameNumber(5);
  tq->SkipFrames(7, 2);  // 5, 6, 9, 10 ...
  Recorder& recorder = NewRecorder();
  CDataSrvTQ170Osc* srv = Sampler(recorder, {1, 3});
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 6; }));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  const Records r = recorder.Records();
  // Frame 9 stands in for 7 and 8, then comes itself.
  const int frames[] = {5, 6, 9, 9, 9, 10};
  const int next[] = {6, 7, 8, 9, 10, 11};
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].wComplete, next[i]);
    EXPECT_TRUE(HoldsFrame(r[i], frames[i], {1, 3}));
  }
}

TEST_F(Tq170E2E, FrameNumbersRunOnAcrossTheWrap) {
  tq->SetFirstFrameNumber(253);
  Recorder& recorder = NewRecorder();
  CDataSrvTQ170Osc* srv = Sampler(recorder, {2, 4});
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 7; }));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  const Records r = recorder.Records();
  const int frames[] = {253, 254, 255, 0, 1, 2, 3};
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FrameOf(r[i]), frames[i]);
    EXPECT_TRUE(HoldsFrame(r[i], frames[i], {2, 4}));
  }
}

TEST_F(Tq170E2E, BadDataOrSilenceEndTheStreamAndTellTheObservers) {
  const struct {
    const char* what;
    void (drivesim::CTq170Drive::*fault)(bool);
  } cases[] = {
      {"bytes that hold no frame", &drivesim::CTq170Drive::SendNoise},
      {"silence", &drivesim::CTq170Drive::PauseStream},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder& recorder = NewRecorder();
    CDataSrvTQ170Osc* srv = Sampler(recorder, {1});
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
    ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 2; }));
    const std::size_t stops = tq->Commands(kTq170FnStop).size();
    (tq.get()->*c.fault)(true);
    ASSERT_TRUE(recorder.WaitFor(AnyAbort));
    const Records r = recorder.Records();
    EXPECT_TRUE(r.back().bAbort);
    EXPECT_TRUE(r.back().channels.empty());
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const OSC_DATA& d) { return d.bAbort; }), 1);
    // The sampling ended: the drive was told, the threads are gone, the
    // monitor runs again and requests pass.
    EXPECT_FALSE(srv->GetOscRunnigState());
    EXPECT_TRUE(WaitFor([&] { return !srv->OscThreadsRunning(); }));
    // The stop commands await no reply: the drive may still be taking them.
    EXPECT_TRUE(line.WaitUntil(
        [&] {
          return tq->Commands(kTq170FnStop).size() - stops >= static_cast<std::size_t>(CDataSrvTQ170Osc::kStopCommands);
        },
        servotest::kWaitMs));
    EXPECT_FALSE(srv->IsMonitorSuspended());
    (tq.get()->*c.fault)(false);
    EXPECT_TRUE(line.WaitUntil([&] { return !tq->Streaming(); }, servotest::kWaitMs));
    auto limited = Code("F0-08", kLimitedAddress, 16, false);
    EXPECT_EQ(srv->ReadFunCode(limited.get(), kReadMs, true), kSrvOk);
    // A new sampling starts afresh.
    srv->DetachObServer(nullptr);
    Recorder& again = NewRecorder();
    srv->AttachObServer(&again);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
    ASSERT_TRUE(again.WaitFor([](const Records& rr) { return rr.size() >= 2; }));
    EXPECT_FALSE(AnyAbort(again.Records()));
    EXPECT_EQ(srv->StopOsc(true), kSrvOk);
    Destroy(kDevice);
  }
}

// ---- link drops and destruction -------------------------------------------------------------------

TEST_F(Tq170E2E, ALinkDropInTheMiddleOfSamplingEndsItAndEveryThreadIsJoined) {
  Recorder& recorder = NewRecorder();
  CDataSrvTQ170Osc* srv = Sampler(recorder, {1, 2});
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 3; }));
  line.Stop();  // the line hangs up
  ASSERT_TRUE(recorder.WaitFor(AnyAbort));
  EXPECT_FALSE(srv->GetOscRunnigState());
  EXPECT_TRUE(WaitFor([&] { return !srv->OscThreadsRunning(); }));
  // The monitor runs again and finds the drive gone.
  EXPECT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }));
  Destroy(kDevice);
}

TEST_F(Tq170E2E, DestroyingAServiceWhileItSamplesStopsTheDrive) {
  Recorder& recorder = NewRecorder();
  CDataSrvTQ170Osc* srv = Sampler(recorder, {1, 2, 3, 4});
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const Records& r) { return r.size() >= 2; }));
  Destroy(kDevice);
  EXPECT_TRUE(line.WaitUntil([&] { return !tq->Streaming(); }, servotest::kWaitMs));
  EXPECT_FALSE(AnyAbort(recorder.Records()));
}

// ---- the frame parser fed by hand ------------------------------------------------------------------

class Tq170Parse : public ::testing::Test {
 protected:
  Tq170Parse() : srv(1, _Comm_Address_{}, nullptr) { state.buffer = &buffer; }
  void Feed(std::initializer_list<int> numbers) {
    for (int n : numbers) buffer.Write(kTq170FrameBytes, Tq170DataFrame(n).data());
  }
  void Enable(std::initializer_list<int> channels) {
    for (int ch : channels) state.channels[ch - 1] = true;
  }

  CDataSrvTQ170Osc srv;
  CRingBuffer buffer{CDataSrvTQ170Osc::kOscBufSize};
  TQ170_PARSE_STATE state;
  OSC_DATA record;
};

TEST_F(Tq170Parse, EnabledChannelsShareTheWordsOfAFrame) {
  const std::vector<std::vector<int>> layouts = {{1, 3}, {1, 2, 4}, {4}, {1, 2, 3, 4}};
  for (const std::vector<int>& channels : layouts) {
    SCOPED_TRACE(::testing::PrintToString(channels));
    std::fill(std::begin(state.channels), std::end(state.channels), false);
    for (int ch : channels) state.channels[ch - 1] = true;
    state.expected = 40;
    Feed({40});
    ASSERT_EQ(srv.ParseOscFrames(state, &record), 0);
    EXPECT_EQ(record.nKind, OSC_KIND_STREAM);
    EXPECT_EQ(record.wComplete, 41);
    EXPECT_TRUE(HoldsFrame(record, 40, channels));
    record.channels.clear();
  }
  // With channels 1, 2 and 4, words 30 and 31 are left out.
  std::fill(std::begin(state.channels), std::end(state.channels), false);
  Enable({1, 2, 4});
  Feed({41});
  ASSERT_EQ(srv.ParseOscFrames(state, &record), 0);
  EXPECT_EQ(record.channels[4].back(), Tq170FrameWord(41, 29));
}

TEST_F(Tq170Parse, GapsAreFilledAndTheWrapIsNoGap) {
  Enable({1});
  const struct {
    int expected;             // at the start
    std::vector<int> fed;     // frame numbers put into the buffer
    std::vector<int> frames;  // the frame each record holds
    std::vector<int> next;    // the next expected number each record carries
  } cases[] = {
      // 9 stands in for the lost 7 and 8; 3, below the expected 10, is
      // taken as it comes and the count starts again from it.
      {5, {5, 6, 9, 3, 4}, {5, 6, 9, 9, 9, 3, 4}, {6, 7, 8, 9, 10, 4, 5}},
      // The numbers wrap without a gap.
      {254, {254, 255, 0, 1}, {254, 255, 0, 1}, {255, 0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    state.expected = c.expected;
    for (int n : c.fed) Feed({n});
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(srv.ParseOscFrames(state, &record), 0);
      EXPECT_EQ(record.wComplete, c.next[i]);
      EXPECT_TRUE(HoldsFrame(record, c.frames[i], {1}));
      record.channels.clear();
    }
    EXPECT_EQ(buffer.DataCount(), 0);
  }
  // Nothing more, and the sampling is not running: the parser ends quietly.
  EXPECT_EQ(srv.ParseOscFrames(state, &record), -1);
  EXPECT_FALSE(record.bAbort);
}

TEST_F(Tq170Parse, AFrameWithoutChannelsYieldsNoSamples) {
  Feed({3});
  state.expected = 3;
  ASSERT_EQ(srv.ParseOscFrames(state, &record), 0);
  EXPECT_TRUE(record.channels.empty());
  EXPECT_EQ(record.wComplete, 4);
}

TEST_F(Tq170Parse, AFrameWithoutItsMarkEndsTheSamplingAndTellsTheObservers) {
  Recorder recorder;
  srv.AttachObServer(&recorder);
  Enable({1});
  std::vector<BYTE> bad = Tq170DataFrame(3);
  bad[1] = 0x00;
  buffer.Write(kTq170FrameBytes, bad.data());
  EXPECT_EQ(srv.ParseOscFrames(state, &record), -1);
  const Records r = recorder.Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].bAbort);
  EXPECT_TRUE(r[0].channels.empty());
  EXPECT_EQ(r[0].nDevID, 1);
  srv.DetachObServer(nullptr);
}

}  // namespace
