/*
 * Keeps the fault that the next replies are to show, with its countdown, reply delays and stray
 * bytes, and converts faults to names and back. A mutex guards this state, so it can be set while
 * replies are being made.
 */
#include "drivesim/simfault.h"

namespace drivesim {
namespace {

struct NamedFault {
  SimFault fault;
  const char* name;
};
// Both directions of the conversion read this table: a fault left out of it gets an empty name and
// cannot be parsed.
constexpr NamedFault kFaults[] = {
    {SimFault::None, "none"},
    {SimFault::Silence, "silence"},
    {SimFault::BadCrc, "bad_crc"},
    {SimFault::ShortReply, "short_reply"},
    {SimFault::LongReply, "long_reply"},
    {SimFault::LateReply, "late_reply"},
    {SimFault::ErrorReply, "error_reply"},
    {SimFault::DuplicateReply, "duplicate_reply"},
    {SimFault::StrayBefore, "stray_before"},
    {SimFault::StrayAfter, "stray_after"},
    {SimFault::OtherStation, "other_station"},
};

}  // namespace

QString FaultName(SimFault fault) {
  for (const NamedFault& f : kFaults) {
    if (f.fault == fault) return QString::fromLatin1(f.name);
  }
  return QString();
}

bool ParseFaultName(const QString& name, SimFault& fault) {
  for (const NamedFault& f : kFaults) {
    if (name == QLatin1String(f.name)) {
      fault = f.fault;
      return true;
    }
  }
  return false;
}

QStringList FaultNames() {
  QStringList names;
  for (const NamedFault& f : kFaults) names << QString::fromLatin1(f.name);
  return names;
}

// A positive count covers that many replies, zero clears the fault, and a negative count lasts
// until the next Set.
void CFaultSwitch::Set(SimFault fault, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = count == 0 ? SimFault::None : fault;
  remaining_ = count;
}

SimFault CFaultSwitch::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  const SimFault f = fault_;
  // With a count of 2, two calls return the fault and the second one clears it, so the third
  // returns None.
  if (f != SimFault::None && remaining_ > 0 && --remaining_ == 0) fault_ = SimFault::None;
  return f;
}

void CFaultSwitch::SetReplyDelays(std::vector<int> delaysMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyDelaysMs_ = std::move(delaysMs);
  nextDelay_ = 0;
}

int CFaultSwitch::NextReplyDelayMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (replyDelaysMs_.empty()) return 0;
  // The delays repeat in a cycle: 5 and 20 give 5, 20, 5 and so on.
  const int ms = replyDelaysMs_[nextDelay_ % replyDelaysMs_.size()];
  ++nextDelay_;
  return ms < 0 ? 0 : ms;
}

void CFaultSwitch::SetStrayBytes(std::vector<BYTE> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  strayBytes_ = std::move(bytes);
}

std::vector<BYTE> CFaultSwitch::StrayBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return strayBytes_;
}

SimFault CFaultSwitch::TakeFor(BYTE function) {
  const int only = onlyFunction_.load();
  // The function is checked before Take, so requests of other functions do not use up the count. A
  // negative filter lets every function through.
  if (only >= 0 && only != function) return SimFault::None;
  return Take();
}

SimFault CFaultSwitch::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}

}  // namespace drivesim
