// The mapping page as the engineer uses it, on a device of bus modules
// without a link: the drive list by bus address, the modes, the enabling of
// a group's rows, refused choices, the PLC and export-count edits, the kind
// of an offline drive, the export of the held configuration with its file
// rule and replace question; and the pictures build/test-output/mapping-*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "fakedeviceinfo.h"
#include "mappingdesk/mappingdeskdlg.h"
#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdocontroller.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "paramcatalog/funcode.h"
#include "pdotestbus.h"
#include "qstringprint.h"
#include "winui/messages.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

using pdotest::FakeModule;

// Creates the folder on demand, so saving a picture does not depend on an earlier test.
QString OutputFolder() {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/");
}

// Stands in for the file dialog and answers with the string it points to. Because it keeps a
// pointer and not a copy, a test can change chosenFile after Open, and the next export sees the
// new path.
class FixedFile : public pdokit::IExportFileDialog {
 public:
  explicit FixedFile(QString* path) : path_(path) {}
  QString SaveFileName(QWidget*, const QString&) override { return *path_; }

 private:
  QString* path_;
};

// Builds the real page on a fake device and a scripted message box service, so a test can act as
// the user and then read controls, model and shown boxes. Each test calls Open first; before that,
// page is null.
class MappingPage : public ::testing::Test {
 protected:
  void SetUp() override {
    pdotest::InstallLanguages();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  // The page for drives at the addresses given (type Inverter unless told), those in `online` online.
  void Open(std::vector<FakeModule> modules) {
    // The modules, name and accessor must be set before Create, so that the page starts with the
    // drives of the test. The page is a child of host, which deletes it.
    device.modules = std::move(modules);
    host.resize(1120, 540);
    page = new CMappingDeskDlg(&host);
    page->SetDeviceName("TQ470_1");
    page->SetDeviceAccessor(&device);
    page->setGeometry(host.rect());
    ASSERT_TRUE(page->Create());
    page->show();
    host.show();
    page->Controller()->SetFileDialog(std::make_unique<FixedFile>(&chosenFile));
    QApplication::processEvents();
  }
  static FakeModule Module(int id, unsigned address, bool online, const char* type = "Inverter") {
    FakeModule m;
    m.id = id;
    m.address = address;
    m.online = online;
    m.type = type;
    return m;
  }
  CZelkComboBox* Combo(int group, int row) { return page->Controls().combos[group][row]; }
  // The user picks item `index` of a combo: the combo posts its change to the page.
  void Pick(CZelkComboBox* combo, int index) {
    // Setting the index from code does not emit activated, which Qt keeps for choices by the user,
    // so the signal is sent by hand. Processing events then delivers the change the combo has
    // posted.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QApplication::processEvents();
  }
  // Item texts carry the width after the number, as in "H0E-14 32bit", so the search goes by the
  // start of the text. The result is -1 when the list lacks the code.
  int Item(CZelkComboBox* combo, const char* number) { return combo->findText(number, Qt::MatchStartsWith); }
  void Click(int id) {
    // The command goes straight to the page without passing through the button, so this works for
    // a disabled button too and does not press or check the widget itself.
    page->OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
    QApplication::processEvents();
  }
  // Returns the text numbers shown since the last call and empties the record, so each check
  // covers only the steps just before it. Scripted mode is set again after the reset, as in SetUp.
  std::vector<int> Boxes() {
    std::vector<int> out = CMessageBoxService::Instance()->ShownTextNumbers();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  bool Enabled(int group, int row) { return Combo(group, row)->isEnabled(); }
  void Snap(QWidget* w, const char* name) { EXPECT_TRUE(w->grab().save(OutputFolder() + name)); }

  // Members are destroyed in reverse order, so host and the page in it go before the device that
  // the page holds a pointer to.
  pdotest::FakeDeviceInfo device;
  QWidget host;
  CMappingDeskDlg* page = nullptr;
  QString chosenFile;
};

TEST_F(MappingPage, TheDriveListFollowsTheDrivesOnlineByAddress) {
  // Ids, addresses and list order all differ here on purpose of the check: the module with id 7
  // comes first but has address 3, so it must appear as the third drive.
  Open({Module(7, 3, true), Module(5, 1, true), Module(6, 2, false)});
  const pdokit::tagPageControls& c = page->Controls();
  EXPECT_TRUE(c.radios[0]->isEnabled());
  EXPECT_FALSE(c.radios[1]->isEnabled());
  EXPECT_TRUE(c.radios[2]->isEnabled());
  EXPECT_EQ(c.radios[1]->text(), "Drive 2\nOffline");
  EXPECT_EQ(c.radios[2]->text(), "Drive 3\nOnline");
  EXPECT_TRUE(c.radios[0]->isChecked()) << "the first online drive is chosen";
  EXPECT_EQ(page->Model()->selectedSlot, 0);
  // With a drive online, the kind cannot be chosen by hand for any of these slots, not even for
  // slot 10, which has no module.
  for (int i : {0, 1, 2, 10}) EXPECT_FALSE(c.kinds[i]->isEnabled()) << i;
  EXPECT_FALSE(c.exportCount->isEnabled());
  EXPECT_EQ(c.kinds[2]->currentText(), "Inverter");
  EXPECT_EQ(c.groups[0]->title(), "OUT 01");
  // The second group continues the count of the first: row 0 gives 0 + 1 + 4 = 5, and row 3 gives
  // 8.
  EXPECT_EQ(c.labels[1][0]->text(), "OUT 5");
  EXPECT_EQ(c.labels[3][3]->text(), "IN 8");
  EXPECT_EQ(Combo(0, 0)->itemText(0), "NULL ");
  EXPECT_EQ(Combo(0, 0)->itemText(Item(Combo(0, 0), "H0E-14")), "H0E-14 32bit");
  EXPECT_EQ(Combo(2, 0)->itemText(Item(Combo(2, 0), "H0F-04")), "H0F-04 16bit");

  // Drive 3 goes offline: the next tick says so.
  device.modules[0].online = false;
  // The module changed above is the first in the list but has address 3, so radio 2 is the one
  // that must follow.
  page->Tick();
  EXPECT_FALSE(c.radios[2]->isEnabled());
  EXPECT_EQ(c.radios[2]->text(), "Drive 3\nOffline");
  Snap(&host, "mapping-dp.png");
}

TEST_F(MappingPage, ModesChangeTheLabelsAndTheExportButtonOnly) {
  Open({Module(1, 1, true)});
  // A code is mapped before the switch, so the test can show that changing the mode leaves the
  // model's entries alone.
  Pick(Combo(0, 0), Item(Combo(0, 0), "H0E-12"));
  Click(pdokit::kModeCanOpen);
  const pdokit::tagPageControls& c = page->Controls();
  EXPECT_FALSE(c.exportButton->isEnabled());
  EXPECT_TRUE(c.modeCanOpen->isChecked());
  EXPECT_FALSE(c.modeDp->isChecked());
  for (int g = 0; g < 4; ++g) {
    // In this mode the numbering starts again in each group, so the second group also begins at 1
    // and not at 5.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(c.labels[g][r]->text(), QStringLiteral("SubIndex %1").arg(r + 1));
  }
  EXPECT_EQ(c.groups[2]->title(), "TPD 01");
  EXPECT_EQ(Combo(0, 0)->currentText(), "H0E-12 16bit") << "the entries keep their codes";
  EXPECT_EQ(page->Model()->EntryCode(0, 0, 0)->number, "H0E-12");
  Snap(&host, "mapping-canopen.png");
  Click(pdokit::kModeDp);
  EXPECT_TRUE(c.exportButton->isEnabled());
  EXPECT_EQ(c.labels[0][0]->text(), "OUT 1");
}

TEST_F(MappingPage, ARowOpensOnlyAfterTheRowBeforeItMapsACode) {
  Open({Module(1, 1, true)});
  EXPECT_TRUE(Enabled(0, 0));
  // Row 0 is open from the start; the next row waits for a code in the one before it.
  EXPECT_FALSE(Enabled(0, 1));
  Pick(Combo(0, 0), Item(Combo(0, 0), "H0E-12"));
  EXPECT_TRUE(Enabled(0, 1));
  EXPECT_FALSE(Enabled(0, 2));
  Pick(Combo(0, 1), Item(Combo(0, 1), "H0E-14"));
  EXPECT_TRUE(Enabled(0, 2));
  // "None" in row 0 closes rows 1 to 3, and they map nothing any more.
  Pick(Combo(0, 0), 0);
  EXPECT_FALSE(Enabled(0, 1));
  EXPECT_FALSE(Enabled(0, 2));
  EXPECT_FALSE(Enabled(0, 3));
  EXPECT_EQ(page->Model()->EntryCode(0, 0, 1), nullptr);
  // Rows 0 and 1 held 16 + 32 = 48 bits. A sum of 0 shows that row 1 lost its code too; had only
  // row 0 been cleared, 32 would remain.
  EXPECT_EQ(page->Model()->drives[0].bits[0], 0);
  EXPECT_TRUE(Enabled(1, 0)) << "other groups stay";
}

TEST_F(MappingPage, RefusedChoicesTellWhyAndTheComboGoesBack) {
  Open({Module(1, 1, true)});
  Pick(Combo(0, 0), Item(Combo(0, 0), "H0E-14"));
  Pick(Combo(0, 1), Item(Combo(0, 1), "H0E-16"));
  // Two codes of 32 bits fill the group to 64 without a complaint, so the refusal that follows
  // comes from the third.
  EXPECT_TRUE(Boxes().empty());
  Pick(Combo(0, 2), Item(Combo(0, 2), "H0E-14"));
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kGroupBits});
  EXPECT_EQ(Combo(0, 2)->currentIndex(), 0);
  // The refused code would have made 96 bits. The sum stays at 64, so the refusal did not reach
  // the model.
  EXPECT_EQ(page->Model()->drives[0].bits[0], 64);
  // Group 1 is still empty, so its bit sum cannot be the reason here; the code is refused for its
  // address.
  Pick(Combo(1, 0), Item(Combo(1, 0), "H0E-FF"));
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kNotMappable});
  EXPECT_EQ(Combo(1, 0)->currentIndex(), 0);
  EXPECT_EQ(page->Model()->EntryCode(0, 1, 0), nullptr);
}

