// A stop's latency right after a stray frame, against a clean line: the
// simulated drive on a pseudo-terminal paced at 115200 baud, a servo data
// service whose three threads poll a register without pause, and a fourth
// thread that writes a stop on the stop lane, 120 times. Before every other
// stop the line brings a stray frame: a copy of the poll's reply (the drive
// sends it twice), which is the worst kind (reads after it wait for copies
// to pass); the stops between meet the line trusted again. The time from the stop's call to its echo is
// measured; the program prints the worst and median latencies of both runs
// and their ratio. The target: a stop after a stray frame takes at most
// three times as long as on a clean line (it waits for the one request in
// flight and its own round trip, never for the line to fall silent); the
// runs alternate stop by stop, so the machine's load meets both alike.
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "drivesim/drivesim.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"

namespace {

constexpr int kPort = 62;  // COM62, mapped to the drive's pty
constexpr int kBaud = 115200;
constexpr int kServiceKey = 9300;
constexpr WORD kPolled = 0x0203;  // H02-03 of the built-in model
constexpr WORD kStop = 0x0600;    // a plain register written as the stop
constexpr unsigned kTimeoutMs = 300;
constexpr int kStops = 60;
constexpr double kTargetRatio = 3.0;
using Clock = std::chrono::steady_clock;

std::unique_ptr<CFunCode> Code(WORD address) {
  auto c = std::make_unique<CFunCode>();
  c->regAddr = address;
  c->width = 16;
  c->number = QStringLiteral("H%1").arg(address, 4, 16, QLatin1Char('0'));
  return c;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_StopAfterStrayFrame(benchmark::State& state) {
  CLog::Instance()->SetLevel(CLog::LevelOff);
  drivesim::CDriveSim line;
  line.SetLineBaud(kBaud);
  if (!line.Start()) {
    state.SkipWithError("the simulated drive does not start");
    return;
  }
  CSerialPortMap::SetOverride(kPort, line.PtyPath());
  _Comm_Address_ address;
  address.nType = COMM_TYPE_SERIAL;
  address.nComPort = kPort;
  address.nBaudRate = kBaud;
  std::unique_ptr<CFunCode> heartbeat = Code(kPolled);
  CDataSrvBase* srv =
      CDevExterBusFrame::Instance()->CreateDataSrv(kServiceKey, PRTC_SERVO, address, 1, heartbeat.get(), false);
  if (!srv || srv->OpenConnect() != kSrvOk) {
    state.SkipWithError("the service does not connect");
    CDevExterBusFrame::Instance()->DesDataSrv(kServiceKey);
    return;
  }
  srv->SusPendSrvThread();
  // Copies 5 ms apart: a short guard for them, and a short trust time, so
  // that the clean stops between meet a line trusted again.
  CDataSrvBase::tagReplyTimings timings;
  timings.distrustGuardMs = 100;
  timings.trustAfterMs = 50;
  srv->SetReplyTimings(timings);
  std::atomic<bool> polling{true};
  std::vector<std::thread> pollers;
  for (int p = 0; p < 3; ++p) {
    pollers.emplace_back([&] {
      std::unique_ptr<CFunCode> mine = Code(kPolled);
      while (polling.load()) srv->ReadFunCode(mine.get(), kTimeoutMs, false);
    });
  }
  std::vector<double> clean;
  std::vector<double> stray;
  for (auto _ : state) {
    for (int i = 0; i < 2 * kStops; ++i) {
      const bool afterStray = i % 2 == 1;
      if (afterStray) {
        // The next poll's reply comes twice: its copy meets a later request.
        const std::uint64_t sent = line.BytesSent();
        line.Faults().SetDuplicateGapMs(5);
        line.Faults().Set(drivesim::SimFault::DuplicateReply, 1);
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (line.Faults().Current() != drivesim::SimFault::None && Clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (line.BytesSent() < sent + 14 && Clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (srv->IsLineDistrusted() && Clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::unique_ptr<CFunCode> stop = Code(kStop);
      stop->SetAmendValue(static_cast<unsigned>(i));
      const auto t0 = Clock::now();
      int result = 0;
      {
        const CDataSrvBase::CStopLane lane;
        result = srv->WriteFunCode(stop.get(), kTimeoutMs, false, true);
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (result != kSrvOk) {
        state.SkipWithError("a stop was not written");
        break;
      }
      (afterStray ? stray : clean).push_back(ms);
    }
  }
  polling = false;
  for (std::thread& t : pollers) t.join();
  line.Faults().Set(drivesim::SimFault::None, 0);
  CDevExterBusFrame::Instance()->DesDataSrv(kServiceKey);
  line.Stop();
  CSerialPortMap::ClearOverrides();
  if (state.error_occurred() || clean.empty() || stray.empty()) return;  // failed work prints no figure
  const double worstClean = Percentile(clean, 1.0);
  const double worstStray = Percentile(stray, 1.0);
  const double medianClean = Percentile(clean, 0.5);
  const double medianStray = Percentile(stray, 0.5);
  const double ratio = worstStray / worstClean;
  state.counters["worst_clean_ms"] = worstClean;
  state.counters["worst_after_stray_ms"] = worstStray;
  state.counters["median_clean_ms"] = medianClean;
  state.counters["median_after_stray_ms"] = medianStray;
  state.counters["worst_ratio"] = ratio;
  std::printf(
      "\nstop latency: clean line worst %.2f ms (median %.2f), after a stray frame worst %.2f ms (median %.2f)\n",
      worstClean, medianClean, worstStray, medianStray);
  PrintFigure("worst stop after a stray frame against the worst on a clean line: ratio", ratio, kTargetRatio, true,
              false, "%.2f");
}
BENCHMARK(BM_StopAfterStrayFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RunAll();
  benchmark::Shutdown();
  CDevExterBusFrame::DeleteSingleton();
  CLinkPool::DeleteSingleton();
  return BenchmarkStatus();
}
