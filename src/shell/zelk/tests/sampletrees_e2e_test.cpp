// Entries of the sample projects' device trees opened in the workbench
// against their simulated drives:
//  - ServoBench: the TQ170 inverter's "Oscilloscope" is the TQ170
//    oscilloscope and shows the drive's stream words by value; the servo's
//    "Jog" and "Gain adjustment" pages, taller than the window, scroll;
//  - Drive470: every entry of TQ470_1's tree opens its page, its "Debugging
//    report" on the drive system;
//  - Line470: the line's own "Line oscilloscope" records a module of the line;
//  - every sample project: every entry of every device's tree, double-clicked
//    as a user does, opens a page of its own kind that asks nothing of the
//    engineer, and a parameter list shows the value a register of the
//    simulated drive holds.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <typeinfo>

#include "devicetree.h"
#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/kelqstation.h"
#include "drivesim/moduledrive.h"
#include "drivesim/recordingscope.h"
#include "drivesim/rz330drive.h"
#include "drivesim/servodrive.h"
#include "drivesim/simbus.h"
#include "drivesim/tq170drive.h"
#include "drivesim/wnmodule.h"
#include "gangcapture.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/pagekinds.h"
#include "page_devicehome.h"
#include "page_faultlog.h"
#include "page_funccode.h"
#include "page_report.h"
#include "page_usability.h"
#include "page_wave.h"
#include "pagemanager.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "quicktimings.h"
#include "rackfixture.h"
#include "samplelines.h"
#include "scopebase/famsample.h"
#include "scopegang/scopegangwnd.h"
#include "scopetq170/scopetq170wnd.h"
#include "shellopen.h"
#include "shellpage.h"
#include "usability/adjustmentdlg.h"
#include "usability/topusibilitydlg.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::OpenEntry;
using shelltest::WaitFor;
using namespace shell;

// ---- the sweep of a sample's trees ------------------------------------------------------------

// One entry of a device's tree: its path below the device ("Tuning/Jog"; a
// module's entries below the module's name) and the page kind it opens.
struct TreeEntry {
  const char* path;
  int kind;
};

// The entries below `item` (items without children), each with its path.
void CollectEntries(QTreeWidgetItem* item, const QString& path,
                    std::vector<std::pair<QString, QTreeWidgetItem*>>& out) {
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* c = item->child(i);
    const QString p = path.isEmpty() ? c->text(0) : path + "/" + c->text(0);
    if (c->childCount() == 0) out.emplace_back(p, c);
    else CollectEntries(c, p, out);
  }
}

