// The device database with live data services: devices and the industry's
// line connected to the simulated module bus over a pty, with the monitor
// reading codes of the nodes, while modules, parameter sets and devices are
// deleted. Run under AddressSanitizer, a service that still touched a freed
// parameter record would end the test.
#include <gtest/gtest.h>

#include "bustestsupport.h"
#include "servicefixture.h"

namespace {

using bustest::WaitFor;
using servicefixture::AddDevice;
using servicefixture::Code;
using servicefixture::DeviceModel;
using servicefixture::EntriesOf;
using servicefixture::Owner;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new servicefixture::DeleteSingletons);

constexpr int kPort = 41;          // COM41 is mapped to the simulated bus's pty
constexpr unsigned kReadMs = 300;  // time-out of the tests' own reads
constexpr WORD kP0_02 = 0x2002;    // register of the sample module's code P0-02 (0..60000)

// Two BM-IO16 modules at stations 3 and 4 on a simulated bus.
class ConnectedTest : public bustest::SerialBusTest {
 protected:
  ConnectedTest() : SerialBusTest(kPort) {}
  void SetUp() override {
    SerialBusTest::SetUp();
    before = Owner()->ServiceCount();
  }
  void SetRegister(BYTE station, qint64 value) { ASSERT_TRUE(bus.Station(station)->Model().SetValue(kP0_02, value)); }
  // Monitors the code on the module of the service; waits until the monitor
  // has read `value` into it.
  static bool MonitorUntil(CDataSrvBase* srv, int srvModuleId, CFunCode* code, unsigned value) {
    code->SetMonitorVarState(1);
    srv->AddModuleFunMonitor(srvModuleId, code);
    return WaitFor([&] { return code->GetCurValue() == value; });
  }

  IDeviceManage db;
  std::size_t before = 0;
};

TEST_F(ConnectedTest, DeletingWhatTheMonitorReadsWhileADeviceIsConnected) {
  AddDevice(db, "Rack", DeviceModel("VivuZazudu_DEZir", "Rack"), {"3", "4"}, kPort);
  servicefixture::LoadModuleSets(db, "Rack");
  ISetDeviceInfo* set = db.CreateISetDeviceInfo(Cascade);
  IGetDeviceInfo* get = db.CreateIGetDeviceInfo(Cascade);
  IDelDeviceInfo* del = db.CreateIDelDeviceInfo();
  for (int m : {0, 1}) ASSERT_GT(set->AddGlobalsVariable("P0-02", "Rack", m), 0);
  ASSERT_EQ(set->CreateDataSrv("Rack"), 1);
  CDataSrvBase* srv = get->GetDataSrv("Rack");
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(set->OpenConnect("Rack"), 0);
  bool online = false;
  ASSERT_EQ(get->GetConnectState(online, "Rack", 1), 1);
  EXPECT_TRUE(online);
  QString status;
  get->GetDevRunStatus(status, "Rack", 1);  // reads the node's set whatever the module's state

  // The monitor reads a code of module 0's set and module 1's variable copy.
  SetRegister(3, 31);
  SetRegister(4, 41);
  IGetDeviceInfo* reader = get;
  const auto copyOf = [reader](int m) { return reader->GetGlobalsVariable("Rack", m)->at(0).pFunCode; };
  CFunCode* module0 = Code(db, "Rack", 0, "P0-02");
  ASSERT_TRUE(MonitorUntil(srv, 0, module0, 31));
  ASSERT_TRUE(MonitorUntil(srv, 1, copyOf(1), 41));

  // Module 1 goes while the monitor reads its copy and its heartbeat code;
  // the device stays online and its other module is still read.
  ASSERT_EQ(del->DeleteNode("Rack", 1), 1);
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({0}));
  SetRegister(3, 32);
  EXPECT_TRUE(WaitFor([&] { return module0->GetCurValue() == 32; })) << "the service goes on";
  EXPECT_TRUE(srv->GetConnectState());

  // Module 0's set is reloaded while its code and heartbeat are in use: they
  // leave the service first; its variable copy can be read then.
  ASSERT_EQ(del->ResetFunCodeInterface("Rack", 0), 1);
  ASSERT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kChinese, "Rack", 0), 1);
  SetRegister(3, 33);
  ASSERT_TRUE(MonitorUntil(srv, 0, copyOf(0), 33));
  EXPECT_TRUE(srv->GetConnectState()) << "the module answers its status register";

  // The device goes while connected: its service is closed and destroyed first.
  ASSERT_EQ(del->DeleteNode("Rack", -1), 1);
  EXPECT_EQ(Owner()->ServiceCount(), before);
}

