// The ServoBench sample in a program folder of the test's own, its servo
// QS7_1 on a simulated drive in this process (COM1), connected through the
// project's device database. Motion pages' tests reach the drive from here.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "programfolder.h"
#include "simclient.h"
#include "win/profile.h"

namespace motiontest {

inline const QString kServo = QStringLiteral("QS7_1");

class ServoBenchDrive : public ::testing::Test {
 protected:
  // `baud` > 0 paces the line as a serial line of that rate.
  void StartDrive(int baud = 0) {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    if (baud > 0) line.SetLineBaud(baud);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")));
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
  }
  void Connect() { ASSERT_EQ(Db()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0); }
  void TearDown() override {
    if (IDeviceManage* db = Db()) db->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
    line.Stop();
  }
  IDeviceManage* Db() { return logic.GetIDeviceInterface(); }

  projecttest::ProgramFolder folder{false, true};
  CLogicManage logic;
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
};

}  // namespace motiontest
