// The real-time monitor's own cost: four bus devices share one serial link
// to the simulated module bus over a pseudo-terminal (one module each, at
// stations 1 to 4), each monitors 10 codes of its module, and every monitor
// thread's own CPU time is measured over a stretch of wall time.
//
// The target: the monitor threads stay below 2 % of one core, each on its own
// and the four together. The program prints both shares with their verdicts,
// once with the log at the
// level the program folder ships (debug: every request writes its lines) and
// once with the log off.
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"

namespace {

constexpr int kDevices = 4;
constexpr int kCodesPerDevice = 10;
constexpr int kPort = 61;  // COM61, mapped to the bus's pty
constexpr int kBaud = 115200;
constexpr int kModuleId = 1;           // each device's one module
constexpr int kFirstDeviceKey = 9100;  // the devices' keys in the owner
constexpr double kTargetPercent = 2.0;
constexpr int kWarmUpCycles = 2;  // monitor cycles before the measurement
constexpr int kSettleTimeoutMs = 10000;

// The monitored codes of the sample bus module: P0-00..P0-04 and U0-00..U0-04.
constexpr WORD kCodeAddresses[kCodesPerDevice] = {0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                                  0x3000, 0x3001, 0x3002, 0x3003, 0x3004};

struct Device {
  CDataSrvBase* service = nullptr;
  std::vector<std::unique_ptr<CFunCode>> codes;
};

// The bus with its four stations, and the four devices on one link.
class Rig {
 public:
  Rig() {
    DataSrvTimings timings;  // the production periods, the links closed without settling
    timings.link.closeSettleMs = 0;
    CDevExterBusFrame::Instance()->SetSrvTimings(timings);
    for (int s = 1; s <= kDevices; ++s) ok_ = ok_ && bus_.AddStation(static_cast<BYTE>(s)).LoadSampleModel();
    bus_.AttachTo(line_);
    ok_ = ok_ && line_.Start();
    if (!ok_) return;
    CSerialPortMap::SetOverride(kPort, line_.PtyPath());
    _Comm_Address_ address;
    address.nType = COMM_TYPE_SERIAL;
    address.nComPort = kPort;
    address.nBaudRate = kBaud;
    for (int d = 0; d < kDevices; ++d) {
      _ModuleInf module;
      module.nModuleID = kModuleId;
      module.nBusID = d + 1;
      std::vector<_ModuleInf> modules = {module};
      Device device;
      device.service =
          CDevExterBusFrame::Instance()->CreateDataSrv(kFirstDeviceKey + d, PRTC_UNIBUS, address, modules, false);
      if (!device.service) {
        ok_ = false;
        return;
      }
      for (int c = 0; c < kCodesPerDevice; ++c) {
        auto code = std::make_unique<CFunCode>();
        code->number = QStringLiteral("%1-%2").arg(c < 5 ? "P0" : "U0").arg(c % 5, 2, 10, QLatin1Char('0'));
        code->regAddr = kCodeAddresses[c];
        code->width = 16;
        code->SetMonitorVarState(1);
        device.service->AddModuleFunMonitor(kModuleId, code.get());
        device.codes.push_back(std::move(code));
      }
      devices_.push_back(std::move(device));
    }
    for (Device& d : devices_) ok_ = ok_ && d.service->OpenConnect() == kSrvOk;
  }
  ~Rig() {
    for (int d = 0; d < static_cast<int>(devices_.size()); ++d)
      CDevExterBusFrame::Instance()->DesDataSrv(kFirstDeviceKey + d);
    bus_.SetOutput({});
    line_.Stop();
    CSerialPortMap::ClearOverrides();
  }
  bool Ok() const { return ok_; }
  std::vector<Device>& Devices() { return devices_; }
  std::uint64_t Requests() {
    std::uint64_t n = 0;
    for (int s = 1; s <= kDevices; ++s) n += bus_.Station(static_cast<BYTE>(s))->Responder().Requests();
    return n;
  }
  // Waits until every code of every device was read by its monitor.
  bool AllRead() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleTimeoutMs);
    for (;;) {
      bool all = true;
      for (Device& d : devices_) {
        for (auto& c : d.codes) all = all && c->IsReadOk();
      }
      if (all) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  drivesim::CDriveSim line_;
  drivesim::CSimBus bus_;
  std::vector<Device> devices_;
  bool ok_ = true;
};

// Per log level: the busiest monitor thread's share of one core and the four
// threads' shares together (percent).
struct Shares {
  double busiest = 0.0;
  double together = 0.0;
};
std::map<int, Shares> g_shares;

// range(0): seconds of wall time measured; range(1): the log level.
void MonitorCpu(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  CLog* log = CLog::Instance();
  const CLog::Level shipped = log->GetLevel();
  log->SetLevel(static_cast<CLog::Level>(state.range(1)));
  Rig rig;
  if (!rig.Ok() || !rig.AllRead()) {
    log->SetLevel(shipped);
    state.SkipWithError("the four devices did not connect and read their codes");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpCycles * CDataSrvBase::kMonitorCycleMs));
  Shares shares;
  for (auto _ : state) {
    std::vector<double> cpu0;
    for (Device& d : rig.Devices()) cpu0.push_back(d.service->MonitorCpuSeconds());
    const std::uint64_t requests0 = rig.Requests();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    double top = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < rig.Devices().size(); ++i) {
      const double share = 100.0 * (rig.Devices()[i].service->MonitorCpuSeconds() - cpu0[i]) / wall;
      state.counters["dev" + std::to_string(i + 1) + "_pct"] = share;
      top = std::max(top, share);
      sum += share;
    }
    state.counters["max_pct"] = top;
    state.counters["sum_pct"] = sum;
    state.counters["requests_per_s"] = static_cast<double>(rig.Requests() - requests0) / wall;
    shares.busiest = std::max(shares.busiest, top);
    shares.together = std::max(shares.together, sum);
  }
  log->SetLevel(shipped);
  g_shares[static_cast<int>(state.range(1))] = shares;
}

const char* LevelName(int level) {
  switch (level) {
    case CLog::LevelDump: return "dump";
    case CLog::LevelDebug: return "debug";
    case CLog::LevelInfo: return "info";
    case CLog::LevelError: return "error";
    default: return "off";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int shipped = CLog::Instance()->GetLevel();
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("MonitorCpu/4x10codes", MonitorCpu)
      ->Args({10, shipped})
      ->Args({10, CLog::LevelOff})
      ->ArgNames({"seconds", "log"})
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kSecond);
  RunAll();
  for (const auto& [level, shares] : g_shares) {
    if (TurnsReporter().Failed()) break;
    const std::string what =
        std::string("monitor thread CPU in % of one core, 4 devices x 10 codes on one link, log ") + LevelName(level);
    PrintFigure((what + ": busiest thread").c_str(), shares.busiest, kTargetPercent, true, true);
    PrintFigure((what + ": the four together").c_str(), shares.together, kTargetPercent, true, true);
  }
  benchmark::Shutdown();
  CDevExterBusFrame::DeleteSingleton();
  CLinkPool::DeleteSingleton();
  return BenchmarkStatus();
}