TEST_F(MappingPage, EditsKeepTheirRangesAndShowWhatTheyHold) {
  Open({Module(1, 1, false), Module(2, 2, false)});
  const pdokit::tagPageControls& c = page->Controls();
  c.plcQ->setText("70000");
  // Setting the text is enough to trigger the check. The edit falls back to 0, and the model holds
  // the same value as the edit.
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kPlcRange});
  EXPECT_EQ(c.plcQ->text(), "0");
  EXPECT_EQ(page->Model()->plcQBase, 0);
  c.plcI->setText("2048");
  EXPECT_EQ(page->Model()->plcIBase, 2048);
  EXPECT_TRUE(Boxes().empty());

  ASSERT_TRUE(c.exportCount->isEnabled()) << "no drive is online";
  c.exportCount->setText("3");
  EXPECT_EQ(page->Model()->exportCount, 3);
  c.exportCount->setText("45");
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kCountAbove});
  // The edit falls back to 0, which the exporter takes as no limit of its own, not as zero drives.
  EXPECT_EQ(c.exportCount->text(), "0");
  EXPECT_EQ(page->Model()->exportCount, 0);
  c.exportCount->setText("-5");
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kCountBelow});
  EXPECT_EQ(c.exportCount->text(), "0");
  EXPECT_EQ(page->Model()->exportCount, 0) << "what the edit shows, not -5";
}

