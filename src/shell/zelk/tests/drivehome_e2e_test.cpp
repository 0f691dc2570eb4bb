// The home page of a multi-module drive in the workbench against a simulated
// TQ470 rack (the DriveSystem sample on COM1: rectifiers at bus addresses 1
// and 2, inverters at 3, 4 and 5, a servo at 6, each with its run model).
// The tiles show the stations' registers, a silent station goes offline,
// Run and Stop reach the module and closing the page stops what it ran
// (also a module that was offline for a moment, one offline at the close
// once it answers again, and one whose Run reply came late), a
// picture opens the module's parameter list, a rename reaches the project
// and the tree, the topology view reads each nameplate once and nothing
// while hidden, and the module overview page writes one command per click,
// its buttons named by what the modules define.
// Leaves build/test-output/home-modules.png, home-offline.png,
// home-topology.png, moduleoverview.png, firsthours-module-commands.png,
// home-drive-writes.log, home-tiles.csv and topology-boxes.csv.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "closerequests.h"
#include "devicetree.h"
#include "drivehome/drivehomedlg.h"
#include "drivehome/moduletile.h"
#include "drivehome/tilecontrols.h"
#include "linkhub/prtcmodbusrtu.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "netmap/devtopo.h"
#include "page_devicehome.h"
#include "page_modulelist.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "quicktimings.h"
#include "stationrackfixture.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;
using namespace shell;

const QString kDevice = QStringLiteral("DriveSystem_1");
constexpr int kLongWaitMs = 20000;

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

class HomeWorkbench : public shelltest::ModuleRack {
 protected:
  void ModulesLoaded() override {
    shelltest::QuickDriveHomeTimings();
    // The rectifiers feed the bus.
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(bus.Station(static_cast<BYTE>(i + 1))->Model().WriteRegisters(0x7001, {5}), 0);
  }
  void TearDown() override {
    SaveWrites("home-drive-writes.log");
    ModuleRack::TearDown();
  }
  // Connects the rack and shows its home page with every module online.
  CPage_13* OpenHome() {
    if (CProjProc::Instance()->GetSelectDeviceName() != kDevice) return nullptr;
    if (Command(kCmdConnect) != 1) return nullptr;
    Command(kCmdHomePage);
    auto* page = dynamic_cast<CPage_13*>(Frame()->PageArea()->ActiveFrame()->View());
    if (!page || !page->Home()) return nullptr;
    CDriveHomeDlg* home = page->Home();
    const bool online = WaitFor(
        [&] {
          for (CDevBaseDlg* t : home->Tiles())
            if (!static_cast<CInverterDlg*>(t)->Picture()->ShowsOnline()) return false;
          return home->Tiles().size() == 6;
        },
        kLongWaitMs);
    return online ? page : nullptr;
  }
  // Connects the rack, shows its home page with every module online and
  // opens its module overview page; null (the step that failed told) when a step fails.
  CPage_21* OpenModuleList() {
    const auto failed = [](const char* step) -> CPage_21* {
      ADD_FAILURE() << step << " failed";
      return nullptr;
    };
    if (!OpenHome()) return failed("the home page of six online modules");
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName("Module list", entry) != 1) return failed("the tree's entry");
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return failed("opening the entry's page");
    auto* page = dynamic_cast<CPage_21*>(Frame()->PageArea()->ActiveFrame()->View());
    return page ? page : failed("the module overview page");
  }
  static CInverterDlg* Tile(CPage_13* page, int i) {
    return static_cast<CInverterDlg*>(page->Home()->Tiles().at(static_cast<std::size_t>(i)));
  }
  // The text a tile's code shows for the station's register now.
  QString StationText(int station, const CFunCode& code) {
    qint64 raw = 0;
    bus.Station(static_cast<BYTE>(station))->Model().GetValue(static_cast<WORD>(code.regAddr), raw);
    CFunCode c = code;
    c.SetCurValue(static_cast<unsigned>(raw));
    QString text;
    CInverterDlg::ValueText(c, text);
    return text;
  }
  bool TileMatchesStation(CInverterDlg* t, int station) {
    for (std::size_t r = 0; r < t->m_MonitorCodes.size(); ++r)
      if (t->ValueLabel(static_cast<int>(r))->Text() != StationText(station, t->m_MonitorCodes[r])) return false;
    return true;
  }
  void Click(CInverterDlg* t, int id) {
    tagBtnNotify n{id, 1, 1};
    SendMessage(t, WM_DRIVEHOME_BTN_CLICK, reinterpret_cast<WPARAM>(&n), 0);
  }
};

