// The monitor's stop of every drive and the workbench's way out, judged from
// the simulated drives' time-stamped write logs and run states:
// - the DriveSystem sample (a simulated TQ470 rack: rectifiers at bus
//   addresses 1 and 2, inverters at 3, 4 and 5, a servo at 6) with every
//   drive module running: the stop button stops each inverter and servo
//   module within one request time-out, and leaves the rectifiers alone;
// - ServoBench (the servo on COM1, the TQ170 inverter on COM2): the stop
//   button stops the inverter and switches the servo off that the monitor's
//   own commands started, also while a parameter transfer's wait dialog is up;
// - closing the workbench, or the project, while the inverter it started
//   runs stops it;
// - the stop button acts while a modal window is open over the workbench
//   (the servo oscilloscope's FFT window), clicked through the window
//   system as a user clicks it.
// No start follows a stop without a press.
#include <QTest>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "drivesim/writelog.h"
#include "monitorbench.h"
#include "page_funccode.h"
#include "page_wave.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/paramdlg.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "stationrackfixture.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::WaitFor;
using namespace shell;
using Clock = std::chrono::steady_clock;

constexpr int kLongWaitMs = 20000;

constexpr WORD kInverterCommand = 0x2000;  // 1 forward run, 6 ramp stop
constexpr WORD kInverterRun = 1;
constexpr WORD kInverterRampStop = 6;
constexpr WORD kServoOn = 0x0C32;    // 1 servo on, 0 off
constexpr WORD kAccelTime = 0xF011;  // F0-17 (0.1 s)
constexpr WORD kDecelTime = 0xF012;  // F0-18 (0.1 s)
constexpr BYTE kTq170ParameterWrite = 0x42;
constexpr int kOnline = 116;  // the state list's online text

// A stop waits behind at most what the monitor reads in one pass: judged by
// the order of the drive's requests, not by a loaded machine's clock (a
// request lasts at most its time-out). Looks at the requests from `from` on
// up to `stop` (not included): none may be a write, and none may read a
// register of a station a third time (a read and the read that confirms it);
// empty when so, else what went wrong, with the requests listed.
std::string NotOnePassAhead(const std::vector<drivesim::tagLoggedRequest>& requests, std::size_t from,
                            std::size_t stop) {
  std::string listed;
  std::string wrong;
  std::map<std::pair<int, int>, int> reads;
  for (std::size_t i = from; i < stop && i < requests.size(); ++i) {
    const drivesim::tagLoggedRequest& r = requests[i];
    listed += "st " + std::to_string(r.station) + " fn " + std::to_string(r.function) + " 0x" +
              QString::number(r.address, 16).toStdString() + "\n";
    if (r.function != 0x03) {
      wrong = "a request other than a read";
    } else if (++reads[{r.station, r.address}] > 2) {
      wrong = "a register read a third time";
    }
  }
  return wrong.empty() ? wrong : wrong + " ahead of a stop:\n" + listed;
}

// ---- the DriveSystem rack ---------------------------------------------------------------

