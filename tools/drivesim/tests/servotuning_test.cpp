// The servo's jog axis model on its own: registers in a map, time handed in,
// so every figure follows from the stated kinematics.
#include "drivesim/servotuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {
using namespace drivesim;
namespace r = drivesim::jogreg;

class JogModel : public ::testing::Test {
 protected:
  JogModel() {
    regs[r::kJogSpeed] = 600;   // rpm
    regs[r::kJogRamp] = 100;    // ms per 1000 rpm: 10000 rpm/s
    regs[r::kRunSpeed] = 1000;  // rpm
    regs[r::kRunRamp] = 100;
    regs[r::kDistance] = 50000;  // 5 rev
    regs[r::kWait] = 100;
    regs[r::kInertiaRatio] = 100;
  }
  void Write(WORD a, int v, double t) {
    regs[a] = v;
    model.OnWrite(a, v, t);
  }
  void On(double t) {
    Write(r::kCommand, 60, t);
    Write(r::kEnable, 1, t);
  }
  std::int64_t Reg(WORD a) { return regs[a]; }

  std::map<WORD, std::int64_t> regs;
  CServoJogModel model{[this](WORD a) { return regs[a]; }, [this](WORD a, std::int64_t v) { regs[a] = v; }};
};

TEST_F(JogModel, AJogRampsToItsSpeedAndStopsOnTheRampRecordingItsLimit) {
  On(0);
  Write(r::kLimitReset, 1, 0);
  EXPECT_EQ(model.StateWord(0) & 0xC000, 0x8000);
  Write(r::kJog, 1, 0.0);
  model.Advance(0.5);
  EXPECT_DOUBLE_EQ(model.Axis().speedRpm, 600);
  // 60 ms of ramp (area 600/2 * 0.06 s) and 440 ms at 600 rpm, in 0.0001 rev.
  const double expected = (600.0 / 60 * 10000) * (0.03 + 0.44);
  EXPECT_NEAR(model.Axis().position, expected, 2);
  Write(r::kJog, 0, 0.5);
  model.Advance(0.6);
  EXPECT_EQ(model.Axis().speedRpm, 0);
  // The stop takes 60 ms and adds v^2 / 2a of travel.
  EXPECT_NEAR(model.Axis().position, expected + (600.0 / 60 * 10000) * 0.03, 2);
  EXPECT_EQ(Reg(r::kForwardLimit), std::llround(model.Axis().position));
  EXPECT_EQ(Reg(r::kReverseLimit), 0);
  Write(r::kJog, 2, 0.6);
  model.Advance(1.8);  // past the start
  Write(r::kJog, 0, 1.8);
  model.Advance(2.0);
  EXPECT_LT(model.Axis().position, 0);
  EXPECT_EQ(Reg(r::kReverseLimit), std::llround(model.Axis().position));
  EXPECT_LT(Reg(r::kReverseLimit), Reg(r::kForwardLimit));
}

TEST_F(JogModel, TheWatchdogStopsTheAxisAndOnlyANewEnableRestarts) {
  model.SetWatchdogSeconds(1.0);
  On(0);
  Write(r::kJog, 1, 0);
  Write(r::kCommand, 60, 0.8);  // a keep-alive in time
  model.Advance(1.7);
  EXPECT_TRUE(model.Axis().enabled);
  model.Advance(1.81);  // 1 s after the last keep-alive
  EXPECT_FALSE(model.Axis().enabled);
  EXPECT_TRUE(model.Axis().tripped);
  model.Advance(1.81 + 0.031);  // quick stop: 600 rpm in 30 ms
  EXPECT_EQ(model.Axis().speedRpm, 0);
  EXPECT_EQ(model.StateWord(0) & 0xC000, 0x4000);
  Write(r::kCommand, 60, 2.0);  // a late keep-alive alone
  Write(r::kJog, 1, 2.0);
  model.Advance(2.5);
  EXPECT_FALSE(model.Axis().enabled);
  EXPECT_EQ(model.Axis().speedRpm, 0);
  Write(r::kEnable, 1, 2.5);
  EXPECT_TRUE(model.Axis().enabled);
}

