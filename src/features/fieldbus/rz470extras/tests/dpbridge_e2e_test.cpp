// The DP-bridge page in a test host, on the RZ470 drives of the Drive470
// sample project against a simulated bus: the drive list by bus address and
// model key, the kind combos, the 64-bit rule, the words a write leaves on
// the drive (and nothing else), reading them back, a foreign pair, a refused
// word that is reported, the read of all drives, the edits, and the export
// of the online and of the held drives read back by an independent reader;
// the pictures build/test-output/mapping-dpbridge*.png and the export
// build/test-output/mapping-dpbridge.xlsx.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "drivesim/definitionloader.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "fakedeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "officetestfiles.h"
#include "paramcatalog/funcode.h"
#include "pdotestbus.h"
#include "programfolder.h"
#include "rz470extras/dpbridgeexport.h"
#include "rz470extras/dpbridgemodel.h"
#include "rz470extras/dpfunrzdlg.h"
#include "win/profile.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment object, so nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using pdotest::Changed;

// The returned path ends in a slash, so callers append a bare file name. An existing folder is
// fine: mkpath succeeds on it.
QString OutputFolder() {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/");
}

class FixedFile : public pdokit::IExportFileDialog {
 public:
  // Keeps a pointer to the string, not a copy: a test changes the file the next export gets by
  // assigning chosenFile, without installing a new dialog. The string must outlive the page that
  // holds the dialog.
  explicit FixedFile(QString* path) : path_(path) {}
  QString SaveFileName(QWidget*, const QString&) override { return *path_; }

 private:
  QString* path_;
};