TEST_F(ConnectedTest, DeletingAllDevicesWhileConnected) {
  for (const char* how : {"DeleteAllDevice", "DeleteDevices"}) {
    SCOPED_TRACE(how);
    AddDevice(db, "Rack", DeviceModel("VivuZazudu_DEZir", "Rack"), {"3", "4"}, kPort);
    servicefixture::LoadModuleSets(db, "Rack");
    ASSERT_EQ(db.CreateISetDeviceInfo(Cascade)->CreateDataSrv("Rack"), 1);
    ASSERT_EQ(db.CreateISetDeviceInfo(Cascade)->OpenConnect("Rack"), 0);
    CDataSrvBase* srv = db.CreateIGetDeviceInfo(Cascade)->GetDataSrv("Rack");
    SetRegister(4, 7);
    ASSERT_TRUE(MonitorUntil(srv, 1, Code(db, "Rack", 1, "P0-02"), 7));
    if (QString(how) == "DeleteAllDevice") {
      db.CreateIDelDeviceInfo()->DeleteAllDevice();
    } else {
      db.CreateIDelDeviceInfo()->DeleteDevices();
    }
    EXPECT_EQ(Owner()->ServiceCount(), before) << "released with the flag off too";
    EXPECT_EQ(db.GetAllDeviceNum(), 0u);
  }
}

// The industry's line: two racks whose modules have the same id 0, at
// stations 3 and 4, served by one TQ470 bus service.
TEST_F(ConnectedTest, TheLineServiceReachesEachDevicesOwnModule) {
  IIndustryProc* industry = db.CreateIIndustryIndo();
  _IndustryRecord_ record;
  record.byIndustryMode = 1;
  record.strName = "Line";
  record.strIndustryFolder = "Inv_ProductLine";
  record.strAppFolder = "Line470";
  industry->SetIndustryRecord(record);
  industry->SetIndustryCommAddress(dbfixture::Serial(kPort));
  AddDevice(db, "R1", DeviceModel("Inv_ProductLine", "TQ470"), {"3"}, kPort);
  AddDevice(db, "R2", DeviceModel("Inv_ProductLine", "TQ470"), {"4"}, kPort);
  servicefixture::LoadModuleSets(db, "R1");
  servicefixture::LoadModuleSets(db, "R2");
  ASSERT_EQ(industry->CreateIndustryDataSrv(), 1);
  ASSERT_EQ(industry->OpenIndustryConnect(), 0);
  IGetDeviceInfo* get = db.CreateIGetDeviceInfo(Cascade);
  CDataSrvBase* srv = get->GetDataSrv("R2");
  ASSERT_EQ(srv, industry->GetIndustryDataSrv());
  bool online = false;
  ASSERT_EQ(get->GetConnectState(online, "R2", 0), 1);
  EXPECT_TRUE(online);

  // Reads and writes of R2's module 0 reach station 4, never R1's module 0.
  SetRegister(3, 300);
  SetRegister(4, 400);
  CFunCode* r1 = Code(db, "R1", 0, "P0-02");
  CFunCode* r2 = Code(db, "R2", 0, "P0-02");
  ASSERT_EQ(srv->ReadModuleFunCode(get->GetSrvModuleId("R2", 0), r2, kReadMs, true), kSrvOk);
  EXPECT_EQ(r2->GetCurValue(), 400u);
  ASSERT_EQ(srv->ReadModuleFunCode(get->GetSrvModuleId("R1", 0), r1, kReadMs, true), kSrvOk);
  EXPECT_EQ(r1->GetCurValue(), 300u);
  r2->SetAmendValue(401);
  ASSERT_EQ(srv->WriteModuleFunCode(get->GetSrvModuleId("R2", 0), r2, kReadMs, true, true), kSrvOk);
  qint64 value = 0;
  ASSERT_TRUE(bus.Station(4)->Model().GetValue(kP0_02, value));
  EXPECT_EQ(value, 401);
  ASSERT_TRUE(bus.Station(3)->Model().GetValue(kP0_02, value));
  EXPECT_EQ(value, 300) << "R1's module is untouched";

  // R1 goes while the monitor reads both racks' codes: the line goes on
  // serving R2; with R2, the last device, the service goes too.
  SetRegister(3, 310);
  SetRegister(4, 410);
  ASSERT_TRUE(MonitorUntil(srv, get->GetSrvModuleId("R1", 0), r1, 310));
  ASSERT_TRUE(MonitorUntil(srv, get->GetSrvModuleId("R2", 0), r2, 410));
  ASSERT_EQ(db.CreateIDelDeviceInfo()->DeleteNode("R1", -1), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), srv);
  SetRegister(4, 420);
  EXPECT_TRUE(WaitFor([&] { return r2->GetCurValue() == 420; })) << "R2 is still monitored";
  ASSERT_EQ(db.CreateIDelDeviceInfo()->DeleteNode("R2", -1), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), nullptr);
  EXPECT_EQ(Owner()->ServiceCount(), before);
}

}  // namespace