class RackStop : public shelltest::ModuleRack {
 protected:
  CRealMonitorWnd* Pane() const { return Frame()->MonitorPane(); }
  bool AllOnline() {
    return WaitFor(
        [&] {
          Frame()->Timers().Fire(CMainFrame::kPollTimer);
          CZelkListCtrl* states = Pane()->StatePanel()->List();
          if (states->GetItemCount() != 6) return false;
          for (int r = 0; r < 6; ++r) {
            if (states->GetItemText(r, 2) != LanText(kOnline)) return false;
          }
          return true;
        },
        kLongWaitMs);
  }
  // Connected, every module online and running (started at the rack, as a
  // home page's Run would).
  void ConnectAndRunAll() {
    ASSERT_EQ(Command(kCmdConnect), 1);
    ASSERT_TRUE(AllOnline());
    for (int station = 1; station <= 6; ++station)
      ASSERT_EQ(bus.Station(static_cast<BYTE>(station))
                    ->Model()
                    .WriteRegisters(drivesim::kModuleCommand, {drivesim::kModuleRun}),
                0);
    ASSERT_TRUE(WaitFor([&] {
      for (const auto& m : modules)
        if (m->RunState() != drivesim::kModuleRunning) return false;
      return true;
    }));
  }
  // The way out is taken now: the line's requests from here on count (every
  // station's log starts again at once, so that their times order them).
  void MarkExit() {
    for (int station = 1; station <= 6; ++station)
      bus.Station(static_cast<BYTE>(station))->Responder().RequestLog().Clear();
  }
  // Each stop of `stations` waited behind at most one pass of the monitor,
  // counted from the way out or the stop before; empty when so.
  std::string NotOnePassAheadOfEachStop(const std::vector<int>& stations) {
    std::vector<drivesim::tagLoggedRequest> requests;
    for (int station = 1; station <= 6; ++station) {
      const auto own = bus.Station(static_cast<BYTE>(station))->Responder().RequestLog().Entries();
      requests.insert(requests.end(), own.begin(), own.end());
    }
    std::stable_sort(
        requests.begin(), requests.end(),
        [](const drivesim::tagLoggedRequest& a, const drivesim::tagLoggedRequest& b) { return a.us < b.us; });
    std::size_t from = 0;
    std::size_t stops = 0;
    for (std::size_t i = 0; i < requests.size() && stops < stations.size(); ++i) {
      const drivesim::tagLoggedRequest& r = requests[i];
      if ((r.function != 0x06 && r.function != 0x10) || r.address != drivesim::kModuleStopAll ||
          std::find(stations.begin(), stations.end(), r.station) == stations.end())
        continue;
      if (std::string wrong = NotOnePassAhead(requests, from, i); !wrong.empty()) return wrong;
      from = i + 1;
      ++stops;
    }
    return stops == stations.size() ? std::string() : "a stop is missing from the line's requests";
  }
};

TEST_F(RackStop, TheStopButtonStopsEveryInverterAndServoModuleOfTheRack) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndRunAll());
  const Clock::time_point t0 = Clock::now();
  ASSERT_TRUE(Pane()->StopButton()->isEnabled());
  MarkExit();
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }, kLongWaitMs));

  for (int station = 3; station <= 6; ++station) {
    const auto stops = Writes(station, drivesim::kModuleStopAll, t0);
    ASSERT_EQ(stops.size(), 1u) << "station " << station;
    EXPECT_EQ(stops[0].value, 0) << station;
    EXPECT_FALSE(modules[static_cast<std::size_t>(station - 1)]->Running()) << station;
  }
  EXPECT_EQ(NotOnePassAheadOfEachStop({3, 4, 5, 6}), "");
  // The rectifiers keep feeding the bus: they never get the stop.
  for (int station = 1; station <= 2; ++station) {
    EXPECT_TRUE(Writes(station, drivesim::kModuleStopAll, t0).empty()) << station;
    EXPECT_TRUE(modules[static_cast<std::size_t>(station - 1)]->Running()) << station;
  }
  EXPECT_TRUE(Boxes().empty()) << "every module took the stop";

  // The modules ramp down to a standstill, and nothing starts them again.
  EXPECT_TRUE(WaitFor(
      [&] {
        Frame()->Timers().Fire(CMainFrame::kPollTimer);
        for (std::size_t i = 2; i < modules.size(); ++i)
          if (modules[i]->RunState() != drivesim::kModuleStopped) return false;
        return true;
      },
      kLongWaitMs));
  for (int station = 1; station <= 6; ++station)
    EXPECT_TRUE(Writes(station, drivesim::kModuleCommand, t0).empty()) << station;
}

