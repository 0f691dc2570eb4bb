// The oscilloscopes of a device of modules in the workbench: the sample
// project IORack (the rack BM-Rack_A with four BM-IO16 modules at stations 1
// to 4 on COM1) against a simulated module bus whose stations stream their
// own signals and record with their recording oscilloscopes. The rack's
// "Oscilloscope" entry (page kind 11) opens ScopeArray and its "Recording
// oscilloscope" entry (page kind 120) opens ScopeGang on the selected module.
#include <QDir>

#include "devicetree.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "gangcapture.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "page_wave.h"
#include "pagemanager.h"
#include "projectcore/logicmanage.h"
#include "scopearray/scopearraywnd.h"
#include "scopegang/scopegangwnd.h"
#include "scopepagefixture.h"
#include "simclient.h"
#include "win/profile.h"

namespace {

using namespace shell;
using shelltest::WaitFor;

constexpr int kStations = 4;

using shelltest::TestOutput;

class RackScopes : public shelltest::ScopePageTest {
 protected:
  void SetUp() override {
    ScopePageTest::SetUp();
    GANG_TIMINGS gang;
    gang.upload.notReadyPollMs = 5;
    CPage_19::SetTimings(gang);
    for (int s = 1; s <= kStations; ++s) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(s));
      ASSERT_TRUE(station.LoadSampleModel());
      auto scope = std::make_unique<drivesim::CRecordingScope>(station, 0);
      ASSERT_TRUE(scope->LoadAppConfig(
          drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition)));
      scope->SetRows(200);
      scopes.push_back(std::move(scope));
      // The stream: the station's own signal per variable.
      station.SetOscSampleSource(
          [s](int variable, long long n) { return static_cast<int>(drivesim::ModuleStreamSample(s, variable, n)); });
    }
    bus.SetFramePeriodMs(5);
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder->Path("config/ports.ini")));
    StartOn("IORack");
  }
  void StopDrives() override {
    bus.SetOutput({});
    line.Stop();
    scopes.clear();
    CPage_19::SetTimings(GANG_TIMINGS());
  }
  template <class Page>
  Page* Open(const QString& entry) {
    return ScopePageTest::Open<Page>("BM-Rack_A", entry);
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CRecordingScope>> scopes;
};

