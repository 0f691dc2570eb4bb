// The single-drive samples as a new user meets them, clicked through the
// window system at the controls' centres and judged from the simulated
// drive: the monitor's fault and run state against the servo's fault
// registers, the monitor's values while the jog page holds the monitor, the
// RZ330's servo command, fault records and oscilloscope samples, and the
// fault recorder's record. Pictures: build/test-output/singledrive-*.png.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "bars.h"
#include "devicetree.h"
#include "drivesim/requestlog.h"
#include "drivesim/simresponder.h"
#include "faultrecorder/blackboxapi.h"
#include "faultrecorder/blackboxchannels.h"
#include "ioworker/waitdlg.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "monitorbench.h"
#include "monitormodel.h"
#include "page_blackbox.h"
#include "page_rz330.h"
#include "page_usability.h"
#include "rz330panel/rz330pages.h"
#include "scopebase/chnunitdlg.h"
#include "shellfixture.h"
#include "simclient.h"
#include "usability/topusibilitydlg.h"
#include "usability/usabilityjog.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"
#include "win/profile.h"
#include "zelkcontrols/editlistctrl.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using namespace shell;
using shelltest::WaitFor;

constexpr int kConnectBar = 6;
// The state list's columns.
constexpr int kRunColumn = 3;
constexpr int kFaultColumn = 4;

void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("singledrive-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

// What the window system finds at a global point: the widget a user's click there reaches.
QWidget* Hit(const QPoint& global, QWidget* meant) {
  QApplication::processEvents();
  QWidget* hit = QApplication::widgetAt(global);
  EXPECT_EQ(hit, meant) << "something covers it: " << (hit ? hit->metaObject()->className() : "nothing");
  return hit;
}
void ClickCentreOf(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());
  const QPoint centre = w->mapToGlobal(w->rect().center());
  if (QWidget* hit = Hit(centre, w)) QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
}

// The frame as large as the (offscreen) screen, shown and active, so that
// the window system finds every control a user sees.
void ShowFrame(CMainFrame* frame) {
  frame->setGeometry(frame->screen()->availableGeometry());
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == frame; }));
}

// Double-clicks the entry of the device's tree at its centre; the page it opens.
template <class Page>
Page* OpenFromTree(CMainFrame* frame, const QString& device, const QString& entry) {
  QTreeWidgetItem* node = frame->DeviceTree()->DeviceItem(device);
  EXPECT_NE(node, nullptr);
  if (!node) return nullptr;
  // The entry below the device, at any depth (its folders opened as a user opens them).
  QTreeWidgetItem* item = nullptr;
  std::vector<QTreeWidgetItem*> open = {node};
  while (!open.empty() && !item) {
    QTreeWidgetItem* at = open.back();
    open.pop_back();
    for (int i = 0; i < at->childCount() && !item; ++i) {
      if (at->child(i)->text(0) == entry) item = at->child(i);
      open.push_back(at->child(i));
    }
  }
  for (QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent()) up->setExpanded(true);
  EXPECT_NE(item, nullptr) << entry.toStdString() << " is not in the tree";
  if (!item) return nullptr;
  QTreeWidget* tree = frame->DeviceTree()->Tree();
  tree->scrollToItem(item);
  // The opened folders are laid out before the entry is where it shows.
  WaitFor([&] {
    return !tree->visualItemRect(item).isEmpty() && tree->itemAt(tree->visualItemRect(item).center()) == item;
  });
  const QPoint centre = tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
  QWidget* hit = Hit(centre, tree->viewport());
  if (!hit) return nullptr;
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
  QTest::mouseDClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
  Page* page = nullptr;
  WaitFor([&] {
    CChildFrame* f = frame->PageArea()->ActiveFrame();
    page = f ? dynamic_cast<Page*>(f->View()) : nullptr;
    return page != nullptr;
  });
  EXPECT_NE(page, nullptr) << entry.toStdString() << " opens no page of its kind";
  return page;
}

