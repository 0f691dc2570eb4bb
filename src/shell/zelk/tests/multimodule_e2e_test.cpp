// The multi-module samples driven through the workbench's windows against
// their simulated drives (multimodulefixture.h), judged from the simulated
// modules:
//  - every module's "Parameters" entry opens the list on that module: an
//    upload shows what that module's register holds and a download reaches
//    that module and no other; the tabs name the modules (KelqRack, IORack,
//    DriveSystem, Drive470);
//  - the monitor's STOP reaches every drive of the Kelq, I/O-module, TQ170
//    and WN families, and a module that refuses it is named as refusing;
//  - the mechanism analysis of a TQ470 runs on an inverter module and offers
//    no rectifier (Drive470, DriveSystem);
//  - the PDO mapping claims no write or export it did not make (IORack,
//    Line470), names the drives an export leaves out, and writes a group the
//    drive holds beyond 64 bits back as it is (Drive470); its read and write
//    of one drive leave the window serving its events and stop when the page
//    closes, and an entry a silent drive was left holding half written is
//    named so and set back once the drive answers (Drive470).
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <utility>

#include "drivesim/bushandlers.h"
#include "drivesim/stationwatch.h"
#include "drivesim/tq470module.h"
#include "linkhub/datasrvbase.h"
#include "mappingdesk/mappingdeskdlg.h"
#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdocontroller.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "mechkit/mechanalysisview.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "multimodulefixture.h"
#include "page_funccode.h"
#include "page_mechanism.h"
#include "page_pdomapping.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "tqfeatures/tqmechanismanalysisdlg.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/zelkcombobox.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr int kUploadModule = 0x2104;    // the parameter list's tool-bar button 4
constexpr int kDownloadTicked = 0x2103;  // button 3
constexpr int kDownloadModule = 0x2105;  // button 5
constexpr int kValueColumn = 2;
constexpr int kLongWaitMs = 20000;
constexpr WORD kStopAll = 0x2800;  // the monitor's stop command (0 stops)
constexpr int kTextNotAnswered = 939;
constexpr int kTextRefused = 60610;

// A raw value as the list shows it: with the code's decimals, never the locale's.
QString Shown(qint64 raw, int decimals) {
  if (decimals == 0) return QString::number(raw);
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return QString::number(static_cast<double>(raw) / scale, 'f', decimals);
}

void ClickButton(QWidget* parent, int id) {
  auto* button = qobject_cast<QWidget*>(GetDlgItem(parent, id));
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->isEnabled()) << id;
  QTest::mouseClick(button, Qt::LeftButton);
  QApplication::processEvents();
}