TEST_F(RackScopes, TheRacksOscilloscopePageConfiguresEveryModuleWithChannels) {
  CPage_1* page = Open<CPage_1>("Oscilloscope");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Chosen(), CPage_1::ScopeKind::Array);
  ASSERT_NE(page->ArrayScope(), nullptr);
  ASSERT_EQ(page->ArrayScope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  CScopeArrayWnd* wnd = page->ArrayScope()->Window();
  EXPECT_EQ(wnd->geometry(), page->PageRect());
  ASSERT_EQ(wnd->ModuleCount(), kStations);
  EXPECT_EQ(wnd->ModuleTitle(2), "BM-IO16_3");
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const SCOPE_MODULE& m : page->ScopeDevice().modules) {
          if (!page->ScopeDevice().dataSrv->GetModuleConnectState(m.id)) return false;
        }
        return true;
      },
      simclient::kWaitMs));
  // Module 1 channel 1 and module 4 channel 2 stream.
  auto choose = [&](int module, int channel, int number) {
    CPropGrid* grid = wnd->Selection()->Grid();
    CPropItem* item = grid->Find(grid->TopGroups()[static_cast<std::size_t>(module)], QString::number(channel + 1));
    for (const tagChannelPar& p : wnd->List(module)) {
      if (p.id == number) grid->Choose(item, CArraySelDlg::EntryText(p));
    }
  };
  choose(0, 0, 11);
  choose(3, 1, 14);
  wnd->Selection()->SetSampCoef(3);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  // Each module with chosen channels was given them (the stream's values
  // are checked against the rack in ScopeArray's own e2e suite).
  std::vector<WORD> regs;
  bus.Station(1)->Model().ReadRegisters(drivesim::kOscChannelRegister, 6, regs);
  EXPECT_EQ(regs, (std::vector<WORD>{11, 0, 0, 0, 0, 0}));
  bus.Station(4)->Model().ReadRegisters(drivesim::kOscChannelRegister, 6, regs);
  EXPECT_EQ(regs, (std::vector<WORD>{0, 14, 0, 0, 0, 0}));
  bus.Station(2)->Model().ReadRegisters(drivesim::kOscChannelRegister, 6, regs);
  EXPECT_EQ(regs, (std::vector<WORD>(6, 0)));
  bus.Station(1)->Model().ReadRegisters(drivesim::kOscIntervalRegister, 1, regs);
  EXPECT_EQ(regs, std::vector<WORD>{6});
  wnd->StopSampling(1);
  EXPECT_FALSE(wnd->IsRunning());
  QApplication::processEvents();
  Frame()->grab().save(TestOutput("nscope-workbench-array.png"));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(RackScopes, TheRecordingPageCapturesTheSelectedModule) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  ASSERT_NE(db, nullptr);
  CPage_19* page = Open<CPage_19>("Recording oscilloscope");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Scope(), nullptr);
  ASSERT_EQ(page->Scope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  CScopeGangWnd* wnd = page->Scope()->Window();
  // The workbench selects the third module; the page passes it on its next resize.
  ASSERT_EQ(db->SetSelectDevice("BM-Rack_A", 2), 1);
  page->ResizePageCtrls();
  ASSERT_EQ(wnd->CurrentModule(), 2);
  // The module records at 8 kHz: a carrier period of 125 us.
  drivesim::CRegisterModel& module = bus.Station(3)->Model();
  constexpr int kCoefCode = 6, kCarrierCode = 14, kTimeBaseCode = 16;
  ASSERT_TRUE(module.SetValue(scopes[2]->CodeAddress(kCarrierCode), 8000));
  ASSERT_TRUE(module.SetValue(scopes[2]->CodeAddress(kTimeBaseCode), 0));
  ASSERT_NO_FATAL_FAILURE(shelltest::ExpectGangCapture(wnd, scopes, 2)) << ::testing::PrintToString(Boxes());
  // The time axis names the interval the module recorded at: its sampling
  // multiple of the carrier period, exactly (0.125 ms, not 0.1).
  qint64 coef = 0;
  ASSERT_TRUE(module.GetValue(scopes[2]->CodeAddress(kCoefCode), coef));
  ASSERT_GT(coef, 0);
  EXPECT_EQ(wnd->Graph()->GetXScaleText(),
            QStringLiteral("Samp Step[%1ms]").arg(QString::number(coef * 0.125, 'g', 6)));
  QApplication::processEvents();
  Frame()->grab().save(TestOutput("nscope-workbench-gang.png"));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// A module renamed in the workbench (as a home-page tile or the device tree
// does) is renamed in the open oscilloscope: both pages of ScopeArray, the
// module list and the module group of ScopeGang.
TEST_F(RackScopes, AModuleRenamedInTheWorkbenchIsRenamedInTheOscilloscopes) {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  CPage_1* arrayPage = Open<CPage_1>("Oscilloscope");
  ASSERT_NE(arrayPage, nullptr);
  ASSERT_NE(arrayPage->ArrayScope(), nullptr);
  ASSERT_EQ(arrayPage->ArrayScope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  CScopeArrayWnd* array = arrayPage->ArrayScope()->Window();
  QString pump = "Pump";
  ASSERT_EQ(logic->ModuleRename("BM-IO16_2", pump, "BM-Rack_A"), 1);
  EXPECT_EQ(pump, "Pump_2");
  EXPECT_EQ(array->ModuleTitle(1), "Pump_2");
  EXPECT_NE(array->Selection()->Grid()->Find(nullptr, "Pump_2"), nullptr);
  EXPECT_NE(array->Channels()->Grid()->Find(nullptr, "Pump_2"), nullptr);
  EXPECT_EQ(array->Selection()->Grid()->Find(nullptr, "BM-IO16_2"), nullptr);
  EXPECT_EQ(array->Channels()->Grid()->Find(nullptr, "BM-IO16_2"), nullptr);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

  IDeviceManage* db = logic->GetIDeviceInterface();
  ASSERT_NE(db, nullptr);
  CPage_19* gangPage = Open<CPage_19>("Recording oscilloscope");
  ASSERT_NE(gangPage, nullptr);
  ASSERT_NE(gangPage->Scope(), nullptr);
  ASSERT_EQ(gangPage->Scope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  CScopeGangWnd* gang = gangPage->Scope()->Window();
  // Opening the second page connects again: "connected already".
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_EQ(db->SetSelectDevice("BM-Rack_A", 2), 1);
  gangPage->ResizePageCtrls();
  ASSERT_EQ(gang->CurrentModule(), 2);
  QString fan = "Fan";
  ASSERT_EQ(logic->ModuleRename("BM-IO16_3", fan, "BM-Rack_A"), 1);
  EXPECT_EQ(fan, "Fan_3");
  EXPECT_TRUE(gang->ScopeModuleNames().contains("Fan_3"));
  EXPECT_FALSE(gang->ScopeModuleNames().contains("BM-IO16_3"));
  CPropGrid* sel = gang->Selection()->Grid();
  EXPECT_EQ(sel->TopGroups()[0]->Children()[0]->Text(), "Fan_3");
  EXPECT_TRUE(sel->TopGroups()[0]->Children()[0]->Options().contains("Fan_3"));
  EXPECT_NE(gang->Channels()->Grid()->Find(nullptr, "Fan_3"), nullptr);
  // A rename in another device changes nothing.
  gang->DriveRename("Other", "Fan_3", "another device");
  EXPECT_NE(gang->Channels()->Grid()->Find(nullptr, "Fan_3"), nullptr);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

}  // namespace
