// The multi-module samples' tool pages in the workbench against their
// simulated modules, used as an engineer uses them (clicks in the window):
//  - WNSystem: the commissioning wizard's circuit check, started while the
//    rectifier answers the start late: the stop is the next request the
//    rectifier hears after the click, ahead of the line's queued reads;
//  - IORack and Drive470: the debugging report's workbook holds a sheet for
//    every module, each with that module's codes and the values its module
//    holds;
//  - IORack's oscilloscope: curves in their legend's colours, the Channels
//    tab's labels whole;
//  - the WN wizard's no-load test: the reference's range, the rectifier's
//    state; KelqRack's fault log: its column titles whole.
// Judged from the simulated modules (request and write logs, registers) and
// the workbook read back by openpyxl; pictures in
// build/test-output/multimodule-<sample>-*.png.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <map>

#include <QHeaderView>
#include "devicetree.h"
#include "drivesim/bushandlers.h"
#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/moduledrive.h"
#include "drivesim/recordingscope.h"
#include "drivesim/requestlog.h"
#include "drivesim/simbus.h"
#include "drivesim/simfault.h"
#include "drivesim/simresponder.h"
#include "drivesim/stationwatch.h"
#include "drivesim/wnmodule.h"
#include "kelqjournal/explogdlg.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_faultlog.h"
#include "page_report.h"
#include "page_wave.h"
#include "page_wntrialrun.h"
#include "pagemanager.h"
#include "pages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "quicktimings.h"
#include "reportfixture.h"
#include "samplelines.h"
#include "scopearray/scopearraywnd.h"
#include "scopebase/propgrid.h"
#include "trialrun/wnfastdebug.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

using reporttest::OutputFolder;
using shelltest::WaitFor;
using namespace shell;

// The workbench on a sample project against its simulated modules: the lines
// on COM1, COM2 ... in order, the buses on them.
class MultiBench : public shelltest::ShellTest, protected shelltest::SampleLines {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    shelltest::QuickDriveHomeTimings();
    shelltest::QuickKelqTimings();
  }
  void TearDown() override {
    ShellTest::TearDown();
    for (drivesim::CSimBus& bus : buses) bus.SetOutput({});
    for (drivesim::CDriveSim& line : lines) line.Stop();
    watches.clear();
    parts.clear();
    scopes.clear();
    buses.clear();
    busLines.clear();
    lines.clear();
    registers.clear();
    CDeviceView::SetStartGuardMs(1000);
    CPage_13::SetTimings(tagDriveHomeTimings(), tagTopoTimings());
    CPage_13::SetKelqTimings(kelq::tagKelqTimings());
    CPage_20::SetTimings(kelqlog::tagReadTimings());
  }

  drivesim::CBusStation& AddStation(drivesim::CSimBus& bus, int station, const QString& file, const QString& family,
                                    const QString& name) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(station));
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + file, family);
    QString error;
    EXPECT_TRUE(s.LoadModel(loader, &error)) << error.toStdString();
    registers[name] = &s.Model();
    return s;
  }
  // A BM-IO16 module with its recording oscilloscope, as `drivesim --bus` makes it.
  void AddIoModule(drivesim::CSimBus& bus, int station, const QString& name) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(station));
    ASSERT_TRUE(s.LoadSampleModel());
    auto scope = std::make_unique<drivesim::CRecordingScope>(s, 0);
    ASSERT_TRUE(scope->LoadAppConfig(
        drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition)));
    scope->SetRows(120);
    scopes.push_back(std::move(scope));
    registers[name] = &s.Model();
  }
  void StartOn(const QString& sample) {
    for (std::size_t b = 0; b < buses.size(); ++b) buses[b].AttachTo(*busLines[b]);
    const QString ports = folder->Path("config/ports.ini");
    int com = 1;
    for (drivesim::CDriveSim& line : lines) {
      ASSERT_TRUE(line.Start());
      ASSERT_TRUE(WritePrivateProfileString("Ports", QString("COM%1").arg(com++), line.PtyPath(), ports));
    }
    ASSERT_TRUE(Start({Sample(sample)}));
    Frame()->resize(1600, 900);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CFileDialogService::Instance()->Reset();
    CFileDialogService::Instance()->SetScripted(true);
  }
  void Connect(const QString& device) {
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(device));
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  }
  // Double-clicks the entry at `path` below `device` ("BM-IO16_2/Parameters")
  // in the device tree; the page it shows.
  CZelkFormView* DoubleClick(const QString& device, const QString& path) {
    CDeviceView* view = Frame()->DeviceTree();
    QTreeWidgetItem* item = view->DeviceItem(device);
    for (const QString& part : path.split('/')) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == part) next = item->child(i);
      item = next;
    }
    if (!item) return nullptr;
    emit view->Tree()->itemClicked(item, 0);
    emit view->Tree()->itemDoubleClicked(item, 0);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
  }
  static void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  void Picture(const QString& sample, const QString& what) {
    QDir().mkpath(OutputFolder());
    EXPECT_TRUE(Frame()->grab().save(OutputFolder() + "/multimodule-" + sample + "-" + what + ".png"));
  }

  std::vector<std::unique_ptr<drivesim::CStationWatch>> watches;
  std::map<QString, drivesim::CRegisterModel*> registers;  // by device/module
};