// A sample project against its simulated drive program on COM1, started as
// scripts/run starts it; its commands given on the program's input as
// `scripts/run --tell` gives them.
class SingleDrive : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    ShellTest::TearDown();
    if (drive.state() != QProcess::NotRunning) {
      drive.write("quit\n");
      if (!drive.waitForFinished(5000)) drive.kill();
    }
    CPage_15::SetTimings(BLACKBOX_TIMINGS());
    CDeviceView::SetStartGuardMs(1000);
  }
  // The drive program with `args` on COM1, the sample opened and shown.
  void StartSample(const QString& sample, const QStringList& args) {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    BLACKBOX_TIMINGS box;
    box.statusMs = 30;
    box.readTimeoutMs = 500;
    CPage_15::SetTimings(box);
    CDeviceView::SetStartGuardMs(0);
    drive.start(folder->Installed("drivesim"), args);
    ASSERT_TRUE(drive.waitForStarted(5000));
    ASSERT_TRUE(drive.waitForReadyRead(5000));
    const QString first = QString::fromLocal8Bit(drive.readLine()).trimmed();
    ASSERT_TRUE(first.startsWith("PTY ")) << first.toStdString();
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", first.mid(4), folder->Path("config/ports.ini")));
    ASSERT_TRUE(Start({Sample(sample)}));
    ASSERT_NO_FATAL_FAILURE(ShowFrame(Frame()));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  // One command to the drive program; its answer line.
  QString Tell(const QByteArray& command) {
    drive.readAll();
    drive.write(command + "\n");
    QByteArray out;
    WaitFor([&] {
      drive.waitForReadyRead(5);
      out += drive.readAll();
      return out.contains('\n');
    });
    return QString::fromLocal8Bit(out).trimmed();
  }
  // A register of the drive program ("value N" from its `get`), -1 when it has none.
  qint64 Register(WORD address) {
    const QString answer = Tell("get " + QByteArray::number(address));
    bool ok = false;
    const qint64 v = answer.startsWith("value ") ? answer.mid(6).toLongLong(&ok) : -1;
    return ok ? v : -1;
  }
  void ClickConnect() {
    QAction* action = Frame()->ToolBar(kConnectBar)->ButtonOf(kCommandBase + kCmdConnect);
    ASSERT_NE(action, nullptr);
    ClickCentreOf(Frame()->ToolBar(kConnectBar)->widgetForAction(action));
  }
  bool Online(const QString& device) {
    CDataSrvBase* srv = CProjProc::Instance()->m_pGetDevice->GetDataSrv(device);
    return srv && srv->GetConnectState();
  }
  CZelkListCtrl* States() const { return Frame()->MonitorPane()->StatePanel()->List(); }
  // The monitor's state row of the node, shown as the main frame's poll shows it.
  QString StateCell(int column) {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return States()->GetItemText(0, column);
  }
  // Clicks command button `index` of the state panel's first row at its centre.
  void PressMonitorCommand(int index) {
    CRealMonitorWnd* pane = Frame()->MonitorPane();
    pane->Tabs()->setCurrentIndex(1);
    pane->StatePanel()->SelectRow(0);
    QApplication::processEvents();
    ASSERT_FALSE(pane->StatePanel()->Groups().empty());
    CRealMonitorButton* b = pane->StatePanel()->Groups()[0][static_cast<std::size_t>(index)];
    ClickCentreOf(b);
    QCoreApplication::processEvents();  // the button's posted notice
    ASSERT_TRUE(WaitFor([&] { return pane->CommandsIdle(); }));
  }

  QProcess drive;
};

// ---- ServoBench: the monitor and the fault recorder agree with the servo -----------------

// `scripts/run --tell servo fault 0x410`: the servo reports its fault where
// the monitor reads it (H0B-51, its state H0B-50 "fault") and as its newest
// fault record's code (H0B-34, the fault recorder's); the monitor shows
// "E 410.0" and "Fault", the recorder "[ERR 410]", and both clear again.
TEST_F(SingleDrive, TheMonitorShowsTheFaultTheServoReports) {
  ASSERT_NO_FATAL_FAILURE(StartSample("ServoBench", {"--servo"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("QS7_1"); }));
  ASSERT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "No Error"; })) << StateCell(kFaultColumn).toStdString();
  const QStringList states = {"Not ready", "Ready", "Running"};
  ASSERT_TRUE(WaitFor([&] { return states.contains(StateCell(kRunColumn)); })) << StateCell(kRunColumn).toStdString();
  const QString state = StateCell(kRunColumn);

  EXPECT_EQ(Tell("fault 0x410"), "ok fault 0x410");
  EXPECT_EQ(Register(0x0B33), 0x410) << "H0B-51, the present fault";
  EXPECT_EQ(Register(0x0B32), 3) << "H0B-50: fault";
  EXPECT_EQ(Register(0x0B22), 0x410) << "H0B-34, the newest record's code";
  EXPECT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "E 410.0"; })) << StateCell(kFaultColumn).toStdString();
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == "Fault"; })) << StateCell(kRunColumn).toStdString();
  EXPECT_EQ(States()->CellTextColor(0, kFaultColumn, false), monitor::kColourBad);

  auto* page = OpenFromTree<CPage_15>(Frame(), "QS7_1", "Fault recorder");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Recorder()->FaultRecorderCreate(), 1);
  CBlackBoxChannelDlg* channels = page->Recorder()->Window()->Channels();
  EXPECT_TRUE(WaitFor([&] { return channels->StatusText() == "[ERR 410]"; })) << channels->StatusText().toStdString();
  Frame()->MonitorPane()->Tabs()->setCurrentIndex(1);
  Picture(Frame(), "monitor-fault");

  EXPECT_EQ(Tell("fault 0"), "ok fault 0");
  EXPECT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "No Error"; })) << StateCell(kFaultColumn).toStdString();
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == state; })) << StateCell(kRunColumn).toStdString();
  EXPECT_TRUE(WaitFor([&] { return channels->StatusText() == "[No fault]"; })) << channels->StatusText().toStdString();
}