TEST_F(HomeWorkbench, TilesShowTheStationsRegistersInRowsOfFourAndTwo) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr) << "the home page shows six online modules";
  EXPECT_EQ(page->Window(), EHomeWindow::DeviceMain);
  ASSERT_EQ(page->Home()->Groups().size(), 2u);
  EXPECT_EQ(page->Home()->Groups().at(0)->tiles.size(), 4u);
  EXPECT_EQ(page->Home()->Groups().at(1)->tiles.size(), 2u);
  for (int i = 0; i < 6; ++i) {
    CInverterDlg* t = Tile(page, i);
    EXPECT_TRUE(WaitFor([&] { return TileMatchesStation(t, i + 1); }, kLongWaitMs)) << "module " << i;
    EXPECT_EQ(t->NumberLabel()->Text(), QStringLiteral("%1#").arg(i + 1));
  }
  // By number: a running rectifier holds 537.4 V; a stopped inverter "Stopped" and 0.00 Hz.
  EXPECT_EQ(Tile(page, 0)->ValueLabel(1)->Text(), "537.4");
  EXPECT_EQ(Tile(page, 0)->ValueLabel(0)->Text(), QStringLiteral("Running"));
  EXPECT_EQ(Tile(page, 2)->ValueLabel(0)->Text(), QStringLiteral("Stopped"));
  EXPECT_EQ(Tile(page, 2)->ValueLabel(1)->Text(), "0.00");
  EXPECT_EQ(Tile(page, 2)->ValueLabel(3)->Text(), "537.4");
  EXPECT_EQ(Tile(page, 2)->ValueLabel(4)->Text(), "25");
  QFile csv(Out("home-tiles.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QTextStream s(&csv);
  s << "module,x,y,width,height,number,name,values\n";
  for (int i = 0; i < 6; ++i) {
    CInverterDlg* t = Tile(page, i);
    QStringList values;
    for (std::size_t r = 0; r < t->m_MonitorCodes.size(); ++r)
      values << t->NameLabel(static_cast<int>(r))->Text() + t->ValueLabel(static_cast<int>(r))->Text() +
                    t->UnitLabel(static_cast<int>(r))->Text();
    const QRect g = t->geometry();
    s << t->m_nModuleId << ',' << g.x() << ',' << g.y() << ',' << g.width() << ',' << g.height() << ','
      << t->NumberLabel()->Text() << ',' << t->NameEdit()->text() << ',' << values.join(" | ") << '\n';
  }
  EXPECT_TRUE(Frame()->grab().save(Out("home-modules.png")));
}

TEST_F(HomeWorkbench, ASilentStationTurnsItsTileOffline) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  bus.Station(4)->Faults().Set(drivesim::SimFault::Silence);
  CInverterDlg* t = Tile(page, 3);
  EXPECT_TRUE(WaitFor([&] { return t->ValueLabel(0)->Text() == QStringLiteral("Offline"); }, kLongWaitMs));
  EXPECT_FALSE(t->Picture()->ShowsOnline());
  EXPECT_EQ(t->ValueLabel(0)->m_clrText, CInverterDlg::kOfflineFirst);
  EXPECT_TRUE(Tile(page, 2)->Picture()->ShowsOnline()) << "its neighbours stay online";
  EXPECT_TRUE(Frame()->grab().save(Out("home-offline.png")));
  bus.Station(4)->Faults().Set(drivesim::SimFault::None);
}

