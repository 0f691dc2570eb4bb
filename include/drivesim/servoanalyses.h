// CServoAnalyses: what the simulated servo drive records when the workbench
// starts a mechanism analysis. By default the mechanism (servomechanism.h)
// is excited as the analysis asks and its responses are recorded; the
// counter blocks of the earlier drive (ServoBlockSample) stay selectable by
// name for the tests of the data services that check them.
//
// At the start of an analysis (H2F54 := 1 with H2F08 = 1) the drive records
// from its registers: H2F51 the rate, H2F56 the kind (1 closed loop, 2 open
// loop), H2F60 bit 0 (set: the newer closed-loop test, clear: the classic
// one), H2F52 the amplitude (rpm), H2F53 the offset (rpm, signed, classic
// test), H2F57 the torque excitation (% of rated torque, open loop), and the
// loop's settings from the parameters H08-00, H08-01, H08-15 and the four
// notch filters H09-12 .. H09-23. H2F58 then tells whether a sample was
// clipped.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "drivesim/servomechanism.h"
#include "win/types.h"

namespace drivesim {

class CRegisterModel;
class CServoDrive;

// The servo's registers of the analyses.
constexpr WORD kServoAmplitudeRegister = 0x2F34;     // H2F52
constexpr WORD kServoOffsetRegister = 0x2F35;        // H2F53
constexpr WORD kServoAnalysisKindRegister = 0x2F38;  // H2F56: 1 closed loop, 2 open loop
constexpr WORD kServoCurrentRegister = 0x2F39;       // H2F57
constexpr WORD kServoDistortionRegister = 0x2F3A;    // H2F58
constexpr WORD kServoCapabilityRegister = 0x2F3C;    // H2F60: bit 0 the newer tests
// The parameters that set the speed loop.
constexpr WORD kSpeedGainRegister = 0x0800;                            // H08-00, 0.1 Hz
constexpr WORD kIntegralTimeRegister = 0x0801;                         // H08-01, 0.01 ms
constexpr WORD kInertiaRatioRegister = 0x080F;                         // H08-15, 0.01
constexpr WORD kNotchRegisters[4] = {0x090C, 0x090F, 0x0912, 0x0915};  // frequency, width, depth of each

// The names of the two sources of analysis blocks.
inline constexpr const char* kAnalysisFromMechanism = "mechanism";
inline constexpr const char* kAnalysisFromCounter = "counter";

class CServoAnalyses {
 public:
  // "mechanism" or "counter"; false for another name.
  bool SetSource(const QString& name);
  QString Source() const { return counter_ ? kAnalysisFromCounter : kAnalysisFromMechanism; }
  bool FromMechanism() const { return !counter_; }

  tagMechanismParams& Params() { return params_; }
  const tagMechanismParams& Params() const { return params_; }

  // The loop's settings as the model's parameters hold them (defaults where
  // the model has none).
  static tagLoopSettings LoopSettings(const CRegisterModel& model);
  // What the registers ask for.
  static tagAnalysisSetup Setup(const std::map<WORD, WORD>& regs);

  // Records the analysis the registers ask for (nothing with the counter
  // source); returns whether a sample was clipped.
  bool Start(const std::map<WORD, WORD>& regs, const CRegisterModel& model);
  // Block `index` as the drive sends it (4096 16-bit samples, low byte
  // first); zeros for a block the recording does not have.
  std::vector<BYTE> BlockBytes(int index) const;
  const tagAnalysisRecord& Last() const { return last_; }

 private:
  bool counter_ = false;
  tagMechanismParams params_;
  tagAnalysisRecord last_;
};

// The mechanism's commands of the drive program ("mech ..."): the answer to print.
QString MechanismCommand(CServoDrive& servo, const QStringList& args);

}  // namespace drivesim
