// The RZ330 and Kelq pages in the workbench, opened from the device tree as
// a user does, against the simulated drives of the samples:
//  - RZ330Bench: the RZ330 servo on COM1; its information (kind 90), fault
//    records (91) and motor parameters (54) show what the drive holds, the
//    motor page transfers through the H0D-04 handshake behind its wait
//    dialog, keeps files, opens the jog entry and stops a calibration's
//    shaft when the workbench closes its pages;
//  - KelqRack: four Kelq modules on COM1; the rack's home page (kind 17)
//    shows each station's registers, commands reach the module and a
//    guarded command goes back to 0 when the page closes, a rename reaches
//    the project and the tree; the fault log (kind 121) reads the first and
//    the last module and exports its workbook.
// Pictures rz330-*-workbench.png and kelq-*-workbench.png, the drives' write
// logs rz330-workbench-writes.log and kelq-workbench-writes.log, the files
// rz330-motor-workbench.csv and kelq-faultlog-workbench.xlsx, all in
// build/test-output/.
#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include "closerequests.h"
#include "devicetree.h"
#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/kelqstation.h"
#include "drivesim/rz330drive.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "drivesim/writelog.h"
#include "ioworker/waitdlg.h"
#include "kelqhome/mainiface.h"
#include "kelqjournal/explogdlg.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_devicehome.h"
#include "page_faultlog.h"
#include "page_rz330.h"
#include "pagemanager.h"
#include "paramcatalog/funcode.h"
#include "quicktimings.h"
#include "runfiles.h"
#include "rz330panel/rz330logic.h"
#include "rz330panel/rz330pages.h"
#include "rz330testtimings.h"
#include "shellfixture.h"
#include "simclient.h"
#include "win/paths.h"
#include "winui/messages.h"
#include "zelkcontrols/editlistctrl.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;
using namespace shell;

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

// The item below `parent` (at any depth) with that text.
QTreeWidgetItem* FindBelow(QTreeWidgetItem* parent, const QString& text) {
  for (int i = 0; parent && i < parent->childCount(); ++i) {
    QTreeWidgetItem* c = parent->child(i);
    if (c->text(0) == text) return c;
    if (QTreeWidgetItem* d = FindBelow(c, text)) return d;
  }
  return nullptr;
}

// The workbench on a sample project whose device sits on COM1.
class FamilyWorkbench : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
  }
  void TearDown() override {
    ShellTest::TearDown();
    CDeviceView::SetStartGuardMs(1000);
  }
  bool StartOn(drivesim::CDriveSim& line, const QString& sample) {
    if (!WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder->Path("config/ports.ini"))) return false;
    if (!Start({Sample(sample)})) return false;
    Frame()->resize(1600, 1000);
    ResetBoxes();
    return true;
  }
  static void ResetBoxes() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  // Double-clicks the device's entry of that name in the tree; the page it
  // shows (null when another kind or none).
  template <class Page>
  Page* OpenEntry(const QString& device, const QString& entry) {
    CDeviceView* tree = Frame()->DeviceTree();
    QTreeWidgetItem* item = FindBelow(tree->DeviceItem(device), entry);
    EXPECT_NE(item, nullptr) << entry.toStdString();
    if (!item) return nullptr;
    tree->OnDoubleClicked(item);
    QApplication::processEvents();
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<Page*>(f->View()) : nullptr;
  }
};

// ---- RZ330Bench ------------------------------------------------------------------------------

const QString kServo = QStringLiteral("RZ330_1");

