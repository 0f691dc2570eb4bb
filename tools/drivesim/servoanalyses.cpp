/*
 * Records the simulated drive's analyses from a mechanism model and parses the text command that
 * inspects and changes that model. Start takes the test's settings from the drive's own registers
 * and the loop's gains and notches from the register model, and keeps the result in last_.
 * BlockBytes serves that record block by block until the next Start replaces it. With the counter
 * source chosen, Start leaves an empty record.
 */
#include "drivesim/servoanalyses.h"

#include <cmath>

#include "drivesim/registermodel.h"
#include "drivesim/servodrive.h"

namespace drivesim {
namespace {

constexpr WORD kAnalysisRateRegister = 0x2F33;  // H2F51
constexpr WORD kKindOpenLoop = 2;
constexpr WORD kCapabilityNewTests = 0x1;
constexpr double kTenths = 10.0;
constexpr double kHundredths = 100.0;

// The raw value is divided by scale, so 405 with kTenths is 40.5. A register the model lacks gives
// the fallback, which is already in real units and is not scaled.
double ModelValue(const CRegisterModel& model, WORD address, double fallback, double scale) {
  qint64 v = 0;
  return model.GetValue(address, v) ? static_cast<double>(v) / scale : fallback;
}

WORD Reg(const std::map<WORD, WORD>& regs, WORD address) {
  const auto it = regs.find(address);
  return it == regs.end() ? 0 : it->second;
}

}  // namespace

bool CServoAnalyses::SetSource(const QString& name) {
  if (name.compare(QLatin1String(kAnalysisFromMechanism), Qt::CaseInsensitive) == 0) {
    counter_ = false;
  } else if (name.compare(QLatin1String(kAnalysisFromCounter), Qt::CaseInsensitive) == 0) {
    counter_ = true;
  } else {
    return false;
  }
  return true;
}

tagLoopSettings CServoAnalyses::LoopSettings(const CRegisterModel& model) {
  tagLoopSettings s;
  s.speedGainHz = ModelValue(model, kSpeedGainRegister, s.speedGainHz, kTenths);
  s.integralMs = ModelValue(model, kIntegralTimeRegister, s.integralMs, kHundredths);
  s.inertiaRatio = ModelValue(model, kInertiaRatioRegister, s.inertiaRatio, kHundredths);
  // Each notch takes three consecutive registers from its first: frequency, width, depth.
  for (std::size_t i = 0; i < s.notch.size(); ++i) {
    tagNotchSetting& n = s.notch[i];
    const WORD first = kNotchRegisters[i];
    n.freqHz = ModelValue(model, first, n.freqHz, 1.0);
    n.width = static_cast<int>(ModelValue(model, static_cast<WORD>(first + 1), n.width, 1.0));
    n.depth = static_cast<int>(ModelValue(model, static_cast<WORD>(first + 2), n.depth, 1.0));
  }
  return s;
}

tagAnalysisSetup CServoAnalyses::Setup(const std::map<WORD, WORD>& regs) {
  tagAnalysisSetup s;
  s.rate = Reg(regs, kAnalysisRateRegister);
  // An open-loop request wins over the capability bit, which only decides between the two
  // closed-loop tests.
  if (Reg(regs, kServoAnalysisKindRegister) == kKindOpenLoop) {
    s.kind = AnalysisKind::OpenLoop;
  } else {
    s.kind = (Reg(regs, kServoCapabilityRegister) & kCapabilityNewTests) ? AnalysisKind::NewClosedLoop
                                                                         : AnalysisKind::Classic;
  }
  s.amplitudeRpm = Reg(regs, kServoAmplitudeRegister);
  // The offset is signed: a register of 0xFFF6 means -10 rpm.
  s.offsetRpm = static_cast<std::int16_t>(Reg(regs, kServoOffsetRegister));
  s.currentPercent = Reg(regs, kServoCurrentRegister);
  return s;
}

// Returns whether the recording clipped, so false also covers a run that recorded nothing. The old
// record is dropped first, before any early return.
bool CServoAnalyses::Start(const std::map<WORD, WORD>& regs, const CRegisterModel& model) {
  last_ = tagAnalysisRecord();
  if (counter_) return false;
  // H2F60 is the model's code when the definitions have one.
  std::map<WORD, WORD> asked = regs;
  qint64 capability = 0;
  // A capability among the drive's own registers takes precedence over the model's.
  if (!asked.count(kServoCapabilityRegister) && model.GetValue(kServoCapabilityRegister, capability)) {
    asked[kServoCapabilityRegister] = static_cast<WORD>(capability);
  }
  const tagAnalysisSetup setup = Setup(asked);
  if (setup.rate <= 0) return false;
  last_ = RecordAnalysis(params_, LoopSettings(model), setup);
  return last_.clipped;
}

std::vector<BYTE> CServoAnalyses::BlockBytes(int index) const {
  // The result has full block length in every case; a missing block, or the end of a short one,
  // reads as zeros. Samples go low byte first, 0x1234 as 34 12.
  std::vector<BYTE> out(2 * kAnalysisBlockSamples, 0);
  if (index < 0 || index >= static_cast<int>(last_.blocks.size())) return out;
  const std::vector<std::int16_t>& b = last_.blocks[static_cast<std::size_t>(index)];
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(b[i]);
    out[2 * i] = static_cast<BYTE>(v & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(v >> 8);
  }
  return out;
}

// A keyword with the wrong number of arguments matches no branch and ends at the usage text.
QString MechanismCommand(CServoDrive& servo, const QStringList& args) {
  bool ok = false;
  if (args.isEmpty()) {
    return "source " + servo.AnalysisSource() + "; " + MechanismParamLines(servo.MechanismParams()).join("; ");
  }
  const QString what = args[0].toLower();
  if (what == "source" && args.size() == 2) {
    return servo.SetAnalysisSource(args[1]) ? "ok source " + args[1].toLower()
                                            : "error: sources are mechanism, counter";
  }
  if ((what == "capability" || what == "distorted") && args.size() == 2) {
    // Base 0 lets Qt read the prefix, so 0x10 and 16 are the same number.
    const int v = args[1].toInt(&ok, 0);
    if (!ok || v < 0 || v > 0xFFFF) return "error: a number 0..65535";
    if (what == "capability") servo.SetAnalysisCapability(static_cast<WORD>(v));
    else servo.SetRegister(kServoDistortionRegister, static_cast<WORD>(v));
    return "ok " + what;
  }
  if ((what == "closed" || what == "open") && args.size() == 2) {
    const double f = args[1].toDouble(&ok);
    if (!ok || f <= 0) return "error: a frequency in Hz";
    // Built for each query from the present parameters, gains and rate, so the answer follows the
    // latest changes.
    const CServoMechanism m(servo.MechanismParams(), servo.LoopSettings(), servo.Register(0x2F33));
    const Complex h = what == "closed" ? m.ClosedLoopResponse(f) : m.OpenLoopResponse(f);
    return QString("%1 Hz: gain %2 dB, phase %3 degrees")
        .arg(f)
        .arg(20 * std::log10(std::abs(h)), 0, 'f', 3)
        .arg(std::arg(h) * 180 / 3.14159265358979323846, 0, 'f', 2);
  }
  if (args.size() == 2) {
    const double v = args[1].toDouble(&ok);
    if (ok && servo.SetMechanismParam(args[0], v)) return "ok " + args[0].toLower();
  }
  return "error: mech [NAME VALUE | source mechanism|counter | capability N | distorted N | closed F | open F]; "
         "names: j1 j2 k c b1 b2 tau_i rated_torque";
}

}  // namespace drivesim
