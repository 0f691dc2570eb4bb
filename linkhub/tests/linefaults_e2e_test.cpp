// The servo data service against a simulated servo drive whose line
// misbehaves as RS-485 lines do: replies later than the time-out, replies
// sent twice, stray bytes before or after a reply, replies from another
// station. Whatever the fault, no value read (alone, in a group, by the
// monitor, in a recorded block) and no write reported done may differ from
// the drive's register.
#include <algorithm>

#include "drivesim/servodrive.h"
#include "servotestsupport.h"

namespace {

using servotest::Code;
using servotest::Recorder;

constexpr int kPort = 44;
constexpr int kDevice = 6201;
constexpr unsigned kReadMs = 300;
// A late reply comes this long after its request's time-out: within the
// guard time after it, so the fault is the reply that meets the next request.
constexpr int kLateAfterTimeoutMs = 150;
constexpr int kRounds = 4;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

struct LineFault {
  const char* name;
  drivesim::SimFault fault;
  bool foreign;  // every reply comes from another station: nothing may be taken
};

const LineFault kLineFaults[] = {
    {"late_reply", drivesim::SimFault::LateReply, false},
    {"duplicate_reply", drivesim::SimFault::DuplicateReply, false},
    {"stray_before", drivesim::SimFault::StrayBefore, false},
    {"stray_after", drivesim::SimFault::StrayAfter, false},
    {"other_station", drivesim::SimFault::OtherStation, true},
};

std::string FaultName(const ::testing::TestParamInfo<LineFault>& info) { return info.param.name; }

// Raw register values of the test codes, all different.
constexpr unsigned kWideValue = 0x12345678;
constexpr unsigned kNarrowValue = 1111;
constexpr unsigned kSpeedValue = 2222;

class LineFaultsE2E : public servotest::ServoTest, public ::testing::WithParamInterface<LineFault> {
 protected:
  LineFaultsE2E() : ServoTest(kPort) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServoTest::SetUp());
    ASSERT_TRUE(line.Model().SetValue(servotest::kWideAddress, static_cast<qint32>(kWideValue)));
    ASSERT_TRUE(line.Model().SetValue(servotest::kNarrowAddress, kNarrowValue));
    ASSERT_TRUE(line.Model().SetValue(servotest::kSpeedAddress, kSpeedValue));
  }

  // The reply timings of the tests: the quiet time after a reply is
  // generous for a loaded machine; the guard time stays the product's.
  static void UseTestTimings(CDataSrvBase* srv) {
    CDataSrvBase::tagReplyTimings t;
    t.quietMs = 30;
    srv->SetReplyTimings(t);
  }

  // Turns the parameter's fault on for every request (of `function` only
  // when given); a late reply comes kLateAfterTimeoutMs after `timeoutMs`.
  void FaultOn(unsigned timeoutMs, int function = -1) {
    line.Faults().SetLateMs(static_cast<int>(timeoutMs) + kLateAfterTimeoutMs);
    line.Faults().SetOnlyFunction(function);
    line.Faults().Set(GetParam().fault, -1);
  }

  // The service under test with the test timings; its monitor paused when quiet.
  CDataSrvServoNew* Service(bool quiet) {
    CDataSrvServoNew* srv = quiet ? Quiet(kDevice) : Connected(kDevice);
    if (srv) UseTestTimings(srv);
    return srv;
  }

  // The drive's register value of a code, as the code holds it raw.
  unsigned Register(const CFunCode& code) {
    const unsigned mask = code.width == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    return static_cast<unsigned>(SimValue(static_cast<WORD>(code.regAddr))) & mask;
  }

  // The test codes: a 32-bit code and a 16-bit code after it, and a 16-bit code elsewhere.
  std::unique_ptr<CFunCode> wide = Code("T1F-00", servotest::kWideAddress, 32, true);
  std::unique_ptr<CFunCode> narrow = Code("T1F-02", servotest::kNarrowAddress, 16, true);
  std::unique_ptr<CFunCode> speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
};

TEST_P(LineFaultsE2E, ReadsAloneAndInGroupsNeverTakeAnotherRequestsReply) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  // The group's fall-back single reads have the shortest time-out.
  FaultOn(CDataSrvBase::kFallbackReadMs);

  int taken = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Reads of the same length one after the other: a reply that meets the
    // wrong request would carry the other code's value.
    for (CFunCode* c : {narrow.get(), speed.get(), wide.get()}) {
      const int result = srv->ReadFunCode(c, kReadMs, true);
      if (GetParam().foreign) {
        EXPECT_NE(result, kSrvOk) << c->number.toStdString();
      }
      if (result != kSrvOk) continue;
      ++taken;
      EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString() << " round " << round;
    }
  }
  for (int round = 0; round < kRounds / 2; ++round) {
    const std::vector<CFunCode*> group = {wide.get(), narrow.get(), speed.get()};
    for (CFunCode* c : group) {
      c->SetReadOk(false);
      c->SetCurValue(0);
    }
    const int result = srv->ReadMutiFunCode(group, kReadMs, true);
    if (GetParam().foreign) {
      EXPECT_NE(result, kSrvOk);
    }
    for (CFunCode* c : group) {
      if (GetParam().foreign) {
        EXPECT_FALSE(c->IsReadOk()) << c->number.toStdString();
      }
      if (!c->IsReadOk()) continue;
      ++taken;
      EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString() << " group round " << round;
    }
  }
  if (GetParam().foreign) {
    EXPECT_EQ(taken, 0);
  }
}