class MultiModule : public shelltest::MultiModuleBench {
 protected:
  static std::string ShownTexts() {
    QStringList texts;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) texts << b.text;
    return texts.join(" | ").toStdString();
  }
  // Opens `device`'s module `module` › "Parameters" with the mouse. The list
  // must be that module's: an upload shows the value that module's register
  // holds (the other modules hold another), and a value edited and
  // downloaded reaches that module and no other. `modules` names the
  // device's modules.
  void ExpectParametersReachTheModule(const QString& device, const QString& module, const QStringList& modules) {
    SCOPED_TRACE((device + " / " + module).toStdString());
    QTreeWidgetItem* item = TreeItem(device, module + "/Parameters");
    ASSERT_NE(item, nullptr);
    const int tabsBefore = Frame()->PageArea()->TabBar()->count();
    DoubleClick(item);
    auto* page = dynamic_cast<CPage_3*>(ActivePage());
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Frame()->PageArea()->TabBar()->count(), tabsBefore + 1);
    EXPECT_TRUE(ActiveTabText().contains(module)) << ActiveTabText().toStdString();
    const QString key = device + "/" + module;
    const auto sim = sims.find(key);
    ASSERT_NE(sim, sims.end());
    drivesim::CRegisterModel& regs = sim->second.station->Model();

    // A code the engineer may set, of this module's own parameter set (a
    // parameter: a command register is never downloaded).
    IGetDeviceInfo* get = CProjProc::Instance()->m_pGetDevice;
    ASSERT_NE(get, nullptr);
    CFunCodeInterface* set = get->GetFunCodeInterface(device, page->ModuleId());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(get->GetModuleName(page->ModuleId(), device), module) << "the page is the module's";
    QWidget* list = page->List()->Window();
    ASSERT_NE(list, nullptr);
    QTreeView* grid = shelltest::VisibleGrid(list);
    ASSERT_NE(grid, nullptr);
    CFunCode* code = nullptr;
    QModelIndex row;
    qint64 held = 0;
    // The first code is the module's heartbeat: taken only by a module with
    // no other parameter (a Kelq rectifier's other writable code is its
    // fault reset, a command).
    for (bool heartbeat : {false, true}) {
      for (CFunCode* c : *set->GetFunCodeVectorPtr()) {
        if (code || c->changeAttr != 0 || cmdreg::IsCommandRegister(*c) ||
            (!heartbeat && c->number.startsWith("P0-00")) || c->decimals < 0 || c->decimals > 4 || c->radixKind != 1 ||
            c->parseKind != kParseNumber || c->width != 16 || (c->displayType >= 5 && c->displayType <= 8) ||
            c->maximum <= c->minimum || !regs.GetValue(static_cast<WORD>(c->regAddr), held))
          continue;
        const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, c->number, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) continue;
        code = c;
        row = found[0];
      }
    }
    ASSERT_NE(code, nullptr) << "the list shows a code the engineer may set";
    const WORD address = static_cast<WORD>(code->regAddr);
    // What the chosen module holds, what the others hold, what is downloaded.
    const bool wide = code->maximum - code->minimum >= 11;
    const qint64 up = wide ? code->minimum + 7 : code->maximum;
    const qint64 other = wide ? code->minimum + 3 : code->minimum;
    const qint64 down = wide ? code->minimum + 11 : code->minimum;
    for (const QString& m : modules) {
      const auto it = sims.find(device + "/" + m);
      ASSERT_NE(it, sims.end());
      it->second.station->Model().SetValue(address, m == module ? up : other);
      it->second.watch->ClearWrites();
    }

    // Upload: the list shows what the chosen module holds.
    transferErrors.clear();
    ASSERT_NO_FATAL_FAILURE(ClickButton(list, kUploadModule));
    const QModelIndex cell = row.siblingAtColumn(kValueColumn);
    EXPECT_TRUE(WaitFor([&] { return cell.data().toString() == Shown(up, code->decimals); }, kLongWaitMs))
        << code->number.toStdString() << " shows " << cell.data().toString().toStdString() << ", the module holds "
        << up;
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, kLongWaitMs)) << "the upload ends with its note";
    ResetBoxes();

    // Download of an edited value: it reaches the chosen module, and no other.
    grid->scrollTo(cell);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      grid->setCurrentIndex(cell);
      grid->edit(cell);
      for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
      return editor != nullptr;
    })) << "the value cell opens its editor";
    editor->setText(Shown(down, code->decimals));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(WaitFor([&] { return code->GetAmendValue() == static_cast<quint64>(down); }))
        << code->number.toStdString() << " pending " << code->GetAmendValue() << ", edited " << down;
    ASSERT_NO_FATAL_FAILURE(ClickButton(list, kDownloadTicked));
    EXPECT_TRUE(WaitFor(
        [&] {
          qint64 v = 0;
          return regs.GetValue(address, v) && v == down;
        },
        kLongWaitMs))
        << "the chosen module holds the value downloaded; " << code->number.toStdString() << " pending "
        << code->GetAmendValue() << ": " << ShownTexts() << " / " << transferErrors.join(" | ").toStdString();
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, kLongWaitMs)) << "the download ends with its note";
    for (const QString& m : modules) {
      const auto writes = WritesTo(device + "/" + m, address);
      if (m == module) {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, down);
      } else {
        EXPECT_TRUE(writes.empty()) << "the download reached " << m.toStdString();
      }
    }
    EXPECT_EQ(transferErrors, QStringList());
    ResetBoxes();

    // The entry again shows the same page.
    DoubleClick(item);
    EXPECT_EQ(ActivePage(), page);
    EXPECT_EQ(Frame()->PageArea()->TabBar()->count(), tabsBefore + 1);
  }

  // Every module of `device` in turn, pages left open: the tabs tell them apart.
  void ExpectEveryModulesParameters(const QString& device, const QStringList& modules) {
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(device));
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
    ResetBoxes();
    // The last module first: the first module's list would pass by chance.
    for (qsizetype i = modules.size() - 1; i >= 0; --i)
      ASSERT_NO_FATAL_FAILURE(ExpectParametersReachTheModule(device, modules[i], modules));
    QTabBar* tabs = Frame()->PageArea()->TabBar();
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), tabs->count()) << texts.join(" | ").toStdString();
    Shot("parameters");
  }

  // The monitor's STOP with every node online: each module of `stopped`
  // takes the stop command (`address` := `value`) once, the others none, and
  // nothing is reported.
  void ExpectStopReachesEveryDrive(int nodes, const QStringList& stopped, const QStringList& spared,
                                   WORD address = kStopAll, WORD value = 0) {
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(AllOnline(nodes));
    ResetBoxes();
    for (auto& [key, m] : sims) m.watch->ClearWrites();
    QTest::mouseClick(Frame()->MonitorPane()->StopButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Frame()->MonitorPane()->CommandsIdle(); }, kLongWaitMs));
    for (const QString& key : stopped) {
      const auto writes = WritesTo(key, address);
      ASSERT_EQ(writes.size(), 1u) << key.toStdString();
      EXPECT_EQ(writes[0].value, value) << key.toStdString();
    }
    for (const QString& key : spared) EXPECT_TRUE(WritesTo(key, address).empty()) << key.toStdString();
    EXPECT_EQ(Boxes(), std::vector<int>()) << "every drive took the stop: " << ShownTexts();
    Shot("stop");
  }

  // A module that refuses the stop is named as refusing, not as silent.
  void ExpectRefusalNamed(const QString& key, const QString& label) {
    sims.at(key).watch->RefuseWrites(kStopAll, drivesim::kExceptionDeviceFailure);
    ResetBoxes();
    QTest::mouseClick(Frame()->MonitorPane()->StopButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Frame()->MonitorPane()->CommandsIdle(); }, kLongWaitMs));
    ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
    const QString text = CMessageBoxService::Instance()->Shown()[0].text;
    EXPECT_TRUE(text.contains(LanText(kTextRefused) + label)) << text.toStdString();
    EXPECT_FALSE(text.contains(LanText(kTextNotAnswered))) << text.toStdString();
    sims.at(key).watch->ClearRegisterFaults();
  }

  std::map<QString, shelltest::tagSimModule>& sims = modules;  // the fixture's, by "device/module"
};

// ---- point: each module's parameters ------------------------------------------------------

TEST_F(MultiModule, KelqRackEachModulesParametersReachThatModule) {
  ASSERT_NO_FATAL_FAILURE(BuildKelqRack());
  ASSERT_NO_FATAL_FAILURE(StartOn("KelqRack"));
  ExpectEveryModulesParameters("KQ-Rack_A", {"KQ-R100_1", "KQ-I200_2", "KQ-I200_3", "KQ-I400_4"});
}

TEST_F(MultiModule, IORackEachModulesParametersReachThatModule) {
  ASSERT_NO_FATAL_FAILURE(BuildIORack());
  ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  ExpectEveryModulesParameters("BM-Rack_A", {"BM-IO16_1", "BM-IO16_2", "BM-IO16_3", "BM-IO16_4"});
}

TEST_F(MultiModule, DriveSystemEachModulesParametersReachThatModule) {
  ASSERT_NO_FATAL_FAILURE(BuildDriveSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("DriveSystem"));
  ExpectEveryModulesParameters("DriveSystem_1",
                               {"Rectifier_1", "Rectifier_2", "Inverter_3", "Inverter_4", "Inverter_5", "Servo_6"});
}

TEST_F(MultiModule, Drive470EachModulesParametersReachThatModule) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  ExpectEveryModulesParameters("TQ470_1", {"Rectifier_1", "Inverter_2", "Servo_4"});
}

// ---- point: what the user set is what is written ------------------------------------------

// A module's first code is its heartbeat: the monitor reads it on every pass.
// An edit of it in the module's list, a pause past heartbeats, then the
// download: the module takes the value typed, not the one the heartbeat
// read. A code that changes only at stop is edited before connecting, as the
// list allows it only then. Judged from the module's writes and register.
struct tagHeartbeatEdit {
  const char* sample;
  const char* device;
  const char* module;
  const char* number;  // the first code of the module's set
  const char* typed;
  qint64 raw;    // what `typed` stands for
  bool offline;  // edited before connecting
  int download;  // the list's tool-bar button
};

void PrintTo(const tagHeartbeatEdit& e, std::ostream* os) { *os << e.device << "/" << e.module << " " << e.number; }

class HeartbeatEdit : public MultiModule, public ::testing::WithParamInterface<tagHeartbeatEdit> {};

