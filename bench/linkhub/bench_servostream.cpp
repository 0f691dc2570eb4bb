// The servo stream's parse cost: a simulated servo drive streams 137-byte
// frames at the full frame rate of a 115200-baud line (mode 5, four
// channels of 16 samples) over a pseudo-terminal to a servo data service,
// whose observer copies every record as an oscilloscope window would.
// Measured: the CPU time of the service's parse thread per second of stream
// (and, for comparison, of its sampling thread, which sorts the frames out of
// the link). Target: the parse thread stays below 5 % of one core.
//
// Runs at the log level of the program folder's config/LogConfig.ini (as
// shipped) and at level "info".
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/linkpool.h"
#include "log/log.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"

namespace {

constexpr int kPort = 60;
constexpr int kBaud = 115200;
constexpr int kStreamMode = 5;
constexpr double kTargetPercent = 5.0;
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kMeasure = std::chrono::seconds(10);

// Copies every record's samples, as a window's observer does.
class CopyingObserver : public IObServer {
 public:
  void OnOscData(void* record) override {
    const auto* r = static_cast<const OSC_DATA*>(record);
    if (r->bAbort) aborted_.store(true);
    for (const auto& [channel, samples] : r->channels) copy_[channel & 3] = samples;
    frames_.fetch_add(1);
  }
  int GetObServerType() override { return kObServerWantsOscData; }
  long Frames() const { return frames_.load(); }
  bool Aborted() const { return aborted_.load(); }

 private:
  std::vector<std::int32_t> copy_[4];
  std::atomic<long> frames_{0};
  std::atomic<bool> aborted_{false};
};

struct Result {
  double parsePercent = -1;
  double samplingPercent = -1;
  double framesPerSecond = 0;
};
Result g_shipped;
Result g_info;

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
    DataSrvTimings timings;  // the production periods, the link closed without settling
    timings.link.closeSettleMs = 0;
    CDataSrvServoNew srv(1, address, 1, nullptr, timings);
    CopyingObserver observer;
    srv.AttachObServer(&observer);
    SERVO_OSC_CONFIG config;
    config.nMode = kStreamMode;
    config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
    if (srv.OpenConnect() == kSrvOk && srv.SetOscConfig(&config) == kSrvOk && srv.StartOsc() == kSrvOk) {
      std::this_thread::sleep_for(kWarmUp);
      const double parse0 = srv.ParseCpuSeconds();
      const double sampling0 = srv.SamplingCpuSeconds();
      const long frames0 = observer.Frames();
      const auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(kMeasure);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double parse = srv.ParseCpuSeconds() - parse0;
      const double sampling = srv.SamplingCpuSeconds() - sampling0;
      const long frames = observer.Frames() - frames0;
      if (!observer.Aborted() && wall > 0) {
        result.parsePercent = 100.0 * parse / wall;
        result.samplingPercent = 100.0 * sampling / wall;
        result.framesPerSecond = static_cast<double>(frames) / wall;
      }
      srv.StopOsc(true);
    }
    srv.DetachObServer(nullptr);
  }
  line.Stop();
  CSerialPortMap::ClearOverrides();
  return result;
}

void Report(benchmark::State& state, const Result& r) {
  state.counters["parse_cpu_%"] = r.parsePercent;
  state.counters["sampling_cpu_%"] = r.samplingPercent;
  state.counters["frames_per_s"] = r.framesPerSecond;
  if (r.parsePercent < 0) state.SkipWithError("the stream did not run");
}

void BM_ServoStream_ShippedLogLevel(benchmark::State& state) {
  for (auto _ : state) g_shipped = Measure();
  Report(state, g_shipped);
}

void BM_ServoStream_InfoLogLevel(benchmark::State& state) {
  CLog* log = CLog::Instance();
  const CLog::Level level = log->GetLevel();
  log->SetLevel(CLog::LevelInfo);
  for (auto _ : state) g_info = Measure();
  log->SetLevel(level);
  Report(state, g_info);
}

BENCHMARK(BM_ServoStream_ShippedLogLevel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ServoStream_InfoLogLevel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void PrintVerdict(const char* name, const Result& r) {
  if (r.parsePercent < 0) {
    std::printf("%-22s no measurement\n", name);
    return;
  }
  std::printf("%-22s %.1f frames/s, sampling thread %.2f %% of one core\n", name, r.framesPerSecond, r.samplingPercent);
  PrintFigure((std::string(name) + " parse thread in % of one core").c_str(), r.parsePercent, kTargetPercent, true,
              true, "%.2f");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunAll();
  benchmark::Shutdown();
  std::printf("\nServo stream at the full 115200-baud frame rate (%d frames/s expected):\n",
              1000000 / drivesim::kServoFullRateFramePeriodUs);
  if (!TurnsReporter().Failed()) {
    PrintVerdict("shipped log level:", g_shipped);
    PrintVerdict("log level info:", g_info);
  }
  CLinkPool::DeleteSingleton();
  return BenchmarkStatus();
}