// The workbench on a sample project against the simulated drives that
// `scripts/run --list` names for it, built by each test before StartOn: the
// lines on COM1, COM2 ... in order, the buses on them and what drives the
// stations. The pages' services run at the simulated drives' pace.
class TreeBench : public shelltest::ShellTest, protected shelltest::SampleLines {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    SinkTimings sink;
    sink.idleWaitMs = 2;
    sink.redrawMs = 20;
    CPage_1::SetSinkTimings(sink);
    GANG_TIMINGS gang;
    gang.upload.notReadyPollMs = 5;
    CPage_19::SetTimings(gang);
    shelltest::QuickDriveHomeTimings();
    shelltest::QuickKelqTimings();
    // The parameter lists' transfers keep their error lists instead of showing them.
    SetParamTransferFactory([this] {
      auto transfer = std::make_unique<CIoWorkerTransfer>();
      transfer->Worker().SetErrorListShower([this](const QStringList& rows) { transferErrors += rows; });
      return transfer;
    });
    // A window that waits for the engineer is recorded and closed, never left to hang the sweep.
    modalGuard.setInterval(100);
    QObject::connect(&modalGuard, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        modals << (w->windowTitle().isEmpty() ? QString(w->metaObject()->className()) : w->windowTitle());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
      }
    });
    modalGuard.start();
  }
  void TearDown() override {
    modalGuard.stop();
    ShellTest::TearDown();
    SetParamTransferFactory(nullptr);
    for (drivesim::CSimBus& bus : buses) bus.SetOutput({});
    for (drivesim::CDriveSim& line : lines) line.Stop();
    parts.clear();
    scopes.clear();
    buses.clear();
    busLines.clear();
    sharedLines.clear();
    lines.clear();
    registers.clear();
    CDeviceView::SetStartGuardMs(1000);
    CPage_1::SetSinkTimings(SinkTimings());
    CPage_19::SetTimings(GANG_TIMINGS());
    CPage_13::SetTimings(tagDriveHomeTimings(), tagTopoTimings());
    CPage_13::SetKelqTimings(kelq::tagKelqTimings());
    CPage_20::SetTimings(kelqlog::tagReadTimings());
  }

  // A BM-IO16 module with its recording oscilloscope at `station`, as
  // `drivesim --bus` makes it.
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
  // A station loaded with the definitions of `file` (below the program folder).
  drivesim::CBusStation& AddStation(drivesim::CSimBus& bus, int station, const QString& file, const QString& family,
                                    const QString& name) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(station));
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + file, family);
    QString error;
    EXPECT_TRUE(s.LoadModel(loader, &error)) << error.toStdString();
    registers[name] = &s.Model();
    return s;
  }

  // Starts the lines and the workbench on `sample`.
  void StartOn(const QString& sample) {
    for (std::size_t b = 0; b < buses.size(); ++b) buses[b].AttachTo(*busLines[b]);
    for (drivesim::CDriveSim* line : sharedLines) line->SetOwnStationEnabled(true);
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

  // Double-clicks every entry of `device`'s tree (the table lists them all,
  // in the tree's order): each opens a page of its own of the kind listed,
  // not empty and without a message box; a parameter list shows a register
  // of the simulated drive by number. `connect` connects the device first.
  void SweepTree(const QString& device, const std::vector<TreeEntry>& table, bool connect = true) {
    CDeviceView* view = Frame()->DeviceTree();
    ASSERT_TRUE(view->SwitchDevice(device));
    if (connect) {
      ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
    }
    QTreeWidgetItem* deviceItem = view->DeviceItem(device);
    ASSERT_NE(deviceItem, nullptr);
    std::vector<std::pair<QString, QTreeWidgetItem*>> entries;
    CollectEntries(deviceItem, QString(), entries);
    QStringList inTree, inTable;
    for (const auto& e : entries) inTree << e.first;
    for (const TreeEntry& e : table) inTable << e.path;
    EXPECT_EQ(inTree, inTable) << "the table lists every entry of the tree";
    for (const TreeEntry& e : table) {
      SCOPED_TRACE((device + " / " + e.path).toStdString());
      const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& p) { return p.first == e.path; });
      ASSERT_NE(it, entries.end());
      CPageProc::Instance()->CloseAllPages();
      ResetBoxes();
      QTreeWidgetItem* item = it->second;
      // The fault help opens the device's help document with the desktop, not a page.
      if (e.kind == PageKind::errHelpPage) continue;
      emit view->Tree()->itemClicked(item, 0);
      emit view->Tree()->itemDoubleClicked(item, 0);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      CChildFrame* f = Frame()->PageArea()->ActiveFrame();
      auto* page = f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
      ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes());
      EXPECT_EQ(page->PageKind(), e.kind);
      EXPECT_TRUE(typeid(*page) != typeid(CShellPage)) << "a page of its own, not the stand-in";
      EXPECT_FALSE(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) << "not empty";
      if (e.kind == PageKind::funcCodePage) {
        ASSERT_NO_FATAL_FAILURE(ExpectCodeShown(page, device));
      }
      EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
      EXPECT_EQ(modals, QStringList()) << "no window waits for the engineer";
      modals.clear();
    }
    CPageProc::Instance()->CloseAllPages();
  }

  // The parameter list of the page's module (or device) shows what the
  // simulated drive's register holds after an upload: a plain number code
  // that may be written, set on the drive to a value of its range.
  void ExpectCodeShown(CZelkFormView* view, const QString& device) {
    auto* page = dynamic_cast<CPage_3*>(view);
    ASSERT_NE(page, nullptr);
    IGetDeviceInfo* get = CProjProc::Instance()->m_pGetDevice;
    ASSERT_NE(get, nullptr);
    int kind = Integration;
    CProjProc::Instance()->GetDeviceType(kind, device);
    const int module = kind == Cascade ? page->ModuleId() : -1;
    const QString holder = module >= 0 ? device + "/" + get->GetModuleName(module, device) : device;
    const auto reg = registers.find(holder);
    ASSERT_NE(reg, registers.end()) << holder.toStdString();
    drivesim::CRegisterModel& sim = *reg->second;
    CFunCodeInterface* set = get->GetFunCodeInterface(device, module);
    ASSERT_NE(set, nullptr);
    QWidget* list = page->List()->Window();
    ASSERT_NE(list, nullptr);
    QTreeView* grid = shelltest::VisibleGrid(list);
    ASSERT_NE(grid, nullptr);
    CFunCode* code = nullptr;
    QModelIndex row;
    qint64 held = 0;
    // A code of the first group (what an upload of the shown module reads):
    // one the engineer may set first, a read-only one when the group has no other.
    ASSERT_FALSE(set->GetFunCodeVectorPtr()->empty());
    const QString group = set->GetFunCodeVectorPtr()->front()->groupNumber;
    for (const bool readOnly : {false, true}) {
      for (CFunCode* c : *set->GetFunCodeVectorPtr()) {
        if (code || c->groupNumber != group || c->decimals < 0 || c->decimals > 4 || c->radixKind != 1 ||
            c->parseKind != kParseNumber || c->width != 16 || (c->changeAttr == 2) != readOnly ||
            (c->displayType >= 5 && c->displayType <= 8) || c->maximum <= c->minimum ||
            !sim.GetValue(static_cast<WORD>(c->regAddr), held))
          continue;
        const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, c->number, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) continue;
        code = c;
        row = found[0];
      }
    }
    ASSERT_NE(code, nullptr) << "the list shows a number code of " << holder.toStdString();
    // A value of the code's range that the drive does not hold yet.
    qint64 value = std::min<qint64>(code->maximum, code->minimum + 7);
    if (value == held) value = value == code->minimum ? code->minimum + 1 : code->minimum;
    ASSERT_TRUE(sim.SetValue(static_cast<WORD>(code->regAddr), value));
    transferErrors.clear();
    PostMessage(HWND(list), WM_ZELK_NOTIFY, kUploadModule, 0);
    const QModelIndex cell = row.siblingAtColumn(kValueColumn);
    // A read-only code may be the drive's own measure, which its model moves on:
    // the list shows what the register holds when it was read.
    qint64 now = value;
    EXPECT_TRUE(WaitFor(
        [&] {
          if (code->changeAttr == 2) sim.GetValue(static_cast<WORD>(code->regAddr), now);
          return cell.data().toString() == Shown(now, code->decimals);
        },
        simclient::kWaitMs))
        << code->number.toStdString() << " shows " << cell.data().toString().toStdString() << ", the drive holds "
        << now;
    EXPECT_EQ(transferErrors, QStringList()) << "the upload read every code";
    // A module's upload ends with its note (388): the probe's, not the page's.
    if (Boxes() == decltype(Boxes()){388}) ResetBoxes();
  }

  // A raw value as the list shows it: with the code's decimals, never the locale's.
  static QString Shown(qint64 raw, int decimals) {
    if (decimals == 0) return QString::number(raw);
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    return QString::number(static_cast<double>(raw) / scale, 'f', decimals);
  }

  static constexpr WPARAM kUploadModule = 0x2104;  // the list's tool-bar button 4
  static constexpr int kValueColumn = 2;

  std::map<QString, drivesim::CRegisterModel*> registers;  // by device, or device/module
  QStringList transferErrors;                              // the error lists of the parameter lists' transfers
  QTimer modalGuard;
  QStringList modals;  // windows that waited for the engineer (closed)
};