TEST_P(HeartbeatEdit, TheDownloadWritesTheValueTypedNotTheOneTheHeartbeatRead) {
  const tagHeartbeatEdit& e = GetParam();
  const QString sample = e.sample;
  if (sample == "WNSystem") ASSERT_NO_FATAL_FAILURE(BuildWNSystem());
  else if (sample == "IORack") ASSERT_NO_FATAL_FAILURE(BuildIORack());
  else ASSERT_NO_FATAL_FAILURE(BuildKelqRack());
  ASSERT_NO_FATAL_FAILURE(StartOn(sample));
  const QString device = e.device;
  const QString module = e.module;
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(device));
  const auto connect = [&] {
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
    ResetBoxes();
  };
  if (!e.offline) ASSERT_NO_FATAL_FAILURE(connect());
  QTreeWidgetItem* item = TreeItem(device, module + "/Parameters");
  ASSERT_NE(item, nullptr);
  DoubleClick(item);
  auto* page = dynamic_cast<CPage_3*>(ActivePage());
  ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes());
  IGetDeviceInfo* get = CProjProc::Instance()->m_pGetDevice;
  ASSERT_NE(get, nullptr);
  CFunCodeInterface* set = get->GetFunCodeInterface(device, page->ModuleId());
  ASSERT_NE(set, nullptr);
  CFunCode* code = set->GetFunCodePtrByIndex(0);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->number, QString(e.number)) << "the module's heartbeat code";
  const shelltest::tagSimModule& sim = sims.at(device + "/" + module);
  const WORD address = static_cast<WORD>(code->regAddr);
  qint64 held = -1;
  ASSERT_TRUE(sim.station->Model().GetValue(address, held));
  ASSERT_NE(held, e.raw);

  // The edit, typed into the value cell.
  QTreeView* grid = shelltest::VisibleGrid(page->List()->Window());
  ASSERT_NE(grid, nullptr);
  const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, code->number, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  const QModelIndex cell = found[0].siblingAtColumn(kValueColumn);
  grid->expand(cell.parent());
  grid->scrollTo(cell);
  QLineEdit* editor = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    for (QLineEdit* ed : grid->viewport()->findChildren<QLineEdit*>())
      if (ed->isVisible()) editor = ed;
    return editor != nullptr;
  })) << "the value cell opens its editor";
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, e.typed);
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return code->GetAmendValue() == static_cast<quint64>(e.raw); }))
      << "pending " << code->GetAmendValue();
  if (e.offline) ASSERT_NO_FATAL_FAILURE(connect());

  // Background reads of the code after the edit: its heartbeat when the
  // module falls due, and a page's poll from another thread. The module hears
  // two reads (the first one's value has reached the code before the second is
  // sent).
  sim.station->Responder().RequestLog().Clear();
  const auto reads = [&] {
    int n = 0;
    for (const drivesim::tagLoggedRequest& r : sim.station->Responder().RequestLog().Entries())
      if (r.function == 0x03 && r.address == address) ++n;
    return n;
  };
  CDataSrvBase* srv = get->GetDataSrv(device);
  ASSERT_NE(srv, nullptr);
  const int srvModule = get->GetSrvModuleId(device, page->ModuleId());
  std::atomic<int> polled{0};
  std::thread poll([&] {
    for (int n = 0; n < 2; ++n)
      if (srv->ReadModuleFunCode(srvModule, code, 1000, false) == kSrvOk) ++polled;
  });
  const bool heard = WaitFor([&] { return reads() >= 2 && polled.load() == 2; }, kLongWaitMs);
  poll.join();
  ASSERT_TRUE(heard) << "reads after the edit: " << reads() << ", polls answered " << polled.load();

  sim.watch->ClearWrites();
  if (e.download == kDownloadModule) CMessageBoxService::Instance()->PushAnswer(IDYES);
  ASSERT_NO_FATAL_FAILURE(ClickButton(page->List()->Window(), e.download));
  ASSERT_TRUE(WaitFor([&] { return !WritesTo(device + "/" + module, address).empty(); }, kLongWaitMs))
      << ShownTexts() << " / " << transferErrors.join(" | ").toStdString();
  std::vector<qint64> written;
  for (const drivesim::tagStationWrite& w : WritesTo(device + "/" + module, address)) written.push_back(w.value);
  EXPECT_EQ(written, std::vector<qint64>{e.raw}) << "the writes of " << e.number;
  ASSERT_TRUE(sim.station->Model().GetValue(address, held));
  EXPECT_EQ(held, e.raw);
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, kLongWaitMs)) << "the download ends with its note";
  EXPECT_EQ(transferErrors, QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    FirstCodes, HeartbeatEdit,
    ::testing::Values(tagHeartbeatEdit{"WNSystem", "WN-Sys_A", "WN-M_4_Rectifier", "A0-00", "50.0", 500, false,
                                       kDownloadTicked},
                      tagHeartbeatEdit{"KelqRack", "KQ-Rack_A", "KQ-I200_2", "P0-00", "9", 9, false, kDownloadTicked},
                      tagHeartbeatEdit{"IORack", "BM-Rack_A", "BM-IO16_1", "P0-00", "5", 5, true, kDownloadModule}),
    [](const ::testing::TestParamInfo<tagHeartbeatEdit>& info) { return std::string(info.param.sample); });

// ---- point: the monitor's stop of every family --------------------------------------------

TEST_F(MultiModule, KelqRackStopReachesEveryInverter) {
  ASSERT_NO_FATAL_FAILURE(BuildKelqRack());
  ASSERT_NO_FATAL_FAILURE(StartOn("KelqRack"));
  ASSERT_NO_FATAL_FAILURE(ExpectStopReachesEveryDrive(
      4, {"KQ-Rack_A/KQ-I200_2", "KQ-Rack_A/KQ-I200_3", "KQ-Rack_A/KQ-I400_4"}, {"KQ-Rack_A/KQ-R100_1"}));
  ExpectRefusalNamed("KQ-Rack_A/KQ-I400_4", "KQ-Rack_A_KQ-I400_4");
}

TEST_F(MultiModule, IORackStopReachesEveryModule) {
  ASSERT_NO_FATAL_FAILURE(BuildIORack());
  ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  ASSERT_NO_FATAL_FAILURE(ExpectStopReachesEveryDrive(
      4, {"BM-Rack_A/BM-IO16_1", "BM-Rack_A/BM-IO16_2", "BM-Rack_A/BM-IO16_3", "BM-Rack_A/BM-IO16_4"}, {}));
}

