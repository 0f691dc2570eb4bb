#include "drivesim/simfault.h"

namespace drivesim {
namespace {

struct NamedFault {
  SimFault fault;
  const char* name;
};
constexpr NamedFault kFaults[] = {
    {SimFault::None, "none"},
    {SimFault::Silence, "silence"},
    {SimFault::BadCrc, "bad_crc"},
    {SimFault::ShortReply, "short_reply"},
    {SimFault::LongReply, "long_reply"},
    {SimFault::LateReply, "late_reply"},
    {SimFault::ErrorReply, "error_reply"},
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

void CFaultSwitch::Set(SimFault fault, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = count == 0 ? SimFault::None : fault;
  remaining_ = count;
}

SimFault CFaultSwitch::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  const SimFault f = fault_;
  if (f != SimFault::None && remaining_ > 0 && --remaining_ == 0) fault_ = SimFault::None;
  return f;
}

SimFault CFaultSwitch::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}

}  // namespace drivesim
