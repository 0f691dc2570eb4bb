// The workbench on a sample project against a simulated multi-drive bus on
// COM1 whose stations' writes are watched (station n's watch at
// watches[n - 1]), and the DriveSystem sample on such a bus: a TQ470 rack
// whose modules run their run models.
// The includer defines ZELK_TEST_OUTPUT_DIR (where SaveWrites leaves its log).
#pragma once

#include <QDir>
#include <QSize>
#include <chrono>
#include <memory>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/moduledrive.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "linkhub/devexterbusframe.h"
#include "shellfixture.h"
#include "simclient.h"
#include "win/profile.h"

namespace shelltest {

class StationRack : public ShellTest {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    ShellTest::SetUp();
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
  }
  void TearDown() override {
    ShellTest::TearDown();
    bus.SetOutput({});
    line.Stop();
    watches.clear();
  }
  // Starts the line with the bus on COM1 and the workbench on `sample` in a
  // frame of `size`, scripted message boxes cleared of what the start showed.
  void StartOnBus(const QString& sample, QSize size) {
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder->Path("config/ports.ini")));
    ASSERT_TRUE(Start({Sample(sample)}));
    Frame()->resize(size);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  // The writes of `address` station `station` took at or after `since`.
  std::vector<drivesim::tagStationWrite> Writes(int station, WORD address, Clock::time_point since = {}) const {
    std::vector<drivesim::tagStationWrite> out;
    for (const drivesim::tagStationWrite& w : watches[static_cast<std::size_t>(station - 1)]->WritesTo(address))
      if (w.at >= since) out.push_back(w);
    return out;
  }
  // The values written to station `station`'s module command register (H70-01), in order.
  std::vector<WORD> Commands(int station) const {
    std::vector<WORD> out;
    for (const drivesim::tagStationWrite& w : Writes(station, drivesim::kModuleCommandRegister)) out.push_back(w.value);
    return out;
  }
  // Leaves every station's writes in build/test-output/`name`.
  void SaveWrites(const QString& name) const {
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    std::vector<const drivesim::CStationWatch*> all;
    for (const auto& w : watches) all.push_back(w.get());
    drivesim::SaveStationWrites(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name, all);
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CStationWatch>> watches;
};

// The DriveSystem sample against a simulated TQ470 rack: rectifiers at bus
// addresses 1 and 2, inverters at 3, 4 and 5, a servo at 6 (modules[n - 1]),
// each with its run model and a watchdog of 5 s.
class ModuleRack : public StationRack {
 protected:
  void SetUp() override {
    StationRack::SetUp();
    using drivesim::EModuleKind;
    const EModuleKind kinds[] = {EModuleKind::Rectifier, EModuleKind::Rectifier, EModuleKind::Inverter,
                                 EModuleKind::Inverter,  EModuleKind::Inverter,  EModuleKind::Servo};
    for (int i = 0; i < 6; ++i) {
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(i + 1));
      modules.push_back(std::make_unique<drivesim::CModuleDrive>(s, kinds[i]));
      ASSERT_TRUE(modules.back()->Loaded()) << i;
      modules.back()->SetWatchdogMs(5000);
      watches.push_back(std::make_unique<drivesim::CStationWatch>(s));
    }
    ModulesLoaded();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(StartOnBus(QStringLiteral("DriveSystem"), QSize(1600, 1000)));
  }
  void TearDown() override {
    StationRack::TearDown();
    modules.clear();  // before the bus goes
  }
  // Every module loaded, the line not yet started.
  virtual void ModulesLoaded() {}

  std::vector<std::unique_ptr<drivesim::CModuleDrive>> modules;
};

}  // namespace shelltest
