// The simulated drives that move, reached through the workbench's data
// services over a pty: the servo's monitor registers, stream and recorded
// block follow its axis model at the drive's time, its stream comes at the
// pace of its sample period, and the TQ170 inverter ramps its frequency on a
// run command and reports its state and firmware version.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/tq170drive.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/iobserver.h"
#include "paramcatalog/funcode.h"
#include "simclient.h"

namespace {

constexpr int kServoPort = 71;
constexpr int kInverterPort = 72;
constexpr int kServoDevice = 7101;
constexpr int kInverterDevice = 7102;
constexpr unsigned kRequestMs = 1000;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using simclient::Code;

// The documented axis, written out again: the speed after t seconds.
double ExactSpeed(double t) {
  constexpr double kLevels[] = {0, 1000, 2000, 500, -1000, -2000, -500};
  constexpr double kTau = 0.05, kLevelSeconds = 3.0;
  double n = 0;
  for (double start = 0; start < t; start += kLevelSeconds) {
    const double ref = kLevels[static_cast<int>(std::floor(start / kLevelSeconds + 1e-9)) % 7];
    n = ref + (n - ref) * std::exp(-std::min(kLevelSeconds, t - start) / kTau);
  }
  return n;
}

// Keeps the records a service hands its observers; detaches itself before
// it goes, so that the service's threads never hand a record to it then.
class Records : public IObServer {
 public:
  explicit Records(CDataSrvBase* srv) : srv_(srv) { srv_->AttachObServer(this); }
  ~Records() override { srv_->DetachObServer(this); }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  void OnOscData(void* record) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(*static_cast<OSC_DATA*>(record));
    }
    cv_.notify_all();
  }
  int GetObServerType() override { return kObServerWantsOscData; }
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(simclient::kWaitMs), [&] { return records_.size() >= n; });
  }
  std::vector<OSC_DATA> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 private:
  CDataSrvBase* const srv_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<OSC_DATA> records_;
};

class MovingServo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    ASSERT_TRUE(servo->SetSignals("axis"));
    servo->SetAxisClock([this] { return now.load(); });
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = simclient::ConnectedService(kServoDevice, PRTC_SERVO, simclient::SerialLine(kServoPort, line));
    ASSERT_NE(srv, nullptr);
  }
  void TearDown() override {
    if (srv) srv->DetachObServer(nullptr);
    CDevExterBusFrame::Instance()->DesDataSrv(kServoDevice);
    servo.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }
  // Streams or records in `mode` with four variables and coefficient `coef`.
  void Configure(int mode, int coef) {
    SERVO_OSC_CONFIG config;
    config.nMode = mode;
    config.wClockDiv = static_cast<WORD>(coef);
    config.bySelector[0] = 3;  // motor speed
    config.bySelector[1] = 4;  // speed reference
    config.bySelector[2] = 5;  // torque reference
    config.bySelector[3] = 6;  // position deviation
    config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE | SERVO_OSC_CONFIG::WRITE_DIVIDER | SERVO_OSC_CONFIG::WRITE_CHANNELS;
    ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  }

  std::atomic<double> now{0.0};
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CDataSrvBase* srv = nullptr;
};

