// The Kelq home page against simulated Kelq modules on one bus: the tiles
// show the stations' registers, a command and the guarded command (both
// ways) write what they should, the guarded command leaves the window free
// and a close in its middle sets it back with nothing written after, a
// rename follows the project's notice, and the page closes while its worker
// polls.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/requestlog.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "kelqhome/mainiface.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "simclient.h"
#include "win/paths.h"
#include "winui/messages.h"
#include "winui/msgbox.h"

namespace {

constexpr int kPort = 79;
constexpr int kDevice = 7901;
const char* const kRectifier = "device/VivuZazudu_DEZir/Module/Rectifier/KQ-R100/FuncCodeInf 1.0/FunCodeInf.xml";
const char* const kInverter = "device/VivuZazudu_DEZir/Module/Inverter/KQ-I200/FuncCodeInf 1.0/FunCodeInf.xml";
const char* const kInverter400 = "device/VivuZazudu_DEZir/Module/Inverter/KQ-I400/FuncCodeInf 1.0/FunCodeInf.xml";
constexpr const char* kFamily = "VivuZazudu_DEZir";

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

class KelqHomeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* defs[3] = {kRectifier, kInverter, kInverter400};
    std::vector<_ModuleInf> modules;
    for (int i = 0; i < 3; ++i) {
      drivesim::CBusStation& st = bus.AddStation(static_cast<BYTE>(i + 1));
      drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + defs[i], kFamily);
      QString error;
      ASSERT_TRUE(st.LoadModel(loader, &error)) << error.toStdString();
      std::vector<BYTE> plate(64, 0);
      plate[6] = 0x00;
      plate[7] = static_cast<BYTE>(12 + i);
      st.SetNameplate(plate);
      _ModuleInf m;
      m.nModuleID = i;
      m.nBusID = i + 1;
      modules.push_back(m);
      sets[i] = std::make_unique<CFunCodeInterface>();
      ASSERT_EQ(sets[i]->InitFunCode(win::ProgramFolder() + defs[i], kFamily, "", 1, 1, FCLimitAll), 1);
    }
    watch = std::make_unique<drivesim::CStationWatch>(Station(1));  // the inverter's writes
    bus.AttachTo(line);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kDevice, PRTC_UNIBUS, simclient::SerialLine(kPort, line),
                                                       modules, false);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(srv->OpenConnect(), kSrvOk);
    ASSERT_TRUE(simclient::WaitFor([&] {
      for (int i = 0; i < 3; ++i)
        if (!srv->GetModuleConnectState(i)) return false;
      return true;
    }));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void TearDown() override {
    delete dlg;
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    line.Stop();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }
  CMainIFaceDlg* Open(unsigned commandMs = kelq::tagKelqTimings().commandMs) {
    kelq::tagKelqTimings t;
    t.refreshMs = 30;
    t.sweepMs = 20;
    t.gapMs = 1;
    t.readMs = 300;
    t.commandMs = commandMs;
    dlg = new CMainIFaceDlg(&page, "KQ-Rack_1", t);
    std::vector<kelq::tagKelqModule> modules;
    const char* models[3] = {"KQ-R100", "KQ-I200", "KQ-I200"};
    for (int i = 0; i < 3; ++i) {
      kelq::tagKelqModule m;
      m.moduleId = i;
      m.name = QString("Unit_%1").arg(i + 1);
      m.model.strModel = models[i];
      m.model.strAddress = QString::number(i + 1);
      m.funCodes = sets[i].get();
      modules.push_back(std::move(m));
    }
    dlg->renameModule = [this](QString oldName, QString& newName, QString device) {
      renames << oldName + ">" + newName + "@" + device;
      newName += "_2";  // the project appends the address
      return 1;
    };
    if (!dlg->Init(srv, "KQ-Rack", std::move(modules))) return nullptr;
    dlg->setGeometry(0, 0, 1000, 700);
    dlg->show();
    return dlg;
  }
  drivesim::CBusStation& Station(int i) { return *bus.Station(static_cast<BYTE>(i + 1)); }
  qint64 Reg(int i, WORD address) {
    qint64 v = -1;
    Station(i).Model().GetValue(address, v);
    return v;
  }
  // The writes station i took to the guarded command's registers (command
  // 0x0D05, strobe 0x0D00), in order, and its reads of `address`.
  std::vector<std::pair<WORD, WORD>> CommandWrites(int i) {
    std::vector<std::pair<WORD, WORD>> out;
    for (const drivesim::tagLoggedRequest& r : Station(i).Responder().RequestLog().Writes())
      if ((r.address == 0x0D05 || r.address == 0x0D00) && !r.values.empty()) out.emplace_back(r.address, r.values[0]);
    return out;
  }
  int ReadsOf(int i, WORD address) {
    int n = 0;
    for (const drivesim::tagLoggedRequest& r : Station(i).Responder().RequestLog().Entries())
      n += r.function == 0x03 && r.address == address ? 1 : 0;
    return n;
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::unique_ptr<drivesim::CStationWatch> watch;
  std::unique_ptr<CFunCodeInterface> sets[3];
  CDataSrvBase* srv = nullptr;
  QWidget page;
  CMainIFaceDlg* dlg = nullptr;
  QStringList renames;
};

}  // namespace

