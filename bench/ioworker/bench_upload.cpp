// Upload of every code of the servo sample through the transfer worker, at
// 115200 baud against the simulated servo drive pacing its line as a serial
// line would (10 bits a byte), measured against a plain client on the same
// line: the same request frames in the same order (recorded by the drive
// during the upload) sent one after another by libmodbus
// (modbus_send_raw_request, modbus_receive_confirmation) to the same drive.
// Prints the upload's time as a ratio to libmodbus's (target: at most 1.5),
// and to the wire time of the bytes exchanged. Runs at the shipped log level
// unless ZELK_LOG_LEVEL says otherwise.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "ioworker/readwritethread.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr unsigned kBaud = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr int kPort = 61;
constexpr int kServiceId = 6100;
constexpr int kCrcBytes = 2;
constexpr int kReplyTimeoutS = 1;

using Clock = std::chrono::steady_clock;

struct Rig {
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  _Comm_Address_ address;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  FunCodeGroup all;
  FunCodeGroups groups;
  QWidget result;
  std::unique_ptr<IReadWriteThread> rw;
  bool ok = false;
  std::mutex framesMutex;
  std::vector<std::vector<BYTE>> frames;  // the upload's requests, as the drive received them

  Rig() {
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily);
    if (!line.LoadModel(loader)) return;
    servo = std::make_unique<drivesim::CServoDrive>(line);
    line.SetLineBaud(kBaud);
    if (!line.Start()) return;
    CSerialPortMap::SetOverride(kPort, line.PtyPath());
    address.nType = COMM_TYPE_SERIAL;
    address.nComPort = kPort;
    address.nBaudRate = static_cast<int>(kBaud);
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceId, PRTC_SERVO, address, 1, nullptr, false);
    if (!srv || !Connect()) return;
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
    rw->SetErrorListShower([this](const QStringList& errors) {
      for (const QString& e : errors) std::fprintf(stderr, "upload error: %s\n", e.toLocal8Bit().constData());
      ok = false;
    });
    ok = true;
  }
  // Our service online with its monitor paused (only the upload talks to the drive).
  bool Connect() { return srv->OpenConnect() == kSrvOk && srv->SusPendSrvThread() == kSrvOk; }
  // Lets go of the line (the last detach closes the link), for libmodbus.
  void Disconnect() { srv->CloseConnect(); }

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

  // Records the requests the drive receives from now on (null: stops).
  void Record(bool on) {
    if (!on) {
      line.Responder().SetRequestTap(nullptr);
      return;
    }
    std::lock_guard<std::mutex> lock(framesMutex);
    frames.clear();
    line.Responder().SetRequestTap([this](const BYTE* request, int length) {
      std::lock_guard<std::mutex> lock(framesMutex);
      frames.emplace_back(request, request + length);
    });
  }

  // The recorded requests sent by libmodbus one after another, each reply
  // taken whole; the time, or a negative one when a request failed.
  double Replay() {
    modbus_t* ctx = modbus_new_rtu(line.PtyPath().toLocal8Bit().constData(), static_cast<int>(kBaud), 'N', 8, 2);
    if (!ctx || modbus_connect(ctx) != 0) {
      std::fprintf(stderr, "libmodbus cannot open %s: %s\n", line.PtyPath().toLocal8Bit().constData(),
                   modbus_strerror(errno));
      if (ctx) modbus_free(ctx);
      return -1;
    }
    modbus_set_response_timeout(ctx, kReplyTimeoutS, 0);
    std::vector<std::vector<BYTE>> requests;
    {
      std::lock_guard<std::mutex> lock(framesMutex);
      requests = frames;
    }
    // libmodbus takes replies of its own slave only: the drive's station.
    if (!requests.empty()) modbus_set_slave(ctx, requests.front()[0]);
    uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    double seconds = 0;
    const auto t0 = Clock::now();
    for (const std::vector<BYTE>& r : requests) {
      // libmodbus appends the CRC itself.
      if (modbus_send_raw_request(ctx, r.data(), static_cast<int>(r.size()) - kCrcBytes) < 0 ||
          modbus_receive_confirmation(ctx, reply) <= 0) {
        std::fprintf(stderr, "libmodbus request %zu of %zu failed: %s\n",
                     static_cast<std::size_t>(&r - requests.data()), requests.size(), modbus_strerror(errno));
        seconds = -1;
        break;
      }
    }
    if (seconds == 0) seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    modbus_close(ctx);
    modbus_free(ctx);
    return seconds;
  }
};

