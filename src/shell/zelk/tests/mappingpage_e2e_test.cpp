// The fieldbus mapping page in the workbench against a simulated TQ470
// multi-drive bus: the Drive470 sample's TQ470_1 (a rectifier at bus
// address 1, an inverter at 2 and a servo at 4, listed out of order) on
// COM1. Its "PDO mapping" entry opens the page of kind 130; 16- and 32-bit
// codes written to drive 2 leave exactly their words on that drive and
// nothing anywhere else; they read back; a foreign pair reads as no mapping;
// a refused word is reported and word 1 put back; the read of all drives is
// cancelled during drive 2; the export with drive 1 online reads all first;
// a dropped line and a closed page end a read of all cleanly. Leaves
// build/test-output/mapping-export.xlsx, mapping-drive-writes.log and
// mapping-workbench.png.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include "drivesim/stationwatch.h"
#include "mappingdesk/mappingdesk.h"
#include "mappingdesk/mappingdeskdlg.h"
#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdocontroller.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "officetestfiles.h"
#include "page_pdomapping.h"
#include "paramcatalog/funcode.h"
#include "rackfixture.h"
#include "runfiles.h"
#include "shellfixture.h"
#include "simclient.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkcombobox.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr int kLongWaitMs = 20000;
// One request's wait for a simulated drive's reply: the drive's own 200 ms
// are missed now and then on a loaded machine (a reply 50 ms late included).
constexpr unsigned kRequestMs = 1000;

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

class FixedFile : public pdokit::IExportFileDialog {
 public:
  explicit FixedFile(QString* path) : path_(path) {}
  QString SaveFileName(QWidget*, const QString&) override { return *path_; }

 private:
  QString* path_;
};