TEST_F(KelqHomeE2E, TilesShowTheStationsRegisters) {
  ASSERT_TRUE(Station(1).Model().SetValue(0x3000, 5400));
  ASSERT_TRUE(Station(1).Model().SetValue(0x3001, static_cast<qint64>(0xFFF6)));  // -1.0 A
  ASSERT_TRUE(Station(2).Model().SetValue(0x3004, 5012));
  CMainIFaceDlg* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->TileCount(), 3);
  // A tile widens for its widest row label (the rows are right-aligned
  // labels); the page's right edge is the last tile's.
  for (int t = 0; t < p->TileCount(); ++t) {
    EXPECT_GE(p->Tile(t)->width(), kelq::kTileWidth);
    for (const QLabel* l : p->Tile(t)->findChildren<QLabel*>()) {
      if (l->alignment() & Qt::AlignRight)
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
    }
  }
  EXPECT_EQ(p->GetWndMaxWidth(), p->Tile(p->TileCount() - 1)->geometry().right() + 1);
  EXPECT_EQ(p->TitleText(), "KQ-Rack");
  EXPECT_EQ(p->Tile(0)->ColourIndex(), 0);
  EXPECT_EQ(p->Tile(1)->ColourIndex(), 1);
  EXPECT_EQ(p->Tile(2)->ColourIndex(), 1);
  // Rectifier: 4 monitor rows and 1 button (269 px: the least, 300); an
  // inverter: 6 rows and 2 buttons (55 + 26 x 9 + 14 + 22 x 2 = 347 px).
  EXPECT_EQ(p->Tile(0)->height(), 300);
  EXPECT_EQ(p->Tile(1)->height(), 347);
  EXPECT_EQ(p->Tile(2)->height(), 347);
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Tile(1)->ValueText(3) == "540.0"; }));
  EXPECT_EQ(p->Tile(1)->ValueText(4), "-1.0");
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Tile(2)->ValueText(7) == "50.12"; }));
  EXPECT_EQ(p->Tile(0)->ValueText(0), "V1.2");
  EXPECT_EQ(p->Tile(1)->ValueText(0), "V1.3");
  EXPECT_EQ(p->Tile(1)->ValueText(1), "KQ-I200");  // the model, not the address
  EXPECT_EQ(p->Tile(1)->ValueText(2), "Online");
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  page.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("kelq-home.png"));
  // The row separators fade from steel blue (ARGB 0xFF527DB4) at both ends to white in the middle.
  {
    const QImage tile = p->Tile(1)->grab().toImage();
    const auto near = [](QRgb got, int r, int g, int b) {
      return std::abs(qRed(got) - r) <= 4 && std::abs(qGreen(got) - g) <= 4 && std::abs(qBlue(got) - b) <= 4;
    };
    const unsigned argb = 0xFF527DB4u;
    const int r = static_cast<int>((argb >> 16) & 0xFF), g = static_cast<int>((argb >> 8) & 0xFF),
              b = static_cast<int>(argb & 0xFF);
    for (int row = 0; row < 9; ++row) {
      const int y = 55 + 26 * row;
      EXPECT_TRUE(near(tile.pixel(10, y), r, g, b)) << row << " " << std::hex << tile.pixel(10, y);
      EXPECT_TRUE(near(tile.pixel(169, y), r, g, b)) << row << " " << std::hex << tile.pixel(169, y);
      EXPECT_TRUE(near(tile.pixel(90, y), 255, 255, 255)) << row << " " << std::hex << tile.pixel(90, y);
    }
  }
  // An offline module is not read and says so.
  Station(2).Faults().Set(drivesim::SimFault::Silence, -1);
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Tile(2)->ValueText(2) == "Offline"; }));
  Station(2).Faults().Set(drivesim::SimFault::None, 0);
}