TEST_P(LineFaultsE2E, AWriteIsDoneOnlyWhenItsOwnEchoComes) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  // The drive takes writes of H06-03 and refuses those of T1F-02.
  servo->RefuseWritesTo(servotest::kNarrowAddress, drivesim::kServoErrorParameter);
  CFunCode* refused = narrow.get();
  FaultOn(kReadMs);

  for (int round = 0; round < kRounds; ++round) {
    const unsigned value = 100u + static_cast<unsigned>(round);
    speed->SetAmendValue(value);
    const int taken = srv->WriteFunCode(speed.get(), kReadMs, true, true);
    if (GetParam().foreign) {
      EXPECT_NE(taken, kSrvOk);
    }
    if (taken == kSrvOk) {
      EXPECT_EQ(Register(*speed), value) << "round " << round;
      EXPECT_EQ(speed->GetCurValue(), value);
    }
    refused->SetAmendValue(value);
    EXPECT_NE(srv->WriteFunCode(refused, kReadMs, true, true), kSrvOk) << "round " << round;
    EXPECT_EQ(Register(*refused), kNarrowValue);
  }
}

TEST_P(LineFaultsE2E, MonitoredCodesNeverShowAnotherCodesValue) {
  CDataSrvServoNew* srv = Service(false);
  ASSERT_NE(srv, nullptr);
  for (CFunCode* c : {narrow.get(), speed.get()}) {
    c->SetMonitorVarState(1);
    srv->AddFunMonitor(c);
  }
  FaultOn(CDataSrvBase::kMonitorDeviceReadMs);

  // Look at the codes after every few requests the drive saw: a value the
  // monitor took from another code's reply would show.
  const std::uint64_t start = line.Responder().Requests();
  for (std::uint64_t n = 1; n <= 5; ++n) {
    ASSERT_TRUE(line.WaitForRequests(start + 2 * n, bustest::kWaitMs));
    for (CFunCode* c : {narrow.get(), speed.get()}) {
      const unsigned v = c->GetCurValue();
      if (v != 0) {
        EXPECT_EQ(v, Register(*c)) << c->number.toStdString() << " after " << 2 * n << " requests";
      }
    }
  }
  if (GetParam().foreign) {
    EXPECT_EQ(narrow->GetCurValue(), 0u);
    EXPECT_EQ(speed->GetCurValue(), 0u);
  }
  Destroy(kDevice);  // the monitor lets go of the codes
}

// Samples of a recorded block that differ from the drive's (mode 0, no rotation).
int WrongSamples(const OSC_DATA& block) {
  const tagServoSampleMode& m = kServoSampleModes[0];
  int wrong = 0;
  for (int ch = 0; ch < 4; ++ch) {
    const auto it = block.channels.find(static_cast<BYTE>(ch + 1));
    if (it == block.channels.end() || static_cast<int>(it->second.size()) != m.samples) return -1;
    for (int j = 0; j < m.samples; ++j) {
      if (it->second[static_cast<std::size_t>(j)] != drivesim::ServoBlockSample(0, ch, j, m.width[ch])) ++wrong;
    }
  }
  return wrong;
}

TEST_P(LineFaultsE2E, ARecordedBlockIsDeliveredOnlyWithTheDrivesSamples) {
  Recorder recorder;
  CDataSrvServoNew* srv = Service(false);
  ASSERT_NE(srv, nullptr);
  srv->AttachObServer(&recorder);
  SERVO_OSC_CONFIG config;
  config.nMode = 0;
  config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
  ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  servo->SetRecordMs(100);
  if (GetParam().fault == drivesim::SimFault::LateReply) {
    // One sector answer comes after its time-out and meets a later request.
    line.Faults().SetLateMs(static_cast<int>(CDataSrvServoNew::kSectorAnswerMs) + kLateAfterTimeoutMs);
    line.Faults().SetOnlyFunction(kServoSectorFunction);
    line.Faults().Set(drivesim::SimFault::LateReply, 1);
  } else {
    FaultOn(CDataSrvServoNew::kSectorAnswerMs, kServoSectorFunction);
  }
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) {
    return std::any_of(r.begin(), r.end(), [](const OSC_DATA& d) { return d.IsComplete() || d.bAbort; });
  }));
  ASSERT_TRUE(servotest::WaitFor([&] { return !srv->GetOscRunnigState(); }));
  int blocks = 0;
  for (const OSC_DATA& d : recorder.Records()) {
    if (d.channels.empty() || d.bAbort) continue;
    ++blocks;
    EXPECT_EQ(WrongSamples(d), 0);
  }
  // Faults a sector check can see past leave the block whole; a line on
  // which every answer is another station's never delivers one.
  if (GetParam().foreign) {
    EXPECT_EQ(blocks, 0);
  }
  if (GetParam().fault == drivesim::SimFault::StrayAfter || GetParam().fault == drivesim::SimFault::LateReply) {
    EXPECT_EQ(blocks, 1);
  }
  Destroy(kDevice);
}

INSTANTIATE_TEST_SUITE_P(Faults, LineFaultsE2E, ::testing::ValuesIn(kLineFaults), FaultName);

}  // namespace