class MappingWorkbench : public shelltest::Drive470Rack {
 protected:
  void StationLoaded(int address, drivesim::CBusStation& station) override {
    watches[address] = std::make_unique<drivesim::CStationWatch>(station);
  }
  void TearDown() override {
    std::vector<const drivesim::CStationWatch*> all;
    for (const auto& w : watches) all.push_back(w.second.get());
    drivesim::SaveStationWrites(Out("mapping-drive-writes.log"), all);
    Drive470Rack::TearDown();
  }
  // Connects TQ470_1 and opens its mapping page from the device's functions.
  CMappingDeskDlg* OpenPage() {
    if (CProjProc::Instance()->GetSelectDeviceName() != "TQ470_1") return nullptr;
    if (Command(kCmdConnect) != 1) return nullptr;
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName("PDO mapping", entry) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    host = dynamic_cast<CPage_29*>(Frame()->PageArea()->ActiveFrame()->View());
    if (!host || !host->Desk() || !host->Desk()->Page()) return nullptr;
    CMappingDeskDlg* page = host->Desk()->Page();
    page->Controller()->SetFileDialog(std::make_unique<FixedFile>(&chosenFile));
    page->Controller()->CommProc()->SetWaitTimings(60000, 100);
    page->Controller()->CommProc()->SetRequestTimeoutMs(kRequestMs);
    // Online once the monitor has seen the three drives and the page has ticked.
    if (!WaitFor([page] { return page->Model()->CountOnline() == 3; }, kLongWaitMs)) return nullptr;
    return page;
  }
  CZelkComboBox* Combo(CMappingDeskDlg* page, int group, int row) { return page->Controls().combos[group][row]; }
  void Pick(CMappingDeskDlg* page, int group, int row, const char* number) {
    CZelkComboBox* combo = Combo(page, group, row);
    const int index = number ? combo->findText(number, Qt::MatchStartsWith) : 0;
    ASSERT_GE(index, 0) << number;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QApplication::processEvents();
  }
  // A click of the page's button `id`; the read or the write of the selected
  // drive runs on the page's worker: waited for until its result is told.
  void Click(CMappingDeskDlg* page, int id) {
    page->OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
    QApplication::processEvents();
    EXPECT_TRUE(WaitFor([&] { return !page->Controller()->DriveJobRunning(); }, kLongWaitMs))
        << "the drive's read or write ended";
  }
  std::vector<int> TakeBoxes() {
    std::vector<int> out = Boxes();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  std::map<int, std::map<WORD, WORD>> Snapshots() {
    std::map<int, std::map<WORD, WORD>> out;
    for (const auto& [address, w] : watches) out[address] = w->Snapshot();
    return out;
  }
  // Registers that differ between two snapshots of all stations: station -> register -> new value.
  static std::map<int, std::map<WORD, WORD>> Diff(const std::map<int, std::map<WORD, WORD>>& a,
                                                  const std::map<int, std::map<WORD, WORD>>& b) {
    std::map<int, std::map<WORD, WORD>> out;
    for (const auto& [station, regs] : b) {
      for (const auto& [reg, value] : regs) {
        if (a.at(station).at(reg) != value) out[station][reg] = value;
      }
    }
    return out;
  }
  bool ReadAllEnded(CMappingDeskDlg* page) {
    return WaitFor([page] { return !page->Controller()->CommProc()->IsBusy(); }, kLongWaitMs) &&
           WaitFor([this] { return Frame()->isEnabled(); }, kLongWaitMs);
  }

  std::map<int, std::unique_ptr<drivesim::CStationWatch>> watches;
  CPage_29* host = nullptr;
  QString chosenFile;
};

TEST_F(MappingWorkbench, CodesWrittenToDrive2ReadBackAndTouchNothingElse) {
  CMappingDeskDlg* page = OpenPage();
  ASSERT_NE(page, nullptr) << "page kind 130 opens the mapping page";
  EXPECT_EQ(page->parentWidget(), host);
  const pdokit::tagPageControls& c = page->Controls();
  ASSERT_TRUE(WaitFor([&] { return c.radios[3]->text().endsWith("Online"); }, kLongWaitMs));
  EXPECT_FALSE(c.radios[2]->isEnabled()) << "no drive at address 3";
  EXPECT_EQ(page->Model()->drives[3].kind, CPDOModel::kServo) << "the servo at 4, listed first";
  EXPECT_EQ(page->Model()->drives[0].kind, CPDOModel::kRectifier);

  c.radios[1]->setChecked(true);
  Click(page, pdokit::kDriveRadio + 1);
  Pick(page, 0, 0, "H0E-12");
  Pick(page, 0, 1, "H0E-14");
  Pick(page, 2, 0, "H0F-02");
  EXPECT_TRUE(host->grab().save(Out("mapping-workbench.png")));
  const auto before = Snapshots();
  Click(page, pdokit::kWriteSelected);
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kWritten});
  const std::map<int, std::map<WORD, WORD>> want = {
      {2,
       {{0x1D00, 0x200E}, {0x1D01, 0x1310}, {0x1D02, 0x200E}, {0x1D03, 0x1510}, {0x1E00, 0x200F}, {0x1E01, 0x0310}}}};
  EXPECT_EQ(Diff(before, Snapshots()), want) << "only drive 2's entry words";
  EXPECT_TRUE(watches[1]->Writes().empty());
  EXPECT_TRUE(watches[4]->Writes().empty());

  // Cleared on the page, then read from the drive.
  Pick(page, 0, 0, nullptr);
  Pick(page, 2, 0, nullptr);
  ASSERT_EQ(page->Model()->EntryCode(1, 0, 0), nullptr);
  Click(page, pdokit::kReadSelected);
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadDone});
  EXPECT_EQ(Combo(page, 0, 0)->currentText(), "H0E-12 16bit");
  EXPECT_EQ(Combo(page, 0, 1)->currentText(), "H0E-14 32bit");
  EXPECT_EQ(Combo(page, 2, 0)->currentText(), "H0F-02 32bit");

  // A pair of another object on the drive shows as no mapping.
  ASSERT_TRUE(bus.Station(2)->Model().SetValue(0x1E00, 0x6041));
  Click(page, pdokit::kReadSelected);
  TakeBoxes();
  EXPECT_EQ(Combo(page, 2, 0)->currentIndex(), 0);
  EXPECT_EQ(page->Model()->EntryCode(1, 2, 0), nullptr);

  // A refused second word: reported by entry, the first word put back. The
  // drive held a mapping of another object in entry 2 before.
  ASSERT_TRUE(bus.Station(2)->Model().SetValue(0x1D04, 0x2011));
  ASSERT_TRUE(bus.Station(2)->Model().SetValue(0x1D05, 0x0510));
  watches[2]->RefuseWrites(0x1D05, 0x04, 1);
  Pick(page, 0, 2, "H0E-10");
  Click(page, pdokit::kWriteSelected);
  const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].textNumber, mappingtext::kWritePartly);
  EXPECT_TRUE(shown[0].text.endsWith("\nOUT 01 OUT 3")) << shown[0].text.toStdString();
  TakeBoxes();
  qint64 word1 = 0, word2 = 0;
  ASSERT_TRUE(bus.Station(2)->Model().GetValue(0x1D04, word1));
  ASSERT_TRUE(bus.Station(2)->Model().GetValue(0x1D05, word2));
  EXPECT_EQ(word1, 0x2011) << "word 1 is back";
  EXPECT_EQ(word2, 0x0510);
  const auto writes = watches[2]->WritesTo(0x1D04);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[writes.size() - 2].value, 0x200E);
  EXPECT_EQ(writes.back().value, 0x2011);
}

