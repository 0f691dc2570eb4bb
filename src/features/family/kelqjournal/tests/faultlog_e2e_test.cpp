// The fault-log page against simulated Kelq modules on one bus: the first
// and the last module read by their ids, a module not ready, an offline
// module, a read stopped and a page closed mid-read (the reader joined),
// and the export.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/kelqstation.h"
#include "drivesim/simbus.h"
#include "kelqjournal/explogdlg.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "simclient.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

constexpr int kPort = 78;
constexpr int kDevice = 7801;
constexpr int kModules = 3;

// The variable exists for its initialiser: it registers the environment before the tests run, and
// GoogleTest then owns the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

QString OutputFile(const char* name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(QString::fromLatin1(name));
}

// The fixed values have known texts: a bus voltage of 5400 is shown as 540.0 and a drive
// temperature of 20 as -30.
drivesim::tagKelqSnap Snap(int code, int setHz) {
  drivesim::tagKelqSnap s;
  s.code = static_cast<std::int16_t>(code);
  s.setHz = static_cast<std::int16_t>(setHz);
  s.busVoltage = 5400;
  s.driveTemp = 20;
  return s;
}

// Builds three simulated modules on one line, a data service connected to them and a visible page.
// The tests steer a module through its entry in memories, which is indexed by module id.
class FaultLogE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<_ModuleInf> modules;
    for (int i = 0; i < kModules; ++i) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(i + 1));
      ASSERT_TRUE(station.LoadSampleModel());
      memories.push_back(std::make_unique<drivesim::CKelqFaultMemory>(station));
      _ModuleInf m;
      m.nModuleID = i;  // ids start at 0
      // Bus addresses start at 1 and ids at 0, so the module with id 1 is bus station 2. A mix-up
      // of the two would read the wrong module.
      m.nBusID = i + 1;
      modules.push_back(m);
      names.emplace_back(i, QString("Inverter_%1").arg(i + 1));
    }
    bus.AttachTo(line);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kDevice, PRTC_UNIBUS, simclient::SerialLine(kPort, line),
                                                       modules, false);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(srv->OpenConnect(), kSrvOk);
    // The page refuses to read a module that is not connected, so every test waits here until all
    // three are.
    ASSERT_TRUE(simclient::WaitFor([&] {
      for (int i = 0; i < kModules; ++i)
        if (!srv->GetModuleConnectState(i)) return false;
      return true;
    }));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1100, 480);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    dlg = new CExpLogDlg(&page);
    // Has to come before Create, which fills the module box from this list.
    dlg->SetDevice(srv, names);
    kelqlog::tagReadTimings t;
    t.requestMs = 300;
    t.notReadyPauseMs = 5;
    dlg->SetTimings(t);
    dlg->Create();
    dlg->setGeometry(0, 0, 1100, 480);
    dlg->show();
  }
  // The page goes first, because its destructor joins a reader that may still be using the
  // service. Only then are the service, the line and the fault memories taken down. A test that
  // has already deleted the page leaves a null pointer here, and deleting null does nothing.
  void TearDown() override {
    delete dlg.data();
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    line.Stop();
    memories.clear();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }
  // Gives each record its own count and code, so a row shows where it came from: module 2 has
  // codes from 300 up, and its record 24 has 324. The first snapshot is set to -12.34 Hz and the
  // latest to 5.00 Hz. The order block gets just two codes, the module's number and 9.
  void Fill(int module, int records) {
    std::vector<BYTE> block;
    for (int r = 0; r < records; ++r) {
      const std::vector<BYTE> rec = drivesim::KelqRecord(
          static_cast<std::uint16_t>(r + 1), Snap(100 * (module + 1) + r, -1234), Snap(100 * (module + 1) + r, 500));
      block.insert(block.end(), rec.begin(), rec.end());
    }
    memories[module]->SetBlock(drivesim::kKelqRecordBlock, block);
    memories[module]->SetBlock(drivesim::kKelqOrderBlock,
                               drivesim::KelqOrder({static_cast<std::uint16_t>(module + 1), 9}));
  }
  // Sends the message the page gets for a button click, so OnMessage is tested too. The click
  // takes effect only once posted events are handled.
  void Press(int id) { PostMessage(HWND(dlg.data()), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(id), 0); }
  // Events are handled inside the wait because Reading() turns false in OnReadDone, which runs
  // from a posted message on this same thread.
  bool ReadDone() {
    return simclient::WaitFor([&] {
      QCoreApplication::processEvents();
      return !dlg->Reading();
    });
  }
  std::vector<QString> Texts() {
    std::vector<QString> t;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) t.push_back(b.text);
    return t;
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CKelqFaultMemory>> memories;
  std::vector<std::pair<int, QString>> names;
  CDataSrvBase* srv = nullptr;
  QWidget page;
  // Becomes null by itself when the page is deleted, so a test may delete it before TearDown.
  QPointer<CExpLogDlg> dlg;
};

}  // namespace

