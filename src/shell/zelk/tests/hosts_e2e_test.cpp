// The workbench's own pages on the sample project IORack (the rack BM-Rack_A
// with four BM-IO16 modules at stations 1 to 4 on COM1) against a simulated
// module bus: the module overview serves the second to fourth modules, whose
// definitions do not hold the module command register 0x7001, so it writes
// nothing to them (each station's write log), and the custom-code page of the
// rack switches its two control sets.
// Leaves build/test-output/hosts-iorack-writes.log.
#include "devicetree.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_funcdefine.h"
#include "page_modulelist.h"
#include "stationrackfixture.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/treectrlex.h"

namespace {

using namespace shell;
using shelltest::WaitFor;

constexpr int kStations = 4;
const QString kRack = QStringLiteral("BM-Rack_A");

class RackPages : public shelltest::StationRack {
 protected:
  void SetUp() override {
    StationRack::SetUp();
    for (int s = 1; s <= kStations; ++s) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(s));
      ASSERT_TRUE(station.LoadSampleModel());
      watches.push_back(std::make_unique<drivesim::CStationWatch>(station));
    }
    StartOnBus(QStringLiteral("IORack"), QSize(1280, 860));
  }
  void TearDown() override {
    SaveWrites("hosts-iorack-writes.log");
    StationRack::TearDown();
  }
  template <class Page>
  Page* Open(const QString& entry, bool connect) {
    if (!Frame()->DeviceTree()->SwitchDevice(kRack)) return nullptr;
    if (connect && Command(kCmdConnect) != 1) return nullptr;
    FunctionList* function = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(entry, function) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(function) != 1) return nullptr;
    QApplication::processEvents();
    return dynamic_cast<Page*>(Frame()->PageArea()->ActiveFrame()->View());
  }
};

TEST_F(RackPages, TheModuleOverviewWritesNoCommandToModulesWithoutTheRegister) {
  CPage_21* page = Open<CPage_21>("Module list", true);
  ASSERT_NE(page, nullptr);
  IGetDeviceInfo* info = page->DeviceInfo();
  ASSERT_NE(info, nullptr);
  // The groups serve the second, third and fourth modules (stations 2, 3, 4).
  std::vector<unsigned> addresses;
  ASSERT_EQ(info->GetDevModAddrArray(addresses, kRack), 1);
  ASSERT_EQ(addresses.size(), static_cast<std::size_t>(kStations));
  for (int g = 0; g < 3; ++g) EXPECT_EQ(page->GroupModule(g), info->GetModuleIdByIndex(kRack, 1 + g));
  for (const auto& w : watches) w->ClearWrites();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  for (int j = 0; j < 9; ++j) {
    PostMessage(page, WM_ZELK_NOTIFY, static_cast<WPARAM>(0x2100 + j), 0);
    QApplication::processEvents();
  }
  ASSERT_TRUE(WaitFor([&] { return Boxes().size() == 9u; }));
  EXPECT_EQ(Boxes(), std::vector<int>(9, CPage_21::kTextNoCommandTip)) << "each says the module takes no command";
  for (int s = 1; s <= kStations; ++s) {
    EXPECT_TRUE(Commands(s).empty()) << "station " << s;
    EXPECT_TRUE(watches[static_cast<std::size_t>(s - 1)]->Writes().empty()) << "station " << s;
    qint64 held = 0;
    EXPECT_FALSE(bus.Station(static_cast<BYTE>(s))->Model().GetValue(drivesim::kModuleCommandRegister, held))
        << "an I/O module has no such register";
  }
}

// The rack with the custom function-code page in its tree, which the
// installed trees do not offer.
class RackPagesWithCustomCodes : public RackPages {
 protected:
  bool OwnDevices() const override { return true; }
  void ChangeDevices() override { AddCustomCodesEntry(); }
};

TEST_F(RackPagesWithCustomCodes, TheRacksCustomCodePageSwitchesModes) {
  CPage_5* page = Open<CPage_5>("Custom function codes", false);
  ASSERT_NE(page, nullptr);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_EQ(page->CurrentMode(), CPage_5::Mode::Tree);
  EXPECT_TRUE(page->Tree()->isVisibleTo(page));
  PostMessage(page, WM_ZELK_NOTIFY, CPage_5::kListViewButton, 0);
  QApplication::processEvents();
  EXPECT_EQ(page->CurrentMode(), CPage_5::Mode::List);
  EXPECT_FALSE(page->Tree()->isVisibleTo(page));
  EXPECT_TRUE(Boxes().empty()) << "nothing read or written";
}

}  // namespace
