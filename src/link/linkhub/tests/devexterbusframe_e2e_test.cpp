// The data-service owner: services by protocol id, kept by device id, the
// bus scan and the module registration of the automatic search, against the
// simulated module bus over a pty.
#include "bustestsupport.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/datasrvtq170osc.h"
#include "linkhub/datasrvunibusforcan.h"
#include "linkhub/datasrvunibusforsingle.h"
#include "linkhub/datasrvunibusfortq470.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"

namespace {

constexpr int kPort = 32;
constexpr int kNoSuchPort = 33;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

class Owner : public bustest::SerialBusTest {
 protected:
  Owner() : SerialBusTest(kPort) {}
  void SetUp() override {
    owner = std::make_unique<CDevExterBusFrame>();
    owner->SetSrvTimings(bustest::SuiteTimings());
    SerialBusTest::SetUp();
  }
  void TearDown() override {
    owner.reset();  // destroys every service it keeps
    SerialBusTest::TearDown();
  }

  std::unique_ptr<CDevExterBusFrame> owner;
  _Comm_Address_& serial = address;
};

TEST_F(Owner, CreatesTheServiceOfEachProtocolAndKeepsItByDeviceId) {
  std::vector<_ModuleInf> modules(1);
  modules[0].nModuleID = 0;
  modules[0].nBusID = 3;
  struct Single {
    _EPRTC protocol;
    bool (*is)(CDataSrvBase*);
  } singles[] = {
      {PRTC_SERVO, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvServoNew*>(s) != nullptr; }},
      {PRTC_TQ170, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvTQ170Osc*>(s) != nullptr; }},
      {PRTC_TQ170_B, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvTQ170Osc*>(s) != nullptr; }},
      {PRTC_UNIBUS_SINGLE, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvUnibusForSingle*>(s) != nullptr; }},
  };
  int id = 100;
  for (const Single& c : singles) {
    CDataSrvBase* srv = owner->CreateDataSrv(++id, c.protocol, serial, 1, nullptr, false);
    ASSERT_NE(srv, nullptr) << c.protocol;
    EXPECT_TRUE(c.is(srv)) << c.protocol;
    EXPECT_EQ(srv->GetDeviceID(), id);
    EXPECT_EQ(owner->GetDataSrvPrt(id), srv);
  }
  struct Bus {
    _EPRTC protocol;
    bool keepsMonitor;
    bool (*is)(CDataSrvBase*);
  } buses[] = {
      {PRTC_UNIBUS, false, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvUnibus*>(s) != nullptr; }},
      {PRTC_UNIBUS_CAN, false, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvUnibusForCan*>(s) != nullptr; }},
      {PRTC_TQ470, false, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvUnibusForTQ470*>(s) != nullptr; }},
      {PRTC_TQ470_USB, true, [](CDataSrvBase* s) { return dynamic_cast<CDataSrvUnibusForTQ470*>(s) != nullptr; }},
  };
  for (const Bus& c : buses) {
    CDataSrvBase* srv = owner->CreateDataSrv(++id, c.protocol, serial, modules, false);
    ASSERT_NE(srv, nullptr) << c.protocol;
    EXPECT_TRUE(c.is(srv)) << c.protocol;
    EXPECT_EQ(srv->GetModuleBusID(0), 3);
    EXPECT_EQ(owner->GetDataSrvPrt(id), srv);
  }
  const std::size_t all = std::size(singles) + std::size(buses);
  EXPECT_EQ(owner->ServiceCount(), all);

  // Protocols without a service of the overload: a failure, and nothing kept.
  EXPECT_EQ(owner->CreateDataSrv(200, PRTC_UNIBUS, serial, 1, nullptr, false), nullptr);
  EXPECT_EQ(owner->CreateDataSrv(201, static_cast<_EPRTC>(7), serial, 1, nullptr, false), nullptr);
  EXPECT_EQ(owner->CreateDataSrv(202, PRTC_SERVO, serial, modules, false), nullptr);
  EXPECT_EQ(owner->GetDataSrvPrt(200), nullptr);
  EXPECT_EQ(owner->ServiceCount(), all);

  owner->DesDataSrv(101);
  EXPECT_EQ(owner->GetDataSrvPrt(101), nullptr);
  EXPECT_EQ(owner->ServiceCount(), all - 1);
  owner->DesDataSrv(101);  // nothing kept: nothing happens
  // The key can be used again.
  EXPECT_NE(owner->CreateDataSrv(101, PRTC_UNIBUS_SINGLE, serial, 1, nullptr, false), nullptr);
}

