// The simulated inverter's output ramp: run, ramp and coast stops, reversal,
// limits and the outputs that follow the frequency.
#include <gtest/gtest.h>

#include <cmath>

#include "drivesim/inverterramp.h"

namespace drivesim {
namespace {

// 50 Hz preset and maximum, 10 s up and 20 s down.
tagInverterSetup FiftyHertz() {
  tagInverterSetup s;
  s.presetHz = 50;
  s.maxHz = 50;
  s.upperHz = 50;
  // With preset and maximum both at 50 Hz these times mean 5 Hz per second up and 2.5 Hz per
  // second down, the two slopes behind the expected values below.
  s.accelS = 10;
  s.decelS = 20;
  return s;
}

TEST(InverterRamp, RampsUpOnARunAndDownOnARampStop) {
  const tagInverterSetup s = FiftyHertz();
  CInverterRamp ramp;
  EXPECT_EQ(ramp.At(1, s).state, 0);
  EXPECT_EQ(ramp.At(1, s).frequency, 0);
  ASSERT_TRUE(ramp.Command(CInverterRamp::kRunForward, 2, s));
  struct Point {
    double t;
    double hz;
    int state;
  };
  // The run starts at t = 2, so 4.5 s is 2.5 s into the ramp: 2.5 x 5 = 12.5 Hz. State is already
  // 1 at 0 Hz, and from 12 s on the frequency stays at the preset.
  for (const Point& p : {Point{2, 0, 1}, Point{4.5, 12.5, 1}, Point{7, 25, 1}, Point{12, 50, 1}, Point{30, 50, 1}}) {
    const tagInverterOutputs o = ramp.At(p.t, s);
    EXPECT_NEAR(o.frequency, p.hz, 1e-9) << p.t;
    EXPECT_EQ(o.state, p.state) << p.t;
  }
  ASSERT_TRUE(ramp.Command(CInverterRamp::kRampStop, 30, s));
  // Five seconds of slowing down take off 5 x 2.5 = 12.5 Hz. The full stop needs 20 s, so it falls
  // exactly on t = 50.
  EXPECT_NEAR(ramp.At(35, s).frequency, 37.5, 1e-9);
  EXPECT_EQ(ramp.At(35, s).state, 1) << "still running while it slows down";
  EXPECT_NEAR(ramp.At(49.9, s).frequency, 0.25, 1e-9);
  const tagInverterOutputs stopped = ramp.At(50, s);
  EXPECT_EQ(stopped.frequency, 0);
  EXPECT_EQ(stopped.state, 0);
  EXPECT_EQ(stopped.current, 0);
  EXPECT_EQ(stopped.outputVoltage, 0);
  // The set frequency and the bus voltage do not depend on the output, so they keep their values
  // after the stop.
  EXPECT_EQ(stopped.setFrequency, 50);
  EXPECT_EQ(stopped.busVoltage, CInverterRamp::kBusVoltage);
  EXPECT_FALSE(ramp.Running());
}

TEST(InverterRamp, OutputsFollowTheFrequencyAndTheRamp) {
  tagInverterSetup s = FiftyHertz();
  s.ratedHz = 50;
  s.ratedVoltage = 380;
  s.ratedCurrent = 10;
  CInverterRamp ramp;
  ramp.Command(CInverterRamp::kRunForward, 0, s);
  const tagInverterOutputs up = ramp.At(5, s);  // 25 Hz, speeding up
  EXPECT_NEAR(up.outputVoltage, 190, 1e-9);
  // Torque is 50 % times the square of f / rated, 12.5 at 25 Hz, plus 30 while accelerating: 42.5
  // %. The current follows from that: 10 x (0.3 + 0.7 x 0.425) = 5.975 A, and the power from this
  // current.
  EXPECT_NEAR(up.torque, 50 * 0.25 + 30, 1e-9);
  EXPECT_NEAR(up.current, 10 * (0.3 + 0.7 * 0.425), 1e-9);
  EXPECT_NEAR(up.power, std::sqrt(3.0) * 190 * up.current * 0.85 / 1000, 1e-9);
  const tagInverterOutputs steady = ramp.At(20, s);  // 50 Hz
  EXPECT_NEAR(steady.outputVoltage, 380, 1e-9);
  EXPECT_NEAR(steady.torque, 50, 1e-9);
  ramp.Command(CInverterRamp::kRampStop, 20, s);
  // Ten seconds of ramp stop bring 50 Hz down to 25 Hz. The ramp's share of the torque now counts
  // negative: 12.5 - 30 = -17.5 %.
  EXPECT_NEAR(ramp.At(30, s).torque, 50 * 0.25 - 30, 1e-9) << "braking";
}

TEST(InverterRamp, DirectionsLimitsAndStops) {
  struct Case {
    const char* what;
    int command;
    bool reverseParameter;
    double upperHz;
    double accelS;
    double hzAt20;
    int stateAt20;
  };
  const Case cases[] = {
      {"forward", CInverterRamp::kRunForward, false, 50, 10, 50, 1},
      {"reverse", CInverterRamp::kRunReverse, false, 50, 10, -50, 2},
      {"forward, direction reversed", CInverterRamp::kRunForward, true, 50, 10, -50, 2},
      {"jog", CInverterRamp::kJogForward, false, 50, 10, 50, 1},
      {"upper limit", CInverterRamp::kRunForward, false, 30, 10, 30, 1},
      {"no ramp", CInverterRamp::kRunForward, false, 50, 0, 50, 1},
  };
  // A new ramp for each case keeps the speed of one from leaking into the next. 20 s is twice the
  // longest ramp up, so the final frequency is what gets checked. An acceleration time of 0 must
  // still give a finite number, as NaN fails EXPECT_NEAR.
  for (const Case& c : cases) {
    tagInverterSetup s = FiftyHertz();
    s.reverse = c.reverseParameter;
    s.upperHz = c.upperHz;
    s.accelS = c.accelS;
    CInverterRamp ramp;
    ASSERT_TRUE(ramp.Command(c.command, 0, s)) << c.what;
    EXPECT_NEAR(ramp.At(20, s).frequency, c.hzAt20, 1e-9) << c.what;
    EXPECT_EQ(ramp.At(20, s).state, c.stateAt20) << c.what;
  }

  // A reversal brakes to 0 Hz first, then speeds up the other way.
  const tagInverterSetup s = FiftyHertz();
  CInverterRamp ramp;
  ramp.Command(CInverterRamp::kRunForward, 0, s);
  // Braking uses the 20 s ramp and reaches 0 Hz at t = 30; at t = 20 it is halfway, at 25 Hz. The
  // other direction then uses the 10 s ramp: 5 s x 5 = 25 Hz in reverse at t = 35.
  ramp.Command(CInverterRamp::kRunReverse, 10, s);  // at 50 Hz
  EXPECT_NEAR(ramp.At(20, s).frequency, 25, 1e-9);
  EXPECT_NEAR(ramp.At(35, s).frequency, -25, 1e-9);
  EXPECT_EQ(ramp.At(35, s).state, 2);
  // A coast stop drops the output at once.
  ASSERT_TRUE(ramp.Command(CInverterRamp::kCoastStop, 36, s));
  EXPECT_EQ(ramp.At(36, s).frequency, 0);
  EXPECT_EQ(ramp.At(36, s).state, 0);
  // Fault reset is a command; other values are not.
  EXPECT_TRUE(ramp.Command(CInverterRamp::kFaultReset, 37, s));
  // Neither these refused values nor the accepted fault reset may start the stopped drive again,
  // which the last line checks.
  for (int bad : {0, 8, 0x1234, -1}) EXPECT_FALSE(ramp.Command(bad, 38, s)) << bad;
  EXPECT_FALSE(ramp.Running());
}

}  // namespace
}  // namespace drivesim