TEST_F(MultiModule, Line470StopReachesTheInverterAndTheModules) {
  ASSERT_NO_FATAL_FAILURE(BuildLine470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Line470"));
  tq170->WriteLog().Clear();
  ASSERT_NO_FATAL_FAILURE(ExpectStopReachesEveryDrive(3, {"BM-Rack_A/BM-IO16_2", "BM-Rack_A/BM-IO16_3"}, {}));
  // The inverter stops on its run command register with a ramp stop.
  const auto stops = tq170->WriteLog().EntriesOf(drivesim::kTq170CommandRegister);
  ASSERT_EQ(stops.size(), 1u) << lines.front().Responder().RequestLog().Lines().join("\n").right(2000).toStdString();
  EXPECT_EQ(stops[0].value, 6);
  ExpectRefusalNamed("BM-Rack_A/BM-IO16_3", "BM-Rack_A_BM-IO16_3");
}

// A WN module stops on its run command register (0x2000 := 5).
TEST_F(MultiModule, WNSystemStopReachesEveryModule) {
  ASSERT_NO_FATAL_FAILURE(BuildWNSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("WNSystem"));
  ASSERT_NO_FATAL_FAILURE(
      ExpectStopReachesEveryDrive(5,
                                  {"WN-Sys_A/WN-M_1_Hoist", "WN-Sys_A/WN-M_2_Crowd", "WN-Sys_A/WN-M_3_Return",
                                   "WN-Sys_A/WN-M_4_Rectifier", "WN-Sys_A/WN-M_5_Aux"},
                                  {}, drivesim::kWnCommandRegister, drivesim::kWnStop));
}

// The monitor's state rows of the WN modules show what each module's state
// register (0x3000) and fault code hold, and follow them when they change.
TEST_F(MultiModule, WNSystemTheMonitorShowsEachModulesRunStateAndFault) {
  ASSERT_NO_FATAL_FAILURE(BuildWNSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("WNSystem"));
  ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(AllOnline(5));
  constexpr int kNameColumn = 1, kRunColumn = 3, kFaultColumn = 4;
  constexpr WORD kFaultCode = 0x701E;  // U0-30
  const QStringList names = {"WN-M_1_Hoist", "WN-M_2_Crowd", "WN-M_3_Return", "WN-M_4_Rectifier", "WN-M_5_Aux"};
  CZelkListCtrl* states = Frame()->MonitorPane()->StatePanel()->List();
  // The row's run and fault texts, once the monitor shows `run` and `fault` there.
  const auto shows = [&](const QString& module, const QString& run, const QString& fault) {
    return WaitFor(
        [&] {
          Frame()->Timers().Fire(CMainFrame::kPollTimer);
          for (int r = 0; r < states->GetItemCount(); ++r) {
            if (!states->GetItemText(r, kNameColumn).endsWith(module)) continue;
            return states->GetItemText(r, kRunColumn) == run && states->GetItemText(r, kFaultColumn) == fault;
          }
          return false;
        },
        kLongWaitMs);
  };
  const auto row = [&](const QString& module) {
    for (int r = 0; r < states->GetItemCount(); ++r)
      if (states->GetItemText(r, kNameColumn).endsWith(module))
        return (states->GetItemText(r, kRunColumn) + " / " + states->GetItemText(r, kFaultColumn)).toStdString();
    return std::string("no row");
  };
  // Stopped, no fault: as every module's registers hold it.
  for (const QString& m : names) EXPECT_TRUE(shows(m, "Stopped", "No Error")) << m.toStdString() << ": " << row(m);
  // The simulated modules change: a run, a circuit check, a fault.
  sims.at("WN-Sys_A/WN-M_2_Crowd").station->Model().SetValue(drivesim::kWnStateRegister, 1);
  sims.at("WN-Sys_A/WN-M_4_Rectifier")
      .station->Model()
      .SetValue(drivesim::kWnStateRegister, drivesim::kWnStateChecking);
  sims.at("WN-Sys_A/WN-M_5_Aux").station->Model().SetValue(kFaultCode, 12);
  EXPECT_TRUE(shows("WN-M_2_Crowd", "Running", "No Error")) << row("WN-M_2_Crowd");
  EXPECT_TRUE(shows("WN-M_4_Rectifier", "Circuit check", "No Error")) << row("WN-M_4_Rectifier");
  EXPECT_TRUE(shows("WN-M_5_Aux", "Stopped", "E 12")) << row("WN-M_5_Aux");
  EXPECT_TRUE(shows("WN-M_1_Hoist", "Stopped", "No Error")) << row("WN-M_1_Hoist");
  Shot("monitor");
}

// ---- point: mechanism analysis of a TQ470 inverter module ---------------------------------

class MultiModuleMechanism : public MultiModule {
 protected:
  // Opens `device` › "Mechanism analysis" with the mouse, chooses `module`
  // and starts the test: the module excites, asked for nothing it refuses;
  // the stop button ends it on the module.
  void ExpectTestRunsOn(const QString& device, const QString& module) {
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(device));
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(
        AllOnline(static_cast<int>(std::count_if(sims.begin(), sims.end(),
                                                 [&](const auto& m) { return m.first.startsWith(device + "/"); })),
                  device));
    ResetBoxes();
    QTreeWidgetItem* item = TreeItem(device, "Mechanism analysis");
    ASSERT_NE(item, nullptr);
    DoubleClick(item);
    auto* host = dynamic_cast<CPage_8*>(ActivePage());
    ASSERT_NE(host, nullptr);
    CTQMechanismAnalysisDlg* dlg = host->Inverter();
    ASSERT_NE(dlg, nullptr);
    auto* combo = static_cast<QComboBox*>(GetDlgItem(dlg, CTQMechanismAnalysisDlg::kIdModule));
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->count(); ++i) {
      const QString key = device + "/" + combo->itemText(i);
      ASSERT_TRUE(sims.count(key)) << key.toStdString();
      EXPECT_NE(sims.at(key).drive->Kind(), drivesim::EModuleKind::Rectifier)
          << "a rectifier is offered: " << key.toStdString();
    }
    const int index = combo->findText(module);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    dlg->OnCbnSelchangeCombo();
    drivesim::CTQ470Module* test = sims.at(device + "/" + module).drive->MechanismTest();
    ASSERT_NE(test, nullptr);
    drivesim::CRegisterModel& regs = sims.at(device + "/" + module).station->Model();
    ASSERT_NO_FATAL_FAILURE(ClickButton(dlg, CMechAnalysisView::kIdStart));
    EXPECT_TRUE(WaitFor([&] { return test->Exciting(); }, kLongWaitMs))
        << ShownTexts() << " testing " << dlg->IsTesting() << " module " << dlg->ModuleId() << " A3-05 " <<
        [&] {
          qint64 v = -1;
          regs.GetValue(drivesim::kTq470TestStateRegister, v);
          return v;
        }()
        << " 2800 " << [&] {
             qint64 v = -1;
             regs.GetValue(drivesim::kTq470ExciteRegister, v);
             return v;
           }();
    EXPECT_EQ(Boxes(), std::vector<int>()) << "the test started without a message";
    qint64 type = 0;
    regs.GetValue(drivesim::kTq470TestTypeRegister, type);
    EXPECT_EQ(type, 1) << "the speed closed loop";
    Shot("mechanism");
    ASSERT_NO_FATAL_FAILURE(ClickButton(dlg, CMechAnalysisView::kIdStop));
    EXPECT_TRUE(WaitFor(
        [&] {
          qint64 state = -1, excite = -1;
          regs.GetValue(drivesim::kTq470TestStateRegister, state);
          regs.GetValue(drivesim::kTq470ExciteRegister, excite);
          return !dlg->IsTesting() && state == 0 && excite == 0 && !test->Exciting();
        },
        kLongWaitMs));
  }
};

