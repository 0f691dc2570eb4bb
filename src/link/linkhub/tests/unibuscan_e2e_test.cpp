// The bus data service over CAN (protocol 11) and over the operator panel's
// USB link (protocol 63), against the simulated module bus behind its CAN and
// USB bridges.
#include "bustestsupport.h"
#include "controlcan/canchannelmap.h"
#include "drivesim/canbusbridge.h"
#include "drivesim/simbus.h"
#include "drivesim/usbpanelbridge.h"
#include "linkhub/datasrvunibusforcan.h"
#include "linkhub/datasrvunibusfortq470.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "portlayer/jadrusb.h"
#include "portlayer/loopbackhidbackend.h"

namespace {

using bustest::Recorder;
using bustest::WaitFor;

constexpr DWORD kCanType = CAN_DEV_USBCAN2;
constexpr DWORD kLinkDevice = 0;
constexpr DWORD kBusDevice = 1;
constexpr int kModuleA = 30;  // at station 3
constexpr int kModuleB = 40;  // at station 4
constexpr int kDevice = 6001;
// The time-out of the tests' own requests: generous, since nothing here
// measures it and a slow machine (or a thread checker) must not turn a reply
// that is merely late into one that meets the next request.
constexpr unsigned kReadMs = 3000;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

std::vector<_ModuleInf> Modules() { return bustest::TwoModules(kModuleA, 3, kModuleB, 4); }

class BusOverCan : public ::testing::Test {
 protected:
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(bustest::SuiteTimings());
    ASSERT_TRUE(codes.Loaded());
    ASSERT_TRUE(bus.AddStation(3).LoadSampleModel());
    ASSERT_TRUE(bus.AddStation(4).LoadSampleModel());
    bus.SetAnnounceFrames(false);  // the CAN link hands over whole frames
    bus.SetFramePeriodMs(5);
    const QString name =
        QStringLiteral("loopback-bus-%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
    controlcan::SetChannelInterface(kCanType, kLinkDevice, 0, name);
    controlcan::SetChannelInterface(kCanType, kBusDevice, 0, name);
    ASSERT_TRUE(bridge.Start(kCanType, kBusDevice, 0));
    address.nType = COMM_TYPE_CAN;
    address.eCanDevType = static_cast<_ECanDevType>(kCanType);
    address.nCanDevIndex = kLinkDevice;
    address.nCanChannel = 0;
    address.canBaudrate.nRateKbps = 500;
    address.canBaudrate.bytes[2] = 0x1C;
  }
  void TearDown() override {
    for (int id : created) CDevExterBusFrame::Instance()->DesDataSrv(id);
    bridge.Stop();
    controlcan::ClearChannelInterfaces();
  }
  CDataSrvBase* Create() {
    std::vector<_ModuleInf> modules = Modules();
    created.push_back(kDevice);
    return CDevExterBusFrame::Instance()->CreateDataSrv(kDevice, PRTC_UNIBUS_CAN, address, modules, true);
  }

  drivesim::CSimBus bus;
  drivesim::CCanBusBridge bridge{bus};
  bustest::ModuleCodes codes;
  _Comm_Address_ address;
  std::vector<int> created;
};

TEST_F(BusOverCan, ConnectsReadsWritesAndGroupsOverCan) {
  CDataSrvBase* srv = Create();
  ASSERT_NE(dynamic_cast<CDataSrvUnibusForCan*>(srv), nullptr);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  // One module answering is enough for the connect; a heartbeat of the other
  // that ran out on a loaded machine is repeated by the monitor.
  EXPECT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(kModuleA); }));
  EXPECT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(kModuleB); }));
  EXPECT_GE(bus.Station(3)->BroadcastCount(drivesim::kBroadcastOscStop), 1);  // the connect stops a running sampling

  bus.Station(4)->Model().SetValue(0x2301, 0x12345678);
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleB, codes["P3-01"], kReadMs, true), kSrvOk);
  EXPECT_EQ(codes["P3-01"]->GetCurValue(), 0x12345678u);
  codes["P0-02"]->SetAmendValue(2024);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, codes["P0-02"], kReadMs, true, true), kSrvOk);
  qint64 v = 0;
  ASSERT_TRUE(bus.Station(3)->Model().GetValue(0x2002, v));
  EXPECT_EQ(v, 2024);

  int results[3] = {};
  EXPECT_EQ(srv->ReadModuleMutiSafeFunCode(kModuleB, codes.List({"P0-02", "P3-01", "P0-03"}), results, kReadMs, true),
            kSrvOk);
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 1000u);
  _AppBuf tag;
  ASSERT_EQ(srv->ReadElecTag(kModuleA, &tag, 32, kReadMs, true), kSrvOk);  // a reply of several CAN frames
  EXPECT_EQ(tag.length, 64);
  EXPECT_EQ(tag.data[3], 0x0B);

  // The heartbeat is a write to the run-mode register: a silent module goes offline.
  bus.Station(4)->Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetModuleConnectState(kModuleB); }));
  EXPECT_TRUE(srv->GetModuleConnectState(kModuleA));
  bus.Station(4)->Faults().Set(drivesim::SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(kModuleB); }));
}