TEST_F(MovingServo, TheMonitorRegistersShowTheAxisAtTheDrivesTime) {
  auto speed = Code("H0B-00", 0x0B00, 16, true);
  auto reference = Code("H0B-01", 0x0B01, 16, true);
  auto torque = Code("H0B-02", 0x0B02, 16, true);
  auto deviation = Code("H0B-15", 0x0B0F, 32, true);
  auto state = Code("H0B-50", 0x0B32, 16, false);
  for (double t : {0.5, 3.02, 3.3, 7.5, 13.04, 17.9}) {
    now = t;
    for (CFunCode* c : {speed.get(), reference.get(), torque.get(), deviation.get(), state.get()}) {
      ASSERT_EQ(srv->ReadFunCode(c, kRequestMs, true), kSrvOk) << c->number.toStdString();
    }
    const double n = ExactSpeed(t);
    EXPECT_NEAR(static_cast<std::int16_t>(speed->GetCurValue()), n, 0.51) << t;
    EXPECT_EQ(static_cast<std::int16_t>(reference->GetCurValue()), servo->AxisAtStep(std::llround(t * 8000)).speedRef);
    // The position loop's following error: tau * n / 60 revolutions of 10000 pulses.
    EXPECT_NEAR(static_cast<std::int32_t>(deviation->GetCurValue()), 0.05 * n / 60 * 10000, 1.01) << t;
    const drivesim::tagAxisOutputs at = servo->AxisAtStep(std::llround(t * 8000));
    EXPECT_EQ(static_cast<std::int16_t>(torque->GetCurValue()), std::llround(at.torque * 10)) << t;
    EXPECT_EQ(state->GetCurValue(), 2u) << "running";
  }
  EXPECT_EQ(servo->AxisStepSeconds(), 1.0 / 8000) << "H32-09 of the definitions: 8000 Hz";

  // The firmware version the workbench reads: 1.00.
  auto version = Code("H01-00", 0x0100, 16, false);
  ASSERT_EQ(srv->ReadFunCode(version.get(), kRequestMs, true), kSrvOk);
  EXPECT_EQ(version->GetCurValue(), drivesim::kServoDefaultFirmware);
}

// While the speed jog holds the servo on, the motor runs at the jog's speed
// (H46-04, forward or back by the control word H0D-11), not the background
// profile, and stands while no jog button is held; switched off, the profile
// runs again.
TEST_F(MovingServo, TheSpeedJogDrivesTheMotorSpeedItReports) {
  auto speed = Code("H0B-00", 0x0B00, 16, true);
  auto word = Code("H0D-11", 0x0D0B, 16, false);
  auto jogSpeed = Code("H46-04", 0x4604, 16, false);
  now = 3.3;  // the profile runs at its own level now
  jogSpeed->SetAmendValue(100);
  ASSERT_EQ(srv->WriteFunCode(jogSpeed.get(), kRequestMs, true, true), kSrvOk);
  const struct {
    unsigned word;
    double rpm;
  } cases[] = {{1, 0}, {33, 100}, {17, -100}, {1, 0}};
  for (const auto& c : cases) {
    word->SetAmendValue(c.word);
    ASSERT_EQ(srv->WriteFunCode(word.get(), kRequestMs, true, true), kSrvOk) << c.word;
    ASSERT_EQ(srv->ReadFunCode(speed.get(), kRequestMs, true), kSrvOk);
    EXPECT_EQ(static_cast<std::int16_t>(speed->GetCurValue()), c.rpm) << "control word " << c.word;
  }
  word->SetAmendValue(65);  // servo off
  ASSERT_EQ(srv->WriteFunCode(word.get(), kRequestMs, true, true), kSrvOk);
  ASSERT_EQ(srv->ReadFunCode(speed.get(), kRequestMs, true), kSrvOk);
  EXPECT_NEAR(static_cast<std::int16_t>(speed->GetCurValue()), ExactSpeed(3.3), 0.51) << "the profile again";
}