TEST_F(MultiModuleMechanism, Drive470TheInverterModuleIsAnalysed) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  ExpectTestRunsOn("TQ470_1", "Inverter_2");
}

TEST_F(MultiModuleMechanism, DriveSystemAnInverterModuleIsAnalysed) {
  ASSERT_NO_FATAL_FAILURE(BuildDriveSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("DriveSystem"));
  ExpectTestRunsOn("DriveSystem_1", "Inverter_4");
}

// ---- point: PDO mapping -----------------------------------------------------------------

class FixedFile : public pdokit::IExportFileDialog {
 public:
  explicit FixedFile(QString path) : path_(std::move(path)) {}
  QString SaveFileName(QWidget*, const QString&) override { return path_; }

 private:
  QString path_;
};

class MultiModuleMapping : public MultiModule {
 protected:
  // Connects `device`, opens its "PDO mapping" with the mouse and waits
  // until `online` drives show online.
  CMappingDeskDlg* OpenMapping(const QString& device, int online, bool industry = false) {
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    if (!industry && !Frame()->DeviceTree()->SwitchDevice(device)) return nullptr;
    if (Command(kCmdConnect) != 1) return nullptr;
    QTreeWidgetItem* item = TreeItem(device, "PDO mapping");
    if (!item) return nullptr;
    DoubleClick(item);
    auto* host = dynamic_cast<CPage_29*>(ActivePage());
    if (!host || !host->Desk() || !host->Desk()->Page()) return nullptr;
    CMappingDeskDlg* page = host->Desk()->Page();
    page->Controller()->SetFileDialog(std::make_unique<FixedFile>(exportFile));
    page->Controller()->CommProc()->SetRequestTimeoutMs(1000);
    if (!WaitFor([page, online] { return page->Model()->CountOnline() == online; }, kLongWaitMs)) return nullptr;
    ResetBoxes();
    return page;
  }
  // Drive470's mapping with its drive 2 (the TQ470 inverter) selected, each
  // request allowed 3 s (late replies stay well inside it); null when it
  // could not be opened so.
  CMappingDeskDlg* OpenDrive470OnDriveTwo() {
    CMappingDeskDlg* page = OpenMapping("TQ470_1", 3);
    if (!page) return nullptr;
    page->Controller()->CommProc()->SetRequestTimeoutMs(3000);
    QTest::mouseClick(page->Controls().radios[1], Qt::LeftButton);
    QApplication::processEvents();
    return page->Model()->selectedSlot == 1 ? page : nullptr;
  }
  // Clicks the read or the write of the selected drive and waits until its
  // result is told (the worker's job ended and the window is given back).
  void ClickAndWait(CMappingDeskDlg* page, int id) {
    ASSERT_NO_FATAL_FAILURE(ClickButton(page, id));
    ASSERT_TRUE(WaitFor([&] { return !page->Controller()->DriveJobRunning() && Frame()->isEnabled(); }, kLongWaitMs));
  }
  bool ReadAllEnded(CMappingDeskDlg* page) {
    return WaitFor([page] { return !page->Controller()->CommProc()->IsBusy(); }, kLongWaitMs) &&
           WaitFor([this] { return Frame()->isEnabled(); }, kLongWaitMs);
  }
  std::vector<int> TakeBoxes() {
    std::vector<int> out = Boxes();
    ResetBoxes();
    return out;
  }
  // A rack whose modules are of no kind the page maps: the read says the
  // drive cannot be used, and neither the write nor the export claims a
  // success; nothing reaches a module and no workbook is written.
  void ExpectNothingClaimed(CMappingDeskDlg* page) {
    ASSERT_NE(page, nullptr);
    for (auto& [key, m] : sims) m.watch->ClearWrites();
    ASSERT_NO_FATAL_FAILURE(ClickButton(page, pdokit::kReadSelected));
    ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
    EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, LanText(mappingtext::kReadNoKind))
        << "the read says why";
    EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadUnusable});
    ASSERT_NO_FATAL_FAILURE(ClickButton(page, pdokit::kWriteSelected));
    const std::vector<tagShownMessageBox> written = CMessageBoxService::Instance()->Shown();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].textNumber, mappingtext::kSlotUnusable) << written[0].text.toStdString();
    EXPECT_TRUE(written[0].text.contains(LanText(mappingtext::kWriteUnusable))) << "the write says why";
    ResetBoxes();
    for (auto& [key, m] : sims) EXPECT_TRUE(m.watch->Writes().empty()) << key.toStdString();
    QFile::remove(exportFile);
    ASSERT_NO_FATAL_FAILURE(ClickButton(page, pdokit::kExport));
    ASSERT_TRUE(ReadAllEnded(page));
    ASSERT_TRUE(WaitFor([&] {
      const auto b = Boxes();
      return std::find(b.begin(), b.end(), mappingtext::kExportFailed) != b.end();
    }));
    const auto boxes = CMessageBoxService::Instance()->Shown();
    EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(),
                             [](const tagShownMessageBox& b) { return b.textNumber == mappingtext::kExported; }));
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const tagShownMessageBox& b) {
      return b.text.contains(LanText(mappingtext::kExportNoKind));
    })) << "the export says why";
    EXPECT_FALSE(QFile::exists(exportFile)) << "no workbook of nothing but NULL";
    for (auto& [key, m] : sims) EXPECT_TRUE(m.watch->Writes().empty()) << key.toStdString();
    Shot("mapping");
  }

  QString exportFile = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/multimodule-mapping-export.xlsx");
};

TEST_F(MultiModuleMapping, IORackNeitherWriteNorExportClaimsASuccess) {
  ASSERT_NO_FATAL_FAILURE(BuildIORack());
  ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  ExpectNothingClaimed(OpenMapping("BM-Rack_A", 4));
}