// A module that refuses the stop is named, and the refusal costs no time-out:
// the modules after it still get their stops within the bound.
TEST_F(RackStop, AModuleThatRefusesTheStopIsNamedAndTheOthersStillStop) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndRunAll());
  watches[3]->RefuseWrites(drivesim::kModuleStopAll, drivesim::kExceptionDeviceFailure);  // Inverter_4
  const Clock::time_point t0 = Clock::now();
  MarkExit();
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }, kLongWaitMs));
  for (int station : {3, 5, 6}) {
    const auto stops = Writes(station, drivesim::kModuleStopAll, t0);
    ASSERT_EQ(stops.size(), 1u) << "station " << station;
    EXPECT_FALSE(modules[static_cast<std::size_t>(station - 1)]->Running()) << station;
  }
  // The refused stop is a stop like the others: it costs no time-out.
  EXPECT_EQ(NotOnePassAheadOfEachStop({3, 4, 5, 6}), "");
  EXPECT_TRUE(modules[3]->Running()) << "the refusing module runs on";
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  const QString text = CMessageBoxService::Instance()->Shown()[0].text;
  // Named as refusing (text 60610), not as giving no answer (939).
  EXPECT_TRUE(text.endsWith(LanText(60610) + "DriveSystem_1_Inverter_4")) << text.toStdString();
  EXPECT_FALSE(text.contains(LanText(939))) << text.toStdString();
}

// ---- ServoBench: the monitor's own starts ---------------------------------------------

class MonitorStarts : public shelltest::MonitorBench {
 protected:
  void SetUp() override {
    MonitorBench::SetUp();
    if (HasFatalFailure()) return;
    // A quick inverter: 0.5 s up to speed, 0.2 s down.
    ASSERT_TRUE(inverterLine.Model().SetValue(kAccelTime, 5));
    ASSERT_TRUE(inverterLine.Model().SetValue(kDecelTime, 2));
  }
  // The servo switched on and the inverter running, both from the monitor.
  void StartBoth() {
    ASSERT_NO_FATAL_FAILURE(ConnectBoth());
    ASSERT_NO_FATAL_FAILURE(Press(0, 0));  // Servo on
    ASSERT_NO_FATAL_FAILURE(Press(1, 0));  // Run
    ASSERT_EQ(servo.Writes(kServoOn), std::vector<int>{1});
    ASSERT_EQ(inverter.Writes(kInverterCommand), std::vector<int>{kInverterRun});
    ASSERT_TRUE(WaitFor([&] { return inverter.Output().state == 1 && inverter.Output().frequency > 1.0; }));
    MarkExit();  // the logs count from the way out taken next
  }
  // The way out is taken now: the drives' requests and writes from here on
  // count (each drive's logs start again at once, so that their times order
  // them).
  void MarkExit() {
    for (drivesim::CDriveSim* line : {&servoLine, &inverterLine}) line->Responder().RequestLog().Clear();
    servo.WriteLog().Clear();
    inverter.WriteLog().Clear();
  }
  // The drive's requests since the way out; `stop` their index of the write
  // `w` the drive accepted (its request came in just before it took it).
  static std::vector<drivesim::tagLoggedRequest> Requests(drivesim::CDriveSim& line, const drivesim::tagLoggedWrite& w,
                                                          std::size_t* stop) {
    const std::vector<drivesim::tagLoggedRequest> requests = line.Responder().RequestLog().Entries();
    *stop = 0;
    while (*stop < requests.size() && requests[*stop].us <= w.us) ++*stop;
    if (*stop > 0) --*stop;
    return requests;
  }
  // The frame within the screen, so that the window system delivers a click
  // anywhere on it.
  void FitFrameToScreen() {
    Frame()->resize(Frame()->screen()->availableGeometry().size() - QSize(8, 8));
    QApplication::processEvents();
  }
  // Opens a modal window by `open`; while it runs, clicks the monitor's stop
  // through the window system where it shows (a window that blocks the
  // frame drops the click), waits for the inverter's stop, and presses
  // Escape in the window. A window Escape leaves open is ended after.
  struct UnderModal {
    bool shown = false, stopped = false, closed = false;
  };
  UnderModal StopUnderModal(const std::function<void()>& open) {
    UnderModal r;
    QTimer poll;  // looks for the window once its run has begun
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      poll.stop();
      r.shown = QTest::qWaitForWindowExposed(modal);
      if (!r.shown) return;
      MarkExit();
      CSkinBtn* stop = Pane()->StopButton();
      QWidget* host = stop->window();
      QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, stop->mapTo(host, stop->rect().center()));
      r.stopped =
          WaitFor([&] { return !inverter.WriteLog().EntriesOf(kInverterCommand).empty() && Pane()->CommandsIdle(); });
      QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
      QApplication::processEvents();
      r.closed = !modal->isVisible();
      if (!r.closed) static_cast<QDialog*>(modal)->done(0);  // ends the run either way
    });
    poll.start();
    open();
    poll.stop();
    return r;
  }
  // Both drives got their stop behind at most one pass of the monitor since
  // the way out (the inverter's frames name no register: no write came
  // ahead of its stop), the inverter stands still, and neither got a start
  // since.
  void ExpectBothStopped() {
    const auto inverterWrites = inverter.WriteLog().EntriesOf(kInverterCommand);
    ASSERT_FALSE(inverterWrites.empty()) << "the inverter got no stop";
    EXPECT_EQ(inverterWrites.front().value, kInverterRampStop);
    std::size_t stop = 0;
    const auto inverterRequests = Requests(inverterLine, inverterWrites.front(), &stop);
    for (std::size_t i = 0; i < stop; ++i)
      EXPECT_NE(inverterRequests[i].function, kTq170ParameterWrite) << "a write ahead of the inverter's stop";
    const auto servoWrites = servo.WriteLog().EntriesOf(kServoOn);
    ASSERT_FALSE(servoWrites.empty()) << "the servo was not switched off";
    EXPECT_EQ(servoWrites.front().value, 0);
    const auto servoRequests = Requests(servoLine, servoWrites.front(), &stop);
    EXPECT_EQ(NotOnePassAhead(servoRequests, 0, stop), "");
    EXPECT_TRUE(WaitFor([&] { return inverter.Output().state == 0; })) << "the inverter ramps down to a standstill";
    for (const auto& w : inverter.WriteLog().EntriesOf(kInverterCommand))
      EXPECT_EQ(w.value, kInverterRampStop) << "no start without a press";
    for (const auto& w : servo.WriteLog().EntriesOf(kServoOn)) EXPECT_EQ(w.value, 0) << "no servo on without a press";
  }
};

