// The jog's stop latency on a busy link: the panel's keep-alive and a saw
// page's I/O monitor poll the simulated servo on a paced 115200-baud line;
// 200 presses, each released at a different moment; the time from the
// release to the drive accepting the stop write (0x4604 := 0), against the
// mean round trip of one write on the idle line. Prints the worst and mean
// ratios (target: worst at most 3).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/servojog.h"
#include "drivesim/writelog.h"
#include "inchpad/newjogdlg.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"
#include "shearsync/flypage.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr unsigned kBaud = 115200;
constexpr int kPort = 63;
constexpr int kServiceId = 6300;
constexpr int kPresses = 200;

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QThread::usleep(500);
  }
}

struct Rig {
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  QWidget host;
  std::unique_ptr<shearsync::CFlyingSawDlg> saw;
  std::unique_ptr<CNewJogDlg> jog;
  bool ok = false;

  Rig() {
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily);
    if (!line.LoadModel(loader)) return;
    servo = std::make_unique<drivesim::CServoDrive>(line);
    line.SetLineBaud(kBaud);
    if (!line.Start()) return;
    CSerialPortMap::SetOverride(kPort, line.PtyPath());
    _Comm_Address_ address;
    address.nType = COMM_TYPE_SERIAL;
    address.nComPort = kPort;
    address.nBaudRate = static_cast<int>(kBaud);
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceId, PRTC_SERVO, address, 1, nullptr, false);
    if (!srv || srv->OpenConnect() != kSrvOk) return;
    if (!set.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily, "", 1, 0,
                         FCLimitAll))
      return;
    for (int i = 0; i < 500 && !srv->GetConnectState(); ++i) Pump(10);
    if (!srv->GetConnectState()) return;
    // The saw page with its I/O monitor on, polling the same drive.
    saw = std::make_unique<shearsync::CFlyingSawDlg>("bench", &host);
    saw->Access().Attach(&set, srv);
    if (!saw->Create()) return;
    saw->OnMonitorClick();
    // The jog panel, switched on.
    jog = std::make_unique<CNewJogDlg>();
    jog->Attach(srv, &set);
    tagJogTimings t;
    t.startPauseMs = 0;
    t.pressPauseMs = 0;
    jog->SetTimings(t);
    if (!jog->CreateDlg("bench", &host)) return;
    jog->OffRadio()->setChecked(false);
    jog->OnRadio()->setChecked(true);
    jog->OnRadioServoon();
    ok = jog->TimerRunning();
  }

  // The line with nothing else on it: the monitor off, the panel gone.
  void Quiet() {
    saw->OnMonitorClick();
    jog->DestroyWindow();
    Pump(600);
  }
};

Rig* g_rig = nullptr;
std::vector<double> g_latencyUs;
double g_roundTripUs = 0;

void ReleaseToStop(benchmark::State& state) {
  Rig& rig = *g_rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated drive, service or panel");
    return;
  }
  std::mt19937 random(37);
  std::uniform_int_distribution<int> hold(20, 520);
  for (auto _ : state) {
    for (int i = 0; i < kPresses; ++i) {
      SendMessage(HWND(rig.jog.get()), WM_COMMAND, MAKEWPARAM(CNewJogDlg::kRight, CJOGButton::kPress), 0);
      Pump(hold(random));  // the release falls anywhere in the keep-alive's and the monitor's cycles
      rig.servo->WriteLog().Clear();
      SendMessage(HWND(rig.jog.get()), WM_COMMAND, MAKEWPARAM(CNewJogDlg::kRight, CJOGButton::kRelease), 0);
      // The stop goes out on the panel's link worker: wait for its report.
      QElapsedTimer waited;
      waited.start();
      while (rig.jog->Stopping() && waited.elapsed() < 5000) Pump(1);
      const auto stops = rig.servo->WriteLog().EntriesOf(drivesim::kServoJogSpeedRegister);
      if (stops.empty()) {
        state.SkipWithError("the stop did not reach the drive");
        return;
      }
      g_latencyUs.push_back(static_cast<double>(stops.front().us));
    }
  }
}
BENCHMARK(ReleaseToStop)->Iterations(1)->Unit(benchmark::kMillisecond);

// One write's round trip on the idle line: the reference.
void OneWrite(benchmark::State& state) {
  Rig& rig = *g_rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated drive or service");
    return;
  }
  rig.Quiet();
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    CFunCode code;
    code.width = 16;
    code.regAddr = drivesim::kServoJogSpeedRegister;
    code.SetAmendValue(0);
    const auto t0 = std::chrono::steady_clock::now();
    if (rig.srv->WriteFunCode(&code, 1000, true, true) != kSrvOk) {
      state.SkipWithError("the write failed");
      return;
    }
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  g_roundTripUs = n ? total / n : 0;
}
BENCHMARK(OneWrite)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  g_rig = new Rig;
  RunAll();
  if (!TurnsReporter().Failed() && g_roundTripUs > 0 && !g_latencyUs.empty()) {
    const double worst = *std::max_element(g_latencyUs.begin(), g_latencyUs.end());
    double mean = 0;
    for (double v : g_latencyUs) mean += v;
    mean /= static_cast<double>(g_latencyUs.size());
    std::printf(
        "jog stop over %zu releases at %u baud with keep-alive and I/O monitor: one write %.0f us; release to stop "
        "worst %.0f us, mean %.0f us (ratio %.2f)\n",
        g_latencyUs.size(), kBaud, g_roundTripUs, worst, mean, mean / g_roundTripUs);
    PrintFigure("worst time to the stop's write against one write: ratio", worst / g_roundTripUs, 3, true, false,
                "%.2f");
  }
  g_rig->jog.reset();
  g_rig->saw.reset();
  CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
  g_rig->line.Stop();
  return BenchmarkStatus();
}