TEST_F(Owner, CreatingAgainForAnIdRetargetsTheSameService) {
  CDataSrvBase* first = owner->CreateDataSrv(7, PRTC_UNIBUS_SINGLE, serial, 1, nullptr, false);
  _Comm_Address_ other = serial;
  other.nComPort = kNoSuchPort;
  CDataSrvBase* again = owner->CreateDataSrv(7, PRTC_SERVO, other, 5, nullptr, false);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->GetNetBusPara(), 5);
  _Comm_Address_ now;
  first->GetSysCommPara(now);
  EXPECT_EQ(now.nComPort, kNoSuchPort);
}

TEST_F(Owner, BusScanFindsModulesAndRegistersThemForTheIndustryService) {
  owner->SetBusScanComm(serial);
  owner->SetBusScanPrtc(PRTC_TQ470);
  bus.Station(4)->Model().SetValue(0x2000, 4);
  std::vector<BYTE> plate(64, 0x44);
  bus.Station(4)->SetNameplate(plate);

  _AppBuf tag;
  EXPECT_EQ(owner->SCanMoudleFromBus(3, tag, 32), kScanFound);
  EXPECT_EQ(tag.length, 64);
  EXPECT_EQ(tag.data[3], 0x0B);
  // The same scan service, re-targeted.
  EXPECT_EQ(owner->SCanMoudleFromBus(4, tag, 32), kScanFound);
  EXPECT_EQ(tag.data[0], 0x44);
  EXPECT_EQ(owner->SCanMoudleFromBus(5, tag, 32), kScanNoAnswer);
  // A module that answers with an error reply is there all the same.
  bus.Station(3)->Faults().Set(drivesim::SimFault::ErrorReply, 1);
  EXPECT_EQ(owner->SCanMoudleFromBus(3, tag, 32), kScanFound);
  EXPECT_EQ(owner->ServiceCount(), 0u);  // scan services are not data services

  // What the automatic search does with the stations it found.
  for (int i = 0; i < 2; ++i) {
    _ModuleInf m;
    m.nModuleID = i;
    m.nBusID = 3 + i;
    EXPECT_EQ(owner->AddMoudle2BusFrame(1, m), 0);
  }
  CDataSrvBase* industry = owner->GetDataSrvPrt(1);
  ASSERT_NE(dynamic_cast<CDataSrvUnibusForTQ470*>(industry), nullptr);
  EXPECT_EQ(industry->GetModuleBusID(1), 4);
  ASSERT_EQ(industry->OpenConnect(), kSrvOk);
  EXPECT_TRUE(industry->GetModuleConnectState(0));
  EXPECT_TRUE(industry->GetModuleConnectState(1));
  EXPECT_EQ(owner->OpenExterBusAllConnect(), kSrvOk);
  EXPECT_EQ(owner->CloseExterBusAllConnect(), kSrvOk);
  EXPECT_FALSE(industry->GetConnectState());
}

TEST_F(Owner, ScansThatCannotRunFailCleanly) {
  _AppBuf tag;
  // No scan protocol with a scan service.
  owner->SetBusScanComm(serial);
  owner->SetBusScanPrtc(PRTC_UNIBUS);
  EXPECT_EQ(owner->SCanMoudleFromBus(3, tag, 32), kScanOtherError);
  _ModuleInf m;
  EXPECT_EQ(owner->AddMoudle2BusFrame(1, m), -1);
  EXPECT_EQ(owner->GetDataSrvPrt(1), nullptr);
  // A scan link that does not open.
  _Comm_Address_ nowhere = serial;
  nowhere.nComPort = kNoSuchPort;
  owner->SetBusScanComm(nowhere);
  owner->SetBusScanPrtc(PRTC_TQ470);
  EXPECT_EQ(owner->SCanMoudleFromBus(3, tag, 32), kScanNoLink);
}

TEST_F(Owner, OpenAllStopsAtTheFirstFailureAndClosesEveryService) {
  std::vector<_ModuleInf> present(1);
  present[0].nModuleID = 0;
  present[0].nBusID = 3;
  std::vector<_ModuleInf> absent(1);
  absent[0].nModuleID = 0;
  absent[0].nBusID = 9;
  CDataSrvBase* good = owner->CreateDataSrv(1, PRTC_UNIBUS, serial, present, false);
  owner->CreateDataSrv(2, PRTC_UNIBUS, serial, absent, false);
  EXPECT_EQ(owner->OpenExterBusAllConnect(), kSrvNoReply);
  EXPECT_FALSE(good->GetConnectState());
  owner->DesDataSrv(2);
  EXPECT_EQ(owner->OpenExterBusAllConnect(), kSrvOk);

  // One code written through every service.
  bustest::ModuleCodes codes;
  ASSERT_TRUE(codes.Loaded());
  codes["P0-02"]->SetAmendValue(123);
  EXPECT_EQ(owner->PollCastExterBusFunCode(codes["P0-02"], 300, true, true),
            kSrvOffline);  // a bus service writes no device code
}