// Every write leaves the combos showing what the drive was given: an entry
// the write cleared shows no mapping, so that a row opened again later offers
// nothing stale; a shown choice that was not written is never reported as
// written. Drive 4 (the servo) holds IN1 0/0, IN2 0/0, IN3 H0D-02 (32 bits), IN4 0/0.
TEST_F(MappingWorkbench, AWriteShowsWhatTheDriveHoldsAndNeverClaimsAChoiceItDidNotWrite) {
  CMappingDeskDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const pdokit::tagPageControls& c = page->Controls();
  // The words of a code: word 1 = 0x2000 + group, word 2 = (index + 1) << 8 | 0x10; 0/0 for none.
  const auto words = [](unsigned address) {
    if (address == 0) return std::pair<WORD, WORD>{0, 0};
    return std::pair<WORD, WORD>{static_cast<WORD>(0x2000 + (address >> 8)),
                                 static_cast<WORD>((((address & 0xFF) + 1) << 8) | 0x10)};
  };
  // Transmit entry k (IN k+1) of the first group lies at 0x1E00 + 2k.
  const auto held = [&](int row) {
    const WORD at = static_cast<WORD>(0x1E00 + 2 * row);
    qint64 w1 = -1, w2 = -1;
    EXPECT_TRUE(bus.Station(4)->Model().GetValue(at, w1));
    EXPECT_TRUE(bus.Station(4)->Model().GetValue(at + 1, w2));
    return std::pair<WORD, WORD>{static_cast<WORD>(w1), static_cast<WORD>(w2)};
  };
  const auto expectHeld = [&](const std::vector<unsigned>& addresses) {
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(held(row), words(addresses[static_cast<std::size_t>(row)])) << "IN " << row + 1;
  };
  const auto shown = [&](int row) { return Combo(page, 2, row)->currentText().section(' ', 0, 0); };
  for (int row = 0; row < 4; ++row) {
    const auto w = words(row == 2 ? 0x0D02u : 0u);
    ASSERT_TRUE(bus.Station(4)->Model().SetValue(static_cast<WORD>(0x1E00 + 2 * row), w.first));
    ASSERT_TRUE(bus.Station(4)->Model().SetValue(static_cast<WORD>(0x1E01 + 2 * row), w.second));
  }
  c.radios[3]->setChecked(true);
  Click(page, pdokit::kDriveRadio + 3);
  Click(page, pdokit::kReadSelected);
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadDone});
  EXPECT_EQ(shown(2), "H0D-02");

  // IN1 := H0D-04: IN2 shows none, so IN3 is cleared on the drive and on the page.
  Pick(page, 2, 0, "H0D-04");
  Click(page, pdokit::kWriteSelected);
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kWritten});
  expectHeld({0x0D04, 0, 0, 0});
  EXPECT_EQ(Combo(page, 2, 2)->currentIndex(), 0) << "the cleared entry shows no mapping";

  // IN2 := H0D-02 opens IN3, which offers nothing; the write gives the drive what is shown.
  Pick(page, 2, 1, "H0D-02");
  EXPECT_TRUE(Combo(page, 2, 2)->isEnabled());
  EXPECT_EQ(Combo(page, 2, 2)->currentIndex(), 0);
  Click(page, pdokit::kWriteSelected);
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kWritten});
  expectHeld({0x0D04, 0x0D02, 0, 0});
  const std::vector<QString> afterWrite = {shown(0), shown(1), shown(2), shown(3)};
  EXPECT_EQ(afterWrite[0], "H0D-04");
  EXPECT_EQ(afterWrite[1], "H0D-02");

  // A choice shown without having passed the 64-bit rule is not written and
  // the write says so, naming the entry; the page then shows what is held.
  Combo(page, 2, 2)->setCurrentIndex(Combo(page, 2, 2)->findText("H0D-02", Qt::MatchStartsWith));
  Click(page, pdokit::kWriteSelected);
  const std::vector<tagShownMessageBox> boxes = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].textNumber, mappingtext::kWritePartly);
  EXPECT_TRUE(boxes[0].text.endsWith("\n" + page->Controller()->CommProc()->EntryLabel(2, 2)))
      << boxes[0].text.toStdString();
  TakeBoxes();
  expectHeld({0x0D04, 0x0D02, 0, 0});
  EXPECT_EQ(Combo(page, 2, 2)->currentIndex(), 0);
}