// The oscilloscope entry of the selected TQ170: the TQ170's own window, in `wnd`.
void OpenTq170Scope(CMainFrame* frame, CScopeTQ170Wnd*& wnd) {
  auto* page = dynamic_cast<CPage_1*>(OpenEntry(frame, "Oscilloscope"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Chosen(), CPage_1::ScopeKind::TQ170);
  ASSERT_NE(page->TQ170Scope(), nullptr);
  ASSERT_EQ(page->TQ170Scope()->IsCreate(), 1)
      << ::testing::PrintToString(CMessageBoxService::Instance()->ShownTextNumbers());
  wnd = page->TQ170Scope()->Window();
}

// ---- ServoBench -------------------------------------------------------------------------------

class ServoBenchTree : public shelltest::Workbench {
 protected:
  void SetUp() override {
    SinkTimings sink;
    sink.idleWaitMs = 2;
    sink.redrawMs = 20;
    CPage_1::SetSinkTimings(sink);
    Workbench::SetUp();
  }
  void TearDown() override {
    Workbench::TearDown();
    CPage_1::SetSinkTimings(SinkTimings());
  }
};

TEST_F(ServoBenchTree, TheTq170sOscilloscopeIsTheTq170OscilloscopeAndShowsTheDrivesWords) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  CScopeTQ170Wnd* wnd = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTq170Scope(Frame(), wnd));
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->Row(ch)->ChooseItem(ch + 1);
  wnd->Channels()->SetSampCoef(3);  // what four channels need on the 19200-baud line
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_START, 0);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  constexpr int kSamples = 80;  // ten frames of eight samples per channel
  ASSERT_TRUE(WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= kSamples; }, simclient::kWaitMs));
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_STOP, 0);
  // Channel k's sample j of frame f is word j x 4 + k of the frame the drive sent.
  const auto matchesFrom = [&](int f0) {
    for (int ch = 0; ch < 4; ++ch) {
      const tagChnCurve& slot = wnd->Channels()->Slots()[ch];
      for (int s = 0; s < kSamples; ++s) {
        const WORD word = drivesim::Tq170FrameWord((f0 + s / 8) % 256, (s % 8) * 4 + ch);
        if (slot.curve->GetData()[s] != famsample::Value(word, slot.var->signedFlag != 0, slot.var->decimals))
          return false;
      }
    }
    return true;
  };
  bool found = false;
  for (int f0 = 0; f0 < 256 && !found; ++f0) found = matchesFrom(f0);
  EXPECT_TRUE(found) << "the curves carry the words of successive frames of the drive";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Every entry of both devices' trees opens a page of its kind that is not
