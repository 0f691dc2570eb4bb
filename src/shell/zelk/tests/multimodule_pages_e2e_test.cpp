// The multi-module samples in the workbench, shown on the screen and driven
// with clicks where a user clicks, against their simulated modules: what a
// module's own pages and buttons reach is judged from the modules'
// registers, write logs and run states. Each test leaves its pictures in
// build/test-output/multimodule-<sample>-*.png.
//  - Line470: the TQ170's Run and Stop from the monitor reach the inverter,
//    which runs and stops; its run state is shown; the line's overview shows
//    every drive of the line with the values it holds;
//  - Drive470: the tiles of RZ470_2's modules behind the DP bridge show the
//    modules' values, and RUN runs the module;
//  - KelqRack: a tile's Run runs the module, an offline tile shows its
//    values as not current; the home page's close and the workbench's stop
//    what the tiles ran; the monitor's STOP leaves the run command at 0 and
//    no strobe goes while a module holds one; a download writes no command
//    register; a reset refused on every try is named to the user; a second
//    tile's Run waits for the first;
//  - IORack: an I/O module's "Module information" is no servo page; its
//    module list offers no command the modules do not define.
#include <QAction>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <typeinfo>

#include "../../diagramkit/flowcontrols.h"
#include "devicetree.h"
#include "diagramkit/flowpage.h"
#include "drivehome/drivehomedlg.h"
#include "drivehome/moduletile.h"
#include "drivehome/tilecontrols.h"
#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/kelqinverter.h"
#include "drivesim/kelqstation.h"
#include "drivesim/moduledrive.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "drivesim/tq170drive.h"
#include "flowform.h"
#include "kelqhome/mainiface.h"
#include "linkhub/datasrvbase.h"
#include "monitorcommands.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "netmap/devtopo.h"
#include "page_devicehome.h"
#include "page_funccode.h"
#include "page_modulelist.h"
#include "projproc.h"
#include "quicktimings.h"
#include "samplelines.h"
#include "shellpage.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr int kTextNodeOffline = 968;  // the monitor's command refused: the node is offline

// The workbench on a sample project, its window on the screen, against the
// simulated lines that `scripts/run` starts for it (COM1, COM2 ... in order).
class MultiModule : public shelltest::ShellTest, protected shelltest::SampleLines {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
    DataSrvTimings timings = simclient::TestTimings();
    timings.monitorCycleMs = 20;
    timings.monitorDeviceGapMs = 5;
    CDevExterBusFrame::Instance()->SetSrvTimings(timings);
    shelltest::QuickDriveHomeTimings();
    shelltest::QuickKelqTimings();
  }
  void TearDown() override {
    ShellTest::TearDown();
    for (drivesim::CSimBus& bus : buses) bus.SetOutput({});
    for (drivesim::CDriveSim& line : lines) line.Stop();
    parts.clear();
    scopes.clear();
    buses.clear();
    busLines.clear();
    lines.clear();
    CDeviceView::SetStartGuardMs(1000);
    CPage_13::SetTimings(tagDriveHomeTimings(), tagTopoTimings());
    CPage_13::SetKelqTimings(kelq::tagKelqTimings());
  }

  // A BM-IO16 module with its recording oscilloscope at `station`.
  drivesim::CBusStation& AddIoModule(drivesim::CSimBus& bus, int station) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(station));
    EXPECT_TRUE(s.LoadSampleModel());
    auto scope = std::make_unique<drivesim::CRecordingScope>(s, 0);
    EXPECT_TRUE(scope->LoadAppConfig(
        drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition)));
    scopes.push_back(std::move(scope));
    return s;
  }

  // Starts the lines and the workbench on `sample`, its window as large as
  // the screen and in front, so that the window system finds what a user sees.
  void StartOn(const QString& sample) {
    sample_ = sample;
    for (std::size_t b = 0; b < buses.size(); ++b) buses[b].AttachTo(*busLines[b]);
    for (drivesim::CDriveSim* line : sharedLines) line->SetOwnStationEnabled(true);
    const QString ports = folder->Path("config/ports.ini");
    int com = 1;
    for (drivesim::CDriveSim& line : lines) {
      ASSERT_TRUE(line.Start());
      ASSERT_TRUE(WritePrivateProfileString("Ports", QString("COM%1").arg(com++), line.PtyPath(), ports));
    }
    ASSERT_TRUE(Start({Sample(sample)}));
    Frame()->setGeometry(Frame()->screen()->availableGeometry());
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Frame(); }));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }

  // Selects `device` and connects it as the tree's context menu does.
  void Connect(const QString& device) {
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(device));
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  }

  // What the window system finds at the centre of `w`: a user's click there
  // reaches `w`, nothing covers it.
  static void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(w->isVisible());
    // A page taller than its window is scrolled to the control first, as a user scrolls.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
    QApplication::processEvents();
    const QPoint centre = w->mapToGlobal(w->rect().center());
    QWidget* hit = QApplication::widgetAt(centre);
    ASSERT_EQ(hit, w) << "something covers it: " << (hit ? hit->metaObject()->className() : "nothing");
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
    QApplication::processEvents();
  }
  // Double-clicks the entry `path` ("Module/Entry") of `device`'s tree at its centre.
  void OpenFromTree(const QString& device, const QStringList& path) {
    QTreeWidgetItem* item = Frame()->DeviceTree()->DeviceItem(device);
    ASSERT_NE(item, nullptr);
    for (const QString& step : path) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; i < item->childCount() && !next; ++i)
        if (item->child(i)->text(0) == step) next = item->child(i);
      ASSERT_NE(next, nullptr) << step.toStdString() << " is not in the tree";
      item = next;
    }
    QTreeWidget* tree = Frame()->DeviceTree()->Tree();
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QPoint centre = tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
    QWidget* hit = QApplication::widgetAt(centre);
    ASSERT_EQ(hit, tree->viewport());
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
    QTest::mouseDClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  CZelkFormView* ActivePage() const {
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
  }
  void Picture(const QString& name) {
    QApplication::processEvents();
    ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
    const QString path =
        QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("multimodule-%1-%2.png").arg(sample_, name));
    EXPECT_TRUE(Frame()->grab().save(path)) << path.toStdString();
  }
  // Runs the main frame's poll until `done`.
  template <class F>
  bool Until(F done) {
    return WaitFor([&] {
      Frame()->Timers().Fire(CMainFrame::kPollTimer);
      return done();
    });
  }

  // ---- the monitor pane ----
  CRealMonitorWnd* Pane() const { return Frame()->MonitorPane(); }
  CZelkListCtrl* States() const { return Pane()->StatePanel()->List(); }
  // Presses command `index` of row `row` as a user does: a node that missed
  // its heartbeat's bound a moment ago (a loaded machine's slow reply) is
  // refused as offline; the user waits until its row shows it online again
  // and presses once more.
  void PressCommand(int row, int index) {
    for (int press = 0; press < 3; ++press) {
      ASSERT_NO_FATAL_FAILURE(PressCommandOnce(row, index));
      if (Boxes() != std::vector<int>{kTextNodeOffline}) return;
      CMessageBoxService::Instance()->Reset();
      CMessageBoxService::Instance()->SetScripted(true);
      ASSERT_TRUE(Until([&] { return States()->GetItemText(row, 2) == LanText(monitor::kTextOnline); }));
    }
  }
  // Clicks the row `row` of the state list, then its command button `index`,
  // and waits until the pane's commands are through.
  void PressCommandOnce(int row, int index) {
    Pane()->Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    CZelkListCtrl* list = States();
    const QModelIndex cell = list->model()->index(row, 1);
    list->scrollTo(cell);
    const QPoint at = list->visualRect(cell).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    ASSERT_EQ(Pane()->StatePanel()->SelectedRow(), row);
    ASSERT_LT(static_cast<std::size_t>(row), Pane()->StatePanel()->Groups().size());
    const auto& group = Pane()->StatePanel()->Groups()[static_cast<std::size_t>(row)];
    ASSERT_LT(static_cast<std::size_t>(index), group.size());
    ASSERT_NO_FATAL_FAILURE(Click(group[static_cast<std::size_t>(index)]));
    QCoreApplication::processEvents();  // the button's posted notice
    ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }));
  }

  QString sample_;
};