class DpBridge : public ::testing::Test {
 protected:
  // Long enough that the page's own timer does not fire during a test; what the periodic tick does
  // happens only where Tick() is called.
  static constexpr UINT kNoTicks = 3600000;
  static constexpr unsigned kRequestTimeoutMs = 1000;
  // The order matters: the stations get their models before the line starts, the line runs before
  // COM2 is pointed at its pty, and the project is loaded after that. A failed ASSERT leaves SetUp
  // early; the test body is then skipped, but TearDown still runs.
  void SetUp() override {
    pdotest::InstallLanguages();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    // The drives of RZ470_2: 470_Rec at 1, RZ470_Inv at 2, 470_Inv at 3.
    const std::pair<int, const char*> drives[] = {
        {1, "Rectifier/470_Rec"}, {2, "Inverter/RZ470_Inv"}, {3, "Inverter/470_Inv"}};
    for (const auto& [address, model] : drives) {
      drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(address));
      drivesim::CDefinitionModelLoader loader(pdotest::ModuleDefinition(model), QString());
      ASSERT_TRUE(s.LoadModel(loader));
      watches[address] = std::make_unique<drivesim::CStationWatch>(s);
    }
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    // PtyPath names the running simulated line, so this entry sends whatever opens COM2 to the bus
    // above.
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM2", line.PtyPath(), folder.Path("config/ports.ini")));
    ASSERT_TRUE(folder.CopySample("Drive470"));
    logic = std::make_unique<CLogicManage>();  // after the ports are mapped: it lists them
    ASSERT_EQ(logic->LoadProjFile("./projects/Drive470/Drive470.inx"), 1);
    db = logic->GetIDeviceInterface();
    ASSERT_EQ(db->CreateISetDeviceInfo("RZ470_2")->OpenConnect("RZ470_2"), kSrvOk);
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo("RZ470_2");
    // A successful OpenConnect does not yet mean that the drives are online, so this polls until
    // all three are. Module ids count from 0 while bus addresses count from 1: id 0 is the drive
    // at address 1.
    ASSERT_TRUE(simclient::WaitFor([get] {
      for (int id : {0, 1, 2}) {
        bool online = false;
        if (get->GetConnectState(online, "RZ470_2", id) != 1 || !online) return false;
      }
      return true;
    }));
    host.resize(1120, 540);
    ASSERT_EQ(facade->CreateFCodelistWnd(host.rect(), &host, "RZ470_2", 0, db), 1);
    // isVisible() is true only when the ancestors are shown too, so the checks on the export
    // button depend on this.
    host.show();
    page = facade->Page();
    ASSERT_NE(page, nullptr);
    page->SetFileDialog(std::make_unique<FixedFile>(&chosenFile));
    page->SetPagePeriod(kNoTicks);  // the test ticks the page itself
    // A drive's answer on a loaded machine may take longer than on the bus.
    page->Model()->requestTimeoutMs = kRequestTimeoutMs;
    page->Tick();
  }
  // The page goes first, while the project and the bus it uses are still there; the connection
  // closes before the project goes, and the line stops last. After the reset, page points to
  // nothing valid.
  void TearDown() override {
    facade.reset();
    // db is still null when SetUp stopped before the project was loaded.
    if (db) db->CreateISetDeviceInfo("RZ470_2")->CloseConnect("RZ470_2");
    logic.reset();
    CLogicManage::DeleteSingleton();  // its folders are this test's program folder
    bus.SetOutput({});
    line.Stop();
  }
  // Groups 0 and 1 are the two OUT halves and group 2 is the first IN half; row counts from 0
  // within a group.
  CZelkComboBox* Combo(int group, int row) { return page->Controls().combos[group][row]; }
  // Matches by prefix because an entry may carry its width, as in "H0E-14 32bit". A failed ASSERT
  // here leaves only this helper, and the calling test goes on.
  void Pick(CZelkComboBox* combo, const char* number) {
    const int index = combo->findText(number, Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << number;
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it is
    // emitted by hand.
    emit combo->activated(index);
    QApplication::processEvents();
  }
  // Takes the drive number from 1, while radios and the model's drives count from 0. Checking a
  // radio button in code emits no clicked signal, hence the direct call.
  void Choose(int drive) {
    page->Controls().radios[drive - 1]->setChecked(true);
    page->OnDriveChosen(drive);
  }
  // Returns the boxes shown since the last call and empties the record, so a bare Boxes() discards
  // what earlier steps showed. Scripted mode is set again after the Reset, as in SetUp.
  std::vector<QString> Boxes() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  // The slot is the bus address minus one: slot 2 is the drive at address 3.
  QString Mapped(int slot, int group, int row) {
    const CFunCode* c = page->Model()->drives[slot].groups[group][row].mapped;
    return c ? c->number : QStringLiteral("none");
  }
  // Looks into the simulated drive itself, not through the page or the bus. The -1 that stays
  // after a failed lookup cannot be mistaken for a 16-bit register value.
  qint64 Reg(int address, WORD reg) {
    qint64 v = -1;
    bus.Station(static_cast<BYTE>(address))->Model().GetValue(reg, v);
    return v;
  }

  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::map<int, std::unique_ptr<drivesim::CStationWatch>> watches;
  std::unique_ptr<CLogicManage> logic;
  // Comes from logic and is not deleted here; it must not be used once logic is reset.
  IDeviceManage* db = nullptr;
  QWidget host;
  std::unique_ptr<IDPFunRZ470> facade = std::make_unique<IDPFunRZ470>();
  CDPFunRZDlg* page = nullptr;
  // FixedFile holds this string's address. Members are destroyed in reverse order, so this one
  // would go before facade; TearDown therefore resets facade explicitly.
  QString chosenFile;
};

