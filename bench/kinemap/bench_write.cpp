// The verified write of a 272-entry cam table through the transfer worker,
// at 115200 baud against the simulated servo pacing its line (pauses
// injected as 0), against a plain loop of the same register writes and
// reads through the same drive access. Prints the ratio (target: at most 1.15).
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
#include "kinemap/camtransfer.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "motionkit/deviceparamaccess.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

using namespace kinemap;

constexpr unsigned kBaud = 115200;
constexpr int kPort = 62;
constexpr int kServiceId = 6200;

struct Rig {
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  CDeviceParamAccess access;
  QWidget page;
  std::unique_ptr<CCamTransfer> transfer;
  std::vector<tagECamDriveEntry> table;
  tagCamUnits units{100, 10000, 10, 1048576};
  bool ok = false;

  // Each step needs the ones before it, and a failing step returns early. ok then stays false and
  // transfer stays null, which is why VerifiedWrite checks ok before using either variant.
  Rig() {
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily);
    if (!line.LoadModel(loader)) return;
    servo = std::make_unique<drivesim::CServoDrive>(line);
    line.SetLineBaud(kBaud);
    if (!line.Start()) return;
    // The port number is mapped to the started line's pty before the service is created, so that
    // opening port 62 reaches the simulated servo.
    CSerialPortMap::SetOverride(kPort, line.PtyPath());
    _Comm_Address_ address;
    address.nType = COMM_TYPE_SERIAL;
    address.nComPort = kPort;
    address.nBaudRate = static_cast<int>(kBaud);
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceId, PRTC_SERVO, address, 1, nullptr, false);
    // The service's own thread is suspended so that its requests do not share the line with the
    // measured ones.
    if (!srv || srv->OpenConnect() != kSrvOk || srv->SusPendSrvThread() != kSrvOk) return;
    if (!set.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily, "", 1, 0,
                         FCLimitAll))
      return;
    access.Attach(&set, srv);
    // The entries differ and include negative values: entry 3 is master 3000, slave 3 * 777 - 5000
    // = -2669, speed -97, segment 1. Entry 0 would get slave -5000 and is set to 0, 0 afterwards.
    for (int k = 0; k < kStandardTableLimit; ++k)
      table.push_back(
          {k * 1000, k * 777 - 5000, static_cast<std::int16_t>(k - 100), static_cast<std::uint16_t>(k % 2)});
    table[0].master = table[0].slave = 0;
    // The drive is given the same units that Worker later hands to StartWrite, so the two sides
    // agree.
    for (auto [reg, width, value] : {std::tuple{kRegMasterUnits, 16u, units.masterUnits},
                                     {kRegMasterPulses, 32u, units.masterPulses},
                                     {kRegSlaveUnits, 16u, units.slaveUnits},
                                     {kRegSlavePulses, 32u, units.slavePulses}})
      if (!access.WriteFunCodeByAddr(reg, width, value)) return;
    transfer = std::make_unique<CCamTransfer>(access, &page);
    tagCamTransferTimings t;
    // The plain loop does not pause between words, so a pause here would count against the worker
    // alone.
    t.wordPauseMs = 0;
    transfer->SetTimings(t);
    ok = true;
  }

  // StartWrite returns while the transfer is still running, so a local event loop keeps this
  // thread serving events and a 1 ms timer looks for the end. That polling can add about a
  // millisecond to the measured time. The events still queued are handled before the result is
  // read.
  bool Worker() {
    if (!transfer->StartWrite(ECamTransferKind::Standard, table, &units)) return false;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (!transfer->IsRunning()) loop.quit();
    });
    look.start(1);
    loop.exec();
    QCoreApplication::processEvents();
    return transfer->Result().kind == tagCamTransferResult::kDone;
  }

  // The same requests in a plain loop on this thread.
  bool Plain() {
    unsigned v = 0;
    // Each write is followed by a read of the same register. The value read goes into v and is not
    // compared; only the success of both calls counts.
    const auto word = [&](unsigned a, unsigned w, unsigned value) {
      return access.WriteFunCodeByAddr(a, w, value) && access.ReadFunCodeByAddr(a, w, v);
    };
    // The entry count is 0 while the entries change and gets its real value last, so a write that
    // breaks off leaves the count at 0. For 272 entries the loop makes 272 * 8 + 2 + 4 + 2 = 2184
    // calls on the drive access.
    if (!word(kRegEntryCount, 16, 0)) return false;
    for (std::size_t k = 0; k < table.size(); ++k) {
      const unsigned a = ECamEntryAddress(static_cast<int>(k));
      const tagECamDriveEntry& e = table[k];
      // An entry takes six registers: two for master, two for slave, one for speed and one for
      // segment. The cast keeps a negative speed within 16 bits: -100 becomes 65436, where a
      // direct conversion to unsigned would set the upper 16 bits too.
      if (!word(a, 32, static_cast<std::uint32_t>(e.master)) || !word(a + 2, 32, static_cast<std::uint32_t>(e.slave)) ||
          !word(a + 4, 16, static_cast<std::uint16_t>(e.speed)) || !word(a + 5, 16, e.segment))
        return false;
    }
    for (auto [reg, width] :
         {std::pair{kRegMasterUnits, 16u}, {kRegMasterPulses, 32u}, {kRegSlaveUnits, 16u}, {kRegSlavePulses, 32u}})
      if (!access.ReadFunCodeByAddr(reg, width, v)) return false;
    return word(kRegEntryCount, 16, static_cast<unsigned>(table.size()));
  }
};

Rig* g_rig = nullptr;
double g_seconds[2] = {0, 0};

void VerifiedWrite(benchmark::State& state) {
  Rig& rig = *g_rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated drive or service");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!(which == 0 ? rig.Worker() : rig.Plain())) {
      state.SkipWithError("the write failed");
      break;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_seconds[which] += s;
    state.SetIterationTime(s);
  }
}
// One write of each a round, the plain loop and the worker in turns
// (RunInTurns: four rounds).
BENCHMARK(VerifiedWrite)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  // The Rig holds a QWidget, so it can only be made once the QApplication exists.
  g_rig = new Rig;
  RunInTurns({"^VerifiedWrite/1/", "^VerifiedWrite/0/"}, 4);
  if (!TurnsReporter().Failed() && g_seconds[0] > 0 && g_seconds[1] > 0) {
    std::printf("verified write of %d entries at %u baud: worker %.3f s, plain loop %.3f s\n", kStandardTableLimit,
                kBaud, g_seconds[0], g_seconds[1]);
    PrintFigure("verified cam-table write against a plain loop: ratio", g_seconds[0] / g_seconds[1], 1.15);
  }
  // Taken down from user to used: the transfer works through the drive access, the access through
  // the service, and the service talks to the line.
  g_rig->transfer.reset();
  CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
  g_rig->line.Stop();
  return BenchmarkStatus();
}
