// The simulated mechanism: its closed-form responses against its own time
// stepping (a sinusoid through the loop, measured over whole periods), the
// physics they must show (rigid body, anti-resonance and resonance, notches),
// and the recordings of the three analyses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>

#include "drivesim/axistimeline.h"
#include "drivesim/drivesim.h"
#include "drivesim/mechanismaxis.h"
#include "drivesim/registermodel.h"
#include "drivesim/servoanalyses.h"
#include "drivesim/servodrive.h"
#include "drivesim/servomechanism.h"

namespace {

using drivesim::Complex;
using drivesim::CServoMechanism;

constexpr double kRate = 8000.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Db(Complex h) { return 20.0 * std::log10(std::abs(h)); }
double AngleGap(Complex a, Complex b) {
  return std::abs(std::remainder(std::arg(a) - std::arg(b), kTwoPi)) * 180 / std::numbers::pi;
}

// Drives the mechanism with a sinusoid of f Hz (a whole number of cycles in
// `periods` samples) and measures output over input by correlation, after
// the transient.
Complex MeasuredResponse(CServoMechanism& m, double f, bool closedLoop) {
  m.Reset();
  constexpr int n = 8000;  // one second: f a whole number of Hz gives whole cycles
  Complex in = 0, out = 0;
  for (int i = 0; i < 3 * n; ++i) {
    const double phase = kTwoPi * f * i / kRate;
    const double u = std::cos(phase);
    const drivesim::tagMechanismSample s = closedLoop ? m.StepClosedLoop(u) : m.StepOpenLoop(u);
    if (i < 2 * n) continue;
    const Complex e = std::polar(1.0, -phase);
    in += u * e;
    // the open loop measures rad/s per N m, the closed loop rpm per rpm
    out += (closedLoop ? s.motorRpm : s.motorRpm * kTwoPi / 60.0) * e;
  }
  return out / in;
}

TEST(ServoMechanism, ItsClosedFormIsWhatItsTimeSteppingDoes) {
  drivesim::tagMechanismParams p;
  drivesim::tagLoopSettings loop;
  loop.notch[1] = {900.0, 3, 10};
  CServoMechanism m(p, loop, kRate);
  for (double f : {3.0, 40.0, 600.0, 849.0, 1000.0, 2400.0}) {
    const Complex closed = MeasuredResponse(m, f, true);
    EXPECT_NEAR(Db(closed), Db(m.ClosedLoopResponse(f)), 0.01) << f << " Hz";
    EXPECT_LT(AngleGap(closed, m.ClosedLoopResponse(f)), 0.1) << f << " Hz";
  }
  for (double f : {40.0, 600.0, 849.0, 2400.0}) {
    const Complex open = MeasuredResponse(m, f, false);
    EXPECT_NEAR(Db(open), Db(m.OpenLoopResponse(f)), 0.01) << f << " Hz";
    EXPECT_LT(AngleGap(open, m.OpenLoopResponse(f)), 0.1) << f << " Hz";
  }
}

TEST(ServoMechanism, ShowsTheTwoMassPhysics) {
  drivesim::tagMechanismParams p;
  p.b1 = 0;
  p.c = 0.01;                                           // a lightly damped shaft
  const double fa = std::sqrt(p.k / p.j2) / kTwoPi;     // anti-resonance: the load alone on the shaft
  const double fr = fa * std::sqrt(1.0 + p.j2 / p.j1);  // resonance: the two masses against each other
  CServoMechanism m(p, drivesim::tagLoopSettings(), kRate);
  // Far below both the axis turns as one body: 1 / ((J1 + J2) s).
  const Complex rigid = 1.0 / ((p.j1 + p.j2) * Complex(0.0, kTwoPi * 5.0));
  EXPECT_NEAR(Db(m.ContinuousPlant(5.0)), Db(rigid), 0.05);
  // The plant's gain dips at the anti-resonance and peaks at the resonance
  // (scanned in steps of 0.5 Hz between half the one and twice the other).
  double dipAt = 0, peakAt = 0, dip = 1e9, peak = -1e9;
  for (double f = fa / 2; f < 2 * fr; f += 0.5) {
    const double g = Db(m.ContinuousPlant(f));
    if (f < (fa + fr) / 2 && g < dip) dip = g, dipAt = f;
    if (f > (fa + fr) / 2 && g > peak) peak = g, peakAt = f;
  }
  EXPECT_NEAR(dipAt, fa, 0.01 * fa);
  EXPECT_NEAR(peakAt, fr, 0.01 * fr);
  EXPECT_GT(peak - dip, 40.0);
  // Sampled, the plant follows the continuous one at low frequencies, with
  // the half period of the hold and the period of computation as delay.
  const Complex expected = m.ContinuousPlant(20.0) * std::polar(1.0, -kTwoPi * 20.0 * 1.5 / kRate);
  EXPECT_NEAR(Db(m.OpenLoopResponse(20.0)), Db(expected), 0.01);
  EXPECT_LT(AngleGap(m.OpenLoopResponse(20.0), expected), 0.2);
  // The closed loop follows at low frequencies and its continuous model agrees there.
  EXPECT_NEAR(Db(m.ClosedLoopResponse(2.0)), 0.0, 0.5);  // a PI loop lifts the lowest frequencies a little
  EXPECT_NEAR(Db(m.ClosedLoopResponse(10.0)), Db(m.ContinuousClosedLoop(10.0)), 0.1);
}

TEST(ServoMechanism, NotchesCutAtTheirFrequencyAsDeepAsTheirLevel) {
  const drivesim::tagMechanismParams p;
  struct Case {
    drivesim::tagNotchSetting notch;
    double gainDbAtF0;
  } cases[] = {
      {{500.0, 2, 0}, -60.0},                  // full depth: (almost) nothing passes
      {{500.0, 2, 50}, 20 * std::log10(0.5)},  // depth 50: half
      {{500.0, 0, 0}, 0.0},                    // width 0: off
      {{4000.0, 2, 0}, 0.0},                   // 4000 Hz: off
  };
  for (const Case& c : cases) {
    drivesim::tagLoopSettings loop;
    loop.notch[2] = c.notch;
    const CServoMechanism m(p, loop, kRate);
    const double f0 = c.notch.freqHz >= 4000 ? 500.0 : c.notch.freqHz;
    if (c.gainDbAtF0 <= -60.0) EXPECT_LT(Db(m.NotchResponse(f0)), c.gainDbAtF0);
    else EXPECT_NEAR(Db(m.NotchResponse(f0)), c.gainDbAtF0, 0.01) << c.notch.width << " " << c.notch.depth;
    EXPECT_NEAR(Db(m.NotchResponse(20.0)), 0.0, 0.01) << "far below the notch";
  }
}

TEST(ServoMechanism, ParametersAreSetByName) {
  drivesim::tagMechanismParams p;
  EXPECT_TRUE(drivesim::SetMechanismParam(p, "J2", 2.6e-4));
  EXPECT_EQ(p.j2, 2.6e-4);
  EXPECT_TRUE(drivesim::SetMechanismParam(p, "c", 0.0));
  EXPECT_TRUE(drivesim::SetMechanismParam(p, "tau_i", 2e-4));
  EXPECT_EQ(p.tauI, 2e-4);
  EXPECT_FALSE(drivesim::SetMechanismParam(p, "k", 0.0)) << "a shaft without stiffness";
  EXPECT_FALSE(drivesim::SetMechanismParam(p, "j1", -1.0));
  EXPECT_FALSE(drivesim::SetMechanismParam(p, "j1", std::nan("")));
  EXPECT_FALSE(drivesim::SetMechanismParam(p, "mass", 1.0));
  EXPECT_EQ(drivesim::MechanismParamLines(p).size(), 8);
}

TEST(ServoAnalyses, TheRegistersChooseTheTest) {
  std::map<WORD, WORD> regs = {{0x2F33, 16000},
                               {drivesim::kServoAnalysisKindRegister, 1},
                               {drivesim::kServoCapabilityRegister, 1},
                               {drivesim::kServoAmplitudeRegister, 30},
                               {drivesim::kServoOffsetRegister, static_cast<WORD>(-200)},
                               {drivesim::kServoCurrentRegister, 40}};
  drivesim::tagAnalysisSetup s = drivesim::CServoAnalyses::Setup(regs);
  EXPECT_EQ(s.kind, drivesim::AnalysisKind::NewClosedLoop);
  EXPECT_EQ(s.rate, 16000);
  EXPECT_EQ(s.amplitudeRpm, 30);
  EXPECT_EQ(s.offsetRpm, -200);
  EXPECT_EQ(s.currentPercent, 40);
  regs[drivesim::kServoCapabilityRegister] = 0x100;  // bit 0 clear: an older drive
  EXPECT_EQ(drivesim::CServoAnalyses::Setup(regs).kind, drivesim::AnalysisKind::Classic);
  regs[drivesim::kServoAnalysisKindRegister] = 2;
  EXPECT_EQ(drivesim::CServoAnalyses::Setup(regs).kind, drivesim::AnalysisKind::OpenLoop);
}

TEST(ServoAnalyses, TheDefinitionsCapabilityCodeChoosesTheClosedLoopTest) {
  // Definitions with H2F-60 keep the capability bits in the model, not in
  // the drive's own registers.
  drivesim::CRegisterModel model;
  drivesim::tagSimCode code;
  code.name = "H2F-60";
  code.address = drivesim::kServoCapabilityRegister;
  code.minimum = 0;
  code.maximum = 1000;
  code.value = 1;
  ASSERT_TRUE(model.AddCode(code));
  const std::map<WORD, WORD> regs = {
      {0x2F33, 8000}, {drivesim::kServoAnalysisKindRegister, 1}, {drivesim::kServoAmplitudeRegister, 50}};
  drivesim::CServoAnalyses analyses;
  analyses.Start(regs, model);
  EXPECT_EQ(analyses.Last().blocks.size(), 2u) << "bit 0 set: the newer test, reference and speed";
  ASSERT_TRUE(model.SetValue(drivesim::kServoCapabilityRegister, 100));
  analyses.Start(regs, model);
  EXPECT_EQ(analyses.Last().blocks.size(), 1u) << "bit 0 clear: the classic test";
}

TEST(ServoAnalyses, TheLoopTakesTheDrivesParameters) {
  drivesim::CRegisterModel model;
  auto add = [&](const char* name, WORD address, qint64 value) {
    drivesim::tagSimCode c;
    c.name = name;
    c.address = address;
    c.minimum = 0;
    c.maximum = 65535;
    c.value = value;
    ASSERT_TRUE(model.AddCode(c));
  };
  add("H08-00", drivesim::kSpeedGainRegister, 400);
  add("H08-01", drivesim::kIntegralTimeRegister, 2000);
  add("H08-15", drivesim::kInertiaRatioRegister, 250);
  add("H09-18", drivesim::kNotchRegisters[2], 700);
  add("H09-19", drivesim::kNotchRegisters[2] + 1, 3);
  add("H09-20", drivesim::kNotchRegisters[2] + 2, 20);
  const drivesim::tagLoopSettings s = drivesim::CServoAnalyses::LoopSettings(model);
  EXPECT_DOUBLE_EQ(s.speedGainHz, 40.0);
  EXPECT_DOUBLE_EQ(s.integralMs, 20.0);
  EXPECT_DOUBLE_EQ(s.inertiaRatio, 2.5);
  EXPECT_EQ(s.notch[2].freqHz, 700.0);
  EXPECT_EQ(s.notch[2].width, 3);
  EXPECT_EQ(s.notch[2].depth, 20);
  EXPECT_EQ(s.notch[0].width, 0) << "a notch the model does not have is off";
}

TEST(ServoAnalyses, RecordTheBlocksOfEachTest) {
  const drivesim::tagMechanismParams p;
  const drivesim::tagLoopSettings loop;
  drivesim::tagAnalysisSetup s;
  s.rate = 8000;
  s.amplitudeRpm = 100;
  s.kind = drivesim::AnalysisKind::NewClosedLoop;
  const drivesim::tagAnalysisRecord closed = drivesim::RecordAnalysis(p, loop, s);
  ASSERT_EQ(closed.blocks.size(), 2u);
  EXPECT_FALSE(closed.clipped);
  // Block 0 is the reference the drive applied: its multisine, in 0.1 rpm.
  const std::vector<double> wave = drivesim::RandomPhaseMultisine(4096, 100.0);
  for (int i = 0; i < 4096; i += 101)
    EXPECT_EQ(closed.blocks[0][static_cast<std::size_t>(i)], std::lround(wave[static_cast<std::size_t>(i)] * 10));
  s.kind = drivesim::AnalysisKind::Classic;
  s.offsetRpm = 500;
  const drivesim::tagAnalysisRecord classic = drivesim::RecordAnalysis(p, loop, s);
  ASSERT_EQ(classic.blocks.size(), 1u);
  double mean = 0;
  for (std::int16_t v : classic.blocks[0]) mean += v;
  EXPECT_NEAR(mean / 4096 / 10, 500.0, 1.0) << "the motor runs at the offset";
  s.kind = drivesim::AnalysisKind::OpenLoop;
  s.currentPercent = 30;
  const drivesim::tagAnalysisRecord open = drivesim::RecordAnalysis(p, loop, s);
  ASSERT_EQ(open.blocks.size(), 5u);
  EXPECT_FALSE(open.clipped);
  // Too large an excitation is clipped at the 16-bit limits and said so.
  s.kind = drivesim::AnalysisKind::NewClosedLoop;
  s.amplitudeRpm = 3000;
  const drivesim::tagAnalysisRecord big = drivesim::RecordAnalysis(p, loop, s);
  EXPECT_TRUE(big.clipped);
  EXPECT_EQ(*std::max_element(big.blocks[0].begin(), big.blocks[0].end()), 32767);
}

TEST(ServoAnalyses, TheExcitationsHoldTheirAmplitudeOnEveryBin) {
  for (int period : {1024, 4096}) {
    for (bool schroeder : {true, false}) {
      const std::vector<double> w =
          schroeder ? drivesim::SchroederMultisine(period, 20.0) : drivesim::RandomPhaseMultisine(period, 20.0);
      for (int k : {1, 2, period / 4, period / 2 - 1}) {
        Complex sum = 0;
        for (int m = 0; m < period; ++m)
          sum += w[static_cast<std::size_t>(m)] * std::polar(1.0, -kTwoPi * k * m / period);
        EXPECT_NEAR(std::abs(sum) / (period / 2.0), 20.0 / std::sqrt(period / 2.0 - 1.0), 1e-9) << period << " " << k;
        const double phase =
            schroeder ? -std::numbers::pi * k * (k - 1.0) / (period / 2 - 1) : drivesim::RandomPhase(k);
        EXPECT_LT(std::abs(std::remainder(std::arg(sum) - phase, kTwoPi)), 1e-6) << period << " " << k;
      }
    }
  }
}

}  // namespace