// ---- Line470 ----------------------------------------------------------------------------------

// The line on COM1 as `drivesim --tq170 --bus 2,3` makes it: the TQ170
// inverter TQ170_1 at the line's own station (bus address 1) beside the
// I/O modules at 2 and 3; the line's one service asks them all.
class Line470 : public MultiModule {
 protected:
  void SetUp() override {
    MultiModule::SetUp();
    drivesim::CDriveSim& line = AddLine();
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kTq170Definition, drivesim::kTq170Family));
    tq170 = &Keep<drivesim::CTq170Drive>(line);
    sharedLines.push_back(&line);
    drivesim::CSimBus& bus = AddBus(line);
    AddIoModule(bus, 2);
    AddIoModule(bus, 3);
    ASSERT_NO_FATAL_FAILURE(StartOn("Line470"));
  }
  drivesim::CTq170Drive* tq170 = nullptr;
};

constexpr WORD kTq170Command = 0x2000;  // the monitor's Run (1) and Stop (6)

// The TQ170's row of the monitor: Run reaches the inverter, which runs, and
// the row shows its run state; Stop stops it.
TEST_F(Line470, TheMonitorsRunAndStopReachTheTq170) {
  ASSERT_NO_FATAL_FAILURE(Connect("TQ170_1"));
  ASSERT_TRUE(Until([&] { return States()->GetItemText(0, 1) == "TQ170_1"; }))
      << States()->GetItemText(0, 1).toStdString();
  // The run state is read from the inverter: known, and stopped.
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 3) != QLatin1String(monitor::kStateNotKnown); }))
      << States()->GetItemText(0, 3).toStdString();
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 4) != QLatin1String(monitor::kStateNotKnown); }))
      << "the fault state is read too";
  const QString stopped = States()->GetItemText(0, 3);
  ASSERT_NO_FATAL_FAILURE(PressCommand(0, 0));  // Run
  EXPECT_EQ(tq170->Writes(kTq170Command), std::vector<int>{1});
  EXPECT_NE(tq170->Output().state, 0) << "the inverter runs";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 3) != stopped; }))
      << "the row shows the run: " << States()->GetItemText(0, 3).toStdString();
  Picture("tq170-running");
  ASSERT_NO_FATAL_FAILURE(PressCommand(0, 1));  // Stop
  EXPECT_EQ(tq170->Writes(kTq170Command), (std::vector<int>{1, 6}));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The line's own entries, which the README names, are in the menu bar while
// the TQ170 is selected, and each opens its page.
TEST_F(Line470, TheLinesOverviewAndOscilloscopeOpenFromTheMenu) {
  ASSERT_NO_FATAL_FAILURE(Connect("TQ170_1"));
  const auto action = [&](const QString& text) -> QAction* {
    for (QAction* a : Frame()->findChildren<QAction*>())
      if (a->text() == text && a->isVisible()) return a;
    return nullptr;
  };
  const std::pair<const char*, int> entries[] = {{"Line overview", 17}, {"Line oscilloscope", 120}};
  for (const auto& [entry, kind] : entries) {
    SCOPED_TRACE(entry);
    QAction* a = action(entry);
    ASSERT_NE(a, nullptr) << "the menu bar offers it";
    a->trigger();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    CZelkFormView* page = ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageKind(), kind);
    EXPECT_TRUE(typeid(*page) != typeid(CShellPage)) << "a page of its own";
    EXPECT_FALSE(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) << "not empty";
    Picture(kind == 17 ? "overview" : "line-oscilloscope");
  }
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// ---- Drive470 ---------------------------------------------------------------------------------