// The monitor's Fault reset (H0C-51 := 1, clicked) clears the servo's fault
// on the drive: its fault registers and its state come back, and the monitor
// shows it. The selected row's fault text is drawn in a colour that reads on
// the selection; an unselected row keeps its red.
TEST_F(SingleDrive, TheMonitorsFaultResetClearsTheServosFault) {
  ASSERT_NO_FATAL_FAILURE(StartSample("ServoBench", {"--servo"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("QS7_1"); }));
  ASSERT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "No Error"; })) << StateCell(kFaultColumn).toStdString();
  const QStringList states = {"Not ready", "Ready", "Running"};
  ASSERT_TRUE(WaitFor([&] { return states.contains(StateCell(kRunColumn)); })) << StateCell(kRunColumn).toStdString();
  const QString state = StateCell(kRunColumn);
  EXPECT_EQ(Tell("fault 0x410"), "ok fault 0x410");
  ASSERT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "E 410.0"; })) << StateCell(kFaultColumn).toStdString();

  // Readable on the selection, red elsewhere.
  CZelkListCtrl* list = States();
  CRealMonitorState* panel = Frame()->MonitorPane()->StatePanel();
  const auto contrast = [](COLORREF a, COLORREF b) {
    const auto lum = [](COLORREF c) {
      const auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  panel->SelectRow(0);
  QApplication::processEvents();
  ASSERT_TRUE(list->IsItemSelected(0));
  const COLORREF selection = list->CellBackColor(0, kFaultColumn, true);
  const double readable = contrast(list->m_clrSelText, selection);  // the selected row's own texts
  EXPECT_GE(contrast(list->CellTextColor(0, kFaultColumn, true), selection), readable)
      << "the selected row's fault text reads worse than the row's other texts";
  EXPECT_GT(readable, 3.0);
  EXPECT_EQ(list->CellTextColor(0, kFaultColumn, false), monitor::kColourBad) << "red off the selection";
  Picture(Frame(), "monitor-fault-selected");

  // Fault reset: the panel's third button, right of the others (a narrow
  // screen may show only part of it: the click goes to the button itself).
  CRealMonitorButton* reset = panel->Groups()[0][2];
  ASSERT_TRUE(reset->isVisible());
  QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
  QCoreApplication::processEvents();  // the button's posted notice
  ASSERT_TRUE(WaitFor([&] { return Frame()->MonitorPane()->CommandsIdle(); }));
  EXPECT_TRUE(WaitFor([&] { return Register(0x0B33) == 0; })) << "H0B-51 cleared by the reset";
  EXPECT_NE(Register(0x0B32), 3) << "H0B-50 no longer fault";
  EXPECT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "No Error"; })) << StateCell(kFaultColumn).toStdString();
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == state; })) << StateCell(kRunColumn).toStdString();
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The fault recorder's Run: the drive transfers no recording, so the
// channels of the record of the fault the drive holds are drawn with
// placeholder samples, and the page says so.
TEST_F(SingleDrive, TheFaultRecordersRunSaysWhatItDraws) {
  ASSERT_NO_FATAL_FAILURE(StartSample("ServoBench", {"--servo"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("QS7_1"); }));
  EXPECT_EQ(Tell("fault 0x410"), "ok fault 0x410");
  auto* page = OpenFromTree<CPage_15>(Frame(), "QS7_1", "Fault recorder");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Recorder()->FaultRecorderCreate(), 1);
  CBlackBoxChannelDlg* channels = page->Recorder()->Window()->Channels();
  ASSERT_TRUE(WaitFor([&] { return channels->StatusText() == "[ERR 410]"; })) << channels->StatusText().toStdString();
  CZelkButton* run = channels->Button(CBlackBoxChannelDlg::IDC_SHOW_RECORD);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->text(), "Run") << "the button the README names";
  ClickCentreOf(run);
  ASSERT_TRUE(WaitFor([&] { return !CMessageBoxService::Instance()->Shown().empty(); }));
  const QString said = CMessageBoxService::Instance()->Shown().back().text;
  EXPECT_TRUE(said.contains("410") && said.contains("placeholder")) << said.toStdString();
  CWaveViewAPI* graph = page->Recorder()->Window()->Graph();
  EXPECT_EQ(graph->GetCurDataLen(), 160) << "the record's channels are drawn";
  ASSERT_NE(channels->Row(0)->Curve(), nullptr);
  EXPECT_GT(channels->Row(0)->CurrentItem(), 0) << "the record's first variable on channel 1";
  Picture(Frame(), "faultrecorder-run");
}