TEST_F(MappingWorkbench, AReadOfAllDrivesCancelledDuringDrive2) {
  CMappingDeskDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  bus.Station(2)->Faults().SetLateMs(50);
  bus.Station(2)->Faults().Set(drivesim::SimFault::LateReply, -1);
  Click(page, pdokit::kReadAll);
  CPDOWaitDlg* wait = page->Controller()->CommProc()->WaitDialog();
  ASSERT_TRUE(WaitFor([wait] { return wait->isVisible() && wait->LabelText().contains("Drive 2"); }, kLongWaitMs));
  EXPECT_FALSE(Frame()->isEnabled()) << "the workbench is locked while the worker reads";
  EXPECT_TRUE(wait->grab().save(Out("mapping-wait-workbench.png")));
  wait->ClickCancel();
  // The workbench comes back only with the worker ended: no request of it is
  // still under way while the page can be clicked.
  EXPECT_FALSE(page->Controller()->CommProc()->IsBusy()) << "Cancel waits for the worker";
  EXPECT_TRUE(Frame()->isEnabled());
  ASSERT_TRUE(ReadAllEnded(page));
  // The log comes with the worker's posted end.
  ASSERT_TRUE(WaitFor([] { return !Boxes().empty(); }, kLongWaitMs));
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadAllLog}) << "stopped drives are told";
  EXPECT_EQ(page->Controller()->CommProc()->ReadAllLog(), "Drive 1  read\nDrive 2  stopped\nDrive 4  stopped\n");
  EXPECT_FALSE(wait->isVisible());
  bus.Station(2)->Faults().Set(drivesim::SimFault::None, -1);
}