// TQ470_1's modules on COM1, RZ470_2's behind the DP bridge on COM2, as
// `scripts/run --project Drive470` starts them.
class Drive470 : public MultiModule {
 protected:
  void SetUp() override {
    MultiModule::SetUp();
    using drivesim::EModuleKind;
    const std::vector<std::vector<std::pair<int, EModuleKind>>> racks = {
        {{1, EModuleKind::Rectifier}, {2, EModuleKind::Inverter}, {4, EModuleKind::Servo}},
        {{1, EModuleKind::Rectifier}, {2, EModuleKind::Inverter}, {3, EModuleKind::Inverter}}};
    for (const auto& rack : racks) {
      drivesim::CSimBus& bus = AddBus(AddLine());
      for (const auto& [station, kind] : rack) {
        auto& module = Keep<drivesim::CModuleDrive>(bus.AddStation(static_cast<BYTE>(station)), kind);
        ASSERT_TRUE(module.Loaded()) << station;
        if (&rack == &racks.back()) rz470[station] = &module;
      }
    }
    ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  }
  std::map<int, drivesim::CModuleDrive*> rz470;  // by station
};

// A tile's value of the row named `name` (the label before the colon).
QString TileValue(CInverterDlg* tile, const QString& name) {
  for (int row = 0; tile->NameLabel(row); ++row)
    if (tile->NameLabel(row)->Text() == name + ":") return tile->ValueLabel(row)->Text();
  return QStringLiteral("(no row %1)").arg(name);
}

// Line470's overview: a tile per drive of the line, a row per device (the
// TQ170 alone, then the rack's two modules), each showing what its drive
// holds, read over the line's one service; the TQ170's own Home page names
// its model and bus address. Judged by the values the drives hold and the
// requests the TQ170 took.
TEST_F(Line470, TheLineOverviewShowsEveryDriveOfTheLineWithItsValues) {
  ASSERT_NO_FATAL_FAILURE(Connect("TQ170_1"));
  tq170->SetRegister(0x7002, 5123);  // U0-02, bus voltage (0.1 V)
  QAction* overview = nullptr;
  for (QAction* a : Frame()->findChildren<QAction*>())
    if (a->text() == "Line overview" && a->isVisible()) overview = a;
  ASSERT_NE(overview, nullptr);
  const int before = tq170->Reads(0x7002);
  overview->trigger();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  auto* page = dynamic_cast<CPage_13*>(ActivePage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Window(), EHomeWindow::Line);
  ASSERT_NE(page->Home(), nullptr);
  EXPECT_TRUE(page->Home()->IsLine());
  QStringList rows;
  for (const auto& [key, group] : page->Home()->Groups()) {
    QStringList names;
    for (const CDevBaseDlg* t : group->tiles) names << t->m_strModuleName;
    rows << group->name + ": " + names.join(", ");
  }
  EXPECT_EQ(rows, (QStringList{"TQ170_1: TQ170_1", "BM-Rack_A: BM-IO16_2, BM-IO16_3"}));
  auto* inverter = dynamic_cast<CInverterDlg*>(page->Home()->Tiles().front());
  ASSERT_NE(inverter, nullptr);
  EXPECT_TRUE(WaitFor([&] { return TileValue(inverter, "Bus voltage") == "512.3"; }))
      << TileValue(inverter, "Bus voltage").toStdString() << ", the inverter holds 512.3";
  EXPECT_GT(tq170->Reads(0x7002), before) << "the page's poll reads it from the inverter";
  for (CDevBaseDlg* t : page->Home()->Tiles()) {
    ASSERT_NE(t->m_pDataSrv, nullptr);
    EXPECT_TRUE(WaitFor([&] { return t->m_pDataSrv->GetModuleConnectState(t->m_nSrvModuleId); }))
        << t->m_strModuleName.toStdString() << " is answered on the line";
  }
  Picture("overview-drives");

  // The TQ170's own Home page: its card names its model and bus address.
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("TQ170_1", {"Home page"}));
  CZelkFormView* home = ActivePage();
  ASSERT_NE(home, nullptr);
  auto* card = home->findChild<QFrame*>("deviceCard");
  ASSERT_NE(card, nullptr);
  auto* grid = qobject_cast<QGridLayout*>(card->layout());
  ASSERT_NE(grid, nullptr);
  const auto cell = [&](int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
  };
  EXPECT_EQ(cell(0, 1), "TQ170_1");
  EXPECT_TRUE(cell(1, 1).startsWith("TQ170")) << cell(1, 1).toStdString();
  EXPECT_EQ(cell(1, 3), "1") << "its bus address";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The home page of RZ470_2: the tiles of the modules behind the DP bridge
