/*
 * Creates the scope window through the facade, passing on a process-wide device flag and one
 * shared trigger memory. EnableSimulator clears the flag, which is read during CreateOscWnd, so it
 * has to be called first.
 */
#include "scopetq210/scopetq210api.h"

#include <atomic>

namespace {
std::atomic<bool> g_deviceMode{true};
}  // namespace

bool ScopeTQ210DeviceMode() { return g_deviceMode.load(); }

FAM_TRIG_MEMORY& ScopeTQ210TrigMemory() {
  static FAM_TRIG_MEMORY memory;
  return memory;
}

void CScopeTQ210API::EnableSimulator() { g_deviceMode = false; }

int CScopeTQ210API::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                 const TQ210_TIMINGS& timings) {
  return facade_.Create(rect, parent, device, name, ScopeTQ210DeviceMode(), [&timings](QWidget* p) {
    return new CScopeTQ210Wnd(p, TQ210_BUILD(), &ScopeTQ210TrigMemory(), timings);
  });
}
