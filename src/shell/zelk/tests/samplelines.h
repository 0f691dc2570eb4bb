// The simulated lines of a sample project for the workbench tests: the
// lines (started as `scripts/run` starts them, COM1, COM2 ... in order), the
// module buses on them, what drives their stations, and the Drive470
// sample's two racks of TQ470 modules.
#pragma once

#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "drivesim/drivesim.h"
#include "drivesim/moduledrive.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"

namespace shelltest {

class SampleLines {
 public:
  drivesim::CDriveSim& AddLine() { return lines.emplace_back(); }
  // A bus on `line` (attached when the line starts).
  drivesim::CSimBus& AddBus(drivesim::CDriveSim& line) {
    drivesim::CSimBus& bus = buses.emplace_back();
    busLines.push_back(&line);
    return bus;
  }
  // Keeps what drives a station for the test's life (let go before the buses).
  template <class T, class... Args>
  T& Keep(Args&&... args) {
    auto part = std::make_shared<T>(std::forward<Args>(args)...);
    parts.push_back(part);
    return *part;
  }
  // The Drive470 sample's racks: TQ470_1's modules on a line of their own,
  // RZ470_2's on the next; each module's registers under "device/module" in
  // `registers`. False when a module's definitions do not load.
  bool AddDrive470Racks(std::map<QString, drivesim::CRegisterModel*>& registers) {
    using drivesim::EModuleKind;
    struct Module {
      const char* key;
      int station;
      EModuleKind kind;
    };
    const std::vector<std::vector<Module>> racks = {{{"TQ470_1/Rectifier_1", 1, EModuleKind::Rectifier},
                                                     {"TQ470_1/Inverter_2", 2, EModuleKind::Inverter},
                                                     {"TQ470_1/Servo_4", 4, EModuleKind::Servo}},
                                                    {{"RZ470_2/Rectifier_1", 1, EModuleKind::Rectifier},
                                                     {"RZ470_2/ServoInverter_2", 2, EModuleKind::Inverter},
                                                     {"RZ470_2/Inverter_3", 3, EModuleKind::Inverter}}};
    for (const std::vector<Module>& rack : racks) {
      drivesim::CSimBus& bus = AddBus(AddLine());
      for (const Module& m : rack) {
        drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(m.station));
        if (!Keep<drivesim::CModuleDrive>(s, m.kind).Loaded()) return false;
        registers[m.key] = &s.Model();
      }
    }
    return true;
  }

  std::deque<drivesim::CDriveSim> lines;
  std::deque<drivesim::CSimBus> buses;
  std::vector<drivesim::CDriveSim*> busLines;     // the line of each bus
  std::vector<drivesim::CDriveSim*> sharedLines;  // lines whose own drive answers beside their bus
  std::vector<std::shared_ptr<void>> parts;       // what drives the stations, let go before the buses
  std::vector<std::unique_ptr<drivesim::CRecordingScope>> scopes;
};

}  // namespace shelltest
