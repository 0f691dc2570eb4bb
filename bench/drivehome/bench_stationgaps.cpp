// Every connected station asked within half its communication watchdog: the
// DriveSystem sample (a TQ470 rack of six modules: rectifiers at bus
// addresses 1 and 2, inverters at 3, 4 and 5, a servo at 6, each simulated
// with its run model and its 1000 ms watchdog) with its home page open and
// polling, the product's timings, its inverters and servo run from the
// tiles' Run buttons and the rectifiers feeding the bus, beside one busy
// process per core that the program starts itself (in a session of their
// own, as a build in another terminal). Over 60 s each module's own request
// log gives the longest gap between two requests to it.
//
// The program prints, per station, the longest gap against half its
// watchdog (target: at most 1), and the trips of fault 0x31 (E 31, the
// module's link lost; target: none). A tripped module is reset and run again
// by the rack itself, so that every trip is counted.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "drivehome/drivehomedlg.h"
#include "drivehome/drivehomemsgs.h"
#include "drivehome/moduletile.h"
#include "drivehome/tilecontrols.h"
#include "drivesim/busstation.h"
#include "drivesim/moduledrive.h"
#include "drivesim/requestlog.h"
#include "drivesim/simbus.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "programfolder.h"
#include "projectcore/logicmanage.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/profile.h"
#include "winui/msgbox.h"

