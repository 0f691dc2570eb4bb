// Upload of every code of the servo sample through the transfer worker, at
// 115200 baud against the simulated servo drive pacing its line as a serial
// line would (10 bits a byte). Prints the upload's time as a ratio to the
// wire time of the request and reply bytes it exchanged (target: at most
// 1.3, i.e. the worker adds little beyond what the line itself costs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <memory>

#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "ioworker/readwritethread.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr unsigned kBaud = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr int kPort = 61;
constexpr int kServiceId = 6100;

struct Rig {
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  FunCodeGroup all;
  FunCodeGroups groups;
  QWidget result;
  std::unique_ptr<IReadWriteThread> rw;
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
    if (!srv || srv->OpenConnect() != kSrvOk || srv->SusPendSrvThread() != kSrvOk) return;
    if (!set.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily, "", 1, 0,
                         FCLimitAll))
      return;
    all = *set.GetFunCodeVectorPtr();
    groups.push_back(&all);
    rw = std::make_unique<IReadWriteThread>();
    rw->SetMainHwnd(&result);
    rw->SetDeviceLayoutSource([](const QString&, tagIoDeviceLayout* out) {
      out->type = 0;
      return true;
    });
    rw->SetErrorListShower([this](const QStringList&) { ok = false; });
    ok = true;
  }
  // One upload to its end; false when it failed.
  bool Upload() {
    if (rw->CreateRecFCodeThread_Device("QS7_1", srv, &groups, -1) != 0) return false;
    // The UI thread's event loop runs while the worker does, looking at it
    // every millisecond: it sleeps between events and never spins on a core
    // beside the worker (processEvents with a time limit does not wait for events).
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (!rw->IsBusy()) loop.quit();
    });
    look.start(1);
    loop.exec();
    QCoreApplication::processEvents();
    return ok;
  }
};

Rig* g_rig = nullptr;
// Per configuration: the upload's time and the wire time of its bytes.
double g_seconds[2] = {0, 0};
double g_wireSeconds[2] = {0, 0};

// range(0): 0 with the service's production reply timings (the quiet time
// after a reply follows the line's baud: 3.5 characters, 0.33 ms at 115200
// baud); 1 with a fixed quiet time of kReplyQuietMs after every reply, as
// for a link without a baud, which shows what the quiet time costs.
void UploadServoSample(benchmark::State& state) {
  Rig& rig = *g_rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated drive or service");
    return;
  }
  const int config = static_cast<int>(state.range(0));
  CDataSrvBase::tagReplyTimings timings;
  if (config == 1) timings.quietMs = CDataSrvBase::kReplyQuietMs;
  rig.srv->SetReplyTimings(timings);
  for (auto _ : state) {
    const std::uint64_t before = rig.line.BytesReceived() + rig.line.BytesSent();
    const auto t0 = std::chrono::steady_clock::now();
    if (!rig.Upload()) {
      state.SkipWithError("the upload failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::uint64_t bytes = rig.line.BytesReceived() + rig.line.BytesSent() - before;
    g_seconds[config] += seconds;
    g_wireSeconds[config] += static_cast<double>(bytes) * kBitsPerByte / kBaud;
    state.SetIterationTime(seconds);
  }
  state.counters["codes"] = static_cast<double>(rig.all.size());
  state.counters["ratio"] = g_wireSeconds[config] > 0 ? g_seconds[config] / g_wireSeconds[config] : 0;
}
BENCHMARK(UploadServoSample)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  g_rig = new Rig;
  benchmark::RunSpecifiedBenchmarks();
  const char* const names[2] = {"production reply timings", "fixed reply quiet time 5 ms"};
  for (int c = 0; c < 2; ++c) {
    if (g_wireSeconds[c] <= 0) continue;
    std::printf("upload of %zu codes at %u baud (%s): %.3f s, wire time %.3f s, ratio %.2f (target at most 1.3)\n",
                g_rig->all.size(), kBaud, names[c], g_seconds[c], g_wireSeconds[c], g_seconds[c] / g_wireSeconds[c]);
  }
  CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
  g_rig->line.Stop();
  return 0;
}
