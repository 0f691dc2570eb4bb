/*
 * Collects the command register addresses of a device as a sorted list without duplicates: three
 * fixed ones, those of the controls and those of the monitor commands. Either source may be null.
 */
#include "paramcatalog/commandregisters.h"

#include <algorithm>

namespace cmdreg {

std::vector<unsigned> CommandRegisters(const std::vector<CFunCode>* controls, const tagMonitorControl* monitor) {
  std::vector<unsigned> out = {kJogControlWord, kModuleCommand, kMonitorStop};
  const auto add = [&out](unsigned address) {
    out.push_back(address);
    // A guarded run command brings its strobe register along.
    if (IsGuardedRunCommand(address)) out.push_back(GuardedStrobe(address));
  };
  if (controls)
    for (const CFunCode& c : *controls) add(c.regAddr);
  if (monitor)
    for (const tagMonitorCommand& c : monitor->commands) add(c.regAddr);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace cmdreg
