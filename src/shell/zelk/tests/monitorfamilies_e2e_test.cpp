// The monitor's state list for the module families of the racks, against
// their simulated buses on COM1:
// - KelqRack (a KQ-R100 rectifier at bus address 1, inverters at 2 to 4,
//   each inverter with its run model): the Run column shows each inverter's
//   run state, "Running" once the home page's Run (clicked on its tile) has
//   started it and "Stopped" again after the monitor's stop; the rectifier,
//   whose definitions give no run state, shows none;
// - DriveSystem (the TQ470 rack): the Version column shows each module's
//   software version H00-00.
#include <QTest>

#include "drivesim/definitionloader.h"
#include "drivesim/kelqinverter.h"
#include "kelqhome/mainiface.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "page_devicehome.h"
#include "stationrackfixture.h"
#include "workbenchfixture.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr int kOnline = 116;  // the state list's online text
constexpr int kModules = 4;

class MonitorStates : public shelltest::StationRack {
 protected:
  CRealMonitorWnd* Pane() const { return Frame()->MonitorPane(); }
  CZelkListCtrl* States() const { return Pane()->StatePanel()->List(); }
  // The state list's cell as the main frame's poll shows it.
  QString Cell(int row, int column) {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return States()->GetItemText(row, column);
  }
  bool AllOnline(int rows) {
    return WaitFor([&] {
      for (int r = 0; r < rows; ++r)
        if (Cell(r, CRealMonitorState::kOnlineColumn) != LanText(kOnline)) return false;
      return States()->GetItemCount() == rows;
    });
  }
};

class KelqMonitor : public MonitorStates {
 protected:
  void SetUp() override {
    MonitorStates::SetUp();
    // As the sample project lists them: a rectifier, then inverters.
    const char* details[kModules] = {"Rectifier/KQ-R100", "Inverter/KQ-I200", "Inverter/KQ-I200", "Inverter/KQ-I400"};
    for (int k = 0; k < kModules; ++k) {
      drivesim::CDefinitionModelLoader loader(
          win::ProgramFolder() + "device/VivuZazudu_DEZir/Module/" + details[k] + "/FuncCodeInf 1.0/FunCodeInf.xml",
          "VivuZazudu_DEZir");
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(k + 1));
      QString error;
      ASSERT_TRUE(s.LoadModel(loader, &error)) << error.toStdString();
      if (k > 0) inverters.push_back(std::make_unique<drivesim::CKelqInverter>(s));
    }
    ASSERT_NO_FATAL_FAILURE(StartOnBus(QStringLiteral("KelqRack"), QSize(1600, 1000)));
  }
  void TearDown() override {
    MonitorStates::TearDown();
    inverters.clear();  // before the bus goes
  }
  std::vector<std::unique_ptr<drivesim::CKelqInverter>> inverters;  // stations 2 to 4
};

TEST_F(KelqMonitor, TheRunColumnShowsEachKelqInvertersRunState) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(AllOnline(kModules));
  const QString notKnown = QString::fromLatin1(monitor::kStateNotKnown);
  ASSERT_TRUE(WaitFor([&] {
    for (int r = 1; r < kModules; ++r)
      if (Cell(r, CRealMonitorState::kRunColumn) != "Stopped") return false;
    return true;
  })) << Cell(1, CRealMonitorState::kRunColumn).toStdString();
  EXPECT_EQ(Cell(0, CRealMonitorState::kRunColumn), notKnown) << "the rectifier reports no run state";
  // The Kelq modules' definitions name no version code: their version is
  // shown as not known, never as an empty cell.
  for (int r = 0; r < kModules; ++r) EXPECT_EQ(Cell(r, 5), notKnown) << "row " << r;

  // The home page's Run on the second module's tile, clicked.
  auto* page = dynamic_cast<CPage_13*>(shelltest::OpenEntry(Frame(), "Home page"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->KelqHome(), nullptr);
  CDriveDlg* tile = page->KelqHome()->Window()->Tile(1);
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(tile->ButtonCount(), 2);
  QWidget* run = tile->Button(1);
  Frame()->show();
  QApplication::processEvents();
  QTest::mouseClick(run, Qt::LeftButton, {}, run->rect().center());
  ASSERT_TRUE(WaitFor([&] { return inverters[0]->Running(); })) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(WaitFor([&] { return Cell(1, CRealMonitorState::kRunColumn) == "Running"; }))
      << Cell(1, CRealMonitorState::kRunColumn).toStdString();
  EXPECT_EQ(Cell(2, CRealMonitorState::kRunColumn), "Stopped");
  EXPECT_EQ(Cell(3, CRealMonitorState::kRunColumn), "Stopped");
  EXPECT_FALSE(inverters[1]->Running());

  // The monitor's stop stops it; the Run column follows.
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }));
  ASSERT_TRUE(WaitFor([&] { return !inverters[0]->Running(); }));
  EXPECT_TRUE(WaitFor([&] { return Cell(1, CRealMonitorState::kRunColumn) == "Stopped"; }))
      << Cell(1, CRealMonitorState::kRunColumn).toStdString();
  CPageProc::Instance()->CloseAllPages();
}

class RackVersions : public shelltest::ModuleRack {};

TEST_F(RackVersions, TheVersionColumnShowsEachModulesSoftwareVersion) {
  constexpr WORD kSoftwareVersion = 0x0000;  // H00-00, two decimals
  ASSERT_TRUE(bus.Station(3)->Model().SetValue(kSoftwareVersion, 123));
  ASSERT_EQ(Command(kCmdConnect), 1);
  CZelkListCtrl* states = Frame()->MonitorPane()->StatePanel()->List();
  const auto version = [&](int row) {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return states->GetItemText(row, 5);
  };
  EXPECT_TRUE(WaitFor([&] {
    for (int r = 0; r < 6; ++r)
      if (version(r) != (r == 2 ? "u01.23" : "u01.00")) return false;
    return true;
  })) << version(0).toStdString()
      << " " << version(2).toStdString();
}

}  // namespace