// show what the modules hold, and their RUN and STOP run and stop them.
TEST_F(Drive470, TheTilesBehindTheDpBridgeShowTheModulesAndRunThem) {
  ASSERT_NO_FATAL_FAILURE(Connect("RZ470_2"));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("RZ470_2", {"Home page"}));
  auto* page = dynamic_cast<CPage_13*>(ActivePage());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Home(), nullptr);
  std::map<QString, CInverterDlg*> tiles;
  for (CDevBaseDlg* t : page->Home()->Tiles()) tiles[t->m_strModuleName] = static_cast<CInverterDlg*>(t);
  const std::pair<const char*, int> modules[] = {{"ServoInverter_2", 2}, {"Inverter_3", 3}};
  for (const auto& [name, station] : modules) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(tiles.count(name));
    CInverterDlg* tile = tiles[name];
    // The module's bus voltage (U0-03, 0.1 V) and its run state.
    qint64 raw = 0;
    ASSERT_TRUE(rz470[station]->Station().Model().GetValue(0x3003, raw));
    const QString volts = QString::number(raw / 10.0, 'f', 1);
    EXPECT_TRUE(WaitFor([&] { return TileValue(tile, "Bus voltage") == volts; }))
        << TileValue(tile, "Bus voltage").toStdString() << ", the module holds " << volts.toStdString();
    EXPECT_TRUE(WaitFor([&] { return TileValue(tile, "Run state") == "Stopped"; }))
        << TileValue(tile, "Run state").toStdString();
  }
  CInverterDlg* servoInverter = tiles["ServoInverter_2"];
  ASSERT_TRUE(servoInverter->Button(CInverterDlg::kRunId)->isEnabled());
  ASSERT_NO_FATAL_FAILURE(Click(servoInverter->Button(CInverterDlg::kRunId)));
  EXPECT_TRUE(WaitFor([&] { return rz470[2]->Running(); })) << "RUN runs the module";
  EXPECT_FALSE(rz470[3]->Running()) << "and no other";
  EXPECT_TRUE(WaitFor([&] { return TileValue(servoInverter, "Run state") == "Running"; }))
      << TileValue(servoInverter, "Run state").toStdString();
  // The monitor's row of the module reads its run state too.
  QStringList rows;
  EXPECT_TRUE(Until([&] {
    rows.clear();
    bool running = false;
    for (int r = 0; r < States()->GetItemCount(); ++r) {
      rows << States()->GetItemText(r, 1) + "=" + States()->GetItemText(r, 3);
      if (States()->GetItemText(r, 1).endsWith("ServoInverter_2")) running = States()->GetItemText(r, 3) == "Running";
    }
    return running;
  })) << rows.join(", ").toStdString();
  Picture("rz470-running");
  ASSERT_NO_FATAL_FAILURE(Click(servoInverter->Button(CInverterDlg::kStopId)));
  EXPECT_TRUE(WaitFor([&] { return !rz470[2]->Running(); })) << "STOP stops it";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// ---- KelqRack ---------------------------------------------------------------------------------

// A Kelq rectifier and three inverters at stations 1 to 4 on COM1, as
// `drivesim --kelq 1,2,3,4` makes them: nameplates, fault memories, and the
// inverters' run models.
class KelqRack : public MultiModule {
 protected:
  void SetUp() override {
    MultiModule::SetUp();
    drivesim::CSimBus& bus = AddBus(AddLine());
    for (int k = 0; k < 4; ++k) {
      const char* detail = k == 0 ? "Rectifier/KQ-R100" : k % 2 ? "Inverter/KQ-I200" : "Inverter/KQ-I400";
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(k + 1));
      drivesim::CDefinitionModelLoader loader(
          win::ProgramFolder() +
              QString("device/VivuZazudu_DEZir/Module/%1/FuncCodeInf 1.0/FunCodeInf.xml").arg(detail),
          "VivuZazudu_DEZir");
      QString error;
      ASSERT_TRUE(s.LoadModel(loader, &error)) << error.toStdString();
      std::vector<BYTE> plate(drivesim::kNameplateBytes, 0);
      plate[7] = static_cast<BYTE>(10 + k);
      s.SetNameplate(plate);
      Keep<drivesim::CKelqFaultMemory>(s);
      stations.push_back(&s);
      inverters.push_back(k > 0 ? &Keep<drivesim::CKelqInverter>(s) : nullptr);
      watches.push_back(&Keep<drivesim::CStationWatch>(s));
    }
    ASSERT_NO_FATAL_FAILURE(StartOn("KelqRack"));
  }
  // The rack's home page, opened from the tree; null when it is not there.
  CMainIFaceDlg* OpenHome() {
    OpenFromTree("KQ-Rack_A", {"Home page"});
    auto* page = dynamic_cast<CPage_13*>(ActivePage());
    CMainIFaceDlg* home = page && page->KelqHome() ? page->KelqHome()->Window() : nullptr;
    if (!home) return nullptr;
    for (int k = 0; k < home->TileCount(); ++k)
      if (!WaitFor([&] { return home->Tile(k)->ValueText(2) == LanText(116); })) return nullptr;
    return home;
  }
  // Closes the active page's tab with its close button, as a user does.
  void CloseActiveTab() {
    QTabBar* tabs = Frame()->PageArea()->TabBar();
    const int tab = tabs->currentIndex();
    ASSERT_GE(tab, 0);
    QWidget* close = tabs->tabButton(tab, QTabBar::RightSide);
    if (!close) close = tabs->tabButton(tab, QTabBar::LeftSide);
    ASSERT_NE(close, nullptr);
    const int before = tabs->count();
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    ASSERT_TRUE(WaitFor([&] {
      QApplication::processEvents();
      return tabs->count() == before - 1;
    }));
  }
  // The writes station k was asked for to the run command (A0-02, 0x0D05)
  // and its strobe (A0-01, 0x0D00), in order, refused ones too.
  std::vector<std::pair<WORD, WORD>> RunWrites(int k) {
    std::vector<std::pair<WORD, WORD>> out;
    for (const drivesim::tagLoggedRequest& r : stations[static_cast<std::size_t>(k)]->Responder().RequestLog().Writes())
      if ((r.address == 0x0D05 || r.address == 0x0D00) && !r.values.empty()) out.emplace_back(r.address, r.values[0]);
    return out;
  }
  qint64 Reg(int k, WORD address) {
    qint64 v = -1;
    stations[static_cast<std::size_t>(k)]->Model().GetValue(address, v);
    return v;
  }
  std::vector<drivesim::CBusStation*> stations;
  std::vector<drivesim::CKelqInverter*> inverters;  // null for the rectifier
  std::vector<drivesim::CStationWatch*> watches;
};

