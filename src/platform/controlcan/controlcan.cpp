/*
 * Implements the VCI_ calls on top of channel backends. A process-wide table under one mutex holds
 * the open devices, their open counts and their channels; a channel must be opened, initialised
 * and started, in that order, before it carries frames. Transmit, receive and clear copy the
 * shared backend pointer under the lock and use it after releasing it. A waiting receive therefore
 * does not block the other calls, and its backend outlives removal from the table.
 */
#include "controlcan/controlcan.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "canbackend.h"
#include "controlcan/canchannelmap.h"
#include "log/log.h"
#include "loopbackbus.h"
#include "socketcanbackend.h"

namespace controlcan {

UINT NowTimeStamp() {
  using namespace std::chrono;
  // Set on the first call, so stamps count from about zero. A call 2.5 ms later gives 2500 us /
  // 100 = 25.
  static const steady_clock::time_point start = steady_clock::now();
  const auto tenthsOfMs = duration_cast<microseconds>(steady_clock::now() - start).count() / 100;
  return static_cast<UINT>(tenthsOfMs);  // wraps after about 5 days, as the adapter's counter does
}

namespace {

struct Channel {
  std::shared_ptr<ICanBackend> backend;
  bool started = false;
};

struct Device {
  int opens = 0;  // VCI_OpenDevice calls not yet matched by a close
  std::map<DWORD, Channel> channels;
};

struct Devices {
  std::mutex mutex;
  std::map<std::pair<DWORD, DWORD>, Device> byKey;
};

Devices& TheDevices() {
  static Devices* d = new Devices;  // lives to the end of the process
  return *d;
}

// The backend of an initialised (and, when asked, started) channel of an open
// device; null otherwise.
std::shared_ptr<ICanBackend> ChannelBackend(DWORD devType, DWORD devIndex, DWORD canIndex, bool mustBeStarted) {
  Devices& d = TheDevices();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto dev = d.byKey.find({devType, devIndex});
  if (dev == d.byKey.end() || dev->second.opens <= 0) return nullptr;
  auto ch = dev->second.channels.find(canIndex);
  if (ch == dev->second.channels.end() || (mustBeStarted && !ch->second.started)) return nullptr;
  return ch->second.backend;
}

}  // namespace
}  // namespace controlcan

using namespace controlcan;

DWORD VCI_OpenDevice(DWORD devType, DWORD devIndex, DWORD /*reserved*/) {
  Devices& d = TheDevices();
  std::lock_guard<std::mutex> lock(d.mutex);
  // The first open creates the entry with a count of 0 and raises it to 1. No interface is touched
  // yet, so a missing one shows up only in VCI_InitCAN.
  ++d.byKey[{devType, devIndex}].opens;
  return 1;
}

DWORD VCI_CloseDevice(DWORD devType, DWORD devIndex) {
  std::map<DWORD, Channel> closing;
  {
    Devices& d = TheDevices();
    std::lock_guard<std::mutex> lock(d.mutex);
    auto dev = d.byKey.find({devType, devIndex});
    if (dev == d.byKey.end() || dev->second.opens <= 0) return 0;
    // After two opens the first close lowers the count to 1 and leaves the channels running; the
    // second one takes them down.
    if (--dev->second.opens > 0) return 1;
    // The channels are moved out under the lock and closed after it, so the table is not held
    // while backends shut down.
    closing.swap(dev->second.channels);
    d.byKey.erase(dev);
  }
  for (auto& [index, ch] : closing) {
    if (ch.backend) ch.backend->Close();
  }
  return 1;
}

DWORD VCI_InitCAN(DWORD devType, DWORD devIndex, DWORD canIndex, const VCI_INIT_CONFIG* config) {
  // Only the presence of the config is checked; its contents are not used here.
  if (!config) return 0;
  const QString iface = ChannelInterface(devType, devIndex, canIndex);
  if (iface.isEmpty()) {
    CLog::Instance()->Error("ControlCAN: no interface set for device type %u index %u channel %u", devType, devIndex,
                            canIndex);
    return 0;
  }
  {
    // Checked before a backend is built, so that a closed device opens no socket and joins no bus.
    // The lock is not held while the backend opens, which is why the same check is repeated below.
    Devices& d = TheDevices();
    std::lock_guard<std::mutex> lock(d.mutex);
    auto dev = d.byKey.find({devType, devIndex});
    if (dev == d.byKey.end() || dev->second.opens <= 0) return 0;
  }
  std::shared_ptr<ICanBackend> backend;
  if (IsLoopbackInterface(iface)) {
    backend = JoinLoopbackBus(iface);
  } else {
    QString error;
    backend = OpenSocketCan(iface, &error);
    if (!backend) {
      CLog::Instance()->Error(QStringLiteral("ControlCAN: %1").arg(error));
      return 0;
    }
  }
  std::shared_ptr<ICanBackend> old;
  {
    Devices& d = TheDevices();
    std::lock_guard<std::mutex> lock(d.mutex);
    auto dev = d.byKey.find({devType, devIndex});
    if (dev == d.byKey.end() || dev->second.opens <= 0) {
      backend->Close();  // the device was closed meanwhile
      return 0;
    }
    Channel& ch = dev->second.channels[canIndex];
    // Initialising again swaps in the new backend and clears the started flag, so the channel
    // needs another VCI_StartCAN. The old backend is closed outside the lock, which wakes a
    // receive still waiting on it.
    old = std::exchange(ch.backend, backend);
    ch.started = false;
  }
  if (old) old->Close();
  return 1;
}

DWORD VCI_StartCAN(DWORD devType, DWORD devIndex, DWORD canIndex) {
  Devices& d = TheDevices();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto dev = d.byKey.find({devType, devIndex});
  if (dev == d.byKey.end() || dev->second.opens <= 0) return 0;
  auto ch = dev->second.channels.find(canIndex);
  if (ch == dev->second.channels.end() || !ch->second.backend) return 0;
  ch->second.started = true;
  return 1;
}

int VCI_Transmit(DWORD devType, DWORD devIndex, DWORD canIndex, const VCI_CAN_OBJ* frames, ULONG count) {
  auto backend = ChannelBackend(devType, devIndex, canIndex, true);
  // -1 means the channel is not open, initialised and started; 0 means that no frame was sent.
  if (!backend) return -1;
  if (!frames) return 0;
  if (count > kVciMaxFramesPerCall) count = kVciMaxFramesPerCall;
  int sent = 0;
  for (ULONG i = 0; i < count; ++i) {
    // Stops at the first failure, so the result is also the index of the first unsent frame: if
    // the third of five fails, 2 is returned.
    if (!backend->Send(frames[i])) break;
    ++sent;
  }
  return sent;
}

int VCI_Receive(DWORD devType, DWORD devIndex, DWORD canIndex, VCI_CAN_OBJ* frames, ULONG size, int waitMs) {
  auto backend = ChannelBackend(devType, devIndex, canIndex, true);
  if (!backend) return -1;
  if (!frames || size == 0) return 0;
  if (size > kVciMaxFramesPerCall) size = kVciMaxFramesPerCall;
  return backend->Receive(frames, size, waitMs);
}

DWORD VCI_ClearBuffer(DWORD devType, DWORD devIndex, DWORD canIndex) {
  // Passing false lets a channel be cleared between VCI_InitCAN and VCI_StartCAN.
  auto backend = ChannelBackend(devType, devIndex, canIndex, false);
  if (!backend) return 0;
  backend->Clear();
  return 1;
}