// ---- WNSystem: the circuit check's stop after a late start reply ---------------------------------

constexpr WORD kAF15 = 0xAF0F;
constexpr BYTE kWriteRegister = 0x06;  // a module code's write on the WN bus
constexpr int kCheckStart = 0x2100;    // the circuit check's start and stop buttons
constexpr int kCheckStop = 0x2101;
constexpr int kWriteVoltage = 0x2100;  // the no-load test: write button, reference and state edits, reference label
constexpr int kVoltageEdit = 0x3110;
constexpr int kStateEdit = 0x3111;
constexpr int kVoltageLabel = 0x3103;
constexpr WORD kA000 = 0xA000;
constexpr int kVfRun = 2653;  // the V/F page's run button
constexpr WORD kRunRegister = 0x2000;

class WNCircuitCheck : public MultiBench {
 protected:
  void SetUp() override {
    MultiBench::SetUp();
    drivesim::CSimBus& bus = AddBus(AddLine());
    const char* names[] = {"WN-M_1_Hoist", "WN-M_2_Crowd", "WN-M_3_Return", "WN-M_4_Rectifier", "WN-M_5_Aux"};
    for (int s = 1; s <= 5; ++s) {
      drivesim::CBusStation& st = AddStation(bus, s, drivesim::kWnModuleDefinition, drivesim::kWnModuleFamily,
                                             QString("WN-Sys_A/") + names[s - 1]);
      Keep<drivesim::CWnModule>(st);
      stations.push_back(&st);
    }
    rectifier = watches.emplace_back(std::make_unique<drivesim::CStationWatch>(*stations[3])).get();
    hoist = watches.emplace_back(std::make_unique<drivesim::CStationWatch>(*stations[0])).get();
    ASSERT_NO_FATAL_FAILURE(StartOn("WNSystem"));
    ASSERT_NO_FATAL_FAILURE(Connect("WN-Sys_A"));
    auto* page = dynamic_cast<CPage_WNTrialRun*>(DoubleClick("WN-Sys_A", "Commissioning wizard"));
    ASSERT_NE(page, nullptr);
    wizard = page->Wizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(WaitFor([&] { return wizard->StepPage(0) && wizard->StepPage(0)->isVisible(); }));
  }
  // Step 1, the circuit check, through the wizard's Skip.
  void ToTheCheck() {
    ASSERT_NO_FATAL_FAILURE(Click(wizard->SwitchButton(CTrialRunBase::kSkipButton)));
    ASSERT_TRUE(WaitFor([&] { return wizard->CurrentStep() == 1 && wizard->StepPage(1); }));
    check = wizard->StepPage(1);
    ASSERT_TRUE(WaitFor([&] { return check->isVisible(); }));
  }
  // Start, then Stop as soon as the window answers: the stop is the first
  // request the rectifier hears after the click, and at most the one request
  // then on the line goes out before it.
  void StartAndStop() {
    rectifier->ClearWrites();
    ASSERT_NO_FATAL_FAILURE(Click(GetDlgItem(check, kCheckStart)));
    ASSERT_TRUE(WaitFor([&] { return !rectifier->WritesTo(kAF15).empty(); }));
    EXPECT_EQ(rectifier->WritesTo(kAF15).front().value, 2) << "the check started";
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty() || !GetDlgItem(check, kCheckStart)->isEnabled(); }));
    for (drivesim::CBusStation* s : stations) s->Responder().RequestLog().Clear();
    ASSERT_NO_FATAL_FAILURE(Click(GetDlgItem(check, kCheckStop)));
    ASSERT_TRUE(WaitFor([&] { return rectifier->WritesTo(kAF15).size() >= 2; }, simclient::kWaitMs))
        << "the stop reached the rectifier";
    EXPECT_EQ(rectifier->WritesTo(kAF15)[1].value, 0);
    // The stop is the rectifier's first write after the click; the request
    // on the line at the click (which may be the rectifier's own read) is
    // counted below.
    const std::vector<drivesim::tagLoggedRequest> heard = stations[3]->Responder().RequestLog().Writes();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().address, kAF15);
    const std::int64_t stopAt = heard.front().us;
    int before = 0;
    QStringList seen;
    for (drivesim::CBusStation* s : stations)
      for (const drivesim::tagLoggedRequest& r : s->Responder().RequestLog().Entries())
        if (r.us < stopAt) {
          ++before;
          seen << QString::asprintf("%lld us: station %d fn 0x%02X 0x%04X", static_cast<long long>(r.us), r.station,
                                    r.function, r.address);
        }
    EXPECT_LE(before, 1) << "requests on the line between the click and the stop (at " << stopAt
                         << " us): " << seen.join("; ").toStdString();
  }

  std::vector<drivesim::CBusStation*> stations;
  drivesim::CStationWatch* rectifier = nullptr;
  drivesim::CStationWatch* hoist = nullptr;
  drivesim::CStationWatch& hoistWatch() { return *hoist; }
  CWNFastDebug* wizard = nullptr;
  QWidget* check = nullptr;
};