// A tile names its module's model; its Run runs the module, which the tile
// shows; a module that falls silent shows its last values grey, not as live.
TEST_F(KelqRack, ATilesRunRunsItsModuleAndAnOfflineTileShowsNoLiveValues) {
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("KQ-Rack_A", {"Home page"}));
  auto* page = dynamic_cast<CPage_13*>(ActivePage());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->KelqHome(), nullptr);
  CMainIFaceDlg* home = page->KelqHome()->Window();
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(home->TileCount(), 4);
  const char* models[] = {"KQ-R100", "KQ-I200", "KQ-I200", "KQ-I400"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(WaitFor([&] { return home->Tile(k)->ValueText(2) == LanText(116); })) << k;
    EXPECT_EQ(home->Tile(k)->ValueText(1), models[k]) << "the Model row names the module's model";
  }
  // KQ-I400_4's Run.
  CDriveDlg* tile = home->Tile(3);
  ASSERT_EQ(tile->ButtonCount(), 2);
  ASSERT_EQ(tile->Module()->commands[1]->regAddr, 0x0D05u) << "the Run button";
  ASSERT_NO_FATAL_FAILURE(Click(tile->Button(1)));
  EXPECT_TRUE(WaitFor([&] { return inverters[3]->Running(); })) << "Run runs the module";
  EXPECT_EQ(inverters[3]->Strobes(), 1);
  for (int k : {1, 2}) EXPECT_FALSE(inverters[static_cast<std::size_t>(k)]->Running()) << k;
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  // The tile shows the output frequency the module reports (U0-04, row 3 + 4).
  ASSERT_EQ(tile->Module()->monitors[4].regAddr, 0x3004u);
  EXPECT_TRUE(WaitFor([&] {
    qint64 raw = 0;
    stations[3]->Model().GetValue(0x3004, raw);
    return raw > 0 && tile->ValueText(7) != "0.00";
  })) << tile->ValueText(7).toStdString();
  Picture("kelq-running");

  // KQ-I200_2 falls silent: offline, and its values are no longer shown as live.
  const QColor live = home->Tile(1)->ValueColour(3);
  stations[1]->Faults().Set(drivesim::SimFault::Silence);
  EXPECT_TRUE(WaitFor([&] { return home->Tile(1)->ValueText(2) == LanText(113); }));
  QApplication::processEvents();
  EXPECT_NE(home->Tile(1)->ValueColour(3), live);
  for (int row = 3; row < 3 + static_cast<int>(home->Tile(1)->Module()->monitors.size()); ++row)
    EXPECT_EQ(home->Tile(1)->ValueColour(row), QColor(0x96, 0x96, 0x96)) << row;
  EXPECT_EQ(home->Tile(2)->ValueColour(3), live) << "an online module's values stay live";
  for (QWidget* p = home->Tile(1)->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(home->Tile(1));
  Picture("kelq-offline");
  stations[1]->Faults().Set(drivesim::SimFault::None);
}

// A module acts on its run command only at the strobe: the close of the
// home page, and the workbench's way out, set the command a tile's Run
// wrote back to 0 and strobe, so that the module stops; a module the page
// did not run is sent nothing.
TEST_F(KelqRack, ClosingTheHomePageOrTheWorkbenchStopsTheModulesItsTilesRan) {
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  CMainIFaceDlg* home = OpenHome();
  ASSERT_NE(home, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(home->Tile(1)->Button(1)));  // KQ-I200_2's Run
  ASSERT_TRUE(WaitFor([&] { return inverters[1]->Running(); }));
  ASSERT_NO_FATAL_FAILURE(CloseActiveTab());
  EXPECT_TRUE(WaitFor([&] { return !inverters[1]->Running(); })) << "the page's close stops the module it ran";
  EXPECT_EQ(RunWrites(1), (std::vector<std::pair<WORD, WORD>>{{0x0D05, 1}, {0x0D00, 1}, {0x0D05, 0}, {0x0D00, 1}}))
      << "the run and its strobe, then the 0 and the strobe that makes the module act on it";
  for (int k : {2, 3}) EXPECT_TRUE(RunWrites(k).empty()) << k;
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

  // Reopened, two modules run; the workbench's way out stops both.
  home = OpenHome();
  ASSERT_NE(home, nullptr);
  for (int k : {1, 3}) {
    ASSERT_NO_FATAL_FAILURE(Click(home->Tile(k)->Button(1)));
    ASSERT_TRUE(WaitFor([&] { return inverters[static_cast<std::size_t>(k)]->Running() && !home->CommandRunning(); }))
        << k;
  }
  Frame()->close();
  ASSERT_TRUE(WaitFor([&] { return !Frame()->WritingExitStops() && !Frame()->isVisible(); }));
  // A stop the way out could not write within its bound (a loaded machine's
  // slow replies) stays with the rack's service, which writes it as soon as
  // the module answers: each module stops by its 0 and strobe all the same.
  for (int k : {1, 3}) {
    EXPECT_TRUE(WaitFor([&] { return !inverters[static_cast<std::size_t>(k)]->Running(); })) << k;
    EXPECT_EQ(Reg(k, 0x0D05), 0) << k;
    const std::vector<std::pair<WORD, WORD>> writes = RunWrites(k);
    ASSERT_GE(writes.size(), 2u) << k;
    const std::vector<std::pair<WORD, WORD>> last(writes.end() - 2, writes.end());
    EXPECT_EQ(last, (std::vector<std::pair<WORD, WORD>>{{0x0D05, 0}, {0x0D00, 1}})) << k;
  }
}