// empty and asks nothing of the engineer.
TEST_F(ServoBenchTree, EveryEntryOfBothTreesOpensItsPage) {
  const struct {
    const char* device;
    const char* entry;
    int kind;
  } cases[] = {
      {"QS7_1", "Parameters", 13},       {"QS7_1", "Oscilloscope", 11},       {"QS7_1", "Jog", 50},
      {"QS7_1", "Gain adjustment", 52},  {"QS7_1", "Device information", 90}, {"QS7_1", "Home page", 17},
      {"QS7_1", "Electronic cam", 63},   {"QS7_1", "Fault recorder", 92},     {"QS7_1", "Speed jog", 53},
      {"QS7_1", "Flying saw", 61},       {"QS7_1", "Flying shear", 60},       {"QS7_1", "Mechanism analysis", 51},
      {"QS7_1", "Debugging report", 12}, {"TQ170_2", "Parameters", 13},       {"TQ170_2", "Oscilloscope", 11},
      {"TQ170_2", "Home page", 17},      {"TQ170_2", "Start and stop", 1}};
  QString connected;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " / " + c.entry);
    if (connected != c.device) {
      CPageProc::Instance()->CloseAllPages();
      ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(c.device));
      ASSERT_EQ(Command(kCmdConnect), 1);
      connected = c.device;
    }
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CZelkFormView* page = OpenEntry(Frame(), c.entry);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageKind(), c.kind);
    EXPECT_FALSE(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) << "not empty";
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  }
  CPageProc::Instance()->CloseAllPages();
}

// The trees, as the device tree shows them, offer the devices' pages and
// neither the flow demonstration page nor the custom function-code page,
// which fills nothing.
TEST_F(ServoBenchTree, TheTreesHoldNoDemonstrationOrEmptyPage) {
  // The pages each tree offers at least (the inverter's four: parameters,
  // oscilloscope, home page, start and stop).
  const std::pair<const char*, int> devices[] = {{"QS7_1", 5}, {"TQ170_2", 4}};
  for (const auto& [device, pages] : devices) {
    QTreeWidgetItem* node = Frame()->DeviceTree()->DeviceItem(device);
    ASSERT_NE(node, nullptr);
    QStringList shown;
    for (int i = 0; i < node->childCount(); ++i) shown << node->child(i)->text(0);
    EXPECT_FALSE(shown.contains("Flow elements")) << device;
    EXPECT_FALSE(shown.contains("Custom function codes")) << device;
    EXPECT_GE(shown.size(), pages) << device;
  }
}