TEST_F(FaultLogE2E, TheFirstAndTheLastModuleAreReadByTheirIds) {
  Fill(0, 2);
  Fill(2, 25);  // more than 1024 bytes: every record is kept
  ASSERT_EQ(dlg->ModuleCount(), kModules);
  // If the click were not handled before ReadDone, Reading() would still be false and the wait
  // would end before the read had begun.
  Press(CExpLogDlg::IDC_READ);
  QCoreApplication::sendPostedEvents();  // the posted click is handled
  ASSERT_TRUE(ReadDone());
  // Two records with two rows each.
  ASSERT_EQ(dlg->Records()->GetItemCount(), 4);
  EXPECT_EQ(dlg->Records()->GetItemText(0, 0), QStringLiteral("(total: 1 times) first"));
  EXPECT_EQ(dlg->Records()->GetItemText(0, 1), "100");
  EXPECT_EQ(dlg->Records()->GetItemText(0, 2), "-12.34");
  EXPECT_EQ(dlg->Records()->GetItemText(1, 2), "5.00");
  EXPECT_EQ(dlg->Records()->GetItemText(0, 8), "-30");
  EXPECT_EQ(dlg->Order()->GetItemText(0, 1), "1");
  EXPECT_EQ(dlg->Order()->GetItemText(0, 2), "9");
  // The block holds two codes, so the third place shows a dash.
  EXPECT_EQ(dlg->Order()->GetItemText(0, 3), "-");
  // The module between the two that are read must not have been asked at all.
  EXPECT_EQ(memories[1]->FrameRequests(drivesim::kKelqRecordBlock), 0);

  dlg->SelectModule(2);
  Press(CExpLogDlg::IDC_READ);
  QCoreApplication::sendPostedEvents();  // the posted click is handled
  ASSERT_TRUE(ReadDone());
  ASSERT_EQ(dlg->Records()->GetItemCount(), 50);
  // Row 49 is the latest snapshot of the last record: 100 * 3 + 24 is 324.
  EXPECT_EQ(dlg->Records()->GetItemText(49, 1), "324");
  EXPECT_EQ(dlg->Order()->GetItemText(0, 1), "3");
  page.grab().save(OutputFile("kelq-faultlog.png"));

  // The export of what the lists show.
  dlg->askSavePath = [] { return OutputFile("kelq-faultlog.xls"); };
  // A file left by an earlier run would make the check for its existence pass without an export.
  QFile::remove(OutputFile("kelq-faultlog.xlsx"));
  Press(CExpLogDlg::IDC_EXPORT);
  ASSERT_TRUE(simclient::WaitFor([&] { return !dlg->SavedPath().isEmpty(); }));
  // The path was given with .xls, and the workbook is saved and reported as .xlsx.
  EXPECT_EQ(dlg->SavedPath(), OutputFile("kelq-faultlog.xlsx"));
  EXPECT_TRUE(QFile::exists(OutputFile("kelq-faultlog.xlsx")));
  EXPECT_EQ(Texts().back(), QStringLiteral("The fault records were exported."));
}