class RZ330Workbench : public FamilyWorkbench {
 protected:
  void SetUp() override {
    FamilyWorkbench::SetUp();
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kRZ330Definition, drivesim::kServoFamily));
    rz = std::make_unique<drivesim::CRZ330Drive>(line);
    rz->SetCommandMs(30);
    rz->SetCalibrationMs(150);
    ASSERT_TRUE(line.Start());
    timings = RZ330TestTimings();
    SetRZ330PageTimings(timings);
    ASSERT_TRUE(StartOn(line, "RZ330Bench"));
    ASSERT_EQ(Command(kCmdConnect), 1);
  }
  void TearDown() override {
    FamilyWorkbench::TearDown();
    SetRZ330PageTimings(RZ330_TIMINGS());
    SetRZ330HelpOpener(nullptr);
    if (rz) rz->Servo().WriteLog().SaveTo(Out(logName));
    rz.reset();
    line.Stop();
  }
  qint64 Register(WORD address) {
    qint64 v = -1;
    line.Model().GetValue(address, v);
    return v;
  }
  std::vector<int> Writes(WORD address) { return rz->Servo().Writes(address); }
  static void Click(QWidget* page, int id) { PostMessage(HWND(page), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(id), 0); }
  CRZMTDlg* OpenMotorPage() {
    auto* host = OpenEntry<CPage_14>(kServo, "Motor parameters");
    return host && host->Facade() ? host->Facade()->MtWnd() : nullptr;
  }
  static bool Idle(CRZMTDlg* p) {
    return WaitFor([&] { return !p->Transferring(); });
  }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CRZ330Drive> rz;
  RZ330_TIMINGS timings;
  QString logName = QStringLiteral("rz330-workbench-writes.log");
};

TEST_F(RZ330Workbench, InformationAndFaultRecordsShowWhatTheDriveHolds) {
  rz->Servo().SetFirmwareVersion(312);             // H01-00 3.12
  ASSERT_TRUE(line.Model().SetValue(0x0101, 45));  // H01-01 4.5
  ASSERT_TRUE(line.Model().SetValue(0x0102, 9021));
  ASSERT_TRUE(line.Model().SetValue(0x0005, 14020));  // H00-05: the motor
  ASSERT_TRUE(line.Model().SetValue(0x0004, 17));     // H00-04 1.7
  ASSERT_TRUE(line.Model().SetValue(0x001E, 0x13));   // H00-30
  ASSERT_TRUE(line.Model().SetValue(0x001F, 4194304));
  auto* infoHost = OpenEntry<CPage_11>(kServo, "Drive information");
  ASSERT_NE(infoHost, nullptr) << "page kind 90";
  CRZBaseParaDlg* info = infoHost->Facade()->ParaWnd();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->parentWidget(), infoHost);
  EXPECT_GT(info->height(), 300) << "the page fills the client below the band";
  Click(info, CRZBaseParaDlg::IDC_REFRESH);
  ASSERT_TRUE(WaitFor([&] { return info->ValueText(7) == "4194304"; }));
  EXPECT_EQ(info->ValueText(1), "3.12");
  EXPECT_EQ(info->ValueText(2), "4.5");
  EXPECT_EQ(info->ValueText(3), "9021");
  EXPECT_EQ(info->ValueText(5), "1.7");
  EXPECT_EQ(info->ValueText(6), "0x0013") << "H00-30 in its own radix, as every page shows it";
  EXPECT_TRUE(infoHost->grab().save(Out("rz330-info-workbench.png")));

  // Ten records: the shown values are the drive's, the selection back at 0.
  for (int r = 0; r < drivesim::kRZ330Records; ++r) {
    drivesim::tagRZ330Record rec;
    rec.words[0] = static_cast<WORD>(r == 0 ? 0x1A33 : 0x0201 + r);
    rec.words[2] = static_cast<WORD>(100 + r);
    rec.words[3] = static_cast<WORD>(-150 + r);
    rec.words[6] = static_cast<WORD>(5400 + r);
    rz->SetRecord(r, rec);
  }
  ASSERT_TRUE(line.Model().SetValue(drivesim::kRZ330RecordSelect, 4));
  auto* faultHost = OpenEntry<CPage_12>(kServo, "Fault records");
  ASSERT_NE(faultHost, nullptr) << "page kind 91";
  CRZBaseErrorDlg* faults = faultHost->Facade()->ErrorWnd();
  ASSERT_NE(faults, nullptr);
  Click(faults, CRZBaseErrorDlg::IDC_REFRESH);
  ASSERT_TRUE(WaitFor([&] { return faults->Cell(9, 0) == "20a"; }));
  EXPECT_EQ(faults->Cell(0, 0), "a33");
  for (int r = 0; r < drivesim::kRZ330Records; ++r) {
    EXPECT_EQ(faults->Cell(r, 1), QString::number((100 + r) / 10.0, 'f', 1)) << r;
    EXPECT_EQ(faults->Cell(r, 2), QString::number(-150 + r)) << r;
    EXPECT_EQ(faults->Cell(r, 5), QString::number((5400 + r) / 10.0, 'f', 1)) << r;
  }
  EXPECT_EQ(Register(drivesim::kRZ330RecordSelect), 0);
  // The help of a record is the device's own page, a local file.
  QStringList opened;
  SetRZ330HelpOpener([&](const QString& path) {
    opened << path;
    return true;
  });
  EXPECT_TRUE(faults->OpenHelp(0));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("/Err/a33.html")) << opened[0].toStdString();
  EXPECT_TRUE(QFile::exists(opened[0]));
  EXPECT_TRUE(faultHost->grab().save(Out("rz330-faults-workbench.png")));
  // One click, one clear.
  Click(faults, CRZBaseErrorDlg::IDC_CLEAR);
  ASSERT_TRUE(WaitFor([&] { return Writes(drivesim::kRZ330ClearRecords).size() == 1; }));
  EXPECT_EQ(rz->Record(0).words[0], 0);

  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  EXPECT_EQ(Writes(drivesim::kRZ330ClearRecords), std::vector<int>({2}));
}