// ---- the mechanism as the servo's axis model ------------------------------------------------

TEST(MechanismAxis, HoldsTheReferenceWithTheTorqueItsFrictionNeeds) {
  drivesim::tagMechanismParams p;
  p.b1 = 2.6e-3;
  p.b2 = 1.0e-3;
  drivesim::CMechanismAxisModel axis(p, drivesim::tagLoopSettings{});
  ASSERT_TRUE(axis.SetProfile({1000.0}));
  ASSERT_TRUE(axis.SetParameter("step_s", 100.0));
  const int perSecond = static_cast<int>(kRate);
  std::vector<drivesim::tagAxisOutputs> at;
  for (int i = 1; i <= 2 * perSecond; ++i) {
    axis.Step(1.0 / kRate);
    if (i == perSecond || i == 2 * perSecond) at.push_back(axis.Outputs());
  }
  ASSERT_EQ(at.size(), 2u);
  // The PI loop leaves no speed error; at constant speed the motor's torque
  // is the friction of both masses, (b1 + b2) w, in % of the rated torque.
  const double w = 1000.0 * kTwoPi / 60.0;
  EXPECT_NEAR(at[1].speed, 1000.0, 0.1);
  EXPECT_NEAR(at[1].torque, 100.0 * (p.b1 + p.b2) * w / p.ratedTorque, 0.05);
  EXPECT_NEAR(at[1].current, axis.Parameter("rated_current_a") * at[1].torque / 100.0, 1e-9);
  // Speed held: the following error stays where it settled.
  EXPECT_GT(at[0].deviation, 0.0);
  EXPECT_NEAR(at[1].deviation, at[0].deviation, 1.0);
  EXPECT_NEAR(at[1].posRef, 2.0 * 1000.0 / 60.0 * axis.Parameter("pulses_per_rev"), 1.0);
}