TEST_F(MultiModuleMapping, Line470NeitherWriteNorExportClaimsASuccess) {
  ASSERT_NO_FATAL_FAILURE(BuildLine470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Line470"));
  ExpectNothingClaimed(OpenMapping("BM-Rack_A", 2, true));
}

// The export holds the drives from bus address 1 up to the first gap: the
// servo at 4 is left out, and the note says so.
TEST_F(MultiModuleMapping, Drive470TheExportNamesTheDriveItLeavesOut) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  CMappingDeskDlg* page = OpenMapping("TQ470_1", 3);
  ASSERT_NE(page, nullptr);
  QFile::remove(exportFile);
  ASSERT_NO_FATAL_FAILURE(ClickButton(page, pdokit::kExport));
  ASSERT_TRUE(ReadAllEnded(page));
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }));
  const auto boxes = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(boxes[0].textNumber, mappingtext::kExported);
  EXPECT_TRUE(boxes[0].text.contains(LanText(mappingtext::kExportLeftOut).arg("Drive 4")))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(QFile::exists(exportFile));
  Shot("export");
}

// "Read all drives" shows its wait window while it reads each online drive
// and tells what it read when it ends.
TEST_F(MultiModuleMapping, Drive470ReadAllDrivesShowsItsProgressAndItsResult) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  CMappingDeskDlg* page = OpenMapping("TQ470_1", 3);
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickButton(page, pdokit::kReadAll));
  CPDOWaitDlg* wait = page->Controller()->CommProc()->WaitDialog();
  ASSERT_NE(wait, nullptr);
  bool shown = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        shown = shown || (wait->isVisible() && wait->LabelText().contains("Drive"));
        return !page->Controller()->CommProc()->IsBusy() && Frame()->isEnabled();
      },
      kLongWaitMs));
  EXPECT_TRUE(shown) << "the wait window showed the drive being read";
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); })) << "the read of all drives ends with what it read";
  const auto boxes = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(boxes.size(), 1u);
  for (const char* drive : {"Drive 1", "Drive 2", "Drive 4"})
    EXPECT_TRUE(boxes[0].text.contains(drive)) << boxes[0].text.toStdString();
  // Every online drive was read: the entry words of each (H1D-00 at 0x1D00).
  for (const char* key : {"TQ470_1/Rectifier_1", "TQ470_1/Inverter_2", "TQ470_1/Servo_4"})
    EXPECT_GT(sims.at(key).drive->Reads(0x1D00), 0) << key;
}

// A drive that stops answering: the write asks it about its first entry
// only (every further request would wait out its time-out while the window
// waits), and the box says the drive did not answer.
TEST_F(MultiModuleMapping, Drive470AWriteToADriveThatDoesNotAnswerStopsAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  CMappingDeskDlg* page = OpenMapping("TQ470_1", 3);
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(page->Controls().radios[1], Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(page->Model()->selectedSlot, 1);
  drivesim::CBusStation& drive = *sims.at("TQ470_1/Inverter_2").station;
  // The requests for the mapping's entry words (H1D-00 .. H1E-0F).
  const auto entryRequests = [&] {
    int n = 0;
    for (const drivesim::tagLoggedRequest& r : drive.Responder().RequestLog().Entries())
      n += r.address >= 0x1D00 && r.address <= 0x1E0F ? 1 : 0;
    return n;
  };
  const int before = entryRequests();
  drive.Faults().Set(drivesim::SimFault::Silence, -1);
  ASSERT_NO_FATAL_FAILURE(ClickAndWait(page, pdokit::kWriteSelected));
  drive.Faults().Set(drivesim::SimFault::None, -1);
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u) << ShownTexts();
  EXPECT_EQ(shown[0].textNumber, mappingtext::kWritePartly);
  EXPECT_TRUE(shown[0].text.contains(LanText(mappingtext::kWriteNoAnswer))) << shown[0].text.toStdString();
  EXPECT_EQ(shown[0].text.count(QStringLiteral("\n")), 1 + 16) << "every entry is named as not written";
  // One entry word asked (with the service's own repeats), never the 16 entries' words.
  EXPECT_LE(entryRequests() - before, 3);
  EXPECT_TRUE(sims.at("TQ470_1/Inverter_2").watch->Writes().empty());
  ResetBoxes();
}

// Drive 4 (the servo) holds IN 1 to IN 3 as H0D-02, 32 bits each: 96 bits in
// one PDO. Read and written back unchanged, the drive keeps exactly what it
// held and the write reports no entry as not written.
TEST_F(MultiModuleMapping, Drive470AGroupHeldBeyond64BitsIsWrittenBackAsItIs) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  drivesim::CRegisterModel& servo = sims.at("TQ470_1/Servo_4").station->Model();
  // IN k: words 0x1E00 + 2k and 0x1E01 + 2k; H0D-02 is 0x200D, 0x0310.
  for (int row = 0; row < 4; ++row) {
    ASSERT_TRUE(servo.SetValue(static_cast<WORD>(0x1E00 + 2 * row), row < 3 ? 0x200D : 0));
    ASSERT_TRUE(servo.SetValue(static_cast<WORD>(0x1E01 + 2 * row), row < 3 ? 0x0310 : 0));
  }
  CMappingDeskDlg* page = OpenMapping("TQ470_1", 3);
  ASSERT_NE(page, nullptr);
  const pdokit::tagPageControls& c = page->Controls();
  QTest::mouseClick(c.radios[3], Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(page->Model()->selectedSlot, 3);
  ASSERT_NO_FATAL_FAILURE(ClickAndWait(page, pdokit::kReadSelected));
  EXPECT_EQ(TakeBoxes(), std::vector<int>{mappingtext::kReadDone});
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(c.combos[2][static_cast<std::size_t>(row)]->currentText(), "H0D-02 32bit");
  // The transmit entries' words, H1E-00 .. H1E-0F.
  const auto entryWords = [&] {
    std::map<WORD, WORD> out;
    for (const auto& [reg, value] : sims.at("TQ470_1/Servo_4").watch->Snapshot())
      if (reg >= 0x1E00 && reg <= 0x1E0F) out[reg] = value;
    return out;
  };
  const auto before = entryWords();
  ASSERT_EQ(before.size(), 16u);
  ASSERT_NO_FATAL_FAILURE(ClickAndWait(page, pdokit::kWriteSelected));
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].textNumber, mappingtext::kWritten) << shown[0].text.toStdString();
  ResetBoxes();
  EXPECT_EQ(entryWords(), before) << "the drive holds what it held";
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(c.combos[2][static_cast<std::size_t>(row)]->currentText(), "H0D-02 32bit");
}

