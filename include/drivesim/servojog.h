// CServoJog: the speed-jog side of the simulated servo: the control word
// H0D-11 (0x0D0B), the jog speed H46-04 (0x4604), the servo state H30-00
// (0x3000) and a keep-alive watchdog.
//
// Control word: 65 switches the servo off; 1 switches it on, standing; 17
// jogs backwards and 33 forwards at the speed H46-04 holds (the motor turns
// at that speed while the word is 17 or 33 and the servo is on); 128 is a
// reset, accepted without motion. 1, 17 and 33 are also the keep-alive: while
// the servo is on, a silence of `periods` watchdog periods (3 × 500 ms
// unless set) stops the motor and switches the servo off. After such a stop
// the servo stays off whatever keep-alive follows, until 65 or 128 is
// written: a keep-alive alone never switches it on again.
//
// The workbench's servo command H0D-05 := 0 switches the servo off as well:
// like a watchdog stop it stays off whatever keep-alive follows, until 65 or
// 128 is written. H0D-05 := 1 switches nothing on.
//
// H30-00 reports the servo's state in bits 13-12: 0 not ready, 1 ready,
// 2 the S-ON terminal holds the servo, 3 fault. A drive fault (SetFault)
// reads 3 and switches the servo off: like a watchdog stop it stays off
// whatever keep-alive follows, until 65 or 128 is written after the fault
// was cleared.
//
// Time is the drive's own (steady clock) unless a test hands in a clock.
// Not thread-safe: the servo calls it under its own lock.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

#include "win/types.h"

namespace drivesim {

constexpr WORD kServoControlWordRegister = 0x0D0B;  // H0D-11
constexpr WORD kServoJogSpeedRegister = 0x4604;     // H46-04
constexpr WORD kServoStateRegister = 0x3000;        // H30-00
constexpr WORD kServoSimSwitchRegister = 0x1305;    // H13-05
constexpr WORD kServoFeedSpeedRegister = 0x1306;    // H13-06
constexpr WORD kServoOnRegister = 0x0D05;           // H0D-05: 1 servo on, 0 servo off

enum class EServoState : int { NotReady = 0, Ready = 1, SonTerminal = 2, Fault = 3 };
// "not_ready", "ready", "son_terminal", "fault"; false for another name.
bool ServoStateByName(const QString& name, EServoState& state);

class CServoJog {
 public:
  using Clock = std::chrono::steady_clock;

  // A control-word write the drive accepted.
  void OnControlWord(WORD value);
  void OnJogSpeed(WORD rpm) { speedRpm_ = rpm; }
  // H0D-05 written: 0 switches the servo off until 65 or 128.
  void OnServoCommand(WORD value);
  // The state word H30-00 reads.
  WORD StateWord() const { return static_cast<WORD>(static_cast<int>(faulted_ ? EServoState::Fault : state_) << 12); }
  void SetState(EServoState s) { state_ = s; }
  EServoState State() const { return state_; }
  // The drive is in fault (or no longer).
  void SetFault(bool on);

  // The watchdog: a silence of periods × periodMs stops and disables (0: off).
  void SetWatchdog(int periodMs, int periods);
  void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

  // After the watchdog has looked at the time.
  bool Enabled();
  // The motor's speed in rpm: ±H46-04 while jogging, else 0.
  int SpeedRpm();
  WORD ControlWord() const { return word_; }
  // The watchdog stopped the servo (until 65 or 128); when it did, the time.
  bool Tripped();
  Clock::time_point TripTime() const { return tripAt_; }

 private:
  void Watch();
  Clock::time_point Now() const { return now_ ? now_() : Clock::now(); }

  EServoState state_ = EServoState::Ready;
  WORD word_ = 0;
  WORD speedRpm_ = 0;
  bool enabled_ = false;
  bool tripped_ = false;
  bool heldOff_ = false;  // switched off by H0D-05 := 0, or by a fault
  bool faulted_ = false;
  int periodMs_ = 500;
  int periods_ = 3;
  Clock::time_point lastKeepAlive_{};
  Clock::time_point tripAt_{};
  std::function<Clock::time_point()> now_;
};

}  // namespace drivesim