// The rectifier takes the start, but its reply comes after the wizard's time-out:
// the late frame slows no later request, so the stop is the first request the
// rectifier hears after the click, with at most the one in flight before it.
TEST_F(WNCircuitCheck, TheStopAfterALateStartReply) {
  ASSERT_NO_FATAL_FAILURE(ToTheCheck());
  stations[3]->Faults().SetLateMs(1500);
  stations[3]->Faults().SetOnlyFunction(kWriteRegister);
  stations[3]->Faults().Set(drivesim::SimFault::LateReply, 1);
  ASSERT_NO_FATAL_FAILURE(StartAndStop());
  Picture("WNSystem", "circuit-check-stopped");
  CPageProc::Instance()->CloseAllPages();
}

// The no-load test's voltage reference: a text that is no value of "A0-00"
// is refused with the code's range and never reaches the rectifier; a value
// of the range does. Leaving the step with the rectifier below its running
// state names the state it reports.
TEST_F(WNCircuitCheck, TheNoLoadTestNamesTheReferencesRangeAndTheRectifiersState) {
  auto& rectifierModel = *std::static_pointer_cast<drivesim::CWnModule>(parts[3]);
  rectifierModel.SetRectifier(5012, 5400, 0);
  for (int step = 1; step <= 3; ++step) {
    ASSERT_NO_FATAL_FAILURE(Click(wizard->SwitchButton(CTrialRunBase::kSkipButton)));
    ASSERT_TRUE(WaitFor([&] { return wizard->CurrentStep() == step && wizard->StepPage(step); }));
  }
  QWidget* page = wizard->StepPage(3);
  ASSERT_TRUE(WaitFor([&] { return page->isVisible(); }));
  QWidget* label = GetDlgItem(page, kVoltageLabel);
  ASSERT_NE(label, nullptr);
  const QString labelText =
      qobject_cast<QLabel*>(label) ? qobject_cast<QLabel*>(label)->text() : label->property("text").toString();
  EXPECT_TRUE(labelText.endsWith("(%):")) << labelText.toStdString();
  auto* edit = dynamic_cast<CZelkEdit*>(GetDlgItem(page, kVoltageEdit));
  ASSERT_NE(edit, nullptr);
  const auto type = [&](const QString& text) {
    edit->SetWindowText(text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_NO_FATAL_FAILURE(Click(GetDlgItem(page, kWriteVoltage)));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  rectifier->ClearWrites();
  for (const char* bad : {"abc", "600", "-1"}) {
    SCOPED_TRACE(bad);
    ASSERT_NO_FATAL_FAILURE(type(bad));
    const std::vector<tagShownMessageBox> shown = CMessageBoxService::Instance()->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains("0.0") && shown[0].text.contains("100.0 %") && shown[0].text.contains("A0-00") &&
                shown[0].text.contains(QString("\"%1\"").arg(bad)))
        << shown[0].text.toStdString();
  }
  EXPECT_TRUE(rectifier->WritesTo(kA000).empty()) << "nothing that is no value reached the rectifier";
  ASSERT_NO_FATAL_FAILURE(type("50.0"));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(WaitFor([&] { return !rectifier->WritesTo(kA000).empty(); }));
  qint64 held = -1;
  ASSERT_TRUE(stations[3]->Model().GetValue(kA000, held));
  std::vector<WORD> written;
  for (const drivesim::tagStationWrite& w : rectifier->WritesTo(kA000)) written.push_back(w.value);
  EXPECT_EQ(held, 500) << "the rectifier's writes of A0-00: " << ::testing::PrintToString(written);
  Picture("WNSystem", "no-load-test");

  // Next: the rectifier reports 50.12 in "U0-00", below the running state.
  ASSERT_TRUE(
      WaitFor([&] { return dynamic_cast<CZelkEdit*>(GetDlgItem(page, kStateEdit))->GetWindowText() == "50.12"; },
              simclient::kWaitMs))
      << dynamic_cast<CZelkEdit*>(GetDlgItem(page, kStateEdit))->GetWindowText().toStdString();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_NO_FATAL_FAILURE(Click(wizard->SwitchButton(CTrialRunBase::kNextButton)));
  ASSERT_TRUE(WaitFor([&] { return !CMessageBoxService::Instance()->Shown().empty(); }));
  const QString said = CMessageBoxService::Instance()->Shown().front().text;
  EXPECT_TRUE(said.contains("50.12") && said.contains("100.88")) << said.toStdString();
  CPageProc::Instance()->CloseAllPages();
}

// The no-load test's Write while the rectifier answers every read late: the
// click comes while a read of "A0-00" (the rectifier's heartbeat code) is on
// the line, so the write waits behind it. The rectifier takes the value
// typed, not the one that read brings: first over its default, then again
// after it went back to 0 while the wizard still knew 50.0.
TEST_F(WNCircuitCheck, TheNoLoadTestWritesTheValueTypedWhileAReadOfItIsOnTheLine) {
  constexpr BYTE kReadRegisters = 0x03;
  constexpr int kLateMs = 300;  // within the heartbeat's time-out and the Write's
  for (int step = 1; step <= 3; ++step) {
    ASSERT_NO_FATAL_FAILURE(Click(wizard->SwitchButton(CTrialRunBase::kSkipButton)));
    ASSERT_TRUE(WaitFor([&] { return wizard->CurrentStep() == step && wizard->StepPage(step); }));
  }
  QWidget* page = wizard->StepPage(3);
  ASSERT_TRUE(WaitFor([&] { return page->isVisible(); }));
  auto* edit = dynamic_cast<CZelkEdit*>(GetDlgItem(page, kVoltageEdit));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(edit->lineEdit(), nullptr);
  QTest::mouseClick(edit->lineEdit(), Qt::LeftButton);
  QTest::keyClick(edit->lineEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit->lineEdit(), "50.0");
  rectifier->ClearWrites();
  drivesim::CBusStation& station = *stations[3];
  station.Faults().SetLateMs(kLateMs);
  station.Faults().SetOnlyFunction(kReadRegisters);
  station.Faults().Set(drivesim::SimFault::LateReply);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    station.Responder().RequestLog().Clear();
    ASSERT_TRUE(WaitFor([&] {
      for (const drivesim::tagLoggedRequest& r : station.Responder().RequestLog().Entries())
        if (r.function == kReadRegisters && r.address == kA000) return true;
      return false;
    })) << "a read of A0-00 on the line";
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_NO_FATAL_FAILURE(Click(GetDlgItem(page, kWriteVoltage)));
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(rectifier->WritesTo(kA000).size()) == round; }))
        << ::testing::PrintToString(Boxes());
    EXPECT_EQ(rectifier->WritesTo(kA000).back().value, 500) << "the write sent what the read brought";
    qint64 held = -1;
    ASSERT_TRUE(station.Model().GetValue(kA000, held));
    EXPECT_EQ(held, 500);
    ASSERT_TRUE(station.Model().SetValue(kA000, 0));  // the rectifier goes back to 0
  }
  station.Faults().Set(drivesim::SimFault::None);
  CPageProc::Instance()->CloseAllPages();
}