TEST_F(JogModel, DisablePathsBringTheAxisToRest) {
  struct Case {
    const char* name;
    WORD reg;
    int value;
  };
  for (const Case& c : {Case{"enable 0", r::kEnable, 0}, Case{"command 40", r::kCommand, 40}}) {
    regs.clear();
    regs[r::kJogSpeed] = 1000;
    regs[r::kJogRamp] = 200;
    CServoJogModel m([this](WORD a) { return regs[a]; }, [this](WORD a, std::int64_t v) { regs[a] = v; });
    m.OnWrite(r::kCommand, 60, 0);
    m.OnWrite(r::kEnable, 1, 0);
    m.OnWrite(r::kJog, 1, 0);
    m.Advance(0.3);
    EXPECT_EQ(m.Axis().speedRpm, 1000) << c.name;
    m.OnWrite(c.reg, c.value, 0.3);
    m.Advance(0.3 + 0.051);
    EXPECT_EQ(m.Axis().speedRpm, 0) << c.name;
    EXPECT_FALSE(m.Axis().enabled) << c.name;
  }
}

TEST_F(JogModel, ASingleRunEndsAtItsStartAndCountsTwoMoves) {
  On(0);
  Write(r::kRunType, 0, 0);
  Write(r::kRun, 1, 0);
  model.Advance(0.2);
  EXPECT_GT(model.Axis().position, 0);
  // 5 rev at 1000 rpm with 100 ms ramps: 0.4 s per move, 0.1 s wait.
  model.Advance(0.4 + 0.1 + 0.4 + 0.05);
  EXPECT_EQ(model.Axis().position, 0);
  EXPECT_EQ(model.Axis().speedRpm, 0);
  EXPECT_EQ(Reg(r::kRun), 0);
  EXPECT_EQ(Reg(r::kMonitorCount), 2);
  EXPECT_NEAR(Reg(r::kMoveTime), 400, 15);  // within a few per cent of the ideal trapezoid
  // Mismatch 1.0 set against 3.0: vibration round(50 * 2/3), overshoot round(60 * 2/3).
  EXPECT_EQ(Reg(r::kVibration), 33);
  EXPECT_EQ(Reg(r::kOvershoot), 40);
  EXPECT_GT(Reg(r::kLoadRate), 0);
}

TEST_F(JogModel, SelfAdaptationJudgesAfterItsMoves) {
  struct Case {
    int response, loadMode;
    bool unstable;
    int state;
  };
  const Case cases[] = {
      {0, 1, false, 0x40 | (1 << 3)},
      {0, 2, false, 0x40 | (2 << 3)},
      {1, 1, false, 0x40 | (3 << 3)},
      {1, 2, false, 0x40 | (4 << 3)},
      {1, 2, true, 0x81},
  };
  for (const Case& c : cases) {
    regs[r::kInertiaRatio] = 100;
    CServoJogModel m([this](WORD a) { return regs[a]; }, [this](WORD a, std::int64_t v) { regs[a] = v; });
    m.SetAdaptMoves(3);
    m.SetUnstableInertia(c.unstable);
    regs[r::kResponse] = c.response;
    regs[r::kLoadMode] = c.loadMode;
    regs[r::kRunType] = 1;
    m.OnWrite(r::kCommand, 60, 0);
    m.OnWrite(r::kEnable, 1, 0);
    regs[r::kRun] = 1;
    m.OnWrite(r::kRun, 1, 0);
    m.OnWrite(r::kAdapt, 1, 0);
    m.Advance(1.0);  // two moves and a half
    m.OnWrite(r::kCommand, 60, 1.0);
    EXPECT_EQ(regs[r::kAdaptState], 0);
    m.Advance(1.6);
    EXPECT_EQ(regs[r::kAdaptState], c.state) << c.response << " " << c.loadMode;
    if (!c.unstable) {
      EXPECT_EQ(regs[r::kInertiaRatio], 300);  // the true ratio identified
      EXPECT_EQ(regs[r::kInertiaEstimate], 300);
    }
    m.OnWrite(r::kAdapt, 0, 1.6);
    EXPECT_EQ(regs[r::kAdaptState], 0);
    EXPECT_EQ(regs[r::kRun], 1);  // the continuous run goes on
    m.OnWrite(r::kRun, 0, 1.6);
    m.Advance(1.8);
    EXPECT_EQ(m.Axis().speedRpm, 0);
    EXPECT_EQ(regs[r::kRun], 0);
  }
}

TEST_F(JogModel, FaultsShowInTheStateWordAndSwitchOff) {
  On(0);
  model.SetFault('A');
  EXPECT_EQ(model.StateWord(0x4000) & 0xC000, 0);
  EXPECT_FALSE(model.Axis().enabled);
  model.SetFault('B');
  EXPECT_EQ(model.StateWord(0) & 0xC000, 0xC000);
  EXPECT_EQ(Reg(r::kReady), 3);
  model.SetFault(0);
  EXPECT_EQ(model.StateWord(0) & 0xC000, 0x4000);
}

}  // namespace