TEST_F(HomeWorkbench, RunAndStopReachTheModuleAndClosingThePageStopsIt) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  CInverterDlg* t = Tile(page, 2);  // module 2, station 3
  Click(t, CDevBaseDlg::kRunId);
  EXPECT_TRUE(modules[2]->Running());
  EXPECT_EQ(page->Home()->RunningModules(), std::set<int>{2});
  // The tile follows the ramp: 10 Hz/s towards 50.00 Hz.
  EXPECT_TRUE(WaitFor([&] { return t->ValueLabel(0)->Text() == QStringLiteral("Running"); }, kLongWaitMs));
  EXPECT_TRUE(WaitFor([&] { return modules[2]->OutputHz() > 1.0; }, kLongWaitMs));
  Click(t, CDevBaseDlg::kStopId);
  EXPECT_FALSE(modules[2]->Running());
  EXPECT_TRUE(page->Home()->RunningModules().empty());
  EXPECT_EQ(Commands(3), (std::vector<WORD>{5, 3})) << "one write per click";
  // Run again, then the page closes: Stop follows.
  Click(t, CDevBaseDlg::kRunId);
  ASSERT_TRUE(modules[2]->Running());
  CPageProc::Instance()->CloseAllPages();
  EXPECT_FALSE(modules[2]->Running());
  EXPECT_EQ(Commands(3), (std::vector<WORD>{5, 3, 5, 3}));
  for (int s : {1, 2, 4, 5, 6}) EXPECT_TRUE(Commands(s).empty() || s <= 2) << s;
  EXPECT_TRUE(Boxes().empty());
}

// Stop (3) must reach each module within one command time-out of the moment
// it could (the close, or the module answering again): it may wait behind one
// request to a silent station, never behind a second. The half second above
// the time-out is for a loaded machine (the sanitizer stage took 1.22 s).
constexpr auto kStopBound = std::chrono::milliseconds(CDevBaseDlg::kCommandTimeoutMs + 500);

TEST_F(HomeWorkbench, ModulesThatWentOfflineAreStillStoppedOnceTheyAnswer) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  CInverterDlg* brief = Tile(page, 3);  // module 3, station 4: offline for a moment
  CInverterDlg* away = Tile(page, 4);   // module 4, station 5: offline when the page closes
  Click(brief, CDevBaseDlg::kRunId);
  Click(away, CDevBaseDlg::kRunId);
  ASSERT_TRUE(modules[3]->Running());
  ASSERT_TRUE(modules[4]->Running());
  // Station 4 falls silent and comes back; the workbench's polls feed its watchdog again.
  bus.Station(4)->Faults().Set(drivesim::SimFault::Silence);
  bus.Station(5)->Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(
      WaitFor([&] { return !brief->Picture()->ShowsOnline() && !away->Picture()->ShowsOnline(); }, kLongWaitMs));
  bus.Station(4)->Faults().Set(drivesim::SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return brief->Picture()->ShowsOnline(); }, kLongWaitMs));
  ASSERT_TRUE(modules[3]->Running()) << "its watchdog was fed again";
  EXPECT_EQ(page->Home()->RunningModules(), (std::set<int>{3, 4}));
  // The page closes: station 4 gets its Stop at once, station 5 once it answers.
  const auto closed = std::chrono::steady_clock::now();
  CPageProc::Instance()->CloseAllPages();
  EXPECT_EQ(Boxes(), std::vector<int>{-1}) << "the page says that station 5's Stop is owed";
  ASSERT_EQ(Commands(4), (std::vector<WORD>{5, 3}));
  EXPECT_LE(watches[3]->WritesTo(0x7001).back().at - closed, kStopBound);
  EXPECT_FALSE(modules[3]->Running());
  EXPECT_EQ(Commands(5), std::vector<WORD>{5}) << "nothing reaches a silent station";
  // The service writes it in the pass that finds the module answering again.
  CDataSrvBase* srv = CProjProc::Instance()->GetDeviceInfo(kDevice)->GetDataSrv(kDevice);
  ASSERT_NE(srv, nullptr);
  bus.Station(5)->Faults().Set(drivesim::SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(4); }, kLongWaitMs));
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return Commands(5).size() == 2; }, kLongWaitMs)) << "the owed Stop";
  EXPECT_EQ(Commands(5), (std::vector<WORD>{5, 3}));
  EXPECT_LE(watches[4]->WritesTo(0x7001).back().at - back, kStopBound);
  EXPECT_FALSE(modules[4]->Running());
  // Nothing starts again without a press.
  EXPECT_TRUE(WaitFor([&] { return srv->KeptModuleStops().empty(); }, kLongWaitMs));
  const int requests = modules[4]->Requests();
  ASSERT_TRUE(WaitFor([&] { return modules[4]->Requests() >= requests + 5; }, kLongWaitMs)) << "the monitor goes on";
  EXPECT_EQ(Commands(4), (std::vector<WORD>{5, 3}));
  EXPECT_EQ(Commands(5), (std::vector<WORD>{5, 3}));
  EXPECT_FALSE(modules[3]->Running());
  EXPECT_FALSE(modules[4]->Running());
}