TEST_F(DpBridge, DrivesTakeTheirKindsFromTheirModelKeysAtTheirAddresses) {
  CDPBridgeModel* m = page->Model();
  EXPECT_EQ(m->moduleCount, 3);
  EXPECT_EQ(m->drives[0].kind, CDPBridgeModel::kRectifier);
  EXPECT_EQ(m->drives[1].kind, CDPBridgeModel::kServoInverter);
  EXPECT_EQ(m->drives[2].kind, CDPBridgeModel::kInverter);
  // -1 marks a slot with no module: nothing sits at address 4.
  EXPECT_EQ(m->drives[3].moduleId, -1);
  const pdokit::tagPageControls& c = page->Controls();
  EXPECT_EQ(c.kinds[0]->currentText(), "Rectifier");
  // The servo inverter kind shows the same text as the plain inverter; only the model tells them
  // apart.
  EXPECT_EQ(c.kinds[1]->currentText(), "Inverter");
  EXPECT_EQ(c.kinds[2]->currentText(), "Inverter");
  EXPECT_EQ(c.radios[1]->text(), "Drive 2 \nOnline");
  EXPECT_FALSE(c.radios[3]->isEnabled());
  EXPECT_FALSE(c.kinds[0]->isEnabled()) << "every kind combo while drives are online";
  EXPECT_EQ(c.modeDp->text(), "DP to CANopen");
  EXPECT_EQ(c.labels[1][0]->text(), "OUT 1") << "both receive groups count 1 to 4";
  Choose(2);
  EXPECT_EQ(Combo(0, 0)->itemText(Combo(0, 0)->findText("H0E-14", Qt::MatchStartsWith)), "H0E-14 32bit");
  QDir().mkpath(OutputFolder());
  EXPECT_TRUE(host.grab().save(OutputFolder() + "mapping-dpbridge.png"));

  // A device whose modules sit at 2 and 3 only, and one at address 31: slots 1 and 2 hold them.
  pdotest::FakeDeviceInfo other;
  // The slot follows the address, not the module id: id 0 at address 2 lands in drives[1], and id
  // 1 at address 3 in drives[2].
  for (auto [id, address, key] : {std::tuple{0, 2u, "470_Inv"}, {1, 3u, "470_Rec"}, {2, 31u, "470_Inv"}}) {
    pdotest::FakeModule mod;
    mod.id = id;
    mod.address = address;
    mod.detail = key;
    other.modules.push_back(mod);
  }
  CDPBridgeModel model;
  model.SetDevice("other", &other);
  EXPECT_EQ(model.drives[0].moduleId, -1);
  // An empty slot still has a kind, so moduleId, not kind, tells whether a drive is there.
  EXPECT_EQ(model.drives[0].kind, CDPBridgeModel::kRectifier);
  EXPECT_EQ(model.drives[1].moduleId, 0);
  EXPECT_EQ(model.drives[1].kind, CDPBridgeModel::kInverter);
  EXPECT_EQ(model.drives[2].kind, CDPBridgeModel::kRectifier);
}