// Scrolls `area` so that `control` (on `page`) is in view if it can be; true
// when the whole control is then inside the viewport.
bool BringIntoView(QAbstractScrollArea* area, QWidget* page, QWidget* control) {
  const QRect onPage(control->mapTo(page, QPoint(0, 0)), control->size());
  QScrollBar* v = area->verticalScrollBar();
  QScrollBar* h = area->horizontalScrollBar();
  const QSize view = area->viewport()->size();
  v->setValue(std::clamp(onPage.bottom() + 1 - view.height(), 0, std::max(onPage.top(), 0)));
  h->setValue(std::clamp(onPage.right() + 1 - view.width(), 0, std::max(onPage.left(), 0)));
  QApplication::processEvents();
  const QRect inView(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
  return QRect(QPoint(0, 0), view).contains(inView);
}

// The jog and gain pages are taller than the window: the page scrolls, and
// every control of theirs (the wizard's Help, Back and Next, the gain page's
// Read and Write) can be brought into view, down to a window of 800 x 600;
// later size changes neither grow nor clip it.
TEST_F(ServoBenchTree, TheTuningPagesScrollToTheirLowerPart) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("QS7_1"));
  const struct {
    const char* entry;
    int extra;
  } cases[] = {{"Jog", CPage_7::kExtraHeight}, {"Gain adjustment", CPage_9::kExtraHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Frame()->resize(1600, 900);
    CZelkFormView* page = OpenEntry(Frame(), c.entry);
    ASSERT_NE(page, nullptr);
    QAbstractScrollArea* area = page->ScrollArea();
    ASSERT_NE(area, nullptr);
    for (const QSize size : {QSize(1600, 900), QSize(1300, 760), QSize(1500, 820), QSize(1366, 768), QSize(1280, 720),
                             QSize(1024, 600), QSize(800, 600)}) {
      SCOPED_TRACE(size.width());
      Frame()->resize(size);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      const QSize shown = area->maximumViewportSize();
      EXPECT_GE(page->height(), shown.height() + c.extra);
      EXPECT_GE(area->verticalScrollBar()->maximum(), c.extra - area->horizontalScrollBar()->height());
      // The lowest part of the page is reached.
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      QApplication::processEvents();
      const QPoint bottom = page->mapTo(area->viewport(), QPoint(0, page->height() - 1));
      EXPECT_LT(bottom.y(), area->viewport()->height()) << "the page's last row is in view";
      // Every shown control is reached.
      int controls = 0;
      for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 0 || w->height() <= 0) continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w))
          continue;
        ++controls;
        const QString name = w->objectName().isEmpty() ? QString::number(GetDlgCtrlID(w)) : w->objectName();
        const QString text = qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : name;
        EXPECT_TRUE(BringIntoView(area, page, w))
            << w->metaObject()->className() << " '" << text.toStdString() << "' cannot be brought into view";
      }
      EXPECT_GT(controls, 3);
    }
    Frame()->resize(1366, 768);
    QApplication::processEvents();
    EXPECT_TRUE(Frame()->grab().save(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/singledrive-") +
                                     (c.extra == CPage_7::kExtraHeight ? "jog" : "gain") + "-1366x768.png"));
    CPageProc::Instance()->CloseAllPages();
  }
}

// ---- Drive470 ---------------------------------------------------------------------------------

class Drive470Tree : public shelltest::Drive470Rack {};

TEST_F(Drive470Tree, EveryEntryOfTheDriveSystemOpensItsPage) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ470_1"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  const struct {
    const char* entry;
    int kind;
  } cases[] = {{"Module list", 122},
               {"PDO mapping", 130},
               {"Home page", 17},
               {"Mechanism analysis", 51},
               {"Debugging report", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    CZelkFormView* page = OpenEntry(Frame(), c.entry);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageKind(), c.kind);
    EXPECT_FALSE(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) << "not empty";
  }
  auto* report = dynamic_cast<CPage_2*>(OpenEntry(Frame(), "Debugging report"));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->ReportDevice(), "TQ470_1");
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The entries of BM-IO16 modules, each below its module.
void AddIoEntries(std::vector<TreeEntry>& table, const std::vector<std::string>& modules,
                  std::deque<std::string>& paths) {
  const std::pair<const char*, int> entries[] = {{"Parameters", 13}, {"Module information", 1}, {"Terminals", 1}};
  for (const std::string& m : modules) {
    for (const auto& [entry, kind] : entries) {
      paths.push_back(m + "/" + entry);
      table.push_back({paths.back().c_str(), kind});
    }
  }
}

// One "Parameters" entry per module.
void AddParameterEntries(std::vector<TreeEntry>& table, const std::vector<std::string>& modules,
                         std::deque<std::string>& paths) {
  for (const std::string& m : modules) {
    paths.push_back(m + "/Parameters");
    table.push_back({paths.back().c_str(), 13});
  }
}

// ---- ServoBench: a QS7 servo on COM1, a TQ170 inverter on COM2 --------------------------------

// The QS7's tree, as every sample with a QS7 shows it.
const std::vector<TreeEntry> kQs7Tree = {
    {"Parameters", 13},         {"Oscilloscope", 11},         {"Tuning/Jog", 50},      {"Tuning/Gain adjustment", 52},
    {"Device information", 90}, {"Fault help", 16},           {"Home page", 17},       {"Electronic cam", 63},
    {"Fault recorder", 92},     {"Commissioning wizard", 70}, {"Flying saw", 61},      {"Flying shear", 60},
    {"Speed jog", 53},          {"Mechanism analysis", 51},   {"Debugging report", 12}};
// No fault-record page (kind 91): that page selects the servo's records by
// H0B-33, which the inverter has not; its fault types are its parameters
// F9-14 .. F9-16 and its present fault is on the monitor.
const std::vector<TreeEntry> kTq170Tree = {
    {"Parameters", 13}, {"Oscilloscope", 11}, {"Home page", 17}, {"Start and stop", 1}};