TEST_F(BusOverCan, OscilloscopeFramesComeThroughTheOscilloscopeRingWhileRequestsGoOn) {
  CDataSrvBase* srv = Create();
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  Recorder recorder;
  recorder.Attach(srv);
  OSC_CONFIG a = bustest::ChannelConfig({0x3000, 0x3001});
  OSC_CONFIG b = bustest::ChannelConfig({0x3000, 0x3001, 0x3002});
  ASSERT_EQ(srv->SetModuleOscConfig(kModuleA, &a), kSrvOk);
  ASSERT_EQ(srv->SetModuleOscConfig(kModuleB, &b), kSrvOk);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  EXPECT_TRUE(srv->IsReady());
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, codes["P0-02"], kReadMs, true), kSrvOk);  // while sampling
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) {
    return Recorder::CountOf(r, kModuleA) >= 3 && Recorder::CountOf(r, kModuleB) >= 3;
  }));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  for (const OSC_DATA& d : recorder.Records()) {
    EXPECT_FALSE(d.bFrameError);
    const std::size_t per = d.nModuleID == kModuleA ? 30u : 20u;
    for (const auto& [channel, samples] : d.channels) EXPECT_EQ(samples.size(), per) << int(channel);
  }
  srv->DetachObServer(nullptr);
}

TEST_F(BusOverCan, BusScanOverCan) {
  CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
  owner->SetBusScanComm(address);
  owner->SetBusScanPrtc(PRTC_UNIBUS_CAN);
  _AppBuf plate;
  EXPECT_EQ(owner->SCanMoudleFromBus(4, plate, 32), kScanFound);
  EXPECT_EQ(plate.length, 64);
  EXPECT_EQ(owner->SCanMoudleFromBus(9, plate, 32), kScanNoAnswer);
}

// ---- over the operator panel's USB link ----------------------------------------------------

// One panel for the whole program: the USB link of the link pool keeps the
// HID backend it was made with.
class BusOverUsb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend = std::make_shared<CLoopbackHidBackend>();
    CJadrUSB::SetDefaultBackend(backend);
  }
  static void TearDownTestSuite() { CJadrUSB::SetDefaultBackend(nullptr); }
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(bustest::SuiteTimings());
    ASSERT_TRUE(codes.Loaded());
    ASSERT_TRUE(bus.AddStation(3).LoadSampleModel());
    ASSERT_TRUE(bus.AddStation(4).LoadSampleModel());
    bus.SetAnnounceFrames(false);  // a keep-monitor service reads no announcing frames
    bus.SetFramePeriodMs(5);
    bridge.Start();
    address.nType = COMM_TYPE_USB;
  }
  void TearDown() override {
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    bridge.Stop();
  }

  static std::shared_ptr<CLoopbackHidBackend> backend;
  drivesim::CSimBus bus;
  drivesim::CUsbPanelBridge bridge{bus, backend};
  bustest::ModuleCodes codes;
  _Comm_Address_ address;
};
std::shared_ptr<CLoopbackHidBackend> BusOverUsb::backend;

TEST_F(BusOverUsb, IndustryServiceOnThePanelLinkSetsTheClockAndSamplesWithTheMonitorOn) {
  std::vector<_ModuleInf> modules = Modules();
  CDataSrvBase* srv = CDevExterBusFrame::Instance()->CreateDataSrv(kDevice, PRTC_TQ470_USB, address, modules, false);
  ASSERT_NE(dynamic_cast<CDataSrvUnibusForTQ470*>(srv), nullptr);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  EXPECT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(kModuleA); }));

  // The panel's clock.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
  EXPECT_EQ(srv->SyncTavraTime(), 0);
  EXPECT_EQ(bus.Panel().ClockCount(), 1);
  EXPECT_GE(bus.Panel().LastClock(), before);
  EXPECT_LE(bus.Panel().LastClock(), QDateTime::currentDateTime().addSecs(2));

  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, codes["P0-02"], kReadMs, true), kSrvOk);
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 1000u);

  // The keep-monitor flag: the token interval goes to the panel, and
  // requests are served while sampling.
  Recorder recorder;
  recorder.Attach(srv);
  OSC_CONFIG a = bustest::ChannelConfig({0x3000});
  a.wTokenMinInterval = 9;
  a.dwWriteFlags |= OSC_CONFIG::WRITE_TOKEN_INTERVAL;
  ASSERT_EQ(srv->SetModuleOscConfig(kModuleA, &a), kSrvOk);
  qint64 v = 0;
  ASSERT_TRUE(bus.Panel().Model().GetValue(drivesim::kOscTokenRegister, v));
  EXPECT_EQ(v, 9);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::CountOf(r, kModuleA) >= 3; }));
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleB, codes["P0-02"], kReadMs, true), kSrvOk);
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  for (const OSC_DATA& d : recorder.Records()) {
    EXPECT_FALSE(d.bFrameError);
    EXPECT_EQ(d.channels.at(1).size(), 60u);
  }
  srv->DetachObServer(nullptr);
}

}  // namespace
