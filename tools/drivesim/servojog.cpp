/*
 * Tracks whether a jogged servo is on, driven by control words that double as keep-alives. No
 * timer runs: the command, fault and query methods call Watch() first, so a lapsed keep-alive is
 * noticed at the next call but dated to the moment it ran out. A trip or a hold blocks further
 * enabling until an off or reset word releases it.
 */
#include "drivesim/servojog.h"

namespace drivesim {
namespace {
constexpr WORD kWordOff = 65;
constexpr WORD kWordOn = 1;
constexpr WORD kWordJogBack = 17;
constexpr WORD kWordJogForward = 33;
constexpr WORD kWordReset = 128;
}  // namespace

bool ServoStateByName(const QString& name, EServoState& state) {
  if (name == "not_ready") state = EServoState::NotReady;
  else if (name == "ready") state = EServoState::Ready;
  else if (name == "son_terminal") state = EServoState::SonTerminal;
  else if (name == "fault") state = EServoState::Fault;
  else return false;
  return true;
}

void CServoJog::SetWatchdog(int periodMs, int periods) {
  // Judges the time already elapsed by the old limit before the new one replaces it. A period of 0
  // turns the watchdog off.
  Watch();
  periodMs_ = periodMs < 0 ? 0 : periodMs;
  periods_ = periods < 1 ? 1 : periods;
}

void CServoJog::Watch() {
  if (!enabled_ || periodMs_ == 0) return;
  const auto limit = std::chrono::milliseconds(static_cast<long long>(periodMs_) * periods_);
  // Exactly at the limit still passes: 100 ms times 3 periods trips after 300 ms, not at it.
  if (Now() - lastKeepAlive_ <= limit) return;
  enabled_ = false;
  tripped_ = true;
  tripAt_ = lastKeepAlive_ + limit;
}

void CServoJog::OnControlWord(WORD value) {
  Watch();
  word_ = value;
  switch (value) {
    case kWordOff:
      enabled_ = false;
      tripped_ = false;
      heldOff_ = faulted_;
      break;
    case kWordReset:
      tripped_ = false;
      heldOff_ = faulted_;  // a reset of the jog clears no drive fault
      break;
    case kWordOn:
    case kWordJogBack:
    case kWordJogForward:
      if (tripped_ || heldOff_) break;  // a keep-alive never switches a stopped servo on again
      enabled_ = true;
      lastKeepAlive_ = Now();
      break;
    default: break;
  }
}

void CServoJog::OnServoCommand(WORD value) {
  Watch();
  if (value != 0) return;
  enabled_ = false;
  heldOff_ = true;
}

void CServoJog::SetFault(bool on) {
  Watch();
  // Clearing the fault leaves heldOff_ set, so the servo stays off until an off or reset word
  // arrives.
  faulted_ = on;
  if (!on) return;
  enabled_ = false;
  heldOff_ = true;
}

bool CServoJog::Enabled() {
  Watch();
  return enabled_;
}

bool CServoJog::Tripped() {
  Watch();
  return tripped_;
}

int CServoJog::SpeedRpm() {
  Watch();
  if (!enabled_) return 0;
  if (word_ == kWordJogForward) return speedRpm_;
  if (word_ == kWordJogBack) return -static_cast<int>(speedRpm_);
  return 0;
}

}  // namespace drivesim