// The V/F run writes eight codes and then starts the hoist. A hoist that
// answers every write after the wizard's time-out (its reads on time, so it
// stays online) holds the window one time-out, not one per code: after the
// first write that took it, the others are reported not written without a
// request, and the motor is not started.
TEST_F(WNCircuitCheck, ARunsWritesHoldTheWindowOneTimeOutAtMost) {
  for (int step = 1; step <= 4; ++step) {
    ASSERT_NO_FATAL_FAILURE(Click(wizard->SwitchButton(CTrialRunBase::kSkipButton)));
    ASSERT_TRUE(WaitFor([&] { return wizard->CurrentStep() == step && wizard->StepPage(step); }));
  }
  QWidget* step = wizard->StepPage(4);
  ASSERT_TRUE(WaitFor([&] { return step->isVisible(); }));
  QWidget* run = nullptr;
  for (QWidget* w : step->findChildren<QWidget*>())
    if (w->isVisible() && GetDlgCtrlID(w) == kVfRun) run = w;
  ASSERT_NE(run, nullptr);
  stations[0]->Faults().SetLateMs(1500);
  stations[0]->Faults().SetOnlyFunction(kWriteRegister);
  stations[0]->Faults().Set(drivesim::SimFault::LateReply);
  for (drivesim::CBusStation* s : stations) s->Responder().RequestLog().Clear();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_NO_FATAL_FAILURE(Click(run));
  ASSERT_TRUE(WaitFor([&] { return !CMessageBoxService::Instance()->Shown().empty(); }, simclient::kWaitMs));
  // What the hoist was asked while the click was handled (the box ends it).
  int writes = 0;
  for (const drivesim::tagLoggedRequest& r : stations[0]->Responder().RequestLog().Entries())
    if (r.function == kWriteRegister) ++writes;
  EXPECT_EQ(writes, 1) << "writes the hoist heard during the click";
  const std::vector<drivesim::tagStationWrite> runs = hoistWatch().WritesTo(kRunRegister);
  EXPECT_TRUE(runs.empty()) << "the motor was not started";
  stations[0]->Faults().Set(drivesim::SimFault::None);
  Picture("WNSystem", "vf-run-not-started");
  CPageProc::Instance()->CloseAllPages();
}

