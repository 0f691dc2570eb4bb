// The workbench on a multi-module sample project against its simulated
// drives, built as `scripts/run --project NAME` starts them (tools/drivesim
// main.cpp): KelqRack, IORack, DriveSystem, Drive470, WNSystem and Line470. Every bus
// station's writes are watched, so a test judges from the simulated modules
// which module a download reached, which stops were written and what the
// registers hold. The tree's entries are opened with the mouse, where a
// user double-clicks, and pictures go to
// build/test-output/multimodule-<sample>-<what>.png.
// The includer defines ZELK_TEST_OUTPUT_DIR.
#pragma once

#include <QDir>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "devicetree.h"
#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/kelqstation.h"
#include "drivesim/moduledrive.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "drivesim/tq170drive.h"
#include "drivesim/wnmodule.h"
#include "drivesim/writelog.h"
#include "formview.h"
#include "linkhub/devexterbusframe.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "pages.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "quicktimings.h"
#include "shellfixture.h"
#include "simclient.h"
#include "win/paths.h"
#include "win/profile.h"
#include "zelkcontrols/zelklistctrl.h"

namespace shelltest {

// One simulated module: its bus station, the watch of its writes, and its
// run model where it is a TQ470 drive module.
struct tagSimModule {
  drivesim::CBusStation* station = nullptr;
  drivesim::CStationWatch* watch = nullptr;
  drivesim::CModuleDrive* drive = nullptr;
};

class MultiModuleBench : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    QuickDriveHomeTimings();
    QuickKelqTimings();
    // The parameter lists' transfers keep their error lists instead of showing them.
    SetParamTransferFactory([this] {
      auto transfer = std::make_unique<CIoWorkerTransfer>();
      transfer->Worker().SetErrorListShower([this](const QStringList& rows) { transferErrors += rows; });
      return transfer;
    });
  }
  void TearDown() override {
    ShellTest::TearDown();
    SetParamTransferFactory(nullptr);
    for (drivesim::CSimBus& bus : buses) bus.SetOutput({});
    for (drivesim::CDriveSim& line : lines) line.Stop();
    watches.clear();
    drives.clear();
    kelqMemories.clear();
    wnModules.clear();
    scopes.clear();
    tq170.reset();
    buses.clear();
    busLines.clear();
    sharedLine_ = nullptr;
    lines.clear();
    modules.clear();
    CDeviceView::SetStartGuardMs(1000);
    CPage_13::SetTimings(tagDriveHomeTimings(), tagTopoTimings());
    CPage_13::SetKelqTimings(kelq::tagKelqTimings());
    CPage_20::SetTimings(kelqlog::tagReadTimings());
  }

  // ---- the samples' drives, as scripts/run starts them ----

  // KelqRack: `--kelq 1,2,3,4`: a KQ-R100 rectifier at 1, KQ-I200 inverters
  // at 2 and 3, a KQ-I400 at 4 (rack KQ-Rack_A).
  void BuildKelqRack() {
    drivesim::CSimBus& bus = NewBus();
    const char* names[] = {"KQ-R100_1", "KQ-I200_2", "KQ-I200_3", "KQ-I400_4"};
    const char* details[] = {"Rectifier/KQ-R100", "Inverter/KQ-I200", "Inverter/KQ-I200", "Inverter/KQ-I400"};
    for (int k = 0; k < 4; ++k) {
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(k + 1));
      drivesim::CDefinitionModelLoader loader(
          win::ProgramFolder() +
              QStringLiteral("device/VivuZazudu_DEZir/Module/%1/FuncCodeInf 1.0/FunCodeInf.xml").arg(details[k]),
          QStringLiteral("VivuZazudu_DEZir"));
      QString error;
      ASSERT_TRUE(s.LoadModel(loader, &error)) << error.toStdString();
      std::vector<BYTE> plate(drivesim::kNameplateBytes, 0);
      plate[7] = static_cast<BYTE>(10 + k);  // V1.0, V1.1 ...
      s.SetNameplate(plate);
      kelqMemories.push_back(std::make_unique<drivesim::CKelqFaultMemory>(s));
      Watch(QStringLiteral("KQ-Rack_A/") + names[k], s);
    }
  }
  // IORack: `--bus 1,2,3,4`: BM-IO16 modules of BM-Rack_A, each recording.
  void BuildIORack() {
    drivesim::CSimBus& bus = NewBus();
    for (int s = 1; s <= 4; ++s) ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, s, QString("BM-Rack_A/BM-IO16_%1").arg(s)));
  }
  // DriveSystem: `--bus 1=rectifier,2=rectifier,3=inverter,4=inverter,5=inverter,6=servo`.
  void BuildDriveSystem() {
    using drivesim::EModuleKind;
    drivesim::CSimBus& bus = NewBus();
    const std::pair<const char*, EModuleKind> m[] = {
        {"Rectifier_1", EModuleKind::Rectifier}, {"Rectifier_2", EModuleKind::Rectifier},
        {"Inverter_3", EModuleKind::Inverter},   {"Inverter_4", EModuleKind::Inverter},
        {"Inverter_5", EModuleKind::Inverter},   {"Servo_6", EModuleKind::Servo}};
    for (int i = 0; i < 6; ++i)
      ASSERT_NO_FATAL_FAILURE(AddDriveModule(bus, i + 1, m[i].second, QString("DriveSystem_1/") + m[i].first));
  }
  // Drive470: `--bus 1=rectifier,2=inverter,4=servo` on COM1 (TQ470_1) and
  // `--bus 1=rectifier,2=inverter,3=inverter` on COM2 (RZ470_2).
  void BuildDrive470() {
    using drivesim::EModuleKind;
    drivesim::CSimBus& tq470 = NewBus();
    ASSERT_NO_FATAL_FAILURE(AddDriveModule(tq470, 1, EModuleKind::Rectifier, "TQ470_1/Rectifier_1"));
    ASSERT_NO_FATAL_FAILURE(AddDriveModule(tq470, 2, EModuleKind::Inverter, "TQ470_1/Inverter_2"));
    ASSERT_NO_FATAL_FAILURE(AddDriveModule(tq470, 4, EModuleKind::Servo, "TQ470_1/Servo_4"));
    drivesim::CSimBus& rz470 = NewBus();
    ASSERT_NO_FATAL_FAILURE(AddDriveModule(rz470, 1, EModuleKind::Rectifier, "RZ470_2/Rectifier_1"));
    ASSERT_NO_FATAL_FAILURE(AddDriveModule(rz470, 2, EModuleKind::Inverter, "RZ470_2/ServoInverter_2"));
    ASSERT_NO_FATAL_FAILURE(AddDriveModule(rz470, 3, EModuleKind::Inverter, "RZ470_2/Inverter_3"));
  }
  // WNSystem: `--wn 1,2,3,4,5`: WN-M modules of WN-Sys_A with their motor model.
  void BuildWNSystem() {
    drivesim::CSimBus& bus = NewBus();
    const char* names[] = {"WN-M_1_Hoist", "WN-M_2_Crowd", "WN-M_3_Return", "WN-M_4_Rectifier", "WN-M_5_Aux"};
    for (int k = 0; k < 5; ++k) {
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(k + 1));
      drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kWnModuleDefinition,
                                              QString::fromLatin1(drivesim::kWnModuleFamily));
      QString error;
      ASSERT_TRUE(s.LoadModel(loader, &error)) << error.toStdString();
      wnModules.push_back(std::make_unique<drivesim::CWnModule>(s));
      Watch(QStringLiteral("WN-Sys_A/") + names[k], s);
    }
  }
  // Line470: `--tq170 --bus 2,3`: the TQ170 inverter TQ170_1 at its own
  // station beside BM-IO16_2 and BM-IO16_3 of BM-Rack_A, on one line.
  void BuildLine470() {
    drivesim::CDriveSim& line = lines.emplace_back();
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kTq170Definition, drivesim::kTq170Family));
    tq170 = std::make_unique<drivesim::CTq170Drive>(line);
    drivesim::CSimBus& bus = buses.emplace_back();
    bus.SetOwnPace(true);
    busLines.push_back(&line);
    sharedLine_ = &line;
    ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, 2, "BM-Rack_A/BM-IO16_2"));
    ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, 3, "BM-Rack_A/BM-IO16_3"));
  }

  // Starts the lines (COM1, COM2 ... in order) and the workbench on `sample`.
  void StartOn(const QString& sample) {
    sample_ = sample;
    // The buses go on their lines with all their stations.
    for (std::size_t b = 0; b < buses.size(); ++b) buses[b].AttachTo(*busLines[b]);
    if (sharedLine_) sharedLine_->SetOwnStationEnabled(true);
    const QString ports = folder->Path("config/ports.ini");
    int com = 1;
    for (drivesim::CDriveSim& line : lines) {
      ASSERT_TRUE(line.Start());
      ASSERT_TRUE(WritePrivateProfileString("Ports", QString("COM%1").arg(com++), line.PtyPath(), ports));
    }
    ASSERT_TRUE(Start({Sample(sample)}));
    Frame()->resize(1600, 900);
    ResetBoxes();
  }
  static void ResetBoxes() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }

  // ---- the window system ----

  // The tree item at `path` below `device` ("KQ-I400_4/Parameters").
  QTreeWidgetItem* TreeItem(const QString& device, const QString& path) const {
    QTreeWidgetItem* item = Frame()->DeviceTree()->DeviceItem(device);
    for (const QString& name : path.split('/')) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; item && i < item->childCount() && !next; ++i)
        if (item->child(i)->text(0) == name) next = item->child(i);
      item = next;
    }
    return item;
  }
  // Double-clicks `item` with the mouse, as a user does (its parents opened
  // and the item scrolled into view first).
  void DoubleClick(QTreeWidgetItem* item) {
    QTreeWidget* tree = Frame()->DeviceTree()->Tree();
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // The page in front, or null.
  CZelkFormView* ActivePage() const {
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
  }
  // The text of the tab of the page in front.
  QString ActiveTabText() const {
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    QTabBar* tabs = Frame()->PageArea()->TabBar();
    if (!f || !tabs) return {};
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabData(i).value<void*>() == f) return tabs->tabText(i);
    return {};
  }
  // Waits until the monitor's state list shows `count` nodes online (of
  // those whose name begins with `device`, when given).
  bool AllOnline(int count, const QString& device = QString(), int ms = 20000) {
    return WaitFor(
        [&] {
          Frame()->Timers().Fire(CMainFrame::kPollTimer);
          CZelkListCtrl* states = Frame()->MonitorPane()->StatePanel()->List();
          int online = 0;
          for (int r = 0; r < states->GetItemCount(); ++r) {
            if (!device.isEmpty() && !states->GetItemText(r, 1).trimmed().startsWith(device)) continue;
            if (states->GetItemText(r, 2) == LanText(116)) ++online;
          }
          return online == count && (!device.isEmpty() || states->GetItemCount() == count);
        },
        ms);
  }
  // Leaves the main window as build/test-output/multimodule-<sample>-<what>.png.
  void Shot(const QString& what) const {
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    QApplication::processEvents();
    Frame()->grab().save(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/multimodule-") + sample_ + "-" + what + ".png");
  }
  // The writes of `address` that module `key` ("KQ-Rack_A/KQ-I400_4") took.
  std::vector<drivesim::tagStationWrite> WritesTo(const QString& key, WORD address) const {
    const auto it = modules.find(key);
    return it == modules.end() ? std::vector<drivesim::tagStationWrite>{} : it->second.watch->WritesTo(address);
  }

  std::deque<drivesim::CDriveSim> lines;
  std::deque<drivesim::CSimBus> buses;
  std::map<QString, tagSimModule> modules;  // by "device/module"
  std::unique_ptr<drivesim::CTq170Drive> tq170;
  QStringList transferErrors;  // the error lists of the parameter lists' transfers

 private:
  drivesim::CSimBus& NewBus() {
    drivesim::CDriveSim& line = lines.emplace_back();
    drivesim::CSimBus& bus = buses.emplace_back();
    bus.SetOwnPace(true);
    busLines.push_back(&line);
    return bus;
  }
  void Watch(const QString& key, drivesim::CBusStation& s, drivesim::CModuleDrive* drive = nullptr) {
    watches.push_back(std::make_unique<drivesim::CStationWatch>(s));
    modules[key] = {&s, watches.back().get(), drive};
  }
  void AddIoModule(drivesim::CSimBus& bus, int station, const QString& key) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(station));
    ASSERT_TRUE(s.LoadSampleModel());
    auto scope = std::make_unique<drivesim::CRecordingScope>(s, 0);
    ASSERT_TRUE(scope->LoadAppConfig(
        drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition)));
    scopes.push_back(std::move(scope));
    Watch(key, s);
  }
  void AddDriveModule(drivesim::CSimBus& bus, int station, drivesim::EModuleKind kind, const QString& key) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(station));
    drives.push_back(std::make_unique<drivesim::CModuleDrive>(s, kind));
    ASSERT_TRUE(drives.back()->Loaded()) << key.toStdString();
    drives.back()->SetWatchdogMs(5000);
    if (kind != drivesim::EModuleKind::Rectifier) {
      ASSERT_TRUE(drives.back()->WithMechanismTest());
    }
    Watch(key, s, drives.back().get());
  }

  QString sample_;
  std::vector<drivesim::CDriveSim*> busLines;  // the line of each bus
  drivesim::CDriveSim* sharedLine_ = nullptr;  // a line whose own drive answers beside its bus
  std::vector<std::unique_ptr<drivesim::CStationWatch>> watches;
  std::vector<std::unique_ptr<drivesim::CModuleDrive>> drives;
  std::vector<std::unique_ptr<drivesim::CKelqFaultMemory>> kelqMemories;
  std::vector<std::unique_ptr<drivesim::CWnModule>> wnModules;
  std::vector<std::unique_ptr<drivesim::CRecordingScope>> scopes;
};

}  // namespace shelltest
