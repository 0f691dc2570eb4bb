// The WN wizard's polls against a plain reference measured in the same
// process:
//  - BM_WnTimers: one pass of timer 100 of every visited page (the AI and
//    terminal sub-pages of the four modules, the three motor steps' V/F,
//    identification and FVC pages, the auxiliary drive's V/F page, the
//    power-on, no-load and power-down pages) against a loop that formats the
//    same codes with GetFCodeShowValue into as many line edits. Counter
//    "ratio" (pages / loop, the median of turns that run both), target at
//    most 1.5.
//  - BM_WnLoad: step 0's load from the drive of modules 1 to 4 (the page's
//    worker, every code of the four parameter sets) against a plain
//    ReadModuleFunCode loop over the same codes, both through the module
//    bus's data service on a line paced as 115200 baud to four simulated WN-M
//    stations. Counter "ratio", target at most 1.1.
// Run: scripts/bench trialrun (the WNSystem sample, offscreen windows).
#include <QLineEdit>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "drivesim/wnmodule.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "trialrun/wnfastdebug.h"
#include "win/paths.h"
#include "winui/messages.h"
#include "wnaccess.h"
#include "wnpages.h"

namespace {

using trialrunbench::PairedTimes;
using trialrunbench::Seconds;

const QString kDevice = QStringLiteral("WN-Sys_A");

struct Bench : trialrunbench::SampleHost {
  CWNFastDebug* wizard = nullptr;
  std::vector<trialrun::CWNPage*> pages;
  std::vector<CFunCode*> codes;  // what the pages' timers read, in page order
  std::vector<QLineEdit*> edits;

  Bench() {
    if (!Check(trialrunbench::LoadSample(folder, QStringLiteral("WNSystem")) != nullptr,
               "the WNSystem sample could not be loaded"))
      return;
    host.resize(1300, 800);
    wizard = new CWNFastDebug(kDevice, &host);
    wizard->Create();
    wizard->setGeometry(0, 0, 1200, 620);
    host.show();
    for (int s = 0; s < CWNFastDebug::kSteps; ++s) SendMessage(HWND(wizard), WM_FASTDEBUG_OPER, 18, s);
    using namespace trialrun;
    const auto add = [this](CWNPage* p, int module, std::initializer_list<const char*> numbers) {
      if (!Check(p != nullptr, "a page of the WN wizard is missing")) return;
      pages.push_back(p);
      for (const char* n : numbers) codes.push_back(wizard->Modules().Find(module, QLatin1String(n)));
    };
    add(dynamic_cast<CWNPage*>(wizard->StepPage(2)), 4, {"U0-24", "U0-00", "U0-01"});
    add(dynamic_cast<CWNPage*>(wizard->StepPage(3)), 4, {"U0-00", "U0-01"});
    for (int s : {4, 5, 7}) {
      auto* base = dynamic_cast<CWNBasePage*>(wizard->StepPage(s));
      if (!Check(base != nullptr, "a motor step of the WN wizard is missing")) return;
      add(base->Sub(0), 1, {"U0-00", "U0-22", "U0-04"});
      add(base->Sub(1), 1, {"30-00"});
      add(base->Sub(2), 1, {"U0-00", "U0-22", "U0-04"});
    }
    add(dynamic_cast<CWNPage*>(wizard->StepPage(6)), 5, {"U0-00", "U0-22", "U0-04"});
    add(dynamic_cast<CWNPage*>(wizard->StepPage(8)), 4, {"U0-24", "U0-00", "U0-01"});
    auto* ai = dynamic_cast<CWNAnalogDlg*>(wizard->StepPage(9));
    auto* di = dynamic_cast<CWNDigitDlg*>(wizard->StepPage(10));
    if (!Check(ai && di, "a terminal step of the WN wizard is missing")) return;
    for (int m = 1; m <= 4; ++m) add(ai->Sub(m), m, {"U0-12"});
    for (int m = 1; m <= 4; ++m) add(di->Sub(m), m, {"U0-14", "U0-15"});
    for (std::size_t i = 0; i < codes.size(); ++i) {
      auto* e = new QLineEdit(&host);
      e->setGeometry(20 + 110 * (static_cast<int>(i) % 10), 640 + 26 * (static_cast<int>(i) / 10), 100, 24);
      edits.push_back(e);
    }
    QApplication::processEvents();
  }
  ~Bench() {
    if (!wizard) return;
    SendMessage(HWND(wizard), WM_CLOSE, 0, 0);
    delete wizard;
  }
  // Every read code moves on, so every pass shows new texts.
  void Change(unsigned turn) {
    for (CFunCode* c : codes)
      if (c) c->SetCurValue(1 + turn % 1000);
  }
};

trialrunbench::LazyFixture<Bench> g_bench;
Bench& Fix() { return g_bench.Get(); }

void BM_WnTimers(benchmark::State& state) {
  Bench& b = Fix();
  if (!trialrunbench::Ready(state, b)) return;
  trialrunbench::RunPairedTurns(
      state, [&](unsigned turn) { b.Change(turn); },
      [&] {
        for (trialrun::CWNPage* p : b.pages) p->m_Timers.Fire(trialrun::kPollTimer);
      },
      [&] {
        for (std::size_t i = 0; i < b.edits.size(); ++i)
          b.edits[i]->setText(b.codes[i] ? b.codes[i]->GetFCodeShowValue(1) : QStringLiteral("0"));
      },
      "pages_us", "plain_us");
  state.counters["codes"] = static_cast<double>(b.codes.size());
}
BENCHMARK(BM_WnTimers)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Four WN-M stations on a paced line and the bus service over it.
struct LoadBench {
  static constexpr int kPort = 58;
  static constexpr int kServiceId = 3501;
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CWnModule>> sims;
  CDataSrvBase* srv = nullptr;
  std::vector<std::pair<int, CFunCode*>> codes;
  std::string failure;  // what could not be set up (empty when ready)