// ---- IORack and Drive470: the debugging report's workbook of every module ----------------------

// A raw value as a workbook shows it: with the code's decimals, never the locale's.
QString Shown(qint64 raw, int decimals) {
  if (decimals == 0) return QString::number(raw);
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return QString::number(static_cast<double>(raw) / scale, 'f', decimals);
}

class ReportOfEveryModule : public MultiBench {
 protected:
  // Each module of `device` holds a value of its own in a plain number code,
  // which the project reads from it; then the report is written from the
  // device's "Debugging report" entry with every parameter. The workbook has
  // one sheet per module, named in its head, with every code of the module
  // and the value the module holds.
  void ExpectEveryModuleInTheWorkbook(const QString& sample, const QString& device) {
    ASSERT_NO_FATAL_FAILURE(Connect(device));
    IGetDeviceInfo* get = CProjProc::Instance()->m_pGetDevice;
    ASSERT_NE(get, nullptr);
    CDataSrvBase* srv = get->GetDataSrv(device);
    ASSERT_NE(srv, nullptr);
    struct Expected {
      QString number;
      QString value;
      int codes = 0;
    };
    std::map<QString, Expected> expected;  // by module name
    const int n = get->GetModuleNum(device);
    ASSERT_GT(n, 1);
    for (int i = 0; i < n; ++i) {
      const int id = get->GetModuleIdByIndex(device, i);
      const QString name = get->GetModuleName(id, device);
      SCOPED_TRACE(name.toStdString());
      const auto reg = registers.find(device + "/" + name);
      ASSERT_NE(reg, registers.end());
      CFunCodeInterface* set = get->GetFunCodeInterface(device, id);
      ASSERT_NE(set, nullptr);
      CFunCode* code = nullptr;
      qint64 held = 0;
      for (CFunCode* c : *set->GetFunCodeVectorPtr()) {
        if (!c || c->decimals < 0 || c->decimals > 4 || c->radixKind != 1 || c->parseKind != kParseNumber ||
            c->width != 16 || c->changeAttr == 2 || (c->displayType >= 5 && c->displayType <= 8) ||
            c->maximum <= c->minimum + 20 || c->minimum < 0 ||
            !reg->second->GetValue(static_cast<WORD>(c->regAddr), held))
          continue;
        code = c;
        break;
      }
      ASSERT_NE(code, nullptr) << "a plain number code";
      qint64 value = code->minimum + 3 + i;
      if (value == held) value += 10;
      ASSERT_TRUE(reg->second->SetValue(static_cast<WORD>(code->regAddr), value));
      ASSERT_EQ(srv->ReadModuleFunCode(get->GetSrvModuleId(device, id), code, 1000, true), kSrvOk);
      int codes = 0;
      for (CFunCode* c : *set->GetFunCodeVectorPtr())
        if (c) ++codes;
      expected[name] = {code->number, Shown(value, code->decimals), codes};
    }
    auto* page = dynamic_cast<CPage_2*>(DoubleClick(device, "Debugging report"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ReportDevice(), device);
    reporttest::FillAllSteps(page);
    page->Step3()->ListPairs()[0].list->setCurrentIndex(1);  // every parameter
    ASSERT_TRUE(page->Step3()->IsExportAll());
    const QString docx = OutputFolder() + "/multimodule-" + sample + "-report.docx";
    const QString xlsx = OutputFolder() + "/multimodule-" + sample + "-report.xlsx";
    QFile::remove(docx);
    QFile::remove(xlsx);
    CFileDialogService::Instance()->PushAnswer({docx});
    page->OnBuildReport();
    EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written) << ::testing::PrintToString(Boxes());
    Picture(sample, "report");
    const QJsonObject book = reporttest::Read("xlsx", xlsx);
    std::map<QString, QJsonArray> sheets;  // by the module its head names
    for (const QJsonValue& s : book["sheets"].toArray()) {
      const QJsonArray rows = s.toObject()["rows"].toArray();
      // The head: "DriveName" at B6, the module's name below it.
      ASSERT_GE(rows.size(), 7) << s.toObject()["name"].toString().toStdString();
      const QString module = rows[6].toArray().at(1).toString();
      EXPECT_EQ(rows[5].toArray().at(1).toString(), "DriveName");
      // Every sheet, the first one too, is named by its module.
      EXPECT_EQ(s.toObject()["name"].toString(), module);
      EXPECT_EQ(sheets.count(module), 0u) << "one sheet per module: " << module.toStdString();
      sheets[module] = rows;
    }
    EXPECT_EQ(sheets.size(), expected.size()) << "a sheet for every module";
    for (const auto& [module, want] : expected) {
      SCOPED_TRACE(module.toStdString());
      const auto it = sheets.find(module);
      ASSERT_NE(it, sheets.end()) << "the module's sheet";
      int codes = 0;
      QString shown;
      const int id = get->GetModuleIdByName(device, module);
      CFunCodeInterface* set = get->GetFunCodeInterface(device, id);
      ASSERT_NE(set, nullptr);
      for (qsizetype r = 11; r < it->second.size(); ++r) {
        const QJsonArray cells = it->second[r].toArray();
        if (cells.isEmpty() || cells[0].toString().isEmpty()) continue;
        ++codes;
        if (cells[0].toString() == want.number) shown = cells.at(2).toString();
        // The unit column holds the code's unit: none for a code without one.
        const CFunCode* code = set->GetFunCodePtrByNum(cells[0].toString());
        if (code && code->unit.isEmpty())
          EXPECT_EQ(cells.at(4).toString(), "") << cells[0].toString().toStdString() << " has no unit";
      }
      EXPECT_EQ(codes, want.codes) << "every code of the module";
      EXPECT_EQ(shown, want.value) << want.number.toStdString() << " as the module holds it";
    }
    CPageProc::Instance()->CloseAllPages();
  }
};