TEST_F(TreeBench, ServoBenchEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& servoLine = AddLine();
  ASSERT_TRUE(simclient::LoadModel(servoLine, drivesim::kServoDefinition, drivesim::kServoFamily));
  ASSERT_TRUE(Keep<drivesim::CServoDrive>(servoLine).SetSignals("axis"));
  registers["QS7_1"] = &servoLine.Model();
  drivesim::CDriveSim& inverterLine = AddLine();
  ASSERT_TRUE(simclient::LoadModel(inverterLine, drivesim::kTq170Definition, drivesim::kTq170Family));
  Keep<drivesim::CTq170Drive>(inverterLine);
  registers["TQ170_2"] = &inverterLine.Model();
  ASSERT_NO_FATAL_FAILURE(StartOn("ServoBench"));
  ASSERT_NO_FATAL_FAILURE(SweepTree("QS7_1", kQs7Tree));
  ASSERT_NO_FATAL_FAILURE(SweepTree("TQ170_2", kTq170Tree));
}

// ---- Drive470: TQ470_1's modules on COM1, RZ470_2's on COM2 ------------------------------------

TEST_F(TreeBench, Drive470EveryEntryOpensAWorkingPage) {
  ASSERT_TRUE(AddDrive470Racks(registers));
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  const std::vector<TreeEntry> own = {{"Module list", 122},
                                      {"PDO mapping", 130},
                                      {"Home page", 17},
                                      {"Mechanism analysis", 51},
                                      {"Debugging report", 12}};
  std::deque<std::string> paths;
  std::vector<TreeEntry> tq470 = own;
  AddParameterEntries(tq470, {"Servo_4", "Rectifier_1", "Inverter_2"}, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("TQ470_1", tq470));
  std::vector<TreeEntry> rz470 = own;
  AddParameterEntries(rz470, {"Rectifier_1", "ServoInverter_2", "Inverter_3"}, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("RZ470_2", rz470));
}

// ---- FamilyBench: a QS7 servo on COM1, a TQ210Plus on COM2 (bus protocol), a TQ210 on COM3 ----

TEST_F(TreeBench, FamilyBenchEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& servoLine = AddLine();
  ASSERT_TRUE(simclient::LoadModel(servoLine, drivesim::kServoDefinition, drivesim::kServoFamily));
  ASSERT_TRUE(Keep<drivesim::CServoDrive>(servoLine).SetSignals("axis"));
  registers["QS7_1"] = &servoLine.Model();
  drivesim::CDriveSim& plusLine = AddLine();
  drivesim::CSimBus& bus = AddBus(plusLine);
  drivesim::CBusStation& plus = bus.AddStation(drivesim::kTq210PlusStation);
  ASSERT_TRUE(drivesim::LoadRecordingDrive(plus, win::ProgramFolder() + drivesim::kTq210PlusDefinition));
  auto recording = std::make_unique<drivesim::CRecordingScope>(plus);
  ASSERT_TRUE(recording->LoadAppConfig(
      drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kTq210PlusDefinition)));
  scopes.push_back(std::move(recording));
  registers["TQ210Plus_2"] = &plus.Model();
  drivesim::CDriveSim& tq210Line = AddLine();
  ASSERT_TRUE(simclient::LoadModel(tq210Line, "device/Inv_ProductLine/TQ210/FuncCodeInf 1.0/FunCodeInf.xml",
                                   "Inv_ProductLine"));
  Keep<drivesim::CTq170Drive>(tq210Line);
  registers["TQ210_3"] = &tq210Line.Model();
  ASSERT_NO_FATAL_FAILURE(StartOn("FamilyBench"));

  ASSERT_NO_FATAL_FAILURE(SweepTree("QS7_1", kQs7Tree));
  for (const char* inverter : {"TQ210Plus_2", "TQ210_3"}) {
    ASSERT_NO_FATAL_FAILURE(SweepTree(inverter, {{"Parameters", 13}, {"Oscilloscope", 11}, {"Home page", 17}}));
  }
}

// ---- IORack: four BM-IO16 modules at stations 1 to 4 on COM1 ----------------------------------

TEST_F(TreeBench, IORackEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& line = AddLine();
  drivesim::CSimBus& bus = AddBus(line);
  for (int s = 1; s <= 4; ++s) ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, s, QString("BM-Rack_A/BM-IO16_%1").arg(s)));
  ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  std::vector<TreeEntry> table = {{"Module list", 122},
                                  {"PDO mapping", 130},
                                  {"Home page", 17},
                                  {"Oscilloscope", 11},
                                  {"Recording oscilloscope", 120},
                                  {"Debugging report", 12}};
  std::deque<std::string> paths;
  AddIoEntries(table, {"BM-IO16_1", "BM-IO16_2", "BM-IO16_3", "BM-IO16_4"}, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("BM-Rack_A", table));
}

// ---- KelqRack: a Kelq rectifier and three inverters at stations 1 to 4 on COM1 ----------------

