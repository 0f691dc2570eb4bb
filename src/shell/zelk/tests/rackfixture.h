// The workbench on the sample project Drive470 against a simulated TQ470
// multi-drive bus on COM1: its TQ470_1 is a rectifier at bus address 1, an
// inverter at 2 and a servo at 4 (listed out of order), each station with
// the code definitions of its model.
#pragma once

#include <tuple>

#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "linkhub/devexterbusframe.h"
#include "shellfixture.h"
#include "simclient.h"
#include "win/profile.h"

namespace shelltest {

class Drive470Rack : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    const std::tuple<int, const char*, const char*> drives[] = {
        {1, "Rectifier/470_Rec", "1.0"}, {2, "Inverter/470_Inv", "1.1"}, {4, "Servo/470_Sev", "1.0"}};
    for (const auto& [address, model, version] : drives) {
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(address));
      drivesim::CDefinitionModelLoader loader(
          win::ProgramFolder() +
              QStringLiteral("device/Inv_ProductLine/Module/%1/FuncCodeInf %2/FunCodeInf.xml").arg(model, version),
          QString());
      ASSERT_TRUE(s.LoadModel(loader));
      StationLoaded(address, s);
    }
    StationsLoaded();
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder->Path("config/ports.ini")));
    ASSERT_TRUE(Start({Sample("Drive470")}));
    Frame()->resize(1600, 900);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    ShellTest::TearDown();
    bus.SetOutput({});
    line.Stop();
  }
  // A station of the bus, its model loaded.
  virtual void StationLoaded(int /*address*/, drivesim::CBusStation& /*station*/) {}
  // All stations loaded, the line not yet started.
  virtual void StationsLoaded() {}

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
};

}  // namespace shelltest