TEST_F(ReportOfEveryModule, IORack) {
  drivesim::CSimBus& bus = AddBus(AddLine());
  for (int s = 1; s <= 4; ++s) ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, s, QString("BM-Rack_A/BM-IO16_%1").arg(s)));
  ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  ExpectEveryModuleInTheWorkbook("IORack", "BM-Rack_A");
}

TEST_F(ReportOfEveryModule, Drive470) {
  ASSERT_TRUE(AddDrive470Racks(registers));
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  ExpectEveryModuleInTheWorkbook("Drive470", "TQ470_1");
}

// ---- IORack: the rack's oscilloscope ----------------------------------------------------------

class RackOscilloscope : public MultiBench {
 protected:
  void SetUp() override {
    MultiBench::SetUp();
    SinkTimings sink;
    sink.idleWaitMs = 2;
    sink.redrawMs = 20;
    CPage_1::SetSinkTimings(sink);
    drivesim::CSimBus& bus = AddBus(AddLine());
    rack = &bus;
    for (int s = 1; s <= 4; ++s) {
      ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, s, QString("BM-Rack_A/BM-IO16_%1").arg(s)));
      // The stream: the station's own signal per variable.
      bus.Station(static_cast<BYTE>(s))->SetOscSampleSource([s](int variable, long long n) {
        return static_cast<int>(drivesim::ModuleStreamSample(s, variable, n));
      });
    }
    bus.SetFramePeriodMs(5);
    ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
    ASSERT_NO_FATAL_FAILURE(Connect("BM-Rack_A"));
    // The oscilloscope alone, unless a test keeps the home page, which
    // polls the modules meanwhile.
    if (closePages) CPageProc::Instance()->CloseAllPages();
    auto* page = dynamic_cast<CPage_1*>(DoubleClick("BM-Rack_A", "Oscilloscope"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ArrayScope(), nullptr);
    ASSERT_EQ(page->ArrayScope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
    wnd = page->ArrayScope()->Window();
    srv = page->ScopeDevice().dataSrv;
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const SCOPE_MODULE& m : page->ScopeDevice().modules)
            if (!srv->GetModuleConnectState(m.id)) return false;
          return true;
        },
        simclient::kWaitMs));
  }
  void TearDown() override {
    MultiBench::TearDown();
    CPage_1::SetSinkTimings(SinkTimings());
  }
  // Chooses channel `number` of `module`'s list for its channel `channel`, as the selection grid does.
  void Choose(int module, int channel, int number) {
    CPropGrid* grid = wnd->Selection()->Grid();
    CPropItem* item = grid->Find(grid->TopGroups()[static_cast<std::size_t>(module)], QString::number(channel + 1));
    for (const tagChannelPar& p : wnd->List(module))
      if (p.id == number) grid->Choose(item, CArraySelDlg::EntryText(p));
  }

  // The graph draws each streaming channel's curve in the colour its row of
  // the Channels tab shows (a sample taken whole is drawn in the curve's own
  // colour, a frame that failed its check in the inverted one).
  void ExpectCurvesInTheirLegendsColours(const std::vector<int>& slotList) {
    std::map<QRgb, int> pixels;
    EXPECT_TRUE(WaitFor(
        [&] {
          wnd->Graph()->UpdateWnd();
          QApplication::processEvents();
          QWidget* graph = wnd->Graph()->GetWaveWnd();
          const QImage img = Frame()->grab(QRect(graph->mapTo(Frame(), QPoint(0, 0)), graph->size())).toImage();
          pixels.clear();
          for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ++pixels[img.pixel(x, y) & 0xFFFFFF];
          for (int slot : slotList) {
            const QRgb legend = win::ToQColor(wnd->Slots()[static_cast<std::size_t>(slot)].curve->GetColor(true)).rgb();
            if (pixels[legend & 0xFFFFFF] < 20) return false;
          }
          return true;
        },
        simclient::kWaitMs));
    for (int slot : slotList) {
      SCOPED_TRACE(slot);
      CCurveBase* curve = wnd->Slots()[static_cast<std::size_t>(slot)].curve;
      CPropItem* item =
          wnd->Channels()->Item(slot / kBusModuleChannels, slot % kBusModuleChannels, CArrayChnDlg::kTextColour);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Colour(), curve->GetColor(true)) << "the Channels tab shows the curve's colour";
      const QRgb legend = win::ToQColor(curve->GetColor(true)).rgb() & 0xFFFFFF;
      const QRgb inverted = win::ToQColor(curve->GetColor(false)).rgb() & 0xFFFFFF;
      EXPECT_GE(pixels[legend], 20) << "the curve is drawn in its colour";
      EXPECT_LT(pixels[inverted], 5) << "not in the inverted colour of samples in doubt";
    }
  }

  CScopeArrayWnd* wnd = nullptr;
  CDataSrvBase* srv = nullptr;
  drivesim::CSimBus* rack = nullptr;
  bool closePages = true;
};

