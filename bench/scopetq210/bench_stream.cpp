// Continuous sampling at the highest rate of a serial link: a simulated
// TQ210Plus inverter (the module-bus protocol) streams its four channels in
// 126-byte frames, each announced, at the full frame rate of a paced
// 115200-baud line, to its single-device bus service; the TQ210
// oscilloscope window, shown, takes every record through its stream sink
// into four curves and repaints the graph every 100 ms. Measured over ten
// seconds: the CPU time of the oscilloscope's own threads (the sink's
// consumer, redraw and save threads) against that of the data service's own
// threads (receive, parse and monitor) in the same run, and whether every
// frame the drive sent was drawn. Target: a ratio of at most 1, no frame dropped.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <thread>

#include "drivesim/drivesim.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvunibusforsingle.h"
#include "linkhub/linkpool.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"
#include "scopebase/tq210chndlg.h"
#include "scopetq210/scopetq210api.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr int kPort = 63;
constexpr int kBaud = 115200;
// An announcement (6 bytes) and a data frame (126 bytes) at 10 bits a byte.
constexpr int kFramePeriodMs = (6 + 126) * 10 * 1000 / kBaud + 1;
constexpr double kTargetRatio = 1.0;
constexpr auto kMeasure = std::chrono::seconds(10);

struct Result {
  double scopeSeconds = -1;
  double serviceSeconds = 0;
  double wall = 0;
  unsigned long long sent = 0;
  unsigned long long queued = 0;
  unsigned long long drawn = 0;
  unsigned long long dropped = 0;
};
Result g_result;

Result Measure() {
  Result result;
  drivesim::CDriveSim line;
  line.SetLineBaud(kBaud);
  drivesim::CSimBus bus;
  drivesim::CBusStation& station = bus.AddStation(drivesim::kTq210PlusStation);
  if (!drivesim::LoadRecordingDrive(station, win::ProgramFolder() + drivesim::kTq210PlusDefinition)) return result;
  drivesim::CRecordingScope recording(station);
  bus.SetFramePeriodMs(kFramePeriodMs);
  bus.AttachTo(line);
  if (!line.Start()) return result;
  CSerialPortMap::SetOverride(kPort, line.PtyPath());
  _Comm_Address_ address;
  address.nType = COMM_TYPE_SERIAL;
  address.nComPort = kPort;
  address.nBaudRate = kBaud;
  CFunCodeInterface set;
  set.InitFunCode(win::ProgramFolder() + drivesim::kTq210PlusDefinition, "Inv_ProductLine", "", 1, 1, FCLimitAll);
  QTemporaryDir folder;
  CMessageBoxService::Instance()->SetScripted(true);
  {
    DataSrvTimings timings;
    timings.link.closeSettleMs = 0;
    CDataSrvUnibusForSingle srv(1, address, 1, nullptr, false, timings);
    if (srv.OpenConnect() == kSrvOk) {
      SCOPE_DEVICE device;
      device.dataSrv = &srv;
      device.funCodes = &set;
      device.productLine = "Inv_ProductLine";
      device.series = device.model = "TQ210Plus";
      device.dataFolder = folder.path() + "/";
      QWidget page;
      page.resize(1200, 700);
      CScopeTQ210API api;
      api.CreateOscWnd(QRect(0, 0, 1200, 700), &page, &device, "TQ210Plus");
      CScopeTQ210Wnd* wnd = api.Window();
      page.show();
      for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, 11 + ch);
      wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_CONTINUOUS, 1);
      wnd->Graph()->SetXSampNumb(10000);
      wnd->StartContinuousSampling();
      if (wnd->IsRunning()) {
        const double service0 = srv.ReceiveCpuSeconds() + srv.ParseCpuSeconds() + srv.MonitorCpuSeconds();
        const int sent0 = bus.FramesSent();
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < kMeasure) {
          QApplication::processEvents(QEventLoop::AllEvents, 20);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result.sent = static_cast<unsigned long long>(bus.FramesSent() - sent0);
        wnd->StopSampling();  // the service stops, the sink's threads are joined
        result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        result.scopeSeconds = wnd->Sink().ThreadCpuSeconds();
        result.serviceSeconds = srv.ReceiveCpuSeconds() + srv.ParseCpuSeconds() + srv.MonitorCpuSeconds() - service0;
        result.queued = wnd->Sink().RecordsQueued();
        result.drawn = wnd->Sink().FramesDrawn();
        result.dropped = wnd->Sink().RecordsDropped();
      }
    }
  }
  bus.SetOutput({});
  line.Stop();
  CSerialPortMap::ClearOverrides();
  return result;
}

void BM_Tq210Stream(benchmark::State& state) {
  for (auto _ : state) g_result = Measure();
  state.counters["scope_cpu_s"] = g_result.scopeSeconds;
  state.counters["service_cpu_s"] = g_result.serviceSeconds;
  if (g_result.scopeSeconds < 0) state.SkipWithError("the stream did not run");
}
BENCHMARK(BM_Tq210Stream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Windows without a display: offscreen, as the other benchmarks run.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunAll();
  benchmark::Shutdown();
  const Result& r = g_result;
  if (r.scopeSeconds < 0 || TurnsReporter().Failed()) {
    std::printf("no measurement\n");
    return BenchmarkStatus();
  }
  const double ratio = r.serviceSeconds > 0 ? r.scopeSeconds / r.serviceSeconds : 0;
  std::printf("\nTQ210 continuous sampling at the full 115200-baud frame rate, 4 channels, graph shown, %.1f s:\n",
              r.wall);
  std::printf("oscilloscope threads %.3f s CPU, data service threads %.3f s CPU\n", r.scopeSeconds, r.serviceSeconds);
  PrintFigure("oscilloscope threads' CPU against the data service's: ratio", ratio, kTargetRatio, true, false, "%.2f");
  std::printf("frames: %llu sent by the drive, %llu taken, %llu drawn, %llu malformed: %s\n", r.sent, r.queued, r.drawn,
              r.dropped,
              r.drawn == r.queued && r.dropped == 0 && r.queued + 2 >= r.sent ? "none dropped" : "FRAMES DROPPED");
  CLinkPool::DeleteSingleton();
  return BenchmarkStatus();
}
