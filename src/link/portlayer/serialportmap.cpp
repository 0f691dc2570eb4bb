/*
 * Turns a COM port number into a device path. An override set at run time comes first, then the
 * COM entry in the ini file, then a fixed numbering rule; an empty result means that none applies.
 * Overrides are shared by the whole process under g_mutex, which is released before the ini file
 * is read.
 */
#include "portlayer/serialportmap.h"

#include <map>
#include <mutex>

#include "win/paths.h"
#include "win/profile.h"

namespace {

const char* const kPortsFile = "config/ports.ini";
const char* const kPortsSection = "Ports";

std::mutex g_mutex;
// Built on first use, so it is ready even for a call made during static initialization.
std::map<int, QString>& Overrides() {
  static std::map<int, QString> overrides;
  return overrides;
}

}  // namespace

QString CSerialPortMap::RulePath(int port) {
  if (port < 1) return QString();
  // Port 1 gives k = 0 in block 0 and so /dev/ttyS0. Numbering restarts at 0 in each block of
  // kRuleSpan ports.
  const int k = (port - 1) % kRuleSpan;
  switch ((port - 1) / kRuleSpan) {
    case 0: return QString("/dev/ttyS%1").arg(k);
    case kUsbBase / kRuleSpan: return QString("/dev/ttyUSB%1").arg(k);
    case kAcmBase / kRuleSpan: return QString("/dev/ttyACM%1").arg(k);
    default: return QString();
  }
}

QString CSerialPortMap::DevicePath(int port) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = Overrides().find(port);
    if (it != Overrides().end()) return it->second;
  }
  const QString mapped =
      GetPrivateProfileString(kPortsSection, QString("COM%1").arg(port), QString(), win::ProgramFolder() + kPortsFile);
  if (!mapped.isEmpty()) return win::ResolvePath(mapped);
  return RulePath(port);
}

void CSerialPortMap::SetOverride(int port, const QString& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (path.isEmpty()) Overrides().erase(port);
  else Overrides()[port] = path;
}

void CSerialPortMap::ClearOverrides() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Overrides().clear();
}