// ---- ServoBench: the monitor while the jog page holds it -------------------------------------

// The jog page's servo on pauses the monitor: the values it no longer reads
// turn grey (the drive gets no read of them), and the tool bar's Servo OFF
// gives the monitor back: the drive is read again and the values are live.
class JogMonitor : public shelltest::MonitorBench {};

TEST_F(JogMonitor, ValuesTheMonitorDoesNotReadAreShownStale) {
  constexpr WORD kSpeed = 0x0B00;  // H0B-00, the servo's first monitored code
  const auto reads = [&](std::size_t from) {
    int n = 0;
    const auto log = servoLine.Responder().RequestLog().Entries();
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].function == 0x03 && log[i].address == kSpeed) ++n;
    return n;
  };
  ASSERT_NO_FATAL_FAILURE(ShowFrame(Frame()));
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(servoLine.Model().SetValue(kSpeed, 1234));
  ASSERT_TRUE(Until([&] { return Codes()->GetItemText(0, 3) == "1234rpm"; }))
      << Codes()->GetItemText(0, 3).toStdString();
  EXPECT_NE(Codes()->CellTextColor(0, 3, false), monitor::kColourStale);

  QPointer<CPage_7> host = dynamic_cast<CPage_7*>(shelltest::OpenEntry(Frame(), "Jog"));
  ASSERT_NE(host, nullptr);
  CUsabilityJog& jog = host->Wizard()->JogPage();
  ClickCentreOf(jog.m_btnOn);
  ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::On) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(WaitFor([&] { return CProjProc::Instance()->m_pDataSrv->IsMonitorSuspended(); }));
  // The drive's clock, as the page's own requests (state reads, keep-alive) show it passing.
  const auto requests = [&] { return servoLine.Responder().RequestLog().Entries().size(); };
  const auto further = [&](std::size_t from, std::size_t n) {
    return WaitFor(
        [&] {
          Frame()->Timers().Fire(CMainFrame::kPollTimer);
          return requests() >= from + n;
        },
        20000);  // the page asks once a second or two
  };
  // A read under way when the page asked is through by the page's next requests.
  ASSERT_TRUE(further(requests(), 2));
  const std::size_t paused = requests();
  ASSERT_TRUE(servoLine.Model().SetValue(kSpeed, 982));
  EXPECT_TRUE(Until([&] { return Codes()->CellTextColor(0, 3, false) == monitor::kColourStale; }))
      << "a value the monitor does not read is shown as if live";
  ASSERT_TRUE(further(paused, 3));
  EXPECT_EQ(Codes()->GetItemText(0, 3), "1234rpm") << "the last value read stays";
  EXPECT_EQ(reads(paused), 0) << "the drive was read while the monitor was paused";
  Picture(Frame(), "monitor-jog-paused");

  // The workbench's Servo OFF: the page switches its servo off, the monitor reads again.
  const std::size_t offAt = servoLine.Responder().RequestLog().Entries().size();
  ASSERT_EQ(Command(kCmdServoOff), 1) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(WaitFor([&] { return jog.MotionState() == CUsabilityJog::State::Off; }));
  EXPECT_TRUE(Until([&] { return Codes()->GetItemText(0, 3) == "982rpm"; }))
      << Codes()->GetItemText(0, 3).toStdString();
  EXPECT_NE(Codes()->CellTextColor(0, 3, false), monitor::kColourStale);
  EXPECT_GT(reads(offAt), 0) << "the drive is read again after the servo off";
  EXPECT_EQ(servo.Writes(0x0D05), std::vector<int>{0}) << "the tool bar's servo off";
}