TEST_F(MappingWorkbench, TheExportWithDrive1OnlineReadsAllThenWrites) {
  CMappingDeskDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The drives hold a configuration of their own: the export shows what they hold.
  ASSERT_TRUE(bus.Station(1)->Model().SetValue(0x1D00, 0x200A));
  ASSERT_TRUE(bus.Station(1)->Model().SetValue(0x1D01, 0x1310));  // H0A-12
  ASSERT_TRUE(bus.Station(2)->Model().SetValue(0x1D00, 0x200E));
  ASSERT_TRUE(bus.Station(2)->Model().SetValue(0x1D01, 0x1510));  // H0E-14, 32 bits
  page->Controls().plcQ->setText("100");
  simclient::RunFiles run;
  chosenFile = run.Path("mapping-export");
  Click(page, pdokit::kExport);
  ASSERT_TRUE(page->Controller()->ExportPending());
  ASSERT_TRUE(ReadAllEnded(page));
  ASSERT_TRUE(WaitFor([] { return !Boxes().empty(); }, kLongWaitMs));
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kExported});
  EXPECT_FALSE(page->Controller()->ExportPending());
  QString error;
  run.Keep(run.Path("mapping-export.xlsx"));
  const QJsonObject book =
      officetest::ReadWithIndependentReader("read_xlsx_styles.py", run.Path("mapping-export.xlsx"), &error);
  ASSERT_FALSE(book.isEmpty()) << error.toStdString();
  const QJsonObject cells = book["sheets"].toArray()[0].toObject()["cells"].toObject();
  EXPECT_EQ(cells["A2"].toInt(), 3) << "drives online";
  EXPECT_EQ(cells["B2"].toInt(), 2) << "the run from address 1: drives 1 and 2";
  EXPECT_EQ(cells["G8"].toString(), "H0A-12");
  EXPECT_EQ(cells["J8"].toInt(), 100);
  EXPECT_EQ(cells["G17"].toString(), "H0E-14");
  EXPECT_EQ(cells["J17"].toInt(), 102);
  EXPECT_EQ(cells["J26"].toString(), "OUT: 2");

  // A second read of all does not export again: it tells only what it read.
  Click(page, pdokit::kReadAll);
  ASSERT_TRUE(ReadAllEnded(page));
  QApplication::processEvents();
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadAllLog});
}

TEST_F(MappingWorkbench, ALineDropEndsAReadOfAllCleanly) {
  CMappingDeskDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  bus.Station(2)->Faults().SetLateMs(50);
  bus.Station(2)->Faults().Set(drivesim::SimFault::LateReply, -1);
  Click(page, pdokit::kReadAll);
  CPDOWaitDlg* wait = page->Controller()->CommProc()->WaitDialog();
  ASSERT_TRUE(WaitFor([wait] { return wait->LabelText().contains("Drive 2"); }, kLongWaitMs));
  line.Stop();  // the line drops
  ASSERT_TRUE(ReadAllEnded(page));
  EXPECT_TRUE(page->Controller()->CommProc()->ReadAllHadProblems());
  ASSERT_TRUE(WaitFor([] { return !Boxes().empty(); }, kLongWaitMs));
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadAllLog});
  EXPECT_FALSE(wait->isVisible());
}

TEST_F(MappingWorkbench, AClosedPageStopsAndJoinsItsWorker) {
  CMappingDeskDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  bus.Station(2)->Faults().SetLateMs(50);
  bus.Station(2)->Faults().Set(drivesim::SimFault::LateReply, -1);
  Click(page, pdokit::kReadAll);
  CPDOWaitDlg* wait = page->Controller()->CommProc()->WaitDialog();
  ASSERT_TRUE(WaitFor([wait] { return wait->LabelText().contains("Drive 2"); }, kLongWaitMs));
  const QPointer<CMappingDeskDlg> gone = page;
  // A plain close only hides a page of this kind; closing the device's
  // pages (as a project closes them) ends it.
  ASSERT_EQ(CPageProc::Instance()->ClosePages("TQ470_1"), 1);
  EXPECT_TRUE(gone.isNull()) << "the page went at once, its worker joined";
  EXPECT_TRUE(Frame()->isEnabled()) << "the workbench is usable again";
  bus.Station(2)->Faults().Set(drivesim::SimFault::None, -1);
}

}  // namespace