TEST_F(MovingServo, TheStreamCarriesTheAxisEveryCoefficientBasePeriodsAtThatPace) {
  constexpr int kCoef = 10;      // 1.25 ms a sample, 20 ms a frame of 16
  constexpr int kPerFrame = 16;  // layout code 5
  now = 4.0;                     // the drive's time at the start
  Records records(srv);
  ASSERT_NO_FATAL_FAILURE(Configure(5, kCoef));
  QElapsedTimer wall;
  wall.start();
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(records.WaitFor(25));
  const qint64 elapsedMs = wall.elapsed();
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  const std::vector<OSC_DATA> got = records.Take();

  EXPECT_EQ(servo->OscStartStep(), 4 * 8000);
  EXPECT_EQ(servo->OscCoefficient(), kCoef);
  std::size_t frames = 0;
  for (const OSC_DATA& r : got) {
    if (r.nKind != OSC_KIND_STREAM || r.bAbort) continue;
    ASSERT_EQ(r.channels.size(), 4u);
    for (int ch = 0; ch < 4; ++ch) {
      const std::vector<std::int32_t>& s = r.channels.at(static_cast<BYTE>(ch + 1));
      ASSERT_EQ(s.size(), static_cast<std::size_t>(kPerFrame));
      for (int i = 0; i < kPerFrame; ++i) {
        const int f = static_cast<int>(frames);
        ASSERT_EQ(s[static_cast<std::size_t>(i)], servo->StreamSample(f, ch, i)) << "frame " << f << " ch " << ch;
      }
    }
    // Channel 1 is the motor speed of sample n at 4 s + n * 1.25 ms.
    const std::vector<std::int32_t>& speed = r.channels.at(1);
    for (int i = 0; i < kPerFrame; i += 5) {
      const double t = 4.0 + static_cast<double>(frames * kPerFrame + i) * kCoef / 8000;
      EXPECT_NEAR(static_cast<std::int16_t>(speed[static_cast<std::size_t>(i)]), ExactSpeed(t), 0.51) << t;
    }
    ++frames;
  }
  ASSERT_GE(frames, 25u);
  // Samples come no faster than their period: n samples span n * 1.25 ms.
  const double span = static_cast<double>(frames * kPerFrame) * kCoef / 8.0;  // ms
  EXPECT_LE(span, static_cast<double>(elapsedMs) + kPerFrame * kCoef / 8.0) << frames << " frames in " << elapsedMs;
}

TEST_F(MovingServo, ARecordedBlockHoldsTheAxisFromItsStart) {
  now = 10.0;
  Records records(srv);
  ASSERT_NO_FATAL_FAILURE(Configure(0, 4));
  servo->SetRecordMs(20);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(simclient::WaitFor([&] {
    for (const OSC_DATA& r : records.Take()) {
      if (r.IsComplete()) return true;
    }
    return false;
  }));
  OSC_DATA block;
  for (const OSC_DATA& r : records.Take()) {
    if (r.IsComplete()) block = r;
  }
  ASSERT_EQ(block.channels.size(), 4u);
  const std::vector<std::int32_t>& speed = block.channels.at(1);
  ASSERT_EQ(speed.size(), 1024u);
  for (int i = 0; i < 1024; i += 31) {
    EXPECT_EQ(speed[static_cast<std::size_t>(i)], servo->BlockSample(0, i)) << i;
    EXPECT_NEAR(static_cast<std::int16_t>(speed[static_cast<std::size_t>(i)]), ExactSpeed(10.0 + i * 4.0 / 8000), 0.51);
  }
}

TEST_F(MovingServo, TheCounterSignalsStaySelectable) {
  ASSERT_TRUE(servo->SetSignals("counter"));
  EXPECT_EQ(servo->Signals(), "counter");
  EXPECT_FALSE(servo->SetSignals("sine"));
  EXPECT_EQ(servo->Signals(), "counter");
  auto speed = Code("H0B-00", 0x0B00, 16, true);
  now = 3.3;
  ASSERT_EQ(srv->ReadFunCode(speed.get(), kRequestMs, true), kSrvOk);
  EXPECT_EQ(speed->GetCurValue(), 0u) << "the counters leave the registers as set";
  Records records(srv);
  ASSERT_NO_FATAL_FAILURE(Configure(5, 2));
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(records.WaitFor(2));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  // A loaded machine may drop the first frames while the reader starts: the
  // frame is told by its numbers, which must all be counters of one frame.
  const OSC_DATA first = records.Take().front();
  ASSERT_EQ(first.nKind, OSC_KIND_STREAM);
  const std::vector<std::int32_t>& counters = first.channels.at(2);
  ASSERT_GE(counters.size(), 4u);
  const int frame = ((counters[0] - drivesim::ServoStreamSample(0, 1, 0, 2)) & 0xFFFF) / 64;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(counters[static_cast<std::size_t>(i)] & 0xFFFF, drivesim::ServoStreamSample(frame, 1, i, 2)) << i;
  }
}