TEST_F(MappingPage, AnOfflineDriveTakesTheKindChosenForIt) {
  Open({Module(1, 1, false, "Rectifier")});
  const pdokit::tagPageControls& c = page->Controls();
  // Only address 1 has a module, yet the second drive can be selected while no drive is online.
  ASSERT_TRUE(c.radios[1]->isEnabled());
  // The command message does not go through the radio button, so the test sets the check itself
  // before sending it.
  c.radios[1]->setChecked(true);
  Click(pdokit::kDriveRadio + 1);
  EXPECT_TRUE(c.kinds[1]->isEnabled());
  EXPECT_FALSE(c.kinds[0]->isEnabled());
  // The combo index serves as the kind number, so the constant can be picked directly.
  Pick(c.kinds[1], CPDOModel::kServo);
  EXPECT_EQ(page->Model()->drives[1].kind, CPDOModel::kServo);
  EXPECT_GE(Item(Combo(0, 0), "H0C-12"), 0) << "the servo's lists";
  // The inverter's code must be gone from the combo: a negative index means that no item starts
  // with that number.
  EXPECT_LT(Item(Combo(0, 0), "H0E-12"), 0);
  Click(pdokit::kReadSelected);
  // Both reads are refused with their own text: one speaks of the selected drive, the other of
  // there being no drive online at all.
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kSelectedOffline});
  Click(pdokit::kReadAll);
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kNoneOnline});
}

