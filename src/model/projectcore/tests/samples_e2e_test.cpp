// The sample projects against simulated drives. Each project is loaded from a
// program folder of the test's own, whose config/ports.ini maps the serial
// ports the project names to the pseudo-terminals of simulated drives (as
// `drivesim --com N` does); every device is connected through the device
// database with the data service its product line and model choose, and
// reads and writes a code of its own parameter set.
#include <gtest/gtest.h>

#include <memory>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/simbus.h"
#include "drivesim/tq170drive.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/datasrvtq170osc.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/jadrcom.h"
#include "programfolder.h"
#include "simclient.h"
#include "win/profile.h"

using projecttest::LogLines;
using projecttest::ProgramFolder;

namespace {

constexpr unsigned kReadMs = 300;  // time-out of the tests' own reads and writes

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

class SamplesOnline : public ::testing::Test {
 protected:
  void SetUp() override { CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings()); }

  // Names the pty as COM<port> in this program folder's ports file.
  void MapPort(int port, const QString& pty) {
    ASSERT_TRUE(WritePrivateProfileString("Ports", QString("COM%1").arg(port), pty, folder.Path("config/ports.ini")));
  }
  // Loads the sample project into `logic`.
  void Load(CLogicManage& logic, const QString& name) {
    ASSERT_TRUE(folder.CopySample(name));
    ASSERT_EQ(logic.LoadProjFile("./projects/" + name + "/" + name + ".inx"), 1)
        << log.Errors().join('\n').toStdString();
  }
  // Connects the device through the device database; its service once online.
  static CDataSrvBase* Connect(IDeviceManage* db, const QString& device, int moduleId = -1) {
    if (db->CreateISetDeviceInfo(device)->OpenConnect(device) != kSrvOk) return nullptr;
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device);
    bool online = false;
    if (get->GetConnectState(online, device, moduleId) != 1 || !online) return nullptr;
    return get->GetDataSrv(device);
  }
  static CFunCode* Code(IDeviceManage* db, const QString& device, int moduleId, const char* number) {
    CFunCodeInterface* set = db->CreateIGetDeviceInfo(device)->GetFunCodeInterface(device, moduleId);
    return set ? set->GetFunCodePtrByNum(number) : nullptr;
  }

  ProgramFolder folder{false, true};  // settings of its own: the ports file is written
  LogLines log;
};

TEST_F(SamplesOnline, TheServoBenchDevicesReachTheirDrives) {
  // The servo drive on COM1, the TQ170 inverter on COM2, as the project says.
  drivesim::CDriveSim servoLine;
  ASSERT_TRUE(simclient::LoadModel(servoLine, drivesim::kServoDefinition, drivesim::kServoFamily));
  drivesim::CServoDrive servo(servoLine);
  ASSERT_TRUE(servoLine.Start());
  drivesim::CDriveSim inverterLine;
  ASSERT_TRUE(simclient::LoadModel(inverterLine, drivesim::kTq170Definition, drivesim::kTq170Family));
  drivesim::CTq170Drive inverter(inverterLine);
  inverter.SetFramePeriodUs(drivesim::kTq170FullRateFramePeriodUs);
  ASSERT_TRUE(inverterLine.Start());
  MapPort(1, servoLine.PtyPath());
  MapPort(2, inverterLine.PtyPath());

  {
    CLogicManage logic;
    Load(logic, "ServoBench");
    IDeviceManage* db = logic.GetIDeviceInterface();

    CDataSrvBase* srv = Connect(db, "QS7_1");
    ASSERT_NE(srv, nullptr) << "the servo is online";
    EXPECT_EQ(typeid(*srv), typeid(CDataSrvServoNew));
    EXPECT_FALSE(servo.Locked()) << "the service unlocked the drive";
    CFunCode* speed = Code(db, "QS7_1", -1, "H06-03");  // signed, -6000..6000
    ASSERT_NE(speed, nullptr);
    ASSERT_TRUE(servoLine.Model().SetValue(speed->regAddr, -1234));
    ASSERT_EQ(srv->ReadFunCode(speed, kReadMs, true), kSrvOk);
    EXPECT_EQ(speed->GetCurrentValue(), -1234);
    speed->SetAmendValue(speed->SignToUnsign(750));
    ASSERT_EQ(srv->WriteFunCode(speed, kReadMs, true, true), kSrvOk);
    qint64 value = 0;
    ASSERT_TRUE(servoLine.Model().GetValue(speed->regAddr, value));
    EXPECT_EQ(value, 750);

    CDataSrvBase* tq = Connect(db, "TQ170_2");
    ASSERT_NE(tq, nullptr) << "the inverter is online";
    EXPECT_EQ(typeid(*tq), typeid(CDataSrvTQ170Osc));
    CFunCode* frequency = Code(db, "TQ170_2", -1, "F0-08");  // 0..32000
    ASSERT_NE(frequency, nullptr);
    ASSERT_TRUE(inverterLine.Model().SetValue(frequency->regAddr, 4321));
    ASSERT_EQ(tq->ReadFunCode(frequency, kReadMs, true), kSrvOk);
    EXPECT_EQ(frequency->GetCurValue(), 4321u);
    EXPECT_GT(inverter.Reads(frequency->regAddr), 0) << "asked with the inverter's own frames";
    EXPECT_EQ(log.Errors(), QStringList());

    // Each device closes on its own; the other stays online.
    EXPECT_EQ(db->CreateISetDeviceInfo("QS7_1")->CloseConnect("QS7_1"), kSrvOk);
    EXPECT_FALSE(srv->GetConnectState());
    EXPECT_TRUE(tq->GetConnectState());
  }
  // The project went with one device closed and one online: the closed one
  // sends nothing more, the online one stops its drive cleanly.
  EXPECT_EQ(log.Errors(), QStringList());
}