TEST_F(TreeBench, KelqRackEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& line = AddLine();
  drivesim::CSimBus& bus = AddBus(line);
  const char* names[] = {"KQ-R100_1", "KQ-I200_2", "KQ-I200_3", "KQ-I400_4"};
  for (int k = 0; k < 4; ++k) {
    const char* detail = k == 0 ? "Rectifier/KQ-R100" : k % 2 ? "Inverter/KQ-I200" : "Inverter/KQ-I400";
    drivesim::CBusStation& s =
        AddStation(bus, k + 1, QString("device/VivuZazudu_DEZir/Module/%1/FuncCodeInf 1.0/FunCodeInf.xml").arg(detail),
                   "VivuZazudu_DEZir", QString("KQ-Rack_A/") + names[k]);
    std::vector<BYTE> plate(drivesim::kNameplateBytes, 0);
    plate[7] = static_cast<BYTE>(10 + k);
    s.SetNameplate(plate);
    Keep<drivesim::CKelqFaultMemory>(s);
  }
  ASSERT_NO_FATAL_FAILURE(StartOn("KelqRack"));
  std::vector<TreeEntry> table = {{"Home page", 17}, {"Fault log", 121}, {"Modules", 122}};
  std::deque<std::string> paths;
  AddParameterEntries(table, {names[0], names[1], names[2], names[3]}, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("KQ-Rack_A", table));
}

// ---- RZ330Bench: the RZ330 servo on COM1 -----------------------------------------------------

TEST_F(TreeBench, RZ330BenchEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& line = AddLine();
  ASSERT_TRUE(simclient::LoadModel(line, drivesim::kRZ330Definition, drivesim::kServoFamily));
  Keep<drivesim::CRZ330Drive>(line);
  registers["RZ330_1"] = &line.Model();
  ASSERT_NO_FATAL_FAILURE(StartOn("RZ330Bench"));
  ASSERT_NO_FATAL_FAILURE(SweepTree("RZ330_1", {{"Parameters", 13},
                                                {"Oscilloscope", 11},
                                                {"Tuning/Jog", 50},
                                                {"Tuning/Gain adjustment", 52},
                                                {"Drive information", 90},
                                                {"Fault records", 91},
                                                {"Motor parameters", 54},
                                                {"Fault help", 16},
                                                {"Home page", 17}}));
}

// ---- WNSystem: five WN-M modules at stations 1 to 5 on COM1 -----------------------------------

TEST_F(TreeBench, WNSystemEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& line = AddLine();
  drivesim::CSimBus& bus = AddBus(line);
  const char* names[] = {"WN-M_1_Hoist", "WN-M_2_Crowd", "WN-M_3_Return", "WN-M_4_Rectifier", "WN-M_5_Aux"};
  for (int s = 1; s <= 5; ++s) {
    drivesim::CBusStation& st = AddStation(bus, s, drivesim::kWnModuleDefinition, drivesim::kWnModuleFamily,
                                           QString("WN-Sys_A/") + names[s - 1]);
    Keep<drivesim::CWnModule>(st);
  }
  ASSERT_NO_FATAL_FAILURE(StartOn("WNSystem"));
  std::vector<TreeEntry> table = {{"Module list", 122}, {"Commissioning wizard", 71}};
  std::deque<std::string> paths;
  AddParameterEntries(table, {names[0], names[1], names[2], names[3], names[4]}, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("WN-Sys_A", table));
}

// ---- DriveSystem: a TQ470 rack of rectifiers (1, 2), inverters (3 to 5) and a servo (6) --------

TEST_F(TreeBench, DriveSystemEveryEntryOpensAWorkingPage) {
  drivesim::CDriveSim& line = AddLine();
  drivesim::CSimBus& bus = AddBus(line);
  using drivesim::EModuleKind;
  const std::pair<const char*, EModuleKind> modules[] = {
      {"Rectifier_1", EModuleKind::Rectifier}, {"Rectifier_2", EModuleKind::Rectifier},
      {"Inverter_3", EModuleKind::Inverter},   {"Inverter_4", EModuleKind::Inverter},
      {"Inverter_5", EModuleKind::Inverter},   {"Servo_6", EModuleKind::Servo}};
  for (int i = 0; i < 6; ++i) {
    drivesim::CBusStation& s = bus.AddStation(static_cast<BYTE>(i + 1));
    ASSERT_TRUE(Keep<drivesim::CModuleDrive>(s, modules[i].second).Loaded()) << i;
    registers[QString("DriveSystem_1/") + modules[i].first] = &s.Model();
  }
  ASSERT_NO_FATAL_FAILURE(StartOn("DriveSystem"));
  std::vector<TreeEntry> table = {{"Module list", 122},
                                  {"PDO mapping", 130},
                                  {"Home page", 17},
                                  {"Mechanism analysis", 51},
                                  {"Debugging report", 12}};
  std::deque<std::string> paths;
  std::vector<std::string> names;
  for (const auto& m : modules) names.emplace_back(m.first);
  AddParameterEntries(table, names, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("DriveSystem_1", table));
}