TEST_F(MonitorStarts, TheStopButtonStopsTheInverterAndSwitchesTheServoOff) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }));
  ASSERT_NO_FATAL_FAILURE(ExpectBothStopped());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Pane()->StartedNodes().isEmpty()) << "the stop cleared the record of the starts";
}

TEST_F(MonitorStarts, TheStopButtonStaysUsableWhileATransfersWaitDialogIsUp) {
  SetParamTransferFactory([] {
    auto transfer = std::make_unique<CIoWorkerTransfer>();
    transfer->Worker().SetErrorListShower([](const QStringList&) {});
    return transfer;
  });
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("QS7_1"));
  FunctionList* entry = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName("Parameters", entry);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* page = dynamic_cast<CPage_3*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  // A slow servo: the upload of its parameters takes seconds.
  servoLine.Faults().SetLateMs(20);
  servoLine.Faults().Set(drivesim::SimFault::LateReply);
  PostMessage(HWND(page->List()->Window()), WM_ZELK_NOTIFY, 0x2104, 0);  // upload the parameters
  ASSERT_TRUE(WaitFor([&] { return !Frame()->PageArea()->isEnabled(); })) << "the transfer holds the pages";
  MarkExit();

  EXPECT_TRUE(Pane()->StopButton()->isEnabled());
  QTest::mouseClick(Pane()->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }, kLongWaitMs));
  EXPECT_FALSE(Frame()->PageArea()->isEnabled()) << "the transfer was still running";
  ASSERT_NO_FATAL_FAILURE(ExpectBothStopped());

  servoLine.Faults().Set(drivesim::SimFault::None);
  EXPECT_TRUE(WaitFor([&] { return Frame()->PageArea()->isEnabled(); }, kLongWaitMs))
      << "the frame is given back when the transfer ends";
}