TEST_F(FaultLogE2E, NotReadyEmptyAndOffline) {
  Fill(1, 1);
  dlg->SelectModule(1);
  // Five refusals stay below the limit of twelve, so the read goes on and succeeds.
  memories[1]->SetNotReady(5);
  dlg->OnReadButton();
  ASSERT_TRUE(ReadDone());
  EXPECT_EQ(memories[1]->NotReadyAnswers(), 5);
  EXPECT_EQ(dlg->Records()->GetItemCount(), 2);
  // The index in this log line is the number of the block asked for, not the module's id. There is
  // one line for each refusal.
  EXPECT_EQ(dlg->LastLog().count(QStringLiteral("Data not ready, index=1")), 5);
  // Never ready: twelve asks, nothing more.
  memories[1]->SetNotReady(1000);
  dlg->OnReadButton();
  ASSERT_TRUE(ReadDone());
  EXPECT_EQ(dlg->LastStatus(), kelqlog::ReadStatus::NotReady);
  // The simulated module's counter runs on from the first read, hence the sum.
  EXPECT_EQ(memories[1]->NotReadyAnswers(), 5 + 12);
  EXPECT_EQ(dlg->Records()->GetItemCount(), 0);
  memories[1]->SetNotReady(0);
  // Empty, and a length beyond any block.
  memories[1]->SetBlock(drivesim::kKelqRecordBlock, {});
  dlg->OnReadButton();
  ASSERT_TRUE(ReadDone());
  EXPECT_EQ(Texts().back(), QStringLiteral("The fault records are empty."));
  // Only the announced length is changed. It is over the limit, so the read ends at frame 0.
  memories[1]->SetAnnouncedLength(drivesim::kKelqRecordBlock, 0x7FFFFFFF);
  dlg->OnReadButton();
  ASSERT_TRUE(ReadDone());
  EXPECT_EQ(dlg->LastStatus(), kelqlog::ReadStatus::TooLong);
  // Offline.
  bus.Station(2)->Faults().Set(drivesim::SimFault::Silence, -1);
  // The service needs some time to notice that the station is silent, and until then the page
  // would still start a read.
  ASSERT_TRUE(simclient::WaitFor([&] { return !srv->GetModuleConnectState(1); }));
  dlg->OnReadButton();
  // No wait is needed, as the refusal happens inside OnReadButton before a worker is started.
  EXPECT_FALSE(dlg->Reading());
  EXPECT_EQ(Texts().back(), QStringLiteral("The module is not online."));
  bus.Station(2)->Faults().Set(drivesim::SimFault::None, 0);
}

TEST_F(FaultLogE2E, AStopAndACloseMidReadEndTheReader) {
  Fill(0, 20);
  memories[0]->SetNotReady(1000000);  // the reader waits on the module
  // With a million tries the reader does not give up within the test, so only the stop or the
  // closing can end it.
  kelqlog::tagReadTimings slow;
  slow.requestMs = 300;
  slow.notReadyPauseMs = 30;
  slow.notReadyTries = 1000000;
  dlg->SetTimings(slow);
  dlg->OnReadButton();
  // Two answers show that the reader is in its retry loop before it is stopped.
  ASSERT_TRUE(simclient::WaitFor([&] { return memories[0]->NotReadyAnswers() >= 2; }));
  EXPECT_EQ(dlg->ReadButton()->text(), QStringLiteral("Stop"));
  dlg->OnReadButton();  // stop
  EXPECT_FALSE(dlg->Reading());
  EXPECT_EQ(dlg->ReadButton()->text(), QStringLiteral("Read the faults"));
  EXPECT_EQ(dlg->Records()->GetItemCount(), 0);
  const int asked = memories[0]->NotReadyAnswers();
  // At 30 ms a pause, a reader still alive would ask about three more times in 100 ms, so an
  // unchanged count shows that it has ended.
  QTest::qWait(100);
  EXPECT_EQ(memories[0]->NotReadyAnswers(), asked);
  // Closed while reading: the page's end joins the reader.
  dlg->OnReadButton();
  ASSERT_TRUE(simclient::WaitFor([&] { return memories[0]->NotReadyAnswers() >= asked + 2; }));
  // The destructor has to join the reader while it waits between two tries. The count taken
  // afterwards must then stand still.
  delete dlg.data();
  const int atClose = memories[0]->NotReadyAnswers();
  QTest::qWait(100);
  EXPECT_EQ(memories[0]->NotReadyAnswers(), atClose);
}