// The monitor's STOP stops a Kelq module as the home page's close does: after
// the stop (0x2800 := 0) its run command A0-02 := 0 and then the strobe, so
// the module keeps no run command that a later strobe would act on. A 0 the
// module refuses is kept with the service together with its strobe, which
// goes only after the module took the 0; the close's 0 likewise.
TEST_F(KelqRack, TheMonitorsStopLeavesTheRunCommandAtZero) {
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  CMainIFaceDlg* home = OpenHome();
  ASSERT_NE(home, nullptr);
  CDataSrvBase* srv = CProjProc::Instance()->m_pGetDevice->GetDataSrv("KQ-Rack_A");
  ASSERT_NE(srv, nullptr);
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the module refuses the first 0" : "the module takes the 0");
    ASSERT_NO_FATAL_FAILURE(Click(home->Tile(1)->Button(1)));
    ASSERT_TRUE(WaitFor([&] { return inverters[1]->Running() && !home->CommandRunning(); }));
    const int strobes = inverters[1]->Strobes();
    stations[1]->Responder().RequestLog().Clear();
    if (refused) watches[1]->RefuseWrites(0x0D05, drivesim::kExceptionDeviceFailure, 1);
    QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle() && !inverters[1]->Running(); }));
    EXPECT_TRUE(WaitFor([&] { return Reg(1, 0x0D05) == 0 && srv->KeptModuleStops().empty(); }))
        << "the module holds no run command";
    const std::vector<std::pair<WORD, WORD>> expected =
        refused ? std::vector<std::pair<WORD, WORD>>{{0x0D05, 0}, {0x0D05, 0}, {0x0D00, 1}}
                : std::vector<std::pair<WORD, WORD>>{{0x0D05, 0}, {0x0D00, 1}};
    EXPECT_EQ(RunWrites(1), expected) << "the 0, and the strobe only once the module took it";
    EXPECT_FALSE(inverters[1]->Running());
    EXPECT_EQ(inverters[1]->Strobes(), strobes + 1);
    EXPECT_TRUE(Boxes().empty()) << "the module stopped: " << ::testing::PrintToString(Boxes());
  }
  // The close's 0, refused once, then its strobe: the module never runs again.
  stations[1]->Responder().RequestLog().Clear();
  watches[1]->RefuseWrites(0x0D05, drivesim::kExceptionDeviceFailure, 1);
  ASSERT_NO_FATAL_FAILURE(CloseActiveTab());
  EXPECT_TRUE(WaitFor([&] { return RunWrites(1).size() >= 3u && srv->KeptModuleStops().empty(); }))
      << ::testing::PrintToString(RunWrites(1));
  EXPECT_EQ(RunWrites(1), (std::vector<std::pair<WORD, WORD>>{{0x0D05, 0}, {0x0D05, 0}, {0x0D00, 1}}));
  EXPECT_EQ(Reg(1, 0x0D05), 0);
  EXPECT_FALSE(inverters[1]->Running());
}

// The reported case: a tile's Run, the monitor's STOP, then the module's
// parameters uploaded and downloaded. The module holds its run command
// (set here, as a terminal or another master may leave it): the download
// writes no command register (run command, strobe, fault reset), the
// question names what it leaves out, and the module stays at rest.
TEST_F(KelqRack, ADownloadWritesNoCommandRegisterAndStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  CMainIFaceDlg* home = OpenHome();
  ASSERT_NE(home, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(home->Tile(1)->Button(1)));
  ASSERT_TRUE(WaitFor([&] { return inverters[1]->Running() && !home->CommandRunning(); }));
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle() && !inverters[1]->Running(); }));
  ASSERT_TRUE(stations[1]->Model().SetValue(0x0D05, 1));  // the module holds a run command
  const int strobes = inverters[1]->Strobes();
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("KQ-Rack_A", {"KQ-I200_2", "Parameters"}));
  auto* page = dynamic_cast<CPage_3*>(ActivePage());
  ASSERT_NE(page, nullptr);
  QWidget* list = page->List()->Window();
  ASSERT_NE(list, nullptr);
  // The list's tool-bar button `id`, clicked.
  const auto press = [&](int id) {
    auto* b = qobject_cast<QWidget*>(GetDlgItem(list, id));
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(WaitFor([&] { return b->isEnabled(); })) << id << ": the list is free again";
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  };
  constexpr int kUploadModule = 0x2104, kDownloadModule = 0x2105;
  constexpr int kTextDownloadDone = 462;
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_NO_FATAL_FAILURE(press(kUploadModule));
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); })) << "the upload ends with its note";
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  stations[1]->Responder().RequestLog().Clear();
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  ASSERT_NO_FATAL_FAILURE(press(kDownloadModule));
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<int> b = Boxes();
    return std::find(b.begin(), b.end(), kTextDownloadDone) != b.end();
  })) << ::testing::PrintToString(Boxes());
  std::vector<WORD> written;
  for (const drivesim::tagLoggedRequest& r : stations[1]->Responder().RequestLog().Writes())
    written.push_back(r.address);
  EXPECT_FALSE(written.empty()) << "the parameters were written";
  for (WORD command : {WORD(0x0D00), WORD(0x0D05), WORD(0x0C00)})
    EXPECT_EQ(std::count(written.begin(), written.end(), command), 0) << std::hex << command;
  EXPECT_FALSE(inverters[1]->Running()) << "the module stays at rest";
  EXPECT_EQ(inverters[1]->Strobes(), strobes);
  EXPECT_EQ(Reg(1, 0x0D05), 1) << "untouched";
  const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.front().text.contains("A0-01, A0-02, A0-04")) << shown.front().text.toStdString();
  Picture("download");
}