// While the jog page holds the monitor, the state list shows the last run
// and fault states it read grey, with the word why, not as if live. A fault
// the servo raises meanwhile is not hidden: the jog page reads the servo's
// state word, switches its servo off (the drive gets H2F-08 := 0) and says
// so, and the monitor, given back, shows the fault live.
TEST_F(JogMonitor, AFaultWhileTheJogPageHoldsTheMonitorIsShownAndActedOn) {
  constexpr WORD kEnable = 0x2F08;  // H2F-08, the jog page's servo enable
  constexpr int kTextFaultA = 10037;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(Frame()));
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(Until([&] { return States()->GetItemText(0, kFaultColumn) == "No Error"; }))
      << States()->GetItemText(0, kFaultColumn).toStdString();
  const QStringList states = {"Not ready", "Ready", "Running"};
  ASSERT_TRUE(Until([&] { return states.contains(States()->GetItemText(0, kRunColumn)); }))
      << States()->GetItemText(0, kRunColumn).toStdString();
  const QString run = States()->GetItemText(0, kRunColumn);

  QPointer<CPage_7> host = dynamic_cast<CPage_7*>(shelltest::OpenEntry(Frame(), "Jog"));
  ASSERT_NE(host, nullptr);
  CUsabilityJog& jog = host->Wizard()->JogPage();
  ClickCentreOf(jog.m_btnOn);
  ASSERT_EQ(jog.MotionState(), CUsabilityJog::State::On) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(WaitFor([&] { return CProjProc::Instance()->m_pDataSrv->IsMonitorSuspended(); }));
  const QString paused = LanText(monitor::kTextHeldByPage);
  // The last states read stay, with the word why; a state whose last read
  // failed (a loaded machine's time-out just before the page took the
  // monitor) stays not known.
  const auto heldAs = [&](int column, const QString& last) {
    const QString text = States()->GetItemText(0, column);
    return text == paused.arg(last) || text == paused.arg(monitor::kStateNotKnown);
  };
  EXPECT_TRUE(Until([&] {
    return heldAs(kRunColumn, run) && heldAs(kFaultColumn, "No Error") &&
           States()->CellTextColor(0, kRunColumn, false) == monitor::kColourStale &&
           States()->CellTextColor(0, kFaultColumn, false) == monitor::kColourStale;
  })) << "states not read shown as live: "
      << States()->GetItemText(0, kRunColumn).toStdString() << " / "
      << States()->GetItemText(0, kFaultColumn).toStdString();
  Picture(Frame(), "monitor-jog-paused-states");

  const std::size_t enables = servo.Writes(kEnable).size();
  servo.SetFault(0x410);  // as `scripts/run --tell servo fault 0x410`
  EXPECT_TRUE(WaitFor([&] { return jog.MotionState() == CUsabilityJog::State::Off; }))
      << "the jog page goes on with a servo in fault";
  ASSERT_GT(servo.Writes(kEnable).size(), enables);
  EXPECT_EQ(servo.Writes(kEnable).back(), 0) << "the page's servo off";
  EXPECT_FALSE(servo.JogAxis().enabled);
  const std::vector<int> boxes = Boxes();
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), kTextFaultA), boxes.end()) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Until([&] {
    return States()->GetItemText(0, kFaultColumn) == "E 410.0" && States()->GetItemText(0, kRunColumn) == "Fault" &&
           States()->CellTextColor(0, kFaultColumn, false) == monitor::kColourBad;
  })) << States()->GetItemText(0, kRunColumn).toStdString()
      << " / " << States()->GetItemText(0, kFaultColumn).toStdString();
}

// ---- RZ330Bench ---------------------------------------------------------------------------------