TEST_F(RZ330Workbench, TheMotorPageReadsWritesKeepsFilesAndOpensTheJogEntry) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr) << "page kind 54";
  ASSERT_EQ(p->Entries().size(), 31u);
  // Every motor parameter gets a value of its own in the drive.
  std::vector<qint64> held;
  for (std::size_t i = 0; i < p->Entries().size(); ++i) {
    const CFunCode* code = p->Entries()[i].code;
    const qint64 low = std::max<qint64>(code->minimum, 0);
    const qint64 span = std::max<qint64>(code->maximum - low + 1, 1);
    const qint64 v = low + static_cast<qint64>(3 * i + 1) % span;
    ASSERT_TRUE(line.Model().SetValue(static_cast<WORD>(code->regAddr), v)) << i;
    held.push_back(v);
  }
  ASSERT_TRUE(line.Model().SetValue(0x0000, 14500));  // H00-00: an absolute-encoder motor
  p->SelectAll(true);
  Click(p, CRZMTDlg::IDC_READ);
  ASSERT_TRUE(WaitFor([&] { return p->Transferring(); }));
  // The workbench's commands wait behind the wait dialog; the stop of every drive does not.
  EXPECT_TRUE(Frame()->CommandsHeld()) << "the workbench waits behind the wait dialog";
  EXPECT_TRUE(Frame()->isEnabled());
  ASSERT_TRUE(Idle(p));
  EXPECT_FALSE(Frame()->CommandsHeld());
  EXPECT_FALSE(p->WaitDialog()->isVisible());
  EXPECT_EQ(Boxes(), std::vector<int>({850}));
  for (std::size_t i = 0; i < held.size(); ++i) {
    const CFunCode* code = p->Entries()[i].code;
    EXPECT_EQ(rz330::CellNumber(*code, p->ValueCell(static_cast<int>(i))), held[i])
        << p->Entries()[i].tag.toStdString();
  }
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({2}));

  // Edited in place and written: the drive holds the value, committed once.
  const int speed = p->RowOf("Mt_12");
  ASSERT_GE(speed, 0);
  p->SelectAll(false);
  CEditListCtrl* list = p->List();
  ASSERT_TRUE(list->BeginEdit(speed, 2));
  list->Edit()->setText("2800");
  SendMessage(HWND(list), WM_EDITLIST_EDIT_DONE, 0, 0);
  EXPECT_TRUE(list->GetCheck(speed));
  ResetBoxes();
  Click(p, CRZMTDlg::IDC_WRITE);
  ASSERT_TRUE(WaitFor([&] { return p->Transferring(); }));
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Boxes(), std::vector<int>({853}));
  EXPECT_EQ(Register(0x000E), 2800);  // H00-14
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({2, 1}));
  EXPECT_TRUE(Frame()->grab().save(Out("rz330-motor-workbench.png")));

  // Saved and opened again: the values come back as pending values; a bad
  // file changes nothing.
  simclient::RunFiles run;
  const QString file = run.Path("rz330-motor-workbench.csv");
  ASSERT_TRUE(p->SaveFile(file));
  list->SetItemText(speed, 2, "100");
  ASSERT_TRUE(p->LoadFile(file));
  EXPECT_EQ(p->ValueCell(speed), "2800");
  EXPECT_EQ(p->Entries()[speed].code->GetAmendValue(), 2800u);
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bad = in.readAll();
  in.close();
  bad.replace("Mt_12,H00-14,", "Mt_12,H00-14,x,");
  const QString badFile = run.Path("rz330-motor-workbench-bad.csv");
  QFile out(badFile);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bad);
  out.close();
  p->Entries()[speed].code->SetAmendValue(1234);
  ResetBoxes();
  EXPECT_FALSE(p->LoadFile(badFile));
  EXPECT_EQ(Boxes(), std::vector<int>({rz330::kTextFileShifted}));
  EXPECT_EQ(p->Entries()[speed].code->GetAmendValue(), 1234u);
  EXPECT_EQ(Register(0x000E), 2800);
  run.Keep(file);
  run.Keep(badFile);

  // The jog button opens the device's jog entry (its name is text 855).
  CPageManager* pages = CPageManager::Instance();
  CZelkFormView* motorView = pages->ActiveView();
  Click(p, CRZMTDlg::IDC_JOG);
  ASSERT_TRUE(WaitFor([&] { return pages->ActiveView() != motorView; }));
  EXPECT_EQ(pages->ActiveView()->m_strTitle, "Jog");
}