TEST_F(KelqHomeE2E, CommandsAndTheGuardedCommand) {
  CMainIFaceDlg* p = Open();
  ASSERT_NE(p, nullptr);
  CDriveDlg* tile = p->Tile(1);
  ASSERT_EQ(tile->ButtonCount(), 2);
  tile->WriteCommand(0);  // fault reset
  EXPECT_EQ(Reg(1, 0x0C00), 1);
  // Not ready: nothing is written.
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x2000));
  tile->WriteCommand(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return !p->CommandRunning(); }));
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>({5021}));
  EXPECT_EQ(Reg(1, 0x0D05), 0);
  // Faulted: nothing is written.
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 9));
  tile->WriteCommand(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return !p->CommandRunning(); }));
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>({5021, 5022}));
  EXPECT_EQ(Reg(1, 0x0D05), 0);
  EXPECT_EQ(Reg(1, 0x0D00), 0);
  // Ready: the command and its strobe.
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  tile->WriteCommand(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return Reg(1, 0x0D00) == 1; }));
  EXPECT_EQ(Reg(1, 0x0D05), 1);
  // The page's close sets the command it wrote back to 0.
  delete dlg;
  dlg = nullptr;
  EXPECT_EQ(Reg(1, 0x0D05), 0);
}

// A guarded command whose echo comes too late has still reached the module:
// the page's close sets it back to 0 as after an answered one.
TEST_F(KelqHomeE2E, AGuardedCommandWhoseEchoIsLostIsSetBackAtTheClose) {
  CMainIFaceDlg* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  Station(1).Faults().SetOnlyFunction(0x06);
  Station(1).Faults().SetLateMs(static_cast<int>(kelq::tagKelqTimings().commandMs) + 500);
  Station(1).Faults().Set(drivesim::SimFault::LateReply, 1);
  p->Tile(1)->WriteCommand(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return !CMessageBoxService::Instance()->ShownTextNumbers().empty(); }));
  EXPECT_EQ(Reg(1, 0x0D05), 1) << "the module took the command";
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers().size(), 1u) << "the write is reported failed";
  Station(1).Faults().SetOnlyFunction(-1);
  delete dlg;
  dlg = nullptr;
  EXPECT_TRUE(line.WaitUntil([&] { return Reg(1, 0x0D05) == 0; }, simclient::kWaitMs));
}

// A reset the module refuses at the page's close stays with the service,
// which writes it as soon as the module takes it: the module never keeps a
// guarded command the page set.
TEST_F(KelqHomeE2E, AResetTheModuleRefusesAtTheCloseIsWrittenOnceItTakesIt) {
  CMainIFaceDlg* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  p->Tile(1)->WriteCommand(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return Reg(1, 0x0D00) == 1 && !p->CommandRunning(); }));
  ASSERT_EQ(Reg(1, 0x0D05), 1);
  watch->RefuseWrites(0x0D05, drivesim::kExceptionDeviceFailure, 1);
  delete dlg;
  dlg = nullptr;
  EXPECT_TRUE(line.WaitUntil([&] { return Reg(1, 0x0D05) == 0; }, simclient::kWaitMs))
      << "the reset owed; stops still kept: " << srv->KeptModuleStops().size();
  std::vector<WORD> values;
  for (const drivesim::tagStationWrite& w : watch->WritesTo(0x0D05)) values.push_back(w.value);
  EXPECT_EQ(values, (std::vector<WORD>{1, 0})) << "the command, then its reset once taken";
  EXPECT_TRUE(simclient::WaitFor([&] { return srv->KeptModuleStops().empty(); }));
}