// Oscilloscope, Continuous, Stop, the FFT tool, a dragged span: the FFT
// window runs modally over the workbench. The monitor's stop, clicked where
// it shows, stops both drives meanwhile; Escape then closes the window and
// the frame takes commands again.
TEST_F(MonitorStarts, TheStopButtonActsWhileTheFftWindowIsOpen) {
  SamplerTimings quick;
  quick.idleWaitMs = 2;
  quick.redrawMs = 20;
  CPage_1::SetSamplerTimings(quick);
  struct Restore {
    ~Restore() { CPage_1::SetSamplerTimings(SamplerTimings()); }
  } restore;
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("QS7_1"));
  FunctionList* entry = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Oscilloscope", entry), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* page = dynamic_cast<CPage_1*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  CScopeAxisWnd* wnd = page->Scope()->Window();
  ASSERT_NE(wnd, nullptr);
  constexpr int kComboIndex[2] = {1, 2};
  for (int ch = 0; ch < 2; ++ch) {
    wnd->Channels()->ChannelCombo(ch)->setCurrentIndex(kComboIndex[ch]);
    wnd->Channels()->OnChannelChanged(ch);
  }
  wnd->Channels()->SetSampCoef(20);
  wnd->StartSampling(false);
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(WaitFor([wnd] { return wnd->Sampler().FramesDrawn() >= 3; }));
  PostMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeAxisWnd::IDC_CONTINUOUS, 0);
  ASSERT_TRUE(WaitFor([wnd] { return !wnd->IsRunning(); }));
  QTest::mouseClick(wnd->Tools()->ToolButton(CParamDlg::IDC_FFT), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([wnd] { return wnd->Graph()->IsFFTEnable() != 0; }));
  FitFrameToScreen();

  const UnderModal r = StopUnderModal([wnd] {
    // A span from the middle to the right edge: the stream's samples end there.
    QWidget* graph = wnd->Graph()->GetWaveWnd();
    const QPoint from(graph->width() / 2, graph->height() * 3 / 10);
    const QPoint to(graph->width() - 12, graph->height() * 6 / 10);
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(graph, to);
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, to);
  });
  ASSERT_TRUE(r.shown) << "the dragged span opens the FFT window";
  EXPECT_TRUE(r.stopped) << "the stop took no click while the window was open";
  ASSERT_NO_FATAL_FAILURE(ExpectBothStopped());
  EXPECT_TRUE(r.closed) << "Escape closes the FFT window";
  EXPECT_FALSE(Frame()->CommandsHeld()) << "the frame takes commands again";
  EXPECT_TRUE(Frame()->PageArea()->isEnabled());
}

// The same under the other modal windows the workbench opens: the about
// box, the users and language settings and a message box. Each time the
// inverter is started again, the stop is clicked while the window is open,
// and Escape closes the window.
TEST_F(MonitorStarts, TheStopButtonActsUnderEveryModalWindow) {
  const std::pair<const char*, std::function<void()>> windows[] = {
      {"the about box", [this] { Command(kCmdAbout); }},
      {"the settings", [this] { Command(kCmdSettings); }},
      {"a message box",
       [this] {
         QMessageBox box(Frame());  // as the message-box service asks when someone can answer
         CMessageBoxService::PrepareBox(box, LanText(1168), QString());
         box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
         box.exec();
       }},
  };
  ASSERT_NO_FATAL_FAILURE(ConnectBoth());
  FitFrameToScreen();
  for (const auto& [name, open] : windows) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(Press(1, 0));  // Run
    ASSERT_TRUE(WaitFor([&] { return inverter.Output().state == 1; }));
    const UnderModal r = StopUnderModal(open);
    ASSERT_TRUE(r.shown);
    EXPECT_TRUE(r.stopped) << "the stop took no click while the window was open";
    const auto writes = inverter.WriteLog().EntriesOf(kInverterCommand);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().value, kInverterRampStop);
    EXPECT_TRUE(WaitFor([&] { return inverter.Output().state == 0; })) << "the inverter ramps down to a standstill";
    EXPECT_TRUE(r.closed) << "Escape closes the window";
    EXPECT_FALSE(Frame()->CommandsHeld());
  }
}