TEST_F(RZ330Workbench, ACalibrationEndsWithTheDriveAndStopsWhenThePagesClose) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  CMtCalibDlg* d = p->OpenCalibration(CMtCalibDlg::Kind::Init);
  ASSERT_NE(d, nullptr);
  d->Start();
  ASSERT_TRUE(WaitFor([&] { return !d->Running(); }));
  EXPECT_EQ(d->GetResult(), CMtCalibDlg::Result::Succeeded);
  EXPECT_EQ(d->ResultText(), 862);
  EXPECT_TRUE(d->grab().save(Out("rz330-calibration-workbench.png")));
  d->close();
  ASSERT_TRUE(WaitFor([&] { return p->Calibration() == nullptr; }));
  EXPECT_TRUE(Writes(drivesim::kRZ330ServoOn).empty()) << "the drive ended the run itself";

  // A run the drive does not end: the workbench closing its pages stops
  // the shaft (the command := 0, then servo off).
  rz->SetCalibrationMs(100000);
  RZ330_TIMINGS slow = timings;
  slow.initStepMs = 50;
  SetRZ330PageTimings(slow);
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  d = p->OpenCalibration(CMtCalibDlg::Kind::Init);
  ASSERT_NE(d, nullptr);
  d->Start();
  ASSERT_TRUE(WaitFor([&] { return rz->ShaftRpm() > 30.0; }));
  const int stopped = rz->RunsStopped();
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  EXPECT_EQ(Writes(drivesim::kRZ330InitCommand).back(), 0);
  EXPECT_EQ(Writes(drivesim::kRZ330ServoOn), std::vector<int>({0}));
  ASSERT_TRUE(WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  EXPECT_EQ(rz->RunsStopped(), stopped + 1);
}

// ---- KelqRack ------------------------------------------------------------------------------

const QString kRack = QStringLiteral("KQ-Rack_A");
constexpr int kKelqModules = 4;