// The monitor's servo commands write H0D-05, which switches the RZ330 on and
// off (its state H0B-50 and the monitor's run state follow).
TEST_F(SingleDrive, TheRZ330IsSwitchedOnByTheMonitorsServoCommand) {
  ASSERT_NO_FATAL_FAILURE(StartSample("RZ330Bench", {"--rz330"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("RZ330_1"); }));
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == "Ready"; })) << StateCell(kRunColumn).toStdString();
  ASSERT_NO_FATAL_FAILURE(PressMonitorCommand(0));  // Servo on
  EXPECT_EQ(Register(0x0D05), 1) << "H0D-05, the servo command";
  EXPECT_EQ(Register(0x0B32), 2) << "H0B-50: switched on";
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == "Running"; })) << StateCell(kRunColumn).toStdString();
  ASSERT_NO_FATAL_FAILURE(PressMonitorCommand(1));  // Servo off
  EXPECT_EQ(Register(0x0D05), 0);
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == "Ready"; })) << StateCell(kRunColumn).toStdString();

  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// `scripts/run --tell rz330 fault 0x200`: the fault is the drive's present
// fault, its record 0: the monitor shows it, the Fault records page's
// Refresh shows it in the first row with the earlier faults below, and the
// page's Reset clears it (H0B-34 of record 0 is 0 again, as the RZ330's
// electrical-angle run requires).
TEST_F(SingleDrive, TheRZ330sFaultRecordsHoldTheFaultItWasGiven) {
  ASSERT_NO_FATAL_FAILURE(StartSample("RZ330Bench", {"--rz330"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("RZ330_1"); }));
  EXPECT_EQ(Tell("fault 0x210"), "ok fault 0x210");
  EXPECT_EQ(Tell("fault 0"), "ok fault 0");
  EXPECT_EQ(Tell("fault 0x200"), "ok fault 0x200");
  auto* host = OpenFromTree<CPage_12>(Frame(), "RZ330_1", "Fault records");
  ASSERT_NE(host, nullptr);
  CRZBaseErrorDlg* records = host->Facade()->ErrorWnd();
  ASSERT_NE(records, nullptr);
  ClickCentreOf(records->Button(CRZBaseErrorDlg::IDC_REFRESH));
  EXPECT_TRUE(WaitFor([&] { return records->Cell(0, 0) == "200"; })) << records->Cell(0, 0).toStdString();
  EXPECT_EQ(records->Cell(1, 0), "210") << "the older fault one record down";
  EXPECT_EQ(records->Cell(2, 0), "0");
  EXPECT_EQ(Register(0x0B21), 0) << "the selection back at the newest record";
  EXPECT_EQ(Register(0x0B22), 0x200) << "H0B-34: the present fault's code";
  EXPECT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "E 200.0"; })) << StateCell(kFaultColumn).toStdString();
  EXPECT_TRUE(WaitFor([&] { return StateCell(kRunColumn) == "Fault"; })) << StateCell(kRunColumn).toStdString();
  Picture(Frame(), "rz330-faultrecords");

  // The page's Reset (H0D-01) clears the present fault, which its refresh
  // then shows as the newest of the earlier faults.
  ClickCentreOf(records->Button(CRZBaseErrorDlg::IDC_RESET));
  EXPECT_TRUE(WaitFor([&] { return Register(0x0B33) == 0; })) << "H0B-51 cleared by the reset";
  EXPECT_TRUE(WaitFor([&] { return StateCell(kFaultColumn) == "No Error"; })) << StateCell(kFaultColumn).toStdString();
  EXPECT_TRUE(WaitFor([&] {
    return records->Cell(0, 0) == "0" && records->Cell(1, 0) == "200" && records->Cell(2, 0) == "210";
  })) << records->Cell(0, 0).toStdString()
      << " " << records->Cell(1, 0).toStdString();
  EXPECT_EQ(Register(0x0B22), 0) << "H0B-34 with record 0 selected: no present fault";
}