TEST_F(DpBridge, WrittenEntriesHoldTheirWordsAndReadBack) {
  Choose(3);
  Pick(Combo(0, 0), "H0E-12");
  Pick(Combo(0, 1), "H0E-14");
  Pick(Combo(2, 0), "H0F-02");
  Pick(Combo(1, 0), "H0E-16");
  Pick(Combo(1, 1), "H0E-14");
  Pick(Combo(1, 2), "H0E-16");  // a third 32-bit code
  EXPECT_EQ(Boxes(), std::vector<QString>{"The group holds no more bits. Choose again."});
  // Two 32-bit codes fill the group's 64 bits; a third would make 96, so the choice is undone and
  // the combo returns to its empty entry.
  EXPECT_EQ(Combo(1, 2)->currentIndex(), 0);
  // Taken after the picks and right before the write, so the differences are the write's alone.
  // The second snapshot serves to show that the drive not chosen stays untouched.
  const auto before3 = watches[3]->Snapshot();
  const auto before2 = watches[2]->Snapshot();
  page->WriteSelected();
  EXPECT_EQ(Boxes(), std::vector<QString>{"Written."});
  std::map<WORD, WORD> got;
  for (const auto& [reg, values] : Changed(before3, watches[3]->Snapshot())) got[reg] = values.second;
  // Each row takes two registers and each group of four rows eight: group 1, row 1 is 0x1D00 + 8 +
  // 2 = 0x1D0A. The first word is 0x2000 plus the code's group, the second has the code's index
  // plus one in its high byte: H0E-12 gives 0x200E and 0x1310. IN rows start at 0x1E00.
  const std::map<WORD, WORD> want = {{0x1D00, 0x200E}, {0x1D01, 0x1310}, {0x1D02, 0x200E}, {0x1D03, 0x1510},
                                     {0x1D08, 0x200E}, {0x1D09, 0x1710}, {0x1D0A, 0x200E}, {0x1D0B, 0x1510},
                                     {0x1E00, 0x200F}, {0x1E01, 0x0310}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(Changed(before2, watches[2]->Snapshot()).empty());

  // Cleared in the page, then read back from the drive.
  for (auto& group : page->Model()->drives[2].groups)
    for (_PeerFun& e : group) e.mapped = nullptr;
  // With the page's entries cleared, the mappings expected below can only come from the drive.
  page->ReadSelected();
  EXPECT_EQ(Boxes(), std::vector<QString>{"Read."});
  EXPECT_EQ(Mapped(2, 0, 0), "H0E-12");
  EXPECT_EQ(Mapped(2, 0, 1), "H0E-14");
  EXPECT_EQ(Mapped(2, 1, 1), "H0E-14");
  EXPECT_EQ(Mapped(2, 2, 0), "H0F-02");
  EXPECT_EQ(Combo(2, 0)->currentText(), "H0F-02 32bit");

  // A foreign pair on the drive reads as no mapping.
  ASSERT_TRUE(bus.Station(3)->Model().SetValue(0x1D00, 0x6040));
  // Only the first word was replaced; the second still holds 0x1310, yet the pair as a whole must
  // read as unmapped.
  page->ReadSelected();
  Boxes();
  EXPECT_EQ(Mapped(2, 0, 0), "none");
  EXPECT_EQ(Combo(0, 0)->currentIndex(), 0);
}

TEST_F(DpBridge, ARefusedWordIsReportedAndWordOneGetsItsValueBack) {
  Choose(2);
  // A starting value other than the 0x200E that the write puts there, so that a restored word can
  // be told from one left half written.
  ASSERT_TRUE(bus.Station(2)->Model().SetValue(0x1D00, 0x2010));
  Pick(Combo(0, 0), "H0E-12");
  // Refuses the second word of the pair, so the first has already reached the drive when the write
  // fails.
  watches[2]->RefuseWrites(0x1D01, 0x04, 1);
  page->WriteSelected();
  EXPECT_EQ(Boxes(), std::vector<QString>{"Writing failed.\nOUT 01 OUT 1"});
  EXPECT_EQ(Reg(2, 0x1D00), 0x2010);

  // Reading all: one box, a line per drive; a silent drive is named as failed
  // (each of its requests waits out the bus's own time-out).
  page->Model()->requestTimeoutMs = pdokit::kBusTimeoutMs;
  bus.Station(1)->Faults().Set(drivesim::SimFault::Silence, -1);
  page->ReadAll();
  // A single string, hence a single box. The failure at address 1 must not keep the drives after
  // it from being read.
  const std::vector<QString> read = {
      "Drive at address 1: reading the DP settings failed\nDrive at address 2: DP settings read\n"
      "Drive at address 3: DP settings read\n"};
  EXPECT_EQ(Boxes(), read);
  bus.Station(1)->Faults().Set(drivesim::SimFault::None, -1);
}

TEST_F(DpBridge, TheEditsKeepTheirRanges) {
  const pdokit::tagPageControls& c = page->Controls();
  // Setting the text is enough to trigger the check: 300 is refused at once and the field falls
  // back to 0.
  c.plcQ->setText("300");
  EXPECT_EQ(Boxes(), std::vector<QString>{"The value must lie from 0 to 255. Type it again."});
  EXPECT_EQ(c.plcQ->text(), "0");
  c.plcQ->setText("100");
  EXPECT_EQ(page->Model()->plcQBase, 100);
  page->SetMode(1);
  EXPECT_FALSE(c.exportButton->isVisible());
  page->SetMode(0);
  EXPECT_TRUE(c.exportButton->isVisible());
}

TEST_F(DpBridge, TheOnlineDrivesAreExportedAfterAReadAndTheHeldOnesWithoutIt) {
  Choose(1);
  Pick(Combo(0, 0), "H0A-12");
  page->WriteSelected();
  Choose(2);
  Pick(Combo(0, 0), "H0E-12");
  Pick(Combo(0, 1), "H0E-14");
  page->WriteSelected();
  Boxes();
  // The first output address in the export; the addresses expected in column J count up from it.
  page->Controls().plcQ->setText("100");

  // Online from address 1: the question, answered with OK, reads all first.
  QTemporaryDir dir;
  // The wrong ending is noticed only after the question and the read, as the order of the boxes
  // below shows.
  chosenFile = dir.filePath("plan.xls");
  page->Export();
  const std::vector<QString> asked = {"Upload the DP settings of the connected drives?",
                                      "Drive at address 1: DP settings read\nDrive at address 2: DP settings read\n"
                                      "Drive at address 3: DP settings read\n",
                                      "The export file name is wrong. Try again."};
  EXPECT_EQ(Boxes(), asked);
  chosenFile = dir.filePath("plan");
  // Cancel declines only the read; the export itself still goes on with what the page holds.
  CMessageBoxService::Instance()->PushAnswer(IDCANCEL);
  page->Export();
  EXPECT_EQ(Boxes().back(), "The settings were exported.");
  const QString written = dir.filePath("plan.xlsx");
  ASSERT_TRUE(QFile::exists(written));
  // QFile::copy does not overwrite, so a file left by an earlier run would otherwise stay.
  QFile::remove(OutputFolder() + "mapping-dpbridge.xlsx");
  QFile::copy(written, OutputFolder() + "mapping-dpbridge.xlsx");
  QString error;
  const QJsonObject book = officetest::ReadWithIndependentReader("read_xlsx_styles.py", written, &error);
  ASSERT_FALSE(book.isEmpty()) << error.toStdString();
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["name"].toString(), "Bridges of the online drives");
  const QJsonObject cells = sheet["cells"].toObject();
  EXPECT_EQ(cells["A1"].toString(), "Drives");
  EXPECT_EQ(cells["B1"].toString(), "Drives at consecutive addresses");
  EXPECT_EQ(cells["A2"].toInt(), 3);
  EXPECT_EQ(cells["B2"].toInt(), 3);
  EXPECT_EQ(cells["A8"].toString(), "Station1");
  EXPECT_EQ(cells["G8"].toString(), "H0A-12");
  EXPECT_EQ(cells["J8"].toInt(), 100);
  // Each drive takes nine rows: Station1 starts at row 8, Station2 at 17, and the totals follow
  // three drives at 8 + 3 * 9 = 35.
  EXPECT_EQ(cells["A17"].toString(), "Station2");
  EXPECT_EQ(cells["F21"].toString(), "OUT 1") << "the second half counts 1 to 4 again";
  EXPECT_EQ(cells["M24"].toString(), "IN 4");
  // Addresses run on across the drives: H0A-12 at 100, then H0E-12 at 102 and H0E-14 at 104.
  EXPECT_EQ(cells["J17"].toInt(), 102);
  EXPECT_EQ(cells["J18"].toInt(), 104);
  EXPECT_EQ(cells["H18"].toString(), "H1D-02 : 0x200E");
  EXPECT_EQ(cells["I18"].toString(), "H1D-03 : 0x1510");
  // The three OUT codes picked above, counted over all the drives.
  EXPECT_EQ(cells["J35"].toString(), "OUT: 3");

  // No drive online: the held configuration of the count given.
  db->CreateISetDeviceInfo("RZ470_2")->CloseConnect("RZ470_2");
  // No tick runs to notice the closed connection, so the flags are cleared by hand.
  for (auto& d : page->Model()->drives) d.online = false;
  page->Controls().exportCount->setText("2");
  chosenFile = dir.filePath("held");
  page->Export();
  // One box only: with no drive online, the question about uploading is not asked.
  EXPECT_EQ(Boxes(), (std::vector<QString>{"The settings were exported."}));
  const QJsonObject held =
      officetest::ReadWithIndependentReader("read_xlsx_styles.py", dir.filePath("held.xlsx"), &error);
  const QJsonObject heldSheet = held["sheets"].toArray()[0].toObject();
  EXPECT_EQ(heldSheet["name"].toString(), "Bridges of all drives");
  EXPECT_EQ(heldSheet["cells"].toObject()["A2"].toInt(), 30);
  EXPECT_EQ(heldSheet["cells"].toObject()["B2"].toInt(), 2);
  // A count of 0 is refused with a message instead of giving an empty export.
  page->Controls().exportCount->setText("0");
  page->Export();
  EXPECT_EQ(Boxes(), std::vector<QString>{"Set the number of drives to export."});
}

}  // namespace