class KelqWorkbench : public FamilyWorkbench {
 protected:
  void SetUp() override {
    FamilyWorkbench::SetUp();
    // As drivesim --kelq 1,2,3,4: a rectifier, then inverters of two models.
    for (int k = 0; k < kKelqModules; ++k) {
      const char* detail = k == 0 ? "Rectifier/KQ-R100" : k % 2 ? "Inverter/KQ-I200" : "Inverter/KQ-I400";
      drivesim::CDefinitionModelLoader loader(
          win::ProgramFolder() + "device/VivuZazudu_DEZir/Module/" + detail + "/FuncCodeInf 1.0/FunCodeInf.xml",
          "VivuZazudu_DEZir");
      drivesim::CBusStation& st = bus.AddStation(static_cast<BYTE>(k + 1));
      QString error;
      ASSERT_TRUE(st.LoadModel(loader, &error)) << error.toStdString();
      std::vector<BYTE> plate(drivesim::kNameplateBytes, 0);
      plate[7] = static_cast<BYTE>(10 + k);  // V1.0 ...
      st.SetNameplate(plate);
      memories.push_back(std::make_unique<drivesim::CKelqFaultMemory>(st));
      watches.push_back(std::make_unique<drivesim::CStationWatch>(st));
    }
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    shelltest::QuickKelqTimings();
    ASSERT_TRUE(StartOn(line, "KelqRack"));
    ASSERT_EQ(Command(kCmdConnect), 1) << "the sample project loads and connects";
  }
  void TearDown() override {
    std::vector<const drivesim::CStationWatch*> all;
    for (const auto& w : watches) all.push_back(w.get());
    drivesim::SaveStationWrites(Out("kelq-workbench-writes.log"), all);
    FamilyWorkbench::TearDown();
    CPage_13::SetKelqTimings(kelq::tagKelqTimings());
    CPage_20::SetTimings(kelqlog::tagReadTimings());
    watches.clear();
    memories.clear();
    bus.SetOutput({});
    line.Stop();
  }
  drivesim::CBusStation& Station(int k) { return *bus.Station(static_cast<BYTE>(k + 1)); }
  qint64 Reg(int k, WORD address) {
    qint64 v = -1;
    Station(k).Model().GetValue(address, v);
    return v;
  }
  // The text a monitor row shows for the station's register now.
  QString StationText(int k, const CFunCode& code) {
    CFunCode c = code;
    c.SetCurValue(static_cast<unsigned>(Reg(k, static_cast<WORD>(code.regAddr))));
    return c.GetFCodeShowValue(1);
  }
  bool TilesMatchStations(CMainIFaceDlg* home) {
    for (int k = 0; k < home->TileCount(); ++k) {
      CDriveDlg* t = home->Tile(k);
      const auto& monitors = t->Module()->monitors;
      if (monitors.empty()) return false;
      for (std::size_t r = 0; r < monitors.size(); ++r)
        if (t->ValueText(3 + static_cast<int>(r)) != StationText(k, monitors[r])) return false;
    }
    return true;
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CKelqFaultMemory>> memories;
  std::vector<std::unique_ptr<drivesim::CStationWatch>> watches;
};

TEST_F(KelqWorkbench, TheHomePageShowsTheStationsAndItsCommandsReachThem) {
  auto* page = OpenEntry<CPage_13>(kRack, "Home page");
  ASSERT_NE(page, nullptr) << "page kind 17";
  ASSERT_NE(page->KelqHome(), nullptr) << "a Kelq rack's home is the Kelq main interface";
  CMainIFaceDlg* home = page->KelqHome()->Window();
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(home->TileCount(), kKelqModules);
  // Each monitor register of each station a value of its own.
  for (int k = 0; k < kKelqModules; ++k) {
    const auto& monitors = home->Tile(k)->Module()->monitors;
    for (std::size_t r = 0; r < monitors.size(); ++r) {
      const qint64 low = std::max<qint64>(monitors[r].minimum, 0);
      const qint64 span = std::max<qint64>(monitors[r].maximum - low + 1, 1);
      ASSERT_TRUE(Station(k).Model().SetValue(static_cast<WORD>(monitors[r].regAddr),
                                              low + (101 * (k + 1) + 7 * static_cast<qint64>(r)) % span));
    }
  }
  ASSERT_TRUE(WaitFor([&] { return TilesMatchStations(home) && home->Tile(kKelqModules - 1)->ValueText(0) != "--"; }));
  for (int k = 0; k < kKelqModules; ++k) {
    EXPECT_EQ(home->Tile(k)->ValueText(0), QString("V1.%1").arg(k)) << "the nameplate's version";
    const char* models[] = {"KQ-R100", "KQ-I200", "KQ-I200", "KQ-I400"};  // as the project lists them
    EXPECT_EQ(home->Tile(k)->ValueText(1), QString(models[k])) << "the module's model, not its bus address";
  }
  EXPECT_TRUE(page->grab().save(Out("kelq-home-workbench.png")));

  // A command: fault reset.
  ResetBoxes();
  CDriveDlg* tile = home->Tile(1);
  ASSERT_EQ(tile->ButtonCount(), 2);
  tile->WriteCommand(0);
  EXPECT_EQ(Reg(1, 0x0C00), 1);
  // The guarded command refused while the module is not ready, then run.
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x2000));
  tile->WriteCommand(1);
  ASSERT_TRUE(WaitFor([&] { return !home->CommandRunning(); }));
  EXPECT_EQ(Boxes(), std::vector<int>({5021}));
  EXPECT_EQ(Reg(1, 0x0D05), 0);
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  tile->WriteCommand(1);
  ASSERT_TRUE(WaitFor([&] { return Reg(1, 0x0D00) == 1; }));
  EXPECT_EQ(Reg(1, 0x0D05), 1);

  // A rename reaches the project and the tree.
  CDriveDlg* first = home->Tile(0);
  first->BeginRename();
  ASSERT_NE(first->NameEdit(), nullptr);
  first->NameEdit()->setText("Feed");
  first->EndRename();
  IGetDeviceInfo* get = CProjProc::Instance()->GetDeviceInfo(kRack);
  ASSERT_NE(get, nullptr);
  const QString renamed = get->GetModuleName(0, kRack);
  EXPECT_TRUE(renamed.startsWith("Feed")) << renamed.toStdString();
  EXPECT_EQ(first->TitleText(), renamed);
  QTreeWidget* tree = Frame()->DeviceTree()->Tree();
  EXPECT_FALSE(tree->findItems(renamed, Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  EXPECT_TRUE(tree->findItems("KQ-R100_1", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

  // Closed while its worker polls: the guarded command goes back to 0.
  ASSERT_TRUE(WaitFor([&] { return home->Sweeps() >= 2; }));
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  EXPECT_EQ(Reg(1, 0x0D05), 0);
}

// The tab closed on a line that repeats replies, where every read waits for
// the line to fall silent and the monitor's keep-alives go ahead of the
// page's worker: the guarded command's reset is the first request of the
// close (only one already under way may go before it), its strobe follows,
// both within one command time-out of the click, and the window is back in
// its event loop within one command time-out. The close once joined the
// workers first, whose one read in doubt took seconds.
TEST_F(KelqWorkbench, ClosingTheTabOnALineThatRepeatsRepliesResetsFirst) {
  // The page's own time-outs (a command's one second), quick pauses: a slow
  // machine (the sanitizers) keeps within a bound of one time-out.
  kelq::tagKelqTimings timings;
  timings.refreshMs = 30;
  timings.sweepMs = 20;
  timings.gapMs = 1;
  CPage_13::SetKelqTimings(timings);
  CPageProc::Instance()->CloseAllPages();  // the home page the connect opened, with the suite's timings
  QApplication::processEvents();
  auto* page = OpenEntry<CPage_13>(kRack, "Home page");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->KelqHome(), nullptr);
  CMainIFaceDlg* home = page->KelqHome()->Window();
  ASSERT_TRUE(WaitFor([&] { return home->Sweeps() >= 2; }));
  ASSERT_TRUE(Station(1).Model().SetValue(0x1D12, 0x1000));
  ASSERT_TRUE(Station(1).Model().SetValue(0x0200, 1));
  CSkinBtnEx* run = home->Tile(1)->Button(1);
  ASSERT_NE(run, nullptr);
  QTest::mouseClick(run, Qt::LeftButton, Qt::NoModifier, run->rect().center());
  ASSERT_TRUE(WaitFor([&] { return Reg(1, 0x0D00) == 1 && !home->CommandRunning(); }));
  ASSERT_EQ(Reg(1, 0x0D05), 1);
  CDataSrvBase* srv = home->Service();
  ASSERT_NE(srv, nullptr);
  Station(3).Faults().SetDuplicateGapMs(20);
  Station(3).Faults().Set(drivesim::SimFault::DuplicateReply, 3);
  ASSERT_TRUE(WaitFor([&] { return srv->IsLineDistrusted(); }));
  QTabBar* tabs = Frame()->PageArea()->TabBar();
  QWidget* close = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
  ASSERT_NE(close, nullptr);
  shelltest::CCloseRequests line({&Station(0), &Station(1), &Station(2), &Station(3)});
  const unsigned commandMs = home->Timings().commandMs;
  ASSERT_EQ(commandMs, timings.commandMs);
  line.Mark();
  const auto clicked = std::chrono::steady_clock::now();
  QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
  const auto back = std::chrono::steady_clock::now();
  EXPECT_LE(back - clicked, std::chrono::milliseconds(commandMs + 500)) << "the window waited for the line";
  const std::vector<drivesim::tagLoggedRequest> requests = line.Requests();
  const int reset = shelltest::CCloseRequests::FirstWrite(requests, 2, 0x0D05, 0);
  const int strobe = shelltest::CCloseRequests::FirstWrite(requests, 2, 0x0D00, 1);
  ASSERT_GE(reset, 0) << shelltest::CCloseRequests::Listed(requests);
  EXPECT_LE(reset, 1) << "requests ahead of the reset:\n" << shelltest::CCloseRequests::Listed(requests);
  EXPECT_LE(requests[static_cast<std::size_t>(reset)].us, (commandMs + 100) * 1000)
      << shelltest::CCloseRequests::Listed(requests);
  ASSERT_GT(strobe, reset) << "the strobe follows the 0\n" << shelltest::CCloseRequests::Listed(requests);
  EXPECT_LE(requests[static_cast<std::size_t>(strobe)].us, (commandMs + 100) * 1000)
      << shelltest::CCloseRequests::Listed(requests);
  EXPECT_EQ(Reg(1, 0x0D05), 0);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

drivesim::tagKelqSnap Snap(int code, int setHz) {
  drivesim::tagKelqSnap s;
  s.code = static_cast<std::int16_t>(code);
  s.setHz = static_cast<std::int16_t>(setHz);
  s.busVoltage = 5400;
  s.driveTemp = 20;
  return s;
}

// On a window narrower than the rack's widest row and lower than 650 px the
// Kelq home is laid out 950 px high and as wide as that row, and the page
// scrolls to all of it; Ctrl+1 .. Ctrl+9 are the page's while it is open.
TEST_F(KelqWorkbench, TheHomePageScrollsToTheWholeRackAndHoldsCtrl1To9) {
  auto* page = OpenEntry<CPage_13>(kRack, "Home page");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->KelqHome(), nullptr);
  ASSERT_EQ(page->KelqHome()->IsCreate(), 1);
  const int widest = page->KelqHome()->GetWndMaxWidth();
  ASSERT_GT(widest, 0);
  QAbstractScrollArea* area = page->ScrollArea();
  ASSERT_NE(area, nullptr);
  Frame()->resize(std::max(widest / 2, 300) + (Frame()->width() - area->width()), 560);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QSize shown = area->maximumViewportSize();
  ASSERT_LT(shown.width(), widest);
  ASSERT_LT(shown.height(), CPage_13::kMinClientHeight);
  EXPECT_EQ(page->KelqHome()->Window()->geometry(), QRect(0, 0, widest, CPage_13::kTallPageHeight));
  EXPECT_GE(page->width(), widest);
  EXPECT_EQ(page->height(), CPage_13::kTallPageHeight);
  EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  // The last tile's right edge is reached.
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_LE(page->mapTo(area->viewport(), QPoint(widest - 1, 0)).x(), area->viewport()->width() - 1);

  ASSERT_EQ(page->HotKeys().Keys().size(), 9u);
  for (int i = 0; i < 9; ++i) {
    QShortcut* key = page->HotKeys().Keys()[static_cast<std::size_t>(i)];
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
    EXPECT_EQ(key->property("hotKeyId").toInt(), 8448 + i);
  }
  EXPECT_EQ(SendMessage(HWND(page), WM_HOTKEY, 8448, 0), 0);
  QPointer<QShortcut> first = page->HotKeys().Keys()[0];
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  EXPECT_TRUE(first.isNull()) << "closing the page frees the keys";
}

TEST_F(KelqWorkbench, TheFaultLogReadsTheFirstAndTheLastModuleAndExports) {
  for (int k = 0; k < kKelqModules; ++k) {
    std::vector<BYTE> block;
    for (int r = 0; r < 2 + k; ++r) {
      const std::vector<BYTE> rec = drivesim::KelqRecord(static_cast<std::uint16_t>(r + 1),
                                                         Snap(100 * (k + 1) + r, -1234), Snap(100 * (k + 1) + r, 500));
      block.insert(block.end(), rec.begin(), rec.end());
    }
    memories[static_cast<std::size_t>(k)]->SetBlock(drivesim::kKelqRecordBlock, block);
    memories[static_cast<std::size_t>(k)]->SetBlock(drivesim::kKelqOrderBlock,
                                                    drivesim::KelqOrder({static_cast<std::uint16_t>(k + 1), 9}));
  }
  auto* page = OpenEntry<CPage_20>(kRack, "Fault log");
  ASSERT_NE(page, nullptr) << "page kind 121";
  CExpLogDlg* log = page->Dialog();
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->ModuleCount(), kKelqModules) << "every module of the rack";
  // One click on Read; done when the order list shows the module's code (a
  // read of two blocks of a module of a rack: a long bound for a loaded
  // machine, and the wait ends as soon as the read does).
  auto read = [&](const QString& orderCode) -> ::testing::AssertionResult {
    PostMessage(HWND(log), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(CExpLogDlg::IDC_READ), 0);
    if (WaitFor(
            [&] {
              return log->Order()->GetItemCount() > 0 && log->Order()->GetItemText(0, 1) == orderCode &&
                     !log->Reading();
            },
            60000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (log->Reading() ? "still reading" : "read ended") << ", boxes "
                                         << ::testing::PrintToString(Boxes());
  };
  ASSERT_TRUE(read("1"));
  ASSERT_EQ(log->Records()->GetItemCount(), 4);  // two records, each first and latest
  EXPECT_EQ(log->Records()->GetItemText(0, 1), "100");
  EXPECT_EQ(log->Records()->GetItemText(0, 2), "-12.34");
  EXPECT_EQ(log->Records()->GetItemText(1, 2), "5.00");
  EXPECT_EQ(log->Records()->GetItemText(0, 8), "-30");
  EXPECT_EQ(log->Order()->GetItemText(0, 1), "1");
  EXPECT_EQ(memories[3]->FrameRequests(drivesim::kKelqRecordBlock), 0);

  log->SelectModule(kKelqModules - 1);
  ASSERT_TRUE(read("4"));
  ASSERT_EQ(log->Records()->GetItemCount(), 10);
  EXPECT_EQ(log->Records()->GetItemText(0, 1), "400");
  EXPECT_EQ(log->Records()->GetItemText(9, 1), "404");
  EXPECT_EQ(log->Order()->GetItemText(0, 1), "4");
  EXPECT_GT(memories[3]->FrameRequests(drivesim::kKelqRecordBlock), 0);
  EXPECT_TRUE(page->grab().save(Out("kelq-faultlog-workbench.png")));

  simclient::RunFiles run;
  const QString xlsx = run.Path("kelq-faultlog-workbench.xlsx");
  log->askSavePath = [&run] { return run.Path("kelq-faultlog-workbench.xls"); };
  PostMessage(HWND(log), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(CExpLogDlg::IDC_EXPORT), 0);
  ASSERT_TRUE(WaitFor([&] { return !log->SavedPath().isEmpty(); }));
  EXPECT_EQ(log->SavedPath(), xlsx);
  EXPECT_TRUE(QFile::exists(xlsx));
  run.Keep(xlsx);

  // Closed while it reads a module that is never ready: the reader ends.
  memories[0]->SetNotReady(1000000);
  kelqlog::tagReadTimings slow;
  slow.requestMs = 300;
  slow.notReadyPauseMs = 20;
  slow.notReadyTries = 1000000;
  log->SetTimings(slow);
  log->SelectModule(0);
  log->OnReadButton();
  ASSERT_TRUE(WaitFor([&] { return memories[0]->NotReadyAnswers() >= 2; }));
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  const int atClose = memories[0]->NotReadyAnswers();
  EXPECT_FALSE(WaitFor([&] { return memories[0]->NotReadyAnswers() != atClose; }, 100)) << "no request after the close";
}

}  // namespace