namespace {

constexpr int kModules = 6;
constexpr int kRunSeconds = 60;
constexpr int kLookMs = 50;  // how often the rack looks for a tripped module
const QString kDevice = QStringLiteral("DriveSystem_1");

// ---- one busy process per core ---------------------------------------------------------------

// One process per core that spins until the program ends it, in a session
// of its own, as a build started in another terminal runs: a kernel that
// groups processes by session gives the busy session its share of the
// processors and the workbench's its own.
class BusyCores {
 public:
  BusyCores() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) return;
    const pid_t leader = fork();
    if (leader == 0) {
      close(ready[0]);
      setsid();  // a session and a process group of its own, led by this process
      for (int i = 1; i < cores; ++i)
        if (fork() == 0) Spin();
      const char one = 1;
      if (write(ready[1], &one, 1) != 1) _exit(1);
      Spin();
    }
    close(ready[1]);
    if (leader > 0) {
      char one = 0;
      if (read(ready[0], &one, 1) == 1) {  // the group is complete
        leader_ = leader;
        count_ = static_cast<std::size_t>(cores);
      } else {
        waitpid(leader, nullptr, 0);
      }
    }
    close(ready[0]);
  }
  ~BusyCores() {
    if (leader_ <= 0) return;
    kill(-leader_, SIGKILL);  // the group this program started, and only it
    waitpid(leader_, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  std::size_t Count() const { return count_; }

 private:
  [[noreturn]] static void Spin() {
    volatile unsigned long spin = 0;
    for (;;) spin = spin + 1;
  }
  pid_t leader_ = -1;
  std::size_t count_ = 0;
};

// ---- the rack and its home page --------------------------------------------------------------

struct Rig {
  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CModuleDrive>> modules;
  bool ok = false;

  Rig() {
    for (int i = 0; i < kModules; ++i) {
      const drivesim::EModuleKind kind = i < 2   ? drivesim::EModuleKind::Rectifier
                                         : i < 5 ? drivesim::EModuleKind::Inverter
                                                 : drivesim::EModuleKind::Servo;
      modules.push_back(std::make_unique<drivesim::CModuleDrive>(bus.AddStation(static_cast<BYTE>(i + 1)), kind));
    }
    bus.AttachTo(line);
    if (!line.Start() || !folder.CopySample("DriveSystem")) return;
    WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini"));
    CLogicManage* logic = CLogicManage::Instance();
    logic->CleaeIProjForLoad();
    if (logic->LoadProjFile("./projects/DriveSystem/DriveSystem.inx") != 1) {
      std::fprintf(stderr, "bench: the DriveSystem sample did not load\n");
      return;
    }
    if (logic->GetIDeviceInterface()->CreateISetDeviceInfo(kDevice)->OpenConnect(kDevice) != 0) {
      std::fprintf(stderr, "bench: the rack did not connect\n");
      return;
    }
    ok = simclient::WaitFor([&] {
      CDataSrvBase* srv = Srv();
      if (!srv) return false;
      for (const _ModuleInf& m : srv->GetModuleList())
        if (!srv->GetModuleConnectState(m.nModuleID)) return false;
      return true;
    });
    if (!ok) std::fprintf(stderr, "bench: not every module came online\n");
  }
  ~Rig() {
    if (CDataSrvBase* srv = Srv()) srv->CloseConnect();
    CLogicManage::Instance()->CleaeIProjForLoad();
    modules.clear();
    bus.SetOutput({});
    line.Stop();
  }
  static CDataSrvBase* Srv() {
    IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
    IGetDeviceInfo* get = db ? db->CreateIGetDeviceInfo(kDevice) : nullptr;
    return get ? get->GetDataSrv(kDevice) : nullptr;
  }
  // The rack's own start of a module (the rectifiers, and a module after a trip).
  void RunAtTheRack(int i) {
    bus.Station(static_cast<BYTE>(i + 1))->Model().WriteRegisters(drivesim::kModuleCommand, {drivesim::kModuleRun});
  }
  void ResetAtTheRack(int i) {
    bus.Station(static_cast<BYTE>(i + 1))->Model().WriteRegisters(drivesim::kModuleCommand, {drivesim::kModuleReset});
  }
};

struct Figures {
  std::vector<double> longestGapMs = std::vector<double>(kModules, 0.0);
  std::vector<int> requests = std::vector<int>(kModules, 0);
  std::vector<int> trips = std::vector<int>(kModules, 0);
  int running = 0;  // modules running when the measurement began
  std::size_t busy = 0;
  bool done = false;
};
Figures g_figures;

void StationGaps(benchmark::State& state) {
  Rig rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated rack or service");
    return;
  }
  for (auto _ : state) {
    QWidget host;
    host.resize(1400, 1100);
    auto home = std::make_unique<CDriveHomeDlg>(kDevice, &host, tagDriveHomeTimings());  // production periods
    home->setGeometry(0, 0, 1400, 1100);
    home->OnInitDialog();
    host.show();
    // The rectifiers feed the bus; every other module is run from its tile.
    for (int i = 0; i < 2; ++i) rig.RunAtTheRack(i);
    for (CDevBaseDlg* tile : home->Tiles()) {
      if (!tile->m_CmdDefined[CDevBaseDlg::kRunCommand]) continue;
      tagBtnNotify click{CDevBaseDlg::kRunId, 1, 1};
      SendMessage(tile, WM_DRIVEHOME_BTN_CLICK, reinterpret_cast<WPARAM>(&click), 0);
    }
    g_figures.running = static_cast<int>(
        std::count_if(rig.modules.begin(), rig.modules.end(), [](const auto& m) { return m->Running(); }));

    BusyCores busy;
    g_figures.busy = busy.Count();
    for (const auto& m : rig.modules) m->Station().Responder().RequestLog().Clear();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      for (int i = 0; i < kModules; ++i) {
        if (rig.modules[static_cast<std::size_t>(i)]->Fault() != drivesim::kFaultCommLost) continue;
        ++g_figures.trips[static_cast<std::size_t>(i)];
        rig.ResetAtTheRack(i);
        rig.RunAtTheRack(i);
      }
    });
    look.start(kLookMs);
    QTimer::singleShot(kRunSeconds * 1000, &loop, &QEventLoop::quit);
    const auto t0 = std::chrono::steady_clock::now();
    loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    look.stop();
    for (int i = 0; i < kModules; ++i) {
      const std::vector<drivesim::tagLoggedRequest> log =
          rig.modules[static_cast<std::size_t>(i)]->Station().Responder().RequestLog().Entries();
      std::int64_t longest = 0;
      for (std::size_t k = 1; k < log.size(); ++k) longest = std::max(longest, log[k].us - log[k - 1].us);
      g_figures.longestGapMs[static_cast<std::size_t>(i)] = static_cast<double>(longest) / 1000.0;
      g_figures.requests[static_cast<std::size_t>(i)] = static_cast<int>(log.size());
    }
    home->Shutdown();
    g_figures.done = true;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(StationGaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
  CDevExterBusFrame::Instance()->SetSrvTimings(DataSrvTimings());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_figures.done) {
    const double half = drivesim::CModuleDrive::kDefaultWatchdogMs / 2.0;
    std::printf("DriveSystem, home page polling, %d of %d modules running, %zu busy processes, %d s:\n",
                g_figures.running, kModules, g_figures.busy, kRunSeconds);
    double worst = 0;
    int trips = 0;
    for (int i = 0; i < kModules; ++i) {
      const double ratio = g_figures.longestGapMs[static_cast<std::size_t>(i)] / half;
      worst = std::max(worst, ratio);
      trips += g_figures.trips[static_cast<std::size_t>(i)];
      std::printf(
          "  station %d: %d requests, longest gap %.1f ms against half its watchdog %.0f ms, ratio %.3f "
          "(target at most 1), E 31 trips %d\n",
          i + 1, g_figures.requests[static_cast<std::size_t>(i)], g_figures.longestGapMs[static_cast<std::size_t>(i)],
          half, ratio, g_figures.trips[static_cast<std::size_t>(i)]);
    }
    std::printf("worst ratio %.3f (target at most 1), E 31 trips %d (target 0)\n", worst, trips);
  }
  benchmark::Shutdown();
  return 0;
}