// The entry words of the mapping (H1D-00 .. H1E-0F) that `station` was asked for, read or written.
int EntryRequests(drivesim::CBusStation& station) {
  int n = 0;
  for (const drivesim::tagLoggedRequest& r : station.Responder().RequestLog().Entries())
    n += r.address >= 0x1D00 && r.address <= 0x1E0F ? 1 : 0;
  return n;
}

// Chooses the item of the entry combo (group, row) that begins with `number`.
void Choose(CMappingDeskDlg* page, int group, int row, const char* number) {
  CZelkComboBox* combo = page->Controls().combos[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
  const int index = combo->findText(number, Qt::MatchStartsWith);
  ASSERT_GE(index, 0) << number;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  QApplication::processEvents();
}

// Drive 2 falls silent in the middle of "Write selected", just as it takes
// the first word of an entry (it takes every request, it answers none): the
// drive holds the new word 1 with the old word 2. The box names that entry
// as possibly half written, not as one the drive kept as before; once the
// drive answers again the page reads the entry back, puts its earlier word
// 1 back and says what the drive holds. Judged from the drive's registers
// and its write log.
TEST_F(MultiModuleMapping, Drive470AnEntryLeftHalfWrittenByASilentDriveIsSetBackWhenItAnswers) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  drivesim::CBusStation& drive = *sims.at("TQ470_1/Inverter_2").station;
  drivesim::CStationWatch& watch = *sims.at("TQ470_1/Inverter_2").watch;
  CMappingDeskDlg* page = OpenMapping("TQ470_1", 3);
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(page->Controls().radios[1], Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(page->Model()->selectedSlot, 1);
  ASSERT_NO_FATAL_FAILURE(Choose(page, 0, 0, "H0E-12"));  // OUT 1: 0x200E, 0x1310
  const std::map<WORD, WORD> before = watch.Snapshot();
  ASSERT_TRUE(before.count(0x1D00) && before.count(0x1D01));
  ASSERT_NE(before.at(0x1D00), 0x200E);
  // Silent from the write of OUT 1's word 1 on; that write is still taken.
  std::atomic<bool> silent{false};
  drive.Responder().SetRequestTap([&](const BYTE* request, int length) {
    const bool write = request[1] == 0x06 || request[1] == 0x10 || request[1] == drivesim::kBusWriteFunction;
    if (write && length >= 4 && ((request[2] << 8) | request[3]) == 0x1D00 && !silent.exchange(true))
      drive.Faults().Set(drivesim::SimFault::Silence, -1);
  });
  watch.ClearWrites();
  ASSERT_NO_FATAL_FAILURE(ClickAndWait(page, pdokit::kWriteSelected));
  drive.Responder().SetRequestTap({});
  ASSERT_TRUE(silent.load());
  qint64 word1 = 0, word2 = 0;
  ASSERT_TRUE(drive.Model().GetValue(0x1D00, word1));
  ASSERT_TRUE(drive.Model().GetValue(0x1D01, word2));
  ASSERT_EQ(word1, 0x200E) << "the drive took word 1";
  ASSERT_EQ(word2, before.at(0x1D01)) << "and not word 2";
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u) << ShownTexts();
  EXPECT_EQ(shown[0].textNumber, mappingtext::kWritePartly);
  const QString label = page->Controller()->CommProc()->EntryLabel(0, 0);
  const QString text = shown[0].text;
  const int doubtAt = text.indexOf(LanText(mappingtext::kWriteInDoubt));
  ASSERT_GE(doubtAt, 0) << text.toStdString();
  EXPECT_TRUE(text.mid(doubtAt).split(QLatin1Char('\n')).contains(label))
      << "named as possibly half written: " << text.toStdString();
  EXPECT_FALSE(text.left(doubtAt).split(QLatin1Char('\n')).contains(label))
      << "not among the entries the drive keeps as before: " << text.toStdString();
  EXPECT_EQ(page->Controller()->EntriesInDoubt(1), 1u);
  ResetBoxes();

  // The drive answers again: the page puts word 1 back and says so.
  drive.Faults().Set(drivesim::SimFault::None, -1);
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty() && !page->Controller()->DriveJobRunning(); }, kLongWaitMs));
  ASSERT_TRUE(drive.Model().GetValue(0x1D00, word1));
  ASSERT_TRUE(drive.Model().GetValue(0x1D01, word2));
  EXPECT_EQ(word1, before.at(0x1D00)) << "the earlier mapping, whole";
  EXPECT_EQ(word2, before.at(0x1D01));
  std::vector<WORD> firstWords;
  for (const drivesim::tagStationWrite& w : watch.WritesTo(0x1D00)) firstWords.push_back(w.value);
  EXPECT_EQ(firstWords, (std::vector<WORD>{0x200E, before.at(0x1D00)})) << "the new word 1, then the earlier one";
  EXPECT_TRUE(watch.WritesTo(0x1D01).empty());
  const auto told = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(told.size(), 1u) << ShownTexts();
  EXPECT_EQ(told[0].textNumber, mappingtext::kChecked);
  EXPECT_TRUE(told[0].text.contains(label + QStringLiteral(": ") +
                                    LanText(mappingtext::kHeldChosen + static_cast<int>(pdokit::EEntryHeld::Restored))))
      << told[0].text.toStdString();
  EXPECT_EQ(page->Controller()->EntriesInDoubt(1), 0u);
  ResetBoxes();
}

