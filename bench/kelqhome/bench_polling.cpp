// Another page's reads while the Kelq home page polls four modules on a
// line paced at 115200 baud, against the same reads on an idle line: the
// median and the worst read (targets: at most 2 and 3 times the idle ones).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "kelqhome/mainiface.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "paramcatalog/funcodeinterface.h"
#include "ratioreporter.h"
#include "simclient.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr int kPort = 64;
constexpr int kDevice = 6401;
constexpr int kModules = 4;
constexpr int kReads = 50;  // a round; four rounds of each
constexpr unsigned kBaud = 115200;

struct Rig {
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::unique_ptr<CFunCodeInterface> sets[kModules];
  CDataSrvBase* srv = nullptr;
  QWidget page;
  bool ok = false;
  Rig() {
    std::vector<_ModuleInf> modules;
    for (int i = 0; i < kModules; ++i) {
      const QString def = win::ProgramFolder() + "device/VivuZazudu_DEZir/Module/" +
                          (i == 0 ? "Rectifier/KQ-R100" : "Inverter/KQ-I200") + "/FuncCodeInf 1.0/FunCodeInf.xml";
      drivesim::CDefinitionModelLoader loader(def, "VivuZazudu_DEZir");
      if (!bus.AddStation(static_cast<BYTE>(i + 1)).LoadModel(loader)) return;
      sets[i] = std::make_unique<CFunCodeInterface>();
      if (sets[i]->InitFunCode(def, "VivuZazudu_DEZir", "", 1, 1, FCLimitAll) != 1) return;
      _ModuleInf m;
      m.nModuleID = i;
      m.nBusID = i + 1;
      modules.push_back(m);
    }
    bus.AttachTo(line);
    line.SetLineBaud(kBaud);
    if (!line.Start()) return;
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kDevice, PRTC_UNIBUS, simclient::SerialLine(kPort, line, kBaud),
                                                       modules, false);
    ok = srv && srv->OpenConnect() == kSrvOk;
  }
  ~Rig() {
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    line.Stop();
  }
  // kReads reads of another page (module 1's bus voltage), each timed and
  // added to `ms`; false when one of them failed.
  bool Reads(std::vector<double>& ms) {
    CFunCode code;
    code.regAddr = 0x3000;
    for (int i = 0; i < kReads; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (srv->ReadModuleFunCode(1, &code, 1000, true) != kSrvOk) return false;
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      QCoreApplication::processEvents();
    }
    return true;
  }
};

Rig* g_rig = nullptr;
std::vector<double> g_ms[2];

void Reads(benchmark::State& state) {
  const int polling = static_cast<int>(state.range(0));
  if (!g_rig->ok) {
    state.SkipWithError("no simulated bus");
    return;
  }
  std::unique_ptr<CMainIFaceDlg> home;
  if (polling) {
    home = std::make_unique<CMainIFaceDlg>(&g_rig->page, "KQ-Rack_A");
    std::vector<kelq::tagKelqModule> modules;
    for (int i = 0; i < kModules; ++i) {
      kelq::tagKelqModule m;
      m.moduleId = i;
      m.name = QString("Unit_%1").arg(i + 1);
      m.funCodes = g_rig->sets[i].get();
      modules.push_back(std::move(m));
    }
    home->Init(g_rig->srv, "KQ-Rack", std::move(modules));
  }
  for (auto _ : state) {
    if (!g_rig->Reads(g_ms[polling])) {
      state.SkipWithError("a read failed");
      break;
    }
  }
}
// The idle line and the polled one in turns (RunInTurns: four rounds); the
// reads of all rounds make the median and the worst.
BENCHMARK(Reads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
  g_rig = new Rig;
  RunInTurns({"^Reads/0/", "^Reads/1/"}, 4);
  if (!TurnsReporter().Failed() && !g_ms[0].empty() && !g_ms[1].empty()) {
    for (auto& ms : g_ms) std::sort(ms.begin(), ms.end());
    const double idleMedian = g_ms[0][g_ms[0].size() / 2], busyMedian = g_ms[1][g_ms[1].size() / 2];
    const double idleWorst = g_ms[0].back(), busyWorst = g_ms[1].back();
    std::printf(
        "another page's read with the home page polling %d modules at %u baud: median %.2f ms (idle %.2f), "
        "worst %.2f ms (idle %.2f)\n",
        kModules, kBaud, busyMedian, idleMedian, busyWorst, idleWorst);
    PrintFigure("poll against plain reads: median ratio", busyMedian / idleMedian, 2);
    PrintFigure("poll against plain reads: worst ratio", busyWorst / idleWorst, 3);
  }
  delete g_rig;
  CDevExterBusFrame::DeleteSingleton();
  CLinkPool::DeleteSingleton();
  benchmark::Shutdown();
  return BenchmarkStatus();
}
