// Serial request/reply cost over a pseudo-terminal to the simulated drive,
// which paces the line as a 115200 baud serial line does (the workbench's
// drives are on such lines). On an unpaced pty the service's read was ten
// times libmodbus's: the 3.5 characters of quiet that an RTU master keeps
// before each request (about 0.3 ms here, which libmodbus's client does not
// keep) were then most of a round trip that costs nothing on the wire.
//
//  - ReadOneRegister/ours: one 1-register read as a data service makes it
//    (empty the ring, build, write on the serial link, wait for the reply on
//    the ring, check it), against ReadOneRegister/libmodbus: libmodbus's own
//    client reading the same register of the same simulated drive. The
//    program prints the ratio; the target is at most 2.
//  - ReadOneRegister/service: the same read through a servo data service
//    (ReadFunCode, its monitor paused), the path the workbench's pages take,
//    against the same libmodbus read, in turns with it; the same target.
//  - SixteenLinks: 16 serial links on one I/O server, each with its own
//    simulated drive and its own thread sending requests back to back; every
//    reply is checked against the link's drive, so a lost or crossed reply
//    counts (and fails the run).
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivesim/drivesim.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "linkhub/prtcmodbusrtu.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"
#include "ratioreporter.h"

namespace {

constexpr int kBaud = 115200;
constexpr unsigned kReplyTimeoutMs = 1000;
constexpr WORD kRegister = 0x0203;  // H02-03 of the built-in model, 3000
constexpr WORD kBlock = 0x0600;     // 128 plain registers
constexpr int kLinks = 16;
constexpr LinkTimings kNoSettle{0, 0};  // links closed without the settle time
constexpr int kFirstPort = 50;          // COM50.. mapped to the drives' ptys

drivesim::CDriveSim& SharedDrive() {
  static drivesim::CDriveSim* drive = [] {
    auto* d = new drivesim::CDriveSim;
    d->SetLineBaud(kBaud);
    d->Start();
    return d;
  }();
  return *drive;
}

// One request as a data service makes it; the read value, or -1.
int ReadRegister(CJadrCom& link, CPrtcModBusRTU& modbus, BYTE station, WORD address) {
  _RegCmd cmd;
  cmd.station = station;
  cmd.address = address;
  cmd.count = 1;
  _AppBuf frame, reply;
  const int expected = modbus.BuildReadCmmd(cmd, frame);
  link.ResetBuf();
  if (link.WriteBuf(frame.data, frame.length) != frame.length) return -1;
  reply.length = link.ReadBuf(reply.data, expected, kReplyTimeoutMs);
  _EchoData echo;
  if (reply.length != expected || reply.data[0] != station || modbus.ParseReadEcho(reply, echo) != 0) return -1;
  return (echo.data[0] << 8) | echo.data[1];
}

void ReadOneRegisterOurs(benchmark::State& state) {
  drivesim::CDriveSim& drive = SharedDrive();
  CSerialPortMap::SetOverride(kFirstPort - 1, drive.PtyPath());
  CJadrCom link(kNoSettle);
  CPrtcModBusRTU modbus;
  if (link.OpenCom(kFirstPort - 1, kBaud, 8, 0, 2) != 0) {
    state.SkipWithError("cannot open the serial link");
    return;
  }
  for (auto _ : state) {
    if (ReadRegister(link, modbus, 1, kRegister) != 3000) {
      state.SkipWithError("bad reply");
      break;
    }
  }
  link.CloseInt();
}

// The same read through a data service, as a page makes it: the service is
// made and connected before the timed reads and destroyed after them, so
// that the pty has one reader at a time.
void ReadOneRegisterService(benchmark::State& state) {
  constexpr int kServiceKey = 9301;
  drivesim::CDriveSim& drive = SharedDrive();
  CSerialPortMap::SetOverride(kFirstPort - 2, drive.PtyPath());
  DataSrvTimings timings;
  timings.link = kNoSettle;
  CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
  owner->SetSrvTimings(timings);
  _Comm_Address_ address;
  address.nType = COMM_TYPE_SERIAL;
  address.nComPort = kFirstPort - 2;
  address.nBaudRate = kBaud;
  CFunCode code;
  code.regAddr = kRegister;
  code.width = 16;
  CDataSrvBase* srv = owner->CreateDataSrv(kServiceKey, PRTC_SERVO, address, 1, nullptr, false);
  if (!srv || srv->OpenConnect() != kSrvOk || srv->SusPendSrvThread() != 0) {
    state.SkipWithError("the service does not connect");
    owner->DesDataSrv(kServiceKey);
    return;
  }
  for (auto _ : state) {
    code.SetCurValue(0);
    if (srv->ReadFunCode(&code, kReplyTimeoutMs, false) != kSrvOk || code.GetCurValue() != 3000) {
      state.SkipWithError("bad reply");
      break;
    }
  }
  owner->DesDataSrv(kServiceKey);
}

void ReadOneRegisterLibmodbus(benchmark::State& state) {
  drivesim::CDriveSim& drive = SharedDrive();
  modbus_t* ctx = modbus_new_rtu(drive.PtyPath().toLocal8Bit().constData(), kBaud, 'N', 8, 2);
  if (!ctx || modbus_connect(ctx) != 0) {
    state.SkipWithError("libmodbus cannot open the pty");
    if (ctx) modbus_free(ctx);
    return;
  }
  modbus_set_slave(ctx, 1);
  uint16_t value = 0;
  for (auto _ : state) {
    if (modbus_read_registers(ctx, kRegister, 1, &value) != 1 || value != 3000) {
      state.SkipWithError("bad reply");
      break;
    }
  }
  modbus_close(ctx);
  modbus_free(ctx);
}

// Sixteen links, each to its own drive at station k + 1 whose block register
// j holds (k << 8) | j.
struct Fleet {
  std::vector<std::unique_ptr<drivesim::CDriveSim>> drives;
  std::vector<std::unique_ptr<CJadrCom>> links;
  bool ok = true;
  Fleet() {
    for (int k = 0; k < kLinks; ++k) {
      auto d = std::make_unique<drivesim::CDriveSim>();
      d->Responder().SetStation(static_cast<BYTE>(k + 1));
      for (int j = 0; j < 128; ++j) d->Model().SetValue(static_cast<WORD>(kBlock + j), (k << 8) | j);
      ok = ok && d->Start();
      CSerialPortMap::SetOverride(kFirstPort + k, d->PtyPath());
      auto l = std::make_unique<CJadrCom>(kNoSettle);
      ok = ok && l->OpenCom(kFirstPort + k, kBaud, 8, 0, 2) == 0;
      drives.push_back(std::move(d));
      links.push_back(std::move(l));
    }
  }
};

void SixteenLinks(benchmark::State& state) {
  static Fleet* fleet = new Fleet;
  if (!fleet->ok) {
    state.SkipWithError("cannot set up 16 links");
    return;
  }
  const int perLink = static_cast<int>(state.range(0));
  std::int64_t lost = 0, crossed = 0, done = 0;
  for (auto _ : state) {
    std::atomic<std::int64_t> lostNow{0}, crossedNow{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < kLinks; ++k) {
      threads.emplace_back([&, k] {
        CPrtcModBusRTU modbus;
        for (int i = 0; i < perLink; ++i) {
          const int j = (i * 7 + k) % 128;
          const int v = ReadRegister(*fleet->links[k], modbus, static_cast<BYTE>(k + 1), static_cast<WORD>(kBlock + j));
          if (v < 0) ++lostNow;
          else if (v != ((k << 8) | j)) ++crossedNow;
        }
      });
    }
    for (auto& t : threads) t.join();
    lost += lostNow;
    crossed += crossedNow;
    done += static_cast<std::int64_t>(kLinks) * perLink;
  }
  state.SetItemsProcessed(done);
  state.counters["lost"] = static_cast<double>(lost);
  state.counters["crossed"] = static_cast<double>(crossed);
  if (lost || crossed) state.SkipWithError("lost or crossed replies");
}

// Four runs of each, in turns (the medians count).
BENCHMARK(ReadOneRegisterOurs)->Name("ReadOneRegister/ours")->UseRealTime()->MinTime(0.5);
BENCHMARK(ReadOneRegisterService)->Name("ReadOneRegister/service")->UseRealTime()->MinTime(0.5);
BENCHMARK(ReadOneRegisterLibmodbus)->Name("ReadOneRegister/libmodbus")->UseRealTime()->MinTime(0.5);
BENCHMARK(SixteenLinks)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  CLog::Instance()->SetLevel(CLog::LevelError);  // the log is not what is measured
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  if (BenchmarkFilterGiven()) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    RunInTurns({"^ReadOneRegister/ours/", "^ReadOneRegister/libmodbus/"}, 4, &reporter);
    RunInTurns({"^ReadOneRegister/service/", "^ReadOneRegister/libmodbus/"}, 4, &reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter, "^SixteenLinks/");
  }
  const double ours = reporter.Nanoseconds("ReadOneRegister/ours/min_time:0.500/real_time");
  const double service = reporter.Nanoseconds("ReadOneRegister/service/min_time:0.500/real_time");
  const double theirs = reporter.Nanoseconds("ReadOneRegister/libmodbus/min_time:0.500/real_time");
  if (!reporter.Failed() && ours > 0 && theirs > 0)
    PrintFigure("1-register read round trip, the link: ours / libmodbus", ours / theirs, 2, true, false, "%.2f");
  if (!reporter.Failed() && service > 0 && theirs > 0)
    PrintFigure("1-register read round trip, the data service: ours / libmodbus", service / theirs, 2, true, false,
                "%.2f");
  benchmark::Shutdown();
  CDevExterBusFrame::DeleteSingleton();
  CLinkPool::DeleteSingleton();
  return BenchmarkStatus(reporter);
}