TEST(OwnerSingleDrive, TalksToStationOneWhateverItsStation) {
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  ASSERT_TRUE(bus.AddStation(1).LoadSampleModel());
  bus.AttachTo(line);
  ASSERT_TRUE(line.Start());
  const _Comm_Address_ serial = bustest::SerialLine(kPort, line);
  CDevExterBusFrame owner;
  owner.SetSrvTimings(bustest::SuiteTimings());
  CDataSrvBase* srv = owner.CreateDataSrv(3, PRTC_UNIBUS_SINGLE, serial, 5, nullptr, false);
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(srv->GetModuleBusID(-1), 5);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  bustest::ModuleCodes codes;
  ASSERT_TRUE(codes.Loaded());
  EXPECT_EQ(srv->ReadFunCode(codes["P0-02"], 300, true), kSrvOk);
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 1000u);
  codes["P0-02"]->SetAmendValue(77);
  EXPECT_EQ(srv->WriteFunCode(codes["P0-02"], 300, true, false), kSrvOk);  // the reply is awaited all the same
  qint64 v = 0;
  ASSERT_TRUE(bus.Station(1)->Model().GetValue(0x2002, v));
  EXPECT_EQ(v, 77);
  EXPECT_EQ(srv->ReadMutiFunCode(codes.List({"P0-00", "P0-01", "P0-02"}), 300, true), kSrvOk);
  owner.DesDataSrv(3);
  bus.SetOutput({});
  CSerialPortMap::ClearOverrides();
}

// A thread that holds a service (a window's worker that may outlive the
// window) keeps its object: the owner's destroy stops it at once all the
// same, and from then on the held service sends nothing, although another
// service keeps the line open; the last hold's release deletes it (the
// sanitizers see any use after that, or a leak).
TEST(OwnerSingleDrive, AHeldServiceIsStoppedByItsDestroyAndGoesWithItsLastHold) {
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  ASSERT_TRUE(bus.AddStation(1).LoadSampleModel());
  bus.AttachTo(line);
  ASSERT_TRUE(line.Start());
  const _Comm_Address_ serial = bustest::SerialLine(kPort, line);
  CDevExterBusFrame owner;
  owner.SetSrvTimings(bustest::SuiteTimings());
  CDataSrvBase* srv = owner.CreateDataSrv(3, PRTC_UNIBUS_SINGLE, serial, 1, nullptr, false);
  CDataSrvBase* other = owner.CreateDataSrv(4, PRTC_UNIBUS_SINGLE, serial, 1, nullptr, false);
  ASSERT_NE(srv, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  ASSERT_EQ(other->OpenConnect(), kSrvOk);
  bustest::ModuleCodes codes;
  ASSERT_TRUE(codes.Loaded());
  std::shared_ptr<CDataSrvBase> held = CDataSrvBase::Hold(srv);
  ASSERT_EQ(held.get(), srv);
  owner.DesDataSrv(3);
  EXPECT_EQ(owner.GetDataSrvPrt(3), nullptr);
  EXPECT_TRUE(held->IsServiceStopped());
  codes["P0-02"]->SetAmendValue(77);
  EXPECT_EQ(held->WriteFunCode(codes["P0-02"], 300, false, true), kSrvOffline);
  EXPECT_EQ(held->ReadFunCode(codes["P0-02"], 300, false), kSrvOffline);
  qint64 v = 0;
  ASSERT_TRUE(bus.Station(1)->Model().GetValue(0x2002, v));
  EXPECT_EQ(v, 1000) << "a destroyed service wrote";
  EXPECT_EQ(other->WriteFunCode(codes["P0-02"], 300, true, true), kSrvOk) << "the line is another service's still";
  held.reset();  // the last hold: the service goes
  // A hold that goes while its owner keeps the service deletes nothing.
  held = CDataSrvBase::Hold(other);
  held.reset();
  EXPECT_EQ(other->ReadFunCode(codes["P0-02"], 300, true), kSrvOk);
  owner.DesDataSrv(4);
  bus.SetOutput({});
  CSerialPortMap::ClearOverrides();
}

}  // namespace
