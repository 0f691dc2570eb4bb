// The automatic search against simulated drives on ptys: the stations of a
// module bus with their nameplates (bus mode, into a copy of the Line470
// sample project), and a servo on another port (device mode, ServoBench).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "portlayer/serialportmap.h"
#include "portscout/autosearch.h"
#include "programfolder.h"
#include "projectcore/logicmanage.h"
#include "simclient.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr int kBusPort = 51;
constexpr int kEmptyPort = 52;
constexpr int kServoPort = 53;

// A program folder of the test's own: the build's data, and copies of the
// sample projects the search changes.
class OwnProgramFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<projecttest::ProgramFolder>();
    ASSERT_TRUE(folder_->CopySample("Line470"));
    ASSERT_TRUE(folder_->CopySample("ServoBench"));
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<projecttest::ProgramFolder> folder_;
};
const auto* const kFolder = ::testing::AddGlobalTestEnvironment(new OwnProgramFolder);
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using simclient::WaitFor;

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

class SearchE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
  }
  void TearDown() override {
    CIAutoSearch::SetDialogHook(nullptr);
    Logic()->CleaeIProjForLoad();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }
  // Runs one search through the entry point; `drive` presses the buttons.
  int Search(const QString& key, _Comm_Address_* link, const std::function<void(CAutoSearchDlg&)>& drive) {
    CIAutoSearch::SetDialogHook(drive);
    CIAutoSearch search;
    return search.ShowPortScoutDlg(nullptr, key, link);
  }
};

TEST_F(SearchE2E, FindsEveryBusStationWithItsNameplate) {
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  ASSERT_TRUE(bus.AddStation(2).LoadSampleModel());
  ASSERT_TRUE(bus.AddStation(3).LoadSampleModel());
  drivesim::CBusStation& fifth = bus.AddStation(5);
  ASSERT_TRUE(fifth.LoadSampleModel());
  fifth.SetNameplate({0x00, 0x01, 0x00, 0x0B, 0x01, 0x12, 0x00, 0xD2, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x19, 0x00, 0x02});
  bus.AttachTo(line);
  ASSERT_TRUE(line.Start());
  _Comm_Address_ link = simclient::SerialLine(kBusPort, line, 19200);
  Logic()->CleaeIProjForLoad();
  ASSERT_TRUE(Logic()->LoadProjFile(win::ProgramFolder() + "projects/Line470/Line470.inx"));
  std::vector<unsigned> found;
  std::vector<tagElecTagName> entries;
  int rows = 0;
  const int result = Search("", &link, [&](CAutoSearchDlg& dlg) {
    EXPECT_TRUE(dlg.IsBusMode());
    dlg.SetTimings({1, 0, 100});
    dlg.SetModuleSelector([&](CSelSpecModDlg& select) {
      rows = select.RowCount();
      select.SetAllTicks(true);
      select.show();
      select.grab().save(QString(ZELK_TEST_OUTPUT_DIR) + "/connect-modules.png");
      select.OnOK();
    });
    dlg.FirstEdit()->setText("1");
    dlg.LastEdit()->setText("6");
    dlg.show();
    dlg.OnStart();
    dlg.OnStart();  // refused while the scan runs
    EXPECT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }));
    found = dlg.FoundStations();
    entries = dlg.Entries();
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    dlg.grab().save(QString(ZELK_TEST_OUTPUT_DIR) + "/connect-search.png");
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(found, (std::vector<unsigned>{2, 3, 5}));
  ASSERT_EQ(entries.size(), 1u);  // one kind of module
  EXPECT_EQ(entries[0].strType1, "VivuZazudu_DEZir");
  EXPECT_EQ(entries[0].strType3, "BM-Rack");
  ASSERT_EQ(entries[0].modules.size(), 3u);
  EXPECT_EQ(entries[0].modules[2].nStation, 5);
  EXPECT_EQ(entries[0].modules[2].strModuleType, "IOModule");
  EXPECT_EQ(entries[0].modules[2].strText, "V2.10");
  // The second Start was refused, and nothing else was asked.
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{1139});
  // The project holds the found modules at their stations.
  std::vector<unsigned> addresses;
  Logic()->GetIDeviceInterface()->GetCurAllDevModAddrArray(addresses);
  for (unsigned station : {2u, 3u, 5u})
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), station), addresses.end()) << station;
  line.Stop();
}

TEST_F(SearchE2E, FindsTheServoOnAnotherPort) {
  drivesim::CDriveSim line;
  ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
  drivesim::CServoDrive servo(line);
  ASSERT_TRUE(line.Start());
  simclient::SerialLine(kServoPort, line);
  Logic()->CleaeIProjForLoad();
  ASSERT_TRUE(Logic()->LoadProjFile(win::ProgramFolder() + "projects/ServoBench/ServoBench.inx"));
  int port = 0;
  int baud = 0;
  std::vector<unsigned> found;
  const int result = Search("QS7_1", nullptr, [&](CAutoSearchDlg& dlg) {
    EXPECT_FALSE(dlg.IsBusMode());
    dlg.SetTimings({1, 0, 100});
    dlg.SetPorts({QString("COM%1").arg(kEmptyPort), QString("COM%1").arg(kServoPort)});
    dlg.FirstEdit()->setText("1");
    dlg.LastEdit()->setText("2");
    dlg.OnStart();
    EXPECT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }));
    port = dlg.FoundPort();
    baud = dlg.FoundBaud();
    found = dlg.FoundStations();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(port, kServoPort);
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(found, std::vector<unsigned>{1});
  IGetDeviceInfo* get = Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(QString("QS7_1"));
  ASSERT_NE(get, nullptr);
  _Comm_Address_ stored;
  get->GetCommAddress(stored, "QS7_1");
  EXPECT_EQ(stored.nComPort, kServoPort);
  EXPECT_EQ(stored.nBaudRate, 9600);
  line.Stop();
}

}  // namespace