TEST_F(HomeWorkbench, ARunWhoseReplyCameLateIsStoppedOnClose) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  CInverterDlg* t = Tile(page, 2);  // module 2, station 3
  // A late reply leaves the line distrusted for a while (guard times before
  // each request): short ones here.
  CDataSrvBase* srv = CProjProc::Instance()->GetDeviceInfo(kDevice)->GetDataSrv(kDevice);
  ASSERT_NE(srv, nullptr);
  CDataSrvBase::tagReplyTimings replies = srv->GetReplyTimings();
  replies.distrustGuardMs = 50;
  replies.trustAfterMs = 500;
  srv->SetReplyTimings(replies);
  // The station carries the Run out and answers after the command time-out.
  drivesim::CFaultSwitch& faults = bus.Station(3)->Faults();
  faults.SetOnlyFunction(kModbusWriteSingle);
  faults.SetLateMs(static_cast<int>(CDevBaseDlg::kCommandTimeoutMs) + 300);
  faults.Set(drivesim::SimFault::LateReply, 1);
  Click(t, CDevBaseDlg::kRunId);
  faults.SetOnlyFunction(-1);
  EXPECT_EQ(Boxes(), std::vector<int>{-1}) << "Writing failed.";
  ASSERT_TRUE(WaitFor([&] { return modules[2]->Running(); }, kLongWaitMs));
  EXPECT_EQ(page->Home()->RunningModules(), std::set<int>{2});
  // The page has read the module again since (the late reply is past).
  const int cycles = page->Home()->PollCycles();
  ASSERT_TRUE(WaitFor([&] { return page->Home()->PollCycles() >= cycles + 2; }, kLongWaitMs));
  const auto closed = std::chrono::steady_clock::now();
  CPageProc::Instance()->CloseAllPages();
  ASSERT_EQ(Commands(3), (std::vector<WORD>{5, 3}));
  EXPECT_LE(watches[2]->WritesTo(0x7001).back().at - closed, kStopBound);
  EXPECT_FALSE(modules[2]->Running());
}