// ---- Line470 ----------------------------------------------------------------------------------

// The line on COM1, as `drivesim --tq170 --bus 2,3` makes it: the TQ170
// inverter TQ170_1 answering at its own station beside the modules BM-IO16_2
// and BM-IO16_3 of the rack BM-Rack_A at bus addresses 2 and 3, each
// recording with its oscilloscope; one link serves every device of the line.
class Line470Tree : public TreeBench {
 protected:
  void SetUp() override {
    TreeBench::SetUp();
    drivesim::CDriveSim& line = AddLine();
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kTq170Definition, drivesim::kTq170Family));
    tq170 = &Keep<drivesim::CTq170Drive>(line);
    sharedLines.push_back(&line);
    registers["TQ170_1"] = &line.Model();
    drivesim::CSimBus& bus = AddBus(line);
    ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, 2, "BM-Rack_A/BM-IO16_2"));
    ASSERT_NO_FATAL_FAILURE(AddIoModule(bus, 3, "BM-Rack_A/BM-IO16_3"));
    ASSERT_NO_FATAL_FAILURE(StartOn("Line470"));
  }
  // Opens the line's own entry `name` (with the line's single drive
  // selected); the page it shows.
  CZelkFormView* OpenLineEntry(const QString& name) {
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetFunctionsAtName(name, entry) != 1 || !entry || entry->empty()) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
  }
  drivesim::CTq170Drive* tq170 = nullptr;
};

// The TQ170 shares its link with the rack: the stream of its own oscilloscope
// would hold the link the modules answer on. Start says so and asks the drive
// for nothing; the page stays usable.
TEST_F(Line470Tree, TheTq170sOwnOscilloscopeSaysWhyItDoesNotStreamOnTheSharedLink) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_1"));
  ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  CScopeTQ170Wnd* wnd = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTq170Scope(Frame(), wnd));
  wnd->Channels()->Row(0)->ChooseItem(1);
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_START, 0);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(Boxes(), std::vector<int>{444});
  for (BYTE function = 0x31; function <= 0x34; ++function)
    EXPECT_TRUE(tq170->Commands(function).empty()) << "oscilloscope command " << int(function);
  EXPECT_FALSE(tq170->Streaming());
  EXPECT_EQ(tq170->FramesSent(), 0);
}

TEST_F(Line470Tree, TheLinesOscilloscopeRecordsAModuleOfTheLine) {
  ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  auto* page = dynamic_cast<CPage_19*>(OpenLineEntry("Line oscilloscope"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Scope(), nullptr);
  ASSERT_EQ(page->Scope()->IsCreate(), 1) << ::testing::PrintToString(Boxes());
  const SCOPE_DEVICE& device = page->ScopeDevice();
  EXPECT_EQ(device.name, "Line 470");
  ASSERT_EQ(device.modules.size(), 2u);
  EXPECT_EQ(device.modules[0].name, "BM-IO16_2");
  EXPECT_EQ(device.modules[1].name, "BM-IO16_3");
  CScopeGangWnd* wnd = page->Scope()->Window();
  wnd->SetCurSelModule(1);
  ASSERT_EQ(wnd->CurrentModule(), 1);
  ASSERT_NO_FATAL_FAILURE(shelltest::ExpectGangCapture(wnd, scopes, 1)) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Every entry of the line's devices, the TQ170's through the line's link too.
TEST_F(Line470Tree, EveryEntryOpensAWorkingPage) {
  ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
  CZelkFormView* overview = OpenLineEntry("Line overview");
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->PageKind(), 17);
  EXPECT_TRUE(typeid(*overview) != typeid(CShellPage));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  ASSERT_NO_FATAL_FAILURE(SweepTree("TQ170_1", kTq170Tree, false));
  EXPECT_GT(lines.front().Responder().Requests(), 0u) << "TQ170_1 is asked at its own address";
  std::vector<TreeEntry> table = {{"Module list", 122},
                                  {"PDO mapping", 130},
                                  {"Home page", 17},
                                  {"Oscilloscope", 11},
                                  {"Recording oscilloscope", 120},
                                  {"Debugging report", 12}};
  std::deque<std::string> paths;
  AddIoEntries(table, {"BM-IO16_2", "BM-IO16_3"}, paths);
  ASSERT_NO_FATAL_FAILURE(SweepTree("BM-Rack_A", table, false));
}

}  // namespace