// Module 1 channel 1 and module 4 channel 2 stream: each curve is drawn in
// the colour its row of the Channels tab shows, and a stop ends the capture
// without a message.
TEST_F(RackOscilloscope, CurvesAreDrawnInTheirLegendsColours) {
  Choose(0, 0, 11);
  Choose(3, 1, 14);
  wnd->Selection()->SetSampCoef(3);
  ASSERT_NO_FATAL_FAILURE(Click(wnd->StartButton()));
  ASSERT_TRUE(WaitFor([&] { return wnd->IsRunning() && wnd->Graph()->GetCurDataLen() > 20; }, simclient::kWaitMs))
      << ::testing::PrintToString(Boxes());
  ASSERT_NO_FATAL_FAILURE(ExpectCurvesInTheirLegendsColours({0, 19}));
  Picture("IORack", "oscilloscope-running");
  ASSERT_NO_FATAL_FAILURE(Click(wnd->StopButton()));
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning() && !srv->GetOscRunnigState(); }, simclient::kWaitMs));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Every row of both tabs' grids shows its name whole: a module's and a
// channel's title across the row, an item's name in its column.
TEST_F(RackOscilloscope, TheChannelsTabShowsItsLabelsWhole) {
  Choose(0, 0, 11);
  Choose(3, 1, 14);
  for (int tab : {0, 1}) {
    SCOPED_TRACE(tab);
    wnd->Tabs()->setCurrentIndex(tab);
    QApplication::processEvents();
    CPropGrid* grid = tab == 0 ? wnd->Selection()->Grid() : wnd->Channels()->Grid();
    ASSERT_TRUE(grid->isVisible());
    grid->expandAll();
    QApplication::processEvents();
    QStringList cut;
    int rows = 0;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < grid->model()->rowCount(parent); ++r) {
        const QModelIndex name = grid->model()->index(r, 0, parent);
        const QString text = name.data().toString();
        const QRect rect = grid->visualRect(name);
        if (!text.isEmpty() && rect.isValid()) {
          ++rows;
          QFont font = grid->font();
          if (name.data(Qt::FontRole).isValid()) font = name.data(Qt::FontRole).value<QFont>();
          const int room =
              grid->isFirstColumnSpanned(r, parent) ? grid->viewport()->width() - rect.left() : rect.width();
          // The item's own margins (3 pixels each side in the default style).
          if (QFontMetrics(font).horizontalAdvance(text) + 6 > room) cut << text;
        }
        walk(name);
      }
    };
    walk(QModelIndex());
    EXPECT_GT(rows, 8);
    EXPECT_EQ(cut, QStringList()) << "labels cut off";
  }
  Picture("IORack", "oscilloscope-channel-labels");
}

