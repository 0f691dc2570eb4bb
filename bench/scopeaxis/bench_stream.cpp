// Continuous sampling at the highest rate of a serial link: a simulated servo
// drive streams 137-byte frames at the full frame rate of a 115200-baud line
// (four 16-bit channels) over a pseudo-terminal to a servo data service; the
// oscilloscope's sampler takes every record into its frame list, decodes it
// into four curves of a shown graph and repaints it every 100 ms, while the
// user-interface thread paints. Measured over ten seconds: the CPU time of
// the sampler's threads (consumer, redraw, save) and of the service's parse
// and sampling threads, per second; and whether every frame the drive sent
// was drawn. Targets: the oscilloscope's threads below 5 % of one core, no
// frame dropped.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <thread>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/linkpool.h"
#include "portlayer/serialportmap.h"
#include "portlayer/workerthread.h"
#include "ratioreporter.h"
#include "scopeaxis/scopesampler.h"
#include "waveview/waveviewapi.h"

namespace {

constexpr int kPort = 62;
constexpr int kBaud = 115200;
constexpr int kStreamMode = 5;
constexpr double kTargetPercent = 5.0;
constexpr auto kMeasure = std::chrono::seconds(10);

struct Result {
  double samplerPercent = -1;
  double parsePercent = -1;
  double samplingPercent = -1;
  double uiPercent = -1;
  double framesPerSecond = 0;
  unsigned long long sent = 0;
  unsigned long long queued = 0;
  unsigned long long drawn = 0;
  unsigned long long dropped = 0;
};
Result g_result;

Result Measure() {
  Result result;
  drivesim::CDriveSim line;
  drivesim::CServoDrive servo(line);
  servo.SetFramePeriodUs(drivesim::kServoFullRateFramePeriodUs);
  if (!line.Start()) return result;
  CSerialPortMap::SetOverride(kPort, line.PtyPath());
  _Comm_Address_ address;
  address.nType = COMM_TYPE_SERIAL;
  address.nComPort = kPort;
  address.nBaudRate = kBaud;
  {
    QWidget page;
    page.resize(1200, 600);
    CWaveViewAPI graph;
    graph.CreateWaveWnd(0, &page, QRect(0, 0, 1200, 600));
    page.show();
    SCOPE_CHANNEL channels[4];
    for (int ch = 0; ch < 4; ++ch) {
      QString name = QString("CH%1").arg(ch + 1);
      channels[ch].kind = 1;
      channels[ch].isSigned = true;
      channels[ch].curve = graph.CreateNewCurve(name);
      channels[ch].curve->SetViewRange(40000, -40000);
    }
    graph.SetXSampNumb(20000);
    DataSrvTimings timings;
    timings.link.closeSettleMs = 0;
    CDataSrvServoNew srv(1, address, 1, nullptr, timings);
    CScopeSampler sampler(&graph, HWND(&page));
    sampler.SetChannels(channels);
    srv.AttachObServer(&sampler);
    SERVO_OSC_CONFIG config;
    config.nMode = kStreamMode;
    config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
    if (srv.OpenConnect() == kSrvOk && srv.SetOscConfig(&config) == kSrvOk) {
      sampler.Start(kStreamMode, true);
      const int sent0 = servo.StreamFramesSent();
      const double ui0 = ThisThreadCpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      if (srv.StartOsc() == kSrvOk) {
        while (std::chrono::steady_clock::now() - t0 < kMeasure) {
          QApplication::processEvents(QEventLoop::AllEvents, 20);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        srv.StopOsc(true);
        // The last frames on their way are drawn before the count.
        const auto settle = std::chrono::steady_clock::now();
        while (sampler.Frames().DataCount() > 0 &&
               std::chrono::steady_clock::now() - settle < std::chrono::seconds(1)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double ui = ThisThreadCpuSeconds() - ui0;
        sampler.Stop();
        result.samplerPercent = 100.0 * sampler.ThreadCpuSeconds() / wall;
        result.parsePercent = 100.0 * srv.ParseCpuSeconds() / wall;
        result.samplingPercent = 100.0 * srv.SamplingCpuSeconds() / wall;
        result.uiPercent = 100.0 * ui / wall;
        result.sent = static_cast<unsigned long long>(servo.StreamFramesSent() - sent0);
        result.queued = sampler.RecordsQueued();
        result.drawn = sampler.FramesDrawn();
        result.dropped = sampler.RecordsDropped();
        result.framesPerSecond = static_cast<double>(result.drawn) / wall;
      }
    }
    sampler.Stop();
    srv.DetachObServer(nullptr);
  }
  line.Stop();
  CSerialPortMap::ClearOverrides();
  return result;
}

void BM_ScopeStream(benchmark::State& state) {
  for (auto _ : state) g_result = Measure();
  state.counters["sampler_cpu_%"] = g_result.samplerPercent;
  state.counters["parse_cpu_%"] = g_result.parsePercent;
  state.counters["frames_per_s"] = g_result.framesPerSecond;
  if (g_result.samplerPercent < 0) state.SkipWithError("the stream did not run");
}
BENCHMARK(BM_ScopeStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
  if (r.samplerPercent < 0 || TurnsReporter().Failed()) {
    std::printf("no measurement\n");
    return BenchmarkStatus();
  }
  const double scope = r.samplerPercent + r.parsePercent + r.samplingPercent;
  std::printf("\nContinuous sampling at the full 115200-baud frame rate, 4 channels, display on:\n");
  std::printf("oscilloscope sampler threads %.2f %% of one core; the service's parse %.2f %% and sampling %.2f %%\n",
              r.samplerPercent, r.parsePercent, r.samplingPercent);
  PrintFigure("sampler, parse and sampling threads together in % of one core", scope, kTargetPercent, true, true,
              "%.2f");
  std::printf("user-interface thread (painting) %.2f %%\n", r.uiPercent);
  std::printf("frames: %llu sent by the drive, %llu taken, %llu drawn, %llu malformed (%.1f frames/s): %s\n", r.sent,
              r.queued, r.drawn, r.dropped, r.framesPerSecond,
              r.drawn == r.queued && r.dropped == 0 && r.queued + 2 >= r.sent ? "none dropped" : "FRAMES DROPPED");
  CLinkPool::DeleteSingleton();
  return BenchmarkStatus();
}