TEST_F(MappingPage, TheHeldConfigurationIsExportedWithTheFileRule) {
  Open({Module(1, 1, false), Module(2, 2, false)});
  QTemporaryDir dir;
  Pick(Combo(0, 0), Item(Combo(0, 0), "H0E-12"));
  page->Controls().exportCount->setText("2");

  chosenFile = dir.filePath("plan.old.xls");
  Click(pdokit::kExport);
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kBadFileName});
  // The name with a second dot is refused before anything is written, so the folder must still be
  // empty.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  chosenFile = dir.filePath("plan");
  Click(pdokit::kExport);
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kExported});
  // A name without an extension gets .xlsx. Comparing the whole folder list also shows that no
  // other file was left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plan.xlsx"});
  const QDateTime first = QFileInfo(dir.filePath("plan.xlsx")).lastModified();

  // The question is about plan.xlsx, the file really written; No keeps it.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  chosenFile = dir.filePath("plan.xls");
  Click(pdokit::kExport);
  // The full records are read before Boxes, which would empty them; the question's text is needed
  // here, not just its number.
  const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
  // One box means that the question was asked and that no message about an export followed the
  // answer No.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, dir.filePath("plan.xlsx") + " already exists. Replace it?");
  // The unchanged time stamp shows that the file itself was not written again.
  EXPECT_EQ(QFileInfo(dir.filePath("plan.xlsx")).lastModified(), first);
  Boxes();

  // A folder that cannot take the file: told, never "exported".
  chosenFile = dir.filePath("missing/plan");
  // The subfolder does not exist, so this failure comes from saving and not from the rule for
  // names.
  Click(pdokit::kExport);
  EXPECT_EQ(Boxes(), std::vector<int>{mappingtext::kExportFailed});
}

TEST_F(MappingPage, TheWaitWindowOfAReadOfAllDrives) {
  Open({Module(1, 1, true)});
  CPDOCommProc* comm = page->Controller()->CommProc();
  // The window is made and driven directly by messages, so no read has to run and the values are
  // under the test's control.
  comm->CreateWaitDialog();
  CPDOWaitDlg* wait = comm->WaitDialog();
  wait->SetBaseText("Unit: Drive 2   - uploading parameters");
  wait->OnMessage(WM_PDO_WAIT, 1, 1);
  wait->OnMessage(WM_PDO_PROGRESS, 1, 33);
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(wait->Progress(), 33);
  // Showing the window sets the dots back to none, and no timer event has been handled since, so
  // the label is the bare text.
  EXPECT_EQ(wait->LabelText(), "Unit: Drive 2   - uploading parameters");
  wait->OnMessage(WM_PDO_PROGRESS, 1, 133);
  EXPECT_EQ(wait->Progress(), 100) << "above 100 shows full";
  // A value in the middle makes the bar visible as partly filled in the picture.
  wait->OnMessage(WM_PDO_PROGRESS, 1, 66);
  Snap(wait, "mapping-wait.png");
  wait->OnMessage(WM_PDO_WAIT, 0, 0);
  EXPECT_FALSE(wait->isVisible());
}

}  // namespace