TEST_F(MonitorStarts, ClosingTheWorkbenchStopsWhatTheMonitorStarted) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_TRUE(Frame()->isVisible());
  Frame()->close();
  // The close goes on when the stops are through.
  ASSERT_TRUE(WaitFor([&] { return !Frame()->WritingExitStops() && !Frame()->isVisible(); }, kLongWaitMs));
  ASSERT_NO_FATAL_FAILURE(ExpectBothStopped());
  EXPECT_TRUE(Pane()->StartedNodes().isEmpty());
}

TEST_F(MonitorStarts, ClosingTheProjectStopsWhatTheMonitorStarted) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  SendMessage(Frame(), WM_ZELK_CLOSE_PROJECT_VIEWS, 0, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectBothStopped());
  EXPECT_TRUE(Pane()->StartedNodes().isEmpty());
}

// A new project (Ctrl+N, its question answered OK) closes the pages and
// the links before its dialog: what the monitor started is stopped first,
// within one write time-out of the key, and the window waits for those
// stops no longer than that. It once closed the links with both drives
// still running (their stops came only from the project dialog, after the
// links had gone).
TEST_F(MonitorStarts, ANewProjectStopsWhatTheMonitorStartedBeforeTheLinksGo) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  shelltest::RecordingLinkSetup dialog;  // notes when the project dialog came up
  SetLinkSetup(&dialog);
  const std::shared_ptr<void> restore(nullptr, [this](void*) { SetLinkSetup(&setup); });
  Frame()->show();
  Frame()->activateWindow();
  QApplication::processEvents();
  CMessageBoxService::Instance()->PushAnswer(IDOK);  // "close the project?"
  MarkExit();
  const Clock::time_point pressed = Clock::now();
  QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(dialog.projectKinds, std::vector<int>{1}) << "the new project's dialog";
  EXPECT_LE(dialog.firstProjectDialog - pressed, std::chrono::milliseconds(monitor::kWriteTimeoutMs + 800))
      << "the window waited longer than one write time-out and its margin";
  ASSERT_NO_FATAL_FAILURE(ExpectBothStopped());
  const auto stops = inverter.WriteLog().EntriesOf(kInverterCommand);
  EXPECT_LE(stops.front().us, (monitor::kWriteTimeoutMs + 100) * 1000) << "the inverter's stop";
  const auto off = servo.WriteLog().EntriesOf(kServoOn);
  EXPECT_LE(off.front().us, (monitor::kWriteTimeoutMs + 100) * 1000) << "the servo off";
}

// A drive stopped by its own command before the way out gets no second stop.
TEST_F(MonitorStarts, ClosingAfterTheMonitorsOwnStopWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(ConnectBoth());
  ASSERT_NO_FATAL_FAILURE(Press(1, 0));  // Run
  ASSERT_NO_FATAL_FAILURE(Press(1, 1));  // Stop
  ASSERT_TRUE(Pane()->StartedNodes().isEmpty());
  inverter.WriteLog().Clear();
  EXPECT_TRUE(Frame()->close());
  EXPECT_TRUE(inverter.WriteLog().EntriesOf(kInverterCommand).empty());
}

}  // namespace