Rig* g_rig = nullptr;
// Per configuration: the upload's time, libmodbus's time of the same
// requests, the wire time of the upload's bytes, and the requests.
struct Totals {
  double ours = 0;
  double libmodbus = 0;
  double wire = 0;
  std::size_t requests = 0;
};
Totals g_totals[2];

// range(0): 0 with the service's production reply timings (the quiet time
// after a reply follows the line's baud: 3.5 characters, 0.33 ms at 115200
// baud, kept before the next request); 1 with a fixed quiet time of
// kReplyQuietMs after every reply, as for a link without a baud, which shows
// what the quiet time costs.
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
  Totals& totals = g_totals[config];
  int turn = 0;
  for (auto _ : state) {
    // Ours and libmodbus take turns going first (ours in odd turns, libmodbus
    // with the requests the previous turn recorded in even ones), so that a
    // change of the machine's load weighs on both alike.
    const bool theirsFirst = ++turn % 2 == 0;
    double theirs = 0;
    if (theirsFirst && (theirs = rig.Replay()) <= 0) {
      state.SkipWithError("libmodbus's replay failed");
      break;
    }
    if (!rig.Connect()) {
      state.SkipWithError("the service did not connect");
      break;
    }
    rig.Record(true);
    const std::uint64_t before = rig.line.BytesReceived() + rig.line.BytesSent();
    const auto t0 = Clock::now();
    const bool uploaded = rig.Upload();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::uint64_t bytes = rig.line.BytesReceived() + rig.line.BytesSent() - before;
    rig.Record(false);
    rig.Disconnect();
    if (!uploaded) {
      state.SkipWithError("the upload failed");
      break;
    }
    if (!theirsFirst && (theirs = rig.Replay()) <= 0) {
      state.SkipWithError("libmodbus's replay failed");
      break;
    }
    totals.ours += seconds;
    totals.libmodbus += theirs;
    totals.wire += static_cast<double>(bytes) * kBitsPerByte / kBaud;
    totals.requests = rig.frames.size();
    state.SetIterationTime(seconds);
  }
  state.counters["codes"] = static_cast<double>(rig.all.size());
  state.counters["requests"] = static_cast<double>(totals.requests);
  state.counters["ratio_libmodbus"] = totals.libmodbus > 0 ? totals.ours / totals.libmodbus : 0;
  state.counters["ratio_wire"] = totals.wire > 0 ? totals.ours / totals.wire : 0;
}
BENCHMARK(UploadServoSample)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  g_rig = new Rig;
  RunAll();
  const char* const names[2] = {"production reply timings", "fixed reply quiet time 5 ms"};
  std::printf("log level: %d (0 dump, 1 debug, 2 info)\n", static_cast<int>(CLog::Instance()->GetLevel()));
  for (int c = 0; c < 2; ++c) {
    const Totals& t = g_totals[c];
    if (TurnsReporter().Failed() || t.libmodbus <= 0) continue;
    std::printf(
        "upload of %zu codes in %zu requests at %u baud (%s): %.3f s, libmodbus with the same requests %.3f s; "
        "wire time %.3f s, ratio %.2f\n",
        g_rig->all.size(), t.requests, kBaud, names[c], t.ours, t.libmodbus, t.wire, t.ours / t.wire);
    PrintFigure((std::string("upload against libmodbus (") + names[c] + "): ratio").c_str(), t.ours / t.libmodbus, 1.5,
                true, false, "%.2f");
  }
  CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
  g_rig->line.Stop();
  return BenchmarkStatus();
}