// On a slow line the guarded command's four requests take several reply
// times: the window goes on at once (an event posted right after the click
// runs before the module has the command), and a second click while the
// first runs sends nothing.
TEST_F(KelqHomeE2E, AGuardedCommandLeavesTheWindowFreeAndRunsOnceAtATime) {
  CMainIFaceDlg* p = Open();
  ASSERT_NE(p, nullptr);
  CDriveDlg* tile = p->Tile(1);
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  // Each reply 100 ms late (the heartbeat waits 200 ms: the module stays online).
  Station(1).Faults().SetReplyDelays({100});
  Station(1).Responder().RequestLog().Clear();
  const WPARAM run = CDriveDlg::kFirstButtonId + 1;
  PostMessage(HWND(tile), WM_SKINBTN_CLICK, run, 0);
  PostMessage(HWND(tile), WM_SKINBTN_CLICK, run, 0);
  std::vector<std::pair<WORD, WORD>> atNextEvent;
  bool handled = false;
  QMetaObject::invokeMethod(
      &page,
      [&] {
        atNextEvent = CommandWrites(1);
        handled = true;
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(simclient::WaitFor([&] { return handled; }));
  EXPECT_TRUE(atNextEvent.empty()) << "the module had the command before the window went on: "
                                   << ::testing::PrintToString(atNextEvent);
  ASSERT_TRUE(simclient::WaitFor([&] { return CommandWrites(1).size() >= 2u && !p->CommandRunning(); }))
      << ::testing::PrintToString(CommandWrites(1));
  Station(1).Faults().SetReplyDelays({});
  EXPECT_EQ(CommandWrites(1), (std::vector<std::pair<WORD, WORD>>{{0x0D05, 1}, {0x0D00, 1}}))
      << "one command and its strobe";
  EXPECT_EQ(ReadsOf(1, 0x1D12), 1) << "the second click checked nothing";
  EXPECT_TRUE(CMessageBoxService::Instance()->ShownTextNumbers().empty());
}

// The page closes while its guarded command waits for the command write's
// echo: the close waits for that one request, then sets the command back to
// 0; the strobe never goes out, nor anything after the reset.
TEST_F(KelqHomeE2E, AGuardedCommandClosedInItsMiddleIsSetBackWithNothingAfter) {
  CMainIFaceDlg* p = Open(4000);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  Station(1).Faults().SetOnlyFunction(0x06);
  Station(1).Faults().SetLateMs(2000);  // within the command time-out
  Station(1).Faults().Set(drivesim::SimFault::LateReply, 1);
  Station(1).Responder().RequestLog().Clear();
  p->Tile(1)->WriteCommand(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return !CommandWrites(1).empty(); }));
  delete dlg;
  dlg = nullptr;
  Station(1).Faults().SetOnlyFunction(-1);
  EXPECT_EQ(CommandWrites(1), (std::vector<std::pair<WORD, WORD>>{{0x0D05, 1}, {0x0D05, 0}}));
  EXPECT_EQ(Reg(1, 0x0D05), 0);
  EXPECT_EQ(Reg(1, 0x0D00), 0) << "no strobe";
}

TEST_F(KelqHomeE2E, ARenameGoesThroughTheProjectAndClosingWhilePolling) {
  CMainIFaceDlg* p = Open();
  ASSERT_NE(p, nullptr);
  CDriveDlg* tile = p->Tile(0);
  tile->BeginRename();
  ASSERT_NE(tile->NameEdit(), nullptr);
  tile->NameEdit()->setText("Unit_1");  // unchanged: the project is not asked
  tile->EndRename();
  EXPECT_TRUE(renames.isEmpty());
  tile->BeginRename();
  tile->NameEdit()->setText("Feed");
  tile->EndRename();
  EXPECT_EQ(renames, QStringList({"Unit_1>Feed@KQ-Rack_1"}));
  p->DriveRename("Feed_2", "Unit_1", "Other");  // another device: nothing
  EXPECT_EQ(tile->TitleText(), "Unit_1");
  p->DriveRename("Feed_2", "Unit_1", "KQ-Rack_1");
  EXPECT_EQ(tile->TitleText(), "Feed_2");
  EXPECT_EQ(p->Tile(1)->TitleText(), "Unit_2");
  // Closed while the worker polls: joined.
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Sweeps() >= 2; }));
  EXPECT_TRUE(p->WorkerRunning());
  delete dlg;
  dlg = nullptr;
}