// ---- the inverter ------------------------------------------------------------------------------

// A fault of the servo shows where a servo drive shows it, stops what moves
// and is cleared by the monitor's Fault reset (H0C-51 := 1).
TEST_F(MovingServo, AFaultShowsInEveryStateRegisterStopsTheAxisAndTheResetClearsIt) {
  auto speed = Code("H0B-00", 0x0B00, 16, true);
  auto state = Code("H0B-50", 0x0B32, 16, false);
  auto present = Code("H0B-51", 0x0B33, 16, false);
  auto stateWord = Code("H2F-28", 0x2F1C, 16, false);
  auto jogState = Code("H30-00", 0x3000, 16, false);
  const auto read = [&] {
    for (CFunCode* c : {speed.get(), state.get(), present.get(), stateWord.get(), jogState.get()})
      ASSERT_EQ(srv->ReadFunCode(c, kRequestMs, true), kSrvOk) << c->number.toStdString();
  };
  now = 4.0;  // the axis at 1000 rpm
  ASSERT_NO_FATAL_FAILURE(read());
  ASSERT_GT(static_cast<std::int16_t>(speed->GetCurValue()), 900);
  EXPECT_EQ(stateWord->GetCurValue() & 0x0407u, 0x0007u) << "ready, on, running; no fault";
  EXPECT_EQ(jogState->GetCurValue() >> 12, 1u) << "the speed jog's state: ready";

  servo->SetFault(0x410);
  now = 4.5;
  ASSERT_NO_FATAL_FAILURE(read());
  EXPECT_EQ(present->GetCurValue(), 0x410u);
  EXPECT_EQ(state->GetCurValue(), 3u) << "H0B-50: fault";
  EXPECT_EQ(stateWord->GetCurValue() & 0xC407u, 0x0400u) << "H2F-28: neither ready nor on, the fault bit";
  EXPECT_EQ(jogState->GetCurValue() >> 12, 3u) << "H30-00: fault";
  EXPECT_EQ(speed->GetCurValue(), 0u) << "the motor stands";

  // The monitor's Fault reset.
  auto reset = Code("H0C-51", drivesim::kServoFaultResetRegister, 16, false);
  reset->SetAmendValue(1);
  ASSERT_EQ(srv->WriteFunCode(reset.get(), kRequestMs, true, true), kSrvOk);
  EXPECT_EQ(servo->Fault(), 0);
  now = 5.0;
  ASSERT_NO_FATAL_FAILURE(read());
  EXPECT_EQ(present->GetCurValue(), 0u);
  EXPECT_EQ(state->GetCurValue(), 2u) << "running again";
  EXPECT_EQ(stateWord->GetCurValue() & 0x0407u, 0x0007u);
  EXPECT_EQ(jogState->GetCurValue() >> 12, 1u);
  EXPECT_NE(speed->GetCurValue(), 0u);
}

class RunningInverter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kTq170Definition, drivesim::kTq170Family));
    tq = std::make_unique<drivesim::CTq170Drive>(line);
    tq->SetFramePeriodUs(drivesim::kTq170FullRateFramePeriodUs);
    tq->SetClock([this] { return now.load(); });
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = simclient::ConnectedService(kInverterDevice, PRTC_TQ170, simclient::SerialLine(kInverterPort, line));
    ASSERT_NE(srv, nullptr);
  }
  void TearDown() override {
    CDevExterBusFrame::Instance()->DesDataSrv(kInverterDevice);
    tq.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }
  unsigned Read(const char* number, WORD address) {
    auto c = Code(number, address, 16, false);
    EXPECT_EQ(srv->ReadFunCode(c.get(), kRequestMs, true), kSrvOk) << number;
    return c->GetCurValue();
  }
  int Write(WORD address, unsigned value) {
    auto c = Code("cmd", address, 16, false);
    c->SetAmendValue(value);
    return srv->WriteFunCode(c.get(), kRequestMs, true, true);
  }

  std::atomic<double> now{0.0};
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CTq170Drive> tq;
  CDataSrvBase* srv = nullptr;
};