  LoadBench() {
    std::vector<_ModuleInf> modules;
    for (int m = 1; m <= 4; ++m) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(m));
      drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kWnModuleDefinition,
                                              QString::fromLatin1(drivesim::kWnModuleFamily));
      if (!station.LoadModel(loader)) {
        failure = "the WN-M definition could not be loaded";
        return;
      }
      sims.push_back(std::make_unique<drivesim::CWnModule>(station));
      _ModuleInf inf;
      inf.nModuleID = m;
      inf.nBusID = m;
      modules.push_back(inf);
    }
    line.SetLineBaud(115200);
    bus.AttachTo(line);
    if (!line.Start()) {
      failure = "the simulated line could not be opened";
      return;
    }
    CSerialPortMap::SetOverride(kPort, line.PtyPath());
    _Comm_Address_ address;
    address.nType = COMM_TYPE_SERIAL;
    address.nComPort = kPort;
    address.nBaudRate = 115200;
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceId, PRTC_UNIBUS, address, modules, false);
    if (srv) srv->OpenConnect();
    for (int i = 0; i < 200 && srv && !srv->GetModuleConnectState(4); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!srv || !srv->GetModuleConnectState(4)) {
      failure = "the simulated WN system is not online";
      return;
    }
    Bench& b = Fix();
    b.wizard->Modules().UseLink(trialrun::MakeDataSrvLink(srv));
    for (int m = 1; m <= 4; ++m)
      for (CFunCode* c : *b.wizard->Modules().Set(m)->GetFunCodeVectorPtr()) codes.emplace_back(m, c);
  }
  ~LoadBench() {
    if (srv) {
      srv->CloseConnect();
      CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
    }
    bus.SetOutput({});
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }
};

std::unique_ptr<LoadBench> g_load;

// The page's load and the plain loop take turns (the loop first in every
// other turn); a turn counts only when both read every code.
void BM_WnLoad(benchmark::State& state) {
  Bench& b = Fix();
  if (!trialrunbench::Ready(state, b)) return;
  if (!g_load) g_load = std::make_unique<LoadBench>();
  LoadBench& l = *g_load;
  if (!l.failure.empty()) {
    state.SkipWithError(l.failure.c_str());
    return;
  }
  auto* src = dynamic_cast<trialrun::CWNParamSrc*>(b.wizard->StepPage(0));
  if (!src) {
    state.SkipWithError("the WN wizard has no parameter source step");
    return;
  }
  PairedTimes times;
  bool plainFirst = false;
  for (auto _ : state) {
    double ours = 0, plain = 0;
    bool read = true, ended = true;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == plainFirst) {
        plain = Seconds([&] {
          for (const auto& [m, c] : l.codes)
            read = l.srv->ReadModuleFunCode(m, c, trialrun::kWnAccessMs, true) == kSrvOk && read;
        });
      } else {
        ours = Seconds([&] {
          src->SelectSource(1);
          src->Load();
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
          while (src->Busy() && (ended = std::chrono::steady_clock::now() < until))
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        });
      }
    }
    plainFirst = !plainFirst;
    if (!ended) {
      src->CancelLoad();
      state.SkipWithError("the page's load did not end within 120 s");
      break;
    }
    if (!src->NotRead().isEmpty()) {
      state.SkipWithError("the page's load left codes unread");
      break;
    }
    if (!read) {
      state.SkipWithError("a read of the plain loop failed");
      break;
    }
    times.Add(ours, plain);
  }
  times.Report(state, "load_ms", "plain_ms", 1e3);
  state.counters["codes"] = static_cast<double>(l.codes.size());
}
BENCHMARK(BM_WnLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return trialrunbench::RunBenchmarks(argc, argv,
                                      [] {
                                        g_load.reset();
                                        g_bench.Reset();
                                      },
                                      {{"BM_WnTimers", "page timers against a plain loop", 1.5},
                                       {"BM_WnLoad", "load against plain module reads", 1.1}});
}