TEST_F(SamplesOnline, TheIORackReachesEachModuleAtItsBusAddress) {
  // Four BM-IO16 modules at the bus addresses 1 to 4 of the project, on COM1.
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  for (BYTE station : {1, 2, 3, 4}) ASSERT_TRUE(bus.AddStation(station).LoadSampleModel());
  bus.AttachTo(line);
  ASSERT_TRUE(line.Start());
  MapPort(1, line.PtyPath());

  {
    CLogicManage logic;
    Load(logic, "IORack");
    IDeviceManage* db = logic.GetIDeviceInterface();
    CDataSrvBase* srv = Connect(db, "BM-Rack_A", 2);
    ASSERT_NE(srv, nullptr) << "the rack is online";
    EXPECT_EQ(typeid(*srv), typeid(CDataSrvUnibus));
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo("BM-Rack_A");
    for (int moduleId : {0, 1, 2, 3}) {
      SCOPED_TRACE(moduleId);
      const BYTE station = static_cast<BYTE>(moduleId + 1);
      CFunCode* code = Code(db, "BM-Rack_A", moduleId, "P0-02");  // 0..60000
      ASSERT_NE(code, nullptr);
      ASSERT_TRUE(bus.Station(station)->Model().SetValue(code->regAddr, 100 * station));
      const int srvModule = get->GetSrvModuleId("BM-Rack_A", moduleId);
      ASSERT_EQ(srv->ReadModuleFunCode(srvModule, code, kReadMs, true), kSrvOk);
      EXPECT_EQ(code->GetCurValue(), 100u * station);
    }
    // A write reaches the module at its own address and no other.
    CFunCode* third = Code(db, "BM-Rack_A", 2, "P0-02");
    third->SetAmendValue(4242);
    ASSERT_EQ(srv->WriteModuleFunCode(get->GetSrvModuleId("BM-Rack_A", 2), third, kReadMs, true, true), kSrvOk);
    qint64 value = 0;
    ASSERT_TRUE(bus.Station(3)->Model().GetValue(third->regAddr, value));
    EXPECT_EQ(value, 4242);
    ASSERT_TRUE(bus.Station(4)->Model().GetValue(third->regAddr, value));
    EXPECT_EQ(value, 400);
    EXPECT_EQ(log.Errors(), QStringList());
  }
  EXPECT_EQ(log.Errors(), QStringList());  // nor does the rack, online when the project went
}

}  // namespace