TEST(MechanismAxis, RunsOnTheTimelineInAnyOrder) {
  drivesim::CAxisTimeline timeline(1.0 / kRate, std::make_unique<drivesim::CMechanismAxisModel>(
                                                    drivesim::tagMechanismParams{}, drivesim::tagLoopSettings{}));
  ASSERT_TRUE(timeline.SetParameter("step_s", 0.5));
  const drivesim::tagAxisOutputs late = timeline.AtStep(20000);  // past four level changes
  EXPECT_DOUBLE_EQ(timeline.AtStep(3).speed, timeline.AtStep(3).speed);
  const drivesim::tagAxisOutputs again = timeline.AtStep(20000);
  EXPECT_DOUBLE_EQ(again.speed, late.speed);
  EXPECT_DOUBLE_EQ(again.pos, late.pos);
  EXPECT_NE(late.speed, 0.0);
}

TEST(MechanismAxis, TheMonitorAndTheAnalysesShareOnePlant) {
  drivesim::CDriveSim line;
  drivesim::CServoDrive servo(line);
  ASSERT_TRUE(servo.SetAxisParameter("step_s", 0.25));
  ASSERT_TRUE(servo.SetSignals("mechanism"));
  EXPECT_EQ(servo.Signals(), "mechanism");
  EXPECT_DOUBLE_EQ(servo.AxisParameter("step_s"), 0.25) << "the axis's own parameters carry over";
  EXPECT_DOUBLE_EQ(servo.AxisParameter("j1"), servo.MechanismParams().j1);

  ASSERT_TRUE(servo.SetAxisParameter("j2", 3.0e-4));
  EXPECT_DOUBLE_EQ(servo.MechanismParams().j2, 3.0e-4);
  ASSERT_TRUE(servo.SetAxisParameter("rated_torque_nm", 3.0));
  EXPECT_DOUBLE_EQ(servo.MechanismParams().ratedTorque, 3.0);
  ASSERT_TRUE(servo.SetMechanismParam("b1", 5.0e-3));
  EXPECT_DOUBLE_EQ(servo.AxisParameter("b1"), 5.0e-3);
  EXPECT_DOUBLE_EQ(servo.AxisParameter("j2"), 3.0e-4) << "a plant parameter set either way stays";
  EXPECT_FALSE(servo.SetAxisParameter("k", -1.0));
  EXPECT_DOUBLE_EQ(servo.MechanismParams().k, drivesim::tagMechanismParams{}.k);

  // The drive moves by the mechanism: torque while the reference steps up.
  servo.SetAxisClock([] { return 0.3; });
  const drivesim::tagAxisOutputs moving = servo.AxisAtStep(static_cast<std::int64_t>(0.26 * kRate));
  EXPECT_GT(moving.speed, 0.0);
  EXPECT_GT(moving.torque, 0.0);

  ASSERT_TRUE(servo.SetSignals("axis"));
  EXPECT_EQ(servo.Signals(), "axis");
  EXPECT_DOUBLE_EQ(servo.AxisParameter("j1"), 0.0) << "the first-order axis has no plant";
  EXPECT_DOUBLE_EQ(servo.AxisParameter("step_s"), 0.25);
  EXPECT_FALSE(servo.SetSignals("sine"));
}