// A run command the module refuses to set back at the close and on every
// try after is given up by the service; the user is told which module may
// still hold it.
TEST_F(KelqRack, AResetRefusedOnEveryTryIsNamedToTheUser) {
  constexpr int kTextStopGivenUp = 41111;
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  CMainIFaceDlg* home = OpenHome();
  ASSERT_NE(home, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(home->Tile(1)->Button(1)));
  ASSERT_TRUE(WaitFor([&] { return inverters[1]->Running() && !home->CommandRunning(); }));
  stations[1]->Responder().RequestLog().Clear();
  watches[1]->RefuseWrites(0x0D05, drivesim::kExceptionDeviceFailure);
  ASSERT_NO_FATAL_FAILURE(CloseActiveTab());
  CDataSrvBase* srv = CProjProc::Instance()->m_pGetDevice->GetDataSrv("KQ-Rack_A");
  ASSERT_NE(srv, nullptr);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<int> b = Boxes();
    return std::find(b.begin(), b.end(), kTextStopGivenUp) != b.end();
  })) << "refused 0s: "
      << RunWrites(1).size() << ", kept " << srv->KeptModuleStops().size();
  watches[1]->ClearRegisterFaults();
  EXPECT_EQ(RunWrites(1), (std::vector<std::pair<WORD, WORD>>(1 + CDataSrvBase::kKeptStopTries, {0x0D05, 0})))
      << "the close's 0 and the service's tries, no strobe";
  EXPECT_EQ(Reg(1, 0x0D05), 1);
  EXPECT_TRUE(srv->KeptModuleStops().empty());
  QString text;
  for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown())
    if (b.textNumber == kTextStopGivenUp) text = b.text;
  EXPECT_TRUE(text.contains("KQ-Rack_A_KQ-I200_2")) << text.toStdString();
  EXPECT_TRUE(text.contains("0x0D05 := 0")) << text.toStdString();
  // The user stops it at the drive; the test leaves no module running.
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return Pane()->CommandsIdle() && !inverters[1]->Running(); }));
}

// A second tile's Run pressed while the first tile's Run is still on its
// way waits its turn: both modules run, the second after the first.
TEST_F(KelqRack, ASecondTilesRunWhileTheFirstIsSentRunsAfterIt) {
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  CMainIFaceDlg* home = OpenHome();
  ASSERT_NE(home, nullptr);
  stations[1]->Faults().SetReplyDelays({60});  // the first module answers slowly
  ASSERT_NO_FATAL_FAILURE(Click(home->Tile(1)->Button(1)));
  ASSERT_TRUE(home->CommandRunning());
  ASSERT_NO_FATAL_FAILURE(Click(home->Tile(3)->Button(1)));
  const bool both = WaitFor([&] { return inverters[1]->Running() && inverters[3]->Running(); });
  stations[1]->Faults().SetReplyDelays({});
  EXPECT_TRUE(both) << "first " << inverters[1]->Running() << ", second " << inverters[3]->Running();
  EXPECT_TRUE(WaitFor([&] { return !home->CommandRunning(); }));
  EXPECT_EQ(RunWrites(3), (std::vector<std::pair<WORD, WORD>>{{0x0D05, 1}, {0x0D00, 1}}));
  EXPECT_EQ(inverters[3]->Strobes(), 1);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// ---- IORack -----------------------------------------------------------------------------------

// Four BM-IO16 modules at stations 1 to 4 on COM1, as `drivesim --bus 1,2,3,4` makes them.
class IORack : public MultiModule {
 protected:
  void SetUp() override {
    MultiModule::SetUp();
    drivesim::CSimBus& bus = AddBus(AddLine());
    for (int s = 1; s <= 4; ++s) stations.push_back(&AddIoModule(bus, s));
    ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  }
  std::vector<drivesim::CBusStation*> stations;
};

// An I/O module's "Module information" shows that module's version and
// state as the module holds them, not a servo's basic information.
TEST_F(IORack, AModulesInformationShowsThatModule) {
  drivesim::CRegisterModel& module = stations[1]->Model();  // BM-IO16_2
  ASSERT_TRUE(module.SetValue(0x200A, 213));                // P0-10, software version 2.13
  ASSERT_TRUE(module.SetValue(0x3004, 37));                 // U0-04, 37 degrees
  ASSERT_NO_FATAL_FAILURE(Connect("BM-Rack_A"));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("BM-Rack_A", {"BM-IO16_2", "Module information"}));
  CZelkFormView* page = ActivePage();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->PageKind(), 90) << "not the servo's basic-information page";
  auto* form = dynamic_cast<CFlowForm*>(page->GetCurrentForm());
  ASSERT_NE(form, nullptr) << "the module's own information page";
  ASSERT_NE(form->FlowPage(), nullptr);
  const auto shown = [&](unsigned element) {
    auto* edit = dynamic_cast<CFlowEdit*>(form->FlowPage()->Element(element));
    return edit && edit->Window() ? edit->Window()->GetWindowText() : QStringLiteral("(no edit %1)").arg(element);
  };
  EXPECT_TRUE(WaitFor([&] {
    form->RedrawLiveElements();
    return shown(21) == "2.13" && shown(24).startsWith("37");
  })) << shown(21).toStdString()
      << " / " << shown(24).toStdString();
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  Picture("module-information");
}