// Beside the rack's home page, whose reads share the line with the
// modules' stream: every round streams, and every Stop ends the sampling in
// the modules without "The oscilloscope data timed out!".
class RackOscilloscopeBesideTheHomePage : public RackOscilloscope {
 public:
  RackOscilloscopeBesideTheHomePage() { closePages = false; }
};

TEST_F(RackOscilloscopeBesideTheHomePage, EveryRoundStreamsAndStopsWithoutATimeOut) {
  ASSERT_GE(Frame()->PageArea()->TabBar()->count(), 2) << "the home page stays open";
  Choose(0, 0, 11);
  wnd->Selection()->SetSampCoef(3);
  drivesim::CBusStation& module1 = *rack->Station(1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(Click(wnd->StartButton()));
    ASSERT_TRUE(WaitFor([&] { return wnd->IsRunning() && module1.OscRunning(); }, simclient::kWaitMs))
        << ::testing::PrintToString(Boxes());
    const int made = module1.FramesMade();
    ASSERT_TRUE(WaitFor([&] { return module1.FramesMade() >= made + 40 && wnd->Graph()->GetCurDataLen() > 20 * 60; },
                        simclient::kWaitMs))
        << ::testing::PrintToString(Boxes());
    ASSERT_NO_FATAL_FAILURE(Click(wnd->StopButton()));
    ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning() && !srv->GetOscRunnigState(); }, simclient::kWaitMs));
    for (int s = 1; s <= 4; ++s) EXPECT_FALSE(rack->Station(static_cast<BYTE>(s))->OscRunning()) << s;
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  }
}

// ---- KelqRack: the fault log's column titles ---------------------------------------------------

TEST_F(MultiBench, KelqRackFaultLogShowsItsColumnTitlesWhole) {
  drivesim::CSimBus& bus = AddBus(AddLine());
  const char* names[] = {"KQ-R100_1", "KQ-I200_2", "KQ-I200_3", "KQ-I400_4"};
  for (int k = 0; k < 4; ++k) {
    const char* detail = k == 0 ? "Rectifier/KQ-R100" : k % 2 ? "Inverter/KQ-I200" : "Inverter/KQ-I400";
    AddStation(bus, k + 1, QString("device/VivuZazudu_DEZir/Module/%1/FuncCodeInf 1.0/FunCodeInf.xml").arg(detail),
               "VivuZazudu_DEZir", QString("KQ-Rack_A/") + names[k]);
  }
  ASSERT_NO_FATAL_FAILURE(StartOn("KelqRack"));
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("KQ-Rack_A"));
  auto* page = dynamic_cast<CPage_20*>(DoubleClick("KQ-Rack_A", "Fault log"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Dialog(), nullptr);
  QStringList cut;
  for (CZelkListCtrl* list : {page->Dialog()->Records(), page->Dialog()->Order()}) {
    QHeaderView* header = list->header();
    ASSERT_GT(header->count(), 5);
    for (int c = 0; c < header->count(); ++c) {
      const QString title = list->model()->headerData(c, Qt::Horizontal).toString();
      // The section's own margins: a few pixels each side.
      if (header->fontMetrics().horizontalAdvance(title) + 8 > header->sectionSize(c)) cut << title;
    }
  }
  EXPECT_EQ(cut, QStringList()) << "titles cut off";
  Picture("KelqRack", "fault-log");
  CPageProc::Instance()->CloseAllPages();
}

}  // namespace