// Motor parameters' Read with no row ticked says so at once: no wait
// dialog, no read command written to the drive (H0D-04 keeps what it holds),
// the page free again as soon as the box is closed.
TEST_F(SingleDrive, TheRZ330sReadWithNothingTickedSaysSoAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartSample("RZ330Bench", {"--rz330"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("RZ330_1"); }));
  auto* host = OpenFromTree<CPage_14>(Frame(), "RZ330_1", "Motor parameters");
  ASSERT_NE(host, nullptr);
  CRZMTDlg* motor = host->Facade()->MtWnd();
  ASSERT_NE(motor, nullptr);
  for (int r = 0; r < motor->List()->GetItemCount(); ++r) ASSERT_FALSE(motor->List()->GetCheck(r));
  constexpr WORD kHandshake = 0x0D04;  // H0D-04, the read and write command
  ASSERT_EQ(Tell("set 3332 7"), "ok set");
  CMessageBoxService::Instance()->Reset();
  ClickCentreOf(motor->Button(CRZMTDlg::IDC_READ));
  QCoreApplication::processEvents();  // the button's posted notice
  // The box came with the click, before anything was sent.
  EXPECT_EQ(Boxes(), std::vector<int>({58120}));
  EXPECT_FALSE(motor->Transferring());
  EXPECT_FALSE(motor->WaitDialog()->isVisible());
  EXPECT_EQ(Register(kHandshake), 7) << "no read command";
}

// H00-30, the encoder selection, is a hexadecimal code (default 0x0013,
// maximum 0x0FFF): the drive information and the motor parameters show its
// value, default and limits one way, in its own radix, whatever the drive
// holds; a value typed that way in the value cell reaches the drive.
TEST_F(SingleDrive, TheRZ330ShowsAHexadecimalCodeInItsRadixOnEveryPage) {
  ASSERT_NO_FATAL_FAILURE(StartSample("RZ330Bench", {"--rz330"}));
  ClickConnect();
  ASSERT_TRUE(WaitFor([&] { return Online("RZ330_1"); }));
  constexpr WORD kEncoderSelection = 0x001E;  // H00-30
  ASSERT_EQ(Tell("set 30 2748"), "ok set");   // 0x0ABC
  auto* info = OpenFromTree<CPage_11>(Frame(), "RZ330_1", "Drive information");
  ASSERT_NE(info, nullptr);
  CRZBaseParaDlg* para = info->Facade()->ParaWnd();
  ASSERT_NE(para, nullptr);
  ClickCentreOf(para->RefreshButton());
  constexpr int kEncoderRow = 6;
  EXPECT_TRUE(WaitFor([&] { return para->ValueText(kEncoderRow) == "0x0ABC"; }))
      << para->ValueText(kEncoderRow).toStdString();

  auto* host = OpenFromTree<CPage_14>(Frame(), "RZ330_1", "Motor parameters");
  ASSERT_NE(host, nullptr);
  CRZMTDlg* motor = host->Facade()->MtWnd();
  ASSERT_NE(motor, nullptr);
  const int row = motor->RowOf("Mt_28");
  ASSERT_GE(row, 0);
  CEditListCtrl* list = motor->List();
  EXPECT_EQ(list->GetItemText(row, 3), "0x0013") << "the default";
  EXPECT_EQ(list->GetItemText(row, 5), "0x0000") << "the minimum";
  EXPECT_EQ(list->GetItemText(row, 6), "0x0FFF") << "the maximum";
  // The row ticked at its check box, then Read.
  list->scrollTo(list->model()->index(row, 0));
  QApplication::processEvents();
  const QPoint box = list->GetCheckBoxRect(row).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
  ASSERT_TRUE(list->GetCheck(row));
  ClickCentreOf(motor->Button(CRZMTDlg::IDC_READ));
  QCoreApplication::processEvents();  // the button's posted notice starts the read
  ASSERT_TRUE(WaitFor([&] { return !motor->Transferring() && !Boxes().empty(); }, 20000));
  EXPECT_EQ(Boxes(), std::vector<int>({850}));
  EXPECT_EQ(motor->ValueCell(row), "0x0ABC");
  EXPECT_EQ(list->GetItemText(row, 3), "0x0013");

  // 0x0123 typed into the value cell, then Write: the drive holds 0x123.
  const QRect cell = list->visualRect(list->model()->index(row, 2));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QLineEdit* edit = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (QLineEdit* e : list->findChildren<QLineEdit*>())
      if (e->isVisible()) edit = e;
    return edit != nullptr;
  }));
  edit->selectAll();
  QTest::keyClicks(edit, "0x0123");
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(motor->ValueCell(row), "0x0123");
  CMessageBoxService::Instance()->Reset();
  ClickCentreOf(motor->Button(CRZMTDlg::IDC_WRITE));
  QCoreApplication::processEvents();  // the button's posted notice starts the write
  ASSERT_TRUE(WaitFor([&] { return !motor->Transferring() && !Boxes().empty(); }, 20000));
  EXPECT_EQ(Register(kEncoderSelection), 0x123) << ::testing::PrintToString(Boxes());
}

}  // namespace