// The bus topology: each box shows its module's serial number as the
// nameplate carries it, and the module's state by its meaning and its
// temperature with the unit.
TEST_F(IORack, TheTopologyShowsSerialNumbersStatesAndTemperatures) {
  ASSERT_TRUE(stations[0]->Model().SetValue(0x3005, 1));   // U0-05: operational
  ASSERT_TRUE(stations[0]->Model().SetValue(0x3004, 41));  // U0-04: 41 degrees
  ASSERT_NO_FATAL_FAILURE(Connect("BM-Rack_A"));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("BM-Rack_A", {"Home page"}));
  auto* page = dynamic_cast<CPage_13*>(ActivePage());
  ASSERT_NE(page, nullptr);
  CZelkButton* topology = nullptr;
  for (CZelkButton* b : page->findChildren<CZelkButton*>())
    if (GetDlgCtrlID(b) == CPage_13::kTopologyButtonId) topology = b;
  ASSERT_NO_FATAL_FAILURE(Click(topology));
  ASSERT_NE(page->Topology(), nullptr);
  ASSERT_TRUE(page->Topology()->isVisible());
  // The serial number of each station's nameplate, bytes 43 to 48.
  QStringList serials;
  for (drivesim::CBusStation* st : stations) {
    const std::vector<BYTE> plate = st->NameplateBytes(drivesim::kNameplateBytes / 2);
    serials << QString::fromLatin1(reinterpret_cast<const char*>(&plate[43]), 6);
  }
  const auto line = [](const CDevTopo::tagBox& b, const QString& start) {
    for (const QString& l : b.lines)
      if (l.startsWith(start) || l.contains(QStringLiteral("\n") + start)) return l;
    return QString();
  };
  const auto settled = [&] {
    page->Topology()->repaint();
    const auto boxes = page->Topology()->DrawnBoxes();
    if (boxes.size() != 4) return false;
    for (int i = 0; i < 4; ++i)
      if (boxes[static_cast<std::size_t>(i)].lines.value(2) != "SN: " + serials[i]) return false;
    return line(boxes[0], "Module state").endsWith(": Operational") &&
           line(boxes[0], "Module temperature").endsWith(QStringLiteral(": 41")) &&
           line(boxes[0], "Module temperature").startsWith(QStringLiteral("U0-04 [℃]"));
  };
  const bool ok = WaitFor(settled);
  Picture("topology");
  ASSERT_TRUE(ok) << ::testing::PrintToString(page->Topology()->DrawnBoxes().empty()
                                                  ? QStringList()
                                                  : page->Topology()->DrawnBoxes()[0].lines)
                  << " " << serials.join(",").toStdString();
  for (const auto& b : page->Topology()->DrawnBoxes())
    EXPECT_FALSE(b.lines.value(2).contains(QChar(0xFFFD))) << "no undecodable bytes drawn as text";
}

// The Modules page of the Kelq rack: no Kelq module defines the module
// command register 0x7001 (their commands lie elsewhere), so its buttons
// are disabled and say so, and no click writes the register to any module.
TEST_F(KelqRack, TheModulesPageWritesNoRegisterTheModulesDoNotDefine) {
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("KQ-Rack_A", {"Modules"}));
  auto* page = dynamic_cast<CPage_21*>(ActivePage());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Buttons().size(), 9u);
  for (CZelkButton* b : page->Buttons()) {
    EXPECT_FALSE(b->text().contains("0x7001")) << b->text().toStdString();
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // A user's click on it reaches nothing.
    const QPoint centre = b->mapToGlobal(b->rect().center());
    if (QWidget* hit = QApplication::widgetAt(centre))
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
    QApplication::processEvents();
  }
  Picture("modules");
  for (std::size_t k = 0; k < stations.size(); ++k) {
    for (const drivesim::tagLoggedRequest& r : stations[k]->Responder().RequestLog().Entries())
      EXPECT_FALSE(r.address == 0x7001 && !r.values.empty()) << "station " << k + 1 << " was written 0x7001";
  }
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The module list serves the second to fourth modules: it says which module
// has no column. The BM-IO16 definitions do not hold the module command
// register 0x7001: the page offers no command (its buttons are disabled and
// say so), and no click writes the register to any module.
TEST_F(IORack, TheModuleListSaysWhichModuleItLeavesOut) {
  ASSERT_NO_FATAL_FAILURE(Connect("BM-Rack_A"));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("BM-Rack_A", {"Module list"}));
  auto* page = dynamic_cast<CPage_21*>(ActivePage());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Note(), nullptr);
  EXPECT_TRUE(page->Note()->isVisible());
  EXPECT_TRUE(page->Note()->text().contains("BM-IO16_1")) << page->Note()->text().toStdString();
  ASSERT_EQ(page->Buttons().size(), 9u);
  for (CZelkButton* b : page->Buttons()) {
    EXPECT_EQ(b->text(), LanText(CPage_21::kTextNoCommand));
    EXPECT_FALSE(b->isEnabled());
    // A user's click on it reaches nothing.
    const QPoint centre = b->mapToGlobal(b->rect().center());
    if (QWidget* hit = QApplication::widgetAt(centre))
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
    QApplication::processEvents();
  }
  Picture("module-list");
  for (std::size_t k = 0; k < stations.size(); ++k) {
    for (const drivesim::tagLoggedRequest& r : stations[k]->Responder().RequestLog().Entries())
      EXPECT_FALSE(r.address == 0x7001 && !r.values.empty()) << "station " << k + 1 << " was written 0x7001";
  }
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

}  // namespace
