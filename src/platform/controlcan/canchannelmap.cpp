/*
 * Finds the interface name for an adapter channel, given by device type, device index and channel
 * index. Names set at run time sit in a mutex-guarded map and win over the settings file, which is
 * consulted when a channel has no override.
 */
#include "controlcan/canchannelmap.h"

#include <map>
#include <mutex>
#include <tuple>

#include "win/paths.h"
#include "win/profile.h"

namespace controlcan {
namespace {

using ChannelKey = std::tuple<DWORD, DWORD, DWORD>;

struct Overrides {
  std::mutex mutex;
  std::map<ChannelKey, QString> names;
};

Overrides& TheOverrides() {
  static Overrides o;
  return o;
}

}  // namespace

QString ChannelInterface(DWORD devType, DWORD devIndex, DWORD canIndex) {
  {
    // The inner scope frees the mutex before the settings file is read.
    Overrides& o = TheOverrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    auto it = o.names.find({devType, devIndex, canIndex});
    if (it != o.names.end()) return it->second;
  }
  const QString file = win::JoinPath(win::ProgramFolder(), "config/controlcan.ini");
  const QString section = QStringLiteral("Device%1_%2").arg(devType).arg(devIndex);
  // Type 4, index 0, channel 1 reads key Channel1 of section Device4_0. Without such a key the
  // result is empty, which VCI_InitCAN refuses.
  return GetPrivateProfileString(section, QStringLiteral("Channel%1").arg(canIndex), QString(), file).trimmed();
}

void SetChannelInterface(DWORD devType, DWORD devIndex, DWORD canIndex, const QString& name) {
  Overrides& o = TheOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (name.isEmpty()) {
    o.names.erase({devType, devIndex, canIndex});
  } else {
    o.names[{devType, devIndex, canIndex}] = name;
  }
}

void ClearChannelInterfaces() {
  Overrides& o = TheOverrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.names.clear();
}

bool IsLoopbackInterface(const QString& name) {
  return name.startsWith(QLatin1String(kLoopbackPrefix), Qt::CaseInsensitive);
}

}  // namespace controlcan
