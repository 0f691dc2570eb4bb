// The simulated servo's axis model against the physics it states: a
// first-order lag behind a stepped speed profile, torque from the mechanics,
// positions from the integrals; its history as a function of time; the
// registers and oscilloscope variables the drive shows from it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drivesim/axismodel.h"
#include "drivesim/axistimeline.h"
#include "drivesim/servoaxis.h"

namespace drivesim {
namespace {

constexpr double kStep = 1.0 / 8000;  // the drive's base period

// The documented defaults, written out again: the test's own physics.
constexpr double kTau = 0.05;
constexpr double kLevelSeconds = 3.0;
constexpr double kLevels[] = {0, 1000, 2000, 500, -1000, -2000, -500};
constexpr double kInertia = 0.00035;
constexpr double kRatedTorque = 2.39;
constexpr double kViscous = 0.08;  // N·m per 1000 rpm
constexpr double kLoad = 0.3;
constexpr double kRatedCurrent = 4.7;
constexpr double kPulsesPerRev = 10000;

double Level(double t) {
  return kLevels[static_cast<int>(std::floor(t / kLevelSeconds + 1e-9)) % static_cast<int>(std::size(kLevels))];
}

// Speed, reference position and motor position in closed form, level by level.
struct Exact {
  double speed = 0;
  double refRev = 0;
  double rev = 0;
};
Exact ExactAt(double t) {
  Exact e;
  for (double start = 0; start < t; start += kLevelSeconds) {
    const double ref = Level(start);
    const double d = std::min(kLevelSeconds, t - start);
    const double decay = std::exp(-d / kTau);
    e.refRev += ref * d / 60;
    e.rev += (ref * d + (e.speed - ref) * kTau * (1 - decay)) / 60;
    e.speed = ref + (e.speed - ref) * decay;
  }
  return e;
}

TEST(AxisModel, FollowsTheStatedPhysicsAtEveryStep) {
  CAxisTimeline axis(kStep);
  // Points inside levels, right on level changes, and in the second round.
  for (double t : {0.0, 0.5, 2.999875, 3.0, 3.0125, 3.1, 6.0, 6.05, 9.2, 14.7, 20.9, 21.0, 24.05, 40.3}) {
    const tagAxisOutputs o = axis.At(t);
    const Exact e = ExactAt(o.time);
    EXPECT_NEAR(o.time, t, kStep / 2) << t;
    EXPECT_NEAR(o.speedRef, Level(o.time), 1e-9) << t;
    EXPECT_NEAR(o.speed, e.speed, 1e-6) << t;
    // The lag's own law: the deviation is tau * n / 60 revolutions.
    EXPECT_NEAR(o.deviation, kTau * o.speed / 60 * kPulsesPerRev, 1e-4) << t;
    EXPECT_NEAR(o.posRef, e.refRev * kPulsesPerRev, 1e-4) << t;
    EXPECT_NEAR(o.pos, e.rev * kPulsesPerRev, 1e-4) << t;
    const double alpha = (o.speedRef - o.speed) / kTau * 2 * std::numbers::pi / 60;
    const double torque = kInertia * alpha + kViscous * o.speed / 1000 + kLoad;
    EXPECT_NEAR(o.torque, 100 * torque / kRatedTorque, 1e-6) << t;
    EXPECT_NEAR(o.current, kRatedCurrent * std::fabs(o.torque) / 100, 1e-9) << t;
    EXPECT_DOUBLE_EQ(o.busVoltage, 311.0);
  }
  // A level holds for its time and the speed settles on it.
  EXPECT_NEAR(axis.At(5.99).speed, 1000, 1e-6);
  EXPECT_GT(axis.At(3.0 + kTau).speed, 1000 * (1 - std::exp(-1.0)) - 1);
}

TEST(AxisModel, StepsOfAnyLengthThatMeetTheLevelChangesGiveTheSameState) {
  CAxisModel fine, coarse;
  for (int k = 0; k < 8000 * 7; ++k) fine.Step(kStep);  // 7 s
  for (int k = 0; k < 7; ++k) coarse.Step(1.0);
  EXPECT_NEAR(fine.Outputs().speed, coarse.Outputs().speed, 1e-6);
  EXPECT_NEAR(fine.Outputs().pos, coarse.Outputs().pos, 1e-3);
  EXPECT_NEAR(fine.Outputs().posRef, coarse.Outputs().posRef, 1e-3);
}

TEST(AxisModel, TheHistoryIsTheSameInWhateverOrderItIsAskedFor) {
  CAxisTimeline a(kStep), b(kStep);
  const std::int64_t far = 40 * 8000 + 17;  // beyond the checkpoints kept from the start
  const tagAxisOutputs ahead = a.AtStep(far);
  const tagAxisOutputs early = a.AtStep(123);        // back past every checkpoint: from rest
  const tagAxisOutputs near = a.AtStep(far - 5000);  // back to a checkpoint
  EXPECT_DOUBLE_EQ(b.AtStep(123).speed, early.speed);
  EXPECT_DOUBLE_EQ(b.AtStep(far - 5000).speed, near.speed);
  EXPECT_DOUBLE_EQ(b.AtStep(far - 5000).pos, near.pos);
  EXPECT_DOUBLE_EQ(b.AtStep(far).speed, ahead.speed);
  EXPECT_DOUBLE_EQ(b.AtStep(far).deviation, ahead.deviation);
  EXPECT_EQ(a.AtStep(-4).time, 0.0);
  EXPECT_EQ(a.StepOf(-1.0), 0);
  EXPECT_EQ(a.StepOf(1.0), 8000);
}

TEST(AxisModel, ParametersAreSetByNameWithinTheirRanges) {
  CAxisTimeline axis(kStep);
  const double before = axis.At(3.05).speed;
  EXPECT_FALSE(axis.SetParameter("no_such_parameter", 1));
  EXPECT_FALSE(axis.SetParameter("time_constant_s", 0));
  EXPECT_FALSE(axis.SetParameter("time_constant_s", std::nan("")));
  EXPECT_FALSE(axis.SetProfile({}));
  EXPECT_DOUBLE_EQ(axis.At(3.05).speed, before) << "a refused change leaves the history";
  ASSERT_TRUE(axis.SetParameter("time_constant_s", 0.2));
  EXPECT_DOUBLE_EQ(axis.Parameter("time_constant_s"), 0.2);
  EXPECT_NEAR(axis.At(3.2).speed, 1000 * (1 - std::exp(-1.0)), 1e-6) << "one time constant after the step";
  ASSERT_TRUE(axis.SetProfile({300, -300}));
  ASSERT_TRUE(axis.SetParameter("step_s", 1));
  EXPECT_DOUBLE_EQ(axis.At(0.5).speedRef, 300);
  EXPECT_DOUBLE_EQ(axis.At(1.5).speedRef, -300);
  EXPECT_DOUBLE_EQ(axis.At(2.5).speedRef, 300);

  CAxisModel names;
  for (const char* name : {"time_constant_s", "step_s", "inertia_kgm2", "rated_torque_nm", "viscous_nm_per_krpm",
                           "load_nm", "rated_current_a", "pulses_per_rev", "bus_voltage_v"}) {
    EXPECT_TRUE(names.HasParameter(name)) << name;
  }
  EXPECT_EQ(names.ParameterNames().size(), 9u);
}

// A finer mechanism derives from the model: its own parameter by name and
// its own outputs; the timeline steps it as it steps the plain one.
class CGearedAxis : public CAxisModel {
 public:
  CGearedAxis() { AddParameter("gear_ratio", 2.0, 0.1, 100.0); }
  std::unique_ptr<CAxisModel> Clone() const override { return std::make_unique<CGearedAxis>(*this); }
  tagAxisOutputs Outputs() const override {
    tagAxisOutputs o = CAxisModel::Outputs();
    o.speed /= P("gear_ratio");  // the load side
    return o;
  }
};

TEST(AxisModel, ADerivedModelRunsOnTheTimeline) {
  CAxisTimeline axis(kStep);
  auto geared = std::make_unique<CGearedAxis>();
  ASSERT_TRUE(geared->SetParameter("gear_ratio", 4.0));
  EXPECT_FALSE(geared->SetParameter("gear_ratio", 0.0));
  axis.SetModel(std::move(geared));
  EXPECT_NEAR(axis.At(5.9).speed, 1000.0 / 4, 1e-6);
  ASSERT_TRUE(axis.SetParameter("gear_ratio", 5.0)) << "set by name through the timeline";
  EXPECT_NEAR(axis.At(5.9).speed, 1000.0 / 5, 1e-6);
  axis.SetModel(nullptr);  // keeps the geared one
  EXPECT_DOUBLE_EQ(axis.Parameter("gear_ratio"), 5.0);
}

TEST(ServoAxis, RegistersAndVariablesCarryTheAxisInTheDefinitionsUnits) {
  tagAxisOutputs o;
  o.time = 12.34;
  o.speedRef = -2000;
  o.speed = -1234.6;
  o.torque = -27.36;
  o.current = 1.2859;
  o.posRef = 3.0e9;  // beyond 32 bits: the counters wrap
  o.pos = 3.0e9 - 10288.6;
  o.deviation = 10288.6;
  o.busVoltage = 311;
  struct Case {
    WORD address;
    std::int64_t value;
  };
  const Case cases[] = {
      {0x0B00, -1235}, {0x0B01, -2000},
      {0x0B02, -274},  {0x0B03, 1},
      {0x0B05, 0x1},  // ready only: moving, off its reference, not in position
      {0x0B0C, 274},   {0x0B0D, static_cast<std::int32_t>(static_cast<std::uint32_t>(3000000000LL))},
      {0x0B0F, 10289}, {0x0B13, 123},
      {0x0B15, -667},  {0x0B18, 129},
      {0x0B1A, 3110},  {0x0B1B, 35},
      {0x0B32, 2},
  };
  for (const Case& c : cases) {
    std::int64_t v = 0;
    ASSERT_TRUE(ServoAxisRegisterValue(c.address, o, v)) << std::hex << c.address;
    EXPECT_EQ(v, c.value) << std::hex << c.address;
  }
  std::int64_t v = 0;
  EXPECT_FALSE(ServoAxisRegisterValue(0x0B40, o, v));
  EXPECT_EQ(ServoAxisVariable(3, o), -1235);
  EXPECT_EQ(ServoAxisVariable(6, o), 10289);
  EXPECT_EQ(ServoAxisVariable(0, o), 0);
  EXPECT_EQ(ServoAxisVariable(20, o), 0x107) << "ready, on, running, brake released";

  tagAxisOutputs still;  // at rest on its reference
  EXPECT_EQ(ServoAxisStateBits(still), 0x13F);
  ASSERT_TRUE(ServoAxisRegisterValue(0x0B05, still, v));
  EXPECT_EQ(v, 0xF);
}

}  // namespace
}  // namespace drivesim