TEST_F(HomeWorkbench, APictureOpensTheModulesParameterListAndARenameReachesTheTree) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  CInverterDlg* t = Tile(page, 2);
  Click(t, CDevBaseDlg::kPictureId);
  auto* view = dynamic_cast<CZelkFormView*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view, page);
  EXPECT_EQ(view->PageKind(), 13);
  EXPECT_EQ(view->ModuleId(), 2);
  // A page the module lacks says so.
  Command(kCmdHomePage);
  page = dynamic_cast<CPage_13*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  Tile(page, 2)->Menu()->actions()[1]->trigger();  // continuous oscilloscope
  EXPECT_EQ(Boxes(), std::vector<int>{-1});
  // A rename reaches the project and the device tree.
  t = Tile(page, 2);
  t->NameEdit()->setText("Feeder");
  SendMessage(t, WM_DRIVEHOME_EDIT_KILLFOCUS, CDevBaseDlg::kNameEditId, 0);
  IGetDeviceInfo* get = CProjProc::Instance()->GetDeviceInfo(kDevice);
  EXPECT_EQ(get->GetModuleName(2, kDevice), "Feeder_3");
  QTreeWidget* tree = Frame()->DeviceTree()->Tree();
  EXPECT_FALSE(tree->findItems("Feeder_3", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  EXPECT_TRUE(tree->findItems("Inverter_3", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

TEST_F(HomeWorkbench, TheTopologyReadsEachNameplateOnceAndNothingWhileHidden) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  page->ShowView(1);
  CDevTopo* topo = page->Topology();
  ASSERT_TRUE(topo->isVisible());
  auto settled = [&] {
    topo->repaint();
    const auto boxes = topo->DrawnBoxes();
    if (boxes.size() != 6) return false;
    for (int i = 0; i < 6; ++i) {
      const auto& b = boxes[static_cast<std::size_t>(i)];
      if (!b.online || b.lines.size() < 12) return false;
      if (b.lines[2] != QStringLiteral("SN: %1").arg(470001 + i)) return false;
      // U0-02 as the module's parameter set shows the station's register.
      qint64 raw = 0;
      bus.Station(static_cast<BYTE>(i + 1))->Model().GetValue(0x3002, raw);
      CFunCode u02 =
          *CProjProc::Instance()->GetDeviceInfo(kDevice)->GetFunCodeInterface(kDevice, i)->GetFunCodePtrByNum("U0-02");
      u02.SetCurValue(static_cast<unsigned>(raw));
      if (!b.lines[8].endsWith(": " + u02.GetFunCodeValue(1))) return false;
    }
    return true;
  };
  ASSERT_TRUE(WaitFor(settled, kLongWaitMs));
  const int passes = topo->Passes();
  ASSERT_TRUE(WaitFor([&] { return topo->Passes() >= passes + 3; }, kLongWaitMs));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(modules[static_cast<std::size_t>(i)]->NameplateReads(), 1) << i;
  const auto boxes = topo->DrawnBoxes();
  EXPECT_EQ(boxes[2].lines[0], "Inverter_3");
  EXPECT_EQ(boxes[2].lines[1], QStringLiteral("Station 3"));
  EXPECT_EQ(boxes[2].lines[3], LanText(727));
  EXPECT_TRUE(Frame()->grab().save(Out("home-topology.png")));
  QFile csv(Out("topology-boxes.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QTextStream s(&csv);
  s << "module,left,top,right,bottom,online,lines\n";
  for (const auto& b : boxes)
    s << b.moduleId << ',' << b.box.left() << ',' << b.box.top() << ',' << b.box.right() << ',' << b.box.bottom() << ','
      << (b.online ? 1 : 0) << ',' << QStringList(b.lines).replaceInStrings("\n", " ").join(" | ") << '\n';
  // Hidden: the tiles poll on, the topology reads nothing (U0-01 of an
  // inverter is read by the topology alone).
  page->ShowView(0);
  QApplication::processEvents();
  ASSERT_TRUE(WaitFor([&] { return !topo->PassRunning(); }, kLongWaitMs));
  const int reads = modules[2]->Reads(0x3001);
  const int cycles = page->Home()->PollCycles();
  ASSERT_TRUE(WaitFor([&] { return page->Home()->PollCycles() >= cycles + 5; }, kLongWaitMs));
  EXPECT_EQ(modules[2]->Reads(0x3001), reads);
}

TEST_F(HomeWorkbench, TheModuleOverviewWritesOneCommandPerClick) {
  CPage_21* page = OpenModuleList();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Buttons().size(), 9u);
  // The second to fourth modules of the rack (stations 2, 3 and 4), each above its buttons.
  ASSERT_EQ(page->Labels().size(), 4u) << "the title and three modules";
  EXPECT_FALSE(page->Labels()[0]->isVisible());
  IGetDeviceInfo* info = page->DeviceInfo();
  for (int g = 0; g < 3; ++g) {
    const int id = info->GetModuleIdByIndex(kDevice, 1 + g);
    EXPECT_EQ(page->GroupModule(g), id);
    EXPECT_EQ(page->Labels()[static_cast<std::size_t>(1 + g)]->text(), info->GetModuleName(id, kDevice));
    EXPECT_EQ(page->Labels()[static_cast<std::size_t>(1 + g)]->x(),
              page->Buttons()[static_cast<std::size_t>(3 * g)]->x());
  }
  EXPECT_TRUE(Frame()->grab().save(Out("moduleoverview.png")));
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  for (int s = 1; s <= 6; ++s) watches[static_cast<std::size_t>(s - 1)]->ClearWrites();
  for (int j = 0; j < 9; ++j) {
    PostMessage(page, WM_ZELK_NOTIFY, static_cast<WPARAM>(0x2100 + j), 0);
    QApplication::processEvents();
  }
  for (int g = 0; g < 3; ++g) EXPECT_EQ(Commands(2 + g), (std::vector<WORD>{1, 2, 3})) << "station " << 2 + g;
  EXPECT_EQ(Boxes(), std::vector<int>(9, 1166));
  for (int s : {1, 5, 6}) EXPECT_TRUE(Commands(s).empty()) << "station " << s;
}

// A module that refuses the command is told as not written, and the click
// of another module's button still writes that one command.
TEST_F(HomeWorkbench, AStationThatRefusesTheCommandIsReportedAndNothingElseIsWritten) {
  CPage_21* page = OpenModuleList();
  ASSERT_NE(page, nullptr);
  watches[2]->RefuseWrites(drivesim::kModuleCommandRegister, 0x04);  // station 3: the second group
  for (const auto& w : watches) w->ClearWrites();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_NE(page->Command(3), 0);
  EXPECT_EQ(page->Command(0), 0);
  EXPECT_EQ(Boxes(), std::vector<int>({1167, 1166}));
  EXPECT_TRUE(Commands(3).empty());
  EXPECT_EQ(Commands(2), (std::vector<WORD>{1}));
}

// The buttons carry the names the modules' definitions give their command
// values (H70-01: 1 call, 2 reset, 3 stop), never "Command 1". A click at the
// centre of the inverter's Stop, through the window system, stops it.
TEST_F(HomeWorkbench, TheModuleOverviewNamesEachCommandAndItsStopStopsTheModule) {
  CPage_21* page = OpenModuleList();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Buttons().size(), 9u);
  const QString names[] = {LanText(CPage_21::kTextCall), LanText(CPage_21::kTextCall + 1),
                           LanText(CPage_21::kTextCall + 2)};
  for (int j = 0; j < 9; ++j) {
    const CZelkButton* b = page->Buttons()[static_cast<std::size_t>(j)];
    EXPECT_EQ(b->text(), names[j % 3]) << j;
    EXPECT_EQ(b->toolTip(), LanText(CPage_21::kTextNamedTip).arg(j % 3 + 1).arg("H70-01")) << j;
    EXPECT_FALSE(b->text().contains(QStringLiteral("1163"))) << j;
  }
  EXPECT_EQ(names[0], QStringLiteral("Call"));
  EXPECT_EQ(names[2], QStringLiteral("Stop"));

  // The inverter at station 3 (the second group) runs.
  drivesim::CModuleDrive& inverter = *modules[2];
  ASSERT_EQ(bus.Station(3)->Model().WriteRegisters(0x7001, {5}), 0);
  ASSERT_TRUE(WaitFor([&] { return inverter.Running(); }));
  for (const auto& w : watches) w->ClearWrites();
  Frame()->show();
  Frame()->activateWindow();
  CZelkButton* stop = page->Buttons()[3 + 2];
  QApplication::processEvents();
  const QPoint centre = stop->mapToGlobal(stop->rect().center());
  QWidget* hit = QApplication::widgetAt(centre);
  ASSERT_EQ(hit, stop) << "covered by " << (hit ? hit->metaObject()->className() : "nothing");
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
  ASSERT_TRUE(WaitFor([&] { return !inverter.Running(); }));
  EXPECT_EQ(Commands(3), std::vector<WORD>{3});
  for (int s : {1, 2, 4, 5, 6}) EXPECT_TRUE(Commands(s).empty()) << "station " << s;
  EXPECT_EQ(Boxes(), std::vector<int>{1166});
  EXPECT_TRUE(Frame()->grab().save(Out("firsthours-module-commands.png")));
}

// The ways out of a home page that runs a module, taken as a user takes them.
enum class WayOut { Tab, NewProject, Workbench };

class HomeWayOut : public HomeWorkbench, public ::testing::WithParamInterface<WayOut> {};

// On a line that repeats replies every read waits for the line to fall
// silent, and the monitor's keep-alives go ahead of the page's poll, so one
// read of the poll can take seconds. Whichever way out is taken (the tab's
// close button, Ctrl+N, the main window's close), the page's Stop is the
// first request of the close (only a request already under way may go
// before it) and reaches the module within one command time-out of the
// action, and the window waits no longer than one command time-out (to the
// new project's dialog). The close once joined the poll first and wrote the
// Stop after its read, seconds later.
TEST_P(HomeWayOut, OnALineThatRepeatsRepliesTheStopGoesFirst) {
  CPage_13* page = OpenHome();
  ASSERT_NE(page, nullptr);
  Click(Tile(page, 2), CDevBaseDlg::kRunId);  // module 2, station 3
  ASSERT_TRUE(modules[2]->Running());
  CDataSrvBase* srv = CProjProc::Instance()->GetDeviceInfo(kDevice)->GetDataSrv(kDevice);
  ASSERT_NE(srv, nullptr);
  drivesim::CFaultSwitch& faults = bus.Station(4)->Faults();
  faults.SetDuplicateGapMs(20);
  faults.Set(drivesim::SimFault::DuplicateReply, 3);
  ASSERT_TRUE(WaitFor([&] { return srv->IsLineDistrusted(); }, kLongWaitMs));
  // The new project's dialog: the close is over when it shows.
  shelltest::RecordingLinkSetup dialog;  // notes when the project dialog came up
  SetLinkSetup(&dialog);
  const std::shared_ptr<void> restore(nullptr, [this](void*) { SetLinkSetup(&setup); });
  Frame()->show();
  Frame()->activateWindow();
  QApplication::processEvents();
  QTabBar* tabs = Frame()->PageArea()->TabBar();
  QWidget* close = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
  ASSERT_NE(close, nullptr);
  shelltest::CCloseRequests line(
      {bus.Station(1), bus.Station(2), bus.Station(3), bus.Station(4), bus.Station(5), bus.Station(6)});
  if (GetParam() == WayOut::NewProject) CMessageBoxService::Instance()->PushAnswer(IDOK);  // "close the project?"
  line.Mark();
  const auto acted = std::chrono::steady_clock::now();
  switch (GetParam()) {
    case WayOut::Tab: QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center()); break;
    case WayOut::NewProject: QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier); break;
    case WayOut::Workbench: EXPECT_TRUE(Frame()->close()); break;
  }
  const auto back = GetParam() == WayOut::NewProject ? dialog.firstProjectDialog : std::chrono::steady_clock::now();
  ASSERT_NE(back, std::chrono::steady_clock::time_point{}) << "the new project's dialog";
  EXPECT_LE(back - acted, kStopBound) << "the window waited for the line";
  const std::vector<drivesim::tagLoggedRequest> requests = line.Requests();
  const int stop = shelltest::CCloseRequests::FirstWrite(requests, 3, drivesim::kModuleCommandRegister, 3);
  ASSERT_GE(stop, 0) << shelltest::CCloseRequests::Listed(requests);
  EXPECT_LE(stop, 1) << "requests ahead of the Stop:\n" << shelltest::CCloseRequests::Listed(requests);
  EXPECT_LE(requests[static_cast<std::size_t>(stop)].us, (CDevBaseDlg::kCommandTimeoutMs + 100) * 1000)
      << shelltest::CCloseRequests::Listed(requests);
  EXPECT_TRUE(WaitFor([&] { return !modules[2]->Running(); }, kLongWaitMs));
  EXPECT_EQ(Commands(3), (std::vector<WORD>{5, 3}));
  for (const int box : Boxes()) EXPECT_EQ(box, 128) << "only the new project's question";
}

INSTANTIATE_TEST_SUITE_P(Ways, HomeWayOut, ::testing::Values(WayOut::Tab, WayOut::NewProject, WayOut::Workbench),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                           switch (info.param) {
                             case WayOut::Tab: return std::string("TheTabsCloseButton");
                             case WayOut::NewProject: return std::string("CtrlN");
                             case WayOut::Workbench: return std::string("TheMainWindowsClose");
                           }
                           return std::string();
                         });

// ---- other devices' home pages ----------------------------------------------------------------

class OtherHomes : public ShellTest {};

TEST_F(OtherHomes, TheServoKeepsItsCard) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  Command(kCmdHomePage);
  auto* servo = dynamic_cast<CPage_13*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(servo, nullptr);
  EXPECT_EQ(servo->Window(), EHomeWindow::Card);
  EXPECT_EQ(servo->Home(), nullptr);
  EXPECT_FALSE(servo->StateText().isEmpty()) << "the device card";
}

TEST_F(OtherHomes, TheIORackShowsItsTwoGroups) {
  ASSERT_TRUE(Start({Sample("IORack")}));
  Frame()->resize(1600, 1000);
  Command(kCmdHomePage);
  auto* rack = dynamic_cast<CPage_13*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(rack, nullptr);
  EXPECT_EQ(rack->Window(), EHomeWindow::DeviceMain);
  ASSERT_NE(rack->Home(), nullptr);
  EXPECT_EQ(rack->Home()->Groups().size(), 2u);
  EXPECT_TRUE(rack->Home()->Tiles().at(2)->m_bSeveralGroups);
  EXPECT_TRUE(Frame()->grab().save(Out("home-iorack.png")));
}

}  // namespace
