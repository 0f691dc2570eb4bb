// The servo service's own workers on a misbehaving line (the faults of
// linefaultsupport.h): the monitor never shows a value of another code,
// and a recorded block is delivered only with the drive's samples.
#include <algorithm>

#include "linefaultsupport.h"

namespace {

using namespace linefaults;

constexpr int kPort = 45;
using servotest::Recorder;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

class LineFaultsE2E : public LineFaultTest {
 protected:
  LineFaultsE2E() : LineFaultTest(kPort) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LineFaultTest::SetUp());
    // A sector's answer (137 bytes) takes milliseconds at 115200 baud: a
    // short time-out, so that a late answer is not waited for long.
    DataSrvTimings t = bustest::TestTimings();
    t.servoSectorAnswerMs = kSectorAnswerMs;
    owner()->SetSrvTimings(t);
  }
  static constexpr unsigned kSectorAnswerMs = 200;
};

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
  for (std::uint64_t n = 1; n <= 3; ++n) {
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
  recorder.Attach(srv);  // detached again when the recorder goes, even after a failed check
  SERVO_OSC_CONFIG config;
  config.nMode = 0;
  config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
  ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  servo->SetRecordMs(100);
  if (GetParam().fault == drivesim::SimFault::LateReply) {
    // One sector answer comes after its time-out and meets a later request.
    line.Faults().SetLateMs(static_cast<int>(srv->Timings().servoSectorAnswerMs) + kLateAfterTimeoutMs);
    line.Faults().SetOnlyFunction(kServoSectorFunction);
    line.Faults().Set(drivesim::SimFault::LateReply, 1);
  } else {
    FaultOn(srv->Timings().servoSectorAnswerMs, kServoSectorFunction);
  }
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  // Every sector of a distrusted line waits out the guard: a slow build
  // (ThreadSanitizer) takes long for the whole block.
  ASSERT_TRUE(recorder.WaitFor(
      [](const std::vector<OSC_DATA>& r) {
        return std::any_of(r.begin(), r.end(), [](const OSC_DATA& d) { return d.IsComplete() || d.bAbort; });
      },
      3 * bustest::kWaitMs));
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
