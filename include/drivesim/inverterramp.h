// CInverterRamp: the simulated inverter's output, a deterministic function of
// the commands it was given and the time.
//
// A run command (1 forward, 2 reverse; the jogs 3 and 4 run the same way)
// sets the target to the preset frequency (limited by the upper limit and
// the maximum frequency), in the commanded direction, reversed when the
// running direction parameter says so. The output frequency moves towards
// the target in a straight line: away from 0 Hz at maxHz / accelS hertz a
// second, towards 0 Hz at maxHz / decelS (a reversal brakes to 0 Hz first).
// A ramp stop (6) brings the target to 0 Hz along the deceleration ramp; a
// coast stop (5) drops the output at once. The inverter counts as running
// from a run command until its output is back at 0 Hz after a stop.
//
// What the output shows, with f the output frequency and fr the rated one:
//   running state 0 stopped, 1 forward, 2 reverse;
//   output voltage = rated voltage * |f| / fr, at most the rated voltage;
//   torque = 50 % * (|f| / fr)^2 (a fan-like load), plus 30 % while the
//   output speeds up and minus 30 % while it slows down, 0 when stopped;
//   current = rated current * (0.3 + 0.7 * |torque| / 100 %) while running;
//   power = sqrt(3) * voltage * current * 0.85;
//   bus voltage 540 V.
//
// Time is handed in (seconds, never going back); the owner serialises the calls.
#pragma once

namespace drivesim {

// The inverter's parameters the ramp reads (engineering units).
struct tagInverterSetup {
  double presetHz = 50.0;  // the frequency a run command aims at
  double maxHz = 50.0;     // maximum frequency: the ramps' reference
  double upperHz = 50.0;   // upper frequency limit
  double accelS = 20.0;    // from 0 Hz to maxHz
  double decelS = 20.0;    // from maxHz to 0 Hz
  bool reverse = false;    // running direction reversed
  double ratedHz = 50.0;   // the motor's rated frequency
  double ratedVoltage = 380.0;
  double ratedCurrent = 15.6;
};

struct tagInverterOutputs {
  double frequency = 0;      // Hz, negative in reverse
  double setFrequency = 0;   // Hz, the preset frequency within its limits
  int state = 0;             // 0 stopped, 1 forward run, 2 reverse run
  double busVoltage = 0;     // V
  double outputVoltage = 0;  // V
  double current = 0;        // A
  double power = 0;          // kW
  double torque = 0;         // % of rated
};

class CInverterRamp {
 public:
  enum : int {
    kRunForward = 1,
    kRunReverse = 2,
    kJogForward = 3,
    kJogReverse = 4,
    kCoastStop = 5,
    kRampStop = 6,
    kFaultReset = 7,
  };
  static constexpr double kBusVoltage = 540.0;

  // Runs a command at time t; false for a value that is no command.
  bool Command(int command, double t, const tagInverterSetup& setup);
  // The output at time t (the ramp advanced to t).
  tagInverterOutputs At(double t, const tagInverterSetup& setup);
  bool Running() const { return running_ || frequency_ != 0.0; }

 private:
  void Advance(double t, const tagInverterSetup& setup);
  double Target(const tagInverterSetup& setup) const;

  double time_ = 0;
  double frequency_ = 0;  // Hz, signed
  int direction_ = 1;     // +1 forward, -1 reverse (the last run command)
  bool running_ = false;  // a run command holds
  int slope_ = 0;         // +1 speeding up, -1 slowing down, 0 steady (the last advance)
};

}  // namespace drivesim