// The read and the write of one drive run off the window thread, behind the
// wait window with the drive's name and its progress: while the drive
// answers each request late, an event posted on the window when the click
// has been handled is served before the drive has been asked all its entry
// words. The read and the write reach that drive and no other, and the
// write leaves the drive holding the choice.
TEST_F(MultiModuleMapping, Drive470AReadAndAWriteOfOneDriveLeaveTheWindowServing) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  drivesim::CBusStation& drive = *sims.at("TQ470_1/Inverter_2").station;
  ASSERT_TRUE(drive.Model().SetValue(0x1D00, 0x200E));  // OUT 1: H0E-12
  ASSERT_TRUE(drive.Model().SetValue(0x1D01, 0x1310));
  CMappingDeskDlg* page = OpenDrive470OnDriveTwo();
  ASSERT_NE(page, nullptr);
  drivesim::CBusStation& other1 = *sims.at("TQ470_1/Rectifier_1").station;
  drivesim::CBusStation& other4 = *sims.at("TQ470_1/Servo_4").station;

  struct Step {
    int button;
    int told;
  };
  // What the drive had been asked before the click, and when the window served its event.
  int before = 0;
  int served = -1;
  for (const Step& step :
       {Step{pdokit::kReadSelected, mappingtext::kReadDone}, Step{pdokit::kWriteSelected, mappingtext::kWritten}}) {
    SCOPED_TRACE(step.button);
    if (step.button == pdokit::kWriteSelected) {
      ASSERT_NO_FATAL_FAILURE(Choose(page, 0, 0, "H0E-14"));
    }
    for (auto& [key, m] : sims) m.watch->ClearWrites();
    before = EntryRequests(drive);
    const int othersBefore = EntryRequests(other1) + EntryRequests(other4);
    // Posted once the click has been handled; served when the window next looks at its events.
    served = -1;
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(page, step.button));
    ASSERT_NE(button, nullptr);
    const QMetaObject::Connection posted = QObject::connect(button, &QAbstractButton::clicked, page, [&] {
      QTimer::singleShot(0, page, [&] { served = EntryRequests(drive) - before; });
    });
    drive.Faults().SetReplyDelays({300});
    ASSERT_NO_FATAL_FAILURE(ClickButton(page, step.button));
    QObject::disconnect(posted);
    EXPECT_TRUE(WaitFor([&] { return served >= 0; }, kLongWaitMs));
    // Meanwhile the wait window names the drive and shows the entries done; the workbench is locked.
    CPDOWaitDlg* wait = page->Controller()->CommProc()->WaitDialog();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(WaitFor([&] { return wait->isVisible() && wait->LabelText().contains("Drive 2"); }, kLongWaitMs))
        << wait->LabelText().toStdString();
    EXPECT_TRUE(WaitFor([&] { return wait->Progress() > 0; }, kLongWaitMs));
    EXPECT_FALSE(Frame()->isEnabled());
    drive.Faults().SetReplyDelays({});
    ASSERT_TRUE(WaitFor([&] { return !page->Controller()->DriveJobRunning() && Frame()->isEnabled(); }, kLongWaitMs));
    const int asked = EntryRequests(drive) - before;
    EXPECT_GE(asked, 32) << "both words of the 16 entries";
    EXPECT_LT(served, asked) << "the window served its event only after the drive had been asked everything";
    EXPECT_EQ(TakeBoxes(), std::vector<int>{step.told});
    EXPECT_EQ(EntryRequests(other1) + EntryRequests(other4), othersBefore) << "no other drive was asked";
  }
  // The write reached drive 2 only, which holds the choice: H0E-14 in OUT 1.
  qint64 word1 = 0, word2 = 0;
  ASSERT_TRUE(drive.Model().GetValue(0x1D00, word1));
  ASSERT_TRUE(drive.Model().GetValue(0x1D01, word2));
  EXPECT_EQ(word1, 0x200E);
  EXPECT_EQ(word2, 0x1510);
  EXPECT_FALSE(sims.at("TQ470_1/Inverter_2").watch->Writes().empty());
  for (const char* key : {"TQ470_1/Rectifier_1", "TQ470_1/Servo_4"})
    EXPECT_TRUE(sims.at(key).watch->Writes().empty()) << key;
}

// A write stopped while it runs, by the wait window's Cancel or by closing
// the page, stops before its next entry (never between an entry's two
// words): the drive is asked less than the whole write, each entry holds
// its old or its new pair, and nothing is asked after the stop. Cancel says
// that the write was stopped; a closed page goes at once.
TEST_F(MultiModuleMapping, Drive470AStoppedWriteStopsBetweenEntries) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  drivesim::CBusStation& drive = *sims.at("TQ470_1/Inverter_2").station;
  CMappingDeskDlg* page = OpenDrive470OnDriveTwo();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(page, 0, 0, "H0E-12"));
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "the page closed" : "Cancel");
    // Each entry's pair before the write, and the pair the write gives it (OUT 1 H0E-12, the others none).
    std::map<WORD, std::pair<qint64, qint64>> old, chosen;
    const std::map<WORD, WORD> held = sims.at("TQ470_1/Inverter_2").watch->Snapshot();
    for (const auto& [at, value] : held) {
      if (at < 0x1D00 || at > 0x1E0F || at % 2 != 0 || !held.count(static_cast<WORD>(at + 1))) continue;
      old[at] = {value, held.at(static_cast<WORD>(at + 1))};
      chosen[at] = at == 0x1D00 ? std::pair<qint64, qint64>{0x200E, 0x1310} : std::pair<qint64, qint64>{0, 0};
    }
    ASSERT_TRUE(old.count(0x1D00) && old.count(0x1E00)) << "the drive holds entry words of both directions";
    const int before = EntryRequests(drive);
    drive.Faults().SetReplyDelays({100});
    ASSERT_NO_FATAL_FAILURE(ClickButton(page, pdokit::kWriteSelected));
    // The write is under way: its first entry word was asked.
    ASSERT_TRUE(WaitFor([&] { return EntryRequests(drive) > before; }, kLongWaitMs));
    if (close) {
      const QPointer<CMappingDeskDlg> gone = page;
      ASSERT_EQ(CPageProc::Instance()->ClosePages("TQ470_1"), 1);
      EXPECT_TRUE(gone.isNull()) << "the page went at once, its worker joined";
    } else {
      page->Controller()->CommProc()->WaitDialog()->ClickCancel();
    }
    EXPECT_TRUE(Frame()->isEnabled()) << "the workbench is usable again";
    const int asked = EntryRequests(drive) - before;
    drive.Faults().SetReplyDelays({});
    EXPECT_LT(asked, 16 * 3) << "the write stopped: not every entry was written and read back";
    if (!close) {
      ASSERT_TRUE(WaitFor([&] { return !page->Controller()->DriveJobRunning(); }, kLongWaitMs));
      const auto shown = CMessageBoxService::Instance()->Shown();
      ASSERT_EQ(shown.size(), 1u) << ShownTexts();
      EXPECT_EQ(shown[0].textNumber, mappingtext::kWritePartly);
      EXPECT_TRUE(shown[0].text.contains(LanText(mappingtext::kWriteStopped))) << shown[0].text.toStdString();
      ResetBoxes();
    }
    // No entry was left with word 1 written alone: each holds its old pair or the chosen one.
    for (const auto& [at, pair] : old) {
      std::pair<qint64, qint64> now{-1, -1};
      ASSERT_TRUE(drive.Model().GetValue(at, now.first));
      ASSERT_TRUE(drive.Model().GetValue(static_cast<WORD>(at + 1), now.second));
      EXPECT_TRUE(now == pair || now == chosen[at]) << std::hex << at << ": " << now.first << " " << now.second;
    }
    EXPECT_EQ(EntryRequests(drive) - before, asked) << "nothing was asked after the stop";
  }
}

}  // namespace