TEST_F(RunningInverter, RampsOnARunCommandAndReportsItsState) {
  // The sample inverter: 50.00 Hz preset and maximum, 20.0 s ramps, 380 V motor.
  EXPECT_EQ(Read("U0-10", 0x700A), 0u) << "stopped";
  EXPECT_EQ(Read("U0-00", 0x7000), 0u);
  EXPECT_EQ(Read("F7-11", 0xF70B), drivesim::kTq170DefaultFirmware) << "firmware 1.00";
  now = 1.0;
  ASSERT_EQ(Write(drivesim::kTq170CommandRegister, 1), kSrvOk);  // forward run
  now = 6.0;
  EXPECT_EQ(Read("U0-00", 0x7000), 1250u) << "12.50 Hz after 5 s of 2.5 Hz/s";
  EXPECT_EQ(Read("U0-10", 0x700A), 1u) << "forward run";
  EXPECT_EQ(Read("U0-01", 0x7001), 5000u);
  EXPECT_EQ(Read("U0-03", 0x7003), 95u) << "V/F: a quarter of 380 V";
  EXPECT_EQ(Read("U0-08", 0x7008) & 0x2, 0x2u) << "the relay";
  now = 30.0;
  EXPECT_EQ(Read("U0-00", 0x7000), 5000u);
  ASSERT_EQ(Write(drivesim::kTq170CommandRegister, 6), kSrvOk);  // ramp stop
  now = 40.0;
  EXPECT_EQ(Read("U0-00", 0x7000), 2500u);
  EXPECT_EQ(Read("U0-10", 0x700A), 1u) << "running down";
  now = 50.0;
  EXPECT_EQ(Read("U0-00", 0x7000), 0u);
  EXPECT_EQ(Read("U0-10", 0x700A), 0u);
  EXPECT_EQ(Read("U0-08", 0x7008) & 0x2, 0u);
  EXPECT_NE(Write(drivesim::kTq170CommandRegister, 9), kSrvOk) << "no such command";
  EXPECT_EQ(tq->Writes(drivesim::kTq170CommandRegister), (std::vector<int>{1, 6}));
}

// A fault of the inverter: U0-11 holds it, U0-10 says "fault", the output
// stops at once and a run starts nothing; the fault reset (7) clears it.
TEST_F(RunningInverter, AFaultStopsTheOutputUntilItIsReset) {
  now = 1.0;
  ASSERT_EQ(Write(drivesim::kTq170CommandRegister, 1), kSrvOk);
  now = 6.0;
  ASSERT_EQ(Read("U0-00", 0x7000), 1250u);
  tq->SetFault(12);
  EXPECT_EQ(Read("U0-11", 0x700B), 12u);
  EXPECT_EQ(Read("U0-10", 0x700A), 3u) << "fault";
  EXPECT_EQ(Read("U0-00", 0x7000), 0u) << "the output dropped";
  ASSERT_EQ(Write(drivesim::kTq170CommandRegister, 1), kSrvOk);
  now = 8.0;
  EXPECT_EQ(Read("U0-00", 0x7000), 0u) << "a faulted inverter starts nothing";
  ASSERT_EQ(Write(drivesim::kTq170CommandRegister, 7), kSrvOk);  // fault reset
  EXPECT_EQ(tq->Fault(), 0);
  EXPECT_EQ(Read("U0-11", 0x700B), 0u);
  EXPECT_EQ(Read("U0-10", 0x700A), 0u) << "stopped";
  ASSERT_EQ(Write(drivesim::kTq170CommandRegister, 1), kSrvOk);
  now = 10.0;
  EXPECT_EQ(Read("U0-00", 0x7000), 500u) << "runs again: 2 s of 2.5 Hz/s";
}

}  // namespace
